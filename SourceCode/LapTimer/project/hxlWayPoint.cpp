/*
 * Works on the way points of a line, which hang together as a chain of next ids. Adding, removing
 * or moving one keeps three things in step: the neighbours' next ids, the line's first and last
 * ids, and the chunks. Links run forward only, so going backwards asks the chunk first and
 * otherwise walks from the line's first point. Both ways of adding check their input in canInsert
 * and then link the new record, while removing and moving share unlinkPoint, which has to see the
 * chain still whole.
 */
#include "hxlWayPoint.h"

#include "WayPointUndoData.h"
#include "hxlBounds.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlGpsLog.h"
#include "hxlLine.h"
#include "hxlMap.h"
#include "hxlViaPoint.h"

#include "zqGeoPoint.h"
#include "zqIntPoint.h"

#include <cmath>

hxlLine_C* hxlWayPoint_C::getLine() const
{
    auto* line = static_cast<hxlLine_C*>(getRelated(HXL_LINE, m_nParentId));
    return line && !line->isDeleted() ? line : nullptr;
}

hxlGpsLog_C* hxlWayPoint_C::getGpsLogRecord() const
{
    auto* gps = static_cast<hxlGpsLog_C*>(getRelated(HXL_GPSLOG, m_nGpsLogId));
    return gps && !gps->isDeleted() ? gps : nullptr;
}

// Undoes the negation done by hxlPrependWayPoint. Order 7 with orderFlag 1 is stored as -65543;
// negated that is 65543, and less 0x10000 it is 7 again. Without the flag -7 is stored and 7 comes
// back.
int hxlWayPoint_C::getFixValue() const
{
    if (m_nOrder >= 0)
        return 0;
    // Widened before negating, because the smallest int32_t has no positive counterpart in 32
    // bits.
    int64_t fix = -static_cast<int64_t>(m_nOrder);
    if (fix >= 0x10000)
        fix -= 0x10000;
    return static_cast<int>(fix);
}

hxlViaPoint_C* hxlWayPoint_C::getFirstViaPoint() const
{
    hxlDb_C* db = getDb();
    if (!db)
        return nullptr;
    // The via points live in memory, so a scan costs no query per way point.
    for (hxlObject_C* r = db->firstRecord(HXL_VP); r; r = db->nextRecord(r))
    {
        auto* via = static_cast<hxlViaPoint_C*>(r);
        // The line has to match as well as the way point id, so a via point belonging to another
        // line is passed over.
        if (!via->isDeleted() && via->m_nWPId == getId() && via->m_nParentId == m_nParentId)
            return via;
    }
    return nullptr;
}

hxlWayPoint_C* hxlWayPoint_C::nextPoint() const
{
    auto* next = static_cast<hxlWayPoint_C*>(getRelated(HXL_WP, m_nNextId));
    return next && !next->isDeleted() ? next : nullptr;
}

// The chain holds points of all levels, so the ones not shown are stepped over one by one: a walk
// at level 3 passes a point of level 5 and one of level -1.
hxlWayPoint_C* hxlWayPoint_C::getNext(int level) const
{
    hxlWayPoint_C* p = nextPoint();
    if (hxlIsAllLevels(level))
        return p;
    // The line's points are the most a walk can meet; a damaged chain with a loop stops there.
    for (uint32_t steps = 0; p && !p->isShownAt(level) && steps < (1u << 30); ++steps)
        p = p->nextPoint();
    return p;
}

hxlWayPoint_C* hxlWayPoint_C::getPrev(int level) const
{
    hxlLine_C* line = getLine();
    hxlWayPoint_C* first = line ? line->getFirstWayPoint() : nullptr;
    if (!first || first == this)
        return nullptr;
    const bool all = hxlIsAllLevels(level);
    // The chunk lookup takes no level, so it serves only the unfiltered case. It spares the walk
    // from the line's first point; when it yields nothing, the walk below still finds the answer.
    if (all && m_pChunk)
    {
        if (hxlWayPoint_C* p = m_pChunk->previousPoint(this))
            return p;
        // The first point of a chunk follows the point before the end of the chunk before.
        if (m_pChunk->m_pFirstPoint == this && m_pChunk->m_pPrev)
            if (hxlWayPoint_C* p = m_pChunk->m_pPrev->previousPoint(this))
                return p;
    }
    // This starting value is the result when the walk meets nothing shown before this point.
    // Unfiltered, each point passed replaces it, so the direct predecessor remains at the end.
    hxlWayPoint_C* found = all ? nullptr : first;
    for (hxlWayPoint_C* p = first; p && p != this; p = p->nextPoint())
    {
        if (all || p->isShownAt(level))
            found = p;
    }
    return found;
}

zqGeoPoint_C hxlWayPoint_C::getPosition() const
{
    return zqGeoPoint_C(m_dLongitude, m_dLatitude, m_dAltitude);
}

// Each output pointer may be null when the caller does not want that value.
bool hxlWayPoint_C::getGpsLog(uint32_t* timeHigh, uint32_t* timeLow, double* speed) const
{
    hxlGpsLog_C* gps = getGpsLogRecord();
    if (!gps)
        return false;
    if (timeHigh)
        *timeHigh = gps->m_nGPSTime1;
    if (timeLow)
        *timeLow = gps->m_nGPSTime2;
    if (speed)
        *speed = gps->m_dSpeed;
    return true;
}

// All three pointers must be valid, unlike in getGpsLog. The values are written before they are
// tested, so a record holding 0, 0, 0 returns false with zeros written.
bool hxlWayPoint_C::getGSensor(double* x, double* y, double* z) const
{
    hxlGpsLog_C* gps = getGpsLogRecord();
    if (!gps)
        return false;
    *x = gps->m_dGSensorX;
    *y = gps->m_dGSensorY;
    *z = gps->m_dGSensorZ;
    return *x != 0 || *y != 0 || *z != 0;
}

double hxlWayPoint_C::squaredDistance(const hxlWayPoint_C& other) const
{
    const double dLat = m_dLatitude - other.m_dLatitude;
    const double dLon = m_dLongitude - other.m_dLongitude;
    return dLat * dLat + dLon * dLon;
}

// Projects the point on the line through a and b; t is the position of the foot, 0 at a and 1 at
// b. With a (0, 0), b (4, 0), squaredLength 16 and the point (1, 3), t is 4 / 16 = 0.25, the foot
// is (1, 0) and the distance 3. squaredLength must belong to this a and b, or t is scaled wrongly.
double hxlWayPoint_C::distanceToSegment(const hxlWayPoint_C& a, const hxlWayPoint_C& b,
                                        double squaredLength) const
{
    const double px = m_dLongitude - a.m_dLongitude;
    const double py = m_dLatitude - a.m_dLatitude;
    // Both ends coincide, so the squared length is 0 and the division below must not be reached.
    if (a.m_dLongitude == b.m_dLongitude && a.m_dLatitude == b.m_dLatitude)
        return std::sqrt(px * px + py * py);
    const double bx = b.m_dLongitude - a.m_dLongitude;
    const double by = b.m_dLatitude - a.m_dLatitude;
    const double t = (px * bx + py * by) / squaredLength;
    // The foot lies before a, or beyond b in the next test, so the nearest place on the segment is
    // that end itself.
    if (t <= 0)
        return std::sqrt(px * px + py * py);
    if (t >= 1)
        return std::sqrt(squaredDistance(b));
    const double ex = px - t * bx;
    const double ey = py - t * by;
    return std::sqrt(ex * ex + ey * ey);
}

namespace
{
// The point is new (its pool slot may have held a removed point): no chunk yet, level 0.
void startNewPoint(hxlWayPoint_C* point)
{
    point->m_pChunk = nullptr;
    point->setLevel(0);
}

// Shared entry check of inserting and prepending. map is passed by reference: a null one is
// replaced by the global map, so the caller goes on with the replacement. An invalid position is
// accepted only together with a given map.
bool canInsert(hxlDoc_C* doc, hxlLine_C* line, const zqGeoPoint_C& position, hxlMap_C*& map)
{
    if (!doc || !doc->isOpen() || !line || line->isDeleted())
        return false;
    if (!map && !position.isValid())
        return false;
    if (!map)
        map = doc->getGlobalMap();
    return true;
}
} // namespace

hxlWayPoint_C* hxlInsertWayPoint(hxlDoc_C* doc, hxlLine_C* line, const zqIntPoint_C& pixel,
                                 const zqGeoPoint_C& position, hxlMap_C* map, hxlWayPoint_C* after,
                                 double temperature, double pressure, double heartRate, double rpm,
                                 int32_t order, int orderFlag, double baroAltitude, double rpmSpeed)
{
    if (!canInsert(doc, line, position, map))
        return nullptr;
    // A point of another line would tie the two chains together.
    if (after && (after->isDeleted() || after->m_nParentId != line->getId()))
        return nullptr;
    hxlWayPoint_C* next = nullptr;
    // Without `after` the point goes to the end and next stays null. If the line has no last point
    // either, after remains null and the new point becomes both first and last.
    if (after)
        next = after->nextPoint();
    else
        after = line->getLastWayPoint();
    // Order 5 with the flag is stored as 65541.
    if (orderFlag == 1)
        order += 0x10000;
    // The successor is handed over at creation; nothing below sets the new point's own next id.
    hxlWayPoint_C* point =
        doc->getDb()->createWayPoint(HXL_WP, line, pixel, position, map, next, nullptr, order, temperature,
                                     pressure, heartRate, rpm, baroAltitude, rpmSpeed);
    if (!point)
        return nullptr;
    startNewPoint(point);
    // Changes to the line's end ids are only collected here, so that one saveIfChanged at the end
    // covers them.
    bool lineChanged = false;
    if (after)
        after->setNextId(point->getId(), true);
    else
        lineChanged |= line->setMember(line->m_n1stWPId, point->getId(), false);
    if (!next)
        lineChanged |= line->setMember(line->m_nLstWPId, point->getId(), false);
    line->addPointToChunks(point, after);
    line->saveIfChanged(lineChanged, true);
    return point;
}

// No existing point needs a new link, since the old first point is simply the new one's successor.
// On an empty line the new point also becomes the last.
hxlWayPoint_C* hxlPrependWayPoint(hxlDoc_C* doc, hxlLine_C* line, const zqIntPoint_C& pixel,
                                  const zqGeoPoint_C& position, hxlMap_C* map, int32_t order, int orderFlag,
                                  const hxlWayPointValues_S& values)
{
    if (!canInsert(doc, line, position, map))
        return nullptr;
    hxlWayPoint_C* next = line->getFirstWayPoint();
    // The flag is added before the negation, so it enlarges the magnitude: order 5 becomes -65541,
    // not 65531.
    const int32_t magnitude = order + (orderFlag == 1 ? 0x10000 : 0);
    hxlWayPoint_C* point = doc->getDb()->createWayPoint(
        HXL_WP, line, pixel, position, map, next, nullptr, -magnitude, values.temperature, values.pressure,
        values.heartRate, values.rpm, values.baroAltitude, values.rpmSpeed);
    if (!point)
        return nullptr;
    startNewPoint(point);
    bool lineChanged = line->setMember(line->m_n1stWPId, point->getId(), false);
    if (!next)
        lineChanged |= line->setMember(line->m_nLstWPId, point->getId(), false);
    // A null predecessor stands for the head of the line.
    line->addPointToChunks(point, nullptr);
    line->saveIfChanged(lineChanged, true);
    return point;
}

// The point is created first, so a refused insert leaves no GPS record behind. `after` is ignored
// when prepending.
hxlWayPoint_C* hxlInsertWayPointWithGps(hxlDoc_C* doc, hxlLine_C* line, const zqIntPoint_C& pixel,
                                        const zqGeoPoint_C& position, hxlMap_C* map, hxlWayPoint_C* after,
                                        bool prepend, int32_t order, int orderFlag,
                                        const hxlWayPointValues_S& values, uint32_t timeHigh,
                                        uint32_t timeLow, double speed, double gx, double gy, double gz)
{
    hxlWayPoint_C* point = prepend
                               ? hxlPrependWayPoint(doc, line, pixel, position, map, order, orderFlag, values)
                               : hxlInsertWayPoint(doc, line, pixel, position, map, after, values.temperature,
                                                   values.pressure, values.heartRate, values.rpm, order,
                                                   orderFlag, values.baroAltitude, values.rpmSpeed);
    if (!point)
        return nullptr;
    hxlGpsLog_C* gps = doc->getDb()->createGpsLog(HXL_GPSLOG, timeHigh, timeLow, speed, gx, gy, gz);
    if (!gps)
    {
        // The point is already linked into the line, so it has to be taken out by the full removal
        // and not just deleted.
        hxlRemoveWayPoint(point);
        return nullptr;
    }
    point->setGpsLogId(gps->getId(), true);
    return point;
}

namespace
{
// Takes the point off its line's chain, the line's ends and the chunks; the record stays.
void unlinkPoint(hxlWayPoint_C* point, hxlLine_C* line)
{
    // Both neighbours are fetched before any link changes, because getPrev may have to walk the
    // chain up to this very point.
    hxlWayPoint_C* prev = point->getPrev(-1);
    hxlWayPoint_C* next = point->nextPoint();
    const uint32_t id = point->getId();
    // Closes the gap: in A-B-C, taking out B makes A point to C; taking out C gives B the next id
    // 0, which ends the chain.
    if (prev)
        prev->setNextId(next ? next->getId() : 0, true);
    if (line)
    {
        bool changed = false;
        // The two ends are tested separately because a line's only point is both, and then both
        // ids become 0.
        if (line->m_n1stWPId == id)
            changed |= line->setMember(line->m_n1stWPId, next ? next->getId() : 0u, false);
        if (line->m_nLstWPId == id)
            changed |= line->setMember(line->m_nLstWPId, prev ? prev->getId() : 0u, false);
        line->saveIfChanged(changed, true);
        line->removePointFromChunks(point, prev, next);
    }
    // Done last; a leftover next id would still lead from the detached point into the line.
    point->setNextId(0, true);
}
} // namespace

// Works without a line too: unlinkPoint then only clears the point's own link, and the records are
// still deleted.
bool hxlRemoveWayPoint(hxlWayPoint_C* point)
{
    hxlDb_C* db = point && !point->isDeleted() ? point->getDb() : nullptr;
    if (!db)
        return false;
    unlinkPoint(point, point->getLine());
    // The GPS record is reached through the point, so it goes before the point does.
    if (hxlGpsLog_C* gps = point->getGpsLogRecord())
        db->deleteRecord(gps, false);
    hxlForgetUndoWayPoint(db, point->getId());
    db->deleteRecord(point, false);
    return true;
}

// Taking B behind C in A-B-C-D first gives A-C-D and then A-C-B-D. The line's first id needs no
// care after unlinking, since a point placed behind another is never the first.
bool hxlMoveWayPointBehind(hxlWayPoint_C* point, hxlWayPoint_C* after)
{
    if (!point || !after || point == after || point->isDeleted() || after->isDeleted() ||
        point->m_nParentId != after->m_nParentId)
        return false;
    hxlLine_C* line = point->getLine();
    if (!line)
        return false;
    // Already in place, which counts as success and writes nothing.
    if (after->m_nNextId == point->getId())
        return true;
    // Must come before the new links are set, since it clears the point's next id.
    unlinkPoint(point, line);
    hxlWayPoint_C* next = after->nextPoint();
    point->setNextId(next ? next->getId() : 0, true);
    after->setNextId(point->getId(), true);
    // `after` was the end of the chain, so the moved point takes over as last.
    if (!next)
        line->setLastWayPointId(point->getId(), true);
    line->addPointToChunks(point, after);
    return true;
}

bool hxlMoveWayPoint(hxlWayPoint_C* point, const zqGeoPoint_C& position)
{
    if (!point || point->isDeleted() || !point->getDb())
        return false;
    // The line is told only when setGeo reports true; the call succeeds either way.
    if (point->setGeo(position.lon, position.lat, position.alt, true))
        if (hxlLine_C* line = point->getLine())
            line->pointMoved(point);
    return true;
}
