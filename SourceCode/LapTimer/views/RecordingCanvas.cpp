/*
 * Each drawing call builds an Op_S from its kind and integer coordinates, sets the style fields it
 * has values for and appends it to ops, so the vector keeps the order of the calls. Fields a call
 * leaves alone keep the Op_S defaults, such as alpha 255 and width 1. Entries pile up until the
 * owner of ops clears it, and textExtent answers without recording.
 */
#include "RecordingCanvas.h"

void CRecordingCanvas::fillRect(int x, int y, int w, int h, COLORREF colour, int alpha)
{
    Op_S op{FILL, {x, y, w, h}};
    op.colour = colour;
    op.alpha = alpha;
    ops.push_back(op);
}

void CRecordingCanvas::line(int x0, int y0, int x1, int y1, const CanvasPen_S& pen)
{
    Op_S op{LINE, {x0, y0, x1, y1}};
    op.colour = pen.colour;
    op.width = pen.width;
    op.dashed = pen.dashed;
    ops.push_back(op);
}

void CRecordingCanvas::polyline(const CanvasPoint_S* points, int count, const CanvasPen_S& pen)
{
    // Points are flattened, so (1, 2), (3, 4) become 1, 2, 3, 4. A count of zero records an entry
    // without coordinates.
    Op_S op{POLYLINE, {}};
    for (int i = 0; i < count; ++i)
    {
        op.coords.push_back(points[i].x);
        op.coords.push_back(points[i].y);
    }
    op.colour = pen.colour;
    op.width = pen.width;
    op.dashed = pen.dashed;
    ops.push_back(op);
}

void CRecordingCanvas::roundRect(int x, int y, int w, int h, int radius, COLORREF outline, COLORREF fill)
{
    Op_S op{ROUND_RECT, {x, y, w, h, radius}};
    op.colour = outline;
    op.colour2 = fill;
    ops.push_back(op);
}

void CRecordingCanvas::circle(int cx, int cy, int r, const CanvasPen_S& pen, COLORREF fill, int fillAlpha)
{
    Op_S op{CIRCLE, {cx, cy, r}};
    op.colour = pen.colour;
    op.width = pen.width;
    op.colour2 = fill;
    op.alpha = fillAlpha;
    ops.push_back(op);
}

void CRecordingCanvas::text(const CString& s, int x, int y, COLORREF colour, bool opaque, COLORREF bg)
{
    Op_S op{TEXT, {x, y}};
    op.colour = colour;
    op.colour2 = bg;
    op.opaque = opaque;
    op.text = s;
    ops.push_back(op);
}

void CRecordingCanvas::textExtent(const CString& s, int* w, int* h)
{
    // Either pointer may be null when the caller needs one size only.
    if (w)
        *w = 7 * s.GetLength();
    if (h)
        *h = 14;
}

void CRecordingCanvas::clip(int x, int y, int w, int h)
{
    ops.push_back(Op_S{CLIP, {x, y, w, h}});
}

void CRecordingCanvas::resetClip()
{
    ops.push_back(Op_S{RESET_CLIP, {}});
}
