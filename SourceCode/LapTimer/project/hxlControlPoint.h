#pragma once
// A calibration point of a map: a pixel of the map image and its geographic position.

#include "hxlObject.h"

class hxlControlPoint_C : public hxlObject_C
{
public:
    const wchar_t* m_pName;
    uint32_t m_nParentId;
    int32_t m_nPosX;
    int32_t m_nPosY;
    double m_dLongitude;
    double m_dLatitude;
};
