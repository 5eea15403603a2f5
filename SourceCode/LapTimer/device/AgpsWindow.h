#pragma once
// The validity window of a logger's assisted-GPS data. days 0 means no window is known.

#include "DevTime.h"

struct AgpsWindow_S
{
    // Number of days covered (six-hour data sets / 4).
    int days = 0;
    DevTime_S start;
    DevTime_S end;

    void set(int dayCount, DevTime_S from, DevTime_S to);
    // Forgets the window; the times stay.
    void clear() { days = 0; }
    void assign(const AgpsWindow_S& other);

    // The local wall-clock times as FILETIMEs; false (out untouched) when no window is known.
    bool startAsFileTime(FILETIME& out) const;
    bool endAsFileTime(FILETIME& out) const;
    bool startTime(DevTime_S& out) const;
    bool endTime(DevTime_S& out) const;
};
