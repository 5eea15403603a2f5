#pragma once
// The start of every conversation with a serial logger: opens the port, runs a reader thread
// on it and identifies the logger by its answer to the identification query, looked up in
// the model table of the caller's vendor type. After a successful open the device operation
// takes the port out (detachPort) and hands it to the command set of the logger's model.
//
// Two threads share a link: the caller's (open, handshake, detach, close) and the reader
// thread (parsing, the sentence handler). They meet only in the handshake state, the answer
// fields and the time of the last sentence; the reader fills the answer completely before it
// publishes state 2, and the caller reads the answer only after it saw 2.

#include "DevClock.h"
#include "DeviceProgress.h"
#include "SentenceFrame.h"
#include "SentenceParser.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class CSerialPort;

class CDeviceLink
{
public:
    enum HandshakeState
    {
        kHandshakeIdle = 0,
        kHandshakeWaiting = 1,
        kHandshakeAnswered = 2,
    };

    // Timings of the conversation, in milliseconds of the device clock (DevClock.h).
    static constexpr int kFirstSentenceWaitMs = 1000;
    static constexpr int kFirstSentencePollMs = 50;
    static constexpr int kResendAfterMs = 3000;
    static constexpr int kHandshakeSends = 3;
    static constexpr int kHandshakePollMs = 5;
    static constexpr int kReaderNapMs = 50;

    CDeviceLink(int vendorType, int port, int baudRate, devClock_V& clock = systemDevClock());
    ~CDeviceLink();
    CDeviceLink(const CDeviceLink&) = delete;
    CDeviceLink& operator=(const CDeviceLink&) = delete;

    // 0: the logger answered and its model is known (the reader runs, the port stays open);
    // 1: the port did not open; 14: it opened but no known logger answered (closed again).
    int open(DeviceProgress_S& progress);
    int modelId() const { return m_nModelId; }
    // Stops the reader and gives the open port away; null when the link holds none.
    std::unique_ptr<CSerialPort> detachPort();
    // Stops the reader, closes and deletes the port.
    void close();

    // Frames the body into the send buffer (valid until the next call); null when the body
    // is longer than a sentence can carry.
    const char* buildSentence(const char* body);
    // Writes a framed sentence; port errors are swallowed (a failing port looks silent).
    void send(const char* sentence);
    // Identifies the logger; false when it did not answer or its model is unknown.
    bool handshake(int& modelId);

    bool readerRunning() const { return m_reader.joinable(); }
    int64_t lastSentenceMs() const { return m_nLastSentenceMs.load(std::memory_order_acquire); }

private:
    void startReader();
    void stopReader();
    void thread_readSentences();
    void onSentence(std::vector<zqAString_C>& fields);
    bool matchModel(const char* modelText, int& modelId) const;

    int m_nVendorType;
    int m_nPort;
    int m_nBaudRate;
    devClock_V& m_clock;
    std::unique_ptr<CSerialPort> m_pPort;
    int m_nModelId = -1;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nHandshakeState{kHandshakeIdle};
    CSentenceParser m_parser;
    std::vector<zqAString_C> m_answer;
    std::atomic<int64_t> m_nLastSentenceMs{0};
    char m_sendBuffer[kSentenceBufferSize] = {};
    std::thread m_reader;
};
