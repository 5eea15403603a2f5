/*
 * Draws the trace through a wxGraphicsContext and loads the track picture for it. Plain shapes and
 * clipping go to the shared m_base canvas, while text, filled polygons, translucent lines and
 * pictures are drawn here on the same context. Text uses this class's own m_font, because font()
 * can change its size between calls. The context is not owned and must outlive the canvas.
 */
#include "TraceGcCanvas.h"

#include <wx/brush.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cmath>
#include <filesystem>
#include <vector>

CTraceGcCanvas::CTraceGcCanvas(wxGraphicsContext* gc)
    : m_pGc(gc), m_base(gc, wxFont(wxFontInfo(10).FaceName("Arial"))),
      m_font(wxFontInfo(10).FaceName("Arial"))
{}

void CTraceGcCanvas::fillRect(int x, int y, int w, int h, COLORREF colour, int alpha)
{
    m_base.fillRect(x, y, w, h, colour, alpha);
}

void CTraceGcCanvas::line(int x0, int y0, int x1, int y1, const CanvasPen_S& pen)
{
    m_base.line(x0, y0, x1, y1, pen);
}

void CTraceGcCanvas::polyline(const CanvasPoint_S* points, int count, const CanvasPen_S& pen)
{
    m_base.polyline(points, count, pen);
}

void CTraceGcCanvas::roundRect(int x, int y, int w, int h, int radius, COLORREF outline, COLORREF fill)
{
    m_base.roundRect(x, y, w, h, radius, outline, fill);
}

void CTraceGcCanvas::circle(int cx, int cy, int r, const CanvasPen_S& pen, COLORREF fill, int fillAlpha)
{
    m_base.circle(cx, cy, r, pen, fill, fillAlpha);
}

void CTraceGcCanvas::text(const CString& s, int x, int y, COLORREF colour, bool opaque, COLORREF bg)
{
    if (opaque)
    {
        // The background is filled first, to the measured size of the text, so the letters end up
        // on top.
        int w = 0, h = 0;
        textExtent(s, &w, &h);
        fillRect(x, y, w, h, bg, 255);
    }
    m_pGc->SetFont(m_font, CGcCanvas::colourOf(colour));
    m_pGc->DrawText(wxString(s.GetString()), x, y);
}

void CTraceGcCanvas::textExtent(const CString& s, int* w, int* h)
{
    // The context measures with its current font, so it is set here first. Either result pointer
    // may be null, and sizes are rounded: 41.5 becomes 42.
    m_pGc->SetFont(m_font, *wxBLACK);
    double tw = 0, th = 0;
    m_pGc->GetTextExtent(wxString(s.GetString()), &tw, &th);
    if (w)
        *w = static_cast<int>(tw + 0.5);
    if (h)
        *h = static_cast<int>(th + 0.5);
}

void CTraceGcCanvas::clip(int x, int y, int w, int h)
{
    m_base.clip(x, y, w, h);
}

void CTraceGcCanvas::resetClip()
{
    m_base.resetClip();
}

void CTraceGcCanvas::polygon(const CanvasPoint_S* points, int count, const CanvasPen_S& pen, COLORREF fill,
                             int fillAlpha)
{
    if (count < 2)
        return;
    wxGraphicsPath path = m_pGc->CreatePath();
    // Half a pixel moves the point to the pixel's centre: x 10 becomes 10.5, and a pen of width 1
    // then covers exactly 10 to 11 instead of blurring over two pixels.
    path.MoveToPoint(points[0].x + 0.5, points[0].y + 0.5);
    for (int i = 1; i < count; ++i)
        path.AddLineToPoint(points[i].x + 0.5, points[i].y + 0.5);
    path.CloseSubpath();
    // Filled before the outline is stroked, so the fill does not cover the inner half of the line.
    if (fillAlpha > 0)
    {
        m_pGc->SetBrush(wxBrush(CGcCanvas::colourOf(fill, fillAlpha)));
        m_pGc->FillPath(path);
    }
    if (pen.width > 0)
    {
        m_pGc->SetPen(m_pGc->CreatePen(wxGraphicsPenInfo(CGcCanvas::colourOf(pen.colour), pen.width)));
        m_pGc->StrokePath(path);
    }
}

void CTraceGcCanvas::lineAlpha(int x0, int y0, int x1, int y1, const CanvasPen_S& pen, int alpha)
{
    m_pGc->SetPen(m_pGc->CreatePen(wxGraphicsPenInfo(CGcCanvas::colourOf(pen.colour, alpha), pen.width)));
    m_pGc->StrokeLine(x0 + 0.5, y0 + 0.5, x1 + 0.5, y1 + 0.5);
}

void CTraceGcCanvas::image(const TraceImage_V& picture, int x, int y, int w, int h)
{
    // A picture of another type is left out, as it has no bitmap to draw.
    if (const auto* wxPicture = dynamic_cast<const CTraceImageWx*>(&picture))
        m_pGc->DrawBitmap(wxPicture->bitmap(), x, y, w, h);
}

void CTraceGcCanvas::font(int which, int pointsX10)
{
    // Sizes come in tenths of a point: 85 gives 8.5. FONT_SMALL is fixed at 10 points and ignores
    // the argument.
    const double points = which == FONT_SMALL ? 10.0 : pointsX10 / 10.0;
    m_font = wxFont(wxFontInfo(points).FaceName("Arial"));
}

std::shared_ptr<TraceImage_V> CTraceImageLoaderWx::load(const CString& path, double rotationDeg)
{
    const wxString file(path.GetString());
    std::error_code ec;
    // The error code overload does not throw; a path that cannot be examined counts as no picture.
    if (!std::filesystem::is_regular_file(std::filesystem::path(file.utf8_string()), ec))
        return nullptr;
    // Registered on first need, since adding a handler on each load would pile them up. wxImage
    // takes ownership of it.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage img;
    {
        wxLogNull quiet; // a broken picture only leaves the picture out
        if (!img.LoadFile(file, wxBITMAP_TYPE_PNG) || !img.IsOk())
            return nullptr;
    }
    // Rotate() takes radians, so 90 degrees goes in as about -1.571. The result grows to hold the
    // turned picture, so its size can differ from the file's.
    if (rotationDeg != 0)
    {
        // Clockwise on the screen, as the view turns.
        img = img.Rotate(-rotationDeg * M_PI / 180, wxPoint(img.GetWidth() / 2, img.GetHeight() / 2));
        if (!img.IsOk())
            return nullptr;
    }
    return std::make_shared<CTraceImageWx>(path, wxBitmap(img));
}
