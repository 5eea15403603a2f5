#pragma once
// The schedule page's six rows as plain values, and the conversions between them and a logger's
// schedule list. The logger keeps UTC; the rows hold wall-clock times of the schedule zone, whose
// bias is in minutes with UTC = local + bias (daylight saving already taken off).

#include "DevScheduleList.h"
#include "Platform/mfc/CString.h"

#include <cstdint>

struct ScheduleRow_S
{
    bool checked = false;
    // The date of a dated row; weekly rows leave it alone.
    int year = 0;
    int month = 0;
    int day = 0;
    int startHour = 0;
    int startMinute = 0;
    int endHour = 0;
    int endMinute = 0;
    // The checked weekday boxes of a weekly row: bit 0 Sunday to bit 6 Saturday.
    uint8_t days = 0;
};

struct ScheduleRows_S
{
    static constexpr int kRowsPerKind = 3;
    ScheduleRow_S dated[kRowsPerKind];
    ScheduleRow_S weekly[kRowsPerKind];
};

// Every row's times go back to 00:00; then the first three entries of each kind are shown in
// their rows, checked, with their weekday boxes added. Rows without an entry keep their check
// state, date and weekday boxes.
void showSchedulesInRows(const CDevScheduleList& list, int biasMinutes, ScheduleRows_S& rows);

// The checked rows as a new list (enabled 1). false with the failing row number (1 to 3) when a
// checked dated row is dated before 2009 or has no time span; the list is then not to be used.
bool collectSchedulesFromRows(const ScheduleRows_S& rows, int biasMinutes, CDevScheduleList& out,
                              int& badRow);

// Weekday bits moved by whole days (positive: later), wrapping round the week.
uint8_t shiftWeekdays(uint8_t days, int dayShift);

// The bias of the schedule zone chosen by its standard name, with the daylight-saving box: the
// zone's bias, 60 minutes less with the box checked (always one hour, whatever the zone's own
// daylight bias). A name that is not empty is stored as PresetScheduleTimeZone and the box as
// ScheduleDaylightSaving first; an empty name gives 0 and stores nothing, a name no zone has 0.
int scheduleBias(const CString& standardName, bool daylightSaving);
