/*
 * Opens a project database, keeps its GLOBAL map and bounds tree beside it, and answers record
 * queries from it. openDb finds or creates the map and then builds the tree, which needs the open
 * database; the queries check isOpen before they touch it. The root node caches the project's box:
 * markBoundsStale clears its valid flag and the next getBounds computes it again.
 */
#include "hxlDoc.h"

#include "UndoObj.h"
#include "hxlBounds.h"
#include "hxlDb.h"
#include "hxlLine.h"
#include "hxlMap.h"
#include "hxlPOI.h"
#include "hxlSchema.h"
#include "hxlWayPoint.h"

#include "utList.h"
#include "zqFixedPool.h"
#include "zqGeoBox.h"
#include "zqIntRect.h"

#include <new>

// The pool's cells have the size of hxlBounds_C because allocBoundsNode constructs its nodes right
// inside them.
hxlDoc_C::hxlDoc_C(zqString_C* log)
    : m_pLog(log), m_pNodePool(std::make_unique<zqFixedPool_C>(sizeof(hxlBounds_C), 64))
{}

hxlDoc_C::~hxlDoc_C()
{
    if (m_pDb)
    {
        // Undo entries of this project name its records; they cannot outlive them.
        hxlDiscardUndoOf(m_pDb.get());
        m_pDb->close();
    }
}

bool hxlDoc_C::openDb(const wchar_t* path)
{
    if (!path)
        return false;
    // Must come before the assignment below destroys the old database, while the records its undo
    // entries name still exist.
    if (m_pDb)
        hxlDiscardUndoOf(m_pDb.get());
    // Both belong to the old project; clearing them first means a failed open leaves null here and
    // not stale pointers.
    m_pGlobalMap = nullptr;
    m_pRoot = nullptr;
    m_pDb = std::make_unique<hxlDb_C>();
    if (!m_pDb->open(hxlGetSchema(), path, this))
    {
        m_nState = stateFailed;
        return false;
    }
    m_nState = stateOpen;
    utList_C maps;
    if (m_pDb->queryMaps(maps, HXL_MAP, 2, 0, 0, nullptr) > 0)
        m_pGlobalMap = static_cast<hxlMap_C*>(maps.headPosition()->item);
    else
        m_pGlobalMap = m_pDb->createMap(HXL_MAP, L"GLOBAL", nullptr, nullptr, 1);
    if (!m_pGlobalMap)
    {
        m_nState = stateFailed;
        return false;
    }
    buildBoundsTree();
    return true;
}

bool hxlDoc_C::isOpen() const
{
    return m_nState == stateOpen && m_pDb && m_pDb->isOpen();
}

bool hxlDoc_C::checkRecord(int id) const
{
    if (!isOpen() || id == 0)
        return false;
    return m_pDb->checkRecord(id);
}

hxlBounds_C* hxlDoc_C::allocBoundsNode()
{
    void* item = m_pNodePool->alloc();
    return item ? new (item) hxlBounds_C() : nullptr;
}

bool hxlDoc_C::addLineNode(hxlLine_C* line)
{
    if (!line || !m_pRoot)
        return false;
    hxlBounds_C* node = allocBoundsNode();
    if (!node)
        return false;
    node->init(true, 0);
    m_pRoot->insertChild(node, m_pRoot->m_pLastChild);
    line->setBoundsNode(node);
    return true;
}

void hxlDoc_C::buildBoundsTree()
{
    m_pRoot = allocBoundsNode();
    if (!m_pRoot)
        return;
    m_pRoot->init(true, 0);
    for (hxlObject_C* r = m_pDb->firstRecord(HXL_LINE); r; r = m_pDb->nextRecord(r))
    {
        auto* line = static_cast<hxlLine_C*>(r);
        // The node comes first because the line's chunks become its children. When no node can be
        // had the walk ends, and the lines after this one stay without node, chunks and detail
        // levels.
        if (!addLineNode(line))
            break;
        line->buildChunks();
        line->computeDetailLevels(0);
    }
    computeBounds();
}

void hxlDoc_C::markBoundsStale()
{
    if (m_pRoot)
        m_pRoot->m_bValid = false;
}

void hxlDoc_C::computeBounds()
{
    // Returning here leaves the root as it was, so getBounds then answers with the box held
    // before.
    if (!m_pGlobalMap || !m_pRoot || !isOpen())
        return;
    zqGeoBox_C box;
    for (hxlObject_C* r = m_pDb->firstRecord(HXL_MAP); r; r = m_pDb->nextRecord(r))
    {
        auto* map = static_cast<hxlMap_C*>(r);
        // The GLOBAL map gains its extent from this very computation, so it is no source for it.
        // Other maps count only while m_nBeCal is 1.
        if (map->isGlobal() || map->m_nBeCal != 1)
            continue;
        zqGeoBox_C extent;
        map->getExtent(extent);
        for (const zqGeoPoint_C& corner : extent.corners)
            box.extend(corner.lon, corner.lat);
    }
    for (hxlObject_C* r = m_pDb->firstRecord(HXL_LINE); r; r = m_pDb->nextRecord(r))
    {
        zqGeoBox_C lineBox;
        if (static_cast<hxlLine_C*>(r)->getBounds(lineBox))
            box.extendBox(lineBox);
    }
    for (hxlObject_C* r = m_pDb->firstRecord(HXL_POI); r; r = m_pDb->nextRecord(r))
    {
        auto* poi = static_cast<hxlPOI_C*>(r);
        // A point at 0, 0 would stretch a box around longitude 8, latitude 50 all the way to the
        // zero lines. The test drops a point as soon as either coordinate is exactly 0.
        if (poi->getLongitude() != 0 && poi->getLatitude() != 0)
            box.extend(poi->getLongitude(), poi->getLatitude());
    }
    m_pRoot->m_box = box;
    m_pRoot->m_bValid = true;
    // In memory only: the GLOBAL map now has an extent to offer.
    m_pGlobalMap->m_nBeCal = 1;
}

bool hxlDoc_C::getBounds(zqGeoBox_C& box)
{
    if (!m_pGlobalMap || !m_pRoot)
        return false;
    if (!m_pRoot->m_bValid)
        computeBounds();
    box = m_pRoot->getBox();
    return box.isValid();
}

int hxlDoc_C::listLines(utList_C& list, const wchar_t* pattern, bool allLines) const
{
    if (!isOpen())
        return 0;
    return m_pDb->queryLines(list, HXL_LINE, 0, 0, 0, !allLines, pattern);
}

int hxlDoc_C::listStyles(utList_C& list) const
{
    return isOpen() ? m_pDb->listRecords(HXL_VSTYLE, list) : 0;
}

int hxlDoc_C::listPOIs(utList_C& list, const hxlMap_C* map, const zqGeoBox_C& box) const
{
    if (!isOpen())
        return 0;
    // Both branches collect without the caller's box. The one test below then applies it in the
    // same way to either result, and an invalid box keeps every point.
    utList_C found;
    if (map)
        m_pDb->queryPOIs(found, HXL_POI, map->getId(), nullptr, zqIntRect_C(), zqGeoBox_C());
    else
        m_pDb->listRecords(HXL_POI, found);
    const bool filter = box.isValid();
    int n = 0;
    for (utListNode_S* pos = found.headPosition(); pos;)
    {
        auto* poi = static_cast<hxlPOI_C*>(found.getNext(pos));
        if (filter && !box.containsLonLat(poi->getLongitude(), poi->getLatitude(), false))
            continue;
        list.pushBack(poi);
        ++n;
    }
    return n;
}

int hxlDoc_C::queryObjects(utList_C& list, const hxlMap_C* map, const zqGeoBox_C& box, const bool kinds[19],
                           const wchar_t* pattern, int level)
{
    if (!isOpen() || !kinds)
        return 0;
    const uint32_t mapId = map ? map->getId() : 0;
    const zqIntRect_C noPixels;
    int n = 0;
    if (kinds[HXL_LINE - 1])
    {
        // The line query takes no box, so overlap is tested here on each line's bounds. With a
        // valid box a line that has no bounds is dropped; with an invalid one it is kept.
        utList_C lines;
        m_pDb->queryLines(lines, HXL_LINE, 0, 0, mapId, false, pattern);
        for (utListNode_S* pos = lines.headPosition(); pos;)
        {
            auto* line = static_cast<hxlLine_C*>(lines.getNext(pos));
            zqGeoBox_C lineBox;
            if (box.isValid() && !(line->getBounds(lineBox) && lineBox.intersects(box)))
                continue;
            list.pushBack(line);
            ++n;
        }
    }
    // These two queries get the caller's list directly, and their return value is taken as the
    // number of records added.
    if (kinds[HXL_POI - 1])
        n += m_pDb->queryPOIs(list, HXL_POI, mapId, pattern, noPixels, box);
    if (kinds[HXL_CP - 1])
        n += m_pDb->queryControlPoints(list, HXL_CP, mapId, pattern, noPixels, box);
    if (kinds[HXL_WP - 1])
    {
        // Way points pass through a list of their own because the level test can only follow the
        // query; n then counts just those that pass it.
        utList_C points;
        m_pDb->queryWayPoints(points, HXL_WP, 0, mapId, noPixels, box, 0, -1);
        const bool all = hxlIsAllLevels(level);
        for (utListNode_S* pos = points.headPosition(); pos;)
        {
            auto* p = static_cast<hxlWayPoint_C*>(points.getNext(pos));
            if (!all && !p->isShownAt(level))
                continue;
            list.pushBack(p);
            ++n;
        }
    }
    return n;
}
