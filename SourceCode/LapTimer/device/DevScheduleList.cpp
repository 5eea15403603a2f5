/*
 * Empties, fills and copies the two schedule lists; each add compares the list's size with its
 * limit first, so a full list keeps what it holds.
 */
#include "DevScheduleList.h"

void CDevScheduleList::clear()
{
    m_dated.clear();
    m_weekly.clear();
}

bool CDevScheduleList::addDated(DevTime_S start, int duration)
{
    if (datedCount() >= kMaxDated)
        return false;
    m_dated.push_back({start, duration});
    return true;
}

bool CDevScheduleList::addWeekly(uint8_t dayFlags, uint8_t hour, uint8_t minute, int duration)
{
    if (weeklyCount() >= kMaxWeekly)
        return false;
    m_weekly.push_back({dayFlags, hour, minute, duration});
    return true;
}

void CDevScheduleList::assign(const CDevScheduleList& other)
{
    *this = other;
}
