/*
 * Runs request/reply exchanges with a logger over a serial port. Input goes from the parser
 * through readInput to match, which collects it in m_replyShared or m_chunkShared and moves
 * m_ePending on; the requester then swaps the result into m_reply or m_chunk. Parsing runs on the
 * reader thread or, during a reading turn, inside waitPending, and m_readMutex keeps the two
 * apart. Where both locks are needed, m_readMutex is taken before m_mutex. The port is replaced or
 * retuned only while the reader is stopped.
 */
#include "DeviceCmd.h"

#include "DevClock.h"
#include "DevModelTable.h"
#include "Platform/serial/SerialPort.h"
#include "PortReader.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>

namespace
{
// Field 0 must equal the form's name, and form.fields[i] is compared with field i + 1. The limits
// count the name too, and a limit of 0 is not checked. The caller must pass at least one field.
bool formFits(const ReplyForm_S& form, const std::vector<zqAString_C>& fields)
{
    if (!form.name || std::strcmp(fields[0].c_str(), form.name) != 0)
        return false;
    const int n = static_cast<int>(fields.size());
    if (form.minFields > 0 && n < form.minFields)
        return false;
    if (form.maxFields > 0 && n > form.maxFields)
        return false;
    // A null form field accepts anything, even a field that is absent; a set one needs the field
    // to be there.
    for (int i = 0; i < 3; ++i)
        if (form.fields[i] && (i + 1 >= n || std::strcmp(fields[i + 1].c_str(), form.fields[i]) != 0))
            return false;
    return true;
}

// A negative acknowledgement of the command a form waits for: PMTK001,<command>[,<sub>],<flag>
// with the flag 0 (invalid), 1 (unsupported) or 2 (failed) where the form wants 3.
bool refusalFits(const ReplyForm_S& form, const std::vector<zqAString_C>& fields)
{
    if (!form.name || std::strcmp(form.name, "PMTK001") != 0 || !form.fields[0])
        return false;
    // The flag's index depends on whether the form has a second field. A form with 182 and 6 is
    // refused by PMTK001,182,6,2: the flag is at index 3 and exactly four fields are needed.
    const size_t flag = form.fields[1] ? 3 : 2;
    if (fields.size() != flag + 1 || std::strcmp(fields[0].c_str(), "PMTK001") != 0)
        return false;
    for (size_t i = 1; i < flag; ++i)
        if (!form.fields[i - 1] || std::strcmp(fields[i].c_str(), form.fields[i - 1]) != 0)
            return false;
    const char* f = fields[flag].c_str();
    return f[0] >= '0' && f[0] <= '2' && f[1] == 0;
}

// Data replies of a memory read: standard 2048 bytes, second dialect 128 bytes per sentence.
constexpr int kDataHexStandard = 4096;
constexpr int kDataHexAlt = 256;
} // namespace

CDeviceCmd::CDeviceCmd(int vendorType, int portNumber, int baudRate, devClock_V& clock)
    : m_nVendorType(vendorType), m_nPortNumber(portNumber), m_nBaudRate(baudRate), m_pClock(&clock)
{
    // A received checksum must carry an upper-case low digit, as the loggers write it.
    m_parser.setUpperCaseLowDigit(true);
}

CDeviceCmd::~CDeviceCmd()
{
    // The reader thread uses this object's members, so it has to end before they are destroyed;
    // destroying a std::thread that is still joinable would also terminate the program.
    release();
}

int CDeviceCmd::attach(std::unique_ptr<CSerialPort> port, int modelId)
{
    return attachDialect(std::move(port), modelId, false);
}

int CDeviceCmd::attachAlt(std::unique_ptr<CSerialPort> port, int modelId)
{
    return attachDialect(std::move(port), modelId, true);
}

int CDeviceCmd::attachDialect(std::unique_ptr<CSerialPort> port, int modelId, bool alt)
{
    // Tested before the old port is touched, so a refused call leaves an existing attachment
    // running.
    if (!port || !port->isOpen() || modelId < 0)
        return kNoPort;
    if (m_pPort)
        detach();
    m_pPort = std::move(port);
    m_nModelId = modelId;
    m_bAlt = alt;
    {
        // The exchange state is reset before the new reader starts, so its first sentences find
        // nothing waiting and are dropped.
        std::lock_guard lock(m_mutex);
        m_ePending = kIdle;
        m_pPendingRow = nullptr;
        m_bMemoryRead = false;
        m_nChunkStart = m_nChunkLast = m_nNextAddress = 0;
        m_replyShared.clear();
        m_chunkShared.clear();
    }
    m_reply.clear();
    // 0 stands for no sentence received yet on this attachment; readInput never stores it.
    m_nLastReplyTime.store(0, std::memory_order_release);
    m_parser.reset();
    m_parser.setPort(m_pPort.get());
    startReader();
    return kOk;
}

void CDeviceCmd::detach()
{
    // The order matters: the reader ends first, then the parser lets go of its raw pointer, and
    // only then is the port deleted.
    stopReader();
    m_parser.setPort(nullptr);
    m_pPort.reset();
}

void CDeviceCmd::release()
{
    if (m_pPort)
        detach();
    stopReader();
    std::lock_guard lock(m_mutex);
    m_replyShared.clear();
    m_chunkShared.clear();
    m_reply.clear();
}

const DevModelEntry_S* CDeviceCmd::modelEntry() const
{
    return findModelEntry(m_nVendorType, m_nModelId);
}

int CDeviceCmd::setPortBaud(int baudRate)
{
    if (!m_pPort)
        return kNoPort;
    // Nothing may read while the line settings change. The failure returns further down leave the
    // reader stopped.
    stopReader();
    try
    {
        SerialState_S state;
        m_pPort->getState(state);
        state.baudRate = static_cast<DWORD>(baudRate);
        // Both branches set the same flow-control fields, because getState brings in whatever the
        // previous rate left there. A field set in only one branch would carry over into the other
        // mode.
        if (baudRate == 921600)
        {
            state.fOutxCtsFlow = true;
            state.fRtsControl = RTS_CONTROL_HANDSHAKE;
            state.fOutxDsrFlow = false;
            state.fDsrSensitivity = false;
            state.fDtrControl = DTR_CONTROL_DISABLE;
            state.fOutX = state.fInX = false;
            state.xonLim = state.xoffLim = 0;
            state.xonChar = state.xoffChar = 0;
        }
        else
        {
            state.fOutX = state.fInX = true;
            state.fOutxCtsFlow = false;
            state.fOutxDsrFlow = false;
            state.fDsrSensitivity = false;
            state.fDtrControl = DTR_CONTROL_DISABLE;
            state.fRtsControl = RTS_CONTROL_DISABLE;
            state.xonLim = 32768;
            state.xoffLim = 8192;
            state.xonChar = 0x11;
            state.xoffChar = 0x13;
        }
        tunePort(state);
        applyLoggerTimeouts(*m_pPort);
        // A driver may take the settings and keep another rate: only the rate read back counts.
        SerialState_S now;
        m_pPort->getState(now);
        if (now.baudRate != static_cast<DWORD>(baudRate))
            return kNoPort;
    }
    catch (const CSerialException&)
    {
        return kNoPort;
    }
    // A sentence begun at the old rate must not be continued with bytes of the new one.
    m_parser.reset();
    startReader();
    return kOk;
}

int CDeviceCmd::portBaud() const
{
    if (!m_pPort)
        return 0;
    try
    {
        SerialState_S state;
        m_pPort->getState(state);
        return static_cast<int>(state.baudRate);
    }
    catch (const CSerialException&)
    {
        return 0;
    }
}

void CDeviceCmd::tunePort(const SerialState_S& state)
{
    m_pPort->setState(state);
}

// Polls with a zero timeout, so it does not wait. A port without a descriptor is reported as
// present, since poll has nothing to ask.
bool CDeviceCmd::portGone() const
{
    const int fd = m_pPort ? m_pPort->fd() : -1;
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The result points into m_sentence and holds until the next call; request relies on it staying
// unchanged for its resends.
const char* CDeviceCmd::buildSentence(const char* body)
{
    return frameSentence(body, m_sentence) < 0 ? nullptr : m_sentence;
}

void CDeviceCmd::sendSentence(const char* sentence)
{
    if (!sentence || !m_pPort)
        return;
    const size_t n = std::strlen(sentence);
    try
    {
        if (m_bHighSpeed && n > static_cast<size_t>(kHighSpeedPiece))
        {
            // The logger's receive buffer is small at the raised rates.
            for (size_t done = 0; done < n; done += kHighSpeedPiece)
            {
                // A 20-byte sentence goes out as 6, 6, 6 and 2 bytes with a pause after each, so
                // sending it takes 400 ms.
                const size_t piece = std::min(n - done, static_cast<size_t>(kHighSpeedPiece));
                writePort(sentence + done, piece);
                clock().sleepMs(kHighSpeedPieceGapMs);
            }
        }
        else
            writePort(sentence, n);
    }
    catch (const CSerialException&)
    {}
}

void CDeviceCmd::writePort(const char* bytes, size_t count)
{
    m_pPort->write(bytes, static_cast<DWORD>(count));
}

int CDeviceCmd::request(CmdId id, const char* body, const std::function<void(int64_t)>& tick)
{
    if (!m_pPort || portGone())
        return kNoPort;
    // The two dialects' log commands are not mixed on one attachment.
    const bool altOnly = id >= CmdId::AltFlashIdRead;
    // Both tests rely on the order of the CmdId values, so a new command must be placed in the
    // range of its dialect. Ids outside both ranges run on either attachment. A command of the
    // wrong dialect ends without being sent.
    const bool standardOnly = id >= CmdId::SetLogFormat && id <= CmdId::SetBaud;
    if ((altOnly && !m_bAlt) || (standardOnly && m_bAlt))
        return kNoReply;
    const CmdRow_S& row = cmdRow(id);
    const char* sentence = buildSentence(body);
    if (!sentence)
        return kNoReply;
    // A row without a reply form is only sent and followed by its pause; the shared exchange state
    // is not touched.
    if (!row.replies[0].name)
    {
        sendSentence(sentence);
        if (row.pauseMs > 0)
            clock().sleepMs(row.pauseMs);
        return kOk;
    }

    {
        // Published before the sentence goes out: match drops whatever arrives while nothing is
        // waiting, so a quick reply would otherwise be lost.
        std::lock_guard lock(m_mutex);
        m_pPendingRow = &row;
        m_ePending = kWaiting;
    }
    ReadingTurn_S turn(*this);
    // One clock is kept for the whole exchange, so first, sentAt and now stay comparable if
    // setClock is called meanwhile.
    devClock_V& clock = this->clock();
    sendSentence(sentence);
    const int64_t first = clock.nowMs();
    int64_t sentAt = first;
    int resends = row.resends;
    PendingState outcome = kWaiting;
    bool gone = false;
    for (;;)
    {
        {
            std::lock_guard lock(m_mutex);
            outcome = m_ePending;
        }
        if (outcome != kWaiting)
            break;
        // Checked after the outcome, so a reply already handed over still counts when the logger
        // is unplugged right after it.
        if ((gone = portGone()))
            break;
        const int64_t now = clock.nowMs();
        if (now - sentAt > row.waitMs)
        {
            // With 2 resends and a wait of 1000 ms the sentence goes out three times, and the
            // request gives up after a little over 3000 ms.
            if (resends-- <= 0)
                break;
            sendSentence(sentence);
            sentAt = clock.nowMs();
        }
        waitPending(row.pollMs);
        if (tick)
            tick(clock.nowMs() - first);
    }

    {
        std::lock_guard lock(m_mutex);
        // Read again under the lock, because a reply may have landed after the loop's last look,
        // for instance just as the time ran out. Going back to idle in the same locked step makes
        // match drop anything later.
        outcome = m_ePending;
        if (outcome == kDone || outcome == kDoneIncomplete)
        {
            m_reply.swap(m_replyShared);
            m_replyShared.clear();
        }
        else
            m_reply.clear();
        m_ePending = kIdle;
        m_pPendingRow = nullptr;
    }
    if (outcome == kDoneIncomplete)
        return kIncomplete;
    if (outcome != kDone)
        return gone ? kNoPort : kNoReply;
    const int n = static_cast<int>(m_reply.size());
    // A reply that fitted a form but has the wrong number of fields counts as no reply, though its
    // fields stay in m_reply.
    if ((row.needMin > 0 && n < row.needMin) || (row.needMax > 0 && n > row.needMax))
        return kNoReply;
    return kOk;
}

CDeviceCmd::ReadingTurn_S::ReadingTurn_S(CDeviceCmd& owner) : cmd(owner)
{
    cmd.m_nRequesterReads.fetch_add(1, std::memory_order_acq_rel);
}

CDeviceCmd::ReadingTurn_S::~ReadingTurn_S()
{
    {
        // The count drops under the mutex because the reader tests it there before it sleeps.
        // Otherwise the wake-up could fall between its test and its sleep and be missed until the
        // wait times out.
        std::lock_guard lock(cmd.m_mutex);
        if (cmd.m_nRequesterReads.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
    }
    cmd.m_pendingChanged.notify_all(); // the reader thread takes over again
}

bool CDeviceCmd::requesterReads() const
{
    // Only while the reader thread runs: with it stopped nothing reads, as before.
    return m_nRequesterReads.load(std::memory_order_acquire) > 0 && m_pPort && m_pPort->fd() >= 0 &&
           m_reader.joinable();
}

void CDeviceCmd::waitPending(int ms)
{
    // At most ms real milliseconds in 1 ms slices, so a clock that only moves when slept on
    // still ends the wait.
    devClock_V& clock = this->clock();
    const int64_t until = clock.nowMs() + ms;
    if (requesterReads())
    {
        const int fd = m_pPort->fd();
        // Reads as the reader thread would, and returns as soon as the reply is complete.
        for (int slice = 0; slice < ms && clock.nowMs() < until; ++slice)
        {
            // Called without m_mutex, which match takes itself; holding it here would deadlock.
            readInput(true);
            std::unique_lock lock(m_mutex);
            if (m_ePending != kWaiting)
                return;
            lock.unlock();
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1) > 0 && !(p.revents & POLLIN))
            {
                // Hung up: nothing will come, so the slice is slept, not spun.
                lock.lock();
                m_pendingChanged.wait_for(lock, std::chrono::milliseconds(1));
            }
        }
        return;
    }
    // The reader wakes the requester when it hands a reply over, so a fast link is not held
    // up by the poll; otherwise this is the poll.
    std::unique_lock lock(m_mutex);
    for (int slice = 0; slice < ms && m_ePending == kWaiting && clock.nowMs() < until; ++slice)
        m_pendingChanged.wait_for(lock, std::chrono::milliseconds(1));
}

zqAString_C CDeviceCmd::replyJoined() const
{
    zqAString_C text;
    for (size_t i = 1; i < m_reply.size(); ++i)
    {
        // Empty fields keep their commas, so positions survive: a name followed by an empty field
        // and 5 gives ",5".
        if (i > 1)
            text.appendChar(',');
        text.append(m_reply[i]);
    }
    return text;
}

int CDeviceCmd::intField(int index) const
{
    // A missing field reads as 0, the same as a field holding 0, so a caller that must tell them
    // apart has to know the field count.
    if (index < 0 || index >= static_cast<int>(m_reply.size()))
        return 0;
    return m_reply[index].toInt();
}

int CDeviceCmd::requestMemory(unsigned address, unsigned size)
{
    return memoryRequest(CmdId::MemoryRead, address, size);
}

int CDeviceCmd::requestMemoryAlt(unsigned address, unsigned size)
{
    return memoryRequest(CmdId::AltMemoryRead, address, size);
}

int CDeviceCmd::memoryRequest(CmdId id, unsigned address, unsigned size)
{
    // With size 0 the last address would fall before the first, and from address 0 it would wrap
    // to the top of the range. chunk() keeps the bytes of the previous read.
    if (size == 0)
        return kOk;
    {
        std::lock_guard lock(m_mutex);
        m_bMemoryRead = true;
        m_nChunkStart = m_nNextAddress = address;
        // The last address is inclusive. Reading 0x8000 bytes from 0x8000 ends at 0xFFFF, and 16
        // standard replies of 2048 bytes take m_nNextAddress to 0x10000.
        m_nChunkLast = address + size - 1;
        m_chunkShared.clear();
    }
    char body[64];
    std::snprintf(body, sizeof body, cmdRow(id).format, address, size);
    const int result = request(id, body);
    std::lock_guard lock(m_mutex);
    m_bMemoryRead = false;
    // Taken over whatever the result, so after an early acknowledgement or a timeout chunk() holds
    // the unbroken run of bytes that did arrive from the start address.
    m_chunk.swap(m_chunkShared);
    m_chunkShared.clear();
    return result;
}

// ---- reader ----

void CDeviceCmd::startReader()
{
    if (m_pPort)
        startPortReader(m_reader, m_bStopReader, [this] { thread_read(); });
}

void CDeviceCmd::stopReader()
{
    if (!m_reader.joinable())
        return;
    {
        std::lock_guard lock(m_mutex); // a reader standing aside sees the flag at once
        m_bStopReader.store(true, std::memory_order_release);
    }
    m_pendingChanged.notify_all();
    stopPortReader(m_reader, m_bStopReader);
}

void CDeviceCmd::thread_read()
{
    while (!m_bStopReader.load(std::memory_order_acquire))
    {
        // Uses the same descriptor test as requesterReads. Without a descriptor this thread goes
        // on reading while the requester only waits, so the port is not left without a reader.
        if (m_nRequesterReads.load(std::memory_order_acquire) > 0 && m_pPort && m_pPort->fd() >= 0)
        {
            // The requester reads for itself until its turns end.
            std::unique_lock lock(m_mutex);
            m_pendingChanged.wait_for(lock, std::chrono::milliseconds(kReaderWaitMs), [this] {
                return m_nRequesterReads.load(std::memory_order_acquire) == 0 ||
                       m_bStopReader.load(std::memory_order_acquire);
            });
            continue;
        }
        parseReply();
        waitInput();
    }
}

void CDeviceCmd::waitInput()
{
    waitPortInput(clock(), m_pPort ? m_pPort->fd() : -1, kReaderWaitMs, kReaderNapMs);
}

int CDeviceCmd::scanSentence()
{
    return m_parser.parse();
}

void CDeviceCmd::parseReply()
{
    readInput(false);
}

void CDeviceCmd::readInput(bool requester)
{
    if (m_bStopReader.load(std::memory_order_acquire) || !m_pPort)
        return;
    std::lock_guard turn(m_readMutex);
    m_bRequesterParses = requester;
    for (;;)
    {
        const int n = scanSentence();
        if (n <= 0)
            break;
        m_bInputSeen.store(true, std::memory_order_release);
        const int64_t now = clock().nowMs();
        // A clock reading of 0 is stored as 1 to stay distinct from "nothing yet". The time moves
        // for every sentence parsed, including those match drops.
        m_nLastReplyTime.store(now != 0 ? now : 1, std::memory_order_release);
        match(m_parser.fields());
    }
}

void CDeviceCmd::match(std::vector<zqAString_C>& fields)
{
    if (fields.empty())
        return;
    const char* name = fields[0].c_str();
    // Only the sentence families the loggers answer in reach the matchers.
    const bool k2800 = std::strncmp(name, "PNKVK2800B", 10) == 0;
    // The conditional covers both cases: a PNKVK2800B sentence needs at least one field after its
    // name, any other needs one of the two prefixes.
    if (k2800 ? fields.size() < 2 : std::strncmp(name, "PNKV", 4) != 0 && std::strncmp(name, "PMTK", 4) != 0)
        return;

    // A data reply is decoded before the lock is taken, so the requester is never held up by it.
    uint8_t data[kDataHexStandard / 2];
    const int decoded = decodeData(fields, data);

    bool handedOver = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_ePending != kWaiting || !m_pPendingRow)
            return;
        // matchData gives true for a data sentence even when it rejects it, so bad data is not
        // tried against the reply forms. The requester is woken only when the sentence completed
        // the read.
        if (m_bMemoryRead && matchData(fields, data, decoded))
            handedOver = m_ePending != kWaiting;
        else if (std::any_of(std::begin(m_pPendingRow->replies), std::end(m_pPendingRow->replies),
                             [&](const ReplyForm_S& form) { return refusalFits(form, fields); }))
        {
            // Refusals are looked for before the normal match, because a form that leaves the flag
            // open would accept a negative acknowledgement as success.
            m_ePending = kRefused;
            handedOver = true;
        }
        else
            for (const ReplyForm_S& form : m_pPendingRow->replies)
                if (formFits(form, fields))
                {
                    // If the last address is 0xFFFF and 0xF800 is still expected next, the final
                    // 2048 bytes are missing and the read ends as incomplete.
                    if (m_bMemoryRead && m_nNextAddress <= m_nChunkLast)
                        m_ePending = kDoneIncomplete; // acknowledged before the tail came
                    else
                        m_ePending = kDone;
                    // Swapping hands the strings over without copying them; the old contents that
                    // come back are cleared.
                    m_replyShared.swap(fields);
                    fields.clear();
                    handedOver = true;
                    break;
                }
    }
    // Woken with the lock already free, the requester does not wake only to wait for it; the
    // requester that read the reply itself needs no wake-up.
    if (handedOver && !m_bRequesterParses)
        m_pendingChanged.notify_all();
}

int CDeviceCmd::decodeData(const std::vector<zqAString_C>& fields, uint8_t* out)
{
    // Data replies: PMTK182,8 or PNKV182,8, the address, then 4096 (or 256) hex digits.
    if (fields.size() != 4 || std::strcmp(fields[1].c_str(), "8") != 0)
        return -1;
    const char* name = fields[0].c_str();
    if (std::strcmp(name, "PMTK182") != 0 && std::strcmp(name, "PNKV182") != 0)
        return -1;
    const int digits = fields[3].length();
    if (digits != kDataHexStandard && digits != kDataHexAlt)
        return -1;
    // Every character must be a hex digit: a stray one is a corrupted reply, not a 0.
    static const auto kValue = [] {
        std::array<int8_t, 256> v{};
        v.fill(-1);
        for (int c = 0; c < 256; ++c)
            v[c] = static_cast<int8_t>(hexDigitValue(static_cast<char>(c)));
        return v;
    }();
    const auto* text = reinterpret_cast<const unsigned char*>(fields[3].c_str());
    for (int i = 0; i < digits; i += 2)
    {
        const int hi = kValue[text[i]];
        const int lo = kValue[text[i + 1]];
        // An invalid digit is -1, so the combined value is negative if either one is bad. "A5"
        // gives 10 and 5, hence 165. On failure out may be partly written, and the caller must go
        // by the result.
        if ((hi | lo) < 0)
            return -1;
        out[i / 2] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return digits / 2;
}

bool CDeviceCmd::matchData(std::vector<zqAString_C>& fields, const uint8_t* data, int decoded)
{
    const char* name = fields[0].c_str();
    const bool proprietary = std::strcmp(name, "PNKV182") == 0;
    if (!proprietary && std::strcmp(name, "PMTK182") != 0)
        return false;
    if (fields.size() < 2 || std::strcmp(fields[1].c_str(), "8") != 0)
        return false;
    // A data reply: taken only for the address expected next and with the exact length;
    // anything else leaves the read waiting (the resend asks again).
    if (proprietary && !m_bAlt)
        return true;
    const int expected = (proprietary ? kDataHexAlt : kDataHexStandard) / 2;
    if (decoded != expected)
        return true;
    // A repeat caused by a resend carries an address already passed and is dropped, so no bytes
    // are added twice. The length test is needed because hexToInt reads an empty field as 0, which
    // would pass for address 0.
    if (static_cast<unsigned>(hexToInt(fields[2].c_str())) != m_nNextAddress || fields[2].length() == 0)
        return true;
    m_chunkShared.insert(m_chunkShared.end(), data, data + decoded);
    m_nNextAddress += static_cast<unsigned>(decoded);
    // A standard read does not finish here; it stays waiting until its acknowledgement fits a form
    // in match.
    if (proprietary && m_nNextAddress > m_nChunkLast)
    {
        // The second dialect's chunk needs no acknowledgement once complete.
        m_ePending = kDone;
        m_replyShared.swap(fields);
        fields.clear();
    }
    return true;
}

// ---- helpers ----

int CDeviceCmd::hexToInt(const char* text)
{
    int value = 0;
    if (!text)
        return 0;
    for (const char* p = text; *p; ++p)
    {
        const int d = hexDigitValue(*p);
        // Unsigned arithmetic lets a long text wrap without signed overflow, keeping the last
        // eight digits. "8000" gives 32768.
        value = static_cast<int>(static_cast<unsigned>(value) * 16u + static_cast<unsigned>(d < 0 ? 0 : d));
    }
    return value;
}

int CDeviceCmd::hexToBytes(const char* text, uint8_t* out, int capacity)
{
    if (!text || !out)
        return 0;
    int used = 0;
    int count = 0;
    // The first character is tested before the second, so the loop does not read past the
    // terminator. "1A2" stores 0x1A and returns 2; the number of bytes written is half the result.
    while (text[used] && text[used + 1] && count < capacity)
    {
        const int hi = hexDigitValue(text[used]);
        const int lo = hexDigitValue(text[used + 1]);
        out[count++] = static_cast<uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
        used += 2;
    }
    return used;
}

void CDeviceCmd::reportProgress(DeviceProgress_S& p, int code)
{
    if (p.callback)
        p.callback(p.percent, p.user, code);
}
