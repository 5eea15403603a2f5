/*
 * Checks the handover from an ending instance to the one it starts, which is guarded by a named
 * lock. The other side is played by real processes: a shell script in place of the program, and
 * the flock command as a competing holder. Tests that call restartApplication() run in a process
 * of their own, because it can leave the lock held until that process ends. Results come back
 * through files, which the tests poll for.
 */
#include "Platform/NamedLock.h"
#include "Restart.h"
#include "support/Files.h"
#include "support/OwnProcess.h"
#include "support/Poll.h"
#include "support/Process.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Read when used: the runtime folder is the test's only once main has set it.
std::string lockPath()
{
    return CNamedLock(kRestartLockName).path();
}

// A stand-in for the program: writes what it got and saw into $OUT.
std::string writeProbeProgram()
{
    const std::string path = testenv::makeTempDir("probe") + "/probe.sh";
    // The text is written to a .part file and then renamed, so a test that sees $OUT can read it
    // complete. Descriptor 20 is the one the restart test opens on purpose.
    testenv::writeFile(path, "#!/bin/sh\n"
                             "{ echo \"arg:$1\"\n"
                             "  if flock -n \"$LOCK\" true; then echo lock:free; else echo lock:held; fi\n"
                             "  if [ -e /proc/$$/fd/20 ]; then echo fd:inherited; else echo fd:closed; fi\n"
                             "} > \"$OUT.part\" && mv \"$OUT.part\" \"$OUT\"\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Starts `flock <restart lock> sh -c <script>` and waits until it holds the lock.
int startLockHolder(const std::string& script)
{
    const int pid = testenv::startProcess({"flock", lockPath(), "sh", "-c", script});
    // flock -n fails at once if the lock is taken, so a nonzero exit code shows that the holder
    // has it.
    const bool held = testenv::pollUntil(
        [] {
            return testenv::runProcess({"flock", "-n", lockPath(), "true"}).exitCode != 0;
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(held);
    return pid;
}

TEST(StartupRestart, StartsTheProgramAgainWhileHoldingTheLockAndNothingElse)
{
    testenv::inOwnProcess([] {
        const std::string out = testenv::makeTempDir("out") + "/seen.txt";
        setenv("OUT", out.c_str(), 1);
        setenv("LOCK", lockPath().c_str(), 1);
        // A descriptor without close-on-exec that the new process must not get.
        const int fd = ::open("/dev/null", O_RDONLY);
        // dup2 leaves close-on-exec off on the copy, so it would pass to the new program unless
        // the restart closes it. The number is fixed because the script looks for exactly 20.
        ASSERT_GE(::dup2(fd, 20), 0);
        setRestartProgram(writeProbeProgram());

        EXPECT_TRUE(restartApplication());
        closeRestartMutex();
        ASSERT_TRUE(testenv::pollUntil([&] { return fs::exists(out); }, std::chrono::seconds(20)));
        // lock:held is expected although closeRestartMutex() was called before the output is
        // awaited.
        EXPECT_EQ(testenv::readAll(out), "arg:--Restart\nlock:held\nfd:closed\n");
    });
    // The lock went with the process that held it.
    EXPECT_EQ(testenv::runProcess({"flock", "-n", lockPath(), "true"}).exitCode, 0);
}

TEST(StartupRestart, AProgramThatCannotStartLeavesTheLockFree)
{
    testenv::inOwnProcess([] {
        setRestartProgram(testenv::makeTempDir("none") + "/missing-program");
        EXPECT_FALSE(restartApplication());
        // Asked from another process, since the question is whether others can take the lock.
        EXPECT_EQ(testenv::runProcess({"flock", "-n", lockPath(), "true"}).exitCode, 0);
        // A second attempt does not wait for this instance's own hold.
        const std::string out = testenv::makeTempDir("out") + "/seen.txt";
        setenv("OUT", out.c_str(), 1);
        setenv("LOCK", lockPath().c_str(), 1);
        setRestartProgram(writeProbeProgram());
        EXPECT_TRUE(restartApplication());
        closeRestartMutex();
        EXPECT_TRUE(testenv::pollUntil([&] { return fs::exists(out); }, std::chrono::seconds(20)));
    });
}

TEST(StartupRestart, GivesUpWhenAnotherInstanceIsHandingOver)
{
    testenv::inOwnProcess([] {
        const std::string done = testenv::makeTempDir("holder") + "/done";
        // The file is made just before the holder exits and frees the lock, so its presence shows
        // that the caller waited for the whole second.
        const int holder = startLockHolder("sleep 1; touch '" + done + "'");
        const std::string out = testenv::makeTempDir("out") + "/seen.txt";
        setenv("OUT", out.c_str(), 1);
        setRestartProgram(writeProbeProgram());
        // False even though the lock comes free in the end: the other instance has already done
        // the handover, and a second start would be one too many.
        EXPECT_FALSE(restartApplication());
        EXPECT_TRUE(fs::exists(done)) << "returned before the other instance let go";
        ::usleep(200 * 1000);
        EXPECT_FALSE(fs::exists(out)) << "a second program was started";
        EXPECT_EQ(testenv::waitProcess(holder, 10000), 0);
    });
}

TEST(StartupRestart, WaitsForTheEndingInstance)
{
    const std::string done = testenv::makeTempDir("holder") + "/done";
    const int holder = startLockHolder("sleep 1; touch '" + done + "'");
    // Runs in the test process itself, so it must let go of the lock again once the wait is over.
    waitRestartMutex();
    EXPECT_TRUE(fs::exists(done));
    EXPECT_EQ(testenv::waitProcess(holder, 10000), 0);
    // Nothing is held afterwards.
    EXPECT_EQ(testenv::runProcess({"flock", "-n", lockPath(), "true"}).exitCode, 0);
}

TEST(StartupRestart, TheRequestFlagIsProcessWide)
{
    EXPECT_FALSE(isRestartRequested());
    // Set on another thread to show that the flag is not kept per thread; join() makes sure it is
    // set before it is read.
    std::thread([] { setRestartRequested(true); }).join();
    EXPECT_TRUE(isRestartRequested());
    // Later tests in the same process must find the flag cleared.
    setRestartRequested(false);
}
} // namespace
