/*
 * Builds a time-sorted table of recorded track points and finds the nearest entry for each photo
 * time. The document overload only gathers the lines; the other one orders them and drops points
 * that would break the strictly rising times. matchTimesToTable relies on that order, because its
 * search position only moves forward until an item goes back in time.
 */
#include "PhotoTimeMatch.h"

#include "hxlDoc.h"
#include "hxlLine.h"
#include "hxlWayPoint.h"

#include "utList.h"

#include <algorithm>

namespace
{
uint64_t startTimeOf(hxlLine_C* line, bool* timed)
{
    uint32_t t1 = 0, t2 = 0;
    *timed = line->getTimeRange(&t1, &t2);
    return *timed ? (static_cast<uint64_t>(t1) << 32) | t2 : 0;
}

// The larger value is chosen first because unsigned subtraction would wrap: 3 - 5 would become a
// huge distance.
uint64_t distance(uint64_t a, uint64_t b)
{
    return a > b ? a - b : b - a;
}
} // namespace

std::vector<PhotoPointEntry_S> buildPhotoPointTable(hxlDoc_C* doc)
{
    std::vector<hxlLine_C*> lines;
    if (!doc || !doc->isOpen())
        return {};
    utList_C list;
    doc->listLines(list, nullptr, true);
    for (utListNode_S* pos = list.headPosition(); pos;)
        lines.push_back(static_cast<hxlLine_C*>(list.getNext(pos)));
    return buildPhotoPointTable(lines);
}

std::vector<PhotoPointEntry_S> buildPhotoPointTable(const std::vector<hxlLine_C*>& given)
{
    std::vector<PhotoPointEntry_S> table;
    struct Line_S
    {
        hxlLine_C* line;
        uint64_t start;
        bool timed;
    };
    std::vector<Line_S> lines;
    for (hxlLine_C* line : given)
    {
        if (!line)
            continue;
        Line_S l{line, 0, false};
        l.start = startTimeOf(line, &l.timed);
        lines.push_back(l);
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line_S& a, const Line_S& b) { return a.start < b.start; });
    uint64_t last = 0;
    for (const Line_S& l : lines)
    {
        if (!l.timed)
            continue;
        hxlWayPoint_C* end = l.line->getLastWayPoint();
        for (hxlWayPoint_C* p = l.line->getFirstWayPoint(); p; p = p == end ? nullptr : p->nextPoint())
        {
            uint32_t high = 0, low = 0;
            double speed = 0;
            if (!p->getGpsLog(&high, &low, &speed))
                continue;
            const uint64_t t = (static_cast<uint64_t>(high) << 32) | low;
            // `last` carries over from line to line, so where lines overlap the earlier start
            // wins: after a line whose points reach 11:00, a line starting at 10:30 adds only its
            // points after 11:00.
            if (t <= last)
                continue;
            table.push_back({p, t});
            last = t;
        }
    }
    return table;
}

std::vector<int> matchTimesToTable(const std::vector<uint64_t>& tableTimes,
                                   const std::vector<uint64_t>& itemTimes, uint64_t window)
{
    std::vector<int> out(itemTimes.size(), -1);
    if (tableTimes.empty())
        return out;
    const size_t last = tableTimes.size() - 1;
    size_t pos = 0;
    uint64_t before = 0;
    for (size_t i = 0; i < itemTimes.size(); ++i)
    {
        const uint64_t t = itemTimes[i];
        // Skipped before `before` is updated, so an item without a time does not restart the
        // search.
        if (t < kNoPhotoTimeBelow)
            continue;
        if (t < before)
            pos = 0;
        before = t;
        while (pos <= last && tableTimes[pos] < t)
            ++pos;
        if (pos > last)
            pos = last;
        size_t best = pos;
        // With entries at T+100 and T+200, an item at T+150 is 50 from both, and <= picks the
        // earlier.
        if (pos > 0 && distance(tableTimes[pos - 1], t) <= distance(tableTimes[pos], t))
            best = pos - 1;
        if (distance(tableTimes[best], t) <= window)
            out[i] = static_cast<int>(best);
    }
    return out;
}
