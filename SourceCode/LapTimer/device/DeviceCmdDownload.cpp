// The log memory download: the used part of the logger's flash, copied byte for byte into a
// dump file in 32 KiB chunks with the receiver's memory-read command.
#include "DevClock.h"
#include "DeviceCmd.h"
#include "DeviceInfo.h"
#include "Platform/mfc/File.h"
#include "Platform/mfc/FileException.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kProgressDownload = 106;
constexpr int kProgressChunk = 112;
constexpr unsigned kSector = 65536;
constexpr int kChunkPollMs = 5;

// The number at the start of the text, read as atof reads it.
double versionAt(const char* text, size_t index)
{
    if (std::strlen(text) < index)
        return 0.0;
    return std::atof(text + index);
}
} // namespace

unsigned CDeviceCmd::downloadEnd(int memoryUsedBytes, unsigned flashSize)
{
    const int64_t used = memoryUsedBytes < 0 ? 0 : memoryUsedBytes;
    const int64_t base = (used + kSector - 2) / kSector * kSector;
    const int64_t end = base + kSector - 1;
    if (end < static_cast<int64_t>(flashSize))
        return static_cast<unsigned>(end);
    // A full flash: the first pass reads it to its last byte.
    return base > 0 ? static_cast<unsigned>(base - 1) : 0u;
}

bool CDeviceCmd::supportsHighSpeedDownload(const char* text)
{
    if (!text || !*text)
        return false;
    if (std::strstr(text, "B-core_"))
        return versionAt(text, 7) >= 1.1;
    if (std::strstr(text, "M-core_"))
        return versionAt(text, 7) >= 2.0;
    if (std::strstr(text, "Mcore_"))
        return versionAt(text, 6) >= 2.0;
    return std::strstr(text, "JF-430") != nullptr;
}

int CDeviceCmd::readMemoryChunk(unsigned start, CFile& dump)
{
    return chunkLoop(CmdId::MemoryRead, start, dump);
}

int CDeviceCmd::readMemoryChunkAlt(unsigned start, CFile& dump)
{
    return chunkLoop(CmdId::AltMemoryRead, start, dump);
}

int CDeviceCmd::chunkLoop(CmdId id, unsigned start, CFile& dump)
{
    if (!m_pPort)
        return kNoReply;
    const CmdRow_S& row = cmdRow(id);
    const unsigned chunkEnd = start + kChunkSize;
    {
        std::lock_guard lock(m_mutex);
        m_bMemoryRead = true;
        m_nChunkStart = m_nNextAddress = start;
        m_nChunkLast = chunkEnd - 1;
        m_chunkShared.clear();
        m_chunkShared.reserve(kChunkSize);
        m_pPendingRow = &row;
        m_ePending = kWaiting;
    }
    auto ask = [&](unsigned from) {
        char body[64];
        std::snprintf(body, sizeof body, row.format, from, chunkEnd - from);
        sendSentence(buildSentence(body));
    };

    ReadingTurn_S turn(*this);
    devClock_V& clock = this->clock();
    ask(start);
    int64_t askedAt = clock.nowMs();
    int budget = kChunkRetries;
    unsigned remembered = start;
    bool done = false;
    bool gone = false;
    for (;;)
    {
        PendingState state;
        unsigned next;
        {
            std::lock_guard lock(m_mutex);
            state = m_ePending;
            next = m_nNextAddress;
        }
        if (state == kDone)
        {
            done = true;
            break;
        }
        // A refused read is not asked again; an unplugged logger answers nothing more.
        if (state == kRefused || (gone = portGone()))
            break;
        const bool early = state == kDoneIncomplete;
        const bool late = !early && clock.nowMs() - askedAt > kChunkWaitMs;
        if (early || late)
        {
            // Progress since the last ask refills the budget; none spends one of it.
            if (next < remembered)
                break;
            if (next == remembered)
            {
                if (budget == 0)
                    break;
                --budget;
            }
            else
            {
                budget = kChunkRetries;
                remembered = next;
            }
            {
                std::lock_guard lock(m_mutex);
                m_ePending = kWaiting;
                next = m_nNextAddress;
            }
            if (next >= chunkEnd)
            {
                // Every byte arrived and only the acknowledgement was lost: asking for
                // nothing more would get no answer.
                done = true;
                break;
            }
            ask(next);
            askedAt = clock.nowMs();
            continue;
        }
        waitPending(kChunkPollMs);
    }

    {
        std::lock_guard lock(m_mutex);
        m_bMemoryRead = false;
        m_ePending = kIdle;
        m_pPendingRow = nullptr;
        m_nChunkStart = m_nChunkLast = m_nNextAddress = 0;
        m_chunk.swap(m_chunkShared);
        m_chunkShared.clear();
        m_replyShared.clear();
    }
    int result = gone ? kNoPort : kNoReply;
    if (done && m_chunk.size() == kChunkSize)
    {
        try
        {
            dump.Write(m_chunk.data(), kChunkSize);
            result = kOk;
        }
        catch (const CFileException&)
        {}
    }
    m_chunk.clear();
    return result;
}

int CDeviceCmd::downloadPass(CFile& dump, DeviceProgress_S& progress, const Pass_S& pass)
{
    const int startPercent = pass.startPercent;
    const int span = pass.span;
    const unsigned total = pass.total;
    for (unsigned address = pass.from; (pass.atLeastOne && address == pass.from) || address < pass.below;
         address += kChunkSize)
    {
        int percent = startPercent + static_cast<int>(static_cast<int64_t>(span) * address / total);
        if (percent >= progress.end)
            percent = progress.end - 1;
        progress.percent = std::max(percent, 0);
        if (progress.callback && !progress.callback(progress.percent, progress.user, kProgressChunk,
                                                    static_cast<int>(address - pass.reportBase),
                                                    static_cast<int>(pass.reportTotal)))
            return kCancelled;
        const int result = pass.alt ? readMemoryChunkAlt(address, dump) : readMemoryChunk(address, dump);
        if (result != kOk)
            return result;
    }
    return kOk;
}

int CDeviceCmd::downloadLogMemory(CFile& dump, CDeviceInfo& info, DeviceProgress_S& progress,
                                  zqAString_C& name)
{
    reportProgress(progress, kProgressDownload);
    // No logger to read is a failure, not an empty download.
    if (!m_pPort)
        return kNoPort;
    ReadingTurn_S turn(*this); // the whole exchange, so the reader thread sleeps throughout
    DeviceProgress_S inner;
    int result = readDeviceConfig(info, inner);
    if (result != kOk)
        return result;
    if (info.deviceNameRead == 1 && info.deviceName.length() > 0)
        name = info.deviceName;
    if (info.recordCount == 0)
        return kOk;

    setLogging(0);
    const unsigned end = downloadEnd(info.memoryUsedBytes, m_nFlashSize);
    const char* firmware = info.firmwareText.c_str();
    const bool jf430 = std::strstr(firmware, "JF-430") != nullptr;
    const bool highSpeed = supportsHighSpeedDownload(firmware);
    const int raised = jf430 ? 921600 : 460800;
    const int back = jf430 ? 115200 : m_nBaudRate;
    if (highSpeed && !raiseRate(raised, back))
        result = kNoPort;

    const int startPercent = progress.percent;
    const int span = progress.end - startPercent;
    if (result == kOk)
        result = downloadPass(dump, progress, {startPercent, span, 0, end, end + 1, end + 1, 0, true, false});
    if (result == kOk && end + 1 < m_nFlashSize)
    {
        // The sector after the one being written holds older data once the log wrapped around.
        bool wrapped = false;
        try
        {
            const ULONGLONG length = dump.GetLength();
            if (length > kSector)
            {
                dump.Seek(static_cast<LONGLONG>(length - kSector), CFile::begin);
                uint8_t head[2] = {0xFF, 0xFF};
                wrapped = dump.Read(head, 2) == 2 && !(head[0] == 0xFF && head[1] == 0xFF);
            }
            dump.SeekToEnd();
        }
        catch (const CFileException&)
        {
            wrapped = false;
        }
        if (wrapped)
            result = downloadPass(
                dump, progress,
                {startPercent, span, end + 1, m_nFlashSize - 1, m_nFlashSize, m_nFlashSize, 0, false, false});
    }

    // On every path, a failed switch included: an unplugged logger has no rate to restore.
    if (highSpeed && portGone())
        m_bHighSpeed = false;
    else if (highSpeed)
        restoreRate(raised, back);
    setLogging(1);
    progress.percent = progress.end;
    reportProgress(progress, kProgressDownload);
    return result;
}

bool CDeviceCmd::raiseRate(int raised, int back)
{
    // The logger is told only once the port has shown it runs at the raised rate: a logger
    // switched to a rate the port cannot speak could never be told to come back.
    if (setPortBaud(raised) != kOk)
    {
        setPortBaud(back);
        return false;
    }
    if (setPortBaud(back) != kOk)
        return false;
    m_bHighSpeed = true;
    setDeviceBaud(raised);
    return setPortBaud(raised) == kOk;
}

void CDeviceCmd::restoreRate(int raised, int back)
{
    // The logger listens at the raised rate once it was told so; the port is put there to tell
    // it to go back, then follows it.
    if (m_bHighSpeed)
    {
        if (portBaud() != raised)
            setPortBaud(raised);
        setDeviceBaud(back);
    }
    setPortBaud(back);
    m_bHighSpeed = false;
}

int CDeviceCmd::downloadLogMemoryAlt(CFile& dump, CDeviceInfo& info, DeviceProgress_S& progress,
                                     zqAString_C& name)
{
    reportProgress(progress, kProgressDownload);
    if (!m_pPort)
        return kNoPort;
    ReadingTurn_S turn(*this);
    DeviceProgress_S inner;
    int result = readDeviceConfigAlt(info, inner);
    if (result != kOk)
        return result;
    if (info.deviceNameRead == 1 && info.deviceName.length() > 0)
        name = info.deviceName;
    if (info.recordCount > 0)
    {
        // This logger keeps something else in its first sector: the dump starts after it.
        const int64_t used = info.memoryUsedBytes < 0 ? 0 : info.memoryUsedBytes;
        const int64_t last = (used + kSector - 2) / kSector * kSector - 1;
        if (last > static_cast<int64_t>(kSector))
        {
            const int startPercent = progress.percent;
            const auto l = static_cast<unsigned>(last);
            result = downloadPass(
                dump, progress,
                {startPercent, progress.end - startPercent, kSector, l, l, l - 65535, kSector, false, true});
        }
    }
    progress.percent = progress.end;
    reportProgress(progress, kProgressDownload);
    return result;
}
