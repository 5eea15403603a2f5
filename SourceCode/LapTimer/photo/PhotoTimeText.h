#pragma once
// Time and date texts of photos and media items, in the user's LC_TIME.

#include "Platform/mfc/CString.h"

#include <cstdint>

// The time of day (or, with `date`, the date) of a file time moved by offsetMinutes, formatted
// as UTC in the user's time locale; empty when the time cannot be broken down.
CString formatFileTimeText(uint64_t fileTime, int64_t offsetMinutes, bool date);

// The last-write time of a file as a file time; 0 when it cannot be read.
uint64_t readFileWriteTime(const CString& path);
