// Painting of the map trace: background with the track picture, rate box, title and legend;
// the toggles and zoom buttons; the hint and offset lines; the laps with braking runs, labels
// and marks; lane lines, reference beacons and gates; the gate being drawn, the highlighted
// gate, the replay, the chart cursor, the hover box and the visible-area frame.

#include "RacingTraceCore.h"

#include "BeaconLines.h"
#include "ChartChannels.h"
#include "GeoCalc.h"
#include "LocalTrackDb.h"
#include "LocaleScopeC.h"
#include "TrackMapDb.h"
#include "hxlLib.h"
#include "zqGeoMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr COLORREF kBlack = canvasRgb(0, 0, 0);
constexpr COLORREF kWhite = canvasRgb(255, 255, 255);
constexpr COLORREF kYellow = canvasRgb(255, 255, 0);
constexpr COLORREF kOrange = canvasRgb(255, 128, 0);
constexpr COLORREF kGreen = canvasRgb(0, 255, 0);
constexpr COLORREF kFinish = canvasRgb(91, 173, 255);
constexpr COLORREF kRed = canvasRgb(255, 0, 0);

struct GateStyle_S
{
    COLORREF colour;
    int width;
};
// By gate type: 0 start/finish, 1 start, 2 finish, 3 split, 4, 5 never drawn, 6 reference
// beacon, 7 no new gate.
const GateStyle_S kGateStyle[8] = {{canvasRgb(255, 0, 0), 2},    {canvasRgb(0, 255, 0), 1},
                                   {canvasRgb(91, 173, 255), 1}, {canvasRgb(255, 255, 0), 1},
                                   {canvasRgb(255, 255, 0), 1},  {canvasRgb(220, 220, 220), 2},
                                   {canvasRgb(255, 0, 0), 2},    {canvasRgb(0, 0, 0), 1}};

// These colours serve the first three laps; the drawing code falls back to the slot's own colour,
// or to black for mark discs, from the fourth lap on.
const COLORREF kCursorColour[3] = {canvasRgb(100, 200, 50), canvasRgb(0, 150, 200), canvasRgb(200, 30, 200)};
const COLORREF kMarkColour[3] = {canvasRgb(131, 247, 69), canvasRgb(0, 180, 235), canvasRgb(251, 51, 219)};

// A type outside the table gets the style of a split, so the lookup cannot leave the array.
GateStyle_S gateStyle(int type)
{
    return type >= 0 && type < 8 ? kGateStyle[type] : kGateStyle[3];
}

} // namespace

// Draws from back to front, so later steps cover earlier ones. prepare has to come first, since
// the steps below read the screen points and gates. The toggles and the start/finish legend
// exclude each other, and the hover box belongs to the legend view.
void CRacingTraceCore::paint(TraceCanvas_V& c)
{
    c.font(TraceCanvas_V::FONT_MAIN, raceType() == 5 ? 100 : m_nFontSize);
    prepare();
    drawBackground(c);
    if (!m_bStartFinishLegend)
        drawToggles(c);
    placeZoomButtons();
    // Without laps only the background, the toggles and the zoom buttons are handled; beacons and
    // gates are left out as well.
    if (m_nSlotCount < 1)
        return;
    drawHintAndOffset(c);
    drawLaps(c);
    drawBeacons(c);
    drawNewGate(c);
    drawHighlightedGate(c);
    drawReplay(c);
    drawChartCursor(c);
    if (m_bStartFinishLegend)
        drawHoverInfo(c);
    if (m_bFrameMode)
        drawFrame(c);
}

// Fills the window, then adds the track picture, the rate box, the title and, in the legend view,
// the start and finish key with the value column.
void CRacingTraceCore::drawBackground(TraceCanvas_V& c)
{
    c.fillRect(0, 0, m_nClientW, m_nClientH, kBlack, 255);
    // A track map id set on the view wins and ignores the map toggle. Without one, the picture
    // comes from the session's track and obeys the toggle.
    if (m_nTrackMapId >= 1)
    {
        drawTrackImage(c, m_nTrackMapId);
    }
    else if (m_bShowTrackMap && m_pSession)
    {
        LocalTrack_S track;
        if (sessionTrack(&track))
            drawTrackImage(c, track.mapId);
    }
    // The value -1 means that no rate box is drawn. In a window 800 wide, a rate text of 40 starts
    // at 755 and the title then ends at 750; without the box the title ends at 790.
    int rateLeft = -1;
    if (m_bShowHz && m_pSession && raceType() != 5)
    {
        CString hz;
        hz.Format(L"%d Hz", m_pSession->nHz);
        int tw = 0, th = 0;
        c.textExtent(hz, &tw, &th);
        rateLeft = m_nClientW - 5 - tw;
        c.text(hz, rateLeft, 5, kBlack, true, kYellow);
    }
    if (!m_strTitle.IsEmpty())
    {
        int tw = 0, th = 0;
        c.textExtent(m_strTitle, &tw, &th);
        const int right = rateLeft >= 0 ? rateLeft - 5 : m_nClientW - 10;
        c.text(m_strTitle, right - tw, 5, canvasRgb(255, 85, 85));
    }
    if (!m_bStartFinishLegend)
        return;
    int top = 5, dot = 7;
    // A shifted session gets an extra note on top, which pushes the start and finish rows down.
    // Texts and dots have separate counters, because the dots are placed by their centre.
    if (m_pSession && (m_pSession->diffLat != 0 || m_pSession->diffLon != 0))
    {
        c.text(CString(L"- ") + m_strOffsetNote, 7, top, kYellow);
        top += 20;
        dot += 21;
    }
    c.circle(10, dot + 3, 3, CanvasPen_S{kGreen, 4}, 0, 0);
    c.text(m_strStartLabel, 20, top, kYellow);
    c.circle(10, dot + 24, 3, CanvasPen_S{kFinish, 4}, 0, 0);
    c.text(m_strFinishLabel, 20, top + 20, kYellow);
    if (raceType() != 5)
        return;
    // The widest value fixes where the label column starts, 200 pixels to its left, so the labels
    // line up although each value is aligned to the right. The rows are 25 pixels apart.
    int widest = 0;
    for (const CString& v : m_values)
    {
        int tw = 0, th = 0;
        c.textExtent(v, &tw, &th);
        widest = std::max(widest, tw);
    }
    const int valueLeft = m_nClientW - 7 - widest;
    for (size_t k = 0; k < m_values.size(); ++k)
    {
        int tw = 0, th = 0;
        c.textExtent(m_values[k], &tw, &th);
        c.text(m_values[k], m_nClientW - 7 - tw, 5 + 25 * static_cast<int>(k), kYellow);
        // There may be fewer labels than values; a value without a label is still shown.
        if (k < m_labels.size())
            c.text(m_labels[k], valueLeft - 200, 5 + 25 * static_cast<int>(k), kYellow);
    }
}

// Draws the track picture stretched over the track's bounds. Two flags save work: m_bImageLoaded
// covers reading the file, m_bImagePlaced covers the rectangle. Panning clears just the second, so
// the bitmap is reused.
void CRacingTraceCore::drawTrackImage(TraceCanvas_V& c, int mapId)
{
    TrackMap_S row;
    if (!CTrackMapDb::getInstance().queryTrackMapById(mapId, &row, false))
        return;
    // The short name becomes part of a path: only a plain name is used.
    if (!traceSafePictureName(row.sName))
        return;
    if (!m_bImagePlaced)
    {
        // Set before the file is read, so a picture that cannot be loaded is not tried again at
        // each paint, but only after the view has moved.
        m_bImagePlaced = true;
        if (!m_bImageLoaded)
        {
            m_image.reset();
            const CString folder = m_strDataFolder.IsEmpty() ? getHxlLib().getDataFolder() : m_strDataFolder;
            CString path;
            // The file name joins the short name and the map id: name "abc" with id 12 gives
            // "abc_12.png". The loader also gets the rotation, so the bitmap matches the turned
            // map.
            path.Format(L"%s/maps/png/%s_%d.png", folder, row.sName, mapId);
            if (m_pImageLoader)
                m_image = m_pImageLoader->load(path, m_dRotationDeg);
            if (!m_image)
                return;
            m_bImageLoaded = true;
        }
        // All four corners are projected, because in a turned view any of them can be the
        // outermost. m_rcImage then holds left, top, width and height, not two corners.
        int xs[4], ys[4];
        m_proj.geoToPixel(row.minLon, row.minLat, &xs[0], &ys[0]);
        m_proj.geoToPixel(row.minLon, row.maxLat, &xs[1], &ys[1]);
        m_proj.geoToPixel(row.maxLon, row.maxLat, &xs[2], &ys[2]);
        m_proj.geoToPixel(row.maxLon, row.minLat, &xs[3], &ys[3]);
        m_rcImage[0] = *std::min_element(xs, xs + 4);
        m_rcImage[1] = *std::min_element(ys, ys + 4);
        m_rcImage[2] = *std::max_element(xs, xs + 4) - m_rcImage[0];
        m_rcImage[3] = *std::max_element(ys, ys + 4) - m_rcImage[1];
    }
    if (m_image)
        c.image(*m_image, m_rcImage[0], m_rcImage[1], m_rcImage[2], m_rcImage[3]);
}

// Draws one toggle and records its text box in m_rcToggle, which hitToggle tests. The return value
// is the bottom edge, from which the next row is placed.
int CRacingTraceCore::drawToggle(TraceCanvas_V& c, int t, int left, int top, const CString& text)
{
    int tw = 0, th = 0;
    c.textExtent(text, &tw, &th);
    c.text(text, left, top, kOrange);
    // Five points draw four sides: the last repeats the first to close the frame.
    const CanvasPoint_S frame[5] = {
        {left, top - 3}, {left + tw, top - 3}, {left + tw, top + th}, {left, top + th}, {left, top - 3}};
    c.polyline(frame, 5, CanvasPen_S{kOrange, 1});
    m_rcToggle[t][0] = left;
    m_rcToggle[t][1] = top;
    m_rcToggle[t][2] = left + tw;
    m_rcToggle[t][3] = top + th;
    return top + th;
}

void CRacingTraceCore::drawToggles(TraceCanvas_V& c)
{
    // Sixteen numbers are four toggles with four edges each. They are cleared on each paint so
    // that a toggle which is not drawn this time has an empty rectangle and cannot be clicked.
    std::fill(&m_rcToggle[0][0], &m_rcToggle[0][0] + 16, 0);
    c.font(TraceCanvas_V::FONT_SMALL, 100);
    LocalTrack_S track;
    const bool found = sessionTrack(&track);
    // The value -1 means that no row has been drawn, and the next one starts at 8. After a row
    // ending at 22 the next starts at 30.
    int bottom = -1;
    int mapRight = 3;
    if ((m_nOptions & 0xff) != 0 && found)
    {
        bottom = drawToggle(c, TOGGLE_MAP, 3, 8, m_bShowTrackMap ? L" Map    \u221a " : L" Map    -- ");
        mapRight = m_rcToggle[TOGGLE_MAP][2];
    }
    // This toggle shares the first row with the map toggle and stands 5 pixels to its right.
    // Without a track there is no map toggle, and it moves to the left edge.
    if (((m_nOptions >> 8) & 0xff) != 0)
        bottom = drawToggle(c, TOGGLE_FIXED, found ? mapRight + 5 : 3, 8,
                            !m_bMovingMap ? L" Fixed map replay  \u221a " : L" Fixed map replay  -- ");
    if (((m_nOptions >> 16) & 0xff) != 0)
        bottom = drawToggle(c, TOGGLE_BRAKE, 3, bottom >= 0 ? bottom + 8 : 8,
                            m_bShowBrakeLine ? L" Brake  \u221a " : L" Brake  -- ");
    if (((m_nOptions >> 24) & 0xff) != 0)
        drawToggle(c, TOGGLE_GLINE, 3, bottom >= 0 ? bottom + 8 : 8,
                   m_bShowGLine ? L" G Line \u221a " : L" G Line -- ");
    // Puts back the font that paint chose, since the following steps measure and draw with it.
    c.font(TraceCanvas_V::FONT_MAIN, raceType() == 5 ? 100 : m_nFontSize);
}

// Keeps the zoom buttons in the bottom right corner, zoom in above zoom out. In an 800 by 600
// window they are at 780, 560 and at 780, 580.
void CRacingTraceCore::placeZoomButtons()
{
    if (!m_bZoomButtons)
        return;
    bool changed = false;
    for (int b : {BTN_ZOOM_IN, BTN_ZOOM_OUT})
    {
        TraceButton_S& btn = m_buttons[b];
        const int x = m_nClientW - 20, y = m_nClientH - (b == BTN_ZOOM_IN ? 40 : 20);
        // The host is told only when a button is new, hidden or out of place, and not at each
        // paint.
        if (!btn.exists || !btn.visible || btn.x != x || btn.y != y)
            changed = true;
        btn.exists = btn.visible = true;
        btn.x = x;
        btn.y = y;
    }
    if (changed && m_pHost)
        m_pHost->buttonsChanged();
}

void CRacingTraceCore::drawHintAndOffset(TraceCanvas_V& c)
{
    if (!m_pSession)
        return;
    int tw = 0, h = 0;
    // A single digit is measured just for the line height, which places both the hint and the
    // shift above the bottom edge.
    c.textExtent(L"0", &tw, &h);
    if (raceType() != 4 && m_bShowHint && !m_strHint.IsEmpty())
        c.text(m_strHint, 5, m_nClientH - h - 5, kYellow);
    if (m_pSession->diffLat != 0 || m_pSession->diffLon != 0)
    {
        LocaleScopeC cLocale;
        CString s;
        // The plus sign is added by hand for positive values, while a minus comes from the number
        // itself: 0.0001 is shown as +0.0001000000. This row stands one line above the hint.
        s.Format(L"(%s%.10f , %s%.10f)", m_pSession->diffLat > 0 ? L"+" : L"", m_pSession->diffLat,
                 m_pSession->diffLon > 0 ? L"+" : L"", m_pSession->diffLon);
        c.text(s, 5, m_nClientH - 2 * h - 10, kRed);
    }
}

// Draws each lap with its braking runs, labels and marks. The texts for the marks are collected on
// the way and drawn at the end, because their column depends on the widest one.
void CRacingTraceCore::drawLaps(TraceCanvas_V& c)
{
    const CLapCompareData* model = getLapCompareData();
    std::vector<std::pair<CString, COLORREF>> markTexts;
    for (int i = 0; i < m_nSlotCount; ++i)
    {
        const TraceSlot_S& s = m_slot[i];
        const int n = static_cast<int>(s.screen.size());
        if (n <= 0)
            continue;
        const CanvasPen_S pen{s.colour, s.penWidth};
        // With a cut, just the points from m_nCutFirst to m_nCutLast are drawn, both included: 10
        // to 50 makes 41 points. Otherwise the whole lap is drawn.
        if (m_nCutLast >= 1 && m_nCutLast < n && m_nCutFirst <= m_nCutLast)
            c.polyline(s.screen.data() + m_nCutFirst, m_nCutLast - m_nCutFirst + 1, pen);
        else
            c.polyline(s.screen.data(), n, pen);
        if (m_bStartFinishLegend)
        {
            // The start and finish dots follow the cut where its ends lie within the lap;
            // otherwise they fall back to the first and the last point.
            const CanvasPoint_S& a =
                s.screen[static_cast<size_t>(m_nCutFirst >= 1 && m_nCutFirst < n ? m_nCutFirst : 0)];
            const CanvasPoint_S& b =
                s.screen[static_cast<size_t>(m_nCutLast >= 1 && m_nCutLast < n ? m_nCutLast : n - 1)];
            c.circle(a.x, a.y, 3, CanvasPen_S{kGreen, 4}, 0, 0);
            c.circle(b.x, b.y, 3, CanvasPen_S{kFinish, 4}, 0, 0);
        }
        if (((m_nOptions >> 16) & 0xff) != 0 && m_bShowBrakeLine && raceType() != 5 && s.brake)
        {
            const CanvasPen_S brakePen{s.colour, s.penWidth + 2};
            // Collects runs of neighbouring points flagged 1 and draws each run as one line, 2
            // pixels wider than the lap. For the flags 0 1 1 1 0 the run starts at index 1 and has
            // 3 points.
            int k = 0;
            while (k < n)
            {
                if (s.brake[k] != 1)
                {
                    ++k;
                    continue;
                }
                const int start = k;
                while (k < n && s.brake[k] == 1)
                    ++k;
                c.polyline(s.screen.data() + start, k - start, brakePen);
            }
        }
        for (const PoiMarker_S& m : s.markers)
            c.roundRect(m.x - 4, m.y - 4, 8, 8, 2, s.colour, m.colour);
        // Marks exist in the comparison model alone, and just for its first kMaxLaps laps.
        if (!isComparedLaps() || i >= CLapCompareData::kMaxLaps)
            continue;
        const CompareMarker_S& mark = model->getMarker(i);
        const COLORREF fill = i < 3 ? kMarkColour[i] : kBlack;
        const int alpha = i < 3 ? 176 : 255;
        c.font(TraceCanvas_V::FONT_SMALL, 100);
        const int idx[2] = {mark.a, mark.b};
        for (int m = 0; m < 2; ++m)
        {
            // A mark that is not set, or that lies beyond this lap's points, is skipped.
            if (idx[m] < 0 || idx[m] >= n)
                continue;
            const CanvasPoint_S& p = s.screen[static_cast<size_t>(idx[m])];
            c.circle(p.x, p.y, 8, CanvasPen_S{fill, 0}, fill, alpha);
            const CString digit = m == 0 ? L"1" : L"2";
            int tw = 0, th = 0;
            c.textExtent(digit, &tw, &th);
            c.text(digit, p.x - tw / 2, p.y - th / 2, kBlack);
        }
        c.font(TraceCanvas_V::FONT_MAIN, raceType() == 5 ? 100 : m_nFontSize);
        // A span needs both marks. Its distance is taken in metres and converted for the other
        // unit: 100 m is shown as 328 ft.
        if (mark.a >= 0 && mark.b >= 0)
        {
            const double secs = model->markerSpan(i, 0);
            const bool metric = m_nUnit == 0;
            const int dist = static_cast<int>(model->markerSpan(i, 1) * (metric ? 1.0 : 3.2808399));
            LocaleScopeC cLocale;
            CString t;
            t.Format(L"%.2f sec / %d %s", secs, dist, metric ? L"m" : L"ft");
            markTexts.push_back({t, s.colour});
        }
    }
    if (markTexts.empty())
        return;
    int widest = 0, h = 0;
    for (size_t k = 0; k < markTexts.size(); ++k)
    {
        int tw = 0, th = 0;
        c.textExtent(markTexts[k].first, &tw, &th);
        widest = std::max(widest, tw);
        if (k == 0)
            h = th;
    }
    const int n = static_cast<int>(markTexts.size());
    // The rows are stacked upwards from the bottom edge in lap order: three rows of height 20 in a
    // window 600 high stand at 540, 560 and 580. They share one left edge, set by the widest text.
    for (int k = 0; k < n; ++k)
        c.text(markTexts[static_cast<size_t>(k)].first, m_nClientW - widest - 23, m_nClientH - (n - k) * h,
               markTexts[static_cast<size_t>(k)].second);
}

// Draws a line with an arrowhead at one of its ends. The positions decide which end gets the head,
// the pixels are where it is drawn, and angle is the wanted direction in degrees, clockwise from
// the top of the screen.
void CRacingTraceCore::drawArrow(TraceCanvas_V& c, double lat1, double lon1, double lat2, double lon2, int x1,
                                 int y1, int x2, int y2, double angle, bool useAngle, int size,
                                 const CanvasPen_S& pen, bool filled)
{
    // theta points backwards from the tip along the shaft. With useAngle it comes from the angle:
    // 0 (up) becomes 90 degrees, which is down on a screen whose y grows downwards. Otherwise it
    // comes from the line's two pixels.
    const double theta = useAngle ? (angle + 90) * kGeoPi / 180 : std::atan2(y1 - y2, x1 - x2);
    c.line(x1, y1, x2, y2, pen);
    double b = bearingDeg(lon1, lat1, lon2, lat2) + m_dRotationDeg;
    // A bearing of exactly 0 is replaced by the wanted angle, which puts the head at the second
    // point.
    if (b == 0)
        b = angle;
    // The head goes to the second point when the line runs within 90 degrees of the wanted
    // direction. For angle 90, a bearing of 80 gives a positive cosine and keeps the second point,
    // while 260 gives a negative one and picks the first.
    const bool atEnd = std::cos((static_cast<int>(b + 360) % 360 - angle) * kGeoPi / 180) >= 0;
    const double s = size, cs = std::cos(theta), sn = std::sin(theta);
    CanvasPoint_S tri[3];
    if (atEnd)
    {
        tri[0] = {x2, y2};
        // The base of the head lies size pixels behind the tip, and its corners stand half of size
        // to each side: 10 gives a head 10 long and 10 wide.
        tri[1] = {static_cast<int>(x2 + (s * cs - s / 2 * sn)), static_cast<int>(y2 + (s / 2 * cs + s * sn))};
        tri[2] = {static_cast<int>(x2 + (s * cs + s / 2 * sn)),
                  static_cast<int>(y2 + (-s / 2 * cs + s * sn))};
    }
    else
    {
        tri[0] = {x1, y1};
        tri[1] = {static_cast<int>(x1 - (s * cs + s / 2 * sn)),
                  static_cast<int>(y1 - (-s / 2 * cs + s * sn))};
        tri[2] = {static_cast<int>(x1 - (s * cs - s / 2 * sn)), static_cast<int>(y1 - (s / 2 * cs + s * sn))};
    }
    // An unfilled head is drawn with fill alpha 0, so only its outline shows.
    c.polygon(tri, 3, pen, pen.colour, filled ? 255 : 0);
}

// Draws the lane lines, the reference beacons and then the gates. Race types 4 and 5 stop before
// the gates but still get the first two.
void CRacingTraceCore::drawBeacons(TraceCanvas_V& c)
{
    // The lane lines are moved by the session's shift, so they are projected here from their
    // positions plus that shift.
    const double offLat = m_pSession ? m_pSession->diffLat : 0;
    const double offLon = m_pSession ? m_pSession->diffLon : 0;
    std::vector<CanvasPoint_S> pts;
    for (const std::vector<BoundaryPoint_S>& line : m_boundary)
    {
        pts.clear();
        for (const BoundaryPoint_S& p : line)
        {
            CanvasPoint_S q{};
            m_proj.geoToPixel(p.lon + offLon, p.lat + offLat, &q.x, &q.y);
            pts.push_back(q);
        }
        // A line needs two points; a lane line with fewer draws nothing.
        if (pts.size() >= 2)
            c.polyline(pts.data(), static_cast<int>(pts.size()), CanvasPen_S{kWhite, 1});
    }
    for (const RefBeaconEntry_S& e : m_refBeacons)
    {
        int x = 0, y = 0;
        m_proj.geoToPixel(e.beacon.lon, e.beacon.lat, &x, &y);
        // The beacon under the mouse is recognised by its position text, the same text that
        // hitTestBeacon returns.
        const bool hot = traceRefBeaconText(e.beacon.lat, e.beacon.lon) == m_strHover;
        const CanvasPen_S pen{kGateStyle[6].colour, hot ? 3 : 2};
        c.line(x - 6, y, x + 5, y, pen);
        c.line(x, y - 5, x, y + 5, pen);
        LocaleScopeC cLocale;
        CString t;
        t.Format(L"Lat: %f\r\nLon: %f", e.beacon.lat, e.beacon.lon);
        c.text(t, x + 3, y + 3, kYellow);
    }
    const int type = raceType();
    if (type == 4 || type == 5 || !m_pBeaconLines)
        return;
    // Splits are numbered in the order of the list, and other gates do not count: the types 0, 3,
    // 3, 2 are labelled SF, 1, 2, F.
    int split = 0;
    for (const TraceGate_S& g : m_screenGates)
    {
        if (g.type < 0 || g.type > 6)
            continue;
        // The conditional makes a temporary copy, and binding it to a const reference keeps it
        // alive for this turn of the loop. An index beyond the list gives an empty line.
        const CString& line = g.line < static_cast<int>(m_pBeaconLines->size())
                                  ? (*m_pBeaconLines)[static_cast<size_t>(g.line)]
                                  : CString();
        GateStyle_S st = gateStyle(g.type);
        // The hovered and the selected gate are found by comparing line texts. The test for an
        // empty line keeps a gate without text from matching an empty hover or selection.
        if (!line.IsEmpty() && (line == m_strHover || line == m_strSelected))
            st.width = 3;
        const CanvasPen_S pen{st.colour, st.width};
        c.line(g.x1, g.y1, g.x2, g.y2, pen);
        // A sixth field is the heading; only gates that have one get a direction arrow.
        if (g.fields >= 6)
        {
            GateLine_S parsed;
            double heading = 0;
            if (parseGateLine(line, &parsed) >= 6)
                heading = parsed.heading;
            double ends[4];
            // The arrow's shaft passes through the gate's second end. Adding 90 turns the gate
            // construction so that its line runs along the heading instead of across it: heading
            // 300 becomes 390 % 360 = 30.
            gateEndPointsSphere(g.lat2, g.lon2, (static_cast<int>(heading) + 90) % 360, 30, ends);
            int ax = 0, ay = 0, bx = 0, by = 0;
            m_proj.geoToPixel(ends[1], ends[0], &ax, &ay);
            m_proj.geoToPixel(ends[3], ends[2], &bx, &by);
            // With useAngle false, the slope of the head comes from the pixels, and the heading
            // only decides which end gets it.
            drawArrow(c, ends[0], ends[1], ends[2], ends[3], ax, ay, bx, by, m_dRotationDeg + heading, false,
                      10, pen, false);
        }
        CString label;
        switch (g.type)
        {
        case 0:
            label = L"SF";
            break;
        case 1:
            label = L"S";
            break;
        case 2:
            label = L"F";
            break;
        case 3:
            label.Format(L"%d", ++split);
            break;
        default:
            break;
        }
        if (!label.IsEmpty())
            c.text(label, g.x2, g.y2, kYellow);
    }
}

// Shows the gate between its first and second click: a small cross at the fixed end and a line to
// the mouse, in the colour of the type being drawn.
void CRacingTraceCore::drawNewGate(TraceCanvas_V& c)
{
    if (m_nMode != 3)
        return;
    const CanvasPen_S pen{gateStyle(m_nNewBeaconType).colour, 1};
    const int x = m_ptGateStart[0], y = m_ptGateStart[1];
    c.line(x - 5, y, x + 6, y, pen);
    c.line(x, y - 5, x, y + 6, pen);
    c.line(x, y, m_ptGateEnd[0], m_ptGateEnd[1], pen);
}

// Marks the gate kept in m_gate when slot 0 has an align time. The array holds latitude before
// longitude, while geoToPixel takes longitude first, hence the swapped indexes. The band is 30
// wide and half transparent, so the trace below it stays visible.
void CRacingTraceCore::drawHighlightedGate(TraceCanvas_V& c)
{
    if (m_slot[0].alignTime <= 0)
        return;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    m_proj.geoToPixel(m_gate[1] + m_slot[0].offsetLon, m_gate[0] + m_slot[0].offsetLat, &x1, &y1);
    m_proj.geoToPixel(m_gate[3] + m_slot[0].offsetLon, m_gate[2] + m_slot[0].offsetLat, &x2, &y2);
    c.lineAlpha(x1, y1, x2, y2, CanvasPen_S{canvasRgb(0, 0, 255), 30}, 100);
}

// The views hold the record pointers and counts of the slots, not copies, so they are valid only
// while the slots keep their records.
std::vector<TraceLapView_S> CRacingTraceCore::lapViews() const
{
    std::vector<TraceLapView_S> v(static_cast<size_t>(m_nSlotCount));
    for (int i = 0; i < m_nSlotCount; ++i)
        v[static_cast<size_t>(i)] = {m_slot[i].records, m_slot[i].recordCount};
    return v;
}

// Samples lap slot at the place that goes with point fromPoint of lap fromSlot, so that different
// laps can be compared at one spot.
void CRacingTraceCore::sampleSlot(CursorSample_S& out, int slot, int fromSlot, int fromPoint) const
{
    const std::vector<TraceLapView_S> v = lapViews();
    traceSampleLapAt(out, v.data(), m_nSlotCount, slot, fromSlot, fromPoint, m_bDistanceBased);
}

// Writes one column of four rows for each sampled lap along the bottom edge, in the lap's colour.
// A lap without a sample takes no column, so the others move up to the left.
void CRacingTraceCore::drawSampleTexts(TraceCanvas_V& c, const CursorSample_S* samples, const bool* have,
                                       int n)
{
    const CLapCompareData* model = getLapCompareData();
    const CString dragLabel = dragDistanceLabel(&model->getCondition());
    int left = 3;
    for (int i = 0; i < n; ++i)
    {
        if (!have[i])
            continue;
        const CursorSample_S& s = samples[i];
        const bool metric = m_nUnit == 0;
        CString lines[4];
        {
            LocaleScopeC cLocale;
            lines[0].Format(L"%.1f %s", metric ? s.speed : s.speed * 0.621371192, metric ? L"km/h" : L"mph");
            lines[1].Format(L"%.01f G", s.gForce);
            lines[2].Format(L"%d %s", metric ? s.distM : static_cast<int>(s.distM * 3.2808399),
                            metric ? L"m" : L"ft");
        }
        // At the last record of a lap in race type 4, the drag distance label takes the place of
        // the measured distance, if there is one.
        if (raceType() == 4 && s.index == m_slot[i].recordCount - 1 && !dragLabel.IsEmpty())
            lines[2] = dragLabel;
        lines[3] = formatElapsedMs(s.timeMs, true, 3);
        int widest = 0, h = 0;
        for (const CString& t : lines)
        {
            int tw = 0, th = 0;
            c.textExtent(t, &tw, &th);
            widest = std::max(widest, tw);
            h = th;
        }
        // The rows count up from the bottom: with a height of 20 in a window 600 high they stand
        // at 520, 540, 560 and 580.
        for (int k = 0; k < 4; ++k)
            c.text(lines[k], left, m_nClientH - (4 - k) * h, m_slot[i].colour);
        left += widest + 10;
    }
}

// Shows the place chosen by the chart cursor on each lap. The cursor names one lap and one point,
// and the other laps are sampled at the matching place. A negative lap or point means that there
// is no cursor.
void CRacingTraceCore::drawChartCursor(TraceCanvas_V& c)
{
    if (!m_bFollowChartCursor || m_nCursorLap < 0 || m_nCursorPoint < 0)
        return;
    const int type = raceType();
    CursorSample_S samples[kSlots];
    bool have[kSlots] = {};
    for (int i = 0; i < m_nSlotCount; ++i)
    {
        const std::vector<TraceLapView_S> v = lapViews();
        if (!traceSampleLapAt(samples[i], v.data(), m_nSlotCount, i, m_nCursorLap, m_nCursorPoint,
                              m_bDistanceBased) ||
            (samples[i].lat == 0 && samples[i].lon == 0))
            continue;
        have[i] = true;
        const TraceSlot_S& s = m_slot[i];
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        m_proj.geoToPixel(samples[i].prevLon + s.offsetLon, samples[i].prevLat + s.offsetLat, &x1, &y1);
        m_proj.geoToPixel(samples[i].lon + s.offsetLon, samples[i].lat + s.offsetLat, &x2, &y2);
        if (type == 5 || type == 6)
            continue;
        const COLORREF cc = i < 3 ? kCursorColour[i] : s.colour;
        // The arrow runs from the previous sample to the current one. Point 0 has no previous
        // sample, so it gets the box alone.
        if (m_nCursorPoint > 0)
            drawArrow(c, samples[i].prevLat, samples[i].prevLon, samples[i].lat, samples[i].lon, x1, y1, x2,
                      y2, m_dRotationDeg + samples[i].heading, true, 15, CanvasPen_S{cc, 1}, true);
        c.roundRect(x2 - 4, y2 - 4, 8, 8, 2, s.colour, kBlack);
    }
    if (type != 5 && type != 6)
        drawSampleTexts(c, samples, have, m_nSlotCount);
}

// Draws one replay frame in three passes: find each lap's point, take the samples, then draw. The
// passes stay apart because a lap without its own align time is sampled by the index of the
// current lap, which must already be up to date.
void CRacingTraceCore::drawReplay(TraceCanvas_V& c)
{
    if (m_nReplayMode == 0)
        return;
    const CLapCompareData* model = getLapCompareData();
    const int n = std::min(m_nSlotCount, CReplayLapInfo::kLaps);
    for (int i = 0; i < n; ++i)
    {
        TraceSlot_S& s = m_slot[i];
        int idx = s.replayIndex;
        // Replay time and align time are in seconds and are rounded to whole milliseconds: 12.3456
        // + 0.5 becomes 12846.
        const int64_t t = std::llround((m_dReplayTime + s.alignTime) * 1000);
        model->findPointIndex(i, m_nReplayMode, t, &idx);
        // An index beyond the lap is not taken over, so the marker of a finished lap stays where
        // it was.
        if (idx < s.recordCount)
            s.replayIndex = idx;
    }
    CursorSample_S samples[CReplayLapInfo::kLaps];
    bool have[CReplayLapInfo::kLaps] = {};
    // Cleared for each frame so that a lap without a sample does not keep the values of the last
    // one.
    if (m_pReplayInfo)
        m_pReplayInfo->clear();
    const int cur = m_nCurrentLap >= 0 && m_nCurrentLap < m_nSlotCount ? m_nCurrentLap : 0;
    for (int i = 0; i < n; ++i)
    {
        const std::vector<TraceLapView_S> v = lapViews();
        bool ok;
        // A lap with an align time runs by its own index. Another lap is placed where it matches
        // the current lap, or slot 0 if no valid current lap is set.
        if (m_slot[i].alignTime > 0)
            ok = traceSampleLapAt(samples[i], v.data(), m_nSlotCount, i, i, m_slot[i].replayIndex,
                                  m_bDistanceBased);
        else
            ok = traceSampleLapAt(samples[i], v.data(), m_nSlotCount, i, cur, m_slot[cur].replayIndex,
                                  m_bDistanceBased);
        have[i] = ok && !(samples[i].lat == 0 && samples[i].lon == 0);
        if (have[i] && m_pReplayInfo)
            m_pReplayInfo->lap[i] = samples[i];
    }
    int textY = -1;
    for (int i = 0; i < n; ++i)
    {
        TraceSlot_S& s = m_slot[i];
        const CanvasPen_S pen{s.colour, s.penWidth * 2};
        // The moving map follows slot 0 only. The centre is changed before the markers are
        // projected, so they are already placed in the new view; the dirty flags let the next
        // paint bring the rest along.
        if (i == 0 && m_bMovingMap && m_nReplayMode == 1 && have[0])
        {
            m_proj.setCenter(samples[0].lon + s.offsetLon, samples[0].lat + s.offsetLat);
            m_bViewDirty = true;
            m_bImagePlaced = false;
            updateVisibleArea();
        }
        const int idx = s.replayIndex;
        if (have[i] && idx >= 0 && idx < s.recordCount)
        {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            m_proj.geoToPixel(samples[i].prevLon + s.offsetLon, samples[i].prevLat + s.offsetLat, &x1, &y1);
            m_proj.geoToPixel(samples[i].lon + s.offsetLon, samples[i].lat + s.offsetLat, &x2, &y2);
            double heading = samples[i].heading;
            // A heading of 0 or less counts as missing, and the bearing stored with the next pixel
            // is used instead.
            if (heading <= 0 && idx + 1 < static_cast<int>(s.pixels.size()))
                heading = s.pixels[static_cast<size_t>(idx + 1)].bearing;
            // At the first record there is no direction yet, so a box stands in for the arrow.
            if (idx == 0)
                c.roundRect(x2 - 4, y2 - 4, 8, 8, 2, s.colour, kBlack);
            else
                drawArrow(c, samples[i].prevLat, samples[i].prevLon, samples[i].lat, samples[i].lon, x1, y1,
                          x2, y2, m_dRotationDeg + heading, true, 15,
                          CanvasPen_S{i < 3 ? kCursorColour[i] : s.colour, pen.width}, true);
            if (m_bShowGLine && idx < static_cast<int>(s.pixels.size()))
            {
                // Draws the G lines of the current record and up to six before it: index 20 draws
                // 20 down to 14, and index 3 draws 3 down to 0.
                for (int j = idx; j >= 0 && j > idx - 7; --j)
                {
                    const ChannelPoint_S& rec = s.records[j];
                    if (!rec.point)
                        continue;
                    const TracePixel_S& px = s.pixels[static_cast<size_t>(j)];
                    // One unit of accel is 50 pixels long, so 0.8 gives a line of 40.
                    const double len = rec.accel * 50;
                    // Heading and map rotation are in degrees and are converted, while accelAngle
                    // is added as it is, in radians.
                    const double th =
                        rec.point->heading * kGeoPi / 180 + rec.accelAngle + m_dRotationDeg * kGeoPi / 180;
                    // The angle runs clockwise from the top, so x takes the sine and y the
                    // negative cosine: angle 0 draws straight up.
                    c.line(static_cast<int>(px.x), static_cast<int>(px.y),
                           static_cast<int>(px.x + std::sin(th) * len + m_ptDrag[0]),
                           static_cast<int>(px.y + m_ptDrag[1] - std::cos(th) * len),
                           CanvasPen_S{s.colour, 2});
                }
            }
        }
        // Windows narrower than 301 pixels show the markers but no speed texts or bars.
        if (m_nClientW < 301 || !have[i])
            continue;
        // The first lap shown sets the top row below the height of the time text. With texts 20
        // high the first block is at 60 and the next at 90.
        if (textY < 0)
        {
            int tw = 0, th = 0;
            c.textExtent(formatElapsedMs(static_cast<int>(m_dReplayTime * 1000), true, 1), &tw, &th);
            textY = th + 40;
        }
        const bool metric = m_nUnit == 0;
        const double speed = metric ? samples[i].speed : samples[i].speed * 0.621371192;
        CString text;
        {
            LocaleScopeC cLocale;
            CString dist;
            dist.Format(L"%d %s", metric ? samples[i].distM : static_cast<int>(samples[i].distM * 3.2808399),
                        metric ? L"m" : L"ft");
            const CString dragLabel = dragDistanceLabel(&model->getCondition());
            if (raceType() == 4 && idx == s.recordCount - 1 && !dragLabel.IsEmpty())
                dist = dragLabel;
            text.Format(L"%.1f %s  %s", speed, metric ? L"km/h" : L"mph", dist);
        }
        int tw = 0, th = 0;
        c.textExtent(text, &tw, &th);
        c.text(text, m_nClientW - tw - 5, textY, s.colour);
        // The bar is one pixel long for each km/h, whichever unit the text uses. At 180 km/h in a
        // window 800 wide it starts at 620, with the white cap from 615 to 620.
        const int bar = static_cast<int>(samples[i].speed);
        c.fillRect(m_nClientW - bar, textY + th, bar, 10, s.colour, 255);
        c.fillRect(m_nClientW - bar - 5, textY + th, 5, 10, kWhite, 255);
        textY += th + 10;
    }
    // Mode 1 lasts for one paint. Later repaints of the same frame run in mode 2 and do not centre
    // the map again.
    m_nReplayMode = 2;
}

// Draws a box on the hovered point and its speed, G, time and distance beside it.
void CRacingTraceCore::drawHoverInfo(TraceCanvas_V& c)
{
    if (!m_pHovered || !m_pHovered->point)
        return;
    int x = 0, y = 0;
    bool found = false;
    for (int i = 0; i < m_nSlotCount; ++i)
    {
        const TraceSlot_S& s = m_slot[i];
        // The hovered record is a bare pointer, so its lap is found by testing which slot's record
        // array contains the address. If no slot holds it, or the lap has no screen point for it,
        // nothing is drawn.
        if (s.records && m_pHovered >= s.records && m_pHovered < s.records + s.recordCount)
        {
            const size_t k = static_cast<size_t>(m_pHovered - s.records);
            if (k < s.screen.size())
            {
                x = s.screen[k].x;
                y = s.screen[k].y;
                found = true;
            }
        }
    }
    if (!found)
        return;
    c.roundRect(x - 4, y - 4, 8, 8, 2, kWhite, kBlack);
    const bool metric = m_nUnit == 0;
    CString lines[4];
    {
        LocaleScopeC cLocale;
        const double sp = m_pHovered->point->speed;
        lines[0].Format(L"%.1f %s", metric ? sp : sp * 0.621371192, metric ? L"km/h" : L"mph");
        lines[1].Format(L"%.2f G  ", m_pHovered->accel);
        // The distance is cut to whole metres before it is converted: 100.9 m becomes 100 and is
        // shown as 328 ft.
        const int d = static_cast<int>(m_pHovered->distance);
        lines[3].Format(L"%d %s", m_nUnit == 1 ? static_cast<int>(d * 3.2808399) : d,
                        m_nUnit == 1 ? L"ft" : L"m");
    }
    lines[2] = formatElapsedMs(static_cast<int>(m_pHovered->time), true, 3);
    int widest = 0, h = 0;
    for (const CString& t : lines)
    {
        int tw = 0, th = 0;
        c.textExtent(t, &tw, &th);
        widest = std::max(widest, tw);
        h = th;
    }
    // The texts change to the left of the point when they would run over the right edge. At x =
    // 750 with a widest text of 60, 750 + 20 + 60 = 830 is more than 800, and each row then ends
    // 20 pixels left of the point.
    const bool right = x + 20 + widest > m_nClientW;
    for (int k = 0; k < 4; ++k)
    {
        int tw = 0, th = 0;
        c.textExtent(lines[k], &tw, &th);
        c.text(lines[k], right ? x - 20 - tw : x + 20, y - 30 + k * h, kWhite, true, kBlack);
    }
}

// An empty frame, or one as large as the window in either direction, is not drawn. mouseDown
// refuses to drag it under the same conditions.
void CRacingTraceCore::drawFrame(TraceCanvas_V& c)
{
    const int w = m_rcFrame[2] - m_rcFrame[0], h = m_rcFrame[3] - m_rcFrame[1];
    if (w <= 0 || h <= 0 || w >= m_nClientW || h >= m_nClientH)
        return;
    const CanvasPoint_S box[5] = {{m_rcFrame[0], m_rcFrame[1]},
                                  {m_rcFrame[2], m_rcFrame[1]},
                                  {m_rcFrame[2], m_rcFrame[3]},
                                  {m_rcFrame[0], m_rcFrame[3]},
                                  {m_rcFrame[0], m_rcFrame[1]}};
    c.polyline(box, 5, CanvasPen_S{kYellow, 1});
}
