#include "support/NoSyncVfs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace
{
sqlite3_vfs g_vfs;
sqlite3_vfs* g_pReal = nullptr;

int skipSync(sqlite3_file*, int)
{
    return SQLITE_OK;
}

// The real layer's file, its methods swapped for a copy of the same table without the flush
// (one copy per table the real layer hands out: it has several, by locking style).
int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    const int rc = g_pReal->xOpen(g_pReal, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !file->pMethods)
        return rc;
    static std::mutex mutex;
    // Never freed: files of static stores are still closed through it while the program exits.
    static auto* tables = new std::map<const sqlite3_io_methods*, sqlite3_io_methods>;
    std::lock_guard lock(mutex);
    auto [it, added] = tables->try_emplace(file->pMethods, *file->pMethods);
    if (added)
        it->second.xSync = skipSync;
    file->pMethods = &it->second;
    return rc;
}
} // namespace

void testenv::skipDiskFlushes()
{
    // Set, it keeps the flushes: for measuring what they cost.
    if (g_pReal || std::getenv("LAPMIRA_TEST_DISK_FLUSHES"))
        return;
    g_pReal = sqlite3_vfs_find(nullptr);
    if (!g_pReal)
        return;
    // The real layer's other calls ignore which layer they were called through.
    g_vfs = *g_pReal;
    g_vfs.pNext = nullptr;
    g_vfs.zName = "lapmira-test-noflush";
    g_vfs.xOpen = openFile;
    sqlite3_vfs_register(&g_vfs, 1);
}
