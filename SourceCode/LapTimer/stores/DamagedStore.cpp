#include "DamagedStore.h"

#include "Platform/ExclusiveFile.h"
#include "Platform/Utf.h"
#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>

bool storeFileReadable(const CString& file, const char* table, CString* reason)
{
    std::error_code ec;
    if (!std::filesystem::exists(plat::wideToUtf8(file.str()), ec))
        return true;
    CSqliteDb check;
    if (!check.open(file.str(), CSqliteDb::modeReadWrite))
    {
        *reason = CString(check.errorText());
        return false;
    }
    // Every page read once: a file cut short or with junk at its start fails here, not later
    // as an empty store.
    CSqliteStmt stmt(check.get(), "PRAGMA quick_check(1)");
    std::wstring answer;
    if (!stmt.stepRow())
    {
        *reason = CString(check.errorText());
        return false;
    }
    stmt.columnText(0, answer);
    if (answer != L"ok")
    {
        *reason = CString(answer);
        return false;
    }
    const std::string count = std::string("SELECT count(*) FROM ") + table;
    CSqliteStmt rows(check.get(), count.c_str());
    if (rows.ok() ? rows.stepRow() : check.errorText().find(L"no such table") != std::wstring::npos)
        return true;
    *reason = CString(check.errorText());
    return false;
}

CString damagedKeepName(const CString& file, const wchar_t* stem, std::time_t now)
{
    if (file.IsEmpty())
        return CString();
    const int slash = file.ReverseFind(L'/');
    const CString folder = file.Left(slash + 1);
    std::tm local{};
    localtime_r(&now, &local);
    wchar_t stamp[32];
    std::wcsftime(stamp, 32, L"%Y%m%d-%H%M%S", &local);
    CString keep;
    keep.Format(L"%s%s.damaged-%s.db", folder.GetString(), stem, stamp);
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(plat::wideToUtf8(keep.str()), ec) && n < 1000; ++n)
        keep.Format(L"%s%s.damaged-%s-%d.db", folder.GetString(), stem, stamp, n);
    return keep;
}

// False with errno; EEXIST when `to` is there already.
bool moveWithoutReplacing(const CString& from, const CString& to)
{
    int error = 0;
    if (plat::moveFileNoReplace(plat::wideToUtf8(from.str()), plat::wideToUtf8(to.str()), &error))
        return true;
    errno = error;
    return false;
}

bool keepDamagedStore(const CString& file, const CString& keep)
{
    if (file.IsEmpty() || keep.IsEmpty())
    {
        errno = ENOENT;
        return false;
    }
    // The file moves, it is never copied or rewritten; nothing is moved over a file that took
    // the name since the user was told it.
    if (!moveWithoutReplacing(file, keep))
        return false;
    for (const wchar_t* side : {L"-journal", L"-wal", L"-shm"})
        moveWithoutReplacing(file + side, keep + side);
    return true;
}
