#pragma once
// The growable list of points parsed from a logger's flash, optionally filtering each point
// added: a fix, a position on the globe, and a time after 2000-01-01 (local) and before ten
// days after the list was built. Its room starts at kGrowBy points and doubles when full.

#include "LogPoint.h"

#include <cstdint>

class CLogPointList
{
public:
    static constexpr int kGrowBy = 8192;
    static constexpr int64_t kFutureSlack = 864000; // 10 days

    explicit CLogPointList(bool timeFilter);
    ~CLogPointList();
    CLogPointList(const CLogPointList&) = delete;
    CLogPointList& operator=(const CLogPointList&) = delete;

    // mark1 makes the point's type 1, mark2 type 2 (mark2 wins), flag sets its flag to 1.
    void add(const LogPoint_S& point, bool mark1, bool mark2, bool flag);
    void addFiltered(const LogPoint_S& point);
    // The point at index; the first element of the array for an index out of range.
    LogPoint_S& at(int index);
    void clear() { m_nCount = 0; }

    int getCount() const { return m_nCount; }
    int getCapacity() const { return m_nCapacity; }
    bool isTimeFiltered() const { return m_bTimeFilter; }
    int64_t getWindowStart() const { return m_nWindowStart; }
    int64_t getWindowEnd() const { return m_nWindowEnd; }

private:
    // Room for one more point; false when it cannot be had.
    bool grow();

    bool m_bTimeFilter;
    int m_nCount = 0;
    int m_nCapacity = 0;
    int64_t m_nWindowStart = 0;
    int64_t m_nWindowEnd = 0;
    LogPoint_S* m_pItems = nullptr;
};
