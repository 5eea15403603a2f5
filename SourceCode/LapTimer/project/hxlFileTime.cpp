/*
 * Converts between 100-ns units since 1601 and Unix time by shifting with kUnixEpoch; the
 * breakdown into date and time uses UTC, so the process's time zone plays no part.
 */
#include "hxlFileTime.h"

#include <ctime>

void hxlFileTime_S::setUnixTime(int64_t seconds, uint32_t milliseconds)
{
    // A second is 10000000 units and a millisecond 10000, so 1 s and 500 ms add 15000000 to the
    // epoch.
    setValue(static_cast<uint64_t>(seconds * 10000000LL + static_cast<int64_t>(milliseconds) * 10000LL +
                                   static_cast<int64_t>(kUnixEpoch)));
}

bool hxlFileTime_S::toUnixTime(int64_t* seconds, uint32_t* milliseconds) const
{
    const int64_t units = static_cast<int64_t>(value() - kUnixEpoch);
    if (seconds)
        *seconds = units / 10000000LL;
    if (milliseconds)
        *milliseconds = static_cast<uint32_t>((units / 10000LL) % 1000);
    return true;
}

bool hxlFileTime_S::toDateTime(int* year, int* month, int* day, int* hour, int* minute, int* second,
                               int32_t offsetSeconds, uint32_t* milliseconds) const
{
    int64_t seconds = 0;
    toUnixTime(&seconds, milliseconds);
    // Added before the breakdown so that the date carries over: with 3600, 23:30 becomes 00:30 of
    // the next day.
    const time_t t = static_cast<time_t>(seconds + offsetSeconds);
    std::tm parts{};
    if (!gmtime_r(&t, &parts))
        return false;
    *year = parts.tm_year + 1900;
    *month = parts.tm_mon + 1;
    *day = parts.tm_mday;
    *hour = parts.tm_hour;
    *minute = parts.tm_min;
    *second = parts.tm_sec;
    return true;
}
