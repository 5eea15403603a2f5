#pragma once
// Why a store could not write, in the terms a user can act on: the disk is full, or the folder
// cannot be written; anything else keeps SQLite's own text.

#include "Platform/mfc/CString.h"

enum StoreFault_E
{
    faultNone = 0,
    faultDiskFull,
    faultNotWritable,
    faultOther,
};

// The fault behind a failed write of a store in `folder`, from SQLite's primary result code (0
// when none is known) and the folder itself: a read-only file system or a folder the program
// may not write comes first, then a full disk (SQLite's own finding, or less than a few pages
// left on the folder's file system).
StoreFault_E storeWriteFault(int sqliteCode, const CString& folder);

// SQLite's own words for a result code ("" for 0).
CString storeErrorText(int sqliteCode);
