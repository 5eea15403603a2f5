/*
 * Carries out canvas drawing calls on a graphics context that the caller owns and must keep alive
 * as long as this object. Shapes set the pen or brush they need just before drawing, so callers
 * need not restore either between calls. Integer coordinates name pixels, and strokes are shifted
 * by half a pixel to run through their centres.
 */
#include "GcCanvas.h"

#include <wx/brush.h>
#include <wx/pen.h>

#include <vector>

CGcCanvas::CGcCanvas(wxGraphicsContext* gc, const wxFont& font) : m_pGc(gc), m_font(font)
{
    // Lines land on pixel centres as the integer coordinates mean them.
    m_pGc->SetAntialiasMode(wxANTIALIAS_NONE);
}

// The red byte is the lowest: 0x00123456 gives red 0x56, green 0x34 and blue 0x12. The top byte is
// ignored; opacity comes from alpha alone.
wxColour CGcCanvas::colourOf(COLORREF c, int alpha)
{
    return wxColour(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff, static_cast<unsigned char>(alpha));
}

void CGcCanvas::usePen(const CanvasPen_S& pen)
{
    wxGraphicsPenInfo info(colourOf(pen.colour), pen.width,
                           pen.dashed ? wxPENSTYLE_SHORT_DASH : wxPENSTYLE_SOLID);
    m_pGc->SetPen(m_pGc->CreatePen(info));
}

void CGcCanvas::fillRect(int x, int y, int w, int h, COLORREF colour, int alpha)
{
    // Without a pen the fill keeps its exact size: x 10 and w 5 cover pixels 10 to 14.
    m_pGc->SetPen(*wxTRANSPARENT_PEN);
    m_pGc->SetBrush(wxBrush(colourOf(colour, alpha)));
    m_pGc->DrawRectangle(x, y, w, h);
}

void CGcCanvas::line(int x0, int y0, int x1, int y1, const CanvasPen_S& pen)
{
    usePen(pen);
    m_pGc->StrokeLine(x0 + 0.5, y0 + 0.5, x1 + 0.5, y1 + 0.5);
}

void CGcCanvas::polyline(const CanvasPoint_S* points, int count, const CanvasPen_S& pen)
{
    if (count < 2)
        return;
    usePen(pen);
    // A point on the pixel of the one before adds nothing to the line but its cost: a long
    // recording fitted to a window has many such runs.
    m_points.clear();
    // m_points is a member so that its memory is reused from one call to the next; clear keeps the
    // capacity.
    m_points.reserve(static_cast<size_t>(count));
    m_points.emplace_back(points[0].x + 0.5, points[0].y + 0.5);
    // Comparing with the previous input point is enough, as a skipped point equals the last one
    // kept. (1,1), (1,1), (2,1) leaves two points.
    for (int i = 1; i < count; ++i)
        if (points[i].x != points[i - 1].x || points[i].y != points[i - 1].y)
            m_points.emplace_back(points[i].x + 0.5, points[i].y + 0.5);
    // When all points share one pixel a single one is left; doubling it gives the stroke the two
    // ends it needs.
    if (m_points.size() < 2)
        m_points.push_back(m_points.front());
    m_pGc->StrokeLines(m_points.size(), m_points.data());
}

void CGcCanvas::roundRect(int x, int y, int w, int h, int radius, COLORREF outline, COLORREF fill)
{
    m_pGc->SetPen(wxPen(colourOf(outline)));
    m_pGc->SetBrush(wxBrush(colourOf(fill)));
    m_pGc->DrawRoundedRectangle(x, y, w, h, radius);
}

void CGcCanvas::circle(int cx, int cy, int r, const CanvasPen_S& pen, COLORREF fill, int fillAlpha)
{
    // A pen width of 0 means no outline, and a fillAlpha of 0 below means no fill.
    if (pen.width > 0)
        usePen(pen);
    else
        m_pGc->SetPen(*wxTRANSPARENT_PEN);
    m_pGc->SetBrush(fillAlpha > 0 ? wxBrush(colourOf(fill, fillAlpha)) : *wxTRANSPARENT_BRUSH);
    // The ellipse is given by its bounding box: cx 50 with r 4 starts at 46 and is 8 wide.
    m_pGc->DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
}

void CGcCanvas::text(const CString& s, int x, int y, COLORREF colour, bool opaque, COLORREF bg)
{
    m_pGc->SetFont(m_font, colourOf(colour));
    const wxString t(s.GetString());
    if (opaque)
    {
        int w = 0, h = 0;
        textExtent(s, &w, &h);
        fillRect(x, y, w, h, bg, 255);
    }
    m_pGc->DrawText(t, x, y);
}

void CGcCanvas::textExtent(const CString& s, int* w, int* h)
{
    m_pGc->SetFont(m_font, *wxBLACK);
    double tw = 0, th = 0;
    m_pGc->GetTextExtent(wxString(s.GetString()), &tw, &th);
    // Extents are rounded to the nearest pixel, 24.3 to 24 and 24.5 to 25. Either pointer may be
    // null when the caller needs only one size.
    if (w)
        *w = static_cast<int>(tw + 0.5);
    if (h)
        *h = static_cast<int>(th + 0.5);
}

void CGcCanvas::clip(int x, int y, int w, int h)
{
    // The context intersects a new clip with the one in force, so moving to a different area needs
    // resetClip first.
    m_pGc->Clip(x, y, w, h);
}

void CGcCanvas::resetClip()
{
    m_pGc->ResetClip();
}
