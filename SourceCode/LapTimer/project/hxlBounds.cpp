/*
 * Maintains the tree that caches box, pixel rectangle, length and point count for runs of way
 * points. A chunk takes points one by one through addPoint or is worked out anew by recompute,
 * while insertChild and removeChild relink the nodes. Invalidity travels upward through the parent
 * links, and recompute or setBoxAndRect makes a single node valid again. The points are only
 * borrowed, and their own chain runs on past a chunk's last point.
 */
#include "hxlBounds.h"

#include "hxlWayPoint.h"

#include "utList.h"
#include "zqGeoMath.h"

// Assigns every field, so nothing depends on what the pool memory held before.
void hxlBounds_C::init(bool container, uint8_t kind)
{
    m_pParent = m_pPrev = m_pNext = m_pFirstChild = m_pLastChild = nullptr;
    m_bValid = true;
    m_bContainer = container;
    m_nKind = kind;
    m_rect = zqIntRect_C();
    m_box = zqGeoBox_C();
    m_dLength = 0;
    m_nPointCount = 0;
    m_nChildCount = 0;
    m_pFirstPoint = m_pLastPoint = nullptr;
}

// The child must not be linked elsewhere, and `after` must be a child of this node; neither is
// checked.
void hxlBounds_C::insertChild(hxlBounds_C* child, hxlBounds_C* after)
{
    child->m_pParent = this;
    if (!m_pFirstChild)
    {
        child->m_pPrev = child->m_pNext = nullptr;
        m_pFirstChild = m_pLastChild = child;
    }
    else if (!after)
    {
        child->m_pPrev = nullptr;
        child->m_pNext = m_pFirstChild;
        m_pFirstChild->m_pPrev = child;
        m_pFirstChild = child;
    }
    else
    {
        child->m_pPrev = after;
        child->m_pNext = after->m_pNext;
        if (after->m_pNext)
            after->m_pNext->m_pPrev = child;
        else
            m_pLastChild = child;
        after->m_pNext = child;
    }
    ++m_nChildCount;
    invalidate();
}

void hxlBounds_C::removeChild(hxlBounds_C* child)
{
    // The parent link is cleared on removal, so removing the same child twice changes nothing.
    if (!child || child->m_pParent != this)
        return;
    if (child->m_pPrev)
        child->m_pPrev->m_pNext = child->m_pNext;
    else
        m_pFirstChild = child->m_pNext;
    if (child->m_pNext)
        child->m_pNext->m_pPrev = child->m_pPrev;
    else
        m_pLastChild = child->m_pPrev;
    child->m_pParent = child->m_pPrev = child->m_pNext = nullptr;
    --m_nChildCount;
    invalidate();
}

void hxlBounds_C::invalidate()
{
    m_bValid = false;
    invalidateAncestors();
}

void hxlBounds_C::invalidateAncestors()
{
    // The walk goes on past an invalid node, because setBoxAndRect may have made one above it
    // valid again.
    for (hxlBounds_C* p = m_pParent; p; p = p->m_pParent)
        p->m_bValid = false;
}

namespace
{
double segmentKm(const hxlWayPoint_C* a, const hxlWayPoint_C* b)
{
    return geoPointDistanceKm(zqGeoPoint_C(a->m_dLongitude, a->m_dLatitude),
                              zqGeoPoint_C(b->m_dLongitude, b->m_dLatitude));
}
} // namespace

void hxlBounds_C::addPoint(hxlWayPoint_C* point, hxlWayPoint_C* prev)
{
    // Both are grown; either may change.
    const bool boxChanged = m_box.extend(point->m_dLongitude, point->m_dLatitude);
    const bool rectChanged = m_rect.extend(point->m_nPosX, point->m_nPosY);
    point->m_pChunk = this;
    if (m_nPointCount == 0 || !m_pFirstPoint)
    {
        m_pFirstPoint = m_pLastPoint = point;
    }
    else if (prev)
    {
        // If prev to oldNext was 3 km and both new segments are 2 km, the length grows by 2 here
        // and by 2 - 3 below, 1 km in total.
        m_dLength += segmentKm(prev, point);
        if (prev == m_pLastPoint)
        {
            m_pLastPoint = point;
        }
        else if (hxlWayPoint_C* oldNext = point->nextPoint())
        {
            // Inside the chunk: the segment prev-oldNext became prev-point-oldNext.
            m_dLength += segmentKm(point, oldNext) - segmentKm(prev, oldNext);
        }
    }
    ++m_nPointCount;
    if (boxChanged || rectChanged)
        invalidateAncestors();
}

void hxlBounds_C::recompute()
{
    m_box = zqGeoBox_C();
    m_rect = zqIntRect_C();
    m_dLength = 0;
    m_nPointCount = 0;
    // The limit below is 2 * 512 = 1024, so at most 1025 points are visited.
    hxlWayPoint_C* prev = nullptr;
    // A chunk never holds more than a full chunk and one point; a damaged chain stops there.
    for (hxlWayPoint_C* p = m_pFirstPoint; p && m_nPointCount <= 2 * (kChunkFull + 1); p = p->nextPoint())
    {
        m_box.extend(p->m_dLongitude, p->m_dLatitude);
        m_rect.extend(p->m_nPosX, p->m_nPosY);
        if (prev)
            m_dLength += segmentKm(prev, p);
        ++m_nPointCount;
        if (p == m_pLastPoint)
            break;
        prev = p;
    }
    m_bValid = true;
}

int hxlBounds_C::listPoints(utList_C& list, int level) const
{
    const bool all = hxlIsAllLevels(level);
    int n = 0;
    for (hxlWayPoint_C* p = m_pFirstPoint; p; p = p->nextPoint())
    {
        if (all || p->isShownAt(level))
        {
            list.pushBack(p);
            ++n;
        }
        // Tested after the point is handled, so the last one is included; the chain may go on into
        // the next chunk.
        if (p == m_pLastPoint)
            break;
    }
    return n;
}

hxlWayPoint_C* hxlBounds_C::previousPoint(const hxlWayPoint_C* point) const
{
    hxlWayPoint_C* prev = nullptr;
    for (hxlWayPoint_C* p = m_pFirstPoint; p; p = p->nextPoint())
    {
        if (p == point)
            return prev;
        if (p == m_pLastPoint)
            break;
        prev = p;
    }
    return nullptr;
}

void hxlBounds_C::setBoxAndRect(const zqGeoBox_C& box, const zqIntRect_C& rect)
{
    m_box = box;
    m_rect = rect;
    m_bValid = true;
}
