#pragma once
// A map: the project's GLOBAL map or a calibrated image with its four corners.

#include "hxlObject.h"

class hxlMap_C : public hxlObject_C
{
public:
    const wchar_t* getName() const { return m_pName; }
    bool isGlobal() const { return m_nMapGlobal == 1; }
    bool hasExtent() const { return m_nMapGlobal == 1 || m_nBeCal == 1; }

    const wchar_t* m_pName;
    const wchar_t* m_pFile;
    uint32_t m_nParentId;
    uint8_t m_nBeCal;
    int32_t m_nOrder;
    uint8_t m_nMapLevel;
    uint16_t m_nMapGSize;
    int32_t m_nMapWidth;
    int32_t m_nMapHeight;
    uint8_t m_nMapGlobal;
    double m_dLBLong;
    double m_dLBLati;
    double m_dLULong;
    double m_dLULati;
    double m_dRULong;
    double m_dRULati;
    double m_dRBLong;
    double m_dRBLati;
};
