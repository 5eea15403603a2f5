/*
 * Runs a scripted FTP conversation over real sockets. The constructor opens a listening socket and
 * a wake pipe and starts a thread on run(), which accepts a control connection and hands it to
 * serve() until that session ends. serve() cuts the byte stream into command lines, records them
 * and answers from the in-memory file map; a transfer uses the data channel that an earlier
 * command set up. The file map and command list are shared with the test's threads under m_mutex.
 * One byte in the wake pipe ends the polls, which lets the destructor join the thread.
 */
#include "support/LoopbackFtpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace testenv
{
namespace
{
// Limits each single wait for command bytes or for a data connection, in milliseconds; the wait
// for a new control connection in run() has no limit.
constexpr int kWaitMs = 10000;

// The port stays 0 in the bind, so the system picks a free one, and getsockname reads back which.
// Returns -1 on failure and leaves *port untouched.
int listenOnLoopback(int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    {
        ::close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// Waits for fd to become readable; false on timeout or when the wake pipe fired.
bool waitReadable(int fd, int wake)
{
    // Hang-up and error count as readable, so that the caller's next recv or accept reports them.
    // The wake byte is never read out, so once written it ends every later wait as well.
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    return ::poll(p, 2, kWaitMs) > 0 && !(p[1].revents & POLLIN) &&
           (p[0].revents & (POLLIN | POLLHUP | POLLERR));
}

int acceptOn(int listenFd, int wake)
{
    if (!waitReadable(listenFd, wake))
        return -1;
    return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a peer that has closed
// into a failed send instead of a SIGPIPE that would end the test process. Empty data succeeds
// without a call.
bool sendAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Resetting to -1 makes a repeated call harmless, which serve() relies on when its exit paths
// close `passive` again.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The port of an active-mode request for 127.0.0.1: "|1|127.0.0.1|port|" (EPRT) or
// "127,0,0,1,p1,p2" (PORT); 0 for anything else, other hosts included.
int activePort(const std::string& verb, const std::string& arg)
{
    if (verb == "EPRT")
    {
        char delim = arg.empty() ? '|' : arg[0];
        std::vector<std::string> parts;
        size_t start = 1;
        for (size_t i = 1; i < arg.size(); ++i)
            if (arg[i] == delim)
            {
                parts.push_back(arg.substr(start, i - start));
                start = i + 1;
            }
        if (parts.size() != 3 || parts[0] != "1" || parts[1] != "127.0.0.1")
            return 0;
        return std::atoi(parts[2].c_str());
    }
    int h[4], p[2];
    if (std::sscanf(arg.c_str(), "%d,%d,%d,%d,%d,%d", &h[0], &h[1], &h[2], &h[3], &p[0], &p[1]) != 6 ||
        h[0] != 127 || h[1] != 0 || h[2] != 0 || h[3] != 1)
        return 0;
    // The port comes high byte first: 19,137 is 19 * 256 + 137 = 5001.
    return p[0] * 256 + p[1];
}
} // namespace

LoopbackFtpServer::LoopbackFtpServer(std::string user, std::string password)
    : m_user(std::move(user)), m_password(std::move(password))
{
    // The socket listens and the pipe exists before the thread starts, because run() uses both at
    // once. A client may connect as soon as the constructor returns.
    m_nListen = listenOnLoopback(&m_nPort);
    if (m_nListen < 0 || ::pipe2(m_nWake, O_CLOEXEC) != 0)
        throw std::runtime_error("loopback FTP server cannot listen");
    m_thread = std::thread([this] { run(); });
}

LoopbackFtpServer::~LoopbackFtpServer()
{
    // The order matters: wake the thread, join it, and only then close the descriptors it polls.
    const char stop = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_nWake[1], &stop, 1);
    m_thread.join();
    closeFd(m_nListen);
    closeFd(m_nWake[0]);
    closeFd(m_nWake[1]);
}

void LoopbackFtpServer::addFile(const std::string& path, const std::string& content)
{
    // May be called while a session is running; an existing path gets the new content.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[path] = content;
}

std::string LoopbackFtpServer::url(const std::string& path) const
{
    return "ftp://127.0.0.1:" + std::to_string(m_nPort) + path;
}

std::vector<std::string> LoopbackFtpServer::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

void LoopbackFtpServer::run()
{
    for (;;)
    {
        pollfd p[2] = {{m_nListen, POLLIN, 0}, {m_nWake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 || (p[1].revents & POLLIN))
            return;
        const int control = ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept just leads back to the poll.
        if (control >= 0)
        {
            serve(control);
            ::close(control);
        }
    }
}

void LoopbackFtpServer::serve(int control)
{
    // Bytes received but not yet handled. A command may arrive in pieces, or several in one recv;
    // the rest stays here for the next round.
    std::string pending;
    std::string cwd = "/";
    bool loggedIn = false;
    std::string user;
    // At most one of `passive` (a listening socket) and `activeTo` (the client's port) is set,
    // since each command that sets one clears the other.
    int passive = -1;
    int activeTo = 0;
    auto reply = [&](const std::string& text) { return sendAll(control, text + "\r\n"); };
    // With cwd "/data", "a.bin" becomes "/data/a.bin" and "/data/" becomes "/data". "." and ".."
    // are not interpreted.
    auto resolve = [&](const std::string& arg) {
        std::string p = arg.empty() || arg[0] != '/' ? (cwd == "/" ? "/" : cwd + "/") + arg : arg;
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        return p;
    };
    auto findFile = [&](const std::string& path, std::string& content) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_files.find(path);
        if (it == m_files.end())
            return false;
        // Copied out so that the mutex is not held during a transfer.
        content = it->second;
        return true;
    };
    // Folders exist only as prefixes of file paths: "/logs/a.bin" makes "/logs" a folder. The
    // added slash keeps "/log" from matching.
    auto isFolder = [&](const std::string& path) {
        if (path == "/")
            return true;
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::any_of(m_files.begin(), m_files.end(),
                           [&](const auto& f) { return f.first.rfind(path + "/", 0) == 0; });
    };

    if (!reply("220 loopback FTP ready"))
        return;
    for (;;)
    {
        size_t eol;
        while ((eol = pending.find('\n')) == std::string::npos)
        {
            if (!waitReadable(control, m_nWake[0]))
            {
                closeFd(passive);
                return;
            }
            char buf[512];
            const ssize_t n = ::recv(control, buf, sizeof buf, 0);
            if (n <= 0)
            {
                closeFd(passive);
                return;
            }
            pending.append(buf, static_cast<size_t>(n));
        }
        std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t space = line.find(' ');
        std::string verb = line.substr(0, space);
        std::transform(verb.begin(), verb.end(), verb.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
        {
            // Recorded before the reply goes out, so a client that has its answer finds the
            // command in commands().
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands.push_back(verb == "PASS" ? "PASS ****" : line);
        }

        bool ok = true;
        if (verb == "QUIT")
        {
            reply("221 bye");
            break;
        }
        else if (verb == "USER")
        {
            user = arg;
            loggedIn = false;
            ok = reply("331 password please");
        }
        else if (verb == "PASS")
        {
            // The user name is checked only here, so a wrong one and a wrong password look alike.
            loggedIn = !user.empty() && user == m_user && arg == m_password;
            ok = reply(loggedIn ? "230 logged in" : "530 login incorrect");
        }
        else if (!loggedIn)
            ok = reply("530 please log in");
        else if (verb == "PWD")
            ok = reply("257 \"" + cwd + "\" is the current directory");
        else if (verb == "CWD")
        {
            const std::string dir = resolve(arg);
            if (isFolder(dir))
            {
                cwd = dir;
                ok = reply("250 directory changed");
            }
            else
                ok = reply("550 no such directory");
        }
        else if (verb == "TYPE")
            ok = reply(arg == "I" ? "200 binary" : "504 only binary");
        else if (verb == "EPSV" || verb == "PASV")
        {
            // Each request gets a fresh listener and drops the previous one. PASV splits the port
            // into two bytes: 50000 is sent as 195,80.
            closeFd(passive);
            activeTo = 0;
            int port = 0;
            passive = listenOnLoopback(&port);
            if (passive < 0)
                ok = reply("425 cannot open a data port");
            else if (verb == "EPSV")
                ok = reply("229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
            else
                ok = reply("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
                           std::to_string(port % 256) + ")");
        }
        else if (verb == "EPRT" || verb == "PORT")
        {
            closeFd(passive);
            activeTo = activePort(verb, arg);
            ok = reply(activeTo > 0 ? "200 active mode" : "500 only 127.0.0.1");
        }
        else if (verb == "SIZE")
        {
            std::string content;
            ok = reply(findFile(resolve(arg), content) ? "213 " + std::to_string(content.size())
                                                       : "550 no such file");
        }
        else if (verb == "RETR")
        {
            std::string content;
            if (!findFile(resolve(arg), content))
                ok = reply("550 no such file");
            else if (passive < 0 && activeTo == 0)
                ok = reply("425 use EPSV, PASV, EPRT or PORT first");
            else
            {
                ok = reply("150 opening binary data connection");
                // A passive client may connect before this accept; the listener's queue holds the
                // connection until then.
                int data = passive >= 0 ? acceptOn(passive, m_nWake[0]) : connectLoopback(activeTo);
                // The channel serves one transfer, so the next RETR needs a new EPSV, PASV, EPRT
                // or PORT.
                closeFd(passive);
                activeTo = 0;
                const bool sent = data >= 0 && sendAll(data, content);
                // Closing the data connection is what marks the end of the file for the client, so
                // it comes before the 226 reply.
                closeFd(data);
                ok = ok && reply(sent ? "226 transfer complete" : "425 no data connection");
            }
        }
        else
            ok = reply(space == std::string::npos && verb.empty() ? "500 syntax error"
                                                                  : "502 not implemented");
        // A reply that could not be sent ends the session.
        if (!ok)
            break;
    }
    closeFd(passive);
}
} // namespace testenv
