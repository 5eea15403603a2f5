#include "StoreWriteFault.h"

#include "Platform/Utf.h"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
// Below this the next session's pages (64 KiB each) cannot be written either.
constexpr unsigned long long kNearlyFullBytes = 1024ULL * 1024ULL;
} // namespace

StoreFault_E storeWriteFault(int sqliteCode, const CString& folder)
{
    const std::string path = plat::wideToUtf8(folder.str());
    struct statvfs fs
    {
    };
    const bool known = !path.empty() && statvfs(path.c_str(), &fs) == 0;
    if (known && (fs.f_flag & ST_RDONLY) != 0)
        return faultNotWritable;
    if (!path.empty() && access(path.c_str(), W_OK) != 0)
        return faultNotWritable;
    if (sqliteCode == SQLITE_FULL)
        return faultDiskFull;
    if (sqliteCode == SQLITE_READONLY || sqliteCode == SQLITE_PERM || sqliteCode == SQLITE_CANTOPEN ||
        sqliteCode == SQLITE_AUTH)
        return faultNotWritable;
    if (known && static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kNearlyFullBytes)
        return faultDiskFull;
    return faultOther;
}

CString storeErrorText(int sqliteCode)
{
    if (sqliteCode == 0)
        return CString();
    const char* text = sqlite3_errstr(sqliteCode);
    return CString(plat::utf8ToWide(text ? text : ""));
}
