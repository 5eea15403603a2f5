// Removing lines and points of interest with everything that hangs on them.
//
// A deleted record stays in its table's pool and its id is handed to the next record of that
// table, so anything still naming a removed object by id would silently name its successor: a
// new line 12 would inherit the old line 12's start time, style and values. Removal therefore
// takes out every record that names the object (links, properties, via points, way points with
// their GPS records, sub-lines) and every in-memory reference (the line's node in the bounds
// tree, the way points' chunks, the undo id map) before the object itself goes.

#include "WayPointUndoData.h"
#include "hxlBounds.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlGpsLog.h"
#include "hxlLine.h"
#include "hxlLink.h"
#include "hxlPOI.h"
#include "hxlProp.h"
#include "hxlStyle.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"

#include "utList.h"

#include <algorithm>
#include <vector>

namespace
{
// The live records of a table that match. Collected before anything is deleted: the
// iteration cannot step on from a record deleted under it.
template <class T, class Pred> std::vector<T*> collect(hxlDb_C* db, int code, Pred pred)
{
    std::vector<T*> out;
    for (hxlObject_C* r = db->firstRecord(code); r; r = db->nextRecord(r))
        if (pred(static_cast<T*>(r)))
            out.push_back(static_cast<T*>(r));
    return out;
}

bool isLive(const hxlObject_C* r)
{
    return r && !r->isDeleted();
}

// Name tags, file tags, values and style links from or to the object, and its properties. The
// object's own style (the one made for it alone) goes with its last link; a shared style stays.
void deleteDependants(hxlDb_C* db, const hxlObject_C* object)
{
    const uint8_t table = object->getTableCode();
    const uint32_t id = object->getId();
    std::vector<uint32_t> styles;
    for (int code : {HXL_NTAG, HXL_FTAG, HXL_VAL, HXL_VSTAG})
    {
        const auto links = collect<hxlLink_C>(db, code, [&](const hxlLink_C* l) {
            return (l->m_nStartType == table && l->m_nStartId == id) ||
                   (l->m_nEndType == table && l->m_nEndId == id);
        });
        for (hxlLink_C* l : links)
        {
            if (code == HXL_VSTAG && l->m_nEndType == HXL_VSTYLE)
                styles.push_back(l->m_nEndId);
            db->deleteRecord(l, false);
        }
    }
    for (int code : {HXL_PROPINT, HXL_PROPDOUBLE, HXL_PROPTEXT})
        for (hxlProp_C* p : collect<hxlProp_C>(
                 db, code, [&](const hxlProp_C* p) { return p->m_nObjType == table && p->m_nObjId == id; }))
            db->deleteRecord(p, false);
    for (uint32_t styleId : styles)
    {
        hxlObject_C* style = db->getRecord(HXL_VSTYLE, styleId);
        if (!isLive(style) || static_cast<hxlStyle_C*>(style)->m_nDefineType != table)
            continue;
        const bool used = !collect<hxlLink_C>(db, HXL_VSTAG, [&](const hxlLink_C* l) {
                               return l->m_nEndType == HXL_VSTYLE && l->m_nEndId == styleId;
                           }).empty();
        if (!used)
            db->deleteRecord(style, false);
    }
}

bool removeLine(hxlDb_C* db, hxlLine_C* line, int flag, std::vector<uint32_t>& open)
{
    const uint32_t lineId = line->getId();
    // A damaged file may make a line its own ancestor; such a loop is cut here.
    if (std::find(open.begin(), open.end(), lineId) != open.end())
        return false;
    open.push_back(lineId);

    for (hxlLine_C* sub : collect<hxlLine_C>(
             db, HXL_LINE, [&](const hxlLine_C* l) { return l->m_nParentId == lineId && l != line; }))
        if (isLive(sub))
            removeLine(db, sub, flag, open);

    // The line's via points, and via points elsewhere that stand on one of its way points.
    const auto vias = collect<hxlViaPoint_C>(db, HXL_VP, [&](const hxlViaPoint_C* v) {
        if (v->m_nParentId == lineId)
            return true;
        auto* wp = static_cast<hxlWayPoint_C*>(db->getRecord(HXL_WP, v->m_nWPId));
        return isLive(wp) && wp->m_nParentId == lineId;
    });
    std::vector<hxlPOI_C*> pois;
    for (hxlViaPoint_C* v : vias)
    {
        if (!isLive(v))
            continue;
        if (hxlPOI_C* poi = v->getPOI();
            flag == 1 && poi && std::find(pois.begin(), pois.end(), poi) == pois.end())
            pois.push_back(poi);
        hxlRemoveViaPoint(v);
    }
    for (hxlPOI_C* poi : pois)
        hxlDeleteObject(poi);

    // The whole chain goes, so the neighbours' links are not rewritten point by point.
    for (hxlWayPoint_C* wp :
         collect<hxlWayPoint_C>(db, HXL_WP, [&](const hxlWayPoint_C* p) { return p->m_nParentId == lineId; }))
    {
        wp->m_pChunk = nullptr;
        wp->m_dLevel = 0;
        if (hxlGpsLog_C* gps = wp->getGpsLogRecord())
            db->deleteRecord(gps, false);
        hxlForgetUndoWayPoint(db, wp->getId());
        db->deleteRecord(wp, false);
    }

    deleteDependants(db, line);
    if (hxlBounds_C* node = line->getBoundsNode())
    {
        // Detaching invalidates the root, so the project's bounds are worked out again.
        if (node->m_pParent)
            node->m_pParent->removeChild(node);
        line->setBoundsNode(nullptr);
    }
    db->deleteRecord(line, false);
    open.pop_back();
    return true;
}
} // namespace

bool hxlLine_C::remove(int flag)
{
    hxlDb_C* db = !isDeleted() ? getDb() : nullptr;
    if (!db || !db->isOpen())
        return false;
    std::vector<uint32_t> open;
    return removeLine(db, this, flag, open);
}

bool hxlDeleteObject(hxlPOI_C* poi)
{
    hxlDb_C* db = isLive(poi) ? poi->getDb() : nullptr;
    if (!db || !db->isOpen())
        return false;
    utList_C vias;
    poi->listReferringViaPoints(vias);
    for (utListNode_S* pos = vias.headPosition(); pos;)
        hxlRemoveViaPoint(static_cast<hxlViaPoint_C*>(vias.getNext(pos)));
    deleteDependants(db, poi);
    db->deleteRecord(poi, false);
    if (hxlDoc_C* doc = db->getOwner())
        doc->markBoundsStale();
    return true;
}
