// The real program under the test's X server, driven from outside with xdotool.

#include "Platform/NamedLock.h"
#include "Restart.h"
#include "support/Files.h"
#include "support/Poll.h"
#include "support/Process.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
const std::string kProgram = std::string(LAPMIRA_BIN_DIR) + "/lapmira";

// The program with a home of its own: its options, documents and workspace live there. The
// runtime folder (locks and sockets) stays the test's, as one user's sessions share it.
int startProgram(const std::string& home, const std::vector<std::string>& args = {})
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string v = *e;
        if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
            v.rfind("XDG_DATA_HOME=", 0) == 0 || v.rfind("XDG_CACHE_HOME=", 0) == 0 ||
            v.rfind("XDG_STATE_HOME=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    env.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    env.push_back("XDG_STATE_HOME=" + home + "/.local/state");
    std::vector<char*> envp;
    for (auto& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvText{kProgram};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The program's visible main window (its id as xdotool prints it), empty when it has none.
std::string mainWindowOf(int pid)
{
    // xdotool gives up with an X error when a window it walks goes away meanwhile (the program
    // opens and closes its own windows while starting): that says nothing, so it asks again.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        auto r = testenv::runProcess({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                      std::to_string(pid), "--name", "^Kelvra - Lapmira"});
        if (r.output.find("X Error") == std::string::npos)
            return r.exitCode == 0 ? r.output : std::string();
        std::this_thread::sleep_for(50ms);
    }
    return std::string();
}

// The program's debug log (UTF-16) as narrow text, for finding its ASCII lines.
std::string debugLogOf(const std::string& home)
{
    const std::string log = testenv::readAll(home + "/Documents/Lapmira/racing_debug.log");
    std::string text;
    for (size_t i = 0; i + 1 < log.size(); i += 2)
        text += log[i + 1] == 0 ? log[i] : '?';
    return text;
}

// Every window of the program with its title and map state, for a failure's message.
std::string windowsOf(int pid)
{
    return testenv::runProcess({"sh", "-c",
                                "for w in $(xdotool search --all --pid " + std::to_string(pid) +
                                    " --name .); do echo \"$w $(xdotool getwindowname $w) "
                                    "$(xwininfo -id $w | grep 'Map State')\"; done"})
        .output;
}

bool isRunning(int pid)
{
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

// Ends the started processes however the test ends.
struct Processes
{
    std::vector<int> pids;
    ~Processes()
    {
        for (int pid : pids)
        {
            if (pid > 0 && isRunning(pid))
            {
                kill(pid, SIGTERM);
                testenv::waitProcess(pid, 15000);
            }
        }
    }
    int add(int pid)
    {
        pids.push_back(pid);
        return pid;
    }
};

bool endsCleanly(int pid)
{
    kill(pid, SIGTERM);
    return testenv::waitProcess(pid, 15000) == 0;
}
} // namespace

TEST(ProgramStartup, ASecondStartOnTheSameWorkspaceBringsTheFirstWindowBackAndEnds)
{
    Processes procs;
    // No documents folder: the workspace goes into the home folder.
    const std::string home = testenv::makeTempDir("same");
    const int first = procs.add(startProgram(home));
    ASSERT_GT(first, 0);
    ASSERT_TRUE(testenv::pollUntil([&] { return !mainWindowOf(first).empty(); }, 60s));
    // The window shows before the start has ended; a minimise in between would race with it.
    ASSERT_TRUE(testenv::pollUntil(
        [&] { return debugLogOf(home).find("[InitInstance] -----") != std::string::npos; }, 60s));
    std::string window;
    ASSERT_TRUE(testenv::pollUntil([&] { return !(window = mainWindowOf(first)).empty(); }, 10s));

    // Minimised as a window manager does it: the window is unmapped.
    testenv::runProcess({"xdotool", "windowunmap", "--sync", window.substr(0, window.find('\n'))});
    ASSERT_TRUE(testenv::pollUntil([&] { return mainWindowOf(first).empty(); }, 10s))
        << "still shown after the unmap of " << window << windowsOf(first);

    const int second = procs.add(startProgram(home));
    ASSERT_GT(second, 0);
    // Generous waits: under a full parallel test run a start can take seconds before it asks.
    EXPECT_EQ(testenv::waitProcess(second, 30000), 0) << "the second start did not end with 0";
    EXPECT_TRUE(testenv::pollUntil([&] { return mainWindowOf(first) == window; }, 30s))
        << "the first window was not mapped again";
    EXPECT_TRUE(isRunning(first));

    EXPECT_TRUE(fs::is_directory(home + "/Lapmira_Workspace/sessions"));
    const std::string text = debugLogOf(home);
    EXPECT_NE(text.find("[InitInstance] +++++"), std::string::npos);
    EXPECT_NE(text.find("[InitInstance] set max active frame ... [done]"), std::string::npos);
    EXPECT_TRUE(endsCleanly(first));
}

TEST(ProgramStartup, StartsOnAnotherWorkspaceBesideTheFirst)
{
    Processes procs;
    const int first = procs.add(startProgram(testenv::makeTempDir("one")));
    const int second = procs.add(startProgram(testenv::makeTempDir("two")));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(testenv::pollUntil([&] { return !mainWindowOf(first).empty(); }, 60s));
    EXPECT_TRUE(testenv::pollUntil([&] { return !mainWindowOf(second).empty(); }, 60s));
    EXPECT_TRUE(endsCleanly(first));
    EXPECT_TRUE(endsCleanly(second));
}

TEST(ProgramStartup, ARestartedStartWaitsUntilTheEndingInstanceHasGone)
{
    Processes procs;
    const std::string lock = CNamedLock(kRestartLockName).path();
    // The ending instance: holds the lock until told to stop (or two minutes have passed).
    const std::string stop = testenv::makeTempDir("holder") + "/stop";
    const int holder = procs.add(testenv::startProcess(
        {"flock", lock, "sh", "-c",
         "i=0; while [ ! -e '" + stop + "' ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done"}));
    ASSERT_TRUE(testenv::pollUntil(
        [&] {
            return testenv::runProcess({"flock", "-n", lock, "true"}).exitCode != 0;
        },
        10s));

    const int program = procs.add(startProgram(testenv::makeTempDir("restart"), {"x--Restartx"}));
    ASSERT_GT(program, 0);
    // While the lock is held nothing shows, however long that takes.
    EXPECT_FALSE(testenv::pollUntil([&] { return !mainWindowOf(program).empty(); }, 3s));
    EXPECT_TRUE(isRunning(program));

    testenv::writeFile(stop, "");
    EXPECT_EQ(testenv::waitProcess(holder, 10000), 0);
    EXPECT_TRUE(testenv::pollUntil([&] { return !mainWindowOf(program).empty(); }, 60s));
    EXPECT_TRUE(endsCleanly(program));
}
