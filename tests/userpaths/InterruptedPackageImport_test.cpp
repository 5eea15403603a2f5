// A session package imported the hard way: the real program is killed (SIGKILL) at moments its
// package import makes visible in the workspace, or its workspace fills up half way. Started
// again, it says which sessions of the interrupted import it removed, every session it shows is
// whole (points, track, laps, analysis), and importing the package again brings the rest in
// whole, each run once.
//
// The package is made the user's way: eight runs read from a lap timer's drive by the program's
// frame in this process and exported by the package export. The program that imports it runs in
// a home of its own with its workspace's sessions folder on a file system of its own (a tmpfs),
// so the import's point files cross file systems as they do from a temporary folder on another
// disk; mounting needs root, and the tests skip without it.

#include "SessPackageExport.h"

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
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string kProgram = std::string(LAPMIRA_BIN_DIR) + "/lapmira";
// Bounds that only end a test that would otherwise hang; a loaded machine may need them.
constexpr auto kBound = std::chrono::seconds(60);
constexpr int kRuns = 8;
constexpr int32_t kFirstStart = 1683878400;

bool focus(const std::string& window)
{
    return testenv::focusWindow(window, std::chrono::seconds(20), true);
}

void press(const std::string& key)
{
    testenv::runProcess({"xdotool", "key", "--clearmodifiers", key});
}

// `text` as an xdotool (POSIX extended) regex that matches it alone.
std::string literally(const std::string& text)
{
    std::string out = "^";
    for (char c : text)
    {
        if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out + "$";
}

// A shown window of the program other than `except` (the file chooser has no title of its own).
std::string otherWindow(int pid, const std::string& except)
{
    const auto r = testenv::runProcess({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid),
                                        "--name", ".*"});
    for (size_t at = 0; r.exitCode == 0 && at < r.output.size();)
    {
        const size_t end = r.output.find('\n', at);
        const std::string id = r.output.substr(at, end - at);
        if (!id.empty() && id != except)
            return id;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return std::string();
}

// A name made or removed in a folder, told by the kernel (inotify) the moment it happens.
class CFolderWatch
{
public:
    explicit CFolderWatch(const std::string& folder)
    {
        m_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE);
    }
    ~CFolderWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    CFolderWatch(const CFolderWatch&) = delete;
    CFolderWatch& operator=(const CFolderWatch&) = delete;

    // True once `name` has been made (or, with `removed`, removed) in the folder.
    bool waitFor(const std::string& name, bool removed)
    {
        const uint32_t mask = removed ? IN_DELETE : (IN_CREATE | IN_MOVED_TO);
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
                if (event->len > 0 && (event->mask & mask) && name == event->name)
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

// Rows of a table, 0 when the file or the table is missing.
int countRows(const std::string& file, const std::string& table)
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

// A user's home with a workspace of an earlier run (category names set, so no start-up question
// takes the keys) whose sessions folder is a tmpfs of `size`, and the desktop's tools.
class CUserHome
{
public:
    explicit CUserHome(const std::string& size)
    {
        m_home = testenv::makeTempDir("program");
        fs::create_directories(m_home + "/Documents/Lapmira");
        fs::create_directories(sessionsDir());
        m_mounted = mount("lapmira-pkg", sessionsDir().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
        testenv::writeFile(sessionsDir() + "/category_name.txt", "Analysis,A,B,C,D,");
        const std::string bin = m_home + "/bin";
        fs::create_directories(bin);
        writeTool(bin + "/xdg-open", "#!/bin/sh\nexit 0\n");
        writeTool(bin + "/nmcli", "#!/bin/sh\n"
                                  "case \"$*\" in\n"
                                  "  '-t -f DEVICE,TYPE,STATE device') echo 'wlp2s0:wifi:disconnected' ;;\n"
                                  "esac\nexit 0\n");
    }
    ~CUserHome()
    {
        if (m_mounted)
            umount2(sessionsDir().c_str(), MNT_DETACH);
    }
    CUserHome(const CUserHome&) = delete;
    CUserHome& operator=(const CUserHome&) = delete;

    bool mounted() const { return m_mounted; }
    // Room again on the full disk.
    bool grow() const
    {
        return mount("lapmira-pkg", sessionsDir().c_str(), "tmpfs", MS_REMOUNT, "size=256m") == 0;
    }

    const std::string& path() const { return m_home; }
    std::string sessionsDir() const { return m_home + "/Documents/Lapmira_Workspace/sessions"; }

    std::wstring log() const
    {
        const std::string bytes = testenv::readAll(m_home + "/Documents/Lapmira/racing_debug.log");
        return bytes.size() < 2 ? std::wstring() : plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
    }
    std::string logText() const { return plat::wideToUtf8(log()); }

    // The sessions listed, in id order, each with what its files hold.
    std::vector<Stored_S> sessions() const
    {
        std::vector<Stored_S> out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((sessionsDir() + "/sessionList.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK)
        {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT id, startTime, mapId, sName, laps FROM SessList ORDER BY id;", -1, &st,
                               nullptr);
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

    int unfinished() const { return countRows(sessionsDir() + "/sessionList.db", "ImportPending"); }

private:
    static void writeTool(const std::string& path, const std::string& script)
    {
        testenv::writeFile(path, script);
        chmod(path.c_str(), 0755);
    }

    std::string m_home;
    bool m_mounted = false;
};

// The program started in the user's home.
class CProgram
{
public:
    explicit CProgram(const CUserHome& home) : m_home(home)
    {
        const char* path = std::getenv("PATH");
        m_pid = testenv::startProcess({"env", "HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/.config",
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
        if (m_pid <= 0 ||
            !testenv::pollUntil(
                [&] { return !(m_window = testenv::findProgramWindow(m_pid, "^Kelvra - Lapmira Version .*$")).empty(); },
                kBound))
            return false;
        return testenv::pollUntil(
            [&] { return m_home.log().find(L"[InitInstance] -----") != std::wstring::npos; }, kBound);
    }

    // The message box the program shows now, closed with its OK; false when none came.
    bool closeMessage()
    {
        std::string box;
        if (!testenv::pollUntil([&] { return !(box = testenv::findProgramWindow(m_pid, "^Lapmira$")).empty(); },
                                kBound))
            return false;
        return testenv::pollUntil(
            [&] {
                if (focus(box))
                    press("Return");
                return testenv::findProgramWindow(m_pid, "^Lapmira$").empty();
            },
            kBound);
    }

    // File > "Import sessions...", the package's path typed into the file chooser, every session
    // ticked in the package chooser with "All" and Save. `beforeSave` runs just before Save, so a
    // watch can be set up first; with `waitClosed` false the call returns at once after Save.
    bool importPackage(const std::string& package, const std::function<void()>& beforeSave = {},
                       bool waitClosed = true)
    {
        std::string files;
        const bool opened = testenv::pollUntil(
            [&] {
                if (!focus(m_window))
                    return false;
                testenv::runProcess({"xdotool", "mousemove", "--window", m_window, "400", "400", "click", "1"});
                // "Read data from device..." is off without a device: the menu opens on the
                // item after it, and "Import sessions..." is the next.
                press("alt+f");
                press("Down");
                press("Return");
                if (testenv::pollUntil(
                        [&] { return !(files = otherWindow(m_pid, m_window)).empty(); },
                        std::chrono::seconds(5)))
                    return true;
                press("Escape");
                press("Escape");
                return false;
            },
            kBound);
        if (!opened || !focus(files))
            return false;
        press("ctrl+l");
        testenv::runProcess({"xdotool", "type", "--delay", "20", package});
        press("Return");
        std::string chooser;
        const std::string title = literally("Lapmira - " + package);
        if (!testenv::pollUntil([&] { return !(chooser = testenv::findProgramWindow(m_pid, title)).empty(); },
                                kBound) ||
            !focus(chooser))
            return false;
        // The chooser opens with its type list focused: Tab to "All", tick it, then back past the
        // type list round to Save.
        press("Tab");
        press("space");
        if (beforeSave)
            beforeSave();
        press("shift+Tab");
        press("shift+Tab");
        press("shift+Tab");
        press("space");
        return !waitClosed ||
               testenv::pollUntil([&] { return testenv::findProgramWindow(m_pid, title).empty(); }, kBound);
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

std::set<int> startsOf(const std::vector<Stored_S>& sessions)
{
    std::set<int> starts;
    for (const Stored_S& s : sessions)
        starts.insert(s.startTime);
    return starts;
}

// What the workspace must hold after any end of an import: whole sessions, no two of one run,
// nothing marked unfinished.
void expectNoHalfSession(const CUserHome& home)
{
    const std::vector<Stored_S> sessions = home.sessions();
    for (const Stored_S& s : sessions)
        EXPECT_TRUE(isWhole(s)) << testing::PrintToString(s);
    EXPECT_EQ(startsOf(sessions).size(), sessions.size()) << "a run stored twice";
    EXPECT_EQ(home.unfinished(), 0);
}

bool allEightWhole(const CUserHome& home)
{
    const std::vector<Stored_S> s = home.sessions();
    if (s.size() != static_cast<size_t>(kRuns) || startsOf(s).size() != s.size() || home.unfinished() != 0)
        return false;
    for (const Stored_S& one : s)
    {
        if (!isWhole(one))
            return false;
    }
    return true;
}

// The package again in the running program: what it holds already is left out and said, the
// rest comes in whole; every run is then there once.
void importAllAgain(CProgram& program, const CUserHome& home, const std::string& package)
{
    const size_t before = home.sessions().size();
    ASSERT_TRUE(program.importPackage(package)) << home.logText();
    if (before > 0)
    {
        ASSERT_TRUE(program.closeMessage()) << "the sessions stored already are said";
        EXPECT_NE(home.logText().find("Ignore " + std::to_string(before) + " duplicate session(s)."),
                  std::string::npos)
            << home.logText();
    }
    ASSERT_TRUE(testenv::pollUntil([&] { return allEightWhole(home); }, kBound))
        << testing::PrintToString(home.sessions());
    expectNoHalfSession(home);
}

struct KillCase_S
{
    const char* name;
    // The name whose appearance (or removal) in the sessions folder is the moment of the kill.
    const char* file;
    bool removed;
};

void PrintTo(const KillCase_S& c, std::ostream* out)
{
    *out << c.name;
}

const KillCase_S kKills[] = {
    // The first row's transaction has committed: its journal goes.
    {"after the first row", "sessionList.db-journal", true},
    // The third session's point file is being copied in.
    {"while a point file moves", "sess_3.db", false},
    // The last session's analysis is being written.
    {"before the last analysis", "sana_8.db", false},
};

bool canMount()
{
    return geteuid() == 0;
}

// The package of eight runs, made once for every test of this file: read from a drive by the
// program's frame in this process, then exported.
class PackageMaker : public testenv::DrivePathFixture
{
public:
    void TestBody() override {}

    std::string make()
    {
        SetUp();
        const std::string package = testenv::makeTempDir("package") + "/eight runs.lqzx";
        testenv::LapTimerDrive drive;
        drive.writeConfig("VX-5200RR", "Kim");
        const std::vector<double> gates{drive.straight(0) + 100, drive.straight(1) + 100, drive.straight(2) + 160};
        for (int k = 0; k < kRuns; ++k)
            drive.addDeviceTrackRun("230512" + std::to_string(10 + k), {20, 20, 20, 20}, kFirstStart + k * 3600,
                                    "BCN01", gates, 30);
        bool exported = false;
        if (startProgram())
        {
            importFromDrive(drive, [](testenv::ModalScript& script) { chooseAll(script); });
            std::vector<CString> ids;
            const int last = m_pFrame->deviceImport().lastSessionId();
            for (int id = last - kRuns + 1; id <= last; ++id)
                ids.push_back(CString(std::to_wstring(id)));
            exported = exportSessionPackage(&ids, CString(plat::utf8ToWide(package)), true, true);
        }
        TearDown();
        return exported ? package : std::string();
    }
};

const std::string& eightRuns()
{
    static const std::string package = PackageMaker().make();
    return package;
}
} // namespace

class InterruptedPackageImportTest : public testing::TestWithParam<KillCase_S>
{
protected:
    void SetUp() override
    {
        if (!canMount())
            GTEST_SKIP() << "the workspace's own file system needs root to be mounted";
        ASSERT_FALSE(eightRuns().empty()) << "the package could not be made";
    }
};

TEST_P(InterruptedPackageImportTest, KilledDuringAPackageImportLeavesWholeSessionsSaysWhatWentAndImportsAgainWhole)
{
    const KillCase_S& c = GetParam();
    CUserHome home("256m");
    ASSERT_TRUE(home.mounted());
    {
        CProgram program(home);
        ASSERT_TRUE(program.waitReady()) << home.logText();
        // Set up just before Save, so nothing the program wrote before counts.
        std::unique_ptr<CFolderWatch> watch;
        ASSERT_TRUE(program.importPackage(eightRuns(), [&] { watch = std::make_unique<CFolderWatch>(home.sessionsDir()); },
                                           false));
        ASSERT_TRUE(watch && watch->waitFor(c.file, c.removed)) << c.file << " never came\n" << home.logText();
        program.kill9();
    }
    const size_t left = home.sessions().size();
    const int marked = home.unfinished();
    ASSERT_GT(marked, 0) << "the kill came after the import had ended";

    CProgram again(home);
    ASSERT_TRUE(again.waitReady()) << home.logText();
    // The start says which sessions it removed and how to bring them back.
    ASSERT_TRUE(again.closeMessage()) << home.logText();
    const std::string log = home.logText();
    EXPECT_NE(log.find("These sessions of that import were not finished and have been removed: "), std::string::npos)
        << log;
    EXPECT_NE(log.find("Read the device or the session package again to bring them in."), std::string::npos);
    expectNoHalfSession(home);
    EXPECT_EQ(home.sessions().size(), left - static_cast<size_t>(marked));

    importAllAgain(again, home, eightRuns());
    EXPECT_EQ(again.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, InterruptedPackageImportTest, testing::ValuesIn(kKills),
                         [](const testing::TestParamInfo<KillCase_S>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The workspace's disk fills half way through the package: the import stops with a message that
// names the session and the full disk and keeps no half session; with room again the package
// brings the rest in whole.
TEST(InterruptedPackageImport, AWorkspaceThatFillsUpStopsTheImportWithAMessageAndKeepsNoHalfSession)
{
    if (!canMount())
        GTEST_SKIP() << "the small file system needs root to be mounted";
    ASSERT_FALSE(eightRuns().empty()) << "the package could not be made";
    // Room for the session list and a few sessions, not for eight.
    CUserHome home("2m");
    ASSERT_TRUE(home.mounted());

    CProgram program(home);
    ASSERT_TRUE(program.waitReady()) << home.logText();
    ASSERT_TRUE(program.importPackage(eightRuns()));
    ASSERT_TRUE(program.closeMessage()) << home.logText();
    const std::string log = home.logText();
    EXPECT_NE(log.find("could not be stored: the disk that holds the workspace is full"), std::string::npos) << log;
    expectNoHalfSession(home);
    const size_t kept = home.sessions().size();
    EXPECT_LT(kept, static_cast<size_t>(kRuns));
    // The message names the session that did not fit: the first run after those kept.
    EXPECT_NE(log.find("The session of 2023/05/1"), std::string::npos) << log;

    ASSERT_TRUE(home.grow());
    importAllAgain(program, home, eightRuns());
    EXPECT_EQ(program.stop(), 0);
}
