/*
 * Maintains a line's via points as a singly linked chain: the line holds the id of the first, and
 * each via point the id of the next. Insert, move and remove share one link and one unlink step,
 * which save the records they change as they go.
 */
#include "hxlViaPoint.h"

#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLine.h"
#include "hxlPOI.h"
#include "hxlWayPoint.h"

hxlWayPoint_C* hxlViaPoint_C::getWayPoint() const
{
    auto* p = static_cast<hxlWayPoint_C*>(getRelated(HXL_WP, m_nWPId));
    return p && !p->isDeleted() ? p : nullptr;
}

hxlPOI_C* hxlViaPoint_C::getPOI() const
{
    auto* p = static_cast<hxlPOI_C*>(getRelated(HXL_POI, m_nPOIId));
    return p && !p->isDeleted() ? p : nullptr;
}

void hxlViaPoint_C::setPOIId(uint32_t id, bool clearOther, bool save)
{
    bool changed = false;
    // Both ids are changed unsaved, so that the record is written at most once, by saveIfChanged.
    if (clearOther && m_nWPId != 0)
        changed |= setMember(m_nWPId, 0u, false);
    changed |= setMember(m_nPOIId, id, false);
    saveIfChanged(changed, save);
}

void hxlViaPoint_C::setWayPointId(uint32_t id, bool clearOther, bool save)
{
    bool changed = false;
    if (clearOther && m_nPOIId != 0)
        changed |= setMember(m_nPOIId, 0u, false);
    changed |= setMember(m_nWPId, id, false);
    saveIfChanged(changed, save);
}

namespace
{
hxlViaPoint_C* viaPointOf(hxlDb_C* db, uint32_t id)
{
    auto* v = static_cast<hxlViaPoint_C*>(db->getRecord(HXL_VP, id));
    return v && !v->isDeleted() ? v : nullptr;
}

// The via point whose next is the given one; null when it heads the chain.
hxlViaPoint_C* viaPointBefore(hxlDb_C* db, hxlLine_C* line, const hxlViaPoint_C* v)
{
    hxlViaPoint_C* prev = nullptr;
    uint32_t guard = 0;
    for (hxlViaPoint_C* p = viaPointOf(db, line->m_nVPId); p && p != v && guard < (1u << 24);
         p = viaPointOf(db, p->m_nNextId), ++guard)
        prev = p;
    return prev;
}

void unlinkViaPoint(hxlDb_C* db, hxlLine_C* line, hxlViaPoint_C* v)
{
    if (line->m_nVPId == v->getId())
        line->setViaPointId(v->m_nNextId, true);
    else if (hxlViaPoint_C* prev = viaPointBefore(db, line, v))
        prev->setNextId(v->m_nNextId, true);
    // Cleared last, since both branches above still read it.
    v->setNextId(0, true);
}

void linkViaPoint(hxlLine_C* line, hxlViaPoint_C* v, hxlViaPoint_C* after)
{
    if (after)
    {
        // The successor is taken over before after is redirected; the other way round, the rest of
        // the chain would be lost.
        v->setNextId(after->m_nNextId, true);
        after->setNextId(v->getId(), true);
    }
    else
    {
        v->setNextId(line->m_nVPId, true);
        line->setViaPointId(v->getId(), true);
    }
}
} // namespace

hxlViaPoint_C* hxlInsertViaPoint(hxlDoc_C* doc, hxlLine_C* line, const wchar_t* name, hxlPOI_C* poi,
                                 hxlWayPoint_C* wayPoint, hxlViaPoint_C* after, int32_t order)
{
    if (!doc || !doc->isOpen() || !line || (after && after->m_nParentId != line->getId()))
        return nullptr;
    // When both are given, the point of interest wins and the way point is dropped.
    hxlViaPoint_C* v = doc->getDb()->createViaPoint(HXL_VP, name, nullptr, line, poi,
                                                    poi ? nullptr : wayPoint, nullptr, order);
    if (v)
        linkViaPoint(line, v, after);
    return v;
}

bool hxlMoveViaPoint(hxlViaPoint_C* viaPoint, hxlViaPoint_C* after)
{
    hxlDb_C* db = viaPoint ? viaPoint->getDb() : nullptr;
    auto* line = db ? static_cast<hxlLine_C*>(db->getRecord(HXL_LINE, viaPoint->m_nParentId)) : nullptr;
    if (!line || viaPoint == after || (after && after->m_nParentId != line->getId()))
        return false;
    // Unlinking has to come first, because after may point at the moved one. Moving B after A in
    // A, B, C gives A to C, then B to C and A to B.
    unlinkViaPoint(db, line, viaPoint);
    linkViaPoint(line, viaPoint, after);
    return true;
}

bool hxlRemoveViaPoint(hxlViaPoint_C* viaPoint)
{
    hxlDb_C* db = viaPoint && !viaPoint->isDeleted() ? viaPoint->getDb() : nullptr;
    if (!db)
        return false;
    // Chain walks end at a deleted record, so one left linked would hide the points behind it. If
    // the line is gone, the record is still deleted.
    if (auto* line = static_cast<hxlLine_C*>(db->getRecord(HXL_LINE, viaPoint->m_nParentId)))
        unlinkViaPoint(db, line, viaPoint);
    db->deleteRecord(viaPoint, false);
    return true;
}
