#pragma once
// The G-force plot without a window: a target of 1 g and 2 g circles; between replays every
// point of the compared laps as a dot at the acceleration it felt (a toggle switches this G
// distribution off); during a replay each lap's acceleration at the replay position as a
// translucent rectangle from the centre with a dot at its corner and a "%.1f G" read-out. The
// magnitudes during a replay come from the map trace's replay read-outs (CReplayLapInfo).

#include "LapCompareData.h"
#include "ReplayLapInfo.h"
#include "TraceCanvas.h"

class CRacingGForceCore
{
public:
    static constexpr int kLaps = 3;

    CRacingGForceCore();

    void setReplayInfo(const CReplayLapInfo* info) { m_pReplayInfo = info; }
    void setLapColor(int lap, COLORREF colour);
    void setReplayState(int state, double seconds);
    void setSplitTimes(const double* times, int count);
    void loadCompareLaps();
    void setClientSize(int width, int height);
    void paint(TraceCanvas_V& c);

    // Mouse; each returns whether the plot must be repainted.
    void mouseDown() { m_bPressed = true; }
    bool mouseUp(int x, int y);
    bool doubleClick(int x, int y);
    bool overToggle(int x, int y) const;

    bool showDist() const { return m_bShowDist; }
    int replayState() const { return m_nReplayState; }
    int replayIndex(int lap) const { return m_nReplayIndex[lap]; }
    int lapCount() const { return m_nLaps; }
    int drawCount(int lap) const { return m_nDrawCount[lap]; }
    const int* toggleRect() const { return m_rcDistToggle; }

private:
    void invertDist();

    const CReplayLapInfo* m_pReplayInfo = nullptr;
    int m_nPointCount[kLaps] = {};
    int m_nSessId[kLaps] = {};
    LapRecord_S m_laps[kLaps] = {};
    COLORREF m_lapColour[kLaps];
    int m_nPenWidth[kLaps] = {1, 1, 1};
    bool m_bDataChanged = false;
    bool m_bSizeChanged = false;
    int m_nClientW = 0;
    int m_nClientH = 0;
    int m_nLaps = 0;
    const ChannelPoint_S* m_pPoints[kLaps] = {};
    int m_nDrawCount[kLaps] = {};
    int m_nReplayIndex[kLaps] = {};
    bool m_bPressed = false;
    int m_nReplayState = 0;
    bool m_bShowDist;
    double m_dReplayPos = 0;
    double m_dGateTime[kLaps] = {};
    int m_nRefLap = 0;
    int m_nUnitPx = 2;
    int m_rcDistToggle[4] = {};
};
