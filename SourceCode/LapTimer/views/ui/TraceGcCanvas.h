/*
 * Gives the trace plots their wxWidgets side. CTraceGcCanvas implements TraceCanvas_V on a
 * graphics context handed in by the caller, so plot code written against that interface draws here
 * without knowing wx. CTraceImageLoaderWx takes a path and a rotation and returns the picture as a
 * shared TraceImage_V, the same interface that image() accepts. CTraceImageWx implements it by
 * keeping the path and the wxBitmap together.
 */
#pragma once
// The trace views' drawing surface on the screen: the chart surface over a wxGraphicsContext
// plus polygons, translucent lines, pictures and the two fonts; and the loader of track
// pictures (PNG files turned by the view's rotation).

#include "GcCanvas.h"
#include "TraceCanvas.h"

#include <wx/bitmap.h>

class CTraceGcCanvas : public TraceCanvas_V
{
public:
    CTraceGcCanvas(wxGraphicsContext* gc);

    void fillRect(int x, int y, int w, int h, COLORREF colour, int alpha) override;
    void line(int x0, int y0, int x1, int y1, const CanvasPen_S& pen) override;
    void polyline(const CanvasPoint_S* points, int count, const CanvasPen_S& pen) override;
    void roundRect(int x, int y, int w, int h, int radius, COLORREF outline, COLORREF fill) override;
    void circle(int cx, int cy, int r, const CanvasPen_S& pen, COLORREF fill, int fillAlpha) override;
    void text(const CString& s, int x, int y, COLORREF colour, bool opaque, COLORREF bg) override;
    void textExtent(const CString& s, int* w, int* h) override;
    void clip(int x, int y, int w, int h) override;
    void resetClip() override;
    void polygon(const CanvasPoint_S* points, int count, const CanvasPen_S& pen, COLORREF fill,
                 int fillAlpha) override;
    void lineAlpha(int x0, int y0, int x1, int y1, const CanvasPen_S& pen, int alpha) override;
    void image(const TraceImage_V& picture, int x, int y, int w, int h) override;
    void font(int which, int pointsX10) override;

private:
    // Borrowed: CTracePlotWnd::onPaint keeps the context in a unique_ptr, so the canvas must not
    // outlive it.
    wxGraphicsContext* m_pGc;
    CGcCanvas m_base;
    wxFont m_font;
};

class CTraceImageWx : public TraceImage_V
{
public:
    // Copying a wxBitmap shares its pixel data by reference count, so this is cheap.
    CTraceImageWx(const CString& path, const wxBitmap& bitmap) : m_path(path), m_bitmap(bitmap) {}
    int width() const override { return m_bitmap.GetWidth(); }
    int height() const override { return m_bitmap.GetHeight(); }
    const CString& path() const override { return m_path; }
    // Not part of TraceImage_V, so a caller needs the concrete type to reach it.
    const wxBitmap& bitmap() const { return m_bitmap; }

private:
    CString m_path;
    wxBitmap m_bitmap;
};

class CTraceImageLoaderWx : public traceImageLoader_V
{
public:
    std::shared_ptr<TraceImage_V> load(const CString& path, double rotationDeg) override;
};
