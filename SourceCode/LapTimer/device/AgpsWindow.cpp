/*
 * Holds a span of days with its start and end; since clear() zeroes only the day count, each
 * getter tests days first, or it would hand out stale times.
 */
#include "AgpsWindow.h"

void AgpsWindow_S::set(int dayCount, DevTime_S from, DevTime_S to)
{
    days = dayCount;
    start = from;
    end = to;
}

void AgpsWindow_S::assign(const AgpsWindow_S& other)
{
    days = other.days;
    start = other.start;
    end = other.end;
}

bool AgpsWindow_S::startAsFileTime(FILETIME& out) const
{
    if (days == 0)
        return false;
    // The conversion can fail too, so its result is passed on.
    return start.toLocalFileTime(out);
}

bool AgpsWindow_S::endAsFileTime(FILETIME& out) const
{
    if (days == 0)
        return false;
    return end.toLocalFileTime(out);
}

bool AgpsWindow_S::startTime(DevTime_S& out) const
{
    if (days == 0)
        return false;
    out = start;
    return true;
}

bool AgpsWindow_S::endTime(DevTime_S& out) const
{
    if (days == 0)
        return false;
    out = end;
    return true;
}
