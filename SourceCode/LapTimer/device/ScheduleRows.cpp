/*
 * Converts between the UTC times of a logger's schedule list and the wall-clock rows of the
 * schedule page. Showing subtracts the zone's bias and collecting adds it back, so a round trip
 * needs the same bias both ways. A dated entry carries the shift through its seconds; a weekly one
 * has no date, so its minutes wrap within a day and the day carried over moves its weekday bits
 * instead.
 */
#include "ScheduleRows.h"

#include "RegistrySetting.h"
#include "TimeZoneList.h"

#include <algorithm>
#include <ctime>
#include <initializer_list>

namespace
{
constexpr int kMinutesPerDay = 1440;
constexpr int kFirstValidYear = 2009;

// Rounds down where plain division rounds toward zero: -60 minutes over 1440 is day -1, not day 0.
int floorDiv(int64_t value, int divisor)
{
    int64_t q = value / divisor;
    if (value % divisor != 0 && value < 0)
        --q;
    return static_cast<int>(q);
}

// The remainder that goes with floorDiv, from 0 to divisor - 1 for a positive divisor: -60 over
// 1440 gives 1380, which is 23:00 on the day before.
int positiveMod(int64_t value, int divisor)
{
    return static_cast<int>(value - static_cast<int64_t>(floorDiv(value, divisor)) * divisor);
}

bool breakDownUtc(int64_t seconds, std::tm& out)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    return gmtime_r(&t, &out) != nullptr;
}

// The logger's dated starts are true UTC (the link reads and writes them so), so they are broken
// down as UTC after moving them into the schedule zone; the machine's own zone plays no part.
void showDated(const DatedSchedule_S& entry, int biasMinutes, ScheduleRow_S& row)
{
    const int64_t local = entry.start.seconds - static_cast<int64_t>(biasMinutes) * 60;
    std::tm start{};
    std::tm end{};
    // Leaving before the first write keeps a half-converted date out of the row.
    if (!breakDownUtc(local, start) || !breakDownUtc(local + static_cast<int64_t>(entry.duration) * 60, end))
        return;
    row.year = start.tm_year + 1900;
    row.month = start.tm_mon + 1;
    row.day = start.tm_mday;
    row.startHour = start.tm_hour;
    row.startMinute = start.tm_min;
    row.endHour = end.tm_hour;
    row.endMinute = end.tm_min;
    row.checked = true;
}

void showWeekly(const WeeklySchedule_S& entry, int biasMinutes, ScheduleRow_S& row)
{
    // At a bias of -60, 23:30 UTC is 1410 + 60 = 1470 minutes, so the row shows 00:30 and the
    // weekdays move one day later.
    const int64_t utc = entry.hour * 60 + entry.minute - static_cast<int64_t>(biasMinutes);
    const int t = positiveMod(utc, kMinutesPerDay);
    row.days |= shiftWeekdays(entry.dayFlags, floorDiv(utc, kMinutesPerDay));
    row.startHour = t / 60;
    row.startMinute = t % 60;
    const int64_t end = static_cast<int64_t>(t) + entry.duration;
    // The end may pass midnight: 23:00 plus 120 minutes is 1500, hour 25, shown as 01:00. The
    // weekday boxes still name the day of the start.
    row.endHour = positiveMod(floorDiv(end, 60), 24);
    row.endMinute = positiveMod(end, 60);
    row.checked = true;
}
} // namespace

uint8_t shiftWeekdays(uint8_t days, int dayShift)
{
    // A shift of -1 becomes 6, which takes bit 0 (Sunday) to bit 6 (Saturday).
    const int shift = positiveMod(dayShift, 7);
    uint8_t moved = 0;
    for (int k = 0; k < 7; ++k)
        if (days & (1u << k))
            moved |= static_cast<uint8_t>(1u << ((k + shift) % 7));
    return moved;
}

void showSchedulesInRows(const CDevScheduleList& list, int biasMinutes, ScheduleRows_S& rows)
{
    for (ScheduleRow_S* kind : {rows.dated, rows.weekly})
        for (int r = 0; r < ScheduleRows_S::kRowsPerKind; ++r)
            kind[r].startHour = kind[r].startMinute = kind[r].endHour = kind[r].endMinute = 0;

    for (int r = 0; r < std::min(list.datedCount(), ScheduleRows_S::kRowsPerKind); ++r)
        showDated(list.dated()[static_cast<size_t>(r)], biasMinutes, rows.dated[r]);
    for (int r = 0; r < std::min(list.weeklyCount(), ScheduleRows_S::kRowsPerKind); ++r)
        showWeekly(list.weekly()[static_cast<size_t>(r)], biasMinutes, rows.weekly[r]);
}

bool collectSchedulesFromRows(const ScheduleRows_S& rows, int biasMinutes, CDevScheduleList& out, int& badRow)
{
    badRow = 0;
    out.enabled = 1;
    for (int r = 0; r < ScheduleRows_S::kRowsPerKind; ++r)
    {
        const ScheduleRow_S& row = rows.dated[r];
        if (!row.checked)
            continue;
        int duration = (row.endHour * 60 + row.endMinute) - (row.startHour * 60 + row.startMinute);
        // An end before the start lies on the next day: 22:00 to 01:00 is -1260 + 1440 = 180
        // minutes. Equal times make a full day.
        if (duration <= 0)
            duration += kMinutesPerDay;
        if (row.year < kFirstValidYear || duration <= 0)
        {
            badRow = r + 1;
            return false;
        }
        std::tm tm{};
        tm.tm_year = row.year - 1900;
        tm.tm_mon = row.month - 1;
        tm.tm_mday = row.day;
        tm.tm_hour = row.startHour;
        tm.tm_min = row.startMinute;
        DevTime_S start;
        // timegm reads the fields as UTC, which keeps the machine's own zone out; adding the bias
        // then undoes the subtraction in showDated.
        start.seconds = static_cast<int64_t>(timegm(&tm)) + static_cast<int64_t>(biasMinutes) * 60;
        out.addDated(start, duration);
    }
    for (const ScheduleRow_S& row : rows.weekly)
    {
        if (!row.checked)
            continue;
        int duration = (row.endHour - row.startHour) * 60 - row.startMinute + row.endMinute;
        if (duration < 0)
            duration += kMinutesPerDay;
        const int64_t utc = row.startHour * 60 + row.startMinute + static_cast<int64_t>(biasMinutes);
        const int t = positiveMod(utc, kMinutesPerDay);
        // 00:30 at a bias of -60 is -30 minutes, so it is stored as 23:30 with the weekdays one
        // day earlier.
        out.addWeekly(shiftWeekdays(row.days & 0x7F, floorDiv(utc, kMinutesPerDay)),
                      static_cast<uint8_t>(t / 60), static_cast<uint8_t>(t % 60), duration);
    }
    return true;
}

int scheduleBias(const CString& standardName, bool daylightSaving)
{
    if (standardName.IsEmpty())
        return 0;
    // Stored before the lookup, so a name that no zone has is remembered too.
    CRegistrySetting::g_SetPresetScheduleTimeZone(standardName);
    CRegistrySetting::g_SetScheduleDaylightSaving(daylightSaving);
    const TimeZoneList zones;
    const TimeZoneEntry_S* zone = zones.find(standardName);
    if (!zone)
        return 0;
    return zone->bias() - (daylightSaving ? 60 : 0);
}
