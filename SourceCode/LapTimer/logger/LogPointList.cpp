#include "LogPointList.h"

#include <ctime>
#include <new>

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
    m_pItems = new (std::nothrow) LogPoint_S[kGrowBy];
    m_nCapacity = m_pItems ? kGrowBy : 0;
    m_nWindowStart = localMidnight2000();
    m_nWindowEnd = timeFilter ? static_cast<int64_t>(std::time(nullptr)) + kFutureSlack : 0;
}

CLogPointList::~CLogPointList()
{
    delete[] m_pItems;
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
    m_pItems[m_nCount++].assign(point);
}

bool CLogPointList::grow()
{
    if (m_nCapacity > INT32_MAX - kGrowBy)
        return false;
    LogPoint_S* items = new (std::nothrow) LogPoint_S[static_cast<size_t>(m_nCapacity) + kGrowBy];
    if (!items)
        return false;
    for (int i = 0; i < m_nCount; ++i)
        items[i].assign(m_pItems[i]);
    delete[] m_pItems;
    m_pItems = items;
    m_nCapacity += kGrowBy;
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
