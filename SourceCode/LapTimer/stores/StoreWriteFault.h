#pragma once
// Why a store could not be written or read, as the other writers of the program say it
// (WriteFailure.h), from what SQLite reported. Every decision the program takes on a store's
// failure (damaged or only locked, full or not writable) comes from storeFaultOf.

#include "WriteFailure.h"

#include "Platform/mfc/CString.h"

struct sqlite3;

// The fault SQLite's result code (primary or extended) names, with the errno SQLite kept
// (sqlite3_system_errno, 0 when none): another connection's lock past the busy timeout is busy,
// "not a database" and "malformed" are damaged, a full disk is full; a file SQLite could not open
// or read is what its errno says (writeFaultOfError); faultNone for success, faultOther for the rest.
WriteFault_E storeFaultOf(int sqliteCode, int systemErrno);

// The fault behind a failed write of a store in `folder`, from SQLite's primary result code (0
// when none is known) and the folder itself (folderWriteFault).
WriteFault_E storeWriteFault(int sqliteCode, const CString& folder);

// SQLite's own words for a result code ("" for 0): English, for the debug log only.
CString storeErrorText(int sqliteCode);

// The system's cause of a store's failed write as an errno, from SQLite's result code and the
// errno SQLite kept (sqlite3_system_errno): ENOSPC for a full disk, the kept errno (EIO without
// one) for a failed read, write or open (EIO for an open that kept "no such file", which is
// SQLite's read-only second try speaking, not the cause), EROFS for a read-only file, EBUSY for
// another connection's lock held past the wait; 0 for a failure the system did not cause (a
// constraint). EIO asks the caller to look at the folder (folderWriteCause).
int storeWriteErrno(int sqliteCode, int systemErrno);

// The cause the last failed write of connection `db` met, as an errno: storeWriteErrno of
// `sqliteCode` (the connection's last result code when 0) and the errno SQLite kept, and where
// SQLite kept none (EIO) what stops the store's folder from being written or a full disk.
int storeWriteCause(sqlite3* db, int sqliteCode = 0);

// Message `id`, whose one %s says why the session list could not be written: the cause its last
// failed write met (`listWriteErrno`, a full disk), else what stops the sessions folder from being
// written, else an input/output error.
CString sessionListWriteFailureText(int id, int listWriteErrno);
