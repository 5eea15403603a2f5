/*
 * Passes size, mouse and replay state to m_core, which does the plotting, and requests a repaint
 * after calls that may change the picture.
 */
#include "RacingGForceWnd.h"

CRacingGForceWnd::CRacingGForceWnd(wxWindow* parent, wxWindowID id) : CTracePlotWnd(parent, id) {}

void CRacingGForceWnd::setReplayState(int state, double seconds)
{
    m_core.setReplayState(state, seconds);
    Refresh(false);
}

void CRacingGForceWnd::loadCompareLaps()
{
    m_core.loadCompareLaps();
    Refresh(false);
}

void CRacingGForceWnd::paintPlot(TraceCanvas_V& canvas, int width, int height)
{
    m_core.setClientSize(width, height);
    m_core.paint(canvas);
}

void CRacingGForceWnd::pressed(wxMouseEvent&)
{
    m_core.mouseDown();
}

void CRacingGForceWnd::released(wxMouseEvent& e)
{
    if (m_core.mouseUp(e.GetX(), e.GetY()))
        Refresh(false);
}

void CRacingGForceWnd::onMotion(wxMouseEvent& e)
{
    if (m_core.overToggle(e.GetX(), e.GetY()))
    {
        SetCursor(wxCursor(wxCURSOR_HAND));
        // Without Skip() the move ends here; elsewhere it is passed on.
        return;
    }
    SetCursor(wxNullCursor);
    e.Skip();
}

void CRacingGForceWnd::onDoubleClick(wxMouseEvent& e)
{
    m_core.doubleClick(e.GetX(), e.GetY());
    Refresh(false);
    e.Skip();
}

void CRacingGForceWnd::onCaptureLost(wxMouseCaptureLostEvent&)
{
    // The position -1, -1 lies outside the client area: the press ends without a real release
    // point.
    m_core.mouseUp(-1, -1);
}
