#pragma once
// SQLite writes as on a full disk, without root: while the scope lives, every SQLite file opened
// below `folder` (the database and its journals) takes no write, as a disk with no free block
// refuses it (SQLITE_FULL, the system's errno ENOSPC). Files opened before the scope, and after
// it, write as usual. Made and ended on one thread, with no connection of the folder open.
// With `namePart`, only the files of the folder whose name holds it are refused (a file written
// beside another under a temporary name, say).

#include <sqlite3.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace testenv
{
class FullDiskVfs
{
public:
    explicit FullDiskVfs(std::string folder, std::string namePart = {})
    {
        state().folder = std::move(folder) + "/";
        state().namePart = std::move(namePart);
        state().real = sqlite3_vfs_find(nullptr);
        m_vfs = *state().real;
        m_vfs.pNext = nullptr;
        m_vfs.zName = "lapmira-test-fulldisk";
        m_vfs.xOpen = openFile;
        m_vfs.xGetLastError = lastError;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FullDiskVfs()
    {
        sqlite3_vfs_register(state().real, 1);
        sqlite3_vfs_unregister(&m_vfs);
    }
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

private:
    struct State_S
    {
        std::string folder;
        std::string namePart;
        sqlite3_vfs* real = nullptr;
        std::mutex mutex;
        // One copy per method table the real layer hands out, writes refused. Never freed:
        // a file opened in the scope may be closed through it later.
        std::map<const sqlite3_io_methods*, sqlite3_io_methods>* tables =
            new std::map<const sqlite3_io_methods*, sqlite3_io_methods>;
    };
    static State_S& state()
    {
        static State_S s;
        return s;
    }
    static int refuseWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_FULL; }
    static int refuseSize(sqlite3_file*, sqlite3_int64) { return SQLITE_FULL; }
    static int lastError(sqlite3_vfs*, int, char*) { return ENOSPC; }
    static int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        sqlite3_vfs* real = state().real;
        const int rc = real->xOpen(real, name, file, flags, outFlags);
        if (rc != SQLITE_OK || !file->pMethods || !name || std::string(name).rfind(state().folder, 0) != 0 ||
            std::string(name).find(state().namePart, state().folder.size()) == std::string::npos)
            return rc;
        std::lock_guard lock(state().mutex);
        auto [it, added] = state().tables->try_emplace(file->pMethods, *file->pMethods);
        if (added)
        {
            it->second.xWrite = refuseWrite;
            it->second.xTruncate = refuseSize;
        }
        file->pMethods = &it->second;
        return rc;
    }

    sqlite3_vfs m_vfs{};
};
} // namespace testenv
