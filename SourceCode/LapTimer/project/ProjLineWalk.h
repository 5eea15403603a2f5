#pragma once
// The walks the project writers share: a line's way points from its first to its last along the
// chain at every level (a damaged chain that loops back never reaches the last point: the walk
// gives up after 100 million steps), and a list's lines in order.

#include "hxlLine.h"
#include "hxlWayPoint.h"

#include "utList.h"

#include <cstddef>
#include <vector>

template <class Fn> void forEachLinePoint(const hxlLine_C* line, Fn&& fn)
{
    if (!line)
        return;
    hxlWayPoint_C* last = line->getLastWayPoint();
    size_t steps = 0;
    for (hxlWayPoint_C* p = line->getFirstWayPoint(); p; p = p->nextPoint())
    {
        fn(p);
        if (p == last || ++steps > 100000000)
            break;
    }
}

inline std::vector<hxlLine_C*> linesOf(const utList_C& list)
{
    std::vector<hxlLine_C*> out;
    out.reserve(static_cast<size_t>(list.count()));
    for (utListNode_S* pos = list.headPosition(); pos;)
        out.push_back(static_cast<hxlLine_C*>(list.getNext(pos)));
    return out;
}
