#include "RacingGForceWnd.h"

#include "TraceGcCanvas.h"

#include <wx/dcbuffer.h>

CRacingGForceWnd::CRacingGForceWnd(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CRacingGForceWnd::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CRacingGForceWnd::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CRacingGForceWnd::onLeftUp, this);
    Bind(wxEVT_MOTION, &CRacingGForceWnd::onMotion, this);
    Bind(wxEVT_LEFT_DCLICK, &CRacingGForceWnd::onDoubleClick, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CRacingGForceWnd::onCaptureLost, this);
}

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

void CRacingGForceWnd::paintTo(TraceCanvas_V& canvas)
{
    const wxSize sz = GetClientSize();
    m_core.setClientSize(sz.x, sz.y);
    m_core.paint(canvas);
    ++m_nPaints;
}

void CRacingGForceWnd::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    wxGraphicsContext* gc = wxGraphicsContext::Create(dc);
    if (!gc)
        return;
    {
        CTraceGcCanvas canvas(gc);
        paintTo(canvas);
    }
    delete gc;
}

void CRacingGForceWnd::onLeftDown(wxMouseEvent& e)
{
    e.Skip();
    m_core.mouseDown();
    if (!HasCapture())
        CaptureMouse();
}

void CRacingGForceWnd::onLeftUp(wxMouseEvent& e)
{
    if (HasCapture())
        ReleaseMouse();
    if (m_core.mouseUp(e.GetX(), e.GetY()))
        Refresh(false);
}

void CRacingGForceWnd::onMotion(wxMouseEvent& e)
{
    if (m_core.overToggle(e.GetX(), e.GetY()))
    {
        SetCursor(wxCursor(wxCURSOR_HAND));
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
    m_core.mouseUp(-1, -1);
}
