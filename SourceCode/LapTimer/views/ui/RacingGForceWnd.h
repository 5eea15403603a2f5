#pragma once
// The chart panel's G-force plot (views/RacingGForceCore does the work); the panel forwards
// the mouse over the plot to it and hands it the replay read-outs the map trace writes.

#include "RacingGForceCore.h"
#include "TracePlotWnd.h"

class CRacingGForceWnd : public CTracePlotWnd
{
public:
    explicit CRacingGForceWnd(wxWindow* parent, wxWindowID id = wxID_ANY);

    CRacingGForceCore& core() { return m_core; }
    void setReplayInfo(const CReplayLapInfo* info) { m_core.setReplayInfo(info); }
    void setLapColor(int lap, COLORREF colour) { m_core.setLapColor(lap, colour); }
    void setReplayState(int state, double seconds);
    void setSplitTimes(const double* times, int count) { m_core.setSplitTimes(times, count); }
    void loadCompareLaps();

private:
    void paintPlot(TraceCanvas_V& canvas, int width, int height) override;
    void pressed(wxMouseEvent& e) override;
    void released(wxMouseEvent& e) override;
    void onMotion(wxMouseEvent& e) override;
    void onDoubleClick(wxMouseEvent& e) override;
    void onCaptureLost(wxMouseCaptureLostEvent& e) override;

    CRacingGForceCore m_core;
};
