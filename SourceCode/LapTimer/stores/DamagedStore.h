#pragma once
// A store file the program cannot read at start: found by reading it whole without writing it.
// Only a damaged one is kept aside under a name the user is shown, so a new store can take its
// place and the old one stays for a backup or a rescue; one another program holds locked, or one
// the system will not let the program read, is whole as far as anyone knows and stays where it is.

#include "WriteFailure.h"

#include "Platform/mfc/CString.h"

#include <ctime>

// What reading a store file whole found.
struct StoreLook_S
{
    // faultNone: read whole. faultDamaged: SQLite calls it not a database or malformed, or its
    // quick check fails. faultBusy: another connection held it locked past the busy timeout.
    // Anything else stopped the read before the file could tell (storeFaultOf).
    WriteFault_E fault = faultNone;
    int err = 0;   // the errno SQLite kept, 0 when none
    CString words; // SQLite's own (or the quick check's), for the debug log only
};

// Reads `file` whole (quick_check) without changing what it holds, waiting for another
// connection's lock as every connection does (CSqliteDb::kBusyTimeoutMs). A missing file is
// readable: it is made on first use. With `table`, a file without it yet is a new store and
// readable too, and the table is read as well. `forWriting`: opened for writing (read-only when
// write-protected), as a program killed inside a write leaves a journal only a writer can roll
// back; else opened read-only.
StoreLook_S lookAtStoreFile(const CString& file, const char* table, bool forWriting);

// A free name beside `file` to keep it under: <stem>.damaged-<date>-<time>.db, a number added
// while the name is taken; `now` is the wall clock's reading.
CString damagedKeepName(const CString& file, const wchar_t* stem, std::time_t now);

// Moves a file without ever replacing another; false with errno (EEXIST when `to` is there).
bool moveWithoutReplacing(const CString& from, const CString& to);

// Moves a damaged store and its journal files to `keep`; false with errno when the store itself
// could not go.
bool keepDamagedStore(const CString& file, const CString& keep);
