/*
 * Starts a command-line program with posix_spawnp, collects its standard output through a pipe and
 * waits for its exit. One deadline covers both phases, the reading and the waiting; when it
 * passes, the whole process group is killed. The pipe and the process belong to a single run()
 * call, and the object itself keeps only the tool and the limit.
 */
#include "ExifToolRunner.h"

#include "Platform/ChildOutput.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

CExifToolRunner::CExifToolRunner(const CString& tool, std::chrono::milliseconds limit)
    : m_strTool(tool), m_limit(limit)
{}

bool CExifToolRunner::run(const std::vector<CString>& options, const std::vector<CString>& paths,
                          const CString& workFolder, std::string* output) const
{
    std::vector<std::string> all{plat::wideToUtf8(m_strTool.str())};
    for (const CString& o : options)
        all.push_back(plat::wideToUtf8(o.str()));
    all.emplace_back("--");
    for (const CString& p : paths)
        all.push_back(plat::wideToUtf8(p.str()));
    // These pointers refer to the strings in `all`, which must not grow or change until the spawn
    // is done.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps the pipe's own descriptors out of the tool; the copy made on descriptor
    // 1 stays open there.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string folder = plat::wideToUtf8(workFolder.str());
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's pid the group's id, which is what the kill(-pid) below relies on.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    if (spawned != 0)
    {
        ::close(out[0]);
        return false;
    }

    // The pipe ends when the tool and every child it left holding its output have ended.
    std::string text;
    // A steady clock is used so that setting the system time cannot stretch or cut the limit.
    const auto deadline = std::chrono::steady_clock::now() + m_limit;
    bool timedOut = !plat::readChildOutput(out[0], deadline, text);
    ::close(out[0]);
    // A tool that closed its output may still be running: it gets the rest of the limit.
    int status = 0;
    while (!timedOut)
    {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            timedOut = true;
        else if (done == 0)
            ::usleep(5000);
    }
    if (timedOut)
    {
        ::kill(-pid, SIGKILL);
        // The killed tool must still be waited for, or it would remain as a zombie.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {}
    }
    // The text is handed over after a failure or timeout too, so it may be incomplete when the
    // result is false.
    if (output)
        *output = std::move(text);
    return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
