#include "hxlPOI.h"

#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlMap.h"
#include "hxlType.h"
#include "hxlViaPoint.h"

#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"

hxlType_C* hxlPOI_C::getType() const
{
    return static_cast<hxlType_C*>(getRelated(HXL_TYPED, m_nTypeId));
}

void hxlPOI_C::setPosition(const zqGeoPoint_C& position)
{
    if (m_dLongitude == position.lon && m_dLatitude == position.lat && m_dAltitude == position.alt)
        return;
    m_dLongitude = position.lon;
    m_dLatitude = position.lat;
    m_dAltitude = position.alt;
    save();
}

int hxlPOI_C::listReferringViaPoints(utList_C& list) const
{
    hxlDb_C* db = getDb();
    if (!db)
        return 0;
    int n = 0;
    for (hxlObject_C* r = db->firstRecord(HXL_VP); r; r = db->nextRecord(r))
    {
        if (static_cast<hxlViaPoint_C*>(r)->m_nPOIId == m_nId)
        {
            list.pushBack(r);
            ++n;
        }
    }
    return n;
}

hxlPOI_C* hxlCreatePOI(hxlDoc_C* doc, const wchar_t* name, hxlType_C* type, const zqIntPoint_C& pixel,
                       const zqGeoPoint_C& position, hxlMap_C* map, bool userFlag)
{
    if (!doc || !doc->isOpen() || !name || !type)
        return nullptr;
    hxlPOI_C* poi = doc->getDb()->createPOI(HXL_POI, name, pixel, position, type, map, userFlag ? 0x80 : 0);
    if (poi)
        doc->markBoundsStale();
    return poi;
}
