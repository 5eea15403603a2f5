/*
 * Converts local wall-clock fields to Unix seconds through mktime, and seconds to FILETIME ticks
 * through localtime_r and timegm. On failure both leave the output untouched.
 */
#include "DevTime.h"

#include <ctime>

namespace
{
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL; // 1970-01-01 in 100 ns since 1601
constexpr int64_t kTicksPerSecond = 10000000LL;
} // namespace

bool DevTime_S::fromLocal(int year, int month, int day, int hour, int minute, int second, DevTime_S& out)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime decide whether daylight saving applies; the 0 from tm{} would claim standard
    // time.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return false;
    out.seconds = static_cast<int64_t>(t);
    return true;
}

bool DevTime_S::toLocalFileTime(FILETIME& out) const
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return false;
    // The broken-down local time read back as if it were UTC.
    const int64_t wall = static_cast<int64_t>(timegm(&tm));
    // FILETIME starts in 1601, which is -11644473600 s here; an earlier time would make the sum
    // negative and wrap in the unsigned cast.
    if (wall < -kFileTimeUnixEpoch / kTicksPerSecond)
        return false;
    const uint64_t ticks = static_cast<uint64_t>(wall * kTicksPerSecond + kFileTimeUnixEpoch);
    out.dwLowDateTime = static_cast<DWORD>(ticks);
    out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return true;
}
