#include "SingleInstance.h"

#include "GuiServices.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
const char kRequest[] = "raise\n";
const char kAnswer[] = "ok\n";
const char kClosingAnswer[] = "closing\n";
// The lock and socket beside a workspace, in the folder that holds it: "." + the workspace's
// name + these.
const char kWorkspaceLockSuffix[] = ".lapmira-instance";
const char kWorkspaceSocketSuffix[] = ".lapmira-instance.sock";

// Window titles hold whole paths: a hash keeps the lock and socket names short enough for a
// file name and a socket address.
std::string nameHash(const std::wstring& text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : plat::wideToUtf8(text))
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool peerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

bool fillAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The workspace's path with every symbolic link and ".." resolved, trailing slashes dropped:
// each path to one folder gives the same lock. A workspace not made yet is its nearest existing
// folder's real path and the rest as given.
std::string realWorkspacePath(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::string rest;
    for (std::string head = path; !head.empty();)
    {
        if (char* real = ::realpath(head.c_str(), nullptr))
        {
            std::string out(real);
            std::free(real);
            if (!rest.empty())
                out += (out == "/" ? "" : "/") + rest;
            return out;
        }
        const size_t slash = head.rfind('/');
        if (slash == std::string::npos || slash == 0)
            break;
        rest = head.substr(slash + 1) + (rest.empty() ? "" : "/" + rest);
        head.erase(slash);
    }
    return path;
}

// Reads up to `size` bytes or until a line end, waiting at most timeoutMs in all.
std::string readLine(int fd, size_t size, int timeoutMs)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text.size() < size && (text.empty() || text.back() != '\n'))
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char c;
        if (::read(fd, &c, 1) != 1)
            break;
        text += c;
    }
    return text;
}
} // namespace

CSingleInstance::CSingleInstance(const std::wstring& title, const std::wstring& workspace)
    : m_pTitleLock(std::make_unique<CNamedLock>(title))
{
    // Beside the workspace: a second start finds the first whatever its runtime folder, and the
    // start-up recovery of one never runs on a workspace another instance is writing. The
    // workspace itself may not exist yet (a first start makes it later).
    const std::string path = realWorkspacePath(plat::wideToUtf8(workspace));
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash + 1 < path.size())
    {
        const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        const std::string name = "." + path.substr(slash + 1);
        if (plat::ensureFolder(folder))
        {
            m_pWindowLock =
                std::make_unique<CNamedLock>(folder, plat::utf8ToWide(name + kWorkspaceLockSuffix));
            m_socketFolder = folder;
            m_socketPath = (folder == "/" ? "" : folder) + "/" + name + kWorkspaceSocketSuffix;
            return;
        }
    }
    const std::string dir = plat::runtimeFolder() + "/Lapmira-locks";
    plat::ensureFolder(dir);
    const std::string key = nameHash(title + L" (" + plat::utf8ToWide(path) + L")");
    m_pWindowLock = std::make_unique<CNamedLock>(L"Lapmira-window-" + plat::utf8ToWide(key));
    m_socketFolder = dir;
    m_socketPath = dir + "/" + key + ".sock";
}

CSingleInstance::~CSingleInstance()
{
    close();
}

const std::string& CSingleInstance::lockPath() const
{
    return m_pWindowLock->path();
}

int CSingleInstance::lockError() const
{
    return m_pWindowLock->error();
}

CSingleInstance::Result CSingleInstance::check(int answerTimeoutMs, int closingWaitMs,
                                               const std::function<bool()>& waitMore)
{
    m_bTitleWasTaken = !m_pTitleLock->tryLock();
    for (;;)
    {
        if (m_pWindowLock->tryLock())
            break;
        if (m_pWindowLock->error() != 0)
            return Result::kCannotLock;
        switch (askToRaise(answerTimeoutMs))
        {
        case Answer::kRaised:
            return Result::kRaisedOther;
        case Answer::kClosing:
            // The holder lets the lock go when its process ends.
            if (!m_pWindowLock->lock(closingWaitMs))
                return m_pWindowLock->error() != 0 ? Result::kCannotLock : Result::kStillClosing;
            break;
        case Answer::kNone:
            // The lock is held, so an instance runs on this workspace: silence never makes this
            // one the first. It may end (the lock comes free) or answer at the next try.
            if (waitMore && waitMore())
                continue;
            return Result::kNoAnswer;
        }
        break;
    }
    if (m_bTitleWasTaken)
        m_bTitleWasTaken = !m_pTitleLock->tryLock();
    return Result::kFirst;
}

bool CSingleInstance::withAddress(const std::function<bool(const sockaddr_un&)>& use) const
{
    sockaddr_un addr;
    if (fillAddress(m_socketPath, addr))
        return use(addr);
    // A deep workspace: its folder through this process's descriptor of it.
    const int dir = ::open(m_socketFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const std::string name = m_socketPath.substr(m_socketPath.rfind('/') + 1);
    const bool ok = fillAddress("/proc/self/fd/" + std::to_string(dir) + "/" + name, addr) && use(addr);
    ::close(dir);
    return ok;
}

CSingleInstance::Answer CSingleInstance::askToRaise(int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return Answer::kNone;
        // The holder may still be on its way to listening: try again until the bound.
        if (withAddress([fd](const sockaddr_un& addr) {
                return ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
            }))
        {
            Answer answer = Answer::kNone;
            if (peerIsSameUser(fd) && ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) > 0)
            {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                const std::string line =
                    readLine(fd, sizeof kClosingAnswer, std::max<int>(static_cast<int>(left.count()), 100));
                if (line == kAnswer)
                    answer = Answer::kRaised;
                else if (line == kClosingAnswer)
                    answer = Answer::kClosing;
            }
            ::close(fd);
            return answer;
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline)
            return Answer::kNone;
        ::usleep(50 * 1000);
    }
}

bool CSingleInstance::listen(std::function<void()> onRaise)
{
    if (!m_pWindowLock->isHeld() || m_listenFd >= 0)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A socket file left by an instance that ended without tidying up; holding the window lock
    // means nobody else answers on it.
    ::unlink(m_socketPath.c_str());
    const mode_t oldMask = ::umask(077);
    const bool bound = withAddress([fd](const sockaddr_un& addr) {
        return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    });
    ::umask(oldMask);
    if (!bound || ::listen(fd, 4) != 0)
    {
        ::close(fd);
        return false;
    }
    m_stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (m_stopFd < 0)
    {
        ::close(fd);
        ::unlink(m_socketPath.c_str());
        return false;
    }
    m_listenFd = fd;
    m_onRaise = std::move(onRaise);
    m_thread = guardedThread("CSingleInstance::serve", [this] { serve(); });
    return true;
}

void CSingleInstance::serve()
{
    for (;;)
    {
        pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents)
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        if (peerIsSameUser(client) && readLine(client, sizeof kRequest, 1000) == kRequest)
        {
            if (m_bClosing)
            {
                ::send(client, kClosingAnswer, sizeof kClosingAnswer - 1, MSG_NOSIGNAL);
            }
            else
            {
                if (m_onRaise)
                    m_onRaise();
                ::send(client, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
            }
        }
        ::close(client);
    }
}

void CSingleInstance::close()
{
    if (m_thread.joinable())
    {
        const uint64_t one = 1;
        if (::write(m_stopFd, &one, sizeof one) < 0)
        {
            // The thread then ends with the process.
        }
        m_thread.join();
    }
    if (m_listenFd >= 0)
    {
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(m_socketPath.c_str());
    }
    if (m_stopFd >= 0)
    {
        ::close(m_stopFd);
        m_stopFd = -1;
    }
    m_pWindowLock->unlock();
    m_pTitleLock->unlock();
}
