#pragma once
// The drawing surface of the chart windows on the screen: ChartCanvas_V over a
// wxGraphicsContext (cairo), usually one made on a buffered paint DC or a memory DC.

#include "ChartCanvas.h"

#include <wx/font.h>
#include <wx/graphics.h>

class CGcCanvas : public ChartCanvas_V
{
public:
    // The context stays the caller's; font is used for every text.
    CGcCanvas(wxGraphicsContext* gc, const wxFont& font);

    void fillRect(int x, int y, int w, int h, COLORREF colour, int alpha) override;
    void line(int x0, int y0, int x1, int y1, const CanvasPen_S& pen) override;
    void polyline(const CanvasPoint_S* points, int count, const CanvasPen_S& pen) override;
    void roundRect(int x, int y, int w, int h, int radius, COLORREF outline, COLORREF fill) override;
    void circle(int cx, int cy, int r, const CanvasPen_S& pen, COLORREF fill, int fillAlpha) override;
    void text(const CString& s, int x, int y, COLORREF colour, bool opaque, COLORREF bg) override;
    void textExtent(const CString& s, int* w, int* h) override;
    void clip(int x, int y, int w, int h) override;
    void resetClip() override;

    static wxColour colourOf(COLORREF c, int alpha = 255);

private:
    void usePen(const CanvasPen_S& pen);

    wxGraphicsContext* m_pGc;
    wxFont m_font;
    std::vector<wxPoint2DDouble> m_points;
};
