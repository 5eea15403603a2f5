// The curve chart's drawing, back to front: rows with their grid, x ticks, y labels, curves
// with the band between the lap's two marks, gate and label marks, the replay and hover cursors.

#include "RacingChartCore.h"

#include <algorithm>
#include <cmath>

namespace
{
const COLORREF kBlack = canvasRgb(0, 0, 0);
const COLORREF kRowBack = canvasRgb(8, 13, 25);
const COLORREF kGrid = canvasRgb(100, 100, 100);
const COLORREF kTick = canvasRgb(80, 80, 80);
const COLORREF kLabel = canvasRgb(100, 100, 100);
const COLORREF kHover = canvasRgb(255, 69, 44);
const COLORREF kWhite = canvasRgb(255, 255, 255);
// Feet in one metre. Distances stay in metres here and are multiplied by this only while a label
// is formatted.
constexpr double kFeet = 3.2808399;
} // namespace

// Draws from the arrays that prepare() fills. Following and auto-scrolling the replay come before
// it and run only when the view is shorter than the whole range, since otherwise there is nothing
// to scroll.
void CRacingChartCore::paint(ChartCanvas_V& c)
{
    if (m_nViewLength > 0 && m_nViewLength < m_nTotalRange)
    {
        followReplay();
        autoScrollReplay();
    }
    prepare();
    const ChartRect_S& rc = m_rcPlot;
    const int rowH = rowHeight();
    c.fillRect(0, 0, m_nClientW, m_nClientH, kBlack);

    for (int r = 0; r < m_nRows; ++r)
    {
        const int bottom = rowBottom(r);
        const int top = bottom - rowH;
        // Row 0 is the lowest row: its band reaches down to the window's bottom, and the last
        // row's band starts at the fixed y of 7. The others overlap their plot area by 3 pixels
        // above and 5 below.
        const int y0 = r == m_nRows - 1 ? 7 : top - 3;
        const int y1 = r == 0 ? m_nClientH : bottom + 5;
        c.fillRect(0, y0, m_nClientW, y1 - y0, kRowBack);
        const int n = std::max(1, m_scale[r].count);
        for (int k = 0; k < n; ++k)
        {
            // The base line, k = 0, is drawn even with the reference lines switched off.
            if (k > 0 && !m_bRefLines)
                break;
            // Dividing first gives equal whole-pixel gaps: a row 110 high with 4 steps has lines
            // at 0, 27, 54 and 81 above its bottom.
            const int y = bottom - k * (rowH / n);
            c.line(rc.left, y, rc.right, y, CanvasPen_S{kGrid});
        }
        c.line(rc.left, top, rc.left, bottom, CanvasPen_S{kGrid});
    }

    if (m_nViewLength > 0 && m_nTickStep > 0)
    {
        const int64_t end = m_nViewStart + m_nViewLength;
        int count = 0;
        // Counting from 0 rather than from the view's start keeps ticks on multiples of the step
        // while the view scrolls. The limit of 200 also counts the ticks skipped to the left of
        // the view.
        for (int64_t v = 0; v <= end && count < 200; v += m_nTickStep, ++count)
        {
            if (v < m_nViewStart)
                continue;
            // With a view from 1000 of length 500 on a plot 800 wide, tick 1250 lands 250 * 800 /
            // 500 = 400 pixels right of the plot's left edge. The product is formed in 64 bits.
            const int x = static_cast<int>(rc.left + (v - m_nViewStart) * rc.width() / m_nViewLength);
            CString label;
            // A tick exactly at the view's left end shows the distance unit instead of a number;
            // on a time axis it stays blank.
            if (v == m_nViewStart)
            {
                if (!m_bTimeBased)
                    label = m_nUnit != 0 ? L"(ft)" : L"(m)";
            }
            else
            {
                if (m_bRefLines)
                    for (int r = 0; r < m_nRows; ++r)
                        c.line(x, rowBottom(r) - rowH, x, rowBottom(r), CanvasPen_S{kTick, 1, true});
                if (m_bTimeBased)
                    label = formatElapsedMs(static_cast<int>(v), false, 0);
                else
                    label.Format(L"%.0f",
                                 m_nUnit == 1 ? static_cast<double>(v) * kFeet : static_cast<double>(v));
            }
            if (!label.IsEmpty())
            {
                int tw = 0, th = 0;
                c.textExtent(label, &tw, &th);
                c.text(label, x - tw / 2, rc.bottom + 3, kLabel);
            }
        }
    }

    for (int r = 0; r < m_nRows; ++r)
    {
        const int bottom = rowBottom(r);
        // Opaque in the row band's own colour: a black box would stand out of the band.
        c.text(CChartChannels::title(m_nChannel[r], m_nUnit), rc.left - 45, bottom - rowH - 5, kLabel, true,
               kRowBack);
        const int n = std::min(10, std::max(1, m_scale[r].count));
        // The label list may be shorter than the scale's count, so both bound the loop.
        for (int k = 0; k < n && k < static_cast<int>(m_labels[r].size()); ++k)
        {
            const int y = bottom - k * rowH / n;
            int tw = 0, th = 0;
            c.textExtent(m_labels[r][static_cast<size_t>(k)], &tw, &th);
            c.text(m_labels[r][static_cast<size_t>(k)], rc.left - 3 - tw, y - 10, kLabel);
        }
    }

    // Curves appear only once every row and lap has screen points. The front() and back() calls
    // below rely on this, as both are undefined on an empty vector.
    bool everyRow = m_nLaps > 0 && m_nViewLength > 0;
    for (int r = 0; r < m_nRows && everyRow; ++r)
        for (int l = 0; l < m_nLaps; ++l)
            if (m_screen[r][l].empty())
                everyRow = false;
    if (everyRow)
    {
        const int startPx = startPixel();
        for (int r = 0; r < m_nRows; ++r)
        {
            if (m_nChannel[r] == 0)
                continue;
            for (int l = 0; l < m_nLaps; ++l)
            {
                const std::vector<CanvasPoint_S>& s = m_screen[r][l];
                if (!(s.front().x == rc.left && s.back().x == rc.left))
                    c.polyline(s.data(), static_cast<int>(s.size()),
                               CanvasPen_S{m_lapColour[l], m_nPenWidth[l]});
                const ChartLap_S& lap = m_laps[l];
                const int n = static_cast<int>(m_pixels[r][l].size());
                // The marks index the lap's pixels. A negative, equal or out-of-range pair means
                // there is no band, but the curve above has already been drawn.
                if (lap.markA < 0 || lap.markB < 0 || lap.markA == lap.markB || lap.markA >= n ||
                    lap.markB >= n)
                    continue;
                // Converts a pixel position on the whole axis to one in the plot: 1500 with a
                // start pixel of 1200 and a left edge of 60 gives 360. Clamping in 64 bits before
                // the cast keeps marks outside the view on the plot's edge.
                auto xOf = [&](int i) {
                    return static_cast<int>(std::clamp<int64_t>(
                        m_pixels[r][l][static_cast<size_t>(i)].x + rc.left - startPx, rc.left, rc.right));
                };
                // The marks may come in either order; sorting them keeps the band's width from
                // going negative.
                const int xa = std::min(xOf(lap.markA), xOf(lap.markB));
                const int xb = std::max(xOf(lap.markA), xOf(lap.markB));
                c.clip(rc.left, rc.top, rc.width(), rc.height());
                c.fillRect(xa, rowBottom(r) - rowH, xb - xa, rowH, m_lapColour[l], 64);
                c.resetClip();
            }
        }
    }

    for (int r = 0; r < m_nRows; ++r)
        for (int l = 0; l < m_nLaps; ++l)
            for (const ChartMark_S& m : m_marks[r][l])
            {
                if (m.x < rc.left || m.x > rc.right)
                    continue;
                // The kind is a bit set, so one mark can be both a gate (1) and a label (2). Gate
                // lines are left out in drag mode.
                if ((m.kind & 1) && !m_bDrag)
                    c.line(m.x, m.y - 12, m.x, m.y + 12, CanvasPen_S{m.gateColour, 2});
                if (m.kind & 2)
                    c.roundRect(m.x - 4, m.y - 4, 8, 8, 2, m.poiColour, m.poiColour);
            }

    // The box can be dragged only where it was last drawn.
    m_rcReplayBox = ChartRect_S{};
    if (m_nViewLength > 0 && m_nReplayState != 0)
        drawReplayCursor(c);
    // Drawn last so that it lies over the replay cursor, and left out while the replay box is
    // being dragged.
    if (m_nViewLength > 0 && !m_bDraggingReplay)
        drawHoverCursor(c);
}

// Moves each lap's replay index to the current replay time, then draws one cursor at the reference
// lap's point. The indices persist in m_nReplayIndex between paints. The early returns leave
// m_rcReplayBox empty, as paint() has just reset it.
void CRacingChartCore::drawReplayCursor(ChartCanvas_V& c)
{
    const int ref = m_nRefLap;
    if (m_nLaps <= 0 || m_laps[ref].count <= 0)
        return;
    for (int l = 0; l < m_nLaps; ++l)
    {
        if (m_laps[l].count <= 0)
            continue;
        // Adding each lap's own gate time lines the laps up at that gate: a gate at 12.5 s and a
        // replay position of 3.2 s give 15700 ms.
        const int64_t t = std::llround((m_dGateTime[l] + m_dReplayPos) * 1000);
        int idx = moveReplayIndex(l, t);
        // On a distance axis the standing start has no length: the replay moves past it.
        while (!m_bTimeBased && idx + 1 < m_laps[l].count && m_laps[l].points[idx].point &&
               m_laps[l].points[idx].point->speed < 2.0)
        {
            ++idx;
            if (onReplaySkip)
                onReplaySkip(static_cast<double>(m_laps[l].points[idx].time) / 1000, 0);
        }
        m_nReplayIndex[l] = idx;
    }
    const int idx = m_nReplayIndex[ref];
    if (m_pixels[0][ref].empty() || static_cast<size_t>(idx) >= m_pixels[0][ref].size())
        return;
    // Row 0's pixel position serves as the cursor's x for all rows.
    const int x =
        static_cast<int>(m_pixels[0][ref][static_cast<size_t>(idx)].x + m_rcPlot.left - startPixel());
    const CString label = dragLabelAt(ref, idx);
    for (int r = 0; r < m_nRows; ++r)
        drawValueBoxes(c, r, x, ref, idx, label);
    const CString text = xReadout(ref, idx);
    int tw = 0, th = 0;
    c.textExtent(text, &tw, &th);
    // Centred on the cursor unless the right half would reach the plot's edge; then the text ends
    // at the cursor. With the edge at 800 and a width of 60, x = 700 starts it at 670 and x = 790
    // at 730.
    const int tx = x + tw / 2 < m_rcPlot.right ? x - tw / 2 : x - tw;
    const COLORREF yellow = canvasRgb(255, 255, 0);
    c.text(text, tx, m_rcPlot.bottom + 3, kBlack, true, yellow);
    m_rcReplayBox = ChartRect_S{tx, m_rcPlot.bottom + 3, tx + tw, m_rcPlot.bottom + 3 + th};
    c.line(x, m_rcPlot.top, x, m_rcPlot.bottom, CanvasPen_S{yellow});
    // Set after the drawing, so it can only affect a later paint.
    if (x <= m_rcPlot.left || x >= m_rcPlot.right)
        m_bFollowReplay = true;
    // Drawn at its position: a moving replay waits for the panel's next step.
    m_nReplayState = 2;
}

// Text for the cursor's axis position. A time axis takes precedence over the drag label, and the
// label over the distance. Distances are cut to whole units, so 100 m reads 328 ft. The index must
// lie within the lap's points.
CString CRacingChartCore::xReadout(int lap, int index) const
{
    const ChannelPoint_S& p = m_laps[lap].points[index];
    CString t;
    const CString label = dragLabelAt(lap, index);
    if (m_bTimeBased)
        t = L" " + formatElapsedMs(static_cast<int>(p.time), true, 3) + L" ";
    else if (!label.IsEmpty())
        t = label;
    else if (m_nUnit == 1)
        t.Format(L" %d %s ", static_cast<int>(p.distance * kFeet), L"ft");
    else
        t.Format(L" %d %s ", static_cast<int>(p.distance), L"m");
    return t;
}

// Only the last point of a lap in drag mode carries the label; otherwise the result is empty,
// which callers take as no label.
CString CRacingChartCore::dragLabelAt(int lap, int index) const
{
    return m_bDrag && index == m_laps[lap].count - 1 ? m_dragLabel : CString();
}

// Writes one value per lap beside the cursor in a single row, highest first. The lap under the
// cursor is read at its own index; the other laps are looked up at the same axis position, because
// their indices do not correspond.
void CRacingChartCore::drawValueBoxes(ChartCanvas_V& c, int row, int cursorX, int lapOfValue, int index,
                                      const CString& dragLabel)
{
    struct Entry
    {
        int lap;
        int64_t value;
    };
    std::vector<Entry> entries;
    const int64_t x = positionOf(lapOfValue, index);
    for (int l = 0; l < m_nLaps; ++l)
        entries.push_back({l, l == lapOfValue ? rowValue(row, l, index) : valueAt(l, row, x)});
    // The stable sort keeps laps with equal values in lap order, so their lines do not swap places
    // between paints.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.value > b.value; });
    const int ch = m_nChannel[row];
    const int top = rowBottom(row) - rowHeight();
    int line = 0;
    for (const Entry& e : entries)
    {
        CString t;
        switch (ch)
        {
        case CHANNEL_SPEED:
            // Speed is held in hundredths: 12340 shows as 123.4.
            t.Format(L"%.1f", static_cast<double>(e.value) / 100);
            break;
        case CHANNEL_DISTANCE:
            if (!dragLabel.IsEmpty())
                t = dragLabel;
            else
                t.Format(L" %d ", static_cast<int>(m_nUnit == 1 ? static_cast<double>(e.value) * kFeet
                                                                : static_cast<double>(e.value)));
            break;
        case CHANNEL_TIME:
            t = L" " + formatElapsedMs(static_cast<int>(e.value), true, 3) + L" ";
            break;
        case CHANNEL_SPEED_DIFF:
            // Lap 0 gets no text in the difference rows. The continue belongs to the for loop, so
            // it also skips ++line and leaves no blank line.
            if (e.lap == 0)
                continue;
            // Only the plus sign needs adding; a negative number brings its own minus.
            t.Format(L"%s%d", e.value >= 0 ? L"+" : L"", static_cast<int>(e.value));
            break;
        case CHANNEL_TIME_DIFF:
            if (e.lap == 0)
                continue;
            // The difference is held in milliseconds: 1234 shows as +1.234.
            t.Format(L"%s%.3f", e.value >= 0 ? L"+" : L"", static_cast<double>(e.value) / 1000);
            break;
        default: {
            // Channels with scale 1 print as whole numbers, others are divided by their scale:
            // 1234 at scale 100 shows as 12.34.
            const int sc = CChartChannels::scale(ch);
            if (sc == 1)
                t.Format(L"%d", static_cast<int>(e.value));
            else
                t.Format(L"%.2f", static_cast<double>(e.value) / sc);
        }
        }
        int tw = 0, th = 0;
        c.textExtent(t, &tw, &th);
        // Moves to the cursor's left side when the text would not end before the plot's right
        // edge.
        const int tx = cursorX + 10 + tw < m_rcPlot.right ? cursorX + 10 : cursorX - 10 - tw;
        c.text(t, tx, top + line * th, m_lapColour[e.lap]);
        ++line;
    }
}

void CRacingChartCore::drawHoverCursor(ChartCanvas_V& c)
{
    const int l = m_nHoverLap;
    const int t = m_nHoverPoint;
    // The hovered lap and point are stored indices, so they are checked against the laps now
    // loaded.
    if (m_nLaps <= 0 || l < 0 || l >= m_nLaps || t < 0 || t >= m_laps[l].count)
        return;
    const int startPx = startPixel();
    int cursorX = -1;
    const CString label = dragLabelAt(l, t);
    for (int r = 0; r < m_nRows; ++r)
    {
        // A row without a pixel for this point is skipped. If that holds for all rows, cursorX
        // stays -1 and neither read-out nor line is drawn.
        if (static_cast<size_t>(t) >= m_pixels[r][l].size())
            continue;
        cursorX = static_cast<int>(m_pixels[r][l][static_cast<size_t>(t)].x + m_rcPlot.left - startPx);
        drawValueBoxes(c, r, cursorX, l, t, label);
    }
    if (cursorX < 0)
        return;
    const CString text = xReadout(l, t);
    int tw = 0, th = 0;
    c.textExtent(text, &tw, &th);
    const int tx = cursorX + tw / 2 < m_rcPlot.right ? cursorX - tw / 2 : cursorX - tw;
    c.text(text, tx, m_rcPlot.bottom + 3, kWhite, true, kHover);
    c.line(cursorX, m_rcPlot.top, cursorX, m_rcPlot.bottom, CanvasPen_S{kHover});
}
