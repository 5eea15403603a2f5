#pragma once
// A point of interest: pixel position on its map and geographic position.

#include "hxlObject.h"

class hxlPOI_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }
    double getLongitude() const { return m_dLongitude; }
    double getLatitude() const { return m_dLatitude; }
    double getAltitude() const { return m_dAltitude; }

    const wchar_t* m_pName;
    uint32_t m_nTypeId;
    uint32_t m_nMapId;
    int32_t m_nPosX;
    int32_t m_nPosY;
    double m_dLongitude;
    double m_dLatitude;
    double m_dAltitude;
};
