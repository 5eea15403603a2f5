#include "StoreWriteFault.h"

#include "LangString.h"
#include "StorePath.h"

#include "Platform/FormatW.h"
#include "Platform/Utf.h"

#include <sqlite3.h>

#include <cerrno>

WriteFault_E storeFaultOf(int sqliteCode, int systemErrno)
{
    switch (sqliteCode & 0xff)
    {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return faultNone;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return faultBusy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return faultDamaged;
    case SQLITE_FULL:
        return faultDiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return faultNotWritable;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: {
        // The file's own trouble, as the system told it; without an errno nothing is known.
        const WriteFault_E fault = writeFaultOfError(systemErrno);
        return fault == faultNone ? faultOther : fault;
    }
    default:
        return faultOther;
    }
}

WriteFault_E storeWriteFault(int sqliteCode, const CString& folder)
{
    // A writer that cannot open its file or its journal cannot write there, whatever errno its
    // read-only second try kept.
    const WriteFault_E seen =
        (sqliteCode & 0xff) == SQLITE_CANTOPEN ? faultNotWritable : storeFaultOf(sqliteCode, 0);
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
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // Another program's lock past the wait: said as such, never as an input/output error.
        return EBUSY;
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
