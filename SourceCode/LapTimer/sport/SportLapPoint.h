#pragma once
// A gate of the sport layer: a stored point of interest of type "LapPointTypeName" at the
// middle of the gate line, with the lap type, both ends and the heading as named fields.

#include "SportValueObj.h"

class CSportLapPoint : public CSportValueObj
{
public:
    enum LapType_E
    {
        LAP_START_FINISH = 0,
        LAP_START = 1,
        LAP_FINISH = 2,
        LAP_SPLIT = 3,
        LAP_DRAG_START = 4,
        LAP_REFERENCE = 6,
    };

    // Reads the stored fields and enters the point in the value map; a null POI gives a gate
    // that lives only in memory.
    explicit CSportLapPoint(hxlPOI_C* poi);
    int getTypeId() const override { return SPORT_LAP_POINT; }

    int getLapType() const { return m_nLapType; }
    void setLapType(int type);
    // Writes both ends and moves the stored point to their middle.
    void setGate(double lat1, double lon1, double lat2, double lon2);
    void getGateEnds(double& lat1, double& lon1, double& lat2, double& lon2) const;
    double getHeading() const { return m_dHeading; }
    void setHeading(double degrees);
    // False without a stored point.
    bool getPosition(double& lat, double& lon) const;
    CString getName() const { return m_strName; }
    void setName(const CString& name) { m_strName = name; }

    // Written by every lap recalculation that tests the gate.
    double m_dCrossLat = 0;
    double m_dCrossLon = 0;
    bool m_bCrossed = false;

private:
    int m_nLapType = 0;
    double m_dLat1 = 0, m_dLon1 = 0, m_dLat2 = 0, m_dLon2 = 0;
    double m_dHeading = 0;
    CString m_strName;
};
