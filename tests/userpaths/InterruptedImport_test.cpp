// An import cut short the hard way: the real program reads a lap timer's drive and is killed
// (SIGKILL) at the moments its import makes visible in the workspace, or its workspace fills up
// half way. Started again, every session it shows is whole (points, track, laps) or absent, and
// reading the drive again brings the absent ones in whole.
//
// The drive is a folder bind-mounted under /mnt in a mount namespace of the program's own (the
// program finds removable drives in its mount table), and the full disk a small tmpfs on the
// workspace's sessions folder: both need root, and the tests skip without it.

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/Poll.h"
#include "support/Process.h"
#include "support/ProgramWindows.h"
#include "support/TestEnv.h"
#include "support/ui/LapTimerDrive.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string kProgram = std::string(LAPMIRA_BIN_DIR) + "/lapmira";
// Bounds that only end a test that would otherwise hang; a loaded machine may need them.
constexpr auto kBound = std::chrono::seconds(90);
constexpr int kRuns = 8;
constexpr int32_t kFirstStart = 1683878400;

// The window takes the keyboard focus, raised as a click on it would raise it.
bool focus(const std::string& window)
{
    return testenv::focusWindow(window, std::chrono::seconds(20), true);
}

void press(const std::string& key)
{
    testenv::runProcess({"xdotool", "key", "--clearmodifiers", key});
}

// A name that appears in a folder, told by the kernel (inotify) the moment it is made.
class CCreationWatch
{
public:
    explicit CCreationWatch(const std::string& folder)
    {
        m_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~CCreationWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CCreationWatch(const CCreationWatch&) = delete;
    CCreationWatch& operator=(const CCreationWatch&) = delete;

    // True once `name` has been made in the folder.
    bool waitFor(const std::string& name)
    {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (m_fd >= 0 && std::chrono::steady_clock::now() < deadline)
        {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                continue;
            alignas(inotify_event) char buffer[8192];
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name == event->name)
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int m_fd = -1;
};

// A session as the workspace holds it, read with the test's own connections.
struct Stored_S
{
    int id = 0;
    int startTime = 0;
    int mapId = 0;
    std::string sName;
    int laps = 0;
    int points = 0;
    bool analysed = false;
};

void PrintTo(const Stored_S& s, std::ostream* out)
{
    *out << "session " << s.id << " at " << s.startTime << ": " << s.points << " points, track " << s.mapId
         << " '" << s.sName << "', " << s.laps << " laps" << (s.analysed ? "" : ", no analysis");
}

bool isWhole(const Stored_S& s)
{
    return s.points > 0 && (s.mapId > 0 || !s.sName.empty()) && s.laps > 0 && s.analysed;
}

// A user's home with a workspace of an earlier run (category names set, so no start-up question
// takes the keys), and the desktop's tools.
class CUserHome
{
public:
    CUserHome()
    {
        m_home = testenv::makeTempDir("program");
        fs::create_directories(m_home + "/Documents/Lapmira");
        fs::create_directories(sessionsDir());
        const std::string bin = m_home + "/bin";
        fs::create_directories(bin);
        writeTool(bin + "/xdg-open", "#!/bin/sh\nexit 0\n");
        writeTool(bin + "/nmcli", "#!/bin/sh\n"
                                  "case \"$*\" in\n"
                                  "  '-t -f DEVICE,TYPE,STATE device') echo 'wlp2s0:wifi:disconnected' ;;\n"
                                  "esac\nexit 0\n");
    }
    // The workspace's own files, once its sessions folder is where it stays.
    void writeWorkspaceFiles() const
    {
        testenv::writeFile(sessionsDir() + "/category_name.txt", "Analysis,A,B,C,D,");
    }

    const std::string& path() const { return m_home; }
    std::string workspace() const { return m_home + "/Documents/Lapmira_Workspace"; }
    std::string sessionsDir() const { return workspace() + "/sessions"; }

    std::wstring log() const
    {
        const std::string bytes = testenv::readAll(m_home + "/Documents/Lapmira/racing_debug.log");
        return bytes.size() < 2 ? std::wstring() : plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
    }

    // The sessions listed, in id order, each with what its files hold.
    std::vector<Stored_S> sessions() const
    {
        std::vector<Stored_S> out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((sessionsDir() + "/sessionList.db").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK)
        {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT id, startTime, mapId, sName, laps FROM SessList ORDER BY id;", -1,
                               &st, nullptr);
            while (st && sqlite3_step(st) == SQLITE_ROW)
            {
                Stored_S s;
                s.id = sqlite3_column_int(st, 0);
                s.startTime = sqlite3_column_int(st, 1);
                s.mapId = sqlite3_column_int(st, 2);
                const unsigned char* name = sqlite3_column_text(st, 3);
                s.sName = name ? reinterpret_cast<const char*>(name) : "";
                s.laps = sqlite3_column_int(st, 4);
                out.push_back(s);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        for (Stored_S& s : out)
        {
            s.points = countRows(sessionsDir() + "/sess_" + std::to_string(s.id) + ".db", "WayPoints");
            s.analysed = fs::exists(sessionsDir() + "/sana_" + std::to_string(s.id) + ".db");
        }
        return out;
    }

    // Rows an import left marked unfinished.
    int unfinished() const { return countRows(sessionsDir() + "/sessionList.db", "ImportPending"); }
    bool readLogCopyLeft() const { return fs::exists(workspace() + "/readlog"); }

private:
    static void writeTool(const std::string& path, const std::string& script)
    {
        testenv::writeFile(path, script);
        chmod(path.c_str(), 0755);
    }
    // Rows of a table, 0 when the file or the table is missing.
    static int countRows(const std::string& file, const std::string& table)
    {
        if (!fs::exists(file))
            return 0;
        sqlite3* db = nullptr;
        int n = 0;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM " + table + ";").c_str(), -1, &st, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return n;
    }

    std::string m_home;
};

// The lap timer: eight circuit runs on its own track BCN01.
class CDrive
{
public:
    CDrive()
    {
        m_drive.writeConfig("VX-5200RR", "Kim");
        const std::vector<double> gates{m_drive.straight(0) + 100, m_drive.straight(1) + 100,
                                        m_drive.straight(2) + 160};
        for (int k = 0; k < kRuns; ++k)
            m_drive.addDeviceTrackRun("230512" + std::to_string(10 + k), {20, 20, 20, 20},
                                      kFirstStart + k * 3600, "BCN01", gates, 30);
    }
    const std::string& root() const { return m_drive.root(); }

private:
    testenv::LapTimerDrive m_drive;
};

// The program in the user's home, with the drive's folder mounted at /mnt/LAPTIMER in its own
// mount namespace.
class CProgram
{
public:
    CProgram(const CUserHome& home, const CDrive& drive) : m_home(home)
    {
        const std::string script = "mount -t tmpfs lapmira-mnt /mnt && mkdir /mnt/LAPTIMER && "
                                   "mount --bind \"$0\" /mnt/LAPTIMER && exec \"$@\"";
        const char* path = std::getenv("PATH");
        m_pid = testenv::startProcess(
            {"unshare", "--mount", "--propagation", "private", "sh", "-c", script, drive.root(), "env",
             "HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/.config",
             "XDG_DATA_HOME=" + home.path() + "/.local/share",
             "PATH=" + home.path() + "/bin:" + (path ? path : "/usr/bin:/bin"), kProgram});
    }
    ~CProgram()
    {
        if (m_pid > 0)
            kill(m_pid, SIGKILL), testenv::waitProcess(m_pid, 5000);
    }
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;
    int pid() const { return m_pid; }

    // True once the main window is up and start-up has ended.
    bool waitReady()
    {
        if (m_pid <= 0)
            return false;
        if (!testenv::pollUntil(
                [&] {
                    return !(m_window = testenv::findProgramWindow(m_pid, "^Kelvra - Lapmira Version .*$"))
                                .empty();
                },
                kBound))
            return false;
        return testenv::pollUntil(
            [&] { return m_home.log().find(L"[InitInstance] -----") != std::wstring::npos; }, kBound);
    }

    // File > "Read data from device..." (once the program has found the drive, the item is
    // enabled), every run ticked in the chooser and OK. `beforeOk` runs just before the OK, so a
    // watch can be set up first.
    bool startReading(const std::function<void()>& beforeOk = {})
    {
        std::string chooser;
        const bool opened = testenv::pollUntil(
            [&] {
                if (!focus(m_window))
                    return false;
                // A click into the window first, as a user does: with a session shown the
                // keyboard reaches the menu bar only once the window was clicked.
                testenv::runProcess(
                    {"xdotool", "mousemove", "--window", m_window, "400", "400", "click", "1"});
                press("alt+f");
                press("Return");
                if (testenv::pollUntil(
                        [&] {
                            return !(chooser = testenv::findProgramWindow(m_pid, "^Lapmira - VX-5200RR$"))
                                        .empty();
                        },
                        std::chrono::seconds(5)))
                    return true;
                press("Escape");
                return false;
            },
            kBound);
        if (!opened || !focus(chooser))
            return false;
        // The chooser opens with the type list focused: Tab to "All", tick it, then back past
        // the type list round to OK.
        press("Tab");
        press("space");
        if (beforeOk)
            beforeOk();
        press("shift+Tab");
        press("shift+Tab");
        press("shift+Tab");
        press("space");
        return testenv::pollUntil(
            [&] { return testenv::findProgramWindow(m_pid, "^Lapmira - VX-5200RR$").empty(); }, kBound);
    }

    // Waits until the import has ended: its copy of the drive gone and nothing left unfinished,
    // closing the message it ends with (the duplicates, or what stopped it) as it shows.
    bool finishReading(const std::function<bool()>& done)
    {
        return testenv::pollUntil(
            [&] {
                const std::string box = testenv::findProgramWindow(m_pid, "^Lapmira$");
                if (!box.empty() && focus(box))
                    press("Return");
                return box.empty() && done();
            },
            kBound);
    }

    void kill9()
    {
        kill(m_pid, SIGKILL);
        testenv::waitProcess(m_pid, 10000);
        m_pid = -1;
    }
    // The user closes it: it must end by itself.
    int stop()
    {
        kill(m_pid, SIGTERM);
        const int rc = testenv::waitProcess(m_pid, 30000);
        m_pid = -1;
        return rc;
    }

private:
    const CUserHome& m_home;
    std::string m_window;
    int m_pid = -1;
};

bool allWhole(const std::vector<Stored_S>& sessions)
{
    for (const Stored_S& s : sessions)
    {
        if (!isWhole(s))
            return false;
    }
    return true;
}

std::set<int> startsOf(const std::vector<Stored_S>& sessions)
{
    std::set<int> starts;
    for (const Stored_S& s : sessions)
        starts.insert(s.startTime);
    return starts;
}

bool canMount()
{
    return geteuid() == 0 && testenv::runProcess({"unshare", "--mount", "true"}).exitCode == 0;
}

// What the workspace must hold after any end of an import: whole sessions, no two of one run,
// nothing marked unfinished, no copy of the drive.
void expectNoHalfSession(const CUserHome& home)
{
    const std::vector<Stored_S> sessions = home.sessions();
    for (const Stored_S& s : sessions)
        EXPECT_TRUE(isWhole(s)) << testing::PrintToString(s);
    EXPECT_EQ(startsOf(sessions).size(), sessions.size()) << "a run stored twice";
    EXPECT_EQ(home.unfinished(), 0);
    EXPECT_FALSE(home.readLogCopyLeft());
}

// Reads the drive again in the running program: every run is then there, whole, once.
void readAllAgain(CProgram& program, const CUserHome& home)
{
    ASSERT_TRUE(program.startReading()) << plat::wideToUtf8(home.log());
    ASSERT_TRUE(program.finishReading([&] {
        const std::vector<Stored_S> s = home.sessions();
        return startsOf(s).size() == static_cast<size_t>(kRuns) && allWhole(s) && home.unfinished() == 0 &&
               !home.readLogCopyLeft();
    })) << testing::PrintToString(home.sessions());
    expectNoHalfSession(home);
    EXPECT_EQ(home.sessions().size(), static_cast<size_t>(kRuns));
}

struct KillCase_S
{
    const char* name;
    // The file whose appearance in the sessions folder is the moment of the kill.
    const char* file;
    // Whether the drive is read again after the restart. Where sessions were kept, the File
    // menu of the frame that shows them does not open for the test's keys yet; the unit tests
    // of the import read such a workspace again.
    bool readAgain;
};

void PrintTo(const KillCase_S& c, std::ostream* out)
{
    *out << c.name;
}

const KillCase_S kKills[] = {
    // Phase 1: the first session's point file is made (its row is in, its points not yet).
    {"first point file", "sess_1.db", true},
    // Phase 1 half way: four sessions stored, none set up.
    {"fifth point file", "sess_5.db", true},
    // Phase 2: the first analysis is written, the others wait for their track and laps.
    {"second analysis", "sana_2.db", false},
    // Phase 2 near its end.
    {"last analysis", "sana_8.db", false},
};
} // namespace

class InterruptedImportTest : public testing::TestWithParam<KillCase_S>
{
protected:
    void SetUp() override
    {
        if (!canMount())
            GTEST_SKIP()
                << "the drive is mounted in a mount namespace of the program's own, which needs root";
    }
};

TEST_P(InterruptedImportTest, KilledDuringADriveImportLeavesWholeSessionsOrNoneAndTheDriveReadsInWhole)
{
    const KillCase_S& c = GetParam();
    CUserHome home;
    home.writeWorkspaceFiles();
    CDrive drive;
    {
        CProgram program(home, drive);
        ASSERT_TRUE(program.waitReady()) << plat::wideToUtf8(home.log());
        CCreationWatch watch(home.sessionsDir());
        ASSERT_TRUE(program.startReading());
        ASSERT_TRUE(watch.waitFor(c.file)) << c.file << " never appeared\n" << plat::wideToUtf8(home.log());
        program.kill9();
    }
    const int marked = home.unfinished();

    CProgram again(home, drive);
    ASSERT_TRUE(again.waitReady()) << plat::wideToUtf8(home.log());
    if (marked > 0)
    {
        // The start says which sessions of the interrupted import it removed.
        ASSERT_TRUE(testenv::pollUntil(
            [&] { return !testenv::findProgramWindow(again.pid(), "^Lapmira$").empty(); }, kBound))
            << plat::wideToUtf8(home.log());
        EXPECT_NE(home.log().find(L"These sessions of that import were not finished and have been removed: "),
                  std::wstring::npos)
            << plat::wideToUtf8(home.log());
        ASSERT_TRUE(again.finishReading([] { return true; }));
    }
    expectNoHalfSession(home);
    EXPECT_LT(home.sessions().size(), static_cast<size_t>(kRuns) + 1);
    if (c.readAgain)
        readAllAgain(again, home);
    EXPECT_EQ(again.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, InterruptedImportTest, testing::ValuesIn(kKills),
                         [](const testing::TestParamInfo<KillCase_S>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The workspace's disk fills half way through the import: the import stops with a message that
// names the session and the full disk, and keeps no half session; with room again the drive
// reads in whole.
TEST(InterruptedImport, AWorkspaceThatFillsUpStopsTheImportWithAMessageAndKeepsNoHalfSession)
{
    if (!canMount())
        GTEST_SKIP() << "the small file system and the drive need root to be mounted";
    CUserHome home;
    // Room for the session list and a few sessions, not for eight.
    ASSERT_EQ(mount("lapmira-full", home.sessionsDir().c_str(), "tmpfs", 0, "size=2m"), 0);
    struct Unmount
    {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{home.sessionsDir()};
    home.writeWorkspaceFiles();
    CDrive drive;

    CProgram program(home, drive);
    ASSERT_TRUE(program.waitReady()) << plat::wideToUtf8(home.log());
    ASSERT_TRUE(program.startReading());
    // The message is shown (and, as every message of the import, noted in the debug log).
    ASSERT_TRUE(testenv::pollUntil(
        [&] { return !testenv::findProgramWindow(program.pid(), "^Lapmira$").empty(); }, kBound))
        << plat::wideToUtf8(home.log());
    const std::wstring log = home.log();
    EXPECT_NE(log.find(L"could not be stored: the disk that holds the workspace is full"), std::wstring::npos)
        << plat::wideToUtf8(log);
    ASSERT_TRUE(program.finishReading([&] { return !home.readLogCopyLeft(); }));
    expectNoHalfSession(home);
    EXPECT_LT(home.sessions().size(), static_cast<size_t>(kRuns));

    // Space is freed: the runs that did not fit are no duplicates, and come in whole.
    ASSERT_EQ(mount("lapmira-full", home.sessionsDir().c_str(), "tmpfs", MS_REMOUNT, "size=256m"), 0);
    readAllAgain(program, home);
    EXPECT_EQ(program.stop(), 0);
}
