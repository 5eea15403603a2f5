#include "DevScheduleList.h"

CDevScheduleList::~CDevScheduleList()
{
    clear();
}

CDevScheduleList::CDevScheduleList(const CDevScheduleList& other)
{
    assign(other);
}

CDevScheduleList& CDevScheduleList::operator=(const CDevScheduleList& other)
{
    assign(other);
    return *this;
}

void CDevScheduleList::clear()
{
    while (m_pDated)
    {
        DatedSchedule_S* next = m_pDated->next;
        delete m_pDated;
        m_pDated = next;
    }
    while (m_pWeekly)
    {
        WeeklySchedule_S* next = m_pWeekly->next;
        delete m_pWeekly;
        m_pWeekly = next;
    }
    m_nDatedCount = 0;
    m_nWeeklyCount = 0;
}

bool CDevScheduleList::addDated(DevTime_S start, int duration)
{
    if (m_nDatedCount >= kMaxDated)
        return false;
    DatedSchedule_S** tail = &m_pDated;
    while (*tail)
        tail = &(*tail)->next;
    *tail = new DatedSchedule_S{start, duration, nullptr};
    ++m_nDatedCount;
    return true;
}

bool CDevScheduleList::addWeekly(uint8_t dayFlags, uint8_t hour, uint8_t minute, int duration)
{
    if (m_nWeeklyCount >= kMaxWeekly)
        return false;
    WeeklySchedule_S** tail = &m_pWeekly;
    while (*tail)
        tail = &(*tail)->next;
    *tail = new WeeklySchedule_S{dayFlags, hour, minute, duration, nullptr};
    ++m_nWeeklyCount;
    return true;
}

void CDevScheduleList::assign(const CDevScheduleList& other)
{
    if (&other == this)
        return;
    clear();
    enabled = other.enabled;
    for (const DatedSchedule_S* d = other.m_pDated; d; d = d->next)
        addDated(d->start, d->duration);
    for (const WeeklySchedule_S* w = other.m_pWeekly; w; w = w->next)
        addWeekly(w->dayFlags, w->hour, w->minute, w->duration);
}
