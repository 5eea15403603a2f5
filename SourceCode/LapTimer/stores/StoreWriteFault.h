#pragma once
// Why a store could not write, as the other writers of the program say it (WriteFailure.h), from
// what SQLite reported.

#include "WriteFailure.h"

#include "Platform/mfc/CString.h"

struct sqlite3;

// The fault behind a failed write of a store in `folder`, from SQLite's primary result code (0
// when none is known) and the folder itself (folderWriteFault).
WriteFault_E storeWriteFault(int sqliteCode, const CString& folder);

// SQLite's own words for a result code ("" for 0).
CString storeErrorText(int sqliteCode);

// The system's cause of a store's failed write as an errno, from SQLite's result code and the
// errno SQLite kept (sqlite3_system_errno): ENOSPC for a full disk, the kept errno (EIO without
// one) for a failed read, write or open (EIO for an open that kept "no such file", which is
// SQLite's read-only second try speaking, not the cause), EROFS for a read-only file; 0 for a
// failure the system did not cause (a constraint, a lock). EIO asks the caller to look at the
// folder (folderWriteCause).
int storeWriteErrno(int sqliteCode, int systemErrno);

// The cause the last failed write of connection `db` met, as an errno: storeWriteErrno of
// `sqliteCode` (the connection's last result code when 0) and the errno SQLite kept, and where
// SQLite kept none (EIO) what stops the store's folder from being written or a full disk.
int storeWriteCause(sqlite3* db, int sqliteCode = 0);

// Message `id`, whose one %s says why the session list could not be written: the cause its last
// failed write met (`listWriteErrno`, a full disk), else what stops the sessions folder from being
// written, else an input/output error.
CString sessionListWriteFailureText(int id, int listWriteErrno);
