#pragma once
// The chart panel's G-force plot (views/RacingGForceCore does the work); the panel forwards
// the mouse over the plot to it and hands it the replay read-outs the map trace writes.

#include "RacingGForceCore.h"

#include <wx/window.h>

class CRacingGForceWnd : public wxWindow
{
public:
    explicit CRacingGForceWnd(wxWindow* parent, wxWindowID id = wxID_ANY);

    CRacingGForceCore& core() { return m_core; }
    void setReplayInfo(const CReplayLapInfo* info) { m_core.setReplayInfo(info); }
    void setLapColor(int lap, COLORREF colour) { m_core.setLapColor(lap, colour); }
    void setReplayState(int state, double seconds);
    void setSplitTimes(const double* times, int count) { m_core.setSplitTimes(times, count); }
    void loadCompareLaps();
    void paintTo(TraceCanvas_V& canvas);
    int paintCount() const { return m_nPaints; }

private:
    void onPaint(wxPaintEvent& e);
    void onLeftDown(wxMouseEvent& e);
    void onLeftUp(wxMouseEvent& e);
    void onMotion(wxMouseEvent& e);
    void onDoubleClick(wxMouseEvent& e);
    void onCaptureLost(wxMouseCaptureLostEvent& e);

    CRacingGForceCore m_core;
    int m_nPaints = 0;
};
