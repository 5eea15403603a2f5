#include "support/SimLogger.h"

#include "Platform/serial/SerialPortRegistry.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace
{
int64_t realMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

CSimLogger::CSimLogger()
{
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // The simulator keeps its own handle on the terminal end, so the pair lives while the code
    // under test opens and closes it.
    m_path = name;
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_thread = std::thread(&CSimLogger::thread_serve, this);
}

CSimLogger::~CSimLogger()
{
    m_bStop.store(true);
    m_thread.join();
    ::close(m_master);
    ::close(m_slave);
}

int CSimLogger::portNumber()
{
    return plat::serialPortNumber(m_path);
}

void CSimLogger::addReply(const SimReply_S& row)
{
    std::lock_guard lock(m_mutex);
    m_rows.push_back(Row{row, 0, 0});
}

void CSimLogger::addIdentity(const std::string& modelText, int ignoreFirst)
{
    SimReply_S row;
    row.request = "PNKV000,NKV";
    row.replies = {"PNKV001," + modelText};
    row.ignoreFirst = ignoreFirst;
    addReply(row);
}

void CSimLogger::clearReplies()
{
    std::lock_guard lock(m_mutex);
    m_rows.clear();
}

void CSimLogger::sendRaw(const std::string& bytes)
{
    writeAll(bytes, 0, 0);
}

void CSimLogger::sendSentence(const std::string& body)
{
    writeAll(frame(body), 0, 0);
}

void CSimLogger::setChatter(const std::string& body, int periodMs)
{
    std::lock_guard lock(m_mutex);
    m_chatter = body;
    m_nChatterMs = periodMs;
}

std::vector<SimQuery_S> CSimLogger::queries() const
{
    std::lock_guard lock(m_mutex);
    return m_queries;
}

int CSimLogger::queryCount(const std::string& prefix) const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const SimQuery_S& q : m_queries)
        if (q.body.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

std::string CSimLogger::frame(const std::string& body, bool corruptChecksum)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    if (corruptChecksum)
        sum ^= 0x5A;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xFF);
    return "$" + body + tail;
}

void CSimLogger::writeAll(const std::string& bytes, int splitBytes, int splitGapMs)
{
    std::lock_guard lock(m_writeMutex);
    size_t done = 0;
    while (done < bytes.size())
    {
        size_t piece = bytes.size() - done;
        if (splitBytes > 0 && piece > static_cast<size_t>(splitBytes))
            piece = static_cast<size_t>(splitBytes);
        size_t sent = 0;
        while (sent < piece)
        {
            ssize_t n = ::write(m_master, bytes.data() + done + sent, piece - sent);
            if (n > 0)
                sent += static_cast<size_t>(n);
            else if (n < 0 && (errno == EAGAIN || errno == EINTR))
            {
                pollfd p{m_master, POLLOUT, 0};
                ::poll(&p, 1, 10);
            }
            else
                return;
        }
        done += piece;
        if (splitGapMs > 0 && done < bytes.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(splitGapMs));
    }
}

void CSimLogger::onQuery(const std::string& body, bool checksumOk)
{
    SimReply_S reply;
    bool answer = false;
    {
        std::lock_guard lock(m_mutex);
        m_queries.push_back({body, checksumOk});
        for (Row& row : m_rows)
        {
            if (body.rfind(row.reply.request, 0) != 0)
                continue;
            // A row that has given all its answers passes the query on to the next one.
            if (row.reply.answerLimit > 0 && row.answered >= row.reply.answerLimit)
                continue;
            if (++row.seen > row.reply.ignoreFirst)
            {
                ++row.answered;
                reply = row.reply;
                answer = true;
            }
            break;
        }
    }
    if (!answer)
        return;
    if (reply.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    std::string bytes = reply.raw;
    if (bytes.empty())
        for (const std::string& r : reply.replies)
            bytes += frame(r, reply.corruptChecksum);
    writeAll(bytes, reply.splitBytes, reply.splitGapMs);
}

void CSimLogger::thread_serve()
{
    std::string line;
    bool inSentence = false;
    int64_t lastChatter = realMs();
    while (!m_bStop.load())
    {
        pollfd p{m_master, POLLIN, 0};
        ::poll(&p, 1, 5);
        char buf[512];
        ssize_t n = ::read(m_master, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i)
        {
            const char c = buf[i];
            if (c == '$')
            {
                line.clear();
                inSentence = true;
            }
            else if (inSentence && (c == '\r' || c == '\n'))
            {
                inSentence = false;
                // body*XX
                const size_t star = line.rfind('*');
                std::string body = star == std::string::npos ? line : line.substr(0, star);
                bool ok = false;
                if (star != std::string::npos && line.size() == star + 3)
                {
                    unsigned sum = 0;
                    for (char b : body)
                        sum ^= static_cast<unsigned char>(b);
                    int hi = hexDigit(line[star + 1]);
                    int lo = hexDigit(line[star + 2]);
                    ok = hi >= 0 && lo >= 0 && static_cast<unsigned>(hi * 16 + lo) == sum;
                }
                onQuery(body, ok);
            }
            else if (inSentence)
                line += c;
        }
        std::string chatter;
        {
            std::lock_guard lock(m_mutex);
            if (m_nChatterMs > 0 && realMs() - lastChatter >= m_nChatterMs)
            {
                chatter = m_chatter;
                lastChatter = realMs();
            }
        }
        if (!chatter.empty())
            sendSentence(chatter);
    }
}

int64_t CScaledDevClock::nowMs()
{
    return realMs() * m_nFactor;
}

void CScaledDevClock::sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(ms) * 1000 / m_nFactor));
}
