#include "SingleInstance.h"

#include "Platform/Utf.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>

namespace
{
using Result = CSingleInstance::Result;

std::wstring uniqueTitle(const char* what)
{
    return L"Single instance test " + std::to_wstring(::getpid()) + L" " +
           std::wstring(what, what + std::strlen(what));
}

// A workspace folder in the test's home, the same for every call with that name.
std::wstring workspace(const std::string& name)
{
    return plat::utf8ToWide(testenv::tempHome() + "/workspaces/" + name);
}

TEST(StartupSingleInstance, SameWorkspaceRaisesTheRunningOneOtherWorkspaceGoesOn)
{
    const std::wstring title = uniqueTitle("raise");
    std::atomic<int> raised{0};
    CSingleInstance first(title, workspace("Lapmira_Workspace"));
    ASSERT_EQ(first.check(1000), Result::kFirst);
    EXPECT_FALSE(first.titleWasTaken());
    ASSERT_TRUE(first.listen([&] { ++raised; }));

    CSingleInstance second(title, workspace("Lapmira_Workspace"));
    EXPECT_EQ(second.check(5000), Result::kRaisedOther);
    EXPECT_EQ(raised, 1);

    CSingleInstance other(title, workspace("Other Workspace"));
    EXPECT_EQ(other.check(5000), Result::kFirst);
    EXPECT_TRUE(other.titleWasTaken());
    EXPECT_EQ(raised, 1);
    ASSERT_TRUE(other.listen([] {}));

    // Once the first has gone, the other workspace's instance is still found.
    first.close();
    CSingleInstance later(title, workspace("Other Workspace"));
    EXPECT_EQ(later.check(5000), Result::kRaisedOther);
}

TEST(StartupSingleInstance, AStaleSocketIsReplacedAndASilentHolderIsNotWaitedForLong)
{
    const std::wstring title = uniqueTitle("stale");
    {
        CSingleInstance crashed(title, workspace("ws"));
        ASSERT_EQ(crashed.check(1000), Result::kFirst);
        // What an instance that died leaves behind: the socket file, no listener.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, crashed.socketPath().c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);

        // Holding the workspace without answering, and nobody to ask about waiting: the next
        // start does not go on.
        CSingleInstance next(title, workspace("ws"));
        EXPECT_EQ(next.check(300), Result::kNoAnswer);
    }
    std::atomic<int> raised{0};
    CSingleInstance fresh(title, workspace("ws"));
    ASSERT_EQ(fresh.check(1000), Result::kFirst);
    ASSERT_TRUE(fresh.listen([&] { ++raised; }));
    CSingleInstance second(title, workspace("ws"));
    EXPECT_EQ(second.check(5000), Result::kRaisedOther);
    EXPECT_EQ(raised, 1);
}
// The socket of an instance that holds the workspace but does not run (stopped): connections
// queue on it, none is answered.
int stoppedListener(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An instance holds the workspace and does not answer: silence never makes a start the first.
// The user is asked each time; declining gives kNoAnswer; waiting goes on until the holder
// answers (the start hands over) or ends (the start takes the workspace).
TEST(StartupSingleInstance, ASilentHolderIsNeverTakenForNoneAndIsWaitedForOnlyWhenTheUserSays)
{
    const std::wstring title = uniqueTitle("silent");
    auto holder = std::make_unique<CSingleInstance>(title, workspace("ws"));
    ASSERT_EQ(holder->check(1000), Result::kFirst);
    int silent = stoppedListener(holder->socketPath());
    ASSERT_GE(silent, 0);

    int asked = 0;
    CSingleInstance declined(title, workspace("ws"));
    EXPECT_EQ(declined.check(200, 1000, [&] { return ++asked, false; }), Result::kNoAnswer);
    EXPECT_EQ(asked, 1);

    // Waited for; asked again while it stays silent; then it answers.
    std::atomic<int> raised{0};
    asked = 0;
    CSingleInstance waiting(title, workspace("ws"));
    EXPECT_EQ(waiting.check(200, 1000,
                            [&] {
                                if (++asked == 2)
                                {
                                    ::close(silent);
                                    silent = -1;
                                    holder->close();
                                    EXPECT_EQ(holder->check(1000), Result::kFirst);
                                    EXPECT_TRUE(holder->listen([&] { ++raised; }));
                                }
                                return true;
                            }),
              Result::kRaisedOther);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(raised, 1);

    // Silent again, waited for, and it ends: the waiting start takes the workspace.
    holder->close();
    ASSERT_EQ(holder->check(1000), Result::kFirst);
    silent = stoppedListener(holder->socketPath());
    ASSERT_GE(silent, 0);
    CSingleInstance taker(title, workspace("ws"));
    EXPECT_EQ(taker.check(200, 1000,
                          [&] {
                              holder.reset();
                              return true;
                          }),
              Result::kFirst);
    ::close(silent);
}

TEST(StartupSingleInstance, AStartWhileTheRunningOneClosesWaitsForItToEnd)
{
    const std::wstring title = uniqueTitle("closing");
    std::atomic<int> raised{0};
    auto closing = std::make_unique<CSingleInstance>(title, workspace("ws"));
    ASSERT_EQ(closing->check(1000), Result::kFirst);
    ASSERT_TRUE(closing->listen([&] { ++raised; }));
    closing->markClosing();

    // It never ends within the wait: the new start gives up and says so.
    CSingleInstance impatient(title, workspace("ws"));
    EXPECT_EQ(impatient.check(1000, 200), Result::kStillClosing);

    // It ends while the new start waits: that start goes on and takes over the workspace.
    std::thread ending([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        closing->close();
    });
    CSingleInstance next(title, workspace("ws"));
    EXPECT_EQ(next.check(1000, 10000), Result::kFirst);
    ending.join();
    EXPECT_EQ(raised, 0) << "a closing window is never asked to come forward";
    ASSERT_TRUE(next.listen([&] { ++raised; }));
    CSingleInstance third(title, workspace("ws"));
    EXPECT_EQ(third.check(5000), Result::kRaisedOther);
    EXPECT_EQ(raised, 1);
}
} // namespace

// The workspace's lock and socket live in its folder: a start from another environment (another
// runtime folder, or none) finds the instance on it, and so does one on a workspace whose path is
// too long for a socket address.
TEST(StartupSingleInstance, AStartFromAnotherEnvironmentFindsTheInstanceOnItsWorkspace)
{
    const struct
    {
        const char* what;
        std::wstring workspace;
    } cases[] = {
        {"a workspace", workspace("shared")},
        {"a deep workspace", workspace(std::string(60, 'd') + "/" + std::string(60, 'e') + "/Lapmira_Workspace")},
    };
    for (const auto& c : cases)
    {
        const std::wstring title = uniqueTitle(c.what);
        std::atomic<int> raised{0};
        std::unique_ptr<CSingleInstance> first;
        {
            testenv::ScopedEnv runtime("XDG_RUNTIME_DIR", testenv::makeTempDir("run").c_str());
            first = std::make_unique<CSingleInstance>(title, c.workspace);
            ASSERT_EQ(first->check(1000), Result::kFirst) << c.what;
            ASSERT_TRUE(first->listen([&] { ++raised; })) << c.what;
        }
        testenv::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        CSingleInstance second(title, c.workspace);
        EXPECT_EQ(second.check(5000), Result::kRaisedOther) << c.what;
        EXPECT_EQ(raised, 1) << c.what;
    }
}
