/*
 * Plays a data logger on a pseudo-terminal, so the code under test talks to it as to a real serial
 * port. One thread per simulator reads the master end, cuts the bytes into sentences or binary
 * packets and writes the answers. A sentence is offered first to the rows the test added, then to
 * the log memory, the block image and the catalogue. Tests change the state from their own threads
 * under m_mutex; writes are serialised by m_writeMutex, which is taken first where both are
 * needed. The scaled clock at the end asks the living simulators whether they are busy and stands
 * still meanwhile.
 */
#include "support/SimLogger.h"

#include "Platform/serial/SerialPort.h"
#include "Platform/serial/SerialPortRegistry.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <set>
#include <sys/ioctl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace
{
// Real time from the steady clock, so setting the system time cannot disturb the chatter period or
// the hold on an unread answer. Protocol time is CScaledDevClock's.
int64_t realMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Takes both letter cases and gives -1 for anything else, which the checksum test in
// thread_serve() needs to tell a bad digit from a zero.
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
// clang-format off
const std::vector<SimCatalogueRow_S> kCatalogue = {
    // proprietary
    {"PNKV000,MODE",        nullptr,         2, "PNKV001,MODE,${switch}"},
    {"PNKV000,K2700MZ",     nullptr,         2, "PNKV001,K2700MZ,${sec},${dis},${spd},0,0,0"},
    {"PNKV002,2",           nullptr,         2, "PNKV002,0,${name}"},
    {"PNKV002,1,",          "*,name",        0, "PNKV002,3"},
    {"PNKV003,0",           nullptr,         2, "PNKV003,0,${vib}"},
    {"PNKV003,2,",          "vib",           3, "PNKV003,2,${vib}"},
    {"PNKV004,0",           nullptr,         2, "PNKV004,0,${buzzer}"},
    {"PNKV004,2,",          "buzzer",        3, "PNKV004,2,${buzzer}"},
    {"PNKV005,1",           nullptr,         2, "PNKV005,1,${opt5}"},
    {"PNKV005,2,",          "opt5",          3, "PNKV005,2,${opt5}"},
    {"PNKV011,1",           nullptr,         2, "PNKV011,1,${sdl},0,0,0,${low},${high}"},
    {"PNKV011,2,",          "sdl",           3, "PNKV011,2"},
    {"PNKV011,3,",          "low,high",      4, "PNKV011,3"},
    {"PNKV012,",            "*,dated",       0, "PNKV012,1"},
    {"PNKV013,",            "*,weekly",      0, "PNKV013,1"},
    {"PNKV014",             nullptr,         1, "PNKV014,${dated}"},
    {"PNKV015",             nullptr,         1, "PNKV015,${weekly}"},
    {"PNKV020,0",           nullptr,         2, "PNKV020,0,${alarmspeed},${alarmsec}"},
    {"PNKV020,1,",          "alarmspeed,alarmsec", 4, "PNKV020,1"},
    {"PNKV182,SEC,",        "sec",           3, "PNKV182,SEC,3"},
    {"PNKV182,DIS,",        "dis",           3, "PNKV182,DIS,3"},
    {"PNKV182,SPD,",        "spd",           3, "PNKV182,SPD,3"},
    {"PNKV182,LOG,1,",      "logging",       4, "PNKV182,LOG,3"},
    {"PNKV182,10,4",        nullptr,         3, "PNKV182,10,3"},
    {"PNKV760,0",           nullptr,         2, "PNKV760,0,${rules}"},
    {"PNKV760,1",           "*,rules",       0, "PNKV760,1,3"},
    {"PNKV770,0,7",         nullptr,         3, "PNKV770,0,7,${fivehz770}"},
    {"PNKV770,7,",          "fivehz770",     3, "PNKV770,7,3"},
    {"PNKV770,0,11",        nullptr,         3, "PNKV770,0,11,${opt770}"},
    {"PNKV770,11,",         "opt770",        3, "PNKV770,11,3"},
    {"PNKV821,0",           nullptr,         2, "PNKV821,0,${highrate}"},
    {"PNKV821,2,",          "highrate",      3, "PNKV821,2,3"},
    {"PNKV999",             nullptr,         1, "PNKV999,3"},
    // K2800B family
    {"PNKVK2800B,0",        nullptr,         2, "PNKVK2800B,0,${k1},${k2},${k3},${v0},${n0},${v1},${n1},${v2},${n2},${v3},${n3}"},
    {"PNKVK2800B,1,",       "k1",            3, "PNKVK2800B,1,3"},
    {"PNKVK2800B,2,",       "k2",            3, "PNKVK2800B,2,3"},
    {"PNKVK2800B,3,",       "k3",            3, "PNKVK2800B,3,3"},
    {"PNKVK2800B,4,",       "v0,n0",         4, "PNKVK2800B,4,${v0},${n0}"},
    {"PNKVK2800B,5,",       "v1,n1",         4, "PNKVK2800B,5,${v1},${n1}"},
    {"PNKVK2800B,6,",       "v2,n2",         4, "PNKVK2800B,6,${v2},${n2}"},
    {"PNKVK2800B,7,",       "v3,n3",         4, "PNKVK2800B,7,${v3},${n3}"},
    {"PNKVK2800B,8,0",      nullptr,         3, "PNKVK2800B,8,0,${bz},${bzx}"},
    {"PNKVK2800B,8,1,",     "bz,bzx",        5, "PNKVK2800B,8,3"},
    {"PNKVK2800B,9",        nullptr,         2, "PNKVK2800B,9,3"},
    // receiver
    {"PMTK182,1,2,",        "mask",          4, "PMTK001,182,1,3"},
    {"PMTK182,1,3,",        "t",             4, "PMTK001,182,1,3"},
    {"PMTK182,1,4,",        "d",             4, "PMTK001,182,1,3"},
    {"PMTK182,1,5,",        "s",             4, "PMTK001,182,1,3"},
    {"PMTK182,1,6,",        "method",        4, "PMTK001,182,1,3"},
    {"PMTK182,2,2",         nullptr,         3, "PMTK182,3,2,${mask}"},
    {"PMTK182,2,3",         nullptr,         3, "PMTK182,3,3,${t}"},
    {"PMTK182,2,4",         nullptr,         3, "PMTK182,3,4,${d}"},
    {"PMTK182,2,5",         nullptr,         3, "PMTK182,3,5,${s}"},
    {"PMTK182,2,6",         nullptr,         3, "PMTK182,3,6,${method}"},
    {"PMTK182,2,8",         nullptr,         3, "PMTK182,3,8,${used}"},
    {"PMTK182,2,10",        nullptr,         3, "PMTK182,3,10,${count}"},
    {"PMTK182,2,9",         nullptr,         3, "PMTK182,3,9,${flashid}"},
    {"PMTK182,6,1",         nullptr,         3, "PMTK001,182,6,3"},
    {"PMTK182,9",           nullptr,         2, "PMTK001,182,9,3"},
    {"PMTK182,14,",         "baud",          3, nullptr},
    {"PMTK300,",            "fix",           6, "PMTK001,300,3"},
    {"PMTK400",             nullptr,         1, "PMTK500,${fix},0,0,0,0"},
    {"PMTK605",             nullptr,         1, "PMTK705,${firmware}"},
    {"PMTK607",             nullptr,         1, "PMTK707,${agps}"},
    {"PMTK127",             nullptr,         1, "PMTK001,127,3"},
    {"PMTK101",             nullptr,         1, nullptr},
    {"PMTK103",             nullptr,         1, nullptr},
    // second dialect
    {"PNKV182,2,9",         nullptr,         3, "PNKV182,3,9,${flashid}"},
    {"PNKV182,2,8",         nullptr,         3, "PNKV182,3,8,${used}"},
    {"PNKV182,2,10",        nullptr,         3, "PNKV182,3,10,${count}"},
    {"PNKV182,6,1",         nullptr,         3, "PNKV001,182,3"},
};
// clang-format on

const std::map<std::string, std::string> kDefaultSettings = {
    {"switch", "0"},
    {"sec", "10"},
    {"dis", "0"},
    {"spd", "0"},
    {"name", "Logger"},
    {"vib", "0"},
    {"buzzer", "0"},
    {"opt5", "0"},
    {"sdl", "0"},
    {"low", "10"},
    {"high", "60"},
    {"dated", "0"},
    {"weekly", "0"},
    {"alarmspeed", "0"},
    {"alarmsec", "0"},
    {"logging", "1"},
    {"rules", ""},
    {"fivehz770", "0"},
    {"opt770", "0"},
    {"highrate", "0"},
    {"k1", "0"},
    {"k2", "0"},
    {"k3", "0"},
    {"v0", "0"},
    {"n0", "0"},
    {"v1", "0"},
    {"n1", "0"},
    {"v2", "0"},
    {"n2", "0"},
    {"v3", "0"},
    {"n3", "0"},
    {"bz", "0"},
    {"bzx", "0"},
    {"mask", "2003F"},
    {"t", "10"},
    {"d", "0"},
    {"s", "0"},
    {"method", "1"},
    {"used", "10000"},
    {"count", "20"},
    {"flashid", "C22016"},
    {"fix", "1000"},
    {"firmware", "AXN_1.0,0001"},
    {"agps", "28,1400,0,1401,0"},
    {"baud", "115200"},
};

std::vector<std::string> splitComma(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text)
        if (c == ',')
        {
            parts.push_back(part);
            part.clear();
        }
        else
            part += c;
    // The last field is added even when empty: "" gives one empty field and "a," gives two. So
    // callers may use element 0 without a check, and the field counts in the catalogue include an
    // empty tail.
    parts.push_back(part);
    return parts;
}
// The whole run into the non-blocking master, waiting for room when the terminal is full;
// false when the far end has gone or the simulator stops.
bool writeFully(int fd, const char* data, size_t size, const std::atomic<bool>& stop)
{
    size_t sent = 0;
    while (sent < size)
    {
        if (stop.load())
            return false;
        ssize_t n = ::write(fd, data + sent, size - sent);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else if (n < 0 && (errno == EAGAIN || errno == EINTR))
        {
            // Waits 10 ms at most, so the loop comes back to look at the stop flag even when
            // nobody reads the far end.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
        else
            return false;
    }
    return true;
}
// Bodies only: frame() adds the dollar sign, the checksum and the line end. Both sentences go out
// together each time a fix falls due.
const std::vector<std::string> kFix = {
    "GPGGA,120000.000,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,",
    "GPRMC,120000.000,A,4807.0380,N,01131.0000,E,0.00,0.00,150326,,,A",
};
constexpr int kFixPeriodMs = 100;
// Chatter waits while this much of it is still unread: nobody has the terminal open.
constexpr int kUnreadLimit = 2048;

// The termios speed constants are codes, not rates, hence the table. An unlisted speed gives -1,
// which matches no real rate, so the query counts as not heard.
int rateOf(speed_t speed)
{
    switch (speed)
    {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    case B460800:
        return 460800;
    case B921600:
        return 921600;
    default:
        return -1;
    }
}
} // namespace

namespace
{
// Every simulator alive in this process: protocol time stands still while one of them has a
// request to read or an answer to write, so a busy machine that holds its thread back is never
// taken for a logger that does not answer.
std::mutex g_simsMutex;
// Not owned. A simulator enters as the last step of its constructor and leaves as the first of its
// destructor, so every pointer here is to a complete object.
std::set<const CSimLogger*> g_sims;

// The lock is kept over the whole scan: a destructor waits at its own erase until no one is
// looking at its simulator any more.
bool anySimulatorAtWork()
{
    std::lock_guard lock(g_simsMutex);
    for (const CSimLogger* sim : g_sims)
        if (sim->atWork())
            return true;
    return false;
}

std::mutex g_linkMutex;
// Ordered, so the lowest free number is used again first. With 0, 1 and 2 taken and 1 given back,
// the next simulator gets 1 and the one after it 3.
std::set<int> g_freeLinkSlots;
int g_nextLinkSlot = 0;

// One folder per process, gone with it (every simulator has removed its link by then).
struct LinkFolder
{
    std::string path;
    LinkFolder()
    {
        // A writable array, since mkdtemp() puts the real name over the X's in place.
        char dir[] = "/tmp/simlogger-XXXXXX";
        if (!mkdtemp(dir))
            throw std::runtime_error("mkdtemp failed");
        path = dir;
    }
    ~LinkFolder() { ::rmdir(path.c_str()); }
};

// The folder is made at the first call, and concurrent first calls wait for one construction, as
// the language guarantees for a local static.
const std::string& linkFolder()
{
    static const LinkFolder folder;
    return folder.path;
}

int takeLinkSlot()
{
    std::lock_guard lock(g_linkMutex);
    if (g_freeLinkSlots.empty())
        return g_nextLinkSlot++;
    const int slot = *g_freeLinkSlots.begin();
    g_freeLinkSlots.erase(g_freeLinkSlots.begin());
    return slot;
}

// Call it only after the link has been removed; the number may be taken by another thread at once.
void giveLinkSlot(int slot)
{
    std::lock_guard lock(g_linkMutex);
    g_freeLinkSlots.insert(slot);
}
} // namespace

CSimLogger::CSimLogger(SimChatter chatter)
{
    if (chatter == SimChatter::On)
    {
        m_chatter = kFix;
        m_nChatterMs = kFixPeriodMs;
    }
    // Raw mode switches off echo, line buffering and the translation of line ends. With echo on,
    // the simulator would read its own answers back as queries, and memory blocks and binary
    // packets would not pass unchanged.
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_master = master;
    m_slave = slave;
    // The simulator keeps its own handle on the terminal end, so the pair lives while the code
    // under test opens and closes it. The code reaches it through a link of its own: a pts number
    // freed by an unplug is soon handed to another process's terminal (tests run side by side),
    // and a port that has gone must stay gone.
    // Link names come back when their simulator ends: a port number is kept per path, and there
    // are only so many numbers.
    m_nLinkSlot = takeLinkSlot();
    m_path = linkFolder() + "/tty" + std::to_string(m_nLinkSlot);
    ::unlink(m_path.c_str());
    if (::symlink(name, m_path.c_str()) != 0)
        throw std::runtime_error("symlink failed");
    // The serve loop reads after each poll, even one that timed out, and writeFully() does its own
    // waiting. A blocking master would keep both from seeing a stop or an unplug request.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // The thread uses the descriptors at once, so it starts only when they, the link and the
    // chatter are set.
    m_thread = std::thread(&CSimLogger::thread_serve, this);
    std::lock_guard lock(g_simsMutex);
    g_sims.insert(this);
}

// Asked by the clock, on the thread that reads the time. It must not wait for this simulator, so
// it works from atomics, the terminal's byte counts and a mutex it only tries to take.
bool CSimLogger::atWork() const
{
    if (m_bPausing.load() || m_bUnplugged.load())
        return false;
    if (m_bServing.load())
        return true;
    // On the master end this counts what the code under test has written and the simulator has not
    // read yet.
    int unread = 0;
    if (::ioctl(m_master.load(), FIONREAD, &unread) == 0 && unread > 0)
        return true;
    {
        // A fix that is overdue: the simulator's thread is being held back.
        std::unique_lock lock(m_mutex, std::try_to_lock);
        // Whoever holds the mutex is working on this simulator's state, so a failed try counts as
        // work.
        if (!lock.owns_lock())
            return true;
        if (m_nChatterMs > 0 && !m_chatter.empty() && realMs() - m_nLastChatterMs > m_nChatterMs + kChatterSlackMs)
            return true;
    }
    // An answer the far end has not read yet: its reader may be the one held back. A far end
    // that closed the port without reading it holds the clock for a second at most.
    const int64_t answeredAt = m_nAnsweredAtMs.load();
    // Zero means that no answer is outstanding.
    if (answeredAt == 0)
        return false;
    if (realMs() - answeredAt < kAnswerHoldMs && ::ioctl(m_slave.load(), FIONREAD, &unread) == 0 && unread > 0)
        return true;
    // Read, or too old to wait for: forgotten, so that later calls leave early and chatter
    // arriving afterwards is not taken for the unread answer.
    m_nAnsweredAtMs.store(0);
    return false;
}

// While the flag is up, atWork() says no even in the middle of a query. The clock runs on, and a
// client's timeout can expire against a reply's delay or a gap between its pieces.
void CSimLogger::pause(int ms)
{
    // A pause the test asked for is the logger's own time: it runs on the protocol clock.
    m_bPausing.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    m_bPausing.store(false);
}

CSimLogger::~CSimLogger()
{
    {
        std::lock_guard lock(g_simsMutex);
        // First of all, so the clock stops asking this simulator before its thread and descriptors
        // go.
        g_sims.erase(this);
    }
    // Set before releaseAnswer(): a thread held in onQuery() wakes up, finds the stop flag and
    // leaves. Otherwise the join below could wait for the whole hold.
    m_bStop.store(true);
    releaseAnswer();
    // The thread uses the descriptors until it ends, so they are closed only after the join.
    m_thread.join();
    if (!m_bUnplugged.load())
    {
        ::close(m_master);
        ::close(m_slave);
    }
    ::unlink(m_path.c_str());
    // After the link is gone. Given back earlier, the number could go to a new simulator whose
    // link would then be the one removed.
    giveLinkSlot(m_nLinkSlot);
}

const std::vector<std::string>& CSimLogger::fixSentences()
{
    return kFix;
}

// The rate the logger listens and speaks at. It follows a rate command that was heard, whatever
// the terminal is set to; baudRate() tells the other side's setting.
int CSimLogger::loggerBaud() const
{
    std::lock_guard lock(m_mutex);
    return m_nLoggerBaud;
}

void CSimLogger::setPacing(bool on)
{
    m_bPacing.store(on);
}

// Only asks: the serve thread closes the terminal between two rounds, so no descriptor goes away
// under its read. Call it from another thread, since it waits for the serve thread, and expect a
// query in progress to finish first.
void CSimLogger::unplug()
{
    m_bUnplugRequest.store(true);
    while (!m_bUnplugged.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Arms a cut at the nth heard query that starts with the prefix, counted from this call. With nth
// 1 and 100 bytes, the next such query gets the first 100 bytes of its answer and then the line
// goes. Zero disarms it.
void CSimLogger::unplugAt(const std::string& prefix, int nth, size_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_unplugPrefix = prefix;
    m_nUnplugNth = nth;
    m_nUnplugBytes = bytes;
}

// Run on the serve thread. The write lock keeps a sendRaw() of a test's thread from writing to a
// descriptor that is being closed. The members become -1, so later calls fail rather than reach a
// new file that got the same number.
void CSimLogger::closeTerminal()
{
    std::lock_guard lock(m_writeMutex);
    if (m_bUnplugged.load())
        return;
    ::unlink(m_path.c_str());
    ::close(m_master.exchange(-1));
    ::close(m_slave.exchange(-1));
    // Last, since unplug() returns on this flag: by then the path is gone and both ends are
    // closed.
    m_bUnplugged.store(true);
}

// The refusal of a query with the given flag. "PMTK182,7,0,800" with flag 2 gives
// "PMTK001,182,7,2", and "PMTK300,1000,0,0,0,0" gives "PMTK001,300,2".
std::string CSimLogger::negativeAck(const std::string& query, int flag)
{
    // PMTK<n>[,<sub>...]: the sub-command goes with command 182 only.
    const std::vector<std::string> parts = splitComma(query);
    // Drops the four letters before the command number; a name of four letters or fewer leaves the
    // number empty.
    std::string body = "PMTK001," + parts[0].substr(parts[0].size() > 4 ? 4 : parts[0].size());
    if (parts[0] == "PMTK182" && parts.size() > 1)
        body += "," + parts[1];
    return body + "," + std::to_string(flag);
}

int CSimLogger::portNumber()
{
    return plat::serialPortNumber(m_path);
}

// Rows are tried in the order they were added, so a narrow prefix must come before a wider one.
// Both counters start at zero.
void CSimLogger::addReply(const SimReply_S& row)
{
    std::lock_guard lock(m_mutex);
    m_rows.push_back(Row{row, 0, 0});
}

// Answers the model query. With ignoreFirst 2 the first two queries meet silence and the third
// gets the model text.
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

// The bytes go out as they are, without framing. The call waits for an answer being written, so it
// never lands in the middle of one.
void CSimLogger::sendRaw(const std::string& bytes)
{
    writeAll(bytes, 0, 0);
}

void CSimLogger::sendSentence(const std::string& body)
{
    writeAll(frame(body), 0, 0);
}

// Replaces the whole chatter by one sentence. An empty body or a period of zero or less silences
// it.
void CSimLogger::setChatter(const std::string& body, int periodMs)
{
    std::lock_guard lock(m_mutex);
    m_chatter.clear();
    if (!body.empty())
        m_chatter.push_back(body);
    m_nChatterMs = periodMs;
}

// The framed fix when its period has passed, else nothing. `answering` tells that a query is being
// answered right now: the far end is there, so a pile of unread bytes does not mean an abandoned
// terminal.
std::string CSimLogger::dueChatter(bool answering)
{
    std::string bytes;
    {
        std::lock_guard lock(m_mutex);
        if (m_nChatterMs <= 0 || m_chatter.empty() || realMs() - m_nLastChatterMs < m_nChatterMs)
            return bytes;
        // Stamped before the checks below. A fix kept back in binary mode or at the wrong rate is
        // skipped, not saved up, and atWork() does not see it as overdue.
        m_nLastChatterMs = realMs();
        if (m_bBinary.load() || baudRate() != m_nLoggerBaud)
            return bytes;
        for (const std::string& body : m_chatter)
            bytes += frame(body);
    }
    int unread = 0;
    if (!answering && (::ioctl(m_slave.load(), FIONREAD, &unread) != 0 || unread > kUnreadLimit))
        bytes.clear();
    return bytes;
}

// Puts every setting back to its default, so call setSetting() after it, not before.
void CSimLogger::enableCatalogue()
{
    std::lock_guard lock(m_mutex);
    m_bCatalogue = true;
    m_settings = kDefaultSettings;
}

// Later catalogue answers carry the new value. A key that is not there yet is added.
void CSimLogger::setSetting(const std::string& key, const std::string& value)
{
    std::lock_guard lock(m_mutex);
    m_settings[key] = value;
}

std::string CSimLogger::setting(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_settings.find(key);
    return it == m_settings.end() ? std::string() : it->second;
}

const std::vector<SimCatalogueRow_S>& CSimLogger::catalogue()
{
    return kCatalogue;
}

// Every sentence read, in order, including those with a bad checksum or sent at a rate the logger
// did not hear.
std::vector<std::string> CSimLogger::written() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> bodies;
    for (const SimQuery_S& q : m_queries)
        bodies.push_back(q.body);
    return bodies;
}

void CSimLogger::clearQueries()
{
    std::lock_guard lock(m_mutex);
    m_queries.clear();
}

// True when `reply` holds an answer body. The first row that fits decides. "PNKV005,2,1" has the
// three fields its row asks for, stores opt5 = 1 and is answered "PNKV005,2,1"; a later
// "PNKV005,1" then gives "PNKV005,1,1".
bool CSimLogger::catalogueReply(const std::string& body, std::string& reply)
{
    // Called with m_mutex held.
    const size_t fieldCount = splitComma(body).size();
    for (const SimCatalogueRow_S& row : kCatalogue)
    {
        const std::string request = row.request;
        // A row that stores or ends in a comma is matched as a prefix, the others must be equal.
        // Without this "PNKV014" would also take longer queries.
        const bool prefix = request.back() == ',' || row.store;
        if (prefix ? body.rfind(request, 0) != 0 : body != request)
            continue;
        // A wrong number of fields ends the search unanswered and stores nothing; zero in the row
        // accepts any number.
        if (row.queryFields > 0 && fieldCount != static_cast<size_t>(row.queryFields))
            return false;
        if (row.store)
        {
            std::string rest = body.substr(request.size());
            // Rows such as "PNKV760,1" store without a comma at their end, so the separator is
            // still in front of the value.
            if (!rest.empty() && rest[0] == ',')
                rest.erase(0, 1);
            const std::vector<std::string> keys = splitComma(row.store);
            // A star keeps the whole rest, commas included, under the one key after it:
            // "PNKV012,1,2,3" sets dated to "1,2,3".
            if (keys[0] == "*")
                m_settings[keys[1]] = rest;
            else
            {
                const std::vector<std::string> values = splitComma(rest);
                // The shorter list ends the pairing. "PMTK300,1000,0,0,0,0" stores only fix =
                // 1000, and keys without a value keep their old one.
                for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
                    m_settings[keys[i]] = values[i];
            }
        }
        // Silent on purpose, but what the query set has been stored above.
        if (!row.reply)
            return false;
        reply.clear();
        const std::string tmpl = row.reply;
        for (size_t i = 0; i < tmpl.size(); ++i)
        {
            if (tmpl.compare(i, 2, "${") == 0)
            {
                const size_t end = tmpl.find('}', i);
                // The name between the braces is the key. One that was never set is filled in as
                // empty text.
                reply += m_settings[tmpl.substr(i + 2, end - i - 2)];
                // The loop's own step then passes the closing brace.
                i = end;
            }
            else
                reply += tmpl[i];
        }
        return true;
    }
    return false;
}

// A copy, so the caller can go through it while the serve thread adds more.
std::vector<SimQuery_S> CSimLogger::queries() const
{
    std::lock_guard lock(m_mutex);
    return m_queries;
}

// Counts queries that were not heard too; an empty prefix counts them all.
int CSimLogger::queryCount(const std::string& prefix) const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const SimQuery_S& q : m_queries)
        if (q.body.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

// The checksum is the XOR of the characters between the dollar sign and the star. "PMTK605"
// becomes "$PMTK605*31" and a line end; corrupted, the 31 turns into 6B.
std::string CSimLogger::frame(const std::string& body, bool corruptChecksum)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    // XOR with a value other than zero always changes the sum, so the result is wrong for every
    // body.
    if (corruptChecksum)
        sum ^= 0x5A;
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xFF);
    return "$" + body + tail;
}

// Call with m_writeMutex held and m_mutex free, as pacing takes the latter. False means the line
// has gone or the simulator stops, and callers give up the rest.
bool CSimLogger::writeLocked(const char* data, size_t size)
{
    if (m_bUnplugged.load())
        return false;
    // Stamped before the bytes leave, so the clock has no moment in which the answer is out but
    // not yet known to be unread. Chatter sent outside a query is not stamped.
    if (m_bServing.load())
        m_nAnsweredAtMs.store(realMs());
    if (!m_bPacing.load())
        return writeFully(m_master.load(), data, size, m_bStop);
    // Ten bits a byte at the rate the logger speaks, a few bytes at a time.
    int rate = 0;
    {
        std::lock_guard lock(m_mutex);
        rate = m_nLoggerBaud;
    }
    const auto start = std::chrono::steady_clock::now();
    for (size_t done = 0; done < size;)
    {
        const size_t piece = std::min<size_t>(size - done, 64);
        if (!writeFully(m_master.load(), data + done, piece, m_bStop))
            return false;
        done += piece;
        // Each wait is reckoned from the common start, so late wake-ups do not add up. 64 bytes at
        // 115200 are due 64 * 10000000 / 115200 = 5555 microseconds after it.
        std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<int64_t>(done) * 10000000 / rate));
    }
    return true;
}

// The lock stays held over the gaps, so neither chatter nor another thread gets between the
// pieces. 50 bytes split by 20 go out as 20, 20 and 10 with two gaps; a split of zero sends them
// in one.
void CSimLogger::writeAll(const std::string& bytes, int splitBytes, int splitGapMs)
{
    std::lock_guard lock(m_writeMutex);
    size_t done = 0;
    while (done < bytes.size())
    {
        size_t piece = bytes.size() - done;
        if (splitBytes > 0 && piece > static_cast<size_t>(splitBytes))
            piece = static_cast<size_t>(splitBytes);
        if (!writeLocked(bytes.data() + done, piece))
            return;
        done += piece;
        if (splitGapMs > 0 && done < bytes.size())
            pause(splitGapMs);
    }
}

void CSimLogger::writePieces(const Pieces& pieces)
{
    // One write per sentence: the far end can start on the first while the rest is copied. A
    // fix that falls due meanwhile goes out between two sentences, as a receiver sends it.
    std::lock_guard lock(m_writeMutex);
    for (const auto& piece : pieces)
    {
        if (!writeLocked(piece->data(), piece->size()))
            return;
        const std::string chatter = dueChatter(true);
        if (!chatter.empty() && !writeLocked(chatter.data(), chatter.size()))
            return;
    }
}

// Writes the first `bytes` bytes of the answer and unplugs. Of two pieces of 100 bytes, a cut at
// 130 sends the first whole and 30 of the second; a cut at 0 sends nothing.
void CSimLogger::writeCut(const Pieces& pieces, size_t bytes)
{
    {
        // This scope ends before closeTerminal(), which takes the same lock.
        std::lock_guard lock(m_writeMutex);
        for (const auto& piece : pieces)
        {
            const size_t n = std::min(bytes, piece->size());
            if (n > 0 && !writeLocked(piece->data(), n))
                break;
            bytes -= n;
            if (bytes == 0)
                break;
        }
    }
    // What was written reaches the far end before the line goes: the line waits until the far
    // end has read it (a far end that stopped reading gets a few seconds).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Starts at 1 so that the terminal is asked at least once.
    for (int waiting = 1; waiting > 0 && std::chrono::steady_clock::now() < limit;)
    {
        if (::ioctl(m_slave.load(), FIONREAD, &waiting) != 0)
            break;
        if (waiting > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    closeTerminal();
}

// Chooses the answer under m_mutex and writes it after letting go, because the write functions
// take that mutex themselves. The row is copied for the same reason: the test may clear the rows
// meanwhile.
void CSimLogger::onQuery(const std::string& body, bool checksumOk)
{
    SimReply_S reply;
    Pieces fromMemory;
    bool answer = false;
    bool cut = false;
    size_t cutBytes = 0;
    {
        std::lock_guard lock(m_mutex);
        // A query at another rate than the logger's reaches it as noise.
        const bool heard = baudRate() == m_nLoggerBaud;
        // Recorded before the rate is judged, so tests also see what the logger missed. The
        // checksum result is only recorded; it does not hold back an answer.
        m_queries.push_back({body, checksumOk, heard});
        if (!heard)
            return;
        // The number after the 11 characters of the command becomes the rate at once: after
        // "PMTK182,14,38400" only queries sent at 38400 are heard.
        if (body.rfind("PMTK182,14,", 0) == 0 && std::atoi(body.c_str() + 11) > 0)
            m_nLoggerBaud = std::atoi(body.c_str() + 11);
        // The countdown is the last condition, so only queries with the right prefix use it up,
        // and at zero the cut is disarmed.
        if (m_nUnplugNth > 0 && body.rfind(m_unplugPrefix, 0) == 0 && --m_nUnplugNth == 0)
        {
            cut = true;
            cutBytes = m_nUnplugBytes;
        }
        bool rowFit = false;
        for (Row& row : m_rows)
        {
            if (body.rfind(row.reply.request, 0) != 0)
                continue;
            // A row that has given all its answers passes the query on to the next one.
            if (row.reply.answerLimit > 0 && row.answered >= row.reply.answerLimit)
                continue;
            rowFit = true;
            // A query still being ignored counts as fitted, which keeps the memory and the
            // catalogue from answering in the row's place. That is how the silence comes about.
            if (++row.seen > row.reply.ignoreFirst)
            {
                ++row.answered;
                reply = row.reply;
                answer = true;
                if (reply.refuse >= 0)
                    reply.replies = {negativeAck(body, reply.refuse)};
                // A row without replies of its own lets the catalogue answer.
                else if (reply.replies.empty() && reply.raw.empty())
                    rowFit = answer = false;
            }
            break;
        }
        std::string fromImage;
        if (!rowFit && !answer && body.rfind("PMTK253,1,", 0) == 0)
            m_bBinary.store(true); // everything after this sentence is binary packets
        else if (!rowFit && !answer && memoryReply(body, fromMemory))
            answer = !fromMemory.empty();
        else if (!rowFit && !answer && blockReply(body, fromImage))
        {
            // Blocks go out as plain bytes, without sentence framing.
            reply.raw = fromImage;
            answer = !fromImage.empty();
        }
        std::string fromCatalogue;
        if (!rowFit && !answer && m_bCatalogue && catalogueReply(body, fromCatalogue))
        {
            reply.replies = {fromCatalogue};
            answer = true;
        }
    }
    {
        std::unique_lock lock(m_mutex);
        // Holds the answer already chosen, before its first byte. The wait lets go of m_mutex, so
        // the test can call holding() and releaseAnswer(); the query still counts as being served,
        // so the protocol clock stands still.
        if (!m_holdPrefix.empty() && body.rfind(m_holdPrefix, 0) == 0)
        {
            // One hold per call of holdAnswerTo(): the next query with this prefix passes.
            m_holdPrefix.clear();
            m_bHolding = true;
            m_holdCv.wait_for(lock, std::chrono::seconds(30), [this] { return !m_bHolding || m_bStop.load(); });
            // Needed after a timeout or a stop, when nobody has cleared it.
            m_bHolding = false;
        }
    }
    // A cut is carried out even for a query without an answer; the line then goes without a byte.
    if (!answer && !cut)
        return;
    if (fromMemory.empty() && answer)
    {
        if (reply.delayMs > 0)
            pause(reply.delayMs);
        // Raw bytes win; the replies are framed and joined only when there are none.
        std::string bytes = std::move(reply.raw);
        if (bytes.empty())
            for (const std::string& r : reply.replies)
                bytes += frame(r, reply.corruptChecksum);
        if (!cut)
        {
            writeAll(bytes, reply.splitBytes, reply.splitGapMs);
            return;
        }
        // As a single piece, an ordinary answer can be cut at a byte like one from memory.
        fromMemory.push_back(std::make_shared<const std::string>(std::move(bytes)));
    }
    if (cut)
        writeCut(fromMemory, cutBytes);
    else
        writePieces(fromMemory);
}

void CSimLogger::thread_serve()
{
    // Kept across reads, because a sentence may arrive in several.
    std::string line;
    bool inSentence = false;
    while (!m_bStop.load())
    {
        if (m_bUnplugRequest.load())
            closeTerminal();
        if (m_bUnplugged.load())
        {
            // Nothing is left to read after an unplug; the thread idles here until the destructor
            // stops it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // The 5 ms limit also bounds how late a stop, an unplug request or a due fix is noticed.
        pollfd p{m_master.load(), POLLIN, 0};
        ::poll(&p, 1, 5);
        // At work from before the read until every answer to it is written.
        m_bServing.store(true);
        char buf[512];
        ssize_t n = ::read(m_master.load(), buf, sizeof buf);
        // A read that found nothing gives -1, and the loop is skipped.
        for (ssize_t i = 0; i < n; ++i)
        {
            const char c = buf[i];
            // Asked for every byte, since a sentence earlier in this same buffer may have switched
            // the mode.
            if (m_bBinary.load())
            {
                onBinaryByte(static_cast<uint8_t>(c));
                continue;
            }
            // A new dollar sign drops a sentence that was never finished.
            if (c == '$')
            {
                line.clear();
                inSentence = true;
            }
            else if (inSentence && (c == '\r' || c == '\n'))
            {
                // The first character of the line end closes the sentence, so the second one is
                // passed over.
                inSentence = false;
                // body*XX
                const size_t star = line.rfind('*');
                std::string body = star == std::string::npos ? line : line.substr(0, star);
                bool ok = false;
                // Exactly two digits must follow the star. "PMTK605*31" is 10 long with the star
                // at 7, so it qualifies; without a checksum the body is still passed on, marked as
                // not ok.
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
                // The answer may have cut the line; what was read behind that query is then thrown
                // away.
                if (m_bUnplugged.load())
                    break;
            }
            else if (inSentence)
                line += c;
        }
        // Lowered before the chatter goes out, so writeLocked() does not stamp a fix as an answer
        // and hold the clock for it.
        m_bServing.store(false);
        if (m_bUnplugged.load())
            continue;
        const std::string chatter = dueChatter(false);
        if (!chatter.empty())
            sendRaw(chatter);
    }
}

void CSimLogger::holdAnswerTo(const std::string& prefix)
{
    std::lock_guard lock(m_mutex);
    m_holdPrefix = prefix;
}

// Frees an answer that is being held and also cancels a hold that no query has met yet.
void CSimLogger::releaseAnswer()
{
    {
        std::lock_guard lock(m_mutex);
        m_holdPrefix.clear();
        m_bHolding = false;
    }
    m_holdCv.notify_all();
}

bool CSimLogger::holding() const
{
    std::lock_guard lock(m_mutex);
    return m_bHolding;
}

// Protocol time. The real time since the last call is left out when a simulator is at work now;
// the rest is scaled, then the skips are added. With 300 ms not held, a factor of 10 and 500 ms
// skipped, it gives 3500.
int64_t CScaledDevClock::nowMs()
{
    std::lock_guard lock(m_mutex);
    const int64_t now = realMs();
    // A negative last time means there was no earlier call, so there is no interval to hold.
    if (m_nLastMs >= 0 && anySimulatorAtWork())
        m_nHeldMs += now - m_nLastMs;
    m_nLastMs = now;
    return (now - m_nHeldMs) * m_nFactor + m_nSkippedMs;
}

// In protocol milliseconds: the factor is not applied to them.
void CScaledDevClock::skipMs(int64_t ms)
{
    std::lock_guard lock(m_mutex);
    m_nSkippedMs += ms;
}

// Takes protocol milliseconds and sleeps their real share. Microseconds keep short sleeps from
// rounding to nothing: 5 ms at a factor of 10 is 500 microseconds. No lock is held, so other
// threads can read the clock meanwhile.
void CScaledDevClock::sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(ms) * 1000 / m_nFactor));
}

// The rate the code under test has set on the terminal, read through the simulator's own handle.
// Zero when it cannot be read, as after an unplug.
int CSimLogger::baudRate() const
{
    termios t{};
    if (tcgetattr(m_slave.load(), &t) != 0)
        return 0;
    return rateOf(cfgetospeed(&t));
}

// ---- log memory ----

void CSimLogger::setMemoryImage(std::vector<uint8_t> image)
{
    std::lock_guard lock(m_mutex);
    m_memory = std::move(image);
    // The cached sentences were built from the old image.
    m_dataCache.clear();
}

// Lets n data sentences pass and leaves out the one after them, once: with 2 the third is missing.
// The count runs on from one query to the next.
void CSimLogger::dropDataReply(int n)
{
    std::lock_guard lock(m_mutex);
    m_nDropData = n;
}

// The next PMTK memory query gets at most this many data sentences before its acknowledgement;
// zero gives the acknowledgement alone. It holds for that one query.
void CSimLogger::acknowledgeEarly(int sentences)
{
    std::lock_guard lock(m_mutex);
    m_nEarlyAck = sentences;
}

// Beyond the image every byte reads 0xFF, so a query may run past its end and still get full
// sentences.
uint8_t CSimLogger::imageByte(size_t address) const
{
    return address < m_memory.size() ? m_memory[address] : 0xFF;
}

namespace
{
std::string hexOf(const uint8_t* bytes, size_t n)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(n * 2, '0');
    for (size_t i = 0; i < n; ++i)
    {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return text;
}

// Both numbers are hexadecimal: "800,1000" after the prefix means address 2048 and size 4096. The
// outputs are left alone when the prefix or the field count does not fit.
bool parseMemoryQuery(const std::string& body, const char* prefix, unsigned& address, unsigned& size)
{
    if (body.rfind(prefix, 0) != 0)
        return false;
    const std::vector<std::string> parts = splitComma(body.substr(std::strlen(prefix)));
    if (parts.size() != 2)
        return false;
    address = static_cast<unsigned>(std::strtoul(parts[0].c_str(), nullptr, 16));
    size = static_cast<unsigned>(std::strtoul(parts[1].c_str(), nullptr, 16));
    return true;
}
} // namespace

// The sentences a range should give, without the acknowledgement. A pending drop or early
// acknowledgement neither changes them nor is used up.
std::string CSimLogger::dataSentences(unsigned address, unsigned size)
{
    std::lock_guard lock(m_mutex);
    std::string out;
    out.reserve((size + 2047) / 2048 * 4120);
    for (unsigned a = address; a < address + size; a += 2048)
        out += *dataSentenceLocked(a);
    return out;
}

// Sends a range as though it had been asked for, acknowledgement included. It goes through
// memoryReply(), so a pending drop or early acknowledgement applies here; without an image nothing
// is sent.
void CSimLogger::sendMemory(unsigned address, unsigned size)
{
    char body[48];
    std::snprintf(body, sizeof body, "PMTK182,7,%X,%X", address, size);
    Pieces pieces;
    {
        std::lock_guard lock(m_mutex);
        memoryReply(body, pieces);
    }
    writePieces(pieces);
}

// Call with m_mutex held. Each sentence is built once per start address. Pieces share its
// ownership, so an answer being written survives a new image that empties the cache.
const std::shared_ptr<const std::string>& CSimLogger::dataSentenceLocked(unsigned address)
{
    std::shared_ptr<const std::string>& cached = m_dataCache[address];
    if (!cached)
    {
        uint8_t bytes[2048];
        for (unsigned i = 0; i < 2048; ++i)
            bytes[i] = imageByte(address + i);
        char head[32];
        std::snprintf(head, sizeof head, "PMTK182,8,%08X,", address);
        cached = std::make_shared<const std::string>(frame(head + hexOf(bytes, 2048)));
    }
    return cached;
}

// True means the query was one for memory, even when `reply` stays empty. Data goes out in whole
// sentences: 900 hex bytes from address 0 make two of 2048 bytes, then the acknowledgement.
bool CSimLogger::memoryReply(const std::string& body, Pieces& reply)
{
    // Called with m_mutex held.
    if (m_memory.empty())
        return false;
    unsigned address = 0, size = 0;
    reply.clear();
    if (parseMemoryQuery(body, "PMTK182,7,", address, size))
    {
        static const auto kAck = std::make_shared<const std::string>(frame("PMTK001,182,7,3"));
        unsigned sent = 0;
        for (unsigned a = address; a < address + size; a += 2048)
        {
            if (m_nEarlyAck >= 0 && sent >= static_cast<unsigned>(m_nEarlyAck))
                break;
            // A dropped sentence counts as sent, so it uses up a place under the early limit.
            ++sent;
            if (m_nDropData == 0)
            {
                // Back to off, so that a single sentence is lost.
                m_nDropData = -1;
                continue;
            }
            if (m_nDropData > 0)
                --m_nDropData;
            reply.push_back(dataSentenceLocked(a));
        }
        m_nEarlyAck = -1;
        reply.push_back(kAck);
        return true;
    }
    if (parseMemoryQuery(body, "PNKV182,7,", address, size))
    {
        std::string text;
        // This dialect has 128 bytes to a sentence and no acknowledgement: 800 hex bytes make 16
        // sentences, joined into one write.
        for (unsigned a = address; a < address + size; a += 128)
        {
            uint8_t bytes[128];
            for (unsigned i = 0; i < 128; ++i)
                bytes[i] = imageByte(a + i);
            char head[32];
            std::snprintf(head, sizeof head, "PNKV182,8,%X,", a);
            if (m_nDropData == 0)
            {
                m_nDropData = -1;
                continue;
            }
            if (m_nDropData > 0)
                --m_nDropData;
            text += frame(head + hexOf(bytes, 128));
        }
        if (!text.empty())
            reply.push_back(std::make_shared<const std::string>(std::move(text)));
        return true;
    }
    return false;
}

// ---- assisted-GPS binary mode ----

void CSimLogger::setEpoAckLimit(int n)
{
    // A negative limit acknowledges every record packet. With 3, the fourth and later ones are
    // stored but not acknowledged.
    std::lock_guard lock(m_mutex);
    m_nEpoAckLimit = n;
}

std::vector<uint8_t> CSimLogger::epoRecords() const
{
    std::lock_guard lock(m_mutex);
    return m_epoRecords;
}

// Every packet that came in whole, also those whose checksum or end was wrong.
std::vector<std::vector<uint8_t>> CSimLogger::binaryPackets() const
{
    std::lock_guard lock(m_mutex);
    return m_packets;
}

void CSimLogger::onBinaryByte(uint8_t b)
{
    // Serve thread only: 0x04 0x24 <length LE> ... <XOR> CR LF, length counting everything.
    if (m_packet.empty() && b != 0x04)
        return;
    if (m_packet.size() == 1 && b != 0x24)
    {
        m_packet.clear();
        return;
    }
    m_packet.push_back(b);
    if (m_packet.size() < 4)
        return;
    // Low byte first: BF 00 is 191.
    const size_t length = m_packet[2] | (m_packet[3] << 8);
    // Nine is the least a packet can have: four bytes of header, two of command, the checksum and
    // the line end. The upper bound keeps noise from making the parser wait for bytes that never
    // come.
    if (length < 9 || length > 4096)
    {
        m_packet.clear();
        return;
    }
    if (m_packet.size() < length)
        return;
    std::vector<uint8_t> packet;
    // Leaves the collecting buffer empty, so the next byte starts a new packet.
    packet.swap(m_packet);
    uint8_t sum = 0;
    // The sum covers the length field up to the byte before the checksum: in a packet of 191
    // bytes, bytes 2 to 187 against byte 188.
    for (size_t i = 2; i < length - 3; ++i)
        sum ^= packet[i];
    const bool ok = packet[length - 3] == sum && packet[length - 2] == 0x0D && packet[length - 1] == 0x0A;
    const int command = packet[4] | (packet[5] << 8);
    bool ack = false;
    {
        std::lock_guard lock(m_mutex);
        m_packets.push_back(packet);
        if (ok && command == 722 && length == 191)
        {
            // Bytes 8 to 187, which are 180 bytes of records.
            m_epoRecords.insert(m_epoRecords.end(), packet.begin() + 8, packet.begin() + 188);
            ack = m_nEpoAckLimit < 0 || m_nEpoAcked < m_nEpoAckLimit;
            if (ack)
                ++m_nEpoAcked;
        }
    }
    // The way back to sentences: the next byte is read as text again.
    if (ok && command == 253)
        m_bBinary.store(false);
    if (ack)
    {
        // Acknowledgement: command 2, the acknowledged command, status 3 (done).
        std::string out = {0x04, 0x24, 0x0C, 0x00, 0x02, 0x00, static_cast<char>(0xD2),
                           0x02, 0x03, 0,    0x0D, 0x0A};
        // XOR over bytes 2 to 8 of the answer, here DD, put in at byte 9. It is sent after m_mutex
        // is free, as writing may take it.
        uint8_t x = 0;
        for (int i = 2; i < 9; ++i)
            x ^= static_cast<uint8_t>(out[i]);
        out[9] = static_cast<char>(x);
        writeAll(out, 0, 0);
    }
}

// ---- block-reading logger ----

void CSimLogger::setBlockImage(std::vector<uint8_t> image)
{
    std::lock_guard lock(m_mutex);
    m_blocks = std::move(image);
}

// Queries for this block stay unanswered until another number is set.
void CSimLogger::setBlockSilent(int block)
{
    std::lock_guard lock(m_mutex);
    m_nSilentBlock = block;
}

// True means the query was one for a block; an empty `reply` then means silence, as for a wrong
// field count or the silent block.
bool CSimLogger::blockReply(const std::string& body, std::string& reply)
{
    // Called with m_mutex held.
    if (m_blocks.empty() || body.rfind("LOG_DATA_READ,", 0) != 0)
        return false;
    const std::vector<std::string> parts = splitComma(body);
    reply.clear();
    if (parts.size() != 3)
        return true;
    const int block = std::atoi(parts[1].c_str());
    // Only whole blocks are served: an image of 131072 bytes has blocks 0 and 1, and a shorter
    // tail is never sent.
    if (block < 0 || block == m_nSilentBlock || static_cast<size_t>(block + 1) * 65536 > m_blocks.size())
        return true;
    reply.assign(reinterpret_cast<const char*>(m_blocks.data()) + static_cast<size_t>(block) * 65536, 65536);
    reply += "END\n";
    return true;
}

// Opens the simulator through its link, at 115200. The caller owns the port; the simulator must
// outlive its use, since its destructor takes the terminal away.
std::unique_ptr<CSerialPort> devtest::openSimPort(const CSimLogger& sim)
{
    auto port = std::make_unique<CSerialPort>();
    port->openPath(sim.path(), 115200);
    return port;
}
