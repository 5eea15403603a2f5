#include "support/crash/WriteCount.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <mutex>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{
std::atomic<int64_t> g_limit{0};
std::atomic<int64_t> g_count{0};
std::atomic<bool> g_reached{false};
crashtest::CutMode_E g_mode = crashtest::CutMode_E::Kill;
// Kills from one run: a copy taken before each chosen write, every other write held back
// meanwhile, and the write then goes on.
bool g_snapshots = false;
int64_t g_snapFirst = 1;
int64_t g_snapEvery = 1;
std::function<void(int64_t)> g_snapTake;
std::mutex g_snapMutex;
// Above zero while SQLite's layer (which counts its own writes) or a counted call itself runs.
thread_local int t_inner = 0;

struct Inner
{
    Inner() { ++t_inner; }
    ~Inner() { --t_inner; }
    Inner(const Inner&) = delete;
    Inner& operator=(const Inner&) = delete;
};

// --- The power cut: what reached the disk is what was synced ---------------------------------
// A file's content as of its last sync (or as the cut was armed), kept from its first change
// after that, with a descriptor of its own to put it back through wherever the file moved.
struct Kept_S
{
    int fd = -1;
    std::string bytes;
};
using FileKey = std::pair<dev_t, ino_t>;
std::mutex g_keptMutex;
std::map<FileKey, Kept_S>* g_kept = nullptr;

void powerCut();

// 0 to let the write go on, else the errno it fails with; ends the process at the armed write
// of a kill or a power cut. A power cut is armed at the writes that change what a cut leaves
// (a sync, a file made, moved, emptied or removed): between two such, the data written since
// the last sync is lost whichever write the power fails at.
int countWrite(bool takesSpace, bool data = false)
{
    if (g_limit.load(std::memory_order_relaxed) == 0 || t_inner > 0)
        return 0;
    if (g_snapshots)
    {
        std::lock_guard lock(g_snapMutex);
        const int64_t n = ++g_count;
        if (n >= g_snapFirst && (n - g_snapFirst) % g_snapEvery == 0)
        {
            Inner inner; // the copy's own file calls are not the operation's
            g_snapTake(n);
        }
        return 0;
    }
    if (g_mode == crashtest::CutMode_E::DiskFull && !takesSpace)
        return 0;
    if (g_mode == crashtest::CutMode_E::PowerCut && data)
        return 0;
    const int64_t n = ++g_count;
    if (n < g_limit.load())
        return 0;
    g_reached = true;
    if (g_mode == crashtest::CutMode_E::Kill)
        _exit(crashtest::kCutExitStatus);
    if (g_mode == crashtest::CutMode_E::PowerCut)
    {
        powerCut();
        _exit(crashtest::kCutExitStatus);
    }
    return ENOSPC;
}

bool isRegularFd(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool pathExists(int dirFd, const char* path)
{
    struct stat st;
    return ::fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<FileKey> keyOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileKey{st.st_dev, st.st_ino};
}

std::string contentOf(int fd);
int reopenForWriting(int fd);

// Before a change to the file behind fd: its content kept, unless kept since its last sync.
// `before` is what it held when an open emptied it.
void keepUnsynced(int fd, const std::string* before = nullptr)
{
    if (g_limit.load(std::memory_order_relaxed) == 0 || g_mode != crashtest::CutMode_E::PowerCut)
        return;
    const std::optional<FileKey> key = keyOf(fd);
    if (!key)
        return;
    Inner inner;
    std::lock_guard lock(g_keptMutex);
    if (!g_kept)
        g_kept = new std::map<FileKey, Kept_S>;
    if (g_kept->count(*key))
        return;
    Kept_S kept;
    kept.bytes = before ? *before : contentOf(fd);
    kept.fd = reopenForWriting(fd);
    g_kept->emplace(*key, std::move(kept));
}

// The file's writes since its last sync are on the disk now.
void synced(int fd)
{
    if (!g_kept)
        return;
    const std::optional<FileKey> key = keyOf(fd);
    if (!key)
        return;
    std::lock_guard lock(g_keptMutex);
    const auto it = g_kept->find(*key);
    if (it == g_kept->end())
        return;
    ::close(it->second.fd);
    g_kept->erase(it);
}

// A data write to a regular file: counted; the fd's kind decides (pipes and terminals are the
// test's own output).
int countFdWrite(int fd)
{
    if (g_limit.load(std::memory_order_relaxed) == 0 || !isRegularFd(fd))
        return 0;
    // SQLite's own writes (inner) too: its layer counts them, the disk keeps them only once synced.
    keepUnsynced(fd);
    if (t_inner > 0)
        return 0;
    return countWrite(true, true);
}

// An open that creates or empties a file is a write; one of an existing file as it is is not.
int countOpen(int dirFd, const char* path, int flags)
{
    if (g_limit.load(std::memory_order_relaxed) == 0 || t_inner > 0)
        return 0;
    if ((flags & O_TMPFILE) == O_TMPFILE)
        return countWrite(true);
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    if ((flags & O_CREAT) && !pathExists(dirFd, path))
        return countWrite(true);
    if ((flags & O_TRUNC) && writes)
        return countWrite(false);
    return 0;
}

template <typename F> F real(const char* name)
{
    static_assert(sizeof(F) == sizeof(void*));
    void* sym = ::dlsym(RTLD_NEXT, name);
    F fn;
    std::memcpy(&fn, &sym, sizeof fn);
    return fn;
}

#define REAL(name) static const auto real_##name = real<decltype(&::name)>(#name)

std::string contentOf(int fd)
{
    REAL(pread);
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;)
    {
        const ssize_t got = real_pread(fd, buffer, sizeof buffer, at);
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
        at += got;
    }
    if (bytes.empty() && lseek(fd, 0, SEEK_END) > 0)
    {
        // Opened for writing only: read through a descriptor of its own.
        REAL(open);
        const int reader = real_open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (reader >= 0)
        {
            bytes = contentOf(reader);
            ::close(reader);
        }
    }
    return bytes;
}

int reopenForWriting(int fd)
{
    REAL(open);
    return real_open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_CLOEXEC, 0);
}

// Every file back to what it held at its last sync: the page cache's unsynced writes lost.
void powerCut()
{
    REAL(pwrite);
    REAL(ftruncate);
    Inner inner;
    std::lock_guard lock(g_keptMutex);
    if (!g_kept)
        return;
    for (const auto& [key, kept] : *g_kept)
    {
        if (kept.fd < 0 || real_ftruncate(kept.fd, 0) != 0)
            continue;
        for (size_t at = 0; at < kept.bytes.size();)
        {
            const ssize_t put = real_pwrite(kept.fd, kept.bytes.data() + at, kept.bytes.size() - at, static_cast<off_t>(at));
            if (put <= 0)
                break;
            at += static_cast<size_t>(put);
        }
    }
}

// Before an open that empties a file: what the file holds, to be kept once it is open.
std::optional<std::string> contentBeforeTruncation(int dirFd, const char* path, int flags)
{
    if (g_limit.load(std::memory_order_relaxed) == 0 || g_mode != crashtest::CutMode_E::PowerCut ||
        !(flags & O_TRUNC) || (flags & O_ACCMODE) == O_RDONLY)
        return std::nullopt;
    REAL(openat);
    Inner inner;
    const int reader = real_openat(dirFd, path, O_RDONLY | O_CLOEXEC, 0);
    if (reader < 0)
        return std::nullopt;
    std::optional<std::string> bytes;
    if (isRegularFd(reader))
        bytes = contentOf(reader);
    ::close(reader);
    return bytes;
}

int openedEmptied(int fd, const std::optional<std::string>& before)
{
    if (fd >= 0 && before)
        keepUnsynced(fd, &*before);
    return fd;
}

int failWith(int err)
{
    errno = err;
    return -1;
}

// --- SQLite's layer: every connection's file calls, counted --------------------------------

sqlite3_vfs g_vfs;
sqlite3_vfs* g_pReal = nullptr;

struct MethodTable
{
    sqlite3_io_methods mine; // first: the file's pMethods points here
    const sqlite3_io_methods* real;
};

const sqlite3_io_methods* realMethods(sqlite3_file* file)
{
    return reinterpret_cast<const MethodTable*>(file->pMethods)->real;
}

int sqlWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    if (countWrite(true, true) != 0)
        return SQLITE_FULL;
    Inner inner;
    return realMethods(file)->xWrite(file, data, amount, offset);
}

int sqlTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (countWrite(false) != 0)
        return SQLITE_FULL;
    Inner inner;
    return realMethods(file)->xTruncate(file, size);
}

int sqlSync(sqlite3_file* file, int flags)
{
    countWrite(false);
    Inner inner;
    return realMethods(file)->xSync(file, flags);
}

// Every other call of the file goes straight to the real layer, uncounted.
int sqlClose(sqlite3_file* file)
{
    Inner inner;
    return realMethods(file)->xClose(file);
}

int sqlOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    // A journal made is a write of its own; the main file's creation is counted with its first
    // page.
    if ((flags & SQLITE_OPEN_CREATE) && name && !(flags & SQLITE_OPEN_MAIN_DB) && !pathExists(AT_FDCWD, name) &&
        countWrite(true) != 0)
        return SQLITE_FULL;
    int rc;
    {
        Inner inner;
        rc = g_pReal->xOpen(g_pReal, name, file, flags, outFlags);
    }
    if (rc != SQLITE_OK || !file->pMethods)
        return rc;
    static std::mutex mutex;
    // Never freed: files of static stores are still closed through it while the program exits.
    static auto* tables = new std::map<const sqlite3_io_methods*, MethodTable>;
    std::lock_guard lock(mutex);
    auto [it, added] = tables->try_emplace(file->pMethods);
    if (added)
    {
        it->second.mine = *file->pMethods;
        it->second.real = file->pMethods;
        it->second.mine.xWrite = sqlWrite;
        it->second.mine.xTruncate = sqlTruncate;
        it->second.mine.xSync = sqlSync;
        it->second.mine.xClose = sqlClose;
    }
    file->pMethods = &it->second.mine;
    return rc;
}

int sqlDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    countWrite(false);
    Inner inner;
    return g_pReal->xDelete(g_pReal, name, syncDir);
}
} // namespace

namespace
{
// SQLite's syncs are what a power cut keeps, so they must reach the C library's calls above: the
// flush-skipping layer the other test programs install (which would swallow them) stays out of
// this program, and the calls themselves never reach the disk.
const bool g_syncsSeen = [] { return ::setenv("LAPMIRA_TEST_DISK_FLUSHES", "1", 1) == 0; }();
} // namespace

void crashtest::installWriteCounting()
{
    if (g_pReal)
        return;
    g_pReal = sqlite3_vfs_find(nullptr);
    g_vfs = *g_pReal;
    g_vfs.pNext = nullptr;
    g_vfs.zName = "lapmira-test-counted";
    g_vfs.xOpen = sqlOpen;
    g_vfs.xDelete = sqlDelete;
    sqlite3_vfs_register(&g_vfs, 1);
}

void crashtest::armWriteCut(CutMode_E mode, int64_t n)
{
    g_mode = mode;
    g_count = 0;
    g_reached = false;
    g_limit = n;
}

void crashtest::armWriteSnapshots(int64_t first, int64_t every, std::function<void(int64_t)> take)
{
    g_mode = CutMode_E::Kill;
    g_snapFirst = first;
    g_snapEvery = every < 1 ? 1 : every;
    g_snapTake = std::move(take);
    g_snapshots = true;
    g_count = 0;
    g_reached = false;
    g_limit = INT64_MAX;
}

void crashtest::cutPowerNow()
{
    powerCut();
}

bool crashtest::writeCutReached()
{
    return g_reached;
}

int64_t crashtest::writesCounted()
{
    return g_count;
}

// --- The C library's file calls, taken over ---------------------------------------------------
// Each is counted and then made by the library's own.

extern "C" {
ssize_t write(int fd, const void* buf, size_t n)
{
    REAL(write);
    if (const int err = countFdWrite(fd))
        return failWith(err);
    return real_write(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset)
{
    REAL(pwrite);
    if (const int err = countFdWrite(fd))
        return failWith(err);
    return real_pwrite(fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset)
{
    REAL(pwrite64);
    if (const int err = countFdWrite(fd))
        return failWith(err);
    return real_pwrite64(fd, buf, n, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count)
{
    REAL(writev);
    if (const int err = countFdWrite(fd))
        return failWith(err);
    return real_writev(fd, iov, count);
}

size_t fwrite(const void* buf, size_t size, size_t count, FILE* stream)
{
    REAL(fwrite);
    if (size * count > 0 && countFdWrite(::fileno(stream)) != 0)
    {
        errno = ENOSPC;
        return 0;
    }
    Inner inner; // its flush is this write
    return real_fwrite(buf, size, count, stream);
}

int fflush(FILE* stream)
{
    REAL(fflush);
    Inner inner;
    return real_fflush(stream);
}

int fclose(FILE* stream)
{
    REAL(fclose);
    Inner inner;
    return real_fclose(stream);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) noexcept
{
    REAL(sendfile);
    if (const int err = countFdWrite(out))
        return failWith(err);
    return real_sendfile(out, in, offset, count);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t count, unsigned flags)
{
    REAL(copy_file_range);
    if (const int err = countFdWrite(out))
        return failWith(err);
    return real_copy_file_range(in, inOffset, out, outOffset, count, flags);
}

int fallocate(int fd, int mode, off_t offset, off_t len)
{
    REAL(fallocate);
    if (const int err = countFdWrite(fd))
        return failWith(err);
    return real_fallocate(fd, mode, offset, len);
}

int ftruncate(int fd, off_t length) noexcept
{
    REAL(ftruncate);
    if (isRegularFd(fd))
    {
        keepUnsynced(fd);
        if (countWrite(false) != 0)
            return failWith(ENOSPC);
    }
    return real_ftruncate(fd, length);
}

// This program's files are its own temporary ones: a sync is counted and marks what it keeps
// through a power cut, and the disk is never asked.
int fsync(int fd)
{
    countWrite(false);
    synced(fd);
    return 0;
}

int fdatasync(int fd)
{
    countWrite(false);
    synced(fd);
    return 0;
}

int open(const char* path, int flags, ...)
{
    REAL(open);
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
    {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const std::optional<std::string> before = contentBeforeTruncation(AT_FDCWD, path, flags);
    if (const int err = countOpen(AT_FDCWD, path, flags))
        return failWith(err);
    Inner inner;
    return openedEmptied(real_open(path, flags, mode), before);
}

int open64(const char* path, int flags, ...)
{
    REAL(open64);
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
    {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const std::optional<std::string> before = contentBeforeTruncation(AT_FDCWD, path, flags);
    if (const int err = countOpen(AT_FDCWD, path, flags))
        return failWith(err);
    Inner inner;
    return openedEmptied(real_open64(path, flags, mode), before);
}

int openat(int dirFd, const char* path, int flags, ...)
{
    REAL(openat);
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
    {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const std::optional<std::string> before = contentBeforeTruncation(dirFd, path, flags);
    if (const int err = countOpen(dirFd, path, flags))
        return failWith(err);
    Inner inner;
    return openedEmptied(real_openat(dirFd, path, flags, mode), before);
}

int creat(const char* path, mode_t mode)
{
    return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    REAL(fopen);
    int flags = 0;
    if (mode[0] == 'w')
        flags = O_CREAT | O_TRUNC | O_WRONLY;
    else if (mode[0] == 'a')
        flags = O_CREAT | O_WRONLY;
    const std::optional<std::string> before = contentBeforeTruncation(AT_FDCWD, path, flags);
    if (const int err = countOpen(AT_FDCWD, path, flags))
    {
        errno = err;
        return nullptr;
    }
    Inner inner;
    FILE* file = real_fopen(path, mode);
    if (file)
        openedEmptied(::fileno(file), before);
    return file;
}

FILE* fopen64(const char* path, const char* mode)
{
    return fopen(path, mode);
}

int mkstemp(char* pattern)
{
    REAL(mkstemp);
    if (const int err = countWrite(true))
        return failWith(err);
    Inner inner;
    return real_mkstemp(pattern);
}

int mkostemp(char* pattern, int flags)
{
    REAL(mkostemp);
    if (const int err = countWrite(true))
        return failWith(err);
    Inner inner;
    return real_mkostemp(pattern, flags);
}

int mkostemps(char* pattern, int suffixLength, int flags)
{
    REAL(mkostemps);
    if (const int err = countWrite(true))
        return failWith(err);
    Inner inner;
    return real_mkostemps(pattern, suffixLength, flags);
}

char* mkdtemp(char* pattern) noexcept
{
    REAL(mkdtemp);
    if (const int err = countWrite(true))
    {
        errno = err;
        return nullptr;
    }
    Inner inner;
    return real_mkdtemp(pattern);
}

int mkdir(const char* path, mode_t mode) noexcept
{
    REAL(mkdir);
    if (const int err = countWrite(true))
        return failWith(err);
    return real_mkdir(path, mode);
}

int mkdirat(int dirFd, const char* path, mode_t mode) noexcept
{
    REAL(mkdirat);
    if (const int err = countWrite(true))
        return failWith(err);
    return real_mkdirat(dirFd, path, mode);
}

int rename(const char* from, const char* to) noexcept
{
    REAL(rename);
    countWrite(false);
    return real_rename(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    REAL(renameat);
    countWrite(false);
    return real_renameat(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept
{
    REAL(renameat2);
    countWrite(false);
    return real_renameat2(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) noexcept
{
    REAL(link);
    if (const int err = countWrite(true))
        return failWith(err);
    return real_link(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept
{
    REAL(linkat);
    if (const int err = countWrite(true))
        return failWith(err);
    return real_linkat(fromDir, from, toDir, to, flags);
}

int symlink(const char* target, const char* path) noexcept
{
    REAL(symlink);
    if (const int err = countWrite(true))
        return failWith(err);
    return real_symlink(target, path);
}

int unlink(const char* path) noexcept
{
    REAL(unlink);
    countWrite(false);
    return real_unlink(path);
}

int unlinkat(int dirFd, const char* path, int flags) noexcept
{
    REAL(unlinkat);
    countWrite(false);
    return real_unlinkat(dirFd, path, flags);
}

int rmdir(const char* path) noexcept
{
    REAL(rmdir);
    countWrite(false);
    return real_rmdir(path);
}

int remove(const char* path) noexcept
{
    REAL(remove);
    countWrite(false);
    Inner inner;
    return real_remove(path);
}
} // extern "C"
