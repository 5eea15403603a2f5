/*
 * Turns wx paint and mouse events into the calls a concrete plot overrides. Painting runs from
 * onPaint through paintTo to paintPlot, and a press and its release bracket a mouse capture.
 */
#include "TracePlotWnd.h"

#include "TraceGcCanvas.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include <memory>

CTracePlotWnd::CTracePlotWnd(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE)
{
    // wxAutoBufferedPaintDC requires this style; it also stops the background being erased before
    // each paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The handlers are looked up when an event comes, so the plot's own overrides answer.
    Bind(wxEVT_PAINT, &CTracePlotWnd::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CTracePlotWnd::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CTracePlotWnd::onLeftUp, this);
    Bind(wxEVT_MOTION, &CTracePlotWnd::onMotion, this);
    Bind(wxEVT_LEFT_DCLICK, &CTracePlotWnd::onDoubleClick, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CTracePlotWnd::onCaptureLost, this);
}

void CTracePlotWnd::paintTo(TraceCanvas_V& canvas)
{
    const wxSize sz = GetClientSize();
    paintPlot(canvas, sz.x, sz.y);
    ++m_nPaints;
}

void CTracePlotWnd::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    CTraceGcCanvas canvas(gc.get());
    paintTo(canvas);
}

void CTracePlotWnd::onLeftDown(wxMouseEvent& e)
{
    e.Skip();
    pressed(e);
    // Captured, a drag still reports its motion and release outside the window. The check covers a
    // pressed() that has already captured.
    if (!HasCapture())
        CaptureMouse();
}

void CTracePlotWnd::onLeftUp(wxMouseEvent& e)
{
    // The second press of a double click arrives as a double-click event, not through onLeftDown,
    // so its release may find no capture.
    if (HasCapture())
        ReleaseMouse();
    released(e);
}
