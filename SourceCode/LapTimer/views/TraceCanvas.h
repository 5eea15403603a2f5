#pragma once
// What the map trace and the G-force plot draw beyond the chart surface: filled polygons
// (arrow heads), translucent wide lines (the highlighted gate), the track picture and a choice
// of two fonts. The picture is loaded by the window's toolkit side (traceImageLoader_V); the
// core only holds it and says where it goes.

#include "ChartCanvas.h"

#include <memory>

// A loaded picture; its pixels stay with the implementation.
class TraceImage_V
{
public:
    virtual ~TraceImage_V() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The file it was read from, for the recording canvas and the debug log.
    virtual const CString& path() const = 0;
};

class traceImageLoader_V
{
public:
    virtual ~traceImageLoader_V() = default;
    // The PNG file turned clockwise by the degrees; null when it cannot be read.
    virtual std::shared_ptr<TraceImage_V> load(const CString& path, double rotationDeg) = 0;
};

class TraceCanvas_V : public ChartCanvas_V
{
public:
    enum Font_E
    {
        FONT_MAIN = 0,
        FONT_SMALL = 1,
    };

    // A closed polygon, outlined with the pen (width 0: none) and filled (alpha 0: none).
    virtual void polygon(const CanvasPoint_S* points, int count, const CanvasPen_S& pen, COLORREF fill,
                         int fillAlpha) = 0;
    // A line with a translucent pen.
    virtual void lineAlpha(int x0, int y0, int x1, int y1, const CanvasPen_S& pen, int alpha) = 0;
    // The picture stretched into the rectangle.
    virtual void image(const TraceImage_V& picture, int x, int y, int w, int h) = 0;
    // Later texts and extents use this font: FONT_MAIN at pointsX10 / 10 points, FONT_SMALL
    // always Arial 10.
    virtual void font(int which, int pointsX10) = 0;
};
