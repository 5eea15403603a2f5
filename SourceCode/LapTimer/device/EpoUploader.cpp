/*
 * Sends an EPO file to a receiver packet by packet while a second thread listens for the replies.
 * upload() switches the receiver to binary, then sendEpoPacket() clears m_bAck, writes a packet
 * and polls until the reader thread, looping over scanBinaryPacket(), sees the acknowledgement
 * command and raises the flag. The scan position and buffers have no lock, so attach() resets them
 * before it starts the reader; m_payload is read from other threads and goes through its mutex.
 */
#include "EpoUploader.h"

#include "AgpsWindow.h"
#include "DevClock.h"
#include "Platform/serial/SerialPort.h"
#include "PortReader.h"

#include <cstring>

namespace
{
constexpr int kProgressAgps = 113;

// The state tells what the next byte has to be. kScanIdle and kScanIdleAfter behave alike, as both
// take the default branch and wait for 0x04.
enum ScanState
{
    kScanIdle = 0,
    kScanIdleAfter = 1,
    kScanComplete = 3,
    kScanStart = 4,
    kScanLengthLow = 5,
    kScanLengthHigh = 6,
    kScanPayload = 7,
    kScanLineFeed = 8,
};
} // namespace

CEpoUploader::CEpoUploader(int vendorType, int portNumber, int baudRate, devClock_V& clock)
    : m_nVendorType(vendorType), m_nPortNumber(portNumber), m_nBaudRate(baudRate), m_clock(clock)
{}

CEpoUploader::~CEpoUploader()
{
    release();
}

int CEpoUploader::attach(std::unique_ptr<CSerialPort> port, int modelId)
{
    if (!port || !port->isOpen())
        return 0;
    if (m_pPort)
        detach();
    m_pPort = std::move(port);
    m_nModelId = modelId;
    m_bAck.store(false, std::memory_order_release);
    m_nScanState = kScanIdle;
    m_nPacketLength = 0;
    m_nReadLen = m_nReadPos = m_nCollected = 0;
    {
        std::lock_guard lock(m_payloadMutex);
        m_payload.clear();
    }
    startPortReader(m_reader, m_bStopReader, [this] { thread_readPackets(); });
    return 0;
}

void CEpoUploader::detach()
{
    // The reader dereferences m_pPort through readInput(), so the port may be destroyed only once
    // that thread has stopped.
    stopPortReader(m_reader, m_bStopReader);
    m_pPort.reset();
}

void CEpoUploader::release()
{
    if (m_pPort)
        detach();
    std::lock_guard lock(m_payloadMutex);
    m_payload.clear();
    m_payload.shrink_to_fit();
}

std::vector<uint8_t> CEpoUploader::lastPayload() const
{
    std::lock_guard lock(m_payloadMutex);
    return m_payload;
}

void CEpoUploader::writePort(const void* bytes, size_t count)
{
    m_pPort->write(bytes, static_cast<DWORD>(count));
}

size_t CEpoUploader::readInput(uint8_t* buffer, size_t capacity)
{
    return readWaitingBytes(m_pPort.get(), buffer, capacity);
}

const char* CEpoUploader::buildSentence(const char* body)
{
    return frameSentence(body, m_sentence) < 0 ? nullptr : m_sentence;
}

void CEpoUploader::sendText(const char* body)
{
    const char* sentence = buildSentence(body);
    if (!sentence || !m_pPort)
        return;
    try
    {
        writePort(sentence, std::strlen(sentence));
    }
    catch (const CSerialException&)
    {}
}

int CEpoUploader::sendBinaryCommand(int baudRate)
{
    uint8_t packet[kEpoNmeaPacketSize];
    epoBuildNmeaPacket(baudRate, packet);
    int result = 0;
    try
    {
        if (!m_pPort)
            return 1;
        writePort(packet, sizeof packet);
    }
    catch (const CSerialException&)
    {
        result = 1;
    }
    m_clock.sleepMs(kNmeaPauseMs);
    return result;
}

int CEpoUploader::sendEpoPacket(const uint8_t packet[kEpoPacketSize])
{
    // Cleared before the write: a quick reply can arrive before the write returns, and a later
    // clear would wipe it out.
    m_bAck.store(false, std::memory_order_release);
    try
    {
        if (!m_pPort)
            return kPacketFailed;
        writePort(packet, kEpoPacketSize);
    }
    catch (const CSerialException&)
    {
        // A packet that did not go out is never counted as acknowledged.
        return kPacketFailed;
    }
    devClock_V& clock = m_clock;
    const int64_t sentAt = clock.nowMs();
    while (!m_bAck.load(std::memory_order_acquire))
    {
        if (clock.nowMs() - sentAt > kAckWaitMs)
            return kNoAck;
        clock.sleepMs(kAckPollMs);
    }
    return kOk;
}

bool CEpoUploader::scanBinaryPacket()
{
    // A finished payload stays readable through lastPayload() until the next call clears it here.
    // m_bAck is left alone, so scanning on does not lose an acknowledgement.
    if (m_nScanState == kScanComplete)
    {
        std::lock_guard lock(m_payloadMutex);
        m_payload.clear();
        m_nScanState = kScanIdleAfter;
    }
    bool readOnce = false;
    for (;;)
    {
        if (m_nReadPos >= m_nReadLen)
        {
            // At most one port read per call. Bytes left behind a completed packet stay in m_read
            // and are scanned first next time.
            if (readOnce)
                return false;
            readOnce = true;
            m_nReadPos = 0;
            m_nReadLen = static_cast<int>(readInput(m_read, kBufferSize));
            if (m_nReadLen <= 0)
            {
                m_nReadLen = 0;
                return false;
            }
        }
        const uint8_t b = m_read[m_nReadPos++];
        switch (m_nScanState)
        {
        case kScanStart:
            if (b == 0x24)
            {
                m_nPacketLength = 0;
                m_nScanState = kScanLengthLow;
            }
            else
                m_nScanState = kScanIdleAfter;
            break;
        case kScanLengthLow:
            m_nPacketLength = b;
            m_nScanState = kScanLengthHigh;
            break;
        case kScanLengthHigh:
            m_nPacketLength = static_cast<uint16_t>(m_nPacketLength | (b << 8));
            m_nCollected = 0;
            m_nScanState = kScanPayload;
            break;
        case kScanPayload:
            // The length counts the whole frame, six bytes of which are not payload: 0x04, 0x24,
            // two length bytes, 0x0D and 0x0A. A length of 9 leaves 3 payload bytes, and the byte
            // after them must be 0x0D. A length below 6 goes negative as an int and collects
            // nothing.
            if (m_nCollected < static_cast<int>(m_nPacketLength) - 6)
                m_collect[m_nCollected++] = b;
            else
                m_nScanState = b == 0x0D ? kScanLineFeed : kScanIdleAfter;
            break;
        case kScanLineFeed:
            if (b == 0x0A)
            {
                m_nScanState = kScanComplete;
                std::lock_guard lock(m_payloadMutex);
                m_payload.assign(m_collect, m_collect + m_nCollected);
                // The first two payload bytes are the command, low byte first. The size test keeps
                // a shorter payload from being read past its end.
                if (m_payload.size() >= 2 && (m_payload[0] | (m_payload[1] << 8)) == kEpoAckCommand)
                    m_bAck.store(true, std::memory_order_release);
                return true;
            }
            m_nScanState = kScanIdleAfter;
            break;
        default: // idle
            if (b == 0x04)
                m_nScanState = kScanStart;
            break;
        }
        if (m_nCollected > kBufferSize - 1)
            m_nScanState = kScanIdleAfter;
    }
}

void CEpoUploader::thread_readPackets()
{
    // Taken once, as the port cannot change while this thread runs: attach() and detach() stop it
    // first.
    const int fd = m_pPort ? m_pPort->fd() : -1;
    while (!m_bStopReader.load(std::memory_order_acquire))
    {
        while (scanBinaryPacket())
        {}
        // Wakes as soon as the next acknowledgement arrives.
        waitPortInput(m_clock, fd, 10, 50);
    }
}

int CEpoUploader::upload(FILE* epo, AgpsWindow_S& window, DeviceProgress_S& progress)
{
    auto report = [&](int percent) {
        progress.percent = percent;
        return !progress.callback || progress.callback(percent, progress.user, kProgressAgps);
    };
    report(progress.percent);
    const int start = progress.percent;
    const int span = progress.end - start;

    char body[32];
    std::snprintf(body, sizeof body, "PMTK253,1,%d", m_nBaudRate == 921600 ? 115200 : m_nBaudRate);
    sendText(body);
    m_nPacketLength = 0;
    m_clock.sleepMs(kBinaryModePauseMs);

    int result = kOk;
    if (!epoIsValidFile(epo))
        result = kInvalidFile;
    else
    {
        const int days = static_cast<uint16_t>(epoDayCount(epo));
        uint16_t week = 0;
        uint32_t sow = 0;
        // The window in UTC: GPS time from its epoch, less the leap seconds.
        auto toUtc = [](uint16_t w, uint32_t s) {
            DevTime_S t;
            // Widened before the multiplication, which would leave the int range from week 3551
            // on. Week 2200, second 0 gives 315964800 + 1330560000 - 18 = 1646524782.
            t.seconds = kGpsEpochUnix + static_cast<int64_t>(w) * 604800 + s - kGpsUtcLeapSeconds;
            return t;
        };
        epoFirstSetTime(epo, week, sow);
        const DevTime_S from = toUtc(week, sow);
        week = 0;
        sow = 0;
        epoLastSetTime(epo, week, sow);
        const DevTime_S to = toUtc(week, sow);
        // Set before the first packet goes out, so a cancelled or failed transfer leaves the
        // window filled too.
        window.set(days, from, to);

        epoResetSequence(epo);
        const int count = epoPacketCount(epo);
        uint8_t packet[kEpoPacketSize];
        for (int i = 0; i < count && result == kOk; ++i)
        {
            // With start 40, end 100 and 43 packets, the first reports 41 and the last works out
            // to 100. It is held to 99, so the end value comes only after the switch back to NMEA.
            int percent = start + span * (i + 1) / count;
            if (percent >= progress.end)
                percent = progress.end - 1;
            if (!report(percent))
                result = kCancelled;
            else if (!epoReadPacket(i, epo, packet))
                result = kPacketFailed;
            else
                result = sendEpoPacket(packet);
        }
    }
    // The receiver is never left speaking binary.
    sendBinaryCommand(m_nBaudRate);
    // Reached after a failure or a cancel as well; the callback's answer no longer matters here.
    report(progress.end);
    return result;
}
