/*
 * Fetches the logger's log block by block over a serial port. attach() takes the port and starts a
 * reader thread, whose pumpInput() fills m_block while downloadBlocks() sends a request, polls for
 * completion and writes the block to the dump. Both sides meet in m_eState, m_nRemaining and
 * m_block under m_mutex; detach() ends the reader before it drops the port.
 */
#include "BlockLogCmd.h"

#include "DevClock.h"
#include "Platform/mfc/File.h"
#include "Platform/mfc/FileException.h"
#include "Platform/serial/SerialPort.h"
#include "PortReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kProgressDownload = 106;
constexpr int kProgressBlock = 112;

} // namespace

CBlockLogCmd::CBlockLogCmd(int vendorType, int portNumber, int baudRate, devClock_V& clock)
    : m_nVendorType(vendorType), m_nPortNumber(portNumber), m_nBaudRate(baudRate), m_clock(clock)
{}

CBlockLogCmd::~CBlockLogCmd()
{
    release();
}

int CBlockLogCmd::attach(std::unique_ptr<CSerialPort> port, int modelId)
{
    // The port was moved into the parameter, so returning here destroys it, and an attachment made
    // earlier stays as it is.
    if (!port || !port->isOpen() || modelId != kModelId)
        return kNotAttached;
    if (m_pPort)
        detach();
    m_pPort = std::move(port);
    m_nModelId = modelId;
    {
        std::lock_guard lock(m_mutex);
        m_eState = kIdle;
        m_nRemaining = 0;
        m_block.clear();
    }
    // Sized before the reader starts, because pumpInput() reads into this buffer without taking
    // the mutex.
    m_raw.assign(kBlockReplySize, 0);
    startPortReader(m_reader, m_bStopReader, [this] { thread_readBlocks(); });
    return kOk;
}

void CBlockLogCmd::detach()
{
    // The reader uses m_pPort and its descriptor without a lock, so it has to be stopped before
    // the port is reset.
    stopPortReader(m_reader, m_bStopReader);
    m_pPort.reset();
    m_nModelId = -1;
}

void CBlockLogCmd::release()
{
    if (m_pPort)
        detach();
    std::lock_guard lock(m_mutex);
    m_block.clear();
    m_block.shrink_to_fit();
}

void CBlockLogCmd::writePort(const char* bytes, size_t count)
{
    m_pPort->write(bytes, static_cast<DWORD>(count));
}

void CBlockLogCmd::writeRaw(const char* bytes, size_t count)
{
    if (!m_pPort)
        return;
    try
    {
        // A serial error is swallowed here; downloadBlocks() notices it only as a block that does
        // not complete within kBlockWaitMs.
        writePort(bytes, count);
    }
    catch (const CSerialException&)
    {}
}

void CBlockLogCmd::pumpInput()
{
    for (;;)
    {
        const size_t got = readWaitingBytes(m_pPort.get(), m_raw.data(), m_raw.size());
        if (got == 0)
            return;
        std::lock_guard lock(m_mutex);
        // Bytes outside a block request are the logger's own business: dropped.
        if (m_eState == kReceiving && m_nRemaining > 0)
        {
            // Takes no more than the block still lacks: with 100 bytes remaining and 300 read, 100
            // are appended, the state becomes kComplete and the other 200 are dropped.
            const int take = std::min(static_cast<int>(got), m_nRemaining);
            m_block.insert(m_block.end(), m_raw.begin(), m_raw.begin() + take);
            m_nRemaining -= take;
            if (m_nRemaining == 0)
                m_eState = kComplete;
        }
    }
}

void CBlockLogCmd::thread_readBlocks()
{
    const int fd = m_pPort ? m_pPort->fd() : -1;
    while (!m_bStopReader.load(std::memory_order_acquire))
    {
        pumpInput();
        // Wakes as soon as bytes arrive: a block is 64 KiB, never throttled by a nap.
        waitPortInput(m_clock, fd, 10, 50);
    }
}

int CBlockLogCmd::downloadBlocks(CFile& dump, DeviceProgress_S& progress)
{
    auto report = [&](int code, int a, int b) {
        return !progress.callback || progress.callback(progress.percent, progress.user, code, a, b);
    };
    report(kProgressDownload, 0, 0);
    if (!m_pPort)
        return kNotAttached;
    const int start = progress.percent;
    const int span = progress.end - start;
    devClock_V& clock = m_clock;
    int result = kOk;
    for (int i = 0; i < kBlocks && result == kOk; ++i)
    {
        // With start 0 and end 100, block 1 gives 100 * 1 / 32 = 3 and block 32 gives 100, which
        // is held at 99 so that the end value appears only after the loop.
        int percent = start + span * (i + 1) / kBlocks;
        if (percent >= progress.end)
            percent = progress.end - 1;
        progress.percent = std::max(percent, 0);
        if (!report(kProgressBlock, i + 1, kBlocks))
        {
            result = kCancelled;
            break;
        }
        {
            // The state is armed before the request goes out; otherwise pumpInput() would drop the
            // first bytes of a quick reply and the block could never fill.
            std::lock_guard lock(m_mutex);
            m_block.clear();
            m_block.reserve(kBlockReplySize);
            m_eState = kReceiving;
            m_nRemaining = kBlockReplySize;
        }
        char request[48];
        const int n = std::snprintf(request, sizeof request, "$LOG_DATA_READ,%d,%d\r\n", i, i);
        writeRaw(request, static_cast<size_t>(n));
        const int64_t sentAt = clock.nowMs();
        bool complete = false;
        for (;;)
        {
            {
                std::lock_guard lock(m_mutex);
                complete = m_eState == kComplete;
            }
            // Completion is read before the time is checked, so a block that fills during the last
            // sleep still counts.
            if (complete || clock.nowMs() - sentAt > kBlockWaitMs)
                break;
            clock.sleepMs(kPollMs);
        }
        {
            std::lock_guard lock(m_mutex);
            if (complete && m_block.size() == static_cast<size_t>(kBlockReplySize))
            {
                try
                {
                    // Only the first 65536 of the 65540 bytes are written. Blocks written before a
                    // later failure or cancel stay in the dump.
                    dump.Write(m_block.data(), kBlockSize);
                }
                catch (const CFileException&)
                {
                    result = kNoBlock;
                }
            }
            else
                result = kNoBlock;
            // Back to idle after success or failure, so late bytes are dropped until the next
            // request.
            m_eState = kIdle;
            m_nRemaining = 0;
        }
    }
    progress.percent = progress.end;
    report(kProgressDownload, 0, 0);
    return result;
}
