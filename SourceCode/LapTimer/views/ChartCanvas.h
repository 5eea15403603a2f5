#pragma once
// The small drawing surface the chart windows paint on. The screen implementation draws with
// wxGraphicsContext (views/ui/GcCanvas); the recording one (RecordingCanvas) keeps every call
// so tests can check layers, colours, coordinates and texts exactly. Coordinates are window
// pixels with rows growing downwards; colours are COLORREF (0x00BBGGRR) with an alpha of 0 to
// 255 where a fill may be translucent. Lines are one-pixel pens unless a width is given.

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

struct CanvasPoint_S
{
    int x;
    int y;
};

struct CanvasPen_S
{
    COLORREF colour = 0;
    int width = 1;
    bool dashed = false;
};

class ChartCanvas_V
{
public:
    virtual ~ChartCanvas_V() = default;

    virtual void fillRect(int x, int y, int w, int h, COLORREF colour, int alpha = 255) = 0;
    virtual void line(int x0, int y0, int x1, int y1, const CanvasPen_S& pen) = 0;
    virtual void polyline(const CanvasPoint_S* points, int count, const CanvasPen_S& pen) = 0;
    // Outline and fill of a rectangle with rounded corners (radius 0: square corners).
    virtual void roundRect(int x, int y, int w, int h, int radius, COLORREF outline, COLORREF fill) = 0;
    // Outline (pen width 0: none) and fill (fillAlpha 0: none) of a circle.
    virtual void circle(int cx, int cy, int r, const CanvasPen_S& pen, COLORREF fill, int fillAlpha) = 0;
    // Text with its top-left corner at (x, y); opaque draws the background box first.
    virtual void text(const CString& s, int x, int y, COLORREF colour, bool opaque = false,
                      COLORREF bg = 0) = 0;
    virtual void textExtent(const CString& s, int* w, int* h) = 0;
    // Later drawing stays inside the rectangle until resetClip.
    virtual void clip(int x, int y, int w, int h) = 0;
    virtual void resetClip() = 0;
};

constexpr COLORREF canvasRgb(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16));
}
