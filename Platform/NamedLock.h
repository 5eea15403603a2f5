#pragma once
// A named lock between processes (the single-instance and restart hand-over locks): an
// flock on a file in the runtime folder, or in a folder of the caller's (a workspace's lock lives
// beside the workspace, where every start finds it whatever its environment). The kernel drops it
// when its holder ends, killed or not, so a crashed instance never blocks the next start.

#include <string>

class CNamedLock
{
public:
    explicit CNamedLock(const std::wstring& name);
    // The lock file of `name` in `folder` (made when missing).
    CNamedLock(const std::string& folder, const std::wstring& name);
    ~CNamedLock();
    CNamedLock(const CNamedLock&) = delete;
    CNamedLock& operator=(const CNamedLock&) = delete;

    // Takes the lock without waiting; false when another holder has it, or when its file cannot
    // be made or opened (error() then says why).
    bool tryLock();
    // The errno of the last try whose lock file could not be made or opened; 0 after a try that
    // found the lock held by another (or took it). A lock that cannot be made is no holder.
    int error() const { return m_error; }
    // Waits up to timeoutMs (negative: for ever) for the lock.
    bool lock(int timeoutMs);
    void unlock();
    bool isHeld() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
};
