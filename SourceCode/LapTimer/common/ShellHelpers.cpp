#include "ShellHelpers.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kModelNames[] = {L"WN-K2700MZ", L"VX-K3100", L"VX-K3100P2", L"HB-7500RR",
                                      L"VX-5200RR",  L"VX-5200P", L"HB-742RR"};

bool isOneOf(const CString& name, std::initializer_list<const wchar_t*> names)
{
    for (const wchar_t* n : names)
    {
        if (name == n)
            return true;
    }
    return false;
}

// Each work folder is locked (flock on the folder itself) by its process while that lives: a
// folder whose lock is free belongs to nobody. It is made under this name, locked, and only
// then given its own name, so no folder of a running process is ever seen unlocked under it.
constexpr const char kMakingPrefix[] = "lapmira-making-";
constexpr const char kWorkPrefix[] = "lapmira-";

// The folders makeTempWorkFolder made in this run, as canonical paths, each with the descriptor
// of its lock (closed once the folder is gone). The object's end (the process's normal end)
// removes what is left of them.
struct WorkFolders_S
{
    struct Made_S
    {
        std::filesystem::path folder;
        int lockFd = -1;
    };
    std::mutex mutex;
    std::vector<Made_S> folders;
    ~WorkFolders_S() { removeAll(); }
    void removeAll()
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Made_S& made : folders)
        {
            std::error_code ec;
            std::filesystem::remove_all(made.folder, ec);
            if (made.lockFd >= 0)
                ::close(made.lockFd);
        }
        folders.clear();
    }
    // The locks of folders their users removed themselves.
    void closeGone()
    {
        for (Made_S& made : folders)
        {
            std::error_code ec;
            if (made.lockFd >= 0 && !std::filesystem::exists(made.folder, ec))
            {
                ::close(made.lockFd);
                made.lockFd = -1;
            }
        }
    }
};

WorkFolders_S& workFolders()
{
    static WorkFolders_S folders;
    return folders;
}

void noteWorkFolder(const std::string& folder, int lockFd)
{
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    if (ec)
    {
        std::filesystem::remove_all(folder, ec);
        ::close(lockFd);
        return;
    }
    WorkFolders_S& all = workFolders();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.closeGone();
    all.folders.push_back({std::move(canonical), lockFd});
}

// A folder of this user's alone: a directory we own that nobody else may write into.
bool isPrivateFolder(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string cacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // XDG says a relative value is invalid and must be ignored.
    if (cache && *cache == '/')
        return cache;
    return plat::homeFolder() + "/.cache";
}
} // namespace

CString tempWorkBaseFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && isPrivateFolder(runtime))
        return CString(plat::utf8ToWide(runtime));
    const std::string cache = cacheFolder();
    std::error_code ec;
    std::filesystem::create_directories(cache, ec);
    ::chmod(cache.c_str(), 0700);
    if (isPrivateFolder(cache))
        return CString(plat::utf8ToWide(cache));
    return CString();
}

CString makeTempWorkFolder(const char* prefix)
{
    std::string base = plat::wideToUtf8(tempWorkBaseFolder().str());
    if (base.empty())
        return CString();
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string making = base + "/" + kMakingPrefix + "XXXXXX";
        // mkdtemp makes the folder with mode 0700 under a name nobody can have taken or prepared.
        if (!::mkdtemp(making.data()))
            return CString();
        const int fd = ::open(making.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return CString();
        // Taken first by a sweep, which then removes it: made again.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            ::close(fd);
            continue;
        }
        const std::string folder = base + "/" + prefix + making.substr(making.size() - 6);
        // Never over a folder of that name (an empty one would be replaced); gone when a sweep
        // took it before its lock.
        if (::renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) != 0)
        {
            ::close(fd);
            std::error_code ec;
            std::filesystem::remove_all(making, ec);
            continue;
        }
        noteWorkFolder(folder, fd);
        return CString(plat::utf8ToWide(folder));
    }
    return CString();
}

int removeEndedTempWorkFolders()
{
    std::vector<std::string> bases;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && isPrivateFolder(runtime))
        bases.emplace_back(runtime);
    // A start with another environment made its folders in the other place.
    if (isPrivateFolder(cacheFolder()))
        bases.push_back(cacheFolder());
    int removed = 0;
    for (const std::string& base : bases)
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
        {
            std::error_code typeEc;
            const std::string name = it->path().filename().string();
            if (name.rfind(kWorkPrefix, 0) == 0 && it->is_directory(typeEc) && !it->is_symlink(typeEc))
                names.push_back(name);
        }
        for (const std::string& name : names)
        {
            const std::string folder = base + "/" + name;
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            const bool ended = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            if (!ended)
                continue;
            std::error_code removeEc;
            std::filesystem::remove_all(folder, removeEc);
            if (!removeEc)
                ++removed;
        }
    }
    return removed;
}

void removeTempWorkFolders()
{
    workFolders().removeAll();
}

bool isInsideTempWorkFolder(const CString& path)
{
    // Canonical on both sides: neither ".." nor a link leads out of a folder and back in.
    std::error_code ec;
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(plat::wideToUtf8(path.str()), ec);
    if (ec || path.IsEmpty())
        return false;
    WorkFolders_S& all = workFolders();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (const WorkFolders_S::Made_S& made : all.folders)
    {
        const std::filesystem::path& folder = made.folder;
        auto [folderEnd, pathAt] =
            std::mismatch(folder.begin(), folder.end(), canonical.begin(), canonical.end());
        if (folderEnd == folder.end() && pathAt != canonical.end())
            return true;
    }
    return false;
}

CString getDeviceModelName(int type)
{
    if (type < 0 || type >= static_cast<int>(std::size(kModelNames)))
        return CString();
    return kModelNames[type];
}

bool isRaceLoggerType(int type)
{
    return type >= 1 && type <= 5;
}

bool isType5200RR(int type)
{
    return type == 4;
}

bool isK2700MZModelName(const CString& name)
{
    return isOneOf(name, {L"WN-K2700MZ", L"WN-K2700MZ1", L"WN-K2700MZ2"});
}

bool isMainModelName(const CString& name)
{
    return isOneOf(name, {L"VX-K3100", L"VX-K3100P", L"VX-K3100P2", L"HB-7500RR", L"VX-5200RR", L"VX-5200P"});
}

bool isK3100OrK5200ModelName(const CString& name)
{
    return isOneOf(name, {L"VX-K3100P", L"VX-K3100P2", L"VX-5200RR", L"VX-5200P"});
}

int usedPercentOf(uint64_t totalBytes, uint64_t availableBytes)
{
    if (totalBytes == 0)
        return 0;
    const double percent = static_cast<double>(totalBytes - std::min(availableBytes, totalBytes)) /
                           static_cast<double>(totalBytes) * 100.0;
    char text[32];
    std::snprintf(text, sizeof text, "%3.0f", percent);
    return std::atoi(text);
}

CString documentsDataFolder()
{
    const std::string folder = plat::documentsFolder() + "/Lapmira";
    std::error_code ec;
    // The documents folder always exists on the desktop the program was made for; here it may
    // not, so its parents are made too. A failure shows later at the callers' file operations.
    if (!std::filesystem::is_directory(folder, ec))
        plat::ensureFolder(folder);
    return CString(plat::utf8ToWide(folder));
}

int getDiskUsedPercent(const CString& folder)
{
    struct statvfs vfs
    {
    };
    if (::statvfs(plat::wideToUtf8(folder.str()).c_str(), &vfs) != 0)
        return 0;
    return usedPercentOf(static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize,
                         static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize);
}

std::vector<SplitRecord_S>& getCollectedSplits()
{
    static std::vector<SplitRecord_S> splits;
    return splits;
}

void collectSplitCallback(SplitRecord_S split, CLapGearMgr*)
{
    // Only the first lap's splits mark the chart's lap sections.
    if (split.lap_id == 1)
        getCollectedSplits().push_back(split);
}
