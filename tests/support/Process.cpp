#include "support/Process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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

// The test program's environment less `unset`.
std::vector<char*> environmentWithout(const std::vector<std::string>& unset)
{
    std::vector<char*> out;
    for (char** e = environ; *e; ++e)
    {
        bool dropped = false;
        for (const auto& name : unset)
            dropped = dropped || (std::string(*e).compare(0, name.size() + 1, name + "=") == 0);
        if (!dropped)
            out.push_back(*e);
    }
    out.push_back(nullptr);
    return out;
}

// Started without a copy of the test program: a window test program is large, and a path test
// starts a helper for every key it types, so a fork's copy of its pages cost more than the
// helpers' own work. -1 when it could not be started.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& unsetVars, int input, int output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input < 0)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output >= 0)
    {
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        posix_spawn_file_actions_adddup2(&actions, output, 2);
    }
    auto args = toArgv(argv);
    auto env = environmentWithout(unsetVars);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& unsetVars,
                         std::chrono::milliseconds limit)
{
    ProcessResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    // The pipe's ends are the child's output only: none of them stays open in a later helper.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    const pid_t pid = spawn(argv, unsetVars, 0, fds[1]);
    if (pid < 0)
    {
        close(fds[0]);
        close(fds[1]);
        result.exitCode = 127;
        return result;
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
    // Made here: the child only takes it as its output and starts the program.
    const int output =
        outputFile.empty() ? -1 : open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (!outputFile.empty() && output < 0)
        return -1;
    const pid_t pid = spawn(argv, {}, -1, output);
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
