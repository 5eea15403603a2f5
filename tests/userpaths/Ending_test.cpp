// Ending the program: the real program under the test's X server, started on a new HOME (its
// first start asks for the category names, answered with the keyboard), a ride imported from a
// track package through File > "Import sessions...", a window opened the user's way (menu keys
// from the server's keyboard), then a stop request (SIGTERM, as a logout or shutdown sends it) or the frame's
// own close. The program must end by itself with status 0 and take its working folder and lock
// with it, and its next start finds the ride stored.

#include "LangString.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/KilledProgram.h"
#include "support/Poll.h"
#include "support/Process.h"
#include "support/ProgramWindows.h"
#include "support/ScopedMount.h"
#include "support/TestEnv.h"
#include "support/TrackPackageFile.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string kProgram = std::string(LAPMIRA_BIN_DIR) + "/lapmira";
// Bounds that only end a test that would otherwise hang; a loaded machine may need them.
constexpr auto kStartBound = std::chrono::seconds(90);
constexpr int kEndBoundMs = 120000;
// The imported ride's first point: 2023-05-12 08:00:00 UTC.
constexpr int64_t kRideStart = 1683878400;

std::wstring debugLog(const std::string& home)
{
    const std::string bytes = testenv::readAll(home + "/Documents/Lapmira/racing_debug.log");
    return bytes.size() < 2 ? std::wstring() : plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
}

// The titles of the program's visible windows, for a failure's message.
std::string visibleWindows(int pid)
{
    std::string titles = "windows:";
    for (const std::string& window : testenv::findProgramWindows(pid))
        titles += " \"" + testenv::windowTitle(window) + "\"";
    return titles;
}

// What the program's run left in its working area: its own folder and lock ("<pid>-<n>",
// "<pid>-<n>.lock").
std::vector<std::string> leftByRun(const std::string& home, int pid)
{
    std::vector<std::string> left;
    std::error_code ec;
    const std::string prefix = std::to_string(pid) + "-";
    for (const auto& entry :
         std::filesystem::directory_iterator(home + "/Documents/Lapmira/ActiveProject", ec))
    {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0)
            left.push_back(name);
    }
    return left;
}

// The start times of the sessions stored in the workspace's session list, read with sqlite3.
std::string storedStartTimes(const std::string& home)
{
    const std::string list = home + "/Documents/Lapmira_Workspace/sessions/sessionList.db";
    if (!std::filesystem::exists(list))
        return "(no session list)";
    const auto r =
        testenv::runProcess({"sqlite3", "-readonly", list, "SELECT startTime FROM SessList ORDER BY id"});
    return r.exitCode == 0 ? r.output : "(unreadable: " + r.output + ")";
}

// The program in a HOME of its own, its main window up, its start-up ended and the keyboard
// focus on it.
class CRunningProgram
{
public:
    // A first start on a new HOME; with `home`, the next start on that one. With `outputFile`,
    // what the program prints goes there. `environment` goes first to env (an "-u NAME" unsets
    // one).
    explicit CRunningProgram(std::string home = {}, const std::string& outputFile = {},
                             const std::vector<std::string>& environment = {},
                             const std::function<void(const std::string&)>& beforeFirstStart = {})
        : m_home(std::move(home))
    {
        m_bFirstStart = m_home.empty();
        if (m_bFirstStart)
            makeHome();
        if (m_bFirstStart && beforeFirstStart)
            beforeFirstStart(m_home);
        const std::string bin = m_home + "/bin";
        const char* path = std::getenv("PATH");
        std::vector<std::string> command = {"env"};
        command.insert(command.end(), environment.begin(), environment.end());
        command.insert(command.end(), {"HOME=" + m_home, "XDG_CONFIG_HOME=" + m_home + "/.config",
                                       // Tells the keys' sender when the program has taken them.
                                       std::string("GTK_MODULES=") + LAPMIRA_WINDOW_READOUT,
                                       "XDG_DATA_HOME=" + m_home + "/.local/share",
                                       "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"), kProgram});
        m_pid = testenv::startProcess(command, outputFile);
    }
    ~CRunningProgram()
    {
        if (m_pid > 0)
            kill(m_pid, SIGKILL), testenv::waitProcess(m_pid, 5000);
    }

    int pid() const { return m_pid; }
    bool firstStart() const { return m_bFirstStart; }
    const std::string& home() const { return m_home; }
    std::string log() const { return plat::wideToUtf8(debugLog(m_home)); }

    // True once the main window holds the focus after the start has ended.
    bool waitReady()
    {
        if (m_pid <= 0)
            return false;
        if (!testenv::pollUntil(
                [&] {
                    m_window = testenv::findProgramWindow(m_pid, "^Kelvra - Lapmira Version .*$");
                    return !m_window.empty();
                },
                kStartBound))
            return false;
        if (!testenv::pollUntil(
                [&] { return debugLog(m_home).find(L"[InitInstance] -----") != std::wstring::npos; },
                kStartBound))
            return false;
        // A new workspace's start asks for the category names once its start-up pass has ended;
        // the user keeps the names offered and saves them with Return (Save is the default).
        if (m_bFirstStart)
        {
            std::string question;
            if (!testenv::pollUntil(
                    [&] {
                        question = testenv::findProgramWindow(m_pid, "^Edit Item Info$");
                        return !question.empty();
                    },
                    kStartBound))
                return false;
            if (!testenv::pressKeysInto(question, {"Return"}, kStartBound))
                return false;
            if (!testenv::pollUntil(
                    [&] { return testenv::findProgramWindow(m_pid, "^Edit Item Info$").empty(); },
                    kStartBound))
                return false;
        }
        return focusMain();
    }

    bool focusMain() { return focus(m_window); }

    // A click into the main window, as a user does before reaching for the menu keys: with a
    // session shown the keyboard reaches the menu bar only once the window was clicked.
    void clickIntoMain()
    {
        testenv::clickInto(m_window, 400, 400);
    }

    // The focus on `window`; false when it does not come.
    bool focus(const std::string& window) { return testenv::focusWindow(window, kStartBound); }

    // File > "Import sessions...": the package's path typed into the open dialog, then the
    // first racing type of the type question chosen with the keyboard and confirmed. True once
    // the session list holds `expected`.
    bool importPackage(const std::string& package, const std::string& expected)
    {
        type({"alt+f", "Down", "Return"});
        // The open dialog has no title: it is the program's other visible window.
        std::string dialog;
        if (!testenv::pollUntil(
                [&] {
                    for (const std::string& id : testenv::findProgramWindows(m_pid))
                        if (id != m_window)
                            dialog = id;
                    return !dialog.empty();
                },
                kStartBound))
            return false;
        // A typed slash opens the dialog's location field.
        if (!testenv::typeTextInto(dialog, package, kStartBound) ||
            !testenv::pressKeysInto(dialog, {"Return"}, kStartBound))
            return false;
        std::string question;
        if (!testenv::pollUntil(
                [&] {
                    question = testenv::findProgramWindow(m_pid, "^Racing Type Setting$");
                    return !question.empty();
                },
                kStartBound))
            return false;
        if (!testenv::pressKeysInto(question, {"Down", "Tab", "space"}, kStartBound))
            return false;
        return testenv::pollUntil([&] { return storedStartTimes(m_home) == expected; }, kStartBound);
    }

    // Keys as a user types them, one at a time: where the first opens a menu, the rest once it
    // is open (it then holds the keyboard).
    void type(const std::vector<std::string>& keys)
    {
        for (size_t i = 0; i < keys.size(); ++i)
        {
            if (i == 1)
                testenv::pollUntil([&] { return !testenv::findProgramMenu(m_pid).empty(); }, kStartBound);
            testenv::pressKeys({keys[i]}, m_window, kStartBound);
        }
    }

    // The exit status once the program has ended by itself, -1 when it did not.
    int waitEnd()
    {
        const int rc = testenv::waitProcess(m_pid, kEndBoundMs);
        if (rc != -1 || kill(m_pid, 0) != 0)
            m_ended = m_pid, m_pid = 0;
        return rc;
    }
    int endedPid() const { return m_ended; }

private:
    void makeHome()
    {
        m_home = testenv::makeTempDir("program");
        // The desktop's documents folder, where the program makes its own.
        std::filesystem::create_directories(m_home + "/Documents");
        // The desktop's tools: a silent viewer, and NetworkManager with one wireless device and
        // no logger in reach.
        const std::string bin = m_home + "/bin";
        std::filesystem::create_directories(bin);
        writeTool(bin + "/xdg-open", "#!/bin/sh\nexit 0\n");
        writeTool(bin + "/nmcli", "#!/bin/sh\n"
                                  "case \"$*\" in\n"
                                  "  '-t -f DEVICE,TYPE,STATE device') echo 'wlp2s0:wifi:disconnected' ;;\n"
                                  "esac\nexit 0\n");
    }

    static void writeTool(const std::string& path, const std::string& script)
    {
        testenv::writeFile(path, script);
        chmod(path.c_str(), 0755);
    }

    std::string m_home;
    std::string m_window;
    int m_pid = -1;
    int m_ended = -1;
    bool m_bFirstStart = true;
};

// A ride of twelve points, a second apart, in an old track package outside the program's folders.
std::string writeRidePackage()
{
    testenv::PackageTrack ride{"Ride", {}, ""};
    for (int i = 0; i < 12; ++i)
        ride.points.push_back(
            {48.001 + i * 0.0002, 11.002 + i * 0.0003, 500.0 + i, kRideStart + i, 40.0 + i});
    const std::string package = testenv::makeTempDir("stick") + "/ride.lqz";
    testenv::writeTrackPackage(package, {ride}, "Kim", "LT-1");
    return package;
}

struct EndCase_S
{
    const char* name;
    // What the user types to open the window, and the window's title.
    std::vector<std::string> keys;
    const char* window;
    // The stop request (one SIGTERM, or a second during the stop); none: the frame's close.
    int signals;
};

// The case's name in test listings instead of its bytes.
void PrintTo(const EndCase_S& c, std::ostream* out)
{
    *out << c.name;
}

const EndCase_S kCases[] = {
    // File > Exit: the close every other way must match.
    {"frame close", {"alt+f", "x"}, nullptr, 0},
    // Tools > Options...: a wx dialog on its own modal loop.
    {"Options dialog", {"alt+t", "o"}, "^Options$", 1},
    // Tools > the WiFi device: a dialog with a scan timer and link workers.
    {"WiFi window", {"alt+t", "Down", "Down", "Return"}, "^Lapmira Wi-Fi$", 2},
    // Update > Update application with no service in reach: the program's native message box.
    {"message box", {"F10", "Left", "Return"}, "^Lapmira$", 2},
};

// The case's window opened and the stop requested (or the frame closed): the program ends by
// itself with status 0 and leaves neither its working folder nor its lock.
void endTheProgram(CRunningProgram& program, const EndCase_S& c)
{
    const int pid = program.pid();
    program.type(c.keys);
    if (c.window)
    {
        ASSERT_TRUE(testenv::pollUntil([&] { return !testenv::findProgramWindow(pid, c.window).empty(); },
                                       kStartBound))
            << "the window " << c.window << " never opened\n"
            << program.log();
        kill(pid, SIGTERM);
        if (c.signals > 1)
        {
            // The second request once the first has ended the window, while the frame closes.
            testenv::pollUntil([&] { return testenv::findProgramWindow(pid, c.window).empty(); },
                               std::chrono::seconds(10));
            kill(pid, SIGTERM);
        }
    }
    EXPECT_EQ(program.waitEnd(), 0) << visibleWindows(pid) << program.log();
    EXPECT_EQ(program.endedPid(), pid) << "the program did not end by itself";
    EXPECT_TRUE(leftByRun(program.home(), pid).empty())
        << "left in ActiveProject: " << testing::PrintToString(leftByRun(program.home(), pid));
}
} // namespace

class EndingTest : public testing::TestWithParam<EndCase_S>
{
};

TEST_P(EndingTest, EndsWithStatusZeroAndNoWorkingFolderLeft)
{
    const EndCase_S& c = GetParam();
    const std::string ride = std::to_string(kRideStart) + "\n";
    std::string home;
    {
        CRunningProgram program;
        home = program.home();
        ASSERT_TRUE(program.waitReady()) << program.log();
        ASSERT_TRUE(program.importPackage(writeRidePackage(), ride))
            << "stored: " << storedStartTimes(program.home()) << "\n"
            << program.log();
        ASSERT_TRUE(program.focusMain());
        program.clickIntoMain();
        endTheProgram(program, c);
        if (HasFatalFailure())
            return;
    }
    // The next start on the same HOME finds the ride where the stopped run left it.
    CRunningProgram next(home);
    ASSERT_TRUE(next.waitReady()) << next.log();
    EXPECT_EQ(storedStartTimes(home), ride);
    const int nextPid = next.pid();
    next.clickIntoMain();
    next.type({"alt+f", "x"});
    EXPECT_EQ(next.waitEnd(), 0) << visibleWindows(nextPid) << next.log();
    EXPECT_EQ(storedStartTimes(home), ride);
}

INSTANTIATE_TEST_SUITE_P(Windows, EndingTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EndCase_S>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A second start on the workspace of a first instance that does not answer (stopped, as a
// debugger or a hung desktop stops it): the second never opens a main window of its own on that
// workspace; it says that another Lapmira holds it and offers to wait or quit. Quitting ends it
// without touching the first's debug log, and the first, let go on, still works and ends.
TEST(SecondStart, BesideAStoppedFirstSaysSoAndOpensNoWindow)
{
    CRunningProgram first;
    ASSERT_TRUE(first.waitReady()) << first.log();
    ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
    const std::string firstLog = testenv::readAll(first.home() + "/Documents/Lapmira/racing_debug.log");

    const std::string output = testenv::makeTempDir("second") + "/output.txt";
    CRunningProgram second(first.home(), output);
    const int pid = second.pid();
    std::string question;
    const bool asked = testenv::pollUntil(
        [&] {
            question = testenv::findProgramWindow(pid, "^Lapmira$");
            return !question.empty() || kill(pid, 0) != 0;
        },
        kStartBound);
    ASSERT_TRUE(asked && !question.empty())
        << "no question from the second start; " << visibleWindows(pid) << "\n"
        << testenv::readAll(output);
    EXPECT_TRUE(testenv::findProgramWindow(pid, "^Kelvra - Lapmira Version .*$").empty())
        << visibleWindows(pid);
    CString format;
    loadLangString(2480, format);
    CString text;
    text.Format(plat::runtimeFormat(format),
                CString(plat::utf8ToWide(first.home() + "/Documents/Lapmira_Workspace")).GetString());
    EXPECT_NE(testenv::readAll(output).find(plat::wideToUtf8(text.str())), std::string::npos)
        << testenv::readAll(output);

    // No, the default: the second ends, with nothing written into the first's log.
    ASSERT_TRUE(testenv::pressKeysInto(question, {"Return"}, kStartBound)) << visibleWindows(pid);
    EXPECT_EQ(second.waitEnd(), 1) << visibleWindows(pid);
    EXPECT_EQ(second.endedPid(), pid) << "the second start did not end by itself";
    EXPECT_EQ(testenv::readAll(first.home() + "/Documents/Lapmira/racing_debug.log"), firstLog);

    // The first, let go on, still answers and ends the usual way.
    ASSERT_EQ(kill(first.pid(), SIGCONT), 0);
    ASSERT_TRUE(first.focusMain());
    first.clickIntoMain();
    first.type({"alt+f", "x"});
    EXPECT_EQ(first.waitEnd(), 0) << first.log();
}

namespace
{
// A second start on the first's workspace, made by `startSecond`: it finds the first, asks it to
// bring its window back and ends, with no main window of its own and nothing written into the
// first's debug log; the first still answers and ends the usual way.
void expectSecondStartRaisesTheFirst(
    const std::function<std::unique_ptr<CRunningProgram>(const CRunningProgram& first)>& startSecond)
{
    CRunningProgram first;
    ASSERT_TRUE(first.waitReady()) << first.log();
    const std::string firstLog = testenv::readAll(first.home() + "/Documents/Lapmira/racing_debug.log");

    const std::unique_ptr<CRunningProgram> second = startSecond(first);
    const int pid = second->pid();
    EXPECT_EQ(second->waitEnd(), 0) << visibleWindows(pid);
    EXPECT_EQ(second->endedPid(), pid)
        << "the second start went on beside the first; " << visibleWindows(pid);
    EXPECT_EQ(testenv::readAll(first.home() + "/Documents/Lapmira/racing_debug.log"), firstLog);

    ASSERT_TRUE(first.focusMain());
    first.clickIntoMain();
    first.type({"alt+f", "x"});
    EXPECT_EQ(first.waitEnd(), 0) << first.log();
}
} // namespace

// From an environment without a runtime folder (a login without one, a cron job, a shell under su).
TEST(SecondStart, WithoutARuntimeFolderFindsTheFirstAndRaisesIt)
{
    expectSecondStartRaisesTheFirst([](const CRunningProgram& first) {
        return std::make_unique<CRunningProgram>(first.home(), std::string(),
                                                 std::vector<std::string>{"-u", "XDG_RUNTIME_DIR"});
    });
}

// Through a symbolic link to the workspace (a home of its own, whose documents folder links to the
// first's workspace): the same workspace whatever the path.
TEST(SecondStart, ThroughALinkToTheWorkspaceFindsTheFirstAndRaisesIt)
{
    expectSecondStartRaisesTheFirst([](const CRunningProgram& first) {
        const std::string otherHome = testenv::makeTempDir("linked");
        std::filesystem::create_directories(otherHome + "/Documents");
        std::filesystem::create_directory_symlink(first.home() + "/Documents/Lapmira_Workspace",
                                                  otherHome + "/Documents/Lapmira_Workspace");
        return std::make_unique<CRunningProgram>(otherHome);
    });
}

// A start whose workspace lies in a folder that takes no new file (mounted read-only after the
// first start): the lock that keeps a second instance off the workspace cannot be made there. The
// start says so and why, in a message and on its standard error, and ends; it never names
// another Lapmira, which there is none of.
TEST(StartLock, InAFolderThatTakesNoLockSaysWhyAndEnds)
{
    LAPMIRA_NEEDS_KERNEL_HELD_KILLS();
    std::string home;
    {
        CRunningProgram first;
        ASSERT_TRUE(first.waitReady()) << first.log();
        home = first.home();
        first.clickIntoMain();
        first.type({"alt+f", "x"});
        ASSERT_EQ(first.waitEnd(), 0) << first.log();
    }
    const std::string documents = home + "/Documents";
    ASSERT_EQ(::mount(documents.c_str(), documents.c_str(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    const testenv::ScopedUnmount unmount(documents);
    ASSERT_EQ(::mount(nullptr, documents.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);

    const std::string output = testenv::makeTempDir("readonly") + "/output.txt";
    CRunningProgram next(home, output);
    const int pid = next.pid();
    std::string message;
    ASSERT_TRUE(testenv::pollUntil(
        [&] {
            message = testenv::findProgramWindow(pid, "^Lapmira$");
            return !message.empty() || kill(pid, 0) != 0;
        },
        kStartBound));
    ASSERT_FALSE(message.empty()) << "no message from the start; " << visibleWindows(pid) << "\n"
                                  << testenv::readAll(output);
    const std::string said = testenv::readAll(output);
    EXPECT_NE(said.find("cannot be made (the folder cannot be written)"), std::string::npos) << said;
    EXPECT_EQ(said.find("Another Lapmira"), std::string::npos) << said;
    ASSERT_TRUE(testenv::pressKeysInto(message, {"Return"}, kStartBound)) << visibleWindows(pid);
    EXPECT_EQ(next.waitEnd(), 1) << visibleWindows(pid);
    EXPECT_TRUE(testenv::findProgramWindow(pid, "^Kelvra - Lapmira Version .*$").empty());
}

// A first start whose workspace folder is there already, empty (the user made it for the
// program): a first start like any other, with the main window and the category names asked
// for, never the older program's conversion with its "Database update completed" and restart.
TEST(FirstStart, IntoAnEmptyWorkspaceFolderIsAFirstStart)
{
    CRunningProgram program({}, {}, {}, [](const std::string& home) {
        std::filesystem::create_directories(home + "/Documents/Lapmira_Workspace");
    });
    const int pid = program.pid();
    ASSERT_TRUE(program.waitReady()) << visibleWindows(pid) << program.log();
    EXPECT_EQ(program.log().find("conversion"), std::string::npos) << program.log();
    program.clickIntoMain();
    program.type({"alt+f", "x"});
    EXPECT_EQ(program.waitEnd(), 0) << program.log();
    EXPECT_EQ(program.endedPid(), pid) << "the start ended in a restart";
}
