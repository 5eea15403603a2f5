/*
 * Walks, measures, times and thins the way points of a line. The points form a chain through their
 * next ids, and beside it m_pBounds keeps a list of chunks in chain order, each covering a run of
 * points with its own box and length. Neighbouring chunks share one point, which belongs to the
 * later chunk; the sums for length and distance rest on that. buildChunks makes the chunks from an
 * existing chain, and the methods for adding, removing and moving a point keep them in step
 * afterwards. computeDetailLevels grades the points, and getWayPoints can filter by that grade.
 */
#include "hxlLine.h"

#include "hxlBounds.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlGpsLog.h"
#include "hxlMap.h"
#include "hxlProp.h"
#include "hxlRecordStore.h"
#include "hxlStyle.h"
#include "hxlTimeProps.h"
#include "hxlTableSet.h"
#include "hxlType.h"
#include "hxlWayPoint.h"

#include "utList.h"
#include "zqGeoBox.h"
#include "zqGeoMath.h"
#include "zqGeoPoint.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
// Deviations at or below this (degrees) leave a point hidden at every level.
constexpr double kMinDeviation = 4e-5;
constexpr int kLevels = 18;

double s_thresholds[kLevels] = {};

// A non-zero first entry marks the table as filled, so the kind given in the first call holds for
// the whole run. Each entry is half the one before: with factor 1, entry 0 is 4e-5 times 131072,
// about 5.24 degrees, and entry 17 is 4e-5.
void initThresholds(int kind)
{
    if (s_thresholds[0] != 0)
        return;
    const double k = kind == 1 ? 2.0 : kind == 2 ? 3.0 : 1.0;
    for (int i = 0; i < kLevels; ++i)
        s_thresholds[i] = k * kMinDeviation * std::ldexp(1.0, 17 - i);
}

// The number of thresholds above the deviation, counted from the coarsest.
int levelOfDeviation(double deviation)
{
    // With factor 1, a deviation of 0.001 lies below the thirteen entries down to 0.00128, so its
    // level is 13; a deviation of 6 gets level 0. No deviation gives -1, which keeps points that
    // were not chosen apart from those of level 0.
    if (deviation <= 0)
        return -1;
    int level = 0;
    while (level < kLevels && s_thresholds[level] > deviation)
        ++level;
    return level;
}

double segmentKm(const hxlWayPoint_C* a, const hxlWayPoint_C* b)
{
    return geoPointDistanceKm(zqGeoPoint_C(a->m_dLongitude, a->m_dLatitude),
                              zqGeoPoint_C(b->m_dLongitude, b->m_dLatitude));
}
} // namespace

const double* hxlLevelThresholds()
{
    return s_thresholds;
}

hxlType_C* hxlLine_C::getType() const
{
    return static_cast<hxlType_C*>(getRelated(HXL_TYPED, m_nTypeId));
}

hxlStyle_C* hxlLine_C::getStyle() const
{
    return hxlFindStyle(this);
}

hxlWayPoint_C* hxlLine_C::getFirstWayPoint() const
{
    auto* p = static_cast<hxlWayPoint_C*>(getRelated(HXL_WP, m_n1stWPId));
    return p && !p->isDeleted() ? p : nullptr;
}

hxlWayPoint_C* hxlLine_C::getLastWayPoint() const
{
    auto* p = static_cast<hxlWayPoint_C*>(getRelated(HXL_WP, m_nLstWPId));
    return p && !p->isDeleted() ? p : nullptr;
}

// A sound chain visits a way-point record at most once, so the table's record count bounds a walk,
// and a chain damaged into a ring ends instead of running for ever. With the database closed the
// limit is 0 and the walks do nothing.
uint32_t hxlLine_C::chainLimit() const
{
    hxlDb_C* db = getDb();
    hxlTableDesc_S* d = db && db->isOpen() ? db->getTableSet()->getDesc(HXL_WP) : nullptr;
    return d && d->store ? d->store->count(false) : 0;
}

int hxlLine_C::getWayPoints(utList_C& list, bool sameMap, int level) const
{
    hxlWayPoint_C* first = getFirstWayPoint();
    if (!first || !getDb())
        return 0;
    const bool all = hxlIsAllLevels(level);
    uint32_t steps = chainLimit();
    int n = 0;
    for (hxlWayPoint_C* p = first; p && steps > 0; p = p->nextPoint(), --steps)
    {
        const bool last = p->m_nNextId == 0;
        // The map test goes before the level test, so with sameMap even the line's first and last
        // points are left out when they lie on another map. Otherwise both ends pass at any level.
        if (sameMap && p->m_nMapId != m_nMapId)
        {
            if (last)
                break;
            continue;
        }
        if (p == first || last || all || p->isShownAt(level))
        {
            list.pushBack(p);
            ++n;
        }
    }
    return n;
}

// The box is put together on request: while the line's bounds are marked valid the stored box is
// returned, and otherwise only the chunks marked invalid are measured again before all are joined.
bool hxlLine_C::getBounds(zqGeoBox_C& box)
{
    if (!m_pBounds)
        return false;
    if (!m_pBounds->m_bValid)
    {
        zqGeoBox_C lineBox;
        zqIntRect_C lineRect;
        for (hxlBounds_C* c = m_pBounds->m_pFirstChild; c; c = c->m_pNext)
        {
            if (!c->m_bValid)
                c->recompute();
            lineBox.extendBox(c->getBox());
            lineRect.extendRect(c->getRect());
        }
        m_pBounds->setBoxAndRect(lineBox, lineRect);
    }
    box = m_pBounds->getBox();
    return box.isValid();
}

// Because neighbours share a point, the chunk lengths add up without a gap or an overlap: points A
// to E in chunks A-B-C and C-D-E give AB + BC from the first and CD + DE from the second.
double hxlLine_C::getLength() const
{
    double km = 0;
    for (hxlBounds_C* c = m_pBounds ? m_pBounds->m_pFirstChild : nullptr; c; c = c->m_pNext)
        km += c->getLength();
    return km;
}

double hxlLine_C::getDistanceTo(const hxlWayPoint_C* point) const
{
    if (!point || point->m_nParentId != m_nId || point->isDeleted() || point->m_nId == m_n1stWPId)
        return 0;
    if (point->m_nId == m_nLstWPId)
        return getLength();
    const hxlBounds_C* chunk = point->m_pChunk;
    if (!chunk || !m_pBounds || chunk->m_pParent != m_pBounds)
        return 0;
    double km = 0;
    // Whole chunks before the point's own count with their stored length, and only the rest is
    // walked. With chunks A-B-C and C-D-E, point D gives AB + BC plus CD. The shared point C
    // belongs to the second chunk, so the walk ends at once and adds nothing to AB + BC.
    for (const hxlBounds_C* c = m_pBounds->m_pFirstChild; c && c != chunk; c = c->m_pNext)
        km += c->getLength();
    const hxlWayPoint_C* prev = nullptr;
    for (const hxlWayPoint_C* p = chunk->m_pFirstPoint; p; p = p->nextPoint())
    {
        if (prev)
            km += segmentKm(prev, p);
        if (p == point || p == chunk->m_pLastPoint)
            break;
        prev = p;
    }
    return km;
}

// The two results are the high and low halves of one 64-bit start time, as lineTimeKey joins them,
// not a beginning and an end. Reading can also write: when the first point has a GPS record, both
// properties are set to its time.
bool hxlLine_C::getTimeRange(uint32_t* t1, uint32_t* t2)
{
    hxlProp_C* p1 = nullptr;
    hxlProp_C* p2 = nullptr;
    if (!hxlFindTimeProps(this, &p1, &p2))
        return false;
    uint32_t high = static_cast<uint32_t>(p1->m_nIntValue);
    uint32_t low = static_cast<uint32_t>(p2->m_nIntValue);
    hxlWayPoint_C* first = getFirstWayPoint();
    double speed = 0;
    uint32_t gpsHigh = 0;
    uint32_t gpsLow = 0;
    if (first && first->getGpsLog(&gpsHigh, &gpsLow, &speed))
    {
        // The GPS record is the truth; the properties only mirror it.
        p1->setIntValue(static_cast<int32_t>(gpsHigh), true);
        p2->setIntValue(static_cast<int32_t>(gpsLow), true);
        high = gpsHigh;
        low = gpsLow;
    }
    if (t1)
        *t1 = high;
    if (t2)
        *t2 = low;
    return true;
}

bool hxlLine_C::setTimeRange(uint32_t t1, uint32_t t2)
{
    return hxlStoreTimeProps(this, t1, t2);
}

namespace
{
struct LineTimeKey_S
{
    bool timed = false;
    uint64_t start = 0;
    uint64_t end = 0;
};

// Halves of 1 and 5 join to 4294967301. A line whose last point has no GPS record keeps the end 0
// and so sorts before lines of the same start with a later end.
LineTimeKey_S lineTimeKey(hxlLine_C* line)
{
    LineTimeKey_S key;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!line || !line->getTimeRange(&high, &low))
        return key;
    key.timed = true;
    key.start = (static_cast<uint64_t>(high) << 32) | low;
    if (line->getEndGpsTimes(&high, &low))
        key.end = (static_cast<uint64_t>(high) << 32) | low;
    return key;
}

int compareKeys(const LineTimeKey_S& a, const LineTimeKey_S& b)
{
    if (a.timed != b.timed)
        return a.timed ? -1 : 1;
    if (a.start != b.start)
        return a.start < b.start ? -1 : 1;
    if (a.end != b.end)
        return a.end < b.end ? -1 : 1;
    return 0;
}
} // namespace

int compareLinesByTime(hxlLine_C* a, hxlLine_C* b)
{
    return compareKeys(lineTimeKey(a), lineTimeKey(b));
}

void hxlSortLinesByTime(utList_C& list)
{
    if (list.count() < 2)
        return;
    std::vector<std::pair<LineTimeKey_S, hxlLine_C*>> lines;
    for (utListNode_S* pos = list.headPosition(); pos;)
    {
        auto* line = static_cast<hxlLine_C*>(list.getNext(pos));
        // The key is taken once for each line before sorting, since building it looks up records
        // and may write properties. Equal keys keep their order in the stable sort, so lines
        // without a time stay in their old sequence behind the timed ones.
        lines.emplace_back(lineTimeKey(line), line);
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return compareKeys(a.first, b.first) < 0; });
    list.removeAll();
    for (const auto& entry : lines)
        list.pushBack(entry.second);
}

bool hxlLine_C::getEndGpsTimes(uint32_t* high, uint32_t* low) const
{
    hxlWayPoint_C* last = getLastWayPoint();
    double speed = 0;
    return last && last->getGpsLog(high, low, &speed);
}

void hxlLine_C::computeDetailLevels(int thresholdKind)
{
    hxlWayPoint_C* first = getFirstWayPoint();
    hxlWayPoint_C* last = getLastWayPoint();
    if (!first || !last || first->m_nNextId == last->m_nId || first == last)
        return;
    initThresholds(thresholdKind);

    // Douglas-Peucker without recursion; each point's deviation is kept in its level member.
    // Every segment walked lies strictly inside the last, so the walks together are bounded by
    // the chain's length times the depth; a damaged chain stops at the table's size.
    const uint32_t limit = chainLimit();
    std::vector<std::pair<hxlWayPoint_C*, hxlWayPoint_C*>> stack;
    stack.emplace_back(first, last);
    while (!stack.empty())
    {
        auto [a, b] = stack.back();
        stack.pop_back();
        const double ax = a->m_dLongitude;
        const double ay = a->m_dLatitude;
        const double dx = b->m_dLongitude - ax;
        const double dy = b->m_dLatitude - ay;
        const double s = dx * dx + dy * dy;
        double best = 0;
        hxlWayPoint_C* bestPoint = nullptr;
        uint32_t steps = 0;
        for (hxlWayPoint_C* p = a->nextPoint(); p && p != b && steps < limit; p = p->nextPoint(), ++steps)
        {
            // A point starts from 0 and gets another value only when it is chosen as the farthest
            // of its segment. A chosen point then ends two new segments and lies inside neither,
            // so later walks do not reset its deviation.
            p->m_dLevel = 0;
            const double d = p->distanceToSegment(*a, *b, s);
            if (d > best)
            {
                best = d;
                bestPoint = p;
            }
        }
        if (bestPoint && best > kMinDeviation)
        {
            bestPoint->m_dLevel = best;
            stack.emplace_back(a, bestPoint);
            stack.emplace_back(bestPoint, b);
        }
    }

    auto levelFromDeviation = [](hxlWayPoint_C* p) { p->m_dLevel = levelOfDeviation(p->m_dLevel); };
    if (m_pBounds && m_pBounds->m_pFirstChild)
    {
        for (hxlBounds_C* c = m_pBounds->m_pFirstChild; c; c = c->m_pNext)
        {
            uint32_t steps = 0;
            for (hxlWayPoint_C* p = c->m_pFirstPoint; p && steps < limit; p = p->nextPoint(), ++steps)
            {
                if (p == first)
                    continue;
                if (p == c->m_pFirstPoint)
                {
                    // Chunk starts stay shown at every level.
                    p->m_dLevel = 0;
                    continue;
                }
                // A chunk's last point is also the first of the next chunk and is dealt with
                // there. Each deviation must be turned into a level just once, because a second
                // pass would read the level as a deviation.
                if (p == last || p == c->m_pLastPoint)
                    break;
                levelFromDeviation(p);
            }
        }
    }
    else
    {
        // A line without chunks: the whole chain as one.
        uint32_t steps = 0;
        for (hxlWayPoint_C* p = first->nextPoint(); p && p != last && steps < limit;
             p = p->nextPoint(), ++steps)
            levelFromDeviation(p);
    }
    first->m_dLevel = 0;
    last->m_dLevel = 0;
}

hxlBounds_C* hxlLine_C::newChunk(hxlWayPoint_C* first, hxlBounds_C* after)
{
    hxlDb_C* db = getDb();
    hxlDoc_C* doc = db ? db->getOwner() : nullptr;
    hxlBounds_C* chunk = doc ? doc->allocBoundsNode() : nullptr;
    if (!chunk)
        return nullptr;
    chunk->init(false, 1);
    m_pBounds->insertChild(chunk, after);
    chunk->addPoint(first, nullptr);
    return chunk;
}

void hxlLine_C::buildChunks()
{
    if (!m_pBounds || m_pBounds->m_pFirstChild)
        return;
    hxlBounds_C* chunk = nullptr;
    hxlWayPoint_C* prev = nullptr;
    uint32_t steps = chainLimit();
    for (hxlWayPoint_C* p = getFirstWayPoint(); p && steps > 0; p = p->nextPoint(), --steps)
    {
        if (!chunk)
        {
            chunk = newChunk(p, nullptr);
            if (!chunk)
                return;
        }
        else if (!chunk->isFull())
        {
            chunk->addPoint(p, prev);
        }
        else
        {
            // The new chunk begins with prev again, which makes it the shared point. If a chunk
            // held three points, A to E would become A-B-C and C-D-E.
            hxlBounds_C* next = newChunk(prev, chunk);
            if (!next)
                return;
            chunk = next;
            chunk->addPoint(p, prev);
        }
        prev = p;
    }
}

void hxlLine_C::splitChunk(hxlBounds_C* chunk)
{
    hxlWayPoint_C* reached = chunk->m_pFirstPoint;
    const int steps = chunk->m_nPointCount / 2 + 1;
    for (int i = 0; i < steps && reached && reached != chunk->m_pLastPoint; ++i)
        reached = reached->nextPoint();
    // With a count of 10, steps is 6, so reached is the seventh point and the boundary the eighth:
    // the old chunk keeps points 1 to 8 and the tail takes 8 to 10. A chunk too short to give a
    // boundary is left whole.
    hxlWayPoint_C* boundary = reached && reached != chunk->m_pLastPoint ? reached->nextPoint() : nullptr;
    if (!boundary)
        return;
    hxlWayPoint_C* oldLast = chunk->m_pLastPoint;
    // The old last point may be shared with the chunk after this one, which keeps it.
    hxlBounds_C* lastOwner = oldLast->m_pChunk;
    hxlBounds_C* tail = newChunk(boundary, chunk);
    if (!tail)
        return;
    hxlWayPoint_C* prev = boundary;
    for (hxlWayPoint_C* p = boundary != oldLast ? boundary->nextPoint() : nullptr; p; p = p->nextPoint())
    {
        tail->addPoint(p, prev);
        if (p == oldLast)
            break;
        prev = p;
    }
    if (lastOwner != chunk)
        oldLast->m_pChunk = lastOwner;
    chunk->m_pLastPoint = boundary;
    chunk->recompute();
    // The boundary now ends the old chunk and starts the tail. It has to belong to the tail, as
    // getDistanceTo adds the chunks before the owner in full.
    boundary->m_pChunk = tail;
    m_pBounds->invalidate();
}

// The point must already be linked into the chain, because its next point is read here. prev is
// the point before it, or null for a new first point.
void hxlLine_C::addPointToChunks(hxlWayPoint_C* point, hxlWayPoint_C* prev)
{
    if (!m_pBounds || !point)
        return;
    hxlBounds_C* head = m_pBounds->m_pFirstChild;
    if (!head)
    {
        newChunk(point, nullptr);
        return;
    }
    if (!prev)
    {
        // In front of the line's first point, which the new point now leads to.
        hxlWayPoint_C* oldFirst = point->nextPoint();
        if (!oldFirst || oldFirst != head->m_pFirstPoint)
        {
            newChunk(point, nullptr);
            return;
        }
        if (!head->isFull())
        {
            head->m_box.extend(point->m_dLongitude, point->m_dLatitude);
            head->m_rect.extend(point->m_nPosX, point->m_nPosY);
            head->m_pFirstPoint = point;
            head->m_dLength += segmentKm(point, oldFirst);
            ++head->m_nPointCount;
            point->m_pChunk = head;
            m_pBounds->invalidate();
            return;
        }
        // A full first chunk: a new one of the two points goes in front of it.
        if (hxlBounds_C* front = newChunk(point, nullptr))
        {
            // The old first point is now shared by both chunks; addPoint works on the front one,
            // so ownership is set back to head, the later of the two.
            front->addPoint(oldFirst, point);
            oldFirst->m_pChunk = head;
        }
        return;
    }
    // A shared prev belongs to the later chunk, where the segment behind it lies, so the new point
    // lands there too.
    hxlBounds_C* chunk = prev->m_pChunk;
    if (!chunk || chunk->m_pParent != m_pBounds)
        return;
    if (chunk->isFull())
    {
        // Behind the chunk's last point a new chunk begins; anywhere else the chunk is split, also
        // when it is the line's last chunk (a new chunk behind it would leave the points after
        // prev in the old one, out of chain order).
        if (prev == chunk->m_pLastPoint)
        {
            if (!newChunk(prev, chunk))
                return;
        }
        else
        {
            // The split measures the chunk as it was: the new point is kept out of the chain
            // meanwhile (in memory only) and added below.
            const uint32_t linked = prev->m_nNextId;
            prev->m_nNextId = point->m_nNextId;
            splitChunk(chunk);
            prev->m_nNextId = linked;
        }
        // The new chunk or the split may have passed prev to another chunk, so its owner is read
        // again.
        chunk = prev->m_pChunk;
    }
    chunk->addPoint(point, prev);
}

void hxlLine_C::removePointFromChunks(hxlWayPoint_C* point, hxlWayPoint_C* prev, hxlWayPoint_C* next)
{
    hxlBounds_C* c = point ? point->m_pChunk : nullptr;
    if (point)
        point->m_pChunk = nullptr;
    if (!c || !m_pBounds || c->m_pParent != m_pBounds)
        return;
    const bool isFirst = c->m_pFirstPoint == point;
    const bool isLast = c->m_pLastPoint == point;
    if (isFirst && isLast)
    {
        m_pBounds->removeChild(c);
    }
    else if (isFirst)
    {
        hxlBounds_C* before = c->m_pPrev;
        if (before && before->m_pLastPoint == point && prev)
        {
            // A shared point: the point before it becomes the new shared one.
            before->m_pLastPoint = prev;
            // With chunks A-B-C and C-D-E, taking out C gives A-B and B-D-E. Had the first chunk
            // been only B-C, it would shrink to B alone and be removed, as B now starts the later
            // chunk.
            c->m_pFirstPoint = prev;
            prev->m_pChunk = c;
            before->recompute();
            c->recompute();
            if (before->m_pFirstPoint == before->m_pLastPoint)
                m_pBounds->removeChild(before);
        }
        else
        {
            c->m_pFirstPoint = next;
            c->recompute();
            // With chunks A-B and B-C-D, removing A leaves B alone in the first, and B starts the
            // next one anyway, so the first chunk goes. A line's only chunk stays even with one
            // point.
            if (c->m_pFirstPoint == c->m_pLastPoint && c->m_pNext)
                m_pBounds->removeChild(c);
        }
    }
    else if (isLast)
    {
        // With chunks A-B-C and C-D, removing D leaves C alone in the second chunk. That chunk
        // goes, and C, which belonged to it, is handed to the chunk before.
        c->m_pLastPoint = prev;
        c->recompute();
        if (c->m_pFirstPoint == c->m_pLastPoint && c->m_pPrev)
        {
            hxlBounds_C* before = c->m_pPrev;
            m_pBounds->removeChild(c);
            prev->m_pChunk = before;
        }
    }
    else
    {
        c->recompute();
    }
    m_pBounds->invalidate();
}

void hxlLine_C::pointMoved(hxlWayPoint_C* point)
{
    hxlBounds_C* c = point ? point->m_pChunk : nullptr;
    if (!c || !m_pBounds || c->m_pParent != m_pBounds)
        return;
    c->recompute();
    // A shared point shapes the box and length of two chunks, but its m_pChunk names only the
    // later one, so the chunk before is measured as well.
    if (c->m_pFirstPoint == point && c->m_pPrev && c->m_pPrev->m_pLastPoint == point)
        c->m_pPrev->recompute();
    m_pBounds->invalidate();
}

hxlLine_C* hxlCreateLine(hxlDoc_C* doc, const wchar_t* name, hxlType_C* type, hxlMap_C* map,
                         hxlLine_C* parent)
{
    if (!doc || !doc->isOpen() || !type)
        return nullptr;
    // A line given no map goes to the document's global map. The document's line node is added
    // only after the database has made the record.
    if (!map)
        map = doc->getGlobalMap();
    hxlLine_C* line = doc->getDb()->createLine(HXL_LINE, name, type, parent, nullptr, map, 0);
    if (!line)
        return nullptr;
    doc->addLineNode(line);
    return line;
}
