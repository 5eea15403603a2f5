#pragma once
// Keeps a file or a folder from being changed, or lets it be changed again, for tests of what the
// program says when it cannot write: for an ordinary user through the rights of the folder that
// holds it (read and enter only), for root, whom rights do not stop, through the file system's
// immutable flag on the path itself. False when neither can be had here, so the test can skip.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testenv
{
// `rightsFolder` is the folder whose rights stop an ordinary user: the path itself for a folder,
// the folder it lies in for a file that must not be removed.
inline bool lockAgainstWrites(const std::string& path, bool lock, const std::string& rightsFolder)
{
    namespace fs = std::filesystem;
    if (::geteuid() != 0)
    {
        std::error_code ec;
        fs::permissions(rightsFolder, lock ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all,
                        ec);
        return !ec;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = lock ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Nothing may be made in `folder`, nor removed from it.
inline bool lockFolder(const std::string& folder, bool lock)
{
    return lockAgainstWrites(folder, lock, folder);
}
} // namespace testenv
