#pragma once
// Why a file or a store could not be written or read, in the terms a user can act on: the disk
// is full, the folder or file may not be written (or read), the file grew too large, it or its
// folder is not there, another program is using it, or what it holds is damaged. Each caller says
// a fault with its own message; what is not one of these keeps the system's own words. A store's
// SQLite failure is sorted into the same faults (storeFaultOf, StoreWriteFault.h).

#include "Platform/mfc/CString.h"

enum WriteFault_E
{
    faultNone = 0,
    faultDiskFull,
    faultNotWritable, // no right to it: a read-only file system, a file or folder the user may not use
    faultTooLarge,
    faultMissing,
    faultBusy,    // another program holds it (a lock) past the wait for it
    faultDamaged, // its content: what the program wrote there cannot be read back
    faultOther,
};

// The fault an errno names; faultOther for one a user cannot act on.
WriteFault_E writeFaultOfError(int err);

// The cause of a file or store that could not be read or used, in the user's language: another
// program using it and a damaged file in the program's own short words, a full disk as
// writeFailureReason says it, anything else in the system's words for `err` (an input/output
// error when 0). Never a library's own text: that goes to the debug log.
CString readFailureReason(WriteFault_E fault, int err);

// The fault behind a failed write into `folder`, where the writer itself saw `seen`: a read-only
// file system or a folder the program may not write comes first, then what the writer saw, then
// a full disk (less than a few pages left on the folder's file system).
WriteFault_E folderWriteFault(const CString& folder, WriteFault_E seen);

// The reason of a failed step, said from its errno: the common causes in the user's language,
// any other as the system names it.
CString writeFailureReason(int err);

// A file the user chose that could not be written, said with the cause (writeFailureReason of
// `err`; when 0, what stops its folder from being written, else no cause): nothing is there.
CString fileWriteFailureText(const CString& path, int err);

// The errno to say for a failed write of the file `path` where the writer saw `err` (0 or EIO when
// it knew no better): folderWriteCause of the file's folder.
int fileWriteCause(const CString& path, int err);

// A page the program writes for itself (a map or report page, not a file the user chose) that
// could not be written: the user hears which file and why, instead of a blank page or an
// earlier one.
void sayPageNotWritten(const CString& path, int err);
// The same where no folder for such pages could be made (`err` the errno the making met).
void sayNoPageFolder(int err);

// Why nothing can be written into `folder` (the errno of a probe file that could not be made);
// 0 when it can be written.
int folderWriteError(const CString& folder);

// The errno to say for a failed write into `folder` where the writer saw `seen` (0 or EIO when
// it knew no better): what stops the folder from being written, else a full disk, else `seen`.
int folderWriteCause(const CString& folder, int seen);
