#include "Platform/ReplaceFile.h"

#include "Platform/KnownFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat
{
namespace
{
constexpr std::string_view kTempMark = ".lmtmp";
// What SQLite keeps beside a database written under a temporary name (an analysis made beside
// the one it replaces): it goes with that name.
constexpr std::string_view kJournal = "-journal";

std::string_view withoutJournal(std::string_view name)
{
    if (name.size() > kJournal.size() && name.substr(name.size() - kJournal.size()) == kJournal)
        name.remove_suffix(kJournal.size());
    return name;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's file-creation mask, read without changing it (umask() would race with other
// threads that create files).
mode_t currentUmask()
{
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, f))
        {
            if (std::strncmp(line, "Umask:", 6) == 0)
            {
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

// Where a write to `path` lands: a symbolic link (or a chain of them) is followed to the file it
// names, so that file is replaced and the link stays a link. A dangling link names a file still
// to be made, as an ordinary write through it would make it. False with errno for a loop.
bool resolveLinks(const std::string& path, std::string& resolved)
{
    resolved = path;
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat st;
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string next(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(resolved.c_str(), next.data(), next.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) >= next.size())
        {
            errno = ENAMETOOLONG;
            return false;
        }
        next.resize(static_cast<size_t>(n));
        if (next.empty())
        {
            errno = ENOENT;
            return false;
        }
        // A relative link is read from the folder the link is in.
        resolved = next.front() == '/' ? next : folderOf(resolved) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

// Whether `path` still names the file open as `fd` (a record another process removed does not).
bool stillNamed(int fd, const std::string& path)
{
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// A fresh "." + name + ".lmtmp" + XXXXXX in the folder, created exclusively; -1 with errno.
int makeNamedTemp(const std::string& folder, const std::string& name, std::string& path)
{
    path = folder + "/." + name + std::string(kTempMark) + "XXXXXX";
    return ::mkostemp(path.data(), O_CLOEXEC);
}
} // namespace

CReplaceFile::~CReplaceFile()
{
    discard();
}

bool CReplaceFile::fail(int err)
{
    if (m_nError == 0)
        m_nError = err ? err : EIO;
    return false;
}

bool CReplaceFile::create(const std::string& target)
{
    return start(target, false);
}

bool CReplaceFile::createNamed(const std::string& target)
{
    return start(target, true);
}

bool CReplaceFile::start(const std::string& target, bool named)
{
    discard();
    m_nError = 0;
    if (target.empty() || target.back() == '/')
        return fail(ENOENT);
    if (!resolveLinks(target, m_target))
        return fail(errno);
    if (m_target.back() == '/')
        return fail(EISDIR);
    m_folder = folderOf(m_target);
    struct stat old;
    const mode_t mode = ::stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777)
                                                                                  : (0666 & ~currentUmask());
    // Unnamed until whole: a kill before the rename leaves nothing in the folder.
    m_fd = named ? -1 : ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd < 0)
    {
        const int err = named ? EOPNOTSUPP : errno;
        // File systems without unnamed files answer one of these; a folder that cannot be
        // written or a full disk answers the same to a named file, which says so below.
        if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOENT)
            return fail(err);
        if (!record())
            return false;
        m_fd = makeNamedTemp(m_folder, nameOf(m_target), m_tempPath);
        if (m_fd < 0)
        {
            m_tempPath.clear();
            return fail(errno);
        }
    }
    ::fchmod(m_fd, mode);
    return true;
}

bool CReplaceFile::write(const void* bytes, size_t count)
{
    if (m_fd < 0 || m_nError != 0)
        return fail(m_nError ? m_nError : EBADF);
    const char* p = static_cast<const char*>(bytes);
    while (count > 0)
    {
        const ssize_t n = ::write(m_fd, p, count);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// The unnamed file gets its recognisable name in the target's folder, ready for the rename.
bool CReplaceFile::giveName()
{
    if (!m_tempPath.empty())
        return true;
    if (!record())
        return false;
    const std::string procPath = "/proc/self/fd/" + std::to_string(m_fd);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string path;
        const int probe = makeNamedTemp(m_folder, nameOf(m_target), path);
        if (probe < 0)
            return fail(errno);
        // The placeholder only reserved a free name; the complete file takes it.
        ::close(probe);
        ::unlink(path.c_str());
        if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        {
            m_tempPath = path;
            return true;
        }
        if (errno != EEXIST)
            return fail(errno);
    }
    return fail(EEXIST);
}

bool CReplaceFile::commit()
{
    if (m_fd < 0)
        return fail(m_nError ? m_nError : EBADF);
    if (m_nError == 0 && ::fsync(m_fd) != 0)
        fail(errno);
    if (m_nError == 0)
        giveName();
    const int rc = ::close(m_fd);
    m_fd = -1;
    if (rc != 0)
        fail(errno);
    if (m_nError == 0 && ::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        fail(errno);
    if (m_nError != 0)
    {
        discard();
        return false;
    }
    m_tempPath.clear();
    syncFolder(m_folder);
    dropRecord();
    return true;
}

void CReplaceFile::discard()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty())
    {
        ::unlink(m_tempPath.c_str());
        ::unlink((m_tempPath + std::string(kJournal)).c_str());
        m_tempPath.clear();
    }
    dropRecord();
}

// The record appears whole and already locked: written and locked unnamed, then linked in.
bool CReplaceFile::record()
{
    if (m_recordFd >= 0)
        return true;
    const std::string folder = replaceRecordFolder();
    if (!ensureFolder(folder))
        return fail(errno ? errno : EIO);
    const std::string text = m_folder + "\n" + nameOf(m_target) + "\n";
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string path = folder + "/replacing-XXXXXX";
        const int probe = ::mkostemp(path.data(), O_CLOEXEC);
        if (probe < 0)
            return fail(errno);
        // On the disk before the temporary name exists: after a power cut a record without its
        // text would name nothing, and the temporary file would stay for good.
        const bool written =
            ::write(probe, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(probe) == 0;
        if (!written)
        {
            const int err = errno ? errno : ENOSPC;
            ::close(probe);
            ::unlink(path.c_str());
            return fail(err);
        }
        // A sweep that took the lock first sees the record's process as ended and removes it;
        // a record that is no longer where it was is made again.
        if (::flock(probe, LOCK_EX | LOCK_NB) == 0 && stillNamed(probe, path))
        {
            syncFolder(folder);
            m_recordFd = probe;
            m_recordPath = path;
            return true;
        }
        ::close(probe);
    }
    return fail(EAGAIN);
}

void CReplaceFile::dropRecord()
{
    if (m_recordFd < 0)
        return;
    ::unlink(m_recordPath.c_str());
    ::close(m_recordFd);
    m_recordFd = -1;
    m_recordPath.clear();
}

bool replaceFile(const std::string& target, std::string_view bytes, int* err)
{
    CReplaceFile file;
    const bool ok = file.create(target) && file.write(bytes) && file.commit();
    if (err)
        *err = ok ? 0 : file.error();
    return ok;
}

bool replaceFileWithCopy(const std::string& target, const std::string& source, int* err)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
    {
        if (err)
            *err = errno ? errno : ENOENT;
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        if (err)
            *err = EIO;
        return false;
    }
    return replaceFile(target, bytes, err);
}

bool isReplaceLeftover(std::string_view fileName)
{
    if (fileName.size() < 1 + kTempMark.size() + 6 || fileName.front() != '.')
        return false;
    const size_t mark = fileName.size() - 6 - kTempMark.size();
    return fileName.substr(mark, kTempMark.size()) == kTempMark;
}

std::string replaceRecordFolder()
{
    return localAppDataFolder() + "/Lapmira/replacing";
}

int removeRecordedReplaceLeftovers()
{
    const std::string folder = replaceRecordFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> records;
    while (const dirent* entry = ::readdir(dir))
    {
        if (std::string_view(entry->d_name).rfind("replacing-", 0) == 0)
            records.push_back(folder + "/" + entry->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& path : records)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held: its replacement is still running.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(fd, path))
        {
            ::close(fd);
            continue;
        }
        std::string text(4096, '\0');
        const ssize_t n = ::read(fd, text.data(), text.size());
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        const size_t first = text.find('\n');
        const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
        if (second != std::string::npos)
        {
            const std::string target = text.substr(first + 1, second - first - 1);
            const std::string targetFolder = text.substr(0, first);
            // Only the temporary files of that target: the folder may be any of the user's.
            if (DIR* d = ::opendir(targetFolder.c_str()))
            {
                const std::string prefix = "." + target + std::string(kTempMark);
                std::vector<std::string> names;
                while (const dirent* e = ::readdir(d))
                {
                    const std::string_view name(e->d_name);
                    const std::string_view file = withoutJournal(name);
                    if (isReplaceLeftover(file) && file.size() == prefix.size() + 6 &&
                        file.rfind(prefix, 0) == 0)
                        names.emplace_back(name);
                }
                ::closedir(d);
                for (const std::string& name : names)
                {
                    const std::string leftover = targetFolder + "/" + name;
                    struct stat st;
                    if (::lstat(leftover.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(leftover.c_str()) == 0)
                        ++removed;
                }
            }
        }
        ::unlink(path.c_str());
        ::close(fd);
    }
    return removed;
}

int removeReplaceLeftovers(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir))
    {
        if (!isReplaceLeftover(withoutJournal(entry->d_name)))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}
} // namespace plat
