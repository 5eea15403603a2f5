/*
 * Maps a name to a lock file and holds an flock on it, with m_fd at -1 while the lock isn't held.
 * lock() polls tryLock() and reads m_error to tell a failed open, which ends the wait, from a
 * refused lock, which is tried again. Unlocking leaves the file in place, so processes keep
 * meeting on the same one.
 */
#include "Platform/NamedLock.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace
{
// The name becomes one file name: nothing in it may reach another folder.
std::string lockFileName(const std::wstring& name)
{
    std::string file = plat::wideToUtf8(name);
    for (char& c : file)
    {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    }
    // An empty name gives "_.lock" and ".." gives "_...lock".
    if (file.empty() || file == "." || file == "..")
        file = "_" + file;
    return file + ".lock";
}
} // namespace

CNamedLock::CNamedLock(const std::wstring& name) : CNamedLock(plat::runtimeFolder() + "/Lapmira-locks", name)
{}

CNamedLock::CNamedLock(const std::string& folder, const std::wstring& name)
{
    plat::ensureFolder(folder);
    m_path = folder + "/" + lockFileName(name);
}

CNamedLock::~CNamedLock()
{
    unlock();
}

bool CNamedLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    // Close-on-exec matters: a started program that inherited the descriptor could keep the lock
    // held.
    int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        m_error = errno;
        return false;
    }
    m_error = 0;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool CNamedLock::lock(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (tryLock())
            return true;
        if (m_error != 0)
            return false;
        // Checked after a try, so a timeout of 0 still makes one.
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void CNamedLock::unlock()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
