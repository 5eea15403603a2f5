#include "StoreWriteFault.h"

#include "LangString.h"
#include "StorePath.h"

#include "Platform/FormatW.h"
#include "Platform/Utf.h"

#include <sqlite3.h>

#include <cerrno>

WriteFault_E storeWriteFault(int sqliteCode, const CString& folder)
{
    WriteFault_E seen = faultOther;
    if (sqliteCode == SQLITE_FULL)
        seen = faultDiskFull;
    else if (sqliteCode == SQLITE_READONLY || sqliteCode == SQLITE_PERM || sqliteCode == SQLITE_CANTOPEN ||
             sqliteCode == SQLITE_AUTH)
        seen = faultNotWritable;
    return folderWriteFault(folder, seen);
}

CString storeErrorText(int sqliteCode)
{
    if (sqliteCode == 0)
        return CString();
    const char* text = sqlite3_errstr(sqliteCode);
    return CString(plat::utf8ToWide(text ? text : ""));
}

int storeWriteErrno(int sqliteCode, int systemErrno)
{
    switch (sqliteCode & 0xff)
    {
    case SQLITE_FULL:
        return ENOSPC;
    case SQLITE_IOERR:
        return systemErrno ? systemErrno : EIO;
    case SQLITE_CANTOPEN:
        // A file SQLite cannot make read-write (a journal in a folder that takes no new file) is
        // tried again read-only, and the errno kept is that try's "no such file": the make's own
        // cause is lost, and only the folder can tell it.
        return systemErrno && systemErrno != ENOENT ? systemErrno : EIO;
    case SQLITE_READONLY:
        return systemErrno ? systemErrno : EROFS;
    default:
        return 0;
    }
}

int storeWriteCause(sqlite3* db, int sqliteCode)
{
    if (!db)
        return EIO;
    const int err = storeWriteErrno(sqliteCode ? sqliteCode : sqlite3_errcode(db), sqlite3_system_errno(db));
    const char* file = sqlite3_db_filename(db, "main");
    if (err != EIO || !file || !*file)
        return err;
    return fileWriteCause(CString(plat::utf8ToWide(file)), err);
}

CString sessionListWriteFailureText(int id, int listWriteErrno)
{
    const int err = folderWriteCause(workspaceSessionsFolder(), listWriteErrno);
    CString format;
    loadLangString(id, format);
    CString text;
    text.Format(plat::runtimeFormat(format), writeFailureReason(err ? err : EIO).GetString());
    return text;
}
