#pragma once
// The logger model that has neither command set: its log is fetched as 32 numbered blocks of
// 64 KiB, each asked for by a plain text request and answered with 65540 raw bytes, of which
// the first 65536 go to the dump. parseBlockDump (BlockDump.h) turns such a dump into points.
//
// The reader thread moves the port's bytes into the current block; the requester waits for
// the block to complete. They share the block state and buffer under one mutex. Each block
// may take up to 8 s, so callers run the download on a worker thread, never on the GUI thread.

#include "DevClock.h"
#include "DeviceProgress.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CFile;
class CSerialPort;

class CBlockLogCmd
{
public:
    static constexpr int kModelId = 13;
    static constexpr int kBlocks = 32;
    static constexpr int kBlockSize = 65536;
    static constexpr int kBlockReplySize = 65540;
    static constexpr int kBlockWaitMs = 8000;
    static constexpr int kPollMs = 5;

    enum Result
    {
        kOk = 0,
        kNotAttached = 1,
        kNoBlock = 2,
        kCancelled = 12,
    };

    CBlockLogCmd(int vendorType, int portNumber, int baudRate, devClock_V& clock = systemDevClock());
    ~CBlockLogCmd();
    CBlockLogCmd(const CBlockLogCmd&) = delete;
    CBlockLogCmd& operator=(const CBlockLogCmd&) = delete;

    // Takes the open port of the block-reading model; 1 for any other port or model (a
    // refused port is closed).
    int attach(std::unique_ptr<CSerialPort> port, int modelId);
    void detach();
    void release();
    bool attached() const { return m_pPort != nullptr; }

    // The 32 blocks appended to the dump: 0, 2 (a block did not arrive whole in time) or 12.
    int downloadBlocks(CFile& dump, DeviceProgress_S& progress);
    void writeRaw(const char* bytes, size_t count);

    // The reader's step, public for tests: moves waiting bytes into the current block.
    void pumpInput();

protected:
    virtual void writePort(const char* bytes, size_t count);

private:
    enum BlockState
    {
        kIdle = 0,
        kReceiving = 5,
        kComplete = 6,
    };
    void thread_readBlocks();

    int m_nVendorType;
    int m_nPortNumber;
    int m_nBaudRate;
    devClock_V& m_clock;
    std::unique_ptr<CSerialPort> m_pPort;
    int m_nModelId = -1;
    std::atomic<bool> m_bStopReader{false};
    std::thread m_reader;
    std::vector<uint8_t> m_raw;

    // Shared with the reader, under m_mutex.
    std::mutex m_mutex;
    BlockState m_eState = kIdle;
    int m_nRemaining = 0;
    std::vector<uint8_t> m_block;
};
