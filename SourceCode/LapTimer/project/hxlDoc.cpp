#include "hxlDoc.h"

#include "hxlDb.h"
#include "hxlMap.h"
#include "hxlSchema.h"

#include "hxlPOI.h"

#include "utList.h"
#include "zqGeoBox.h"
#include "zqIntRect.h"

hxlDoc_C::hxlDoc_C(zqString_C* log) : m_pLog(log) {}

hxlDoc_C::~hxlDoc_C()
{
    if (m_pDb)
        m_pDb->close();
}

bool hxlDoc_C::openDb(const wchar_t* path)
{
    if (!path)
        return false;
    m_pGlobalMap = nullptr;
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

int hxlDoc_C::listLines(utList_C& list, const wchar_t* pattern, bool allLines) const
{
    if (!isOpen())
        return 0;
    return m_pDb->queryLines(list, HXL_LINE, 0, 0, 0, !allLines, pattern);
}

int hxlDoc_C::listPOIs(utList_C& list, const hxlMap_C* map, const zqGeoBox_C& box) const
{
    if (!isOpen())
        return 0;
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
