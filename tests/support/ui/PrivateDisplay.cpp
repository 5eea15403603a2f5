#include "support/ui/PrivateDisplay.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv
{
namespace
{
pid_t g_server = -1;
pid_t g_owner = -1; // the process that started the server; a forked child leaves it alone

void putField(std::string& out, const std::string& field)
{
    out.push_back(static_cast<char>((field.size() >> 8) & 0xFF));
    out.push_back(static_cast<char>(field.size() & 0xFF));
    out += field;
}

// One Xauthority entry of the wild family with no address and no display number: the server
// loads its cookie, and the clients find it whatever display number the server picks.
bool writeCookie(const std::string& path)
{
    std::random_device random;
    std::string cookie;
    for (int i = 0; i < 16; ++i)
        cookie.push_back(static_cast<char>(random() & 0xFF));
    std::string entry("\xFF\xFF", 2);
    putField(entry, "");
    putField(entry, "");
    putField(entry, "MIT-MAGIC-COOKIE-1");
    putField(entry, cookie);

    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
    return close(fd) == 0 && ok;
}

std::string readLog(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the display number the server writes once it accepts connections. The bound is
// generous: a loaded machine can take seconds to compile the server's keymap.
bool readDisplayNumber(int fd, std::string& number, std::string& error)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (number.empty() || number.back() != '\n')
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            error = "Xvfb did not report its display in time";
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
        {
            error = std::string("waiting for Xvfb: ") + std::strerror(errno);
            return false;
        }
        if (ready == 0)
            continue;
        char buf[32];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            error = "Xvfb ended before it reported its display";
            return false;
        }
        number.append(buf, static_cast<size_t>(n));
    }
    number.pop_back();
    return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
}
} // namespace

bool startPrivateDisplay(const std::string& authFile, std::string& error)
{
    if (!writeCookie(authFile))
    {
        error = "cannot write the X cookie " + authFile;
        return false;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
    {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const std::string logFile = authFile + ".log";
    const std::string fdText = std::to_string(pipeFds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fdText.c_str(), "-auth", authFile.c_str(), "-nolisten",
                          "tcp",  "-noreset",   "-screen",      "0",     "1600x1000x24",   nullptr};

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
    {
        error = std::string("fork: ") + std::strerror(errno);
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (pid == 0)
    {
        // The server ends with the test program, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        const int devNull = open("/dev/null", O_RDWR);
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (devNull < 0 || log < 0 || dup2(devNull, 0) < 0 || dup2(devNull, 1) < 0 || dup2(log, 2) < 0)
            _exit(127);
        fcntl(pipeFds[1], F_SETFD, 0);
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    close(pipeFds[1]);
    g_server = pid;
    g_owner = parent;

    std::string number;
    const bool ok = readDisplayNumber(pipeFds[0], number, error);
    close(pipeFds[0]);
    if (!ok)
    {
        stopPrivateDisplay();
        if (error.empty())
            error = "Xvfb reported no display number";
        error += " (is Xvfb installed?) " + readLog(logFile);
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("XAUTHORITY", authFile.c_str(), 1);
    // A desktop session's Wayland display would win over DISPLAY.
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    // On a virtual server GL is the software rasterizer and its shader compiler, loaded and set up
    // by the toolkit and the browser of every window process (most of a short window test's CPU);
    // nothing the program shows is drawn with GL.
    setenv("GDK_GL", "disable", 1);
    return true;
}

void stopPrivateDisplay()
{
    if (g_server <= 0 || g_owner != getpid())
        return;
    kill(g_server, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i)
    {
        const pid_t r = waitpid(g_server, &status, WNOHANG);
        if (r == g_server || (r < 0 && errno != EINTR))
        {
            g_server = -1;
            return;
        }
        usleep(20 * 1000);
    }
    kill(g_server, SIGKILL);
    waitpid(g_server, &status, 0);
    g_server = -1;
}
} // namespace testenv
