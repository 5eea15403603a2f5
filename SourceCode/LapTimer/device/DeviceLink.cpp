/*
 * Opens a logger's serial port, finds out which model answers, and can then hand the open port to
 * another owner. A reader thread parses incoming sentences while the opening thread sends the
 * identification query and polls for the reply. The two meet in atomics: the time of the last
 * sentence and a handshake state that decides which thread may touch m_answer. The reader has to
 * be stopped before the port is released or handed over.
 */
#include "DeviceLink.h"

#include "DevClock.h"
#include "DevModelTable.h"
#include "Platform/serial/SerialPort.h"
#include "PortReader.h"

#include <cstring>

namespace
{
constexpr int kProgressOpenPort = 105;
const char* const kIdentifyQuery = "PNKV000,NKV";
const char* const kIdentifyAnswer = "PNKV001";
} // namespace

CDeviceLink::CDeviceLink(int vendorType, int port, int baudRate, devClock_V& clock)
    : m_nVendorType(vendorType), m_nPort(port), m_nBaudRate(baudRate), m_clock(clock)
{}

CDeviceLink::~CDeviceLink()
{
    // After detachPort there is no port left here, and just the reader stop remains to be done.
    if (m_pPort)
        close();
    stopReader();
}

int CDeviceLink::open(DeviceProgress_S& progress)
{
    if (m_pPort)
        close();
    // The callback's answer is ignored here and at the end, so a cancel does not interrupt the
    // opening.
    if (progress.callback)
        progress.callback(progress.percent, progress.user, kProgressOpenPort, m_nPort);

    // 0 is success, 1 means the port could not be opened, and 14 that no known model answered the
    // handshake.
    int result = 0;
    m_pPort = openLoggerPort(m_nPort, m_nBaudRate);
    if (!m_pPort)
        result = 1;
    else
    {
        // Parser, time stamp and answer are set up before the reader starts, because it uses them
        // without a lock.
        m_parser.reset();
        m_parser.setPort(m_pPort.get());
        m_nLastSentenceMs.store(0, std::memory_order_release);
        m_answer.clear();
        startReader();

        // Whatever the logger says first shows that it is awake; the handshake follows anyway.
        devClock_V& clock = m_clock;
        const int64_t start = clock.nowMs();
        // Ends at the first sentence or when the time is up; a silent logger is not yet a failure.
        while (lastSentenceMs() == 0 && clock.nowMs() - start < kFirstSentenceWaitMs)
            clock.sleepMs(kFirstSentencePollMs);

        int model = -1;
        // m_nModelId changes only on success, so a failed open leaves its earlier value.
        if (handshake(model))
            m_nModelId = model;
        else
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

std::unique_ptr<CSerialPort> CDeviceLink::detachPort()
{
    if (!m_pPort)
        return nullptr;
    // The reader stops first, so that it is not using the port while the caller takes over. Moving
    // the pointer out leaves m_pPort null, so the destructor will not close the caller's port.
    stopReader();
    m_parser.setPort(nullptr);
    return std::move(m_pPort);
}

void CDeviceLink::close()
{
    // The order matters: with the reader still running, the reset would destroy the port under its
    // parser.
    stopReader();
    m_parser.setPort(nullptr);
    m_pPort.reset();
}

const char* CDeviceLink::buildSentence(const char* body)
{
    // The result points into m_sendBuffer and holds until the next call overwrites it. A body that
    // cannot be framed gives null, which send ignores.
    return frameSentence(body, m_sendBuffer) < 0 ? nullptr : m_sendBuffer;
}

void CDeviceLink::send(const char* sentence)
{
    if (!sentence || !m_pPort)
        return;
    // A failed write is not reported; to the handshake it looks like a missing answer, and the
    // query is sent again while tries remain.
    try
    {
        m_pPort->write(sentence, static_cast<DWORD>(std::strlen(sentence)));
    }
    catch (const CSerialException&)
    {}
}

bool CDeviceLink::handshake(int& modelId)
{
    devClock_V& clock = m_clock;
    // Set before the first query goes out, since onSentence ignores an identification that arrives
    // in any other state.
    m_nHandshakeState.store(kHandshakeWaiting, std::memory_order_release);
    const char* query = buildSentence(kIdentifyQuery);
    bool answered = false;
    // At most kHandshakeSends queries, each given kResendAfterMs. A late reply to an earlier query
    // counts as well, because the state stays "waiting" across sends.
    for (int sends = 0; sends < kHandshakeSends && !answered; ++sends)
    {
        send(query);
        const int64_t sentAt = clock.nowMs();
        for (;;)
        {
            if (m_nHandshakeState.load(std::memory_order_acquire) == kHandshakeAnswered)
            {
                answered = true;
                break;
            }
            if (clock.nowMs() - sentAt >= kResendAfterMs)
                break;
            clock.sleepMs(kHandshakePollMs);
        }
    }
    // The reader fills the answer only while the state is "waiting", so from here on the
    // answer is this thread's.
    m_nHandshakeState.store(kHandshakeIdle, std::memory_order_release);
    // The answer must be exactly the tag and the model text. One with a further field ends the
    // resending but still fails here.
    if (!answered || m_answer.size() != 2)
        return false;
    return matchModel(m_answer[1].c_str(), modelId);
}

bool CDeviceLink::matchModel(const char* modelText, int& modelId) const
{
    return matchModelName(m_nVendorType, modelText, modelId);
}

void CDeviceLink::startReader()
{
    startPortReader(m_reader, m_bStop, [this] { thread_readSentences(); });
}

void CDeviceLink::stopReader()
{
    stopPortReader(m_reader, m_bStop);
}

void CDeviceLink::thread_readSentences()
{
    devClock_V& clock = m_clock;
    while (!m_bStop.load(std::memory_order_acquire))
    {
        // After a sentence the loop parses again at once, so a backlog drains without naps; the
        // stop flag is still checked between sentences.
        if (m_parser.parse() > 0)
        {
            onSentence(m_parser.fields());
            continue;
        }
        clock.sleepMs(kReaderNapMs);
    }
}

void CDeviceLink::onSentence(std::vector<zqAString_C>& fields)
{
    if (fields.empty())
        return;
    const int64_t now = m_clock.nowMs();
    // 0 means "nothing arrived yet".
    m_nLastSentenceMs.store(now != 0 ? now : 1, std::memory_order_release);
    // Just the start of the first field is compared, so a tag with more characters after "PNKV001"
    // matches too.
    if (m_nHandshakeState.load(std::memory_order_acquire) == kHandshakeWaiting &&
        std::strncmp(fields[0].c_str(), kIdentifyAnswer, std::strlen(kIdentifyAnswer)) == 0)
    {
        m_answer.clear();
        for (zqAString_C& f : fields)
            m_answer.push_back(f);
        fields.clear();
        // Stored last, with release order: once handshake loads "answered" with acquire, it is
        // sure to see the complete m_answer.
        m_nHandshakeState.store(kHandshakeAnswered, std::memory_order_release);
    }
}
