#include "DamagedStore.h"

#include "StoreWriteFault.h"

#include "Platform/ExclusiveFile.h"
#include "Platform/Utf.h"
#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>

StoreLook_S lookAtStoreFile(const CString& file, const char* table, bool forWriting)
{
    StoreLook_S look;
    std::error_code ec;
    if (!std::filesystem::exists(plat::wideToUtf8(file.str()), ec))
        return look;
    CSqliteDb check;
    const auto failed = [&](int code) {
        look.fault = storeFaultOf(code, check.systemErrno());
        look.err = check.systemErrno();
        look.words = CString(check.errorText());
        // A failure SQLite names no better is not the file's content: only what it says counts.
        if (look.fault == faultNone)
            look.fault = faultOther;
        return look;
    };
    if (!check.open(file.str(), forWriting ? CSqliteDb::modeReadWrite : CSqliteDb::modeReadOnly))
        return failed(check.errorCode());
    // One read: the table below is read as the quick check found the file, no writer between them.
    if (!check.exec("BEGIN"))
        return failed(check.errorCode());
    {
        // Every page read once: a file cut short or with junk at its start fails here, not later
        // as an empty store.
        CSqliteStmt stmt(check.get(), "PRAGMA quick_check(1)");
        const int rc = stmt.isPrepared() ? stmt.step() : check.errorCode();
        if (rc != SQLITE_ROW)
            return failed(rc);
        std::wstring answer;
        stmt.columnText(0, answer);
        if (answer != L"ok")
        {
            look.fault = faultDamaged;
            look.words = CString(answer);
            return look;
        }
    }
    if (!table)
        return look;
    CSqliteStmt known(check.get(), "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?;");
    known.bindTextA(1, table);
    int rc = known.isPrepared() ? known.step() : check.errorCode();
    if (rc == SQLITE_DONE)
        return look;
    if (rc != SQLITE_ROW)
        return failed(rc);
    // The name is one of the program's own tables, never outside text.
    const std::string count = std::string("SELECT count(*) FROM \"") + table + "\"";
    CSqliteStmt rows(check.get(), count.c_str());
    rc = rows.isPrepared() ? rows.step() : check.errorCode();
    if (rc != SQLITE_ROW)
        return failed(rc);
    return look;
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
