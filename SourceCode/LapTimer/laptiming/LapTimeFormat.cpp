/*
 * Turns durations in seconds into clock text and combines or compares measured values at display
 * precision. Clock text goes through whole milliseconds: splitTime clamps and rounds once and
 * formatParts only lays out the fields, so a carry reaches the higher fields and 59.9996 s reads
 * 01:00.000. The other functions go through decimal text instead, written by writeFixed and, where
 * a number is needed, read again by readBack.
 */
#include "LapTimeFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <string>

namespace
{
// Beyond this a millisecond count no longer fits; such durations are shown at this bound.
constexpr double kMaxSeconds = 9.0e12;

struct TimeParts_S
{
    int64_t days;
    int64_t hours;
    int64_t minutes;
    int64_t secs;
    int64_t millis;
};

// Rounds to the nearest millisecond, halves up, then splits into days .. milliseconds.
TimeParts_S splitTime(double seconds)
{
    // Written as a negated test so that NaN also becomes 0 and never reaches the integer cast.
    if (!(seconds > 0.0))
        seconds = 0.0;
    if (seconds > kMaxSeconds)
        seconds = kMaxSeconds;
    const int64_t ms = static_cast<int64_t>(seconds * 1000.0 + 0.5);
    TimeParts_S parts;
    parts.days = ms / 86400000;
    // Seconds within the day: 90061.5 s is 1 day, leaving 90061 - 86400 = 3661, which splits into
    // 1 h, 1 min and 1 s, with 500 ms.
    const int64_t s = ms / 1000 - parts.days * 86400;
    parts.hours = s / 3600;
    parts.minutes = (s % 3600) / 60 % 60;
    parts.secs = s % 3600 % 60;
    parts.millis = ms % 1000;
    return parts;
}

CString formatParts(const TimeParts_S& t)
{
    wchar_t buf[96];
    if (t.days > 0)
        swprintf(buf, 96, L"%lld %02lld:%02lld:%02lld.%03lld", static_cast<long long>(t.days),
                 static_cast<long long>(t.hours), static_cast<long long>(t.minutes),
                 static_cast<long long>(t.secs), static_cast<long long>(t.millis));
    else if (t.hours > 0)
        swprintf(buf, 96, L"%02lld:%02lld:%02lld.%03lld", static_cast<long long>(t.hours),
                 static_cast<long long>(t.minutes), static_cast<long long>(t.secs),
                 static_cast<long long>(t.millis));
    else if (t.minutes > 0)
        swprintf(buf, 96, L"%02lld:%02lld.%03lld", static_cast<long long>(t.minutes),
                 static_cast<long long>(t.secs), static_cast<long long>(t.millis));
    else
        swprintf(buf, 96, L"%02lld.%03lld", static_cast<long long>(t.secs), static_cast<long long>(t.millis));
    return CString(buf);
}

// The value written with `decimals` places (as "%.0Nf" would in the C locale).
std::string writeFixed(double value, int decimals)
{
    // The largest double has 309 digits before the point, so the text fits with a sign and the few
    // decimals used here.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

double readBack(const std::string& text)
{
    double value = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc() ? value : std::nan("");
}

double rounded(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    return readBack(writeFixed(value, decimals));
}
} // namespace

CString formatLapTime(double seconds)
{
    // splitTime turns negative input into 0, so the sign is taken off first and put in front of
    // the text.
    if (seconds < 0.0)
        return CString(L"-") + formatParts(splitTime(-seconds));
    return formatParts(splitTime(seconds));
}

CString formatLapTimeDiff(double seconds)
{
    const double a = std::fabs(seconds);
    if (!(a > 0.0))
        return CString();
    return CString(seconds < 0.0 ? L"-" : L"+") + formatParts(splitTime(a));
}

double diffRounded2(double a, double b)
{
    // Each value is rounded before subtracting: 1.239 and 1.231 give 1.24 - 1.23, about 0.01, not
    // 0.008.
    return rounded(a, 2) - rounded(b, 2);
}

double diffRounded3(double a, double b)
{
    return rounded(a, 3) - rounded(b, 3);
}

bool equalRounded2(double a, double b)
{
    return writeFixed(a, 2) == writeFixed(b, 2);
}

bool equalRounded3(double a, double b)
{
    return writeFixed(a, 3) == writeFixed(b, 3);
}

double sumRounded3(double a, double b)
{
    return rounded(a, 3) + rounded(b, 3);
}
