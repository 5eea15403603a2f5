/*
 * Drives the real program by keyboard in a throwaway home and ends it abruptly, so that a test can
 * see what is left on disk. CUserHome makes the folders and stub tools and reads back what was
 * stored; CProgram starts the program there and works its windows, its polling waits cut to what
 * remains of one shared CDeadline. Steps return an AssertionResult, so the first failure travels
 * up with its reason. The moment of a kill comes from CCreationWatch, which sees a file appear, or
 * from CWriteCut, whose thread limits the program's file size while an open is held. Watches must
 * exist before the action they watch, and waitReady() must succeed before the menu steps, since it
 * finds the main window they use.
 */
#include "support/KilledProgram.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/Poll.h"
#include "support/Process.h"
#include "support/ProgramWindows.h"
#include "support/TestEnv.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace testenv
{
namespace
{
namespace fs = std::filesystem;
using std::chrono::milliseconds;

const std::string kProgram = std::string(LAPMIRA_BIN_DIR) + "/lapmira";
// How long one try waits for a menu to open before its key is pressed again.
constexpr milliseconds kMenuTry(5000);
// How long the window-readout module may take to say something once its window is up, or once
// a key has moved the focus (it says it as the window maps, or as the focus moves).
constexpr milliseconds kReadoutBound(10000);
// The window-readout module's properties.
const std::string kTextProperty = "LAPMIRA_TEST_TEXT";
// The value holds four fields split by tabs, in the order change, control, kind, label;
// readFocus() takes it apart.
const std::string kFocusProperty = "LAPMIRA_TEST_FOCUS";

// The control that holds the keyboard in a window, as the window-readout module says it.
struct Focus_S
{
    // Compared for a difference only, never as a number. It tells a new move from an old reading
    // even when the focus lands on the same control again.
    std::string change; // counted up at every move
    // The waits below take "(nil)" and "0x0" to mean that no control holds the keyboard.
    std::string control; // tells one control from another
    std::string kind;
    std::string label;
};

// Returns false when the property cannot be read or holds fewer than three tabs, so a caller polls
// on. The fields before the missing one may already be overwritten then, so use *focus only after
// true. "4<tab>0x55d0<tab>button<tab>OK" gives change "4", control "0x55d0", kind "button" and
// label "OK".
bool readFocus(const std::string& window, Focus_S* focus)
{
    std::string said;
    if (!readWindowProperty(window, kFocusProperty, &said))
        return false;
    std::string* fields[] = {&focus->change, &focus->control, &focus->kind, &focus->label};
    size_t at = 0;
    for (std::string* field : fields)
    {
        // The label is last and takes the whole rest, so a tab inside a label does not break the
        // split.
        const size_t end = field == fields[3] ? std::string::npos : said.find('\t', at);
        if (at > said.size() || (end == std::string::npos && field != fields[3]))
            return false;
        *field = said.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // With an empty label this steps to exactly said.size(), which substr still accepts and
        // turns into an empty string.
        at = end == std::string::npos ? said.size() : end + 1;
    }
    return true;
}

// For failure texts: kind "button" with label "OK" reads as button 'OK', and a control without a
// label reads as its kind alone.
std::string describe(const Focus_S& focus)
{
    return focus.kind + (focus.label.empty() ? std::string() : " '" + focus.label + "'");
}

// A part of the text is enough. An empty list matches nothing, so passing {} means that no box at
// all is expected.
bool saysOneOf(const std::string& text, const std::vector<std::string>& expected)
{
    return std::any_of(expected.begin(), expected.end(),
                       [&](const std::string& e) { return text.find(e) != std::string::npos; });
}

testing::AssertionResult unexpectedBox(const std::string& text, const std::string& where)
{
    return testing::AssertionFailure() << "a message box the path does not expect came up " << where << ", saying \""
                                       << text << "\"";
}

// Never negative: once the end has passed it gives zero, which the callers can hand on as a wait
// or compare with zero.
milliseconds leftUntil(std::chrono::steady_clock::time_point end)
{
    return std::max(milliseconds::zero(),
                    std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now()));
}

// The execute bits let the program find the script through PATH and run it like the real tool.
void writeTool(const std::string& path, const std::string& script)
{
    writeFile(path, script);
    chmod(path.c_str(), 0755);
}
} // namespace

// The budget starts to run here, not at the first wait. The steady clock keeps it unaffected by
// changes of the system time.
CDeadline::CDeadline(milliseconds budget) : m_end(std::chrono::steady_clock::now() + budget) {}

milliseconds CDeadline::left() const
{
    return leftUntil(m_end);
}

// Without a bound of its own, a wait may use up everything the case has left.
testing::AssertionResult CDeadline::until(const std::function<bool()>& done, const std::string& what) const
{
    return until(done, what, left());
}

testing::AssertionResult CDeadline::until(const std::function<bool()>& done, const std::string& what,
                                          milliseconds bound) const
{
    const auto start = std::chrono::steady_clock::now();
    // The shorter of the two limits wins: a bound of 10 s with 3 s left in the case waits at most
    // 3 s.
    if (pollUntil(done, std::min(bound, left())))
        return testing::AssertionSuccess();
    // The measured time goes into the message, since the wait may have been shorter than the bound
    // asked for.
    const auto waited = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    // The note about spent time separates a case that ran out of budget from a single step that
    // overran its own bound.
    return testing::AssertionFailure() << "waited " << waited.count() / 1000.0 << " s for " << what
                                       << (left() == milliseconds::zero() ? " (the case's time is spent)" : "");
}

void PrintTo(const Stored_S& s, std::ostream* out)
{
    *out << "session " << s.id << " at " << s.startTime << ": " << s.points << " points, track " << s.mapId
         << " '" << s.sName << "', " << s.laps << " laps" << (s.analysed ? "" : ", no analysis");
}

// A session counts as whole when its points, its laps and its analysis file are all there and it
// has a track, either by a positive id or by name. A row in the list alone is not enough: a kill
// may fall between the writes of these parts.
bool isWhole(const Stored_S& s)
{
    return s.points > 0 && (s.mapId > 0 || !s.sName.empty()) && s.laps > 0 && s.analysed;
}

// The home is a temporary folder, and the stub tools in its bin folder stand before the system's
// on the PATH that environment() builds. The program therefore neither opens a browser nor depends
// on the machine's network state.
CUserHome::CUserHome()
{
    m_home = makeTempDir("program");
    fs::create_directories(m_home + "/Documents");
    const std::string bin = m_home + "/bin";
    fs::create_directories(bin);
    writeTool(bin + "/xdg-open", "#!/bin/sh\nexit 0\n");
    // One query gets an answer, a wireless device that is not connected. Other arguments succeed
    // with no output.
    writeTool(bin + "/nmcli", "#!/bin/sh\n"
                              "case \"$*\" in\n"
                              "  '-t -f DEVICE,TYPE,STATE device') echo 'wlp2s0:wifi:disconnected' ;;\n"
                              "esac\nexit 0\n");
}

// The entries are NAME=value words for the env command that CProgram starts, and they are added to
// the environment it inherits.
std::vector<std::string> CUserHome::environment() const
{
    const char* path = std::getenv("PATH");
    std::vector<std::string> vars = {"HOME=" + m_home, "XDG_CONFIG_HOME=" + m_home + "/.config",
                                     "XDG_DATA_HOME=" + m_home + "/.local/share",
                                     "PATH=" + m_home + "/bin:" + (path ? path : "/usr/bin:/bin"),
                                     // What its windows say, readable by the test.
                                     std::string("GTK_MODULES=") + LAPMIRA_WINDOW_READOUT,
                                     "LAPMIRA_TEST_BOX_LOG=" + m_home + "/shown-boxes"};
    // Last on purpose: env applies its assignments in order, so an extra variable replaces one of
    // the same name above.
    vars.insert(vars.end(), m_extra.begin(), m_extra.end());
    return vars;
}

// The log is UTF-16LE behind a two-byte mark, which is skipped: a file of 10 bytes yields 4 code
// units. A file too short to hold the mark gives an empty text, so a wait can poll this before the
// program has logged anything.
std::wstring CUserHome::log() const
{
    const std::string bytes = readAll(dataFolder() + "/racing_debug.log");
    return bytes.size() < 2 ? std::wstring() : plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
}

std::string CUserHome::logUtf8() const
{
    return plat::wideToUtf8(log());
}

// Joins the rows of the session list with what lies in each session's own files. A missing list,
// one that cannot be opened or one without the table gives an empty result, not an error.
std::vector<Stored_S> CUserHome::sessions() const
{
    std::vector<Stored_S> out;
    const std::string list = sessionsDir() + "/sessionList.db";
    if (!fs::exists(list))
        return out;
    sqlite3* db = nullptr;
    // Read-write, as the next start reads it: a kill inside a write leaves a hot journal that
    // only a connection that may write rolls back (on a read-only disk it reads as read-only).
    if (sqlite3_open_v2(list.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
    {
        // The program may still be running and writing; a lock it holds is waited for up to 5 s
        // before the read gives up.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, startTime, mapId, sName, laps FROM SessList ORDER BY id;", -1, &st,
                           nullptr);
        // A failed prepare leaves st null, which skips the loop; finalizing null is harmless.
        while (st && sqlite3_step(st) == SQLITE_ROW)
        {
            Stored_S s;
            s.id = sqlite3_column_int(st, 0);
            s.startTime = sqlite3_column_int(st, 1);
            s.mapId = sqlite3_column_int(st, 2);
            // A NULL column comes back as a null pointer, which must not reach std::string.
            const unsigned char* name = sqlite3_column_text(st, 3);
            s.sName = name ? reinterpret_cast<const char*>(name) : "";
            s.laps = sqlite3_column_int(st, 4);
            out.push_back(s);
        }
        sqlite3_finalize(st);
    }
    // Also needed after a failed open, since SQLite usually hands out a handle even then.
    sqlite3_close(db);
    // Session 7 has its points in sess_7.db and its analysis in sana_7.db. A missing points file
    // counts as 0 points, so a row whose files were never written shows up as not whole.
    for (Stored_S& s : out)
    {
        s.points = countRows(sessionsDir() + "/sess_" + std::to_string(s.id) + ".db", "WayPoints");
        s.analysed = fs::exists(sessionsDir() + "/sana_" + std::to_string(s.id) + ".db");
    }
    return out;
}

// Rows still in ImportPending. A list file or table that does not exist yet also counts as 0.
int CUserHome::unfinished() const
{
    return countRows(sessionsDir() + "/sessionList.db", "ImportPending");
}

bool CUserHome::readLogCopyLeft() const
{
    return fs::exists(workspace() + "/readlog");
}

// Each record ends with the byte 0x1e. A tail without it is left out, so a record still being
// written is not read half: "A<1e>B<1e>C" gives A and B, and C follows once its end byte is there.
std::vector<std::string> CUserHome::shownBoxes() const
{
    std::vector<std::string> boxes;
    const std::string all = readAll(m_home + "/shown-boxes");
    for (size_t at = 0, end; (end = all.find('\x1e', at)) != std::string::npos; at = end + 1)
        boxes.push_back(all.substr(at, end - at));
    return boxes;
}

// 0 stands for an empty table as well as for a missing file, a failed open or a missing table. The
// early return and the open mode without a create flag keep the count from making an empty
// database where the program has none.
int CUserHome::countRows(const std::string& file, const std::string& table)
{
    if (!fs::exists(file))
        return 0;
    sqlite3* db = nullptr;
    int n = 0;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
    {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        // The table name is the test's own constant, never outside text.
        if (sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM \"" + table + "\";").c_str(), -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// The watch has to be set before the action that makes the file, because inotify reports only what
// happens afterwards. Names moved in count too, which covers a file written under a temporary name
// and renamed into place. If the watch cannot be set, m_fd stays negative and waitFor() reports
// it.
CCreationWatch::CCreationWatch(const std::string& folder) : m_folder(folder)
{
    m_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_fd >= 0 && inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
    {
        close(m_fd);
        m_fd = -1;
    }
}

CCreationWatch::~CCreationWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

// Events queue up from the constructor on, so a file made before this call is still seen. Events
// read here are used up, whatever name they carry: a later call for another name does not find
// them again.
testing::AssertionResult CCreationWatch::waitFor(const std::string& name, const CDeadline& deadline)
{
    if (m_fd < 0)
        return testing::AssertionFailure() << "no watch on " << m_folder << ": " << std::strerror(errno);
    bool seen = false;
    return deadline.until(
        [&] {
            // A zero timeout makes this a look, not a wait; the deadline's polling does the
            // waiting.
            pollfd p{m_fd, POLLIN, 0};
            while (!seen && ::poll(&p, 1, 0) > 0)
            {
                // One read may return several events of different lengths. The alignment allows
                // the bytes to be read as inotify_event in place.
                alignas(inotify_event) char buffer[8192];
                const ssize_t n = read(m_fd, buffer, sizeof buffer);
                for (ssize_t at = 0; at < n;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    // An event about the folder itself carries no name and has a len of 0.
                    if (event->len > 0 && name == event->name)
                        seen = true;
                    // len includes the zero bytes that pad the name, so this lands on the start of
                    // the next event.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            return seen;
        },
        name + " made in " + m_folder);
}

// Watches opens in the folder with fanotify permission events: the kernel holds an opener until
// answer() replies. That pause is where the armed program gets its size limit, before it can write
// a byte through the file it opened. A kernel refusal is kept in m_why for ready(), and no thread
// is started then.
CWriteCut::CWriteCut(const std::string& folder, int bytes) : m_bytes(bytes)
{
    // The content class is what permits permission events. Non-blocking reads keep the thread from
    // hanging in read(), where the stop signal could not reach it.
    m_fd = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE | O_CLOEXEC);
    if (m_fd < 0)
    {
        m_why = std::string("fanotify refused: ") + std::strerror(errno);
        return;
    }
    // Opens of the folder's files, not of the folder itself.
    if (fanotify_mark(m_fd, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) != 0)
    {
        m_why = "no watch on " + folder + ": " + std::strerror(errno);
        close(m_fd);
        m_fd = -1;
        return;
    }
    // Gives the destructor a way to wake the thread, which otherwise sleeps in poll() without a
    // timeout.
    m_stopFd = eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { answer(); });
}

// The thread is woken and joined before any descriptor is closed, since it polls and writes to
// them until it ends.
CWriteCut::~CWriteCut()
{
    if (m_thread.joinable())
    {
        const uint64_t one = 1;
        (void)!::write(m_stopFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_stopFd >= 0)
        close(m_stopFd);
    if (m_fd >= 0)
        close(m_fd);
    if (m_cutFd >= 0)
        close(m_cutFd);
}

// Ask this before arming: without a watch nothing would be cut and waitOpened() would run out its
// time.
bool CWriteCut::ready(std::string* why) const
{
    if (why)
        *why = m_why;
    return m_fd >= 0;
}

// Arms the cut for the first matching open by this process; an empty name matches any file opened
// in the folder. One object makes one cut, as answer() skips the match once it holds a cut file.
void CWriteCut::arm(int pid, const std::string& name)
{
    m_name = name;
    m_bReplacement = false;
    // The pid goes last: answer() reads it first and looks at the name and the flag only when it
    // is positive.
    m_armedPid = pid;
}

// Like arm(), but it also accepts the temporary file that is to take the name's place, so the cut
// can hit a replacement while the old file is still whole.
void CWriteCut::armReplacementOf(int pid, const std::string& name)
{
    m_name = name;
    m_bReplacement = true;
    m_armedPid = pid;
}

// Every open is answered at once (a held one holds its opener); the armed program's first one
// only after its limit is set.
void CWriteCut::answer()
{
    for (;;)
    {
        // Waits for an open or for the stop signal, whichever comes first. The stop is checked
        // first, so a steady stream of opens cannot delay the end.
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        if (p[1].revents)
            return;
        alignas(fanotify_event_metadata) char buffer[4096];
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        // Nothing to read after all, or an interrupted poll: go back to waiting.
        if (n <= 0)
            continue;
        auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
        for (ssize_t len = n; FAN_EVENT_OK(event, len); event = FAN_EVENT_NEXT(event, len))
        {
            // An event without a descriptor, such as the notice of a full queue, holds no opener
            // and takes no answer.
            if (event->fd < 0)
                continue;
            const int armed = m_armedPid;
            bool kept = false;
            // Opens by other processes, the test's own reads among them, pass straight through,
            // and so do later opens once a file is cut.
            if (armed > 0 && event->pid == armed && m_cutFd < 0)
            {
                // The event brings a descriptor but no path, so the path is read from the link in
                // /proc. readlink adds no terminating zero, hence the length passed to the string.
                char path[4096] = {};
                const ssize_t got =
                    readlink(("/proc/self/fd/" + std::to_string(event->fd)).c_str(), path, sizeof path - 1);
                const std::string opened(path, got > 0 ? static_cast<size_t>(got) : 0);
                const std::string name = std::filesystem::path(opened).filename().string();
                // An unnamed file reads as "#<inode> (deleted)"; a named temporary one as
                // "." + the name + ".lmtmp" and a random end.
                const bool replacing =
                    m_bReplacement && ((!name.empty() && name.front() == '#' && opened.ends_with(" (deleted)")) ||
                                       name.starts_with("." + m_name + ".lmtmp"));
                if (m_name.empty() || name == m_name || replacing)
                {
                    // The limit is a file size, not a count of bytes written. With 4096, a write
                    // across that offset is cut short there, and one that starts at it raises
                    // SIGXFSZ, which ends a program that does not handle it. It holds for every
                    // file the process writes from now on. Soft and hard limit are equal, so an
                    // unprivileged program cannot raise it again.
                    const rlimit size{static_cast<rlim_t>(m_bytes), static_cast<rlim_t>(m_bytes)};
                    const rlimit noCore{0, 0};
                    // No core file: the end is the test's, not a fault to keep.
                    prlimit(armed, RLIMIT_CORE, &noCore, nullptr);
                    // Has to be in force before the answer below is written, because the opener
                    // runs on from that moment.
                    prlimit(armed, RLIMIT_FSIZE, &size, nullptr);
                    // Set before m_cutFd, whose change is what waitOpened() looks for; cutPath()
                    // is read after it.
                    m_cutPath = opened;
                    // Kept open so that cutSize() can still measure the file after the program has
                    // ended, even if it has no name or was unlinked.
                    m_cutFd = event->fd;
                    kept = true;
                }
            }
            // Each event with a descriptor gets this answer, cut or not; without it the opener
            // would stay blocked in open().
            const fanotify_response allow{event->fd, FAN_ALLOW};
            (void)!::write(m_fd, &allow, sizeof allow);
            if (!kept)
                close(event->fd);
        }
    }
}

// Success means that the limit is set and a matching file is being opened, not that anything has
// been written or that the program has ended.
testing::AssertionResult CWriteCut::waitOpened(const CDeadline& deadline) const
{
    return deadline.until([&] { return m_cutFd >= 0; }, "the program's first open of a file to be cut");
}

// Meaningful after waitOpened() has succeeded; for an unnamed file it is the text of the /proc
// link, not a path that can be opened.
std::string CWriteCut::cutPath() const
{
    return m_cutPath;
}

// Measured through the kept descriptor, so a rename or removal does not matter. -1 means that no
// file was cut or its size could not be read.
long long CWriteCut::cutSize() const
{
    struct stat st;
    return m_cutFd >= 0 && fstat(m_cutFd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Starts the program at once; waitReady() then waits until it can be used. The helpers in front of
// it (unshare, sh, env) each replace themselves with the next command, so m_pid stays the
// program's own id and signals reach it directly.
CProgram::CProgram(const CUserHome& home, const CDeadline& deadline, const ProgramDrive_S& drive)
    : m_home(home), m_deadline(deadline)
{
    // Looked up before the start, as the program may make this file itself once it runs.
    m_bFirstStart = !fs::exists(home.categoryNamesFile());
    std::vector<std::string> argv;
    if (!drive.root.empty())
    {
        // The program's own mount table: the drive's folder bound under an empty /mnt.
        const std::string script = "mount -t tmpfs lapmira-mnt /mnt && mkdir \"/mnt/$1\" && "
                                   "mount --bind \"$0\" \"/mnt/$1\" && shift && exec \"$@\"";
        // sh takes the word after the script as $0 and the next as $1. With root /tmp/d and name
        // CARD, the folder /tmp/d appears as /mnt/CARD; shift then drops the name and leaves the
        // env command for exec. The mounts are private to this namespace and vanish with its last
        // process.
        argv = {"unshare", "--mount", "--propagation", "private", "sh", "-c", script, drive.root, drive.name};
    }
    argv.push_back("env");
    for (const std::string& var : home.environment())
        argv.push_back(var);
    argv.push_back(kProgram);
    m_pid = startProcess(argv);
}

// A test that fails half way leaves no program behind: what still runs is killed and reaped here.
CProgram::~CProgram()
{
    if (m_pid > 0)
        kill9();
}

testing::AssertionResult CProgram::waitReady()
{
    return waitReady({}, {});
}

// Waits in order for the main window, the end of the start-up in the log and, on a first start,
// the question for category names. Keys sent earlier could go to a window that is not ready or
// lies under the question. beforeSave runs with the question open and its names in place, just
// before Return saves them, which is the point to arm a watch on that write.
testing::AssertionResult CProgram::waitReady(const std::string& firstName, const std::function<void()>& beforeSave)
{
    if (m_pid <= 0)
        return testing::AssertionFailure() << "the program did not start";
    // m_window is filled by the wait itself and is the target of the later clicks and menu keys.
    if (auto shown = m_deadline.until(
            [&] { return !(m_window = window(kMainTitle)).empty(); }, "the main window");
        !shown)
        return shown << "\n" << m_home.logUtf8();
    if (auto started = m_deadline.until(
            [&] { return m_home.log().find(L"[InitInstance] -----") != std::wstring::npos; },
            "the start-up's end in the debug log");
        !started)
        return started << "\n" << m_home.logUtf8();
    if (m_bFirstStart)
    {
        // A new workspace's start asks for the category names once its start-up pass has ended;
        // the user keeps the names offered (or types a first name of their own) and saves them
        // with Return in the name (Save is the question's default).
        std::string question;
        if (auto asked = waitWindow("^Edit Item Info$", &question); !asked)
            return asked << " (the first start's question for the category names)";
        // An empty firstName keeps the name offered. Otherwise ctrl+a selects it first, so that
        // the typed text replaces it and is not added to it.
        if (!firstName.empty())
        {
            // The question opens with the first name focused.
            if (auto selected = pressInto(question, {"ctrl+a"}); !selected)
                return selected;
            if (auto typed = typeInto(question, firstName); !typed)
                return typed;
        }
        if (beforeSave)
            beforeSave();
        if (auto pressed = pressInto(question, {"Return"}); !pressed)
            return pressed;
        if (auto answered = waitNoWindow("^Edit Item Info$"); !answered)
            return answered;
        // The question has been answered, so another waitReady() on this object does not wait for
        // it again.
        m_bFirstStart = false;
    }
    return testing::AssertionSuccess();
}

// Empty when no window matches or the program has already been reaped, so a caller needs no check
// of its own.
std::string CProgram::window(const std::string& title) const
{
    return m_pid > 0 ? findProgramWindow(m_pid, title) : std::string();
}

// *id is written on failure too, then as an empty string. The windows that are open instead go
// into the failure text.
testing::AssertionResult CProgram::waitWindow(const std::string& title, std::string* id) const
{
    std::string found;
    auto r = m_deadline.until([&] { return !(found = window(title)).empty(); }, "a window titled " + title);
    if (id)
        *id = found;
    return r ? r : (r << "; " << windowTitles());
}

testing::AssertionResult CProgram::waitNoWindow(const std::string& title) const
{
    auto r = m_deadline.until([&] { return window(title).empty(); }, "the window " + title + " to close");
    return r ? r : (r << "; " << windowTitles());
}

std::vector<std::string> CProgram::windows() const
{
    return m_pid > 0 ? findProgramWindows(m_pid) : std::vector<std::string>();
}

// Made for failure texts: it names the windows that were up and, where the readout module gives
// it, what they said.
std::string CProgram::windowTitles() const
{
    if (m_pid <= 0 || ended())
        return "the program has ended";
    // One name per window: a chained search that finds nothing prints xdotool's complaint, not "none".
    const std::vector<std::string> ids = windows();
    if (ids.empty())
        return "the program shows no window";
    std::string titles = "the program's windows:";
    for (const std::string& id : ids)
    {
        titles += " \"" + windowTitle(id) + "\"";
        if (std::string text; readWindowProperty(id, kTextProperty, &text))
            titles += " saying \"" + text + "\"";
    }
    return titles;
}

// Capped at 20 s, so that one window which refuses the focus does not use up the whole case.
bool CProgram::focus(const std::string& window) const
{
    return focusWindow(window, std::min(m_deadline.left(), milliseconds(20000)), true);
}

void CProgram::clickIntoMain() const
{
    clickInto(m_window, 400, 400);
}

void CProgram::press(std::initializer_list<std::string> keys) const
{
    press(std::vector<std::string>(keys));
}

// Sends the keys to the main window and reports nothing; the caller has to look for their effect.
// pressInto() is the one that fails when the keys are not taken.
void CProgram::press(const std::vector<std::string>& keys) const
{
    pressKeys(keys, m_window, std::min(m_deadline.left(), milliseconds(20000)));
}

testing::AssertionResult CProgram::pressInto(const std::string& window, const std::vector<std::string>& keys) const
{
    if (pressKeysInto(window, keys, std::min(m_deadline.left(), milliseconds(20000))))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the window " << window
                                       << " did not take the keyboard focus for its keys, or the program did not "
                                          "take them; "
                                       << windowTitles();
}

testing::AssertionResult CProgram::typeInto(const std::string& window, const std::string& text) const
{
    if (typeTextInto(window, text, std::min(m_deadline.left(), milliseconds(20000))))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the window " << window << " did not take the keyboard focus to type '"
                                       << text << "', or the program did not take the keys; " << windowTitles();
}

// Needed because a killed child keeps its id until it is reaped, so the id's existence alone says
// nothing. An empty stat file means that the process is gone altogether.
bool CProgram::ended() const
{
    // Ended and not yet reaped: its state field, after the name in parentheses, reads Z.
    const std::string stat = readAll("/proc/" + std::to_string(m_pid) + "/stat");
    // Searched from the end, as a process name may itself hold a parenthesis. In "1234 (lapmira) Z
    // 1" the last one is at index 13, so the state is at 15.
    const size_t name = stat.rfind(')');
    return stat.empty() || (name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'Z');
}

std::string CProgram::menu() const
{
    return m_pid > 0 ? findProgramMenu(m_pid) : std::string();
}

// The first key opens the menu and the rest choose in it. The opening is tried until a menu window
// exists, each try waiting up to kMenuTry. An ended program or a message box also stops the wait,
// and the checks after it turn these into failures.
testing::AssertionResult CProgram::chooseFromMenu(const std::vector<std::string>& keys) const
{
    // Only the menu's opening is tried again: until it is up, none of the keys that choose an
    // item has gone out, so a window the program opens slowly never gets them.
    std::string interrupted;
    auto opened = m_deadline.until(
        [&] {
            // True here only leaves the wait early; the ended() check further down makes it a
            // failure.
            if (ended())
                return true;
            if (!focus(m_window))
                return false;
            // A box the program put up meanwhile holds the keyboard: a path that expects one
            // answers it before it reaches for the menu, so this one says what went wrong.
            if (const std::string box = window(kMessageTitle); !box.empty() && box != menu())
            {
                interrupted = box;
                return true;
            }
            // A click outside a menu that opened late closes it again.
            clickIntoMain();
            press({keys.front()});
            return pollUntil([&] { return !menu().empty(); }, std::min(kMenuTry, m_deadline.left()));
        },
        "the menu " + keys.front() + " opens");
    // Looks at the log of shown boxes as well, which catches a box that came and went before
    // anyone looked at the windows.
    if (auto checked = shownBoxesWere({}, "before the menu " + keys.front()); !checked)
        return checked;
    if (!interrupted.empty())
    {
        std::string text;
        if (auto read = messageText(interrupted, &text); !read)
            return read;
        return unexpectedBox(text, "before the menu " + keys.front());
    }
    // A successful wait is not yet an open menu, since it also stops for a program that has ended.
    if (!opened || ended())
        return (opened ? testing::AssertionFailure() << "no menu " << keys.front() : opened) << "; "
                                                                                        << windowTitles();
    // The open menu holds the keyboard: the item is chosen in it, and it closes once chosen.
    press(std::vector<std::string>(keys.begin() + 1, keys.end()));
    // The menu's closing shows that the keys were taken, not that the chosen command has finished.
    auto chosen = m_deadline.until([&] { return menu().empty(); }, "the menu to close on its item");
    return chosen ? chosen : (chosen << "; " << windowTitles());
}

// Reads the focused field through the X primary selection: a mark is typed at the end, everything
// is selected, and the mark is cut off the result. A field holding Monza becomes Monza#3, the
// selection is read until it ends in #3, and *text gets Monza. The field itself keeps the mark.
testing::AssertionResult CProgram::fieldText(const std::string& window, std::string* text) const
{
    // A mark of its own each time: a selection an earlier read left cannot pass for this one.
    static int reads = 0;
    const std::string mark = "#" + std::to_string(++reads);
    if (auto marked = pressInto(window, {"End"}); !marked)
        return marked;
    if (auto typed = typeInto(window, mark); !typed)
        return typed;
    if (auto selected = pressInto(window, {"ctrl+a"}); !selected)
        return selected;
    std::string held;
    auto r = m_deadline.until(
        [&] {
            // The end is checked as well as the read, because the selection may still hold older
            // text while the program takes the keys.
            return readPrimarySelection(&held, std::min(m_deadline.left(), milliseconds(10000))) &&
                   held.ends_with(mark);
        },
        "the focused field of " + window + " selected with its mark " + mark);
    if (!r)
        return r << " (the selection holds '" << held << "'); " << windowTitles();
    *text = held.substr(0, held.size() - mark.size());
    return r;
}

// *id stays empty on failure once the menu item was chosen; if the menu step itself fails, *id is
// not touched.
testing::AssertionResult CProgram::openByKeys(const std::vector<std::string>& keys, const std::string& title,
                                              std::string* id) const
{
    if (auto chosen = chooseFromMenu(keys); !chosen)
        return chosen;
    // A message box instead of the window (another item chosen, a refusal) fails at once with
    // what it says.
    std::string found;
    std::string box;
    auto r = m_deadline.until(
        [&] {
            if (!(found = window(title)).empty())
                return true;
            box = window(kMessageTitle);
            return !box.empty() || ended();
        },
        "a window titled " + title);
    if (id)
        *id = found;
    // The wait also ends for a box or an ended program, so its success alone does not mean that
    // the window was found.
    if (!r || found.empty())
    {
        if (!box.empty())
        {
            std::string text;
            if (auto read = messageText(box, &text); !read)
                return read;
            return unexpectedBox(text, "instead of the window " + title);
        }
        return (r ? testing::AssertionFailure() << "no window titled " << title : r) << "; " << windowTitles();
    }
    return r;
}

// Opens the chooser for the device, ticks its "All" control and confirms with "OK". Both are
// reached with Tab by label, so the order of the controls in between does not matter.
testing::AssertionResult CProgram::readDeviceByKeys(const std::string& model,
                                                    const std::function<void()>& beforeOk) const
{
    const std::string title = "^Lapmira - " + model + "$";
    // The read is offered once the program has found the drive, as the device's node in the
    // tree shows the user; on a busy machine that can come well after the window.
    if (auto found = m_deadline.until(
            [&] { return m_home.log().find(L"[CMainFrame::applyDeviceState] attached: ") != std::wstring::npos; },
            "the drive found (its line in the debug log)");
        !found)
        return found << "\n" << m_home.logUtf8();
    std::string chooser;
    if (auto opened = openByKeys({"alt+f", "Return"}, title, &chooser); !opened)
        return opened;
    if (auto reached = tabTo(chooser, "All"); !reached)
        return reached;
    if (auto ticked = pressInto(chooser, {"space"}); !ticked)
        return ticked;
    // Runs with the choice made and the copy not yet started, the last moment to arm a cut or set
    // a watch for it.
    if (beforeOk)
        beforeOk();
    if (auto reached = tabTo(chooser, "OK"); !reached)
        return reached;
    if (auto saved = pressInto(chooser, {"space"}); !saved)
        return saved;
    // A log the chooser cannot copy is said in a box of its own before it closes.
    auto r = m_deadline.until([&] { return window(title).empty() || !window(kMessageTitle).empty(); },
                              "the chooser to close");
    // Success also covers a message box standing over the open chooser; the caller has to look
    // which of the two happened.
    return r ? r : (r << "; " << windowTitles());
}

// The dialog is known by being another window than the main one, not by its title. The path has to
// be absolute, since its first slash is what opens the location field.
testing::AssertionResult CProgram::chooseFileByKeys(const std::vector<std::string>& keys,
                                                    const std::string& path,
                                                    const std::function<void()>& beforeChoose) const
{
    if (auto chosen = chooseFromMenu(keys); !chosen)
        return chosen;
    std::string dialog;
    auto opened = m_deadline.until(
        [&] {
            for (const std::string& id : windows())
            {
                if (id != m_window)
                    dialog = id;
            }
            return !dialog.empty();
        },
        "the open dialog");
    if (!opened)
        return opened << "; " << windowTitles();
    // A message box is not the dialog: another item was chosen, or the command refused.
    if (const std::string box = window(kMessageTitle); !box.empty() && box == dialog)
    {
        std::string text;
        if (auto read = messageText(box, &text); !read)
            return read;
        return unexpectedBox(text, "instead of the open dialog");
    }
    // A typed slash opens the dialog's location field.
    if (auto typed = typeInto(dialog, path); !typed)
        return typed;
    // Runs with the path typed but not confirmed, before the program opens the file.
    if (beforeChoose)
        beforeChoose();
    if (auto chosen = pressInto(dialog, {"Return"}); !chosen)
        return chosen;
    auto closed = m_deadline.until(
        [&] {
            // Waits for this one window to go, not for the main window to be alone: the command
            // may already have opened another.
            const std::vector<std::string> ids = windows();
            return std::find(ids.begin(), ids.end(), dialog) == ids.end();
        },
        "the open dialog to close");
    return closed ? closed : (closed << "; " << windowTitles());
}

// The box's window can exist before the readout module has written its text, so the property is
// polled for up to kReadoutBound.
testing::AssertionResult CProgram::messageText(const std::string& box, std::string* text) const
{
    auto r = m_deadline.until([&] { return readWindowProperty(box, kTextProperty, text); },
                              "the text of the message box " + box, kReadoutBound);
    return r ? r
             : (r << " (read through the toolkit module " << LAPMIRA_WINDOW_READOUT << "); " << windowTitles());
}

// Return into the box, then its end: a box still there is answered again, a closed one never.
testing::AssertionResult CProgram::answerMessage(const std::string& expected, std::string* said) const
{
    // The text is read and compared before any key goes out, so a box with another message is
    // reported and never confirmed by mistake.
    std::string box;
    if (auto shown = waitWindow(kMessageTitle, &box); !shown)
        return shown << " (a message box saying \"" << expected << "\")";
    std::string text;
    if (auto read = messageText(box, &text); !read)
        return read;
    // Set before the comparison, so the caller has the text even when it is not the one expected.
    if (said)
        *said = text;
    if (text.find(expected) == std::string::npos)
        return unexpectedBox(text, "where the path expects one saying \"" + expected + "\"");
    return answerMessagesUntil({expected}, [] { return true; },
                               "the message box saying \"" + expected + "\" to close");
}

// Answers expected boxes with Return until none is up and done() holds. Any other text ends the
// wait and fails with what the box said. done() is asked only while no box is open, so it need not
// allow for one.
testing::AssertionResult CProgram::answerMessagesUntil(const std::vector<std::string>& expected,
                                                       const std::function<bool()>& done,
                                                       const std::string& what) const
{
    std::string unexpected;
    auto r = m_deadline.until(
        [&] {
            // Every box up is read: a box the program puts up over another takes the keys meant
            // for the one below, so one box unread could be answered unseen.
            std::vector<std::string> boxes = m_pid > 0 ? findProgramWindows(m_pid, kMessageTitle) : std::vector<std::string>();
            // An open menu can turn up in the same search and must not be read or answered as a
            // box. With no menu the id is empty and removes nothing.
            const std::string open = boxes.empty() ? std::string() : menu();
            boxes.erase(std::remove(boxes.begin(), boxes.end(), open), boxes.end());
            if (boxes.empty())
                return done();
            for (const std::string& box : boxes)
            {
                // A box whose text is not there yet is looked at again on the next round; Return
                // sent now would confirm it unread.
                std::string text;
                if (!readWindowProperty(box, kTextProperty, &text))
                    return false;
                if (!saysOneOf(text, expected))
                {
                    unexpected = text;
                    return true;
                }
            }
            // The topmost, which holds the keyboard.
            const std::string box = boxes.back();
            (void)pressInto(box, {"Return"});
            // Answered once: the next look finds it gone, or answers it again if the key was lost.
            pollUntil(
                [&] {
                    // The box is followed by its id, so another one with the same title that comes
                    // up right after does not look like the old one.
                    const std::vector<std::string> ids = windows();
                    return std::find(ids.begin(), ids.end(), box) == ids.end();
                },
                std::min(kReadoutBound, m_deadline.left()));
            // Even with the box gone the wait goes on: the next round looks for further boxes
            // before it asks done().
            return false;
        },
        what);
    if (!unexpected.empty())
        return unexpectedBox(unexpected, "while the path waited for " + what);
    if (!r)
        return r << "; " << windowTitles();
    // Finally the log is checked, for boxes that closed between two looks at the windows.
    return shownBoxesWere(expected, "while the path waited for " + what);
}

testing::AssertionResult CProgram::shownBoxesWere(const std::vector<std::string>& expected,
                                                  const std::string& where) const
{
    const std::vector<std::string> shown = m_home.shownBoxes();
    // The counter lives in the home and moves on with the check, so each box is judged once, also
    // across several starts in the same home. With 5 boxes logged and 3 checked, only the fourth
    // and fifth are looked at.
    for (size_t& checked = m_home.boxesChecked(); checked < shown.size(); ++checked)
    {
        // The counter steps past the unexpected box too, so the same box does not fail the next
        // check again.
        if (!saysOneOf(shown[checked], expected))
            return unexpectedBox(shown[checked++], where);
    }
    return testing::AssertionSuccess();
}

// Presses Tab until the control with exactly this label has the focus. If that control holds it
// already, no key is sent. The labels passed on the way go into the failure text.
testing::AssertionResult CProgram::tabTo(const std::string& window, const std::string& label) const
{
    Focus_S focus;
    if (auto read = m_deadline.until([&] { return readFocus(window, &focus); },
                                      "the control that holds the keyboard in " + window, kReadoutBound);
        !read)
        return read << " (read through the toolkit module " << LAPMIRA_WINDOW_READOUT << "); " << windowTitles();
    // The starting control marks a full round: coming back to it means that the label is not among
    // the controls Tab reaches.
    const std::string first = focus.control;
    std::string passed = describe(focus);
    // Round the window once at most: a window's controls are few.
    for (int step = 0; focus.label != label; ++step)
    {
        if (step > 0 && focus.control == first)
            return testing::AssertionFailure() << "Tab went round the window \"" << windowTitle(window)
                                               << "\" without reaching a control labelled '" << label
                                               << "': " << passed;
        // The old reading is needed to tell a real move from a property that has not changed yet.
        const Focus_S before = focus;
        if (auto pressed = pressInto(window, {"Tab"}); !pressed)
            return pressed;
        // A move may pass through no control at all on its way.
        if (auto moved = m_deadline.until(
                [&] {
                    // Compares the count of moves, not the control: if Tab lands on the same
                    // control again, that still counts and the loop can see that it went round.
                    return readFocus(window, &focus) && focus.change != before.change && focus.control != "(nil)" &&
                           focus.control != "0x0";
                },
                "Tab to move the focus on from " + describe(before), kReadoutBound);
            !moved)
            return moved << " (" << passed << "); " << windowTitles();
        passed += ", " + describe(focus);
    }
    return testing::AssertionSuccess();
}

// Right after a window opens its focus may not be set yet, so this polls until a real control is
// named. *kind is written on failure too, from the last reading.
testing::AssertionResult CProgram::keyboardIn(const std::string& window, std::string* kind) const
{
    Focus_S focus;
    auto held = m_deadline.until(
        [&] {
            return readFocus(window, &focus) && !focus.control.empty() && focus.control != "(nil)" &&
                   focus.control != "0x0";
        },
        "a control of " + window + " to hold the keyboard", kReadoutBound);
    if (kind)
        *kind = focus.kind;
    return held ? held : (held << " (it holds '" << focus.control << "'); " << windowTitles());
}

// Here the control itself has to differ, unlike in tabTo(): a Tab that comes back to the same
// control has not moved the keyboard on.
testing::AssertionResult CProgram::tabMovesOn(const std::string& window) const
{
    Focus_S before;
    if (auto held = keyboardIn(window); !held)
        return held;
    // Read again because keyboardIn() hands out only the kind, not which control it was.
    if (!readFocus(window, &before))
        return testing::AssertionFailure() << "the keyboard's control of " << window << " cannot be read";
    if (auto pressed = pressInto(window, {"Tab"}); !pressed)
        return pressed;
    Focus_S now;
    auto moved = m_deadline.until(
        [&] {
            return readFocus(window, &now) && now.control != before.control && now.control != "(nil)" &&
                   now.control != "0x0";
        },
        "Tab to move the keyboard on from " + describe(before), kReadoutBound);
    return moved ? moved : (moved << " (it stays on " << describe(now) << "); " << windowTitles());
}

// SIGKILL cannot be caught, so the program gets no chance to flush or tidy up. Returns the raw
// wait status, to be read with WIFSIGNALED and the like, or -1 when there is nothing to kill.
int CProgram::kill9()
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    // Once reaped, the id may be given to another process; clearing it keeps the destructor and
    // later calls from signalling that one.
    m_pid = -1;
    return status;
}

// For a program that something else ends, such as the size limit of CWriteCut. *signal is the
// signal that ended it, or 0 if it exited by itself, and is set only on success.
testing::AssertionResult CProgram::waitKilled(int* signal)
{
    int status = 0;
    // The check of m_pid matters: waitpid with -1 would reap any child of the test.
    auto r = m_deadline.until([&] { return m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid; },
                              "the program's end");
    if (!r)
        return r;
    m_pid = -1;
    *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

// Asks for an orderly end with SIGTERM, which the program can handle, and returns its exit code as
// waitEnd() does.
int CProgram::stop()
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    return waitEnd();
}

// -1 stands for no program, a time-out or an end by a signal. After a time-out m_pid is kept, so
// the destructor still kills the program.
int CProgram::waitEnd()
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    if (!m_deadline.until([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, "the program's end"))
        return -1;
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace
{
// Line ends at the close are dropped first: "a\nb\n\n" gives "b", where a plain search would find
// an empty last line.
std::string lastLine(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t at = text.rfind('\n');
    return at == std::string::npos ? text : text.substr(at + 1);
}

// Reads errno, so it has to be called directly after the refused call, before another one can
// change it.
std::string kernelRefusal(const std::string& what)
{
    return what + " refused: " + std::strerror(errno);
}

// What the path tests ask of the kernel, each tried on a folder of its own; the first refusal.
std::string tryKernelHeldKills()
{
    // Only to end a probe that hangs: a refusal answers at once, and a busy machine is slow.
    const auto limit = std::chrono::seconds(60);
    // Tries the same unshare options and the /mnt mount that CProgram uses for a drive. The mount
    // exists only in the probe's own namespace, so nothing has to be undone.
    const auto inNamespace = runProcess(
        {"unshare", "--mount", "--propagation", "private", "sh", "-c", "mount -t tmpfs lapmira-probe /mnt"}, {},
        limit);
    if (inNamespace.exitCode != 0)
        return "a mount namespace of the program's own with a tmpfs on /mnt refused: " + lastLine(inNamespace.output);
    const std::string folder = makeTempDir("kernel-probe");
    if (mount("lapmira-probe", folder.c_str(), "tmpfs", 0, "size=1m") != 0)
        return kernelRefusal("a tmpfs mount");
    umount2(folder.c_str(), MNT_DETACH);
    // The folder is bound onto itself because the read-only remount that follows needs a mount
    // point to act on.
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return kernelRefusal("a bind mount");
    const bool readOnly = mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    // The reason is taken before the unmount, which may set errno anew. The unmount comes before
    // the return, so a refusal leaves no mount behind.
    const std::string readOnlyWhy = readOnly ? std::string() : kernelRefusal("a read-only remount");
    umount2(folder.c_str(), MNT_DETACH);
    if (!readOnly)
        return readOnlyWhy;
    const int watch = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (watch < 0)
        return kernelRefusal("fanotify");
    // The permission event itself is tried as well, since a kernel may allow fanotify and still
    // refuse this kind of mark.
    const bool marked =
        fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) == 0;
    const std::string markWhy = marked ? std::string() : kernelRefusal("a fanotify permission watch");
    close(watch);
    if (!marked)
        return markWhy;
    // A harmless process to set a limit on. It would end by itself after a minute, but is killed
    // and reaped below whether the limit was accepted or not.
    const int other = startProcess({"sleep", "60"});
    if (other <= 0)
        return "no process to set a limit on";
    const rlimit noCore{0, 0};
    const bool limited = prlimit(other, RLIMIT_CORE, &noCore, nullptr) == 0;
    const std::string limitWhy = limited ? std::string() : kernelRefusal("prlimit on another process");
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    return limitWhy;
}
} // namespace

// Probed at the first call and kept for the rest of the run, as the probe mounts and starts
// processes. An empty text means that everything tried was granted; otherwise it is the reason a
// test can give for skipping.
const std::string& kernelHeldKillsMissing()
{
    static const std::string missing = tryKernelHeldKills();
    return missing;
}
} // namespace testenv
