#include "LogPointList.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
int64_t localMidnight2000()
{
    std::tm tm = {};
    tm.tm_year = 100;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}
} // namespace

CLogPointList::CLogPointList(bool timeFilter) : m_bTimeFilter(timeFilter)
{
    // Slots are plain bytes until a point is written to them, so memory the list never fills is
    // never touched. The first one reads as an empty point (at() gives it for any bad index).
    m_pItems = static_cast<LogPoint_S*>(std::malloc(sizeof(LogPoint_S) * kGrowBy));
    if (m_pItems)
        m_pItems[0].clear();
    m_nCapacity = m_pItems ? kGrowBy : 0;
    m_nWindowStart = localMidnight2000();
    m_nWindowEnd = timeFilter ? static_cast<int64_t>(std::time(nullptr)) + kFutureSlack : 0;
}

CLogPointList::~CLogPointList()
{
    std::free(m_pItems);
}

void CLogPointList::add(const LogPoint_S& point, bool mark1, bool mark2, bool flag)
{
    LogPoint_S copy;
    copy.assign(point);
    if (mark1)
        copy.type = LogPoint_S::TYPE_MARKED;
    if (mark2)
        copy.type = LogPoint_S::TYPE_SECOND_MARK;
    if (flag)
        copy.flag = 1;
    addFiltered(copy);
}

void CLogPointList::addFiltered(const LogPoint_S& point)
{
    if (m_bTimeFilter && !point.isAcceptable(m_nWindowStart, m_nWindowEnd))
        return;
    if (m_nCount >= m_nCapacity && !grow())
        return;
    std::memcpy(static_cast<void*>(m_pItems + m_nCount++), &point, sizeof(LogPoint_S));
}

bool CLogPointList::grow()
{
    // Doubling keeps the copies of a long download linear in its points.
    const int capacity = m_nCapacity == 0              ? kGrowBy
                         : m_nCapacity > INT32_MAX / 2 ? INT32_MAX
                                                       : m_nCapacity * 2;
    if (capacity <= m_nCapacity)
        return false;
    auto* items =
        static_cast<LogPoint_S*>(std::realloc(m_pItems, sizeof(LogPoint_S) * static_cast<size_t>(capacity)));
    if (!items)
        return false;
    if (!m_pItems)
        items[0].clear();
    m_pItems = items;
    m_nCapacity = capacity;
    return true;
}

LogPoint_S& CLogPointList::at(int index)
{
    static LogPoint_S s_empty; // only when even the first array could not be had
    if (!m_pItems)
    {
        s_empty.clear();
        return s_empty;
    }
    if (index < 0 || index >= m_nCount)
        return m_pItems[0];
    return m_pItems[index];
}
