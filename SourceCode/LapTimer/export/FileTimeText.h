#pragma once
// A file time's date or time of day as the system's own locale writes them (LC_TIME of the
// environment), for the export wizard's session and track grids and the photos' texts.

#include "Platform/mfc/CString.h"

#include <cstdint>

// The date of a file time (100 ns ticks since 1601, UTC) in the locale's date format; empty when
// the time cannot be broken down or written.
CString formatFileTimeDate(uint64_t fileTime);
// The time of day of a file time in the locale's time format; empty likewise.
CString formatFileTimeClock(uint64_t fileTime);
