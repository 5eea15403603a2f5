/*
 * Creates, moves and reads whole files through POSIX calls and reports failures as errno values.
 * New names come from O_EXCL or RENAME_NOREPLACE, so the kernel refuses a taken name in the same
 * step that would create it. A file's data is synced before its folder entry, and both before a
 * copied source is unlinked. moveFileNoReplace tries a rename first and falls back on copyAcross.
 */
#include "ExclusiveFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plat
{
namespace
{
// The folder to sync for a name: "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives the
// current folder.
std::string parentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int syncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is saved before close can overwrite it.
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

// Another file system: a copy into a target this call creates, synced before the source goes.
int copyAcross(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
    {
        const int err = errno;
        ::close(in);
        return err;
    }
    int err = 0;
    char buffer[65536];
    while (err == 0)
    {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0)
        {
            if (errno != EINTR)
                err = errno;
            continue;
        }
        for (ssize_t done = 0; done < got && err == 0;)
        {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            // A write may take only part of the buffer, so done advances by what was taken. A
            // result of 0 sets no errno; EIO ends the loop, which would otherwise repeat without
            // progress.
            if (put <= 0)
                err = put < 0 ? errno : EIO;
            else
                done += put;
        }
    }
    ::close(in);
    // A full disk may show only at the sync or the close.
    if (err == 0 && ::fsync(out) != 0)
        err = errno;
    if (::close(out) != 0 && err == 0)
        err = errno;
    // The O_EXCL open succeeded, so this name is the copy made here and not an earlier file.
    if (err != 0)
        ::unlink(to.c_str());
    return err;
}
} // namespace

bool writeNewFile(const std::string& target, std::string_view bytes, int* error)
{
    int err = 0;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        err = errno;
    else
    {
        for (size_t done = 0; done < bytes.size() && err == 0;)
        {
            const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                err = put < 0 ? errno : EIO;
            else
                done += static_cast<size_t>(put);
        }
        if (err == 0 && ::fsync(fd) != 0)
            err = errno;
        if (::close(fd) != 0 && err == 0)
            err = errno;
        if (err == 0 && !syncParentFolder(target))
            err = errno;
        // Only this call's own file goes.
        if (err != 0)
            ::unlink(target.c_str());
    }
    if (error)
        *error = err;
    return err == 0;
}

std::optional<std::string> readFileBytes(const std::string& path, int* error)
{
    int err = 0;
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st
    {
    };
    // Opening a folder read-only succeeds, so the type is taken from the descriptor before the
    // first read.
    if (fd < 0 || ::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    char buffer[65536];
    while (err == 0)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            err = errno;
        else if (got == 0)
            break;
        else
            bytes.append(buffer, static_cast<size_t>(got));
    }
    if (fd >= 0)
        ::close(fd);
    if (error)
        *error = err;
    // What was read before an error is dropped, so the caller gets the whole content or nothing.
    if (err != 0)
        return std::nullopt;
    return bytes;
}

bool syncParentFolder(const std::string& path)
{
    const int err = syncPath(parentOf(path), O_RDONLY | O_DIRECTORY);
    // Callers read errno after a false result, so it is set from the code that syncPath saved.
    if (err != 0)
        errno = err;
    return err == 0;
}

bool moveFileNoReplace(const std::string& source, const std::string& target, int* error)
{
    int err = 0;
    struct stat st
    {
    };
    // lstat does not follow links, so a symbolic link does not count as a regular file. Of the
    // rename errors below, EXDEV, EINVAL and ENOSYS lead to the copy (another file system, or no
    // support for the flag); EEXIST and the rest are final.
    if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        err = errno ? errno : ENOENT;
    else if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    {
        // A rename moves no data: blocks the writer never synced are still only in memory.
        err = syncPath(target, O_RDONLY);
        if (err == 0 && !syncParentFolder(target))
            err = errno;
        // A move between folders changes both of them; within one folder the sync above already
        // covered the old and the new name.
        if (err == 0 && parentOf(source) != parentOf(target) && !syncParentFolder(source))
            err = errno;
    }
    else if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        err = errno;
    else if ((err = copyAcross(source, target)) == 0)
    {
        // The target's folder entry must be on the disk before the source goes; if this sync
        // fails, both files remain.
        if (!syncParentFolder(target))
            err = errno;
        else if (::unlink(source.c_str()) == 0)
        {
            // The move is made and on the disk: a source's removal that a power loss undoes leaves
            // a second copy, which its owner's sweep removes, where a failure said here would have
            // the caller remove the only one.
            static_cast<void>(syncParentFolder(source));
        }
    }
    if (error)
        *error = err;
    return err == 0;
}
} // namespace plat
