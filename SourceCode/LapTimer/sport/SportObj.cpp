/*
 * Converts 100-ns counts into calendar parts and durations, and hands out track names from a
 * process-wide table.
 */
#include "SportObj.h"

#include "hxlFileTime.h"

#include <map>
#include <string>

namespace
{
std::map<std::wstring, CSportTrack*>& trackNames()
{
    static std::map<std::wstring, CSportTrack*> names;
    return names;
}
} // namespace

void TimeRange_S::getStartParts(int bias, bool daylight, int* year, int* month, int* day, int* hour,
                                int* minute, int* second) const
{
    // Bias -60 with daylight saving gives -120, which moves the start two hours ahead of UTC.
    const int64_t b = daylight ? bias - 60 : bias;
    const int64_t local = start - b * 600000000LL;
    hxlFileTime_S ft{};
    ft.setValue(static_cast<uint64_t>(local));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    ft.toDateTime(&y, &mo, &d, &h, &mi, &s, 0);
    *year = y;
    *month = mo;
    *day = d;
    *hour = h;
    *minute = mi;
    *second = s;
}

double TimeRange_S::getDurationHours() const
{
    // Fractions of a second are dropped: 1.9 s counts as 1 s.
    const int64_t d = end - start;
    const int64_t h = d / 36000000000LL;
    const int64_t m = (d - h * 36000000000LL) / 600000000LL;
    const int64_t s = (d - h * 36000000000LL - m * 600000000LL) / 10000000LL;
    return static_cast<double>(s + (m + h * 60) * 60) / 3600.0;
}

void splitDuration(int64_t count, int* hours, int* minutes, int* seconds, int* milliseconds)
{
    // Adding half a millisecond rounds: 14999 counts give 1 ms, 15000 give 2.
    const int64_t ms = (count + 5000) / 10000;
    *hours = static_cast<int>(ms / 3600000);
    *minutes = static_cast<int>((ms / 60000) % 60);
    *seconds = static_cast<int>((ms / 1000) % 60);
    *milliseconds = static_cast<int>(ms % 1000);
}

CString makeUniqueTrackName(CSportTrack* track, const CString& name)
{
    auto& names = trackNames();
    CString candidate = name;
    // Built from the original name again, so Run leads to Run(1), then Run(2), not Run(1)(2).
    for (int c = 1; names.count(candidate.str()); ++c)
        candidate.Format(L"%s(%d)", name.GetString(), c);
    names[candidate.str()] = track;
    return candidate;
}
