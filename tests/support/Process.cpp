#include "support/Process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testenv
{
namespace
{
std::vector<char*> toArgv(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    for (const auto& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& unsetVars,
                         std::chrono::milliseconds limit)
{
    ProcessResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    pid_t pid = fork();
    if (pid == 0)
    {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        for (const auto& v : unsetVars)
            unsetenv(v.c_str());
        auto args = toArgv(argv);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool killed = false;
    char buf[4096];
    for (;;)
    {
        if (limit > std::chrono::milliseconds::zero())
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fds[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0)
            {
                // Still running at its limit (its output may be held by a child of its own).
                kill(pid, SIGKILL);
                killed = true;
                break;
            }
        }
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.output.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (killed)
        return result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

int startProcess(const std::vector<std::string>& argv)
{
    return startProcess(argv, std::string());
}

int startProcess(const std::vector<std::string>& argv, const std::string& outputFile)
{
    // Made before the fork: the child only duplicates descriptors and starts the program.
    const int output =
        outputFile.empty() ? -1 : open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (!outputFile.empty() && output < 0)
        return -1;
    auto args = toArgv(argv);
    pid_t pid = fork();
    if (pid == 0)
    {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        if (output >= 0)
        {
            dup2(output, 1);
            dup2(output, 2);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    if (output >= 0)
        close(output);
    return pid;
}

int waitProcess(int pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0 || std::chrono::steady_clock::now() >= deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
}
