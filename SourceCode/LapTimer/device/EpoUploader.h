#pragma once
// Loads assisted-GPS data (an EPO file) into a logger's receiver: switches the receiver from
// NMEA sentences to binary packets, sends the file as numbered packets of three records, each
// waiting for its acknowledgement, and always switches the receiver back to NMEA afterwards.
//
// The reader thread scans the port for binary packets and raises the acknowledgement flag;
// the uploading thread clears it before each packet and polls it. Every wait goes through the
// device clock (DevClock.h); a day of data is 43 packets of up to 3 s each, so callers run the
// upload on a worker thread with progress, never on the GUI thread.

#include "DevClock.h"
#include "DeviceProgress.h"
#include "EpoFile.h"
#include "SentenceFrame.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CSerialPort;
struct AgpsWindow_S;

class CEpoUploader
{
public:
    enum Result
    {
        kOk = 0,
        kNoAck = 2,
        kCancelled = 12,
        kInvalidFile = 15,
        kPacketFailed = 16,
    };
    static constexpr int kAckWaitMs = 3000;
    static constexpr int kAckPollMs = 5;
    static constexpr int kBinaryModePauseMs = 200;
    static constexpr int kNmeaPauseMs = 500;
    static constexpr int kBufferSize = 4352;
    // GPS time runs ahead of UTC by the leap seconds since 1980.
    static constexpr int64_t kGpsUtcLeapSeconds = 18;
    // 1980-01-06 00:00:00 UTC.
    static constexpr int64_t kGpsEpochUnix = 315964800;

    CEpoUploader(int vendorType, int portNumber, int baudRate, devClock_V& clock = systemDevClock());
    ~CEpoUploader();
    CEpoUploader(const CEpoUploader&) = delete;
    CEpoUploader& operator=(const CEpoUploader&) = delete;

    // Takes the open port and starts the reader; a null or closed port is refused (and
    // closed). Returns 0.
    int attach(std::unique_ptr<CSerialPort> port, int modelId);
    void detach();
    void release();
    bool attached() const { return m_pPort != nullptr; }
    int modelId() const { return m_nModelId; }

    // 0 every packet acknowledged; 2 one was not; 12 cancelled; 15 not an EPO file; 16 a packet
    // could not be read from the file or written to the port. The window receives the span the
    // data covers (UTC).
    int upload(FILE* epo, AgpsWindow_S& window, DeviceProgress_S& progress);

    const char* buildSentence(const char* body);
    void sendText(const char* body);
    // The return-to-NMEA packet for the rate, then a pause; 1 when the port failed.
    int sendBinaryCommand(int baudRate);
    // 0 acknowledged, 2 not within 3 s, 16 the port failed.
    int sendEpoPacket(const uint8_t packet[kEpoPacketSize]);

    // The reader's step, public for tests that feed bytes by hand: scans the buffered input
    // (reading the port once when it is used up); true when a packet completed.
    bool scanBinaryPacket();
    bool ackReceived() const { return m_bAck.load(std::memory_order_acquire); }
    std::vector<uint8_t> lastPayload() const;

protected:
    virtual void writePort(const void* bytes, size_t count);
    // Bytes waiting on the port, at most capacity; 0 when none.
    virtual size_t readInput(uint8_t* buffer, size_t capacity);

private:
    void thread_readPackets();

    int m_nVendorType;
    int m_nPortNumber;
    int m_nBaudRate;
    devClock_V& m_clock;
    std::unique_ptr<CSerialPort> m_pPort;
    int m_nModelId = -1;
    int m_nScanState = 0;
    std::atomic<bool> m_bAck{false};
    mutable std::mutex m_payloadMutex;
    std::vector<uint8_t> m_payload;
    uint16_t m_nPacketLength = 0;
    std::atomic<bool> m_bStopReader{false};
    int m_nReadLen = 0;
    int m_nReadPos = 0;
    uint8_t m_read[kBufferSize] = {};
    int m_nCollected = 0;
    uint8_t m_collect[kBufferSize] = {};
    char m_sentence[kSentenceBufferSize] = {};
    std::thread m_reader;
};
