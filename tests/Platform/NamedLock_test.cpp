#include "Platform/KnownFolders.h"
#include "Platform/NamedLock.h"

#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A child process that takes the lock, reports through a pipe, and then waits to be killed.
pid_t holdInChild(const std::wstring& name)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        CNamedLock lock(name);
        char ok = lock.tryLock() ? 'y' : 'n';
        (void)!write(fds[1], &ok, 1);
        for (;;)
            pause();
    }
    close(fds[1]);
    char ok = 0;
    (void)!read(fds[0], &ok, 1);
    close(fds[0]);
    if (ok != 'y')
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}
} // namespace

TEST(NamedLock, SecondHolderWaitsUntilTheFirstEndsEvenWhenKilled)
{
    const std::wstring name = L"Kelvra - Lapmira Version 3.99.830";
    pid_t child = holdInChild(name);
    ASSERT_GT(child, 0);

    CNamedLock mine(name);
    EXPECT_FALSE(mine.tryLock());
    EXPECT_FALSE(mine.lock(100));

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(mine.lock(2000));
    EXPECT_TRUE(mine.isHeld());
    mine.unlock();
    EXPECT_FALSE(mine.isHeld());
}

TEST(NamedLock, NamesStayInsideTheLockFolder)
{
    const std::string folder = plat::runtimeFolder() + "/Lapmira-locks/";
    for (const wchar_t* name : {L"../../etc/passwd", L"..", L"a/b\\c"})
    {
        CNamedLock lock(name);
        const std::string& p = lock.path();
        ASSERT_EQ(p.rfind(folder, 0), 0u) << p;
        EXPECT_EQ(p.find('/', folder.size()), std::string::npos) << p;
        EXPECT_NE(p, folder + "...lock");
        EXPECT_TRUE(lock.tryLock());
    }
}

// A lock file that cannot be made is no holder: the try says why, and a wait for ever ends at once
// instead of waiting for a holder there is none of. One held elsewhere says no error.
TEST(NamedLock, ALockFileThatCannotBeMadeSaysWhyAndIsNotWaitedFor)
{
    const std::string folder = testenv::makeTempDir("locks");
    testenv::writeFile(folder + "/not-a-folder", "");
    CNamedLock blocked(folder + "/not-a-folder", L"workspace");
    EXPECT_FALSE(blocked.tryLock());
    EXPECT_EQ(blocked.error(), ENOTDIR);
    EXPECT_FALSE(blocked.lock(-1));
    EXPECT_FALSE(blocked.isHeld());

    const std::wstring name = L"held elsewhere";
    const pid_t child = holdInChild(name);
    ASSERT_GT(child, 0);
    CNamedLock mine(name);
    EXPECT_FALSE(mine.tryLock());
    EXPECT_EQ(mine.error(), 0);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}
