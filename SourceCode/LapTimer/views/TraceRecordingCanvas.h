#pragma once
// The recording surface of the trace views: the chart recording plus polygons, translucent
// lines, pictures (with their file path as text) and font changes.

#include "RecordingCanvas.h"
#include "TraceCanvas.h"

#include <utility>
#include <vector>

class CTraceRecordingCanvas : public TraceCanvas_V
{
public:
    // Kinds beyond those of CRecordingCanvas (whose kinds keep their values here).
    enum TraceKind_E
    {
        POLYGON = 100,
        LINE_ALPHA,
        IMAGE,
        FONT
    };
    // One call as CRecordingCanvas keeps it; a picture's text is its file path, a font's
    // coordinates are which font and its size.
    using Op_S = CRecordingCanvas::Op_S;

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

    std::vector<Op_S> ops;

private:
    // Records the chart calls; each of its entries moves over to ops at once.
    void take();
    CRecordingCanvas m_rec;
};
