#pragma once
// What the map trace and the G-force plot share as windows: a plot painted through a trace
// canvas (the screen's or a test's), counted paints, and the mouse press that holds the capture
// until its release.

#include "TraceCanvas.h"

#include <wx/window.h>

class CTracePlotWnd : public wxWindow
{
public:
    // Paints what the screen would show onto any canvas.
    void paintTo(TraceCanvas_V& canvas);
    int paintCount() const { return m_nPaints; }

protected:
    CTracePlotWnd(wxWindow* parent, wxWindowID id);

    // The plot takes the client size and paints itself.
    virtual void paintPlot(TraceCanvas_V& canvas, int width, int height) = 0;
    virtual void pressed(wxMouseEvent& e) = 0;
    // After the capture is let go.
    virtual void released(wxMouseEvent& e) = 0;
    virtual void onMotion(wxMouseEvent& e) = 0;
    virtual void onDoubleClick(wxMouseEvent& e) = 0;
    virtual void onCaptureLost(wxMouseCaptureLostEvent& e) = 0;

private:
    void onPaint(wxPaintEvent& e);
    void onLeftDown(wxMouseEvent& e);
    void onLeftUp(wxMouseEvent& e);

    int m_nPaints = 0;
};
