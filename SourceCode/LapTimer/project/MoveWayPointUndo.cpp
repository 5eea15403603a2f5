/*
 * Moves a way point, takes out the neighbours that the current zoom hides, and can reverse both.
 * moveWayPointWithUndo fills an entry with snapshots while it changes the line, then pushes it;
 * undo and redo work from those snapshots. They look points up through find() each time, because a
 * point may have been removed or re-created in between.
 */
#include "MoveWayPointUndo.h"

#include "UndoHost.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLine.h"
#include "hxlPOI.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"

#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"

#include <memory>

namespace
{
void lineChanged(UndoHost_V& host, hxlWayPoint_C* point)
{
    if (hxlLine_C* line = point->getLine())
        host.lineChanged(line);
}

// Re-creates the snapshots in order, the first behind `after` (at the line's head when null).
void recreateAll(const std::vector<WayPointUndoData_S>& list, hxlWayPoint_C* after)
{
    for (const WayPointUndoData_S& s : list)
    {
        // `after` moves on only when a point was made, so after a failure the next one goes behind
        // the last that succeeded.
        if (hxlWayPoint_C* p = s.recreate(after))
            after = p;
    }
}

void removeFound(const std::vector<WayPointUndoData_S>& list)
{
    for (const WayPointUndoData_S& s : list)
    {
        if (hxlWayPoint_C* p = s.find())
            hxlRemoveWayPoint(p);
    }
}
} // namespace

bool MoveWayPointUndo_C::undo()
{
    hxlWayPoint_C* point = m_moved.find();
    if (!point)
        return false;
    // Read before moving back, so redo returns to where the point stood when undone.
    m_moved.after = point->getPosition();
    hxlMoveWayPoint(point, m_moved.before);
    // The two lists need different starting points: the first goes behind the anchor, the second
    // behind the moved point, which restores the line's order.
    recreateAll(m_hiddenBefore, m_anchor.find());
    recreateAll(m_hiddenAfter, point);
    lineChanged(*host(), point);
    return true;
}

bool MoveWayPointUndo_C::redo()
{
    hxlWayPoint_C* point = m_moved.find();
    if (!point)
        return false;
    m_moved.before = point->getPosition();
    hxlMoveWayPoint(point, m_moved.after);
    removeFound(m_hiddenBefore);
    removeFound(m_hiddenAfter);
    lineChanged(*host(), point);
    return true;
}

bool MoveWayPointUndo_C::refersTo(const hxlDb_C* db) const
{
    return m_moved.doc && m_moved.doc->getDb() == db;
}

bool moveWayPointWithUndo(hxlWayPoint_C* point, const zqGeoPoint_C& position, hxlDoc_C* doc,
                          const std::shared_ptr<UndoHost_V>& map)
{
    if (!point || point->isDeleted() || !doc || !doc->isOpen() || point->getDb() != doc->getDb())
        return false;
    hxlLine_C* line = point->getLine();
    if (!line)
        return false;
    UndoHost_V& host = map ? *map : *noUndoHost();
    auto entry = std::make_unique<MoveWayPointUndo_C>();
    entry->m_host = map;
    // Taken before any change, so the snapshot holds the place that undo returns to.
    entry->m_moved.take(point, doc);

    const zqIntPoint_C pixel = host.geoToPixel(position.lon, position.lat);
    point->setPixel(pixel.x, pixel.y, true);
    point->setGeo(position.lon, position.lat, position.alt, true);
    line->pointMoved(point);

    const int zoom = host.getMapZoom();
    hxlWayPoint_C* anchor = point->getPrev(zoom);
    entry->m_anchor.take(anchor, doc);
    hxlWayPoint_C* nextShown = point->getNext(zoom);
    for (hxlWayPoint_C* p = anchor ? anchor->nextPoint() : line->getFirstWayPoint(); p && p != point;)
    {
        // The successor is read before the removal, while the point is still in the chain. With A,
        // h1, h2, P, h3, B and only A, P and B visible, this loop takes h1 and h2, the next one
        // h3.
        hxlWayPoint_C* next = p->nextPoint();
        entry->m_hiddenBefore.emplace_back().take(p, doc);
        hxlRemoveWayPoint(p);
        p = next;
    }
    // Without a visible next neighbour this runs to the end of the chain.
    for (hxlWayPoint_C* p = point->nextPoint(); p && p != nextShown;)
    {
        hxlWayPoint_C* next = p->nextPoint();
        entry->m_hiddenAfter.emplace_back().take(p, doc);
        hxlRemoveWayPoint(p);
        p = next;
    }
    pushUndo(std::move(entry));

    utList_C viaPoints;
    doc->getDb()->queryViaPoints(viaPoints, HXL_VP, line->getId(), 0, point->getId(), nullptr);
    for (utListNode_S* pos = viaPoints.headPosition(); pos;)
    {
        auto* via = static_cast<hxlViaPoint_C*>(viaPoints.getNext(pos));
        if (hxlPOI_C* poi = via->getPOI())
        {
            poi->setPixel(point->m_nPosX, point->m_nPosY, true);
            poi->setPosition(point->getPosition());
        }
    }
    host.lineChanged(line);
    return true;
}
