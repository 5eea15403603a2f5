/*
 * Finds out whether a logger of a given vendor type is attached to one serial port. Opening starts
 * a reader thread that parses sentences, notes when the last one came and works off the send
 * queue, while the calling thread polls, first for any sentence and then for the identification.
 * Both threads can send, so the queues, the identification and the send times are touched under
 * m_mutex. The trace has its own mutex, taken inside m_mutex when sending, so trace must not take
 * m_mutex itself.
 */
#include "LoggerProbe.h"

#include "DevClock.h"
#include "DevModelTable.h"
#include "Platform/Utf.h"
#include "Platform/serial/SerialPort.h"
#include "PortReader.h"
#include "RegistrySetting.h"
#include "SentenceFrame.h"
#include "hxlLib.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kProgressOpenPort = 105;
const char* const kIdentifyQuery = "PNKV000,NKV";
} // namespace

size_t CLegacyDeviceEngine::Parser::readInput(char* buffer, size_t capacity)
{
    const size_t n = CSentenceParser::readInput(buffer, capacity);
    // Raw bytes are enough to raise the flag, even before they form a full sentence; queueSentence
    // sends nothing directly until then.
    if (n > 0)
        dataRead.store(true, std::memory_order_release);
    return n;
}

CLegacyDeviceEngine::CLegacyDeviceEngine(int vendorType, int port, int baudRate, const std::string& tracePath,
                                         devClock_V& clock)
    : m_nVendorType(vendorType), m_nPort(port), m_nBaudRate(baudRate), m_clock(clock)
{
    // The receivers send a lower-case first checksum digit at times, never a lower-case second.
    m_parser.setUpperCaseLowDigit(true);
    if (!tracePath.empty())
        m_pTrace = std::fopen(tracePath.c_str(), "w+b");
}

CLegacyDeviceEngine::~CLegacyDeviceEngine()
{
    // The reader thread writes to the trace, so it has to be ended before the file is closed.
    if (m_pPort)
        close();
    if (m_pTrace)
        std::fclose(m_pTrace);
}

void CLegacyDeviceEngine::trace(const std::string& line)
{
    if (!m_pTrace)
        return;
    std::lock_guard lock(m_traceMutex);
    std::fwrite(line.data(), 1, line.size(), m_pTrace);
    // Flushed after each line, so the trace holds the conversation up to the last line even if the
    // program ends abruptly.
    std::fflush(m_pTrace);
}

std::string CLegacyDeviceEngine::identText() const
{
    std::lock_guard lock(m_mutex);
    return m_strIdent;
}

int CLegacyDeviceEngine::open(DeviceProgress_S& progress)
{
    if (m_pPort)
        close();
    if (progress.callback)
        progress.callback(progress.percent, progress.user, kProgressOpenPort, m_nPort);
    m_pPort = openLoggerPort(m_nPort, m_nBaudRate);
    int result = 0;
    if (!m_pPort)
        result = 1;
    else
    {
        {
            // All state of an earlier conversation goes before the reader starts; an old
            // identification left here would make handshake accept a logger that never answered.
            std::lock_guard lock(m_mutex);
            m_strIdent.clear();
            m_outgoing.clear();
            m_pending.clear();
            m_nLastSendMs = m_nNextSendMs = 0;
        }
        m_parser.reset();
        m_parser.dataRead.store(false);
        m_parser.setPort(m_pPort.get());
        // 0 means that no sentence has come yet, which is what the wait below tests.
        m_nLastSentenceMs.store(0);
        // Started last, because the reader uses the parser and its port at once.
        startPortReader(m_reader, m_bStop, [this] { thread_read(); });

        devClock_V& clock = m_clock;
        const int64_t start = clock.nowMs();
        while (m_nLastSentenceMs.load(std::memory_order_acquire) == 0 &&
               clock.nowMs() - start < kFirstSentenceWaitMs)
            clock.sleepMs(kPollMs);
        // A port that stays silent for 5 s is never asked; both failures close the port and end as
        // 14.
        if (m_nLastSentenceMs.load(std::memory_order_acquire) == 0 || !handshake())
        {
            close();
            result = 14;
        }
    }
    progress.percent = progress.end;
    if (progress.callback)
        progress.callback(progress.percent, progress.user, kProgressOpenPort, m_nPort);
    return result;
}

bool CLegacyDeviceEngine::handshake()
{
    // Type 0 asks nothing: the first sentence, which open has already waited for, is proof enough.
    if (m_nVendorType == 0)
        return true;
    // The answer arrives on the reader thread, where dispatch stores it; this thread only polls
    // for it.
    queueSentence(kIdentifyQuery);
    devClock_V& clock = m_clock;
    const int64_t start = clock.nowMs();
    std::string ident;
    while ((ident = identText()).empty() && clock.nowMs() - start < kAnswerWaitMs)
        clock.sleepMs(kPollMs);
    if (ident.empty())
        return false;
    const auto has = [&ident](const char* text) { return ident.find(text) != std::string::npos; };
    switch (m_nVendorType)
    {
    case 3:
        return has("NKV");
    case 5:
    {
        // Every model the device operations serve, not only those whose name holds the
        // vendor's tag: the watcher must notice all of them.
        int model = -1;
        return has("PLV") || has("K2700MZ") || has("7500RR") || matchModelName(5, ident.c_str(), model);
    }
    case 13:
        return has("FJQ");
    default:
        return false;
    }
}

void CLegacyDeviceEngine::close()
{
    // The order matters: the reader must have ended before the parser loses its port and the port
    // is destroyed. The stop joins the thread, so the caller must not hold m_mutex, which the
    // reader takes in pump and dispatch.
    stopPortReader(m_reader, m_bStop);
    m_parser.setPort(nullptr);
    m_pPort.reset();
}

void CLegacyDeviceEngine::queueSentence(const char* body)
{
    char framed[kSentenceBufferSize];
    if (frameSentence(body, framed) < 0)
        return;
    std::lock_guard lock(m_mutex);
    const int64_t now = m_clock.nowMs();
    // Sent at once only when the logger has been heard, no acknowledgement is outstanding and the
    // spacing has passed; otherwise the reader's pump sends it later.
    if (m_parser.dataRead.load(std::memory_order_acquire) && m_pending.empty() && now >= m_nNextSendMs)
        sendLocked(framed);
    else if (m_pending.size() < kMaxPending)
        m_outgoing.emplace_back(framed);
}

void CLegacyDeviceEngine::sendLocked(const std::string& sentence)
{
    const int64_t now = m_clock.nowMs();
    m_nLastSendMs = now;
    // Only these sentences are acknowledged with PMTK001. The identification query is not kept
    // here, as its answer comes as a PNKV sentence.
    if (sentence.compare(0, 5, "$PMTK") == 0)
        m_pending.push_back(sentence);
    trace("OUT->" + sentence);
    try
    {
        if (m_pPort)
            m_pPort->write(sentence.data(), static_cast<DWORD>(sentence.size()));
    }
    catch (const CSerialException&)
    {
        // After a failed write nothing is retried: both queues are dropped.
        m_outgoing.clear();
        m_pending.clear();
    }
    // A sentence sent at 1000 ms holds back the next until 1080 ms.
    m_nNextSendMs = now + kSendSpacingMs;
    if (m_pending.size() > kMaxPending)
        m_pending.pop_front();
}

void CLegacyDeviceEngine::pump()
{
    std::lock_guard lock(m_mutex);
    const int64_t now = m_clock.nowMs();
    // Gives up on the oldest unacknowledged sentence and restarts the time for the next: with two
    // pending and the last send at 1000 ms, they go at 6000 and 11000 ms.
    if (!m_pending.empty() && now - m_nLastSendMs >= kPendingTimeoutMs)
    {
        m_pending.pop_front();
        m_nLastSendMs = now;
    }
    if (!m_outgoing.empty() && now >= m_nNextSendMs)
    {
        // Taken out of the queue before sending, since sendLocked clears the queue when the write
        // fails.
        const std::string sentence = std::move(m_outgoing.front());
        m_outgoing.pop_front();
        sendLocked(sentence);
    }
}

void CLegacyDeviceEngine::dispatch(std::vector<zqAString_C>& fields)
{
    if (fields.empty())
        return;
    std::string line = "IN->";
    for (size_t i = 0; i < fields.size(); ++i)
    {
        if (i > 0)
            line += ',';
        line += fields[i].c_str();
    }
    trace(line + "\r\n");
    const int64_t now = m_clock.nowMs();
    const char* first = fields[0].c_str();
    // "PNKV001,name" passes, as the digits after PNKV read as 1 and there are exactly two fields;
    // the text of the second becomes the identification.
    if (std::strncmp(first, "PNKV", 4) == 0 && std::atoi(first + 4) == 1 && fields.size() == 2)
    {
        std::lock_guard lock(m_mutex);
        m_strIdent = fields[1].c_str();
    }
    else if (std::strcmp(first, "PMTK001") == 0 && fields.size() >= 2)
    {
        // An acknowledgement settles its sentence and every older one.
        std::lock_guard lock(m_mutex);
        // For "PMTK001,314,3" the tag is "$PMTK314", compared with the start of each pending
        // sentence.
        const std::string tag = std::string("$PMTK") + fields[1].c_str();
        for (size_t i = 0; i < m_pending.size(); ++i)
            if (m_pending[i].compare(0, tag.size(), tag) == 0)
            {
                m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(i) + 1);
                m_nLastSendMs = now;
                break;
            }
    }
    // A clock reading of 0 is stored as 1, because 0 stands for no sentence yet.
    m_nLastSentenceMs.store(now != 0 ? now : 1, std::memory_order_release);
}

void CLegacyDeviceEngine::thread_read()
{
    devClock_V& clock = m_clock;
    while (!m_bStop.load(std::memory_order_acquire))
    {
        // The flag is tested between sentences too, so a steady stream cannot hold up the join in
        // close.
        while (!m_bStop.load(std::memory_order_acquire) && m_parser.parse() > 0)
            dispatch(m_parser.fields());
        pump();
        clock.sleepMs(kPollMs);
    }
}

bool probeLoggerTraced(int vendorType, int port, const std::string& tracePath, devClock_V& clock)
{
    DeviceProgress_S progress;
    progress.init(nullptr, nullptr, 0, 100);
    // The engine lives only for this call: its destructor ends the reader and closes the port
    // before the caller gets the answer.
    CLegacyDeviceEngine engine(vendorType, port, 115200, tracePath, clock);
    return engine.open(progress) == 0;
}

bool probeLogger(int vendorType, int port, devClock_V& clock)
{
    std::string trace;
    if (CRegistrySetting::g_GetDeviceTrace())
        trace = plat::wideToUtf8((getHxlLib().getDataFolder() + L"/NKV_COM_LOG.txt").GetString());
    return probeLoggerTraced(vendorType, port, trace, clock);
}
