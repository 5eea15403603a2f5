#pragma once
// A store file the program cannot read at start: found by reading it whole without writing it,
// and kept aside under a name the user is shown, so a new store can take its place and the old
// one stays for a backup or a rescue.

#include "Platform/mfc/CString.h"

#include <ctime>

// Reads `file` whole (quick_check) without changing what it holds; false with SQLite's reason
// when it cannot. A missing file is readable: it is made on first use. A file without `table`
// yet is a new store and readable too. Opened for writing (read-only when write-protected): a
// program killed inside a write leaves a journal that only a writer can roll back.
bool storeFileReadable(const CString& file, const char* table, CString* reason);

// A free name beside `file` to keep it under: <stem>.damaged-<date>-<time>.db, a number added
// while the name is taken; `now` is the wall clock's reading.
CString damagedKeepName(const CString& file, const wchar_t* stem, std::time_t now);

// Moves a file without ever replacing another; false with errno (EEXIST when `to` is there).
bool moveWithoutReplacing(const CString& from, const CString& to);

// Moves a damaged store and its journal files to `keep`; false with errno when the store itself
// could not go.
bool keepDamagedStore(const CString& file, const CString& keep);
