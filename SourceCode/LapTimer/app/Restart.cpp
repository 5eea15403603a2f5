#include "Restart.h"

#include "Platform/NamedLock.h"

#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <unistd.h>
#include <vector>

extern char** environ;

const wchar_t* const kRestartLockName = L"KAVA_CKQCKFP-EAAYZ_CXUL";
const wchar_t* const kRestartSwitch = L"--Restart";

namespace
{
std::atomic<bool> g_bRestartRequested{false};

std::mutex& restartMutex()
{
    static std::mutex m;
    return m;
}

// This instance's hold on the restart lock; null when it holds none.
CNamedLock* g_pRestartLock = nullptr;

std::string& restartProgram()
{
    static std::string path;
    return path;
}

std::string ownProgramPath()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return std::string(buf, static_cast<size_t>(n));
}
} // namespace

bool isRestartLaunch(const CString& cmdLine)
{
    return cmdLine.str().find(kRestartSwitch) != std::wstring::npos;
}

void waitRestartMutex()
{
    CNamedLock lock(kRestartLockName);
    lock.lock(-1);
    lock.unlock();
}

void closeRestartMutex()
{
    std::lock_guard guard(restartMutex());
    // Deliberately not unlocked or closed: the descriptor (close-on-exec, so no child shares
    // it) keeps the lock until the kernel closes it with the ending process.
    g_pRestartLock = nullptr;
}

bool restartApplication()
{
    std::lock_guard guard(restartMutex());
    auto lock = std::make_unique<CNamedLock>(kRestartLockName);
    if (!lock->tryLock())
    {
        // Another instance is handing over already: let it finish, then give up.
        lock->lock(-1);
        return false;
    }
    g_pRestartLock = lock.get();

    const std::string self = ownProgramPath();
    const std::string program = restartProgram().empty() ? std::string("/proc/self/exe") : restartProgram();
    std::string arg0 = restartProgram().empty() ? (self.empty() ? program : self) : program;
    std::string arg1 = "--Restart";
    std::vector<char*> argv{arg0.data(), arg1.data(), nullptr};

    // The new process inherits nothing but the standard streams.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
    {
        // Nobody waits for this instance: let go, so a later attempt does not wait for itself.
        g_pRestartLock = nullptr;
        return false;
    }
    // Held for the rest of the process: closing lets go of the pointer, never of the lock.
    static_cast<void>(lock.release());
    return true;
}

void setRestartRequested(bool restart)
{
    g_bRestartRequested = restart;
}

bool isRestartRequested()
{
    return g_bRestartRequested;
}

void setRestartProgram(const std::string& path)
{
    std::lock_guard guard(restartMutex());
    restartProgram() = path;
}
