#pragma once
// Why a store could not write, as the other writers of the program say it (WriteFailure.h), from
// what SQLite reported.

#include "WriteFailure.h"

#include "Platform/mfc/CString.h"

// The fault behind a failed write of a store in `folder`, from SQLite's primary result code (0
// when none is known) and the folder itself (folderWriteFault).
WriteFault_E storeWriteFault(int sqliteCode, const CString& folder);

// SQLite's own words for a result code ("" for 0).
CString storeErrorText(int sqliteCode);
