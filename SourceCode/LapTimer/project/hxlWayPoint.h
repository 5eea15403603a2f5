#pragma once
// A way point of a line; the detail level and chunk are worked out when the document opens.

#include "hxlObject.h"

class hxlBounds_C;

class hxlWayPoint_C : public hxlObject_C
{
public:
    double getLongitude() const { return m_dLongitude; }
    double getLatitude() const { return m_dLatitude; }
    double getAltitude() const { return m_dAltitude; }
    int getLevel() const { return static_cast<int>(m_dLevel); }
    void setLevel(int level) { m_dLevel = level; }

    uint32_t m_nParentId;
    uint32_t m_nNextId;
    uint32_t m_nGpsLogId;
    uint32_t m_nMapId;
    int32_t m_nPosX;
    int32_t m_nPosY;
    double m_dLongitude;
    double m_dLatitude;
    double m_dAltitude;
    int32_t m_nOrder;
    double m_dTemperature;
    double m_dMBar;
    double m_dBPM;
    double m_dRPM;
    double m_dMBarAlti;
    double m_dRPMSpeed;
    // Not stored.
    double m_dLevel;
    hxlBounds_C* m_pChunk;
};
