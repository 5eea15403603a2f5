#include "SingleInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using Result = CSingleInstance::Result;

std::wstring uniqueTitle(const char* what)
{
    return L"Single instance test " + std::to_wstring(::getpid()) + L" " +
           std::wstring(what, what + std::strlen(what));
}

TEST(StartupSingleInstance, SameWorkspaceRaisesTheRunningOneOtherWorkspaceGoesOn)
{
    const std::wstring title = uniqueTitle("raise");
    std::atomic<int> raised{0};
    CSingleInstance first(title, L"/home/u/Documents/Lapmira_Workspace");
    ASSERT_EQ(first.check(1000), Result::kFirst);
    EXPECT_FALSE(first.titleWasTaken());
    ASSERT_TRUE(first.listen([&] { ++raised; }));

    CSingleInstance second(title, L"/home/u/Documents/Lapmira_Workspace");
    EXPECT_EQ(second.check(5000), Result::kRaisedOther);
    EXPECT_EQ(raised, 1);

    CSingleInstance other(title, L"/home/u/Other Workspace");
    EXPECT_EQ(other.check(5000), Result::kFirst);
    EXPECT_TRUE(other.titleWasTaken());
    EXPECT_EQ(raised, 1);
    ASSERT_TRUE(other.listen([] {}));

    // Once the first has gone, the other workspace's instance is still found.
    first.close();
    CSingleInstance later(title, L"/home/u/Other Workspace");
    EXPECT_EQ(later.check(5000), Result::kRaisedOther);
}

TEST(StartupSingleInstance, AStaleSocketIsReplacedAndASilentHolderIsNotWaitedForLong)
{
    const std::wstring title = uniqueTitle("stale");
    {
        CSingleInstance crashed(title, L"/ws");
        ASSERT_EQ(crashed.check(1000), Result::kFirst);
        // What an instance that died leaves behind: the socket file, no listener.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, crashed.socketPath().c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);

        // Holding the workspace without answering: the next start goes on after the bound.
        CSingleInstance next(title, L"/ws");
        EXPECT_EQ(next.check(300), Result::kNoAnswer);
    }
    std::atomic<int> raised{0};
    CSingleInstance fresh(title, L"/ws");
    ASSERT_EQ(fresh.check(1000), Result::kFirst);
    ASSERT_TRUE(fresh.listen([&] { ++raised; }));
    CSingleInstance second(title, L"/ws");
    EXPECT_EQ(second.check(5000), Result::kRaisedOther);
    EXPECT_EQ(raised, 1);
}
} // namespace
