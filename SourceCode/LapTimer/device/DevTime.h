#pragma once
// A point in time as 64-bit seconds since 1970-01-01 UTC: the recording schedules and the
// assisted-GPS window of a logger.

#include "Platform/WinTypes.h"

#include <cstdint>

struct DevTime_S
{
    int64_t seconds = 0;

    // From a local wall-clock time (the zone's rules decide the offset); false when the
    // fields do not make a time.
    static bool fromLocal(int year, int month, int day, int hour, int minute, int second, DevTime_S& out);
    // The local wall-clock time written as a FILETIME without any zone conversion (the
    // dialogs show it as it reads); false when the time cannot be broken down.
    bool toLocalFileTime(FILETIME& out) const;

    bool operator==(const DevTime_S&) const = default;
};
