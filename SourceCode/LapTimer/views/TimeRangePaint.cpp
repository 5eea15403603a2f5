/*
 * Paints the slider from back to front and returns the rectangles that mouse handling needs. The
 * range is laid out for the given size first, since the channel and thumb positions are then read
 * from it. Thumb indices pick the points whose times become the labels, and the legends' measured
 * widths place the step buttons, which are only positioned here, not drawn.
 */
#include "TimeRangePaint.h"

#include "LangString.h"

#include "Platform/Utf.h"

namespace
{
const COLORREF kBackground = canvasRgb(240, 240, 240);
const COLORREF kChannel = canvasRgb(150, 150, 150);
const COLORREF kRange = canvasRgb(6, 176, 37);
const COLORREF kStart = canvasRgb(0, 255, 0);
const COLORREF kFinish = canvasRgb(91, 173, 255);
const COLORREF kText = canvasRgb(0, 0, 0);

CString pointLabel(const TimeRangePoint_S& p, int64_t offset)
{
    return CString(plat::utf8ToWide(CSliderRange::label(p.utcSeconds, p.milliseconds, offset)));
}
} // namespace

TimeRangeLegends_S timeRangeLegends()
{
    return {L" " + langString(662) + L" ", L" " + langString(663) + L" "};
}

TimeRangeLayout_S paintTimeRange(ChartCanvas_V& canvas, CSliderRange& range,
                                 const std::vector<TimeRangePoint_S>& points, int64_t offsetSeconds, int width,
                                 int height, const TimeRangeLegends_S& legends)
{
    TimeRangeLayout_S out;
    canvas.fillRect(0, 0, width, height, kBackground);
    range.layout(0, 0, width, height);
    const int q = range.quarter();
    const int top = range.channelTop();
    const int bottom = range.channelBottom();
    canvas.fillRect(range.channelLeft(), top, range.channelRight() - range.channelLeft(), bottom - top, kChannel);
    // start() and finish() index into points below, so a list shorter than the range stops here.
    // The rectangles returned are then all zero, and covers(0, 0) would still accept them, so
    // check hasPoints first.
    if (range.count() <= 0 || points.size() < size_t(range.count()))
        return out;
    out.hasPoints = true;

    const int sx = range.xOf(range.start());
    const int fx = range.xOf(range.finish());
    canvas.fillRect(sx, top, fx - sx, bottom - top, kRange);

    // Four pixels wide around sx, reaching 10 above q and 10 below the channel: with q 20 and
    // bottom 40 it runs from y 10 to 50.
    out.startThumb = {sx - 2, q - 10, 4, bottom - q + 20};
    canvas.fillRect(out.startThumb.x, out.startThumb.y, out.startThumb.w, out.startThumb.h, kStart);
    const CString startText = pointLabel(points[size_t(range.start())], offsetSeconds);
    int tw = 0;
    int th = 0;
    canvas.textExtent(startText, &tw, &th);
    canvas.text(startText, CSliderRange::startLabelLeft(sx, tw, width), 1, kText);

    // Drawn after the start thumb, so it hides that one when both share a position.
    out.finishThumb = {fx - 2, q - 10, 4, bottom - q + 20};
    canvas.fillRect(out.finishThumb.x, out.finishThumb.y, out.finishThumb.w, out.finishThumb.h, kFinish);
    const CString finishText = pointLabel(points[size_t(range.finish())], offsetSeconds);
    canvas.textExtent(finishText, &tw, &th);
    canvas.text(finishText, CSliderRange::finishLabelLeft(fx, tw, 0), height - th - q - 1, kText);

    const CString& startLegend = legends.start;
    const CString& finishLegend = legends.finish;
    int lw = 0;
    int lh = 0;
    canvas.textExtent(startLegend, &lw, &lh);
    const int legendTop = height - lh - 1;
    const int startLeft = range.channelLeft();
    canvas.fillRect(startLeft, legendTop, lw, lh, kStart);
    canvas.text(startLegend, startLeft, legendTop, kText);
    const int startRight = startLeft + lw;
    // With startRight 100 the buttons span 102 to 120 and 122 to 140, and the finish legend begins
    // at 146.
    out.buttons[0] = {startRight + 2, legendTop, 18, 18};
    out.buttons[1] = {startRight + 22, legendTop, 18, 18};

    int fw = 0;
    int fh = 0;
    canvas.textExtent(finishLegend, &fw, &fh);
    const int finishLeft = startRight + 46;
    canvas.fillRect(finishLeft, legendTop, fw, lh, kFinish);
    canvas.text(finishLegend, finishLeft, legendTop, kText);
    const int finishRight = finishLeft + fw;
    out.buttons[2] = {finishRight + 1, legendTop, 18, 18};
    out.buttons[3] = {finishRight + 20, legendTop, 18, 18};
    return out;
}
