/*
 * Splits UTC seconds into calendar parts by integer arithmetic and supplies the current time from
 * a clock that can be replaced. The clock is one atomic function pointer shared by the whole
 * program; while it is null, the system time is used.
 */
#include "ExportTime.h"

#include "ExportTextFile.h"

#include <atomic>
#include <ctime>

namespace
{
std::atomic<int64_t (*)()> g_clock{nullptr};

// Rounds down, where C++ division rounds toward zero. Second -1 thus falls on day -1 with 86399
// seconds left, which is 23:59:59 on 1969-12-31.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

ExportTimeParts_S exportUtcParts(int64_t t)
{
    const int64_t days = floorDiv(t, 86400);
    const int64_t secs = t - days * 86400;
    // Days since 1970-01-01 to a proleptic Gregorian date (the civil-from-days algorithm).
    const int64_t z = days + 719468;
    // Years start on 1 March here, so a leap day is the last day of its year, and an era is 400
    // years of 146097 days.
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March as 0, so January and February are 10 and 11 and belong to the next
    // calendar year. For t = 0, mp is 10 and yoe + era * 400 is 1969, which gives January 1970.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    ExportTimeParts_S p;
    p.year = yoe + era * 400 + (m <= 2 ? 1 : 0);
    p.month = static_cast<int>(m);
    p.day = static_cast<int>(d);
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>(secs / 60 % 60);
    p.second = static_cast<int>(secs % 60);
    return p;
}

int64_t exportNowUtc()
{
    if (auto fn = g_clock.load())
        return fn();
    return static_cast<int64_t>(std::time(nullptr));
}

void setExportClock(int64_t (*now)())
{
    g_clock.store(now);
}

void appendTwo(std::string& out, int64_t value)
{
    appendInt(out, value, 2);
}
