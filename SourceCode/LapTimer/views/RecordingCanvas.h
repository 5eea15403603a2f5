#pragma once
// A drawing surface that only records: one entry per call with its coordinates, colours and
// text. Text extents are fixed (7 pixels a character, 14 high) so layouts are predictable.

#include "ChartCanvas.h"

#include <utility>
#include <vector>

class CRecordingCanvas : public ChartCanvas_V
{
public:
    enum Kind_E
    {
        FILL,
        LINE,
        POLYLINE,
        ROUND_RECT,
        CIRCLE,
        TEXT,
        CLIP,
        RESET_CLIP
    };
    struct Op_S
    {
        // An int, so recorders of larger canvases can add kinds of their own.
        Op_S(int k, std::vector<int> c) : kind(k), coords(std::move(c)) {}
        int kind;
        std::vector<int> coords; // x, y pairs or x, y, w, h as the call gave them
        COLORREF colour = 0;     // fill, pen or text colour
        COLORREF colour2 = 0;    // fill of a round rectangle or circle, text background
        int alpha = 255;
        int width = 1;
        bool dashed = false;
        bool opaque = false;
        CString text;
    };

    void fillRect(int x, int y, int w, int h, COLORREF colour, int alpha) override;
    void line(int x0, int y0, int x1, int y1, const CanvasPen_S& pen) override;
    void polyline(const CanvasPoint_S* points, int count, const CanvasPen_S& pen) override;
    void roundRect(int x, int y, int w, int h, int radius, COLORREF outline, COLORREF fill) override;
    void circle(int cx, int cy, int r, const CanvasPen_S& pen, COLORREF fill, int fillAlpha) override;
    void text(const CString& s, int x, int y, COLORREF colour, bool opaque, COLORREF bg) override;
    void textExtent(const CString& s, int* w, int* h) override;
    void clip(int x, int y, int w, int h) override;
    void resetClip() override;

    std::vector<Op_S> ops;
};
