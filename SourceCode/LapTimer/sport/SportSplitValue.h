#pragma once
// One split of a lap (a split gate crossed) or one mark of a drag run (a quarter of the
// distance, a speed step or a three-second step).

#include "SportLapGeo.h"

#include "Platform/mfc/CString.h"

class CSportLapValue;

class CSportSplitValue : public CSportObj
{
public:
    enum Kind_E
    {
        SPLIT_GATE = 0,
        SPLIT_DRAG_MARK = 1,
    };

    int getTypeId() const override { return SPORT_SPLIT_VALUE; }

    CSportLapValue* m_pLapValue = nullptr;
    CSportSplitValue* m_pPrevious = nullptr;
    int m_nKind = SPLIT_GATE;
    SportWp_S m_startWp;  // drag marks: the run's start
    SportWp_S m_wayPoint; // gate splits: the point before the crossing; marks: where it was reached
    CSportLapPoint* m_pGate = nullptr;
    double m_dMark = 0;       // distance (km), speed (km/h) or seconds of the mark
    double m_dStartSpeed = 0; // speed and time marks
    double m_dPointSpeed = 0; // time marks
    double m_dAlongKm = 0;    // time marks: along the track from the start
    double m_dGreatCircleKm = 0;
    CString m_strLabel;
};
