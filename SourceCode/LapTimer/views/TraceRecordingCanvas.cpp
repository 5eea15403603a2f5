/*
 * Keeps drawing calls as entries of one list, ops, in the order they were made. Chart calls go to
 * the inner recorder m_rec, and take() moves their entries over straight away; the calls that only
 * the trace has append their own. Without that prompt move, chart entries would land behind
 * polygons drawn after them.
 */
#include "TraceRecordingCanvas.h"

void CTraceRecordingCanvas::take()
{
    for (CRecordingCanvas::Op_S& op : m_rec.ops)
        ops.push_back(std::move(op));
    // The moved-from entries have to go, or the next call would append them again.
    m_rec.ops.clear();
}

void CTraceRecordingCanvas::fillRect(int x, int y, int w, int h, COLORREF colour, int alpha)
{
    m_rec.fillRect(x, y, w, h, colour, alpha);
    take();
}

void CTraceRecordingCanvas::line(int x0, int y0, int x1, int y1, const CanvasPen_S& pen)
{
    m_rec.line(x0, y0, x1, y1, pen);
    take();
}

void CTraceRecordingCanvas::polyline(const CanvasPoint_S* points, int count, const CanvasPen_S& pen)
{
    m_rec.polyline(points, count, pen);
    take();
}

void CTraceRecordingCanvas::roundRect(int x, int y, int w, int h, int radius, COLORREF outline, COLORREF fill)
{
    m_rec.roundRect(x, y, w, h, radius, outline, fill);
    take();
}

void CTraceRecordingCanvas::circle(int cx, int cy, int r, const CanvasPen_S& pen, COLORREF fill,
                                   int fillAlpha)
{
    m_rec.circle(cx, cy, r, pen, fill, fillAlpha);
    take();
}

void CTraceRecordingCanvas::text(const CString& s, int x, int y, COLORREF colour, bool opaque, COLORREF bg)
{
    m_rec.text(s, x, y, colour, opaque, bg);
    take();
}

void CTraceRecordingCanvas::textExtent(const CString& s, int* w, int* h)
{
    // m_rec is never told of font(), so a font change cannot alter the extents given here.
    m_rec.textExtent(s, w, h);
}

void CTraceRecordingCanvas::clip(int x, int y, int w, int h)
{
    m_rec.clip(x, y, w, h);
    take();
}

void CTraceRecordingCanvas::resetClip()
{
    m_rec.resetClip();
    take();
}

void CTraceRecordingCanvas::polygon(const CanvasPoint_S* points, int count, const CanvasPen_S& pen,
                                    COLORREF fill, int fillAlpha)
{
    // Points are flattened to x, y pairs, so a triangle leaves six coordinates; colour is the
    // outline's and colour2 the fill's.
    Op_S op{POLYGON, {}};
    for (int i = 0; i < count; ++i)
    {
        op.coords.push_back(points[i].x);
        op.coords.push_back(points[i].y);
    }
    op.colour = pen.colour;
    op.width = pen.width;
    op.colour2 = fill;
    op.alpha = fillAlpha;
    ops.push_back(op);
}

void CTraceRecordingCanvas::lineAlpha(int x0, int y0, int x1, int y1, const CanvasPen_S& pen, int alpha)
{
    Op_S op{LINE_ALPHA, {x0, y0, x1, y1}};
    op.colour = pen.colour;
    op.width = pen.width;
    op.alpha = alpha;
    ops.push_back(op);
}

void CTraceRecordingCanvas::image(const TraceImage_V& picture, int x, int y, int w, int h)
{
    Op_S op{IMAGE, {x, y, w, h}};
    // Only the path is recorded, so the picture need not outlive the recording.
    op.text = picture.path();
    ops.push_back(op);
}

void CTraceRecordingCanvas::font(int which, int pointsX10)
{
    ops.push_back(Op_S{FONT, {which, pointsX10}});
}
