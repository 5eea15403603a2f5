#pragma once
// The device watcher's question to a newly attached serial port: does one of the program's
// loggers answer there? A small engine of its own opens the port at 115200 baud, waits for
// the logger's first sentence, asks for its identification and tests the answer.
//
// The engine's reader thread parses the port's bytes (checksums verified) and runs the send
// queue: sentences go out at least 80 ms apart and only once the logger has sent something.
// It shares the identification, the queue and the time of the last sentence with the caller
// under one mutex. A probe takes up to about 10 s (5 s for the first sentence, 5 s for the
// answer) and blocks its caller: the watcher runs it on its own thread.

#include "DevClock.h"
#include "DeviceProgress.h"
#include "SentenceParser.h"
#include "zqAString.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSerialPort;

class CLegacyDeviceEngine
{
public:
    static constexpr int kFirstSentenceWaitMs = 5000;
    static constexpr int kAnswerWaitMs = 5000;
    static constexpr int kPollMs = 50;
    static constexpr int kSendSpacingMs = 80;
    static constexpr int kPendingTimeoutMs = 5000;
    static constexpr size_t kMaxPending = 40;

    // An empty trace path: no trace. Otherwise the file is created afresh; when it cannot be,
    // there is no trace and nothing else changes.
    CLegacyDeviceEngine(int vendorType, int port, int baudRate, const std::string& tracePath,
                        devClock_V& clock = systemDevClock());
    ~CLegacyDeviceEngine();
    CLegacyDeviceEngine(const CLegacyDeviceEngine&) = delete;
    CLegacyDeviceEngine& operator=(const CLegacyDeviceEngine&) = delete;

    // 0 a logger of the vendor answered; 1 the port did not open; 14 it opened but nothing, or
    // no logger of the vendor, answered (closed again).
    int open(DeviceProgress_S& progress);
    bool handshake();
    void close();

    // Frames the body and sends it now or queues it.
    void queueSentence(const char* body);
    std::string identText() const;

private:
    class Parser : public CSentenceParser
    {
    public:
        std::atomic<bool> dataRead{false};

    protected:
        size_t readInput(char* buffer, size_t capacity) override;
    };

    void thread_read();
    void dispatch(std::vector<zqAString_C>& fields);
    void pump();
    // Called with m_mutex held.
    void sendLocked(const std::string& sentence);
    void trace(const std::string& line);

    int m_nVendorType;
    int m_nPort;
    int m_nBaudRate;
    devClock_V& m_clock;
    std::unique_ptr<CSerialPort> m_pPort;
    FILE* m_pTrace = nullptr;
    std::mutex m_traceMutex;
    Parser m_parser;
    std::atomic<bool> m_bStop{false};
    std::thread m_reader;

    mutable std::mutex m_mutex;
    std::string m_strIdent;
    std::deque<std::string> m_outgoing;
    std::deque<std::string> m_pending; // sent receiver sentences waiting for acknowledgement
    int64_t m_nLastSendMs = 0;
    int64_t m_nNextSendMs = 0;
    std::atomic<int64_t> m_nLastSentenceMs{0};
};

// True when a logger of the vendor type answers on the port. The trace of the conversation
// goes to the file named (none when empty); every wait runs on the clock.
bool probeLoggerTraced(int vendorType, int port, const std::string& tracePath, devClock_V& clock);
// The same, traced into NKV_COM_LOG.txt in the program's data folder when the option
// "DeviceTrace" is set.
bool probeLogger(int vendorType, int port, devClock_V& clock);
