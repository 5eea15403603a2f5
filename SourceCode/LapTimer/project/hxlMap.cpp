/*
 * Works out a map's extent, resetting the caller's box first, so a global map without a database
 * or owner leaves it default-constructed.
 */
#include "hxlMap.h"

#include "hxlDb.h"
#include "hxlDoc.h"

#include "zqGeoBox.h"

void hxlMap_C::getExtent(zqGeoBox_C& box) const
{
    box = zqGeoBox_C();
    if (isGlobal())
    {
        hxlDb_C* db = getDb();
        if (db && db->getOwner())
            db->getOwner()->getBounds(box);
        return;
    }
    if (m_nBeCal == 1)
        box.setCorners(m_dLBLong, m_dLBLati, m_dLULong, m_dLULati, m_dRULong, m_dRULati, m_dRBLong,
                       m_dRBLati);
}
