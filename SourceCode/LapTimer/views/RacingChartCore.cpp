/*
 * Holds the data and geometry of the lap chart: channel values per row and lap, their pixels, the
 * visible stretch, marks, hover and replay position. Setters mostly store their input and raise a
 * flag; prepare then runs the stale stages in order, values, pixels over the whole range, visible
 * screen points, marks. Scrolling repeats only the last two stages, zooming also the pixels.
 * Positions along the x axis are milliseconds or distance, depending on m_bTimeBased, and range,
 * view and pixels must share that basis. Laps are held through pointers, so their points must
 * outlive their use here.
 */
#include "RacingChartCore.h"

#include "Beacon.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "UnitSetting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Indexed by beacon type; the lookups below use entry 0 for a type outside 0 to 3.
const COLORREF g_beaconTypeColors[4] = {canvasRgb(255, 0, 0), canvasRgb(0, 255, 0), canvasRgb(91, 173, 255),
                                        canvasRgb(255, 255, 0)};

namespace
{
constexpr double kMph = 0.621371192;
constexpr double kKnot = 0.5399568;

double speedInUnit(double kmh, int64_t unit)
{
    // Unit 1 is mph and 2 is knots; other values leave the speed in km/h.
    return unit == 1 ? kmh * kMph : (unit == 2 ? kmh * kKnot : kmh);
}

int64_t msOf(const WayPoint_S& p)
{
    // The seconds are widened before the multiplication, so the product is formed in 64 bits.
    return static_cast<int64_t>(p.time) * 1000 + p.ms;
}
} // namespace

CRacingChartCore::CRacingChartCore(int64_t unit) : m_nUnit(unit)
{
    for (COLORREF& c : m_lapColour)
        c = canvasRgb(255, 255, 255);
}

void CRacingChartCore::setLaps(const ChartLap_S* laps, int count, int refLap, bool drag)
{
    m_nLaps = std::clamp(count, 0, kMaxLaps);
    // The model link is dropped here because the new laps need not come from it. loadFromModel
    // sets it again after this call.
    m_pModel = nullptr;
    for (int i = 0; i < kMaxLaps; ++i)
    {
        m_laps[i] = i < m_nLaps && laps ? laps[i] : ChartLap_S{};
        m_crossings[i].clear();
    }
    // A reference lap outside the loaded laps falls back to lap 0.
    m_nRefLap = refLap >= 0 && refLap < m_nLaps ? refLap : 0;
    m_bDrag = drag;
    m_dragLabel = CString();
    m_bDraggingReplay = false;
    m_bFollowReplay = false;
    clearHover();
    // Comes last because the range is measured on the laps and the drag flag set above.
    resetRange();
}

void CRacingChartCore::loadFromModel(const CLapCompareData* model)
{
    ChartLap_S laps[kMaxLaps];
    int n = 0;
    if (model)
    {
        n = std::min(model->getLapCount(), kMaxLaps);
        for (int i = 0; i < n; ++i)
        {
            const CompareLap_S* l = model->getLap(i);
            // A skipped lap stays as an empty entry in its slot, so lap numbers here keep matching
            // those of the model.
            if (!l || l->sessId <= 0 || l->lapId <= 0)
                continue;
            laps[i].points = model->getChannels(i);
            laps[i].count = laps[i].points ? l->pointCount : 0;
            laps[i].sessId = l->sessId;
            laps[i].lap = l->lap;
            laps[i].pois = model->getPois(i, &laps[i].poiCount);
            const CompareMarker_S& m = model->getMarker(i);
            laps[i].markA = m.a;
            laps[i].markB = m.b;
        }
    }
    setLaps(laps, n, model ? model->getReferenceLap() : 0, model && model->isDrag());
    // Must follow setLaps, which clears the pointer.
    m_pModel = model;
    if (m_bDrag)
        m_dragLabel = dragDistanceLabel(&model->getCondition());

    // Gate crossings from the analysis of each lap's session: split k ends where the lap's
    // elapsed time equals its duration.
    for (int i = 0; i < m_nLaps; ++i)
    {
        const ChartLap_S& l = m_laps[i];
        if (l.sessId <= 0 || l.count <= 0)
            continue;
        const SessList_S* cur = CSessListDb::getInstance()->getCurSession();
        if (!cur)
            return;
        CSessAnaDb ana(cur->id > 0 ? cur->id : l.sessId, l.sessId);
        // The count sizes the buffer and the query's result then trims it; a negative result of
        // either counts as none.
        std::vector<SplitRecord_S> splits(static_cast<size_t>(std::max(0, ana.countSplitsOfLap(l.lap.id))));
        if (!splits.empty())
            splits.resize(static_cast<size_t>(
                std::max(0, ana.querySplitsOfLap(l.lap.id, splits.data(), static_cast<int>(splits.size())))));
        std::vector<Beacon_S> beacons(static_cast<size_t>(std::max(0, ana.countBeacons())));
        if (!beacons.empty())
            beacons.resize(static_cast<size_t>(
                std::max(0, ana.queryBeacons(beacons.data(), static_cast<int>(beacons.size())))));
        if (beacons.empty())
            continue;
        auto typeColour = [](int type) { return g_beaconTypeColors[type >= 0 && type < 4 ? type : 0]; };
        std::vector<ChartCrossing_S> cross;
        // A circuit lap begins on its first gate, so point 0 gets a crossing that no split record
        // ends at.
        if (!m_bDrag)
            cross.push_back({0, typeColour(beacons[0].type)});
        const int ns = static_cast<int>(splits.size());
        for (int k = 0; k < ns; ++k)
        {
            // The duration is rounded to whole milliseconds and must equal a point's time exactly.
            // A split without such a point gets no crossing.
            const int64_t t = std::llround(splits[static_cast<size_t>(k)].duration * 1000);
            // Split k ends at beacon k + 1 and the last one returns to beacon 0: with three splits
            // the ends are beacons 1, 2 and 0.
            COLORREF colour =
                typeColour(beacons[static_cast<size_t>((k + 1) % std::max(1, ns)) % beacons.size()].type);
            // With a first beacon of type 1 the lap does not end where it began, so the last split
            // takes the colour of the last beacon.
            if (k == ns - 1 && beacons[0].type == 1)
                colour = typeColour(beacons.back().type);
            for (int p = 0; p < l.count; ++p)
                if (l.points[p].time == t)
                {
                    cross.push_back({p, colour});
                    break;
                }
        }
        setCrossings(i, std::move(cross));
    }
}

// Points to the model's current poi lists again. The curves do not depend on them, so only the
// marks are rebuilt, without waiting for prepare.
void CRacingChartCore::reloadPois(const CLapCompareData* model)
{
    for (int i = 0; i < kMaxLaps; ++i)
    {
        m_laps[i].pois = nullptr;
        m_laps[i].poiCount = 0;
        if (model && i < m_nLaps)
            m_laps[i].pois = model->getPois(i, &m_laps[i].poiCount);
    }
    updateMarks();
}

void CRacingChartCore::setReplay(int state, double seconds)
{
    m_nReplayState = state;
    m_dReplayPos = seconds;
    // State 0 rewinds the cursors and scrolls the view to the beginning, but keeps the zoom.
    if (state == 0)
    {
        for (int& i : m_nReplayIndex)
            i = 0;
        m_nViewStart = 0;
        m_nScrollPos = 0;
        m_bViewChanged = true;
    }
}

void CRacingChartCore::setGateTimes(const double* times, int count)
{
    // Laps without a given time, or all of them when times is null, count from 0.
    for (double& t : m_dGateTime)
        t = 0;
    for (int i = 0; times && i < count && i < kMaxLaps; ++i)
        m_dGateTime[i] = times[i];
}

int CRacingChartCore::moveReplayIndex(int lap, int64_t timeMs) const
{
    int cursor = m_nReplayIndex[lap];
    // The model's own search is used only while this lap still shows the model's points, since its
    // indices would mean nothing for others.
    if (m_pModel && m_pModel->getChannels(lap) == m_laps[lap].points)
        return m_pModel->findPointIndex(lap, m_nReplayState, timeMs, &cursor);
    // Laps not from the model: forward or back to the time.
    const ChartLap_S& l = m_laps[lap];
    cursor = std::clamp(cursor, 0, std::max(0, l.count - 1));
    // Stops at the first point at or after the time, or at the last point. With points at 0, 40
    // and 80 ms and the cursor at 0, a time of 50 gives index 2. The result is returned and
    // m_nReplayIndex is left alone.
    while (cursor + 1 < l.count && l.points[cursor].time < timeMs)
        ++cursor;
    while (cursor > 0 && l.points[cursor].time > timeMs && m_nReplayState == 4)
        --cursor;
    return cursor;
}

void CRacingChartCore::setCrossings(int lap, std::vector<ChartCrossing_S> crossings)
{
    if (lap < 0 || lap >= kMaxLaps)
        return;
    m_crossings[lap] = std::move(crossings);
    // Marks are rebuilt along with the visible points, so the view flag is enough. These crossings
    // show only while no analysis gates are set.
    m_bViewChanged = true;
}

void CRacingChartCore::setAnalysisGates(const Beacon_S* gates, int count, const int* pointIdx,
                                        const std::vector<SplitRecord_S>* splitLists)
{
    m_gates.clear();
    m_gatePointIdx.clear();
    m_pGateSplits = nullptr;
    // Incomplete input switches the analysis gates off, and updateMarks then returns to the
    // crossings from setCrossings.
    m_bHasGates = gates && count > 0 && pointIdx && splitLists;
    if (m_bHasGates)
    {
        const int n = std::min(count, 200);
        m_gates.assign(gates, gates + n);
        m_gatePointIdx.assign(pointIdx, pointIdx + n);
        // Gates and point indices are copied, but the split lists are only pointed to. The caller
        // must keep one list per shown lap alive until the gates are replaced or cleared.
        m_pGateSplits = splitLists;
    }
    m_bViewChanged = true;
}

// Finds the points of a lap where the analysis gates are passed, from the durations in its split
// records. An empty lap or no gates gives an empty list.
void CRacingChartCore::gateCrossings(int lap, std::vector<ChartCrossing_S>& out) const
{
    out.clear();
    const ChartLap_S& l = m_laps[lap];
    if (l.count <= 0 || m_gates.empty())
        return;
    auto typeColour = [](int type) { return g_beaconTypeColors[type >= 0 && type < 4 ? type : 0]; };
    const int first = m_gates[0].type;
    if (!m_bDrag)
        out.push_back({0, typeColour(first)});
    // Each split record ends at the next gate; the lap's points are searched onwards from the
    // previous crossing, so two gates never share one point out of order.
    const std::vector<SplitRecord_S>& splits = m_pGateSplits[lap];
    const size_t ng = m_gates.size();
    int from = 0;
    for (size_t k = 0; k < splits.size(); ++k)
    {
        const int64_t t = std::llround(splits[k].duration * 1000);
        // One millisecond either way is accepted for rounding. A split without a matching point
        // adds no crossing and leaves the search start where it was.
        for (int p = from; p < l.count; ++p)
            if (std::llabs(l.points[p].time - t) <= 1)
            {
                out.push_back({p, typeColour(m_gates[(k + 1) % ng].type)});
                from = p;
                break;
            }
    }
    // The last point is marked whatever the splits gave. If the first gate has type 1, the end is
    // coloured as type 2, otherwise like the first gate.
    out.push_back({l.count - 1, typeColour(first == 1 ? 2 : first)});
}

void CRacingChartCore::setChannels(const std::vector<int>& ids)
{
    std::vector<int> shown;
    // Zero ids are dropped and ids beyond kMaxRows ignored.
    for (int id : ids)
        if (id != 0 && shown.size() < static_cast<size_t>(kMaxRows))
            shown.push_back(id);
    // At least one row must remain, because rowHeight divides by the row count.
    if (shown.empty())
        shown.push_back(CHANNEL_SPEED);
    m_nRows = static_cast<int>(shown.size());
    // Rows are numbered from the bottom while the ids come from the top, hence the reversal: ids
    // 5, 0, 7 give row 0 channel 7 and row 1 channel 5.
    for (int r = 0; r < kMaxRows; ++r)
        m_nChannel[r] = r < m_nRows ? shown[static_cast<size_t>(m_nRows - 1 - r)] : 0;
    m_bDataChanged = true;
}

std::vector<int> CRacingChartCore::channelIds(const std::vector<CString>& texts)
{
    std::vector<int> ids;
    // Text without a leading number becomes 0, which setChannels drops.
    for (const CString& t : texts)
        ids.push_back(static_cast<int>(std::wcstol(t.GetString(), nullptr, 10)));
    return ids;
}

void CRacingChartCore::setTimeBased(bool timeBased)
{
    // Only the flag changes. The range and view are still in the old unit until resetRange is
    // called.
    m_bTimeBased = timeBased;
}

void CRacingChartCore::setUnit(int64_t unit)
{
    m_nUnit = unit;
    // The stored row values are already converted to the unit, so they must be computed again.
    m_bDataChanged = true;
}

void CRacingChartCore::setRowCfg(int row, const ChartRowCfg_S& cfg)
{
    if (row >= 0 && row < kMaxRows)
        m_rowCfg[row] = cfg;
    m_bDataChanged = true;
}

void CRacingChartCore::clearRowCfg()
{
    for (ChartRowCfg_S& c : m_rowCfg)
        c = ChartRowCfg_S{};
    m_bDataChanged = true;
}

void CRacingChartCore::setLapColour(int lap, COLORREF colour)
{
    if (lap >= 0 && lap < kMaxLaps)
        m_lapColour[lap] = colour;
}

void CRacingChartCore::setPenWidth(int lap, int width)
{
    if (lap >= 0 && lap < kMaxLaps)
        m_nPenWidth[lap] = std::max(1, width);
}

void CRacingChartCore::setClientSize(int width, int height)
{
    if (width == m_nClientW && height == m_nClientH)
        return;
    m_nClientW = width;
    m_nClientH = height;
    // Margins are left for labels around the plot: a client of 800 x 600 gives a plot 700 wide and
    // 556 high.
    m_rcPlot = ChartRect_S{50, 16, width - 50, height - 28};
    m_bSizeChanged = true;
}

int CRacingChartCore::rowHeight() const
{
    // Rows are separated by gaps of 15 pixels, one fewer than there are rows. Three rows in a
    // height of 556 get (556 - 45 + 15) / 3 = 175 pixels each.
    return (m_rcPlot.height() - 15 * m_nRows + 15) / m_nRows;
}

int CRacingChartCore::rowBottom(int row) const
{
    // Row 0 sits at the bottom of the plot and higher rows stack upwards.
    return m_rcPlot.bottom - row * (rowHeight() + 15);
}

int CRacingChartCore::startPixel() const
{
    // The distance in pixels from the start of the range to the left edge of the view, on the same
    // scale as m_pixels.
    return m_nViewLength > 0 ? static_cast<int>(m_nViewStart * m_rcPlot.width() / m_nViewLength) : 0;
}

void CRacingChartCore::setView(int64_t start, int64_t length)
{
    m_nViewStart = start;
    m_nViewLength = length;
    // A new length changes the pixel scale, so the pixels are redone and not just the visible
    // part.
    m_bSizeChanged = true;
}

// Measures the longest lap in the current basis and shows all of it. Must run again when the laps
// or the basis change, since the view length is in the same units.
void CRacingChartCore::resetRange()
{
    m_bDataChanged = true;
    m_nViewStart = 0;
    double longest = 0;
    for (int i = 0; i < m_nLaps; ++i)
    {
        const ChartLap_S& l = m_laps[i];
        double duration = l.lap.duration;
        double distance = l.lap.distance;
        // A run up to speed and back down is measured on its points, not its record.
        if (m_bDrag && m_laps[i].count > 1 && l.points[0].point && l.points[l.count - 1].point)
        {
            const WayPoint_S& a = *l.points[0].point;
            const WayPoint_S& b = *l.points[l.count - 1].point;
            duration = (b.time + b.ms / 1000.0) - (a.time + a.ms / 1000.0);
            distance = b.distance - a.distance;
        }
        longest = std::max(longest, m_bTimeBased ? duration : distance);
    }
    // Seconds become milliseconds and distances thousandths, rounded: 65.432 s gives 65432.
    m_nTotalRange = static_cast<int64_t>(longest * 1000 + 0.5);
    if (m_rcPlot.width() > 0)
        m_nTickStep = CChartChannels::tickStep(m_bTimeBased, m_nTotalRange, m_rcPlot.width(), m_nTickStep);
    // One tick step is added so the longest curve ends before the right edge. If the plot has no
    // width yet and no step is known, prepare adds it later.
    m_nTotalRange += m_nTickStep;
    m_nViewLength = m_nTotalRange;
    m_bZoomIn = true;
    m_bZoomOut = false;
    m_nScrollPos = 0;
}

int64_t CRacingChartCore::positionOf(int lap, int index) const
{
    const ChannelPoint_S& p = m_laps[lap].points[index];
    // Distances are cut to whole units here, so neighbouring points can share one position.
    return m_bTimeBased ? p.time : static_cast<int64_t>(p.distance);
}

// Finds x among the lap's positions, which must not decrease. An exact hit gives that point;
// otherwise the result i has x strictly between points i - 1 and i, so callers may read i - 1 and
// divide by the gap. Outside the lap, or for an empty one, the result is -1.
int CRacingChartCore::searchAt(int lap, bool byTime, double x, bool* exact) const
{
    *exact = false;
    if (lap < 0 || lap >= m_nLaps || m_laps[lap].count <= 0)
        return -1;
    const ChannelPoint_S* p = m_laps[lap].points;
    const int n = m_laps[lap].count;
    auto pos = [&](int i) { return byTime ? static_cast<double>(p[i].time) : p[i].distance; };
    int from = 0;
    // Skips ahead in sevenths of the lap to shorten the scan. With 700 points, points 99, 199, 299
    // and so on are tested; if x lies between points 199 and 299 the scan starts at 200.
    for (int k = 1; k <= 7; ++k)
    {
        const int probe = k * n / 7 - 1;
        if (probe >= 0 && pos(probe) > x)
            break;
        from = std::max(0, k * n / 7);
    }
    // When all seven sections lie before x the start equals n and has to be brought back to the
    // last point.
    from = std::max(0, std::min(from, n - 1));
    // Step back so the seventh's start is at or before x.
    while (from > 0 && pos(from) > x)
        --from;
    for (int i = from; i < n; ++i)
    {
        if (pos(i) == x)
        {
            *exact = true;
            return i;
        }
        if (pos(i) > x)
            return (i > 0 && x > pos(i - 1)) ? i : -1;
    }
    return -1;
}

// Speed in km/h of a lap at a time or distance, interpolated between its neighbours; -1 means the
// lap has none there. Between 100 at 1000 ms and 110 at 1040 ms, x = 1010 gives 102.5.
double CRacingChartCore::speedAt(bool timeBased, int lap, double x) const
{
    bool exact = false;
    const int i = searchAt(lap, timeBased, x, &exact);
    if (i < 0)
        return -1;
    const ChannelPoint_S* p = m_laps[lap].points;
    if (!p[i].point || (!exact && !p[i - 1].point))
        return -1;
    if (exact)
        return p[i].point->speed;
    const double x0 = timeBased ? static_cast<double>(p[i - 1].time) : p[i - 1].distance;
    const double x1 = timeBased ? static_cast<double>(p[i].time) : p[i].distance;
    const double v0 = p[i - 1].point->speed;
    return v0 + (p[i].point->speed - v0) * (x - x0) / (x1 - x0);
}

// Elapsed milliseconds at a distance, interpolated like speedAt, with -1 outside the lap.
double CRacingChartCore::timeAtDistance(int lap, double d) const
{
    bool exact = false;
    const int i = searchAt(lap, false, d, &exact);
    if (i < 0)
        return -1;
    const ChannelPoint_S* p = m_laps[lap].points;
    if (exact)
        return static_cast<double>(p[i].time);
    const double t0 = static_cast<double>(p[i - 1].time);
    return t0 + (static_cast<double>(p[i].time) - t0) * (d - p[i - 1].distance) /
                    (p[i].distance - p[i - 1].distance);
}

// One channel at one point as an integer, scaled where the channel needs decimals. A bad index, a
// point without a record or an unknown channel gives 0, so gaps are drawn as zero.
int CRacingChartCore::channelValue(int index, int lap, int channel) const
{
    if (lap < 0 || lap >= m_nLaps || index < 0 || index >= m_laps[lap].count)
        return 0;
    const ChannelPoint_S& cp = m_laps[lap].points[index];
    if (!cp.point)
        return 0;
    const WayPoint_S& wp = *cp.point;
    switch (channel)
    {
    case CHANNEL_SPEED: {
        // Hundredths of the speed unit, rounded: 100.5 km/h is stored as 10050. Negative speeds
        // become 0.
        const int v = static_cast<int>(100 * speedInUnit(wp.speed, m_nUnit) + 0.5);
        return v < 0 ? 0 : v;
    }
    case CHANNEL_ALTITUDE: {
        // Cut to whole metres first; anything below -500 is treated as no altitude. Both the mph
        // and the knots setting show feet.
        double alt = static_cast<int>(wp.altitude);
        if (alt < -500)
            alt = 0;
        if (m_nUnit != 0)
            alt = static_cast<int>(CUnitSetting::metresToFeet(alt));
        return static_cast<int>(alt);
    }
    case CHANNEL_DISTANCE:
        return static_cast<int>(cp.distance);
    case CHANNEL_TIME:
        return static_cast<int>(cp.time);
    case CHANNEL_ACCEL: {
        if (index == 0 || !m_laps[lap].points[index - 1].point)
            return 0;
        const WayPoint_S& prev = *m_laps[lap].points[index - 1].point;
        // Dividing by 3.6 turns km/h into m/s, and the result is in hundredths: 3.6 km/h gained in
        // 0.1 s is 10 m/s², stored as 1000. Two points at the same time give 0 instead of a
        // division by zero.
        const double dt = static_cast<double>(msOf(wp) - msOf(prev)) / 1000.0;
        return dt > 0 ? static_cast<int>((wp.speed - prev.speed) / 3.6 / dt * 100 + 0.5) : 0;
    }
    case CHANNEL_SPEED_DIFF: {
        // Lap 0 is the base of the difference, whatever the reference lap is, so its own row is
        // flat.
        if (lap == 0 || m_nLaps < 2)
            return 0;
        const double e = std::max(0.0, wp.speed);
        const double x = m_bTimeBased ? static_cast<double>(cp.time) : cp.distance;
        double g = speedAt(m_bTimeBased, 0, x);
        // Where lap 0 has no speed at this position, for instance past its end, its last recorded
        // speed stands in.
        if (g < 0)
        {
            const ChartLap_S& l0 = m_laps[0];
            g = l0.count > 0 && l0.points[l0.count - 1].point ? l0.points[l0.count - 1].point->speed : 0;
        }
        // Each speed is rounded to a whole unit before subtracting: 100.6 against 98.4 gives 101 -
        // 98 = 3.
        return static_cast<int>(std::nearbyint(speedInUnit(e, m_nUnit)) -
                                std::nearbyint(speedInUnit(g, m_nUnit)));
    }
    case CHANNEL_TIME_DIFF: {
        // Laps are compared at equal distance, so the channel has no meaning on a time axis and
        // stays 0 there.
        if (lap == 0 || m_nLaps < 2 || m_bTimeBased)
            return 0;
        const ChartLap_S& l0 = m_laps[0];
        // Past the end of lap 0 there is nothing to compare with.
        if (l0.count <= 0 || cp.distance > l0.points[l0.count - 1].distance)
            return 0;
        const int64_t t = std::max<int64_t>(0, cp.time);
        double r = 0;
        if (index >= l0.count)
            r = static_cast<double>(l0.points[l0.count - 1].time);
        else
        {
            r = timeAtDistance(0, cp.distance);
            if (r < 0)
                r = 0;
        }
        // Positive when this lap took longer to get here: 41200 ms against 40900 ms gives 300.
        return static_cast<int>(static_cast<double>(t) - r);
    }
    default:
        return 0;
    }
}

int64_t CRacingChartCore::rowValue(int row, int lap, int index) const
{
    const std::vector<int64_t>& v = m_rowValue[row][lap];
    // Reads outside the stored values give 0, so callers need no check of the index.
    return index >= 0 && static_cast<size_t>(index) < v.size() ? v[static_cast<size_t>(index)] : 0;
}

void CRacingChartCore::computeValues()
{
    for (int r = 0; r < kMaxRows; ++r)
    {
        bool first = true;
        m_nRowMin[r] = m_nRowMax[r] = 0;
        for (int l = 0; l < kMaxLaps; ++l)
        {
            std::vector<int64_t>& v = m_rowValue[r][l];
            // Unused rows are filled with zeros as well, so no values of an earlier channel choice
            // remain.
            v.assign(static_cast<size_t>(l < m_nLaps ? m_laps[l].count : 0), 0);
            if (r >= m_nRows)
                continue;
            for (size_t i = 0; i < v.size(); ++i)
            {
                v[i] = channelValue(static_cast<int>(i), l, m_nChannel[r]);
                // The first value seeds both limits. Starting from 0 would stretch the scale down
                // to 0 for a channel that never gets near it.
                if (first)
                {
                    m_nRowMin[r] = m_nRowMax[r] = v[i];
                    first = false;
                }
                m_nRowMin[r] = std::min(m_nRowMin[r], v[i]);
                m_nRowMax[r] = std::max(m_nRowMax[r], v[i]);
            }
        }
        if (r >= m_nRows)
            continue;
        const int sc = CChartChannels::scale(m_nChannel[r]);
        // A configured maximum replaces the measured one. It is given in display units and so is
        // multiplied by the channel's scale, as the stored values are.
        if (m_rowCfg[r].max != 0)
            m_nRowMax[r] = static_cast<int>(m_rowCfg[r].max * sc);
        m_scale[r] = CChartChannels::findScale(m_nChannel[r], m_nRowMin[r], m_nRowMax[r], m_rowCfg[r]);
    }
    // The labels are built from the scales and so must follow them.
    updateLabels();
}

void CRacingChartCore::updateLabels()
{
    for (int r = 0; r < kMaxRows; ++r)
        m_labels[r] =
            r < m_nRows ? CChartChannels::labels(m_nChannel[r], m_scale[r]) : std::vector<CString>{};
}

// Places every point of the used rows: x counts pixels from the start of the range, not of the
// view, and y counts upwards from the base of the row's scale. Scrolling therefore needs no new
// pixels. The view length must be positive, which prepare checks.
void CRacingChartCore::computePixels()
{
    const int w = m_rcPlot.width();
    const int h = rowHeight();
    for (int r = 0; r < kMaxRows; ++r)
        for (int l = 0; l < kMaxLaps; ++l)
        {
            std::vector<ChartPixel_S>& px = m_pixels[r][l];
            px.clear();
            if (r >= m_nRows || l >= m_nLaps)
                continue;
            // Keeps the division below valid when the scale has no extent.
            const int64_t span = std::max<int64_t>(1, m_scale[r].step * m_scale[r].count);
            px.resize(static_cast<size_t>(m_laps[l].count));
            for (int i = 0; i < m_laps[l].count; ++i)
                px[static_cast<size_t>(i)] =
                    ChartPixel_S{positionOf(l, i) * w / m_nViewLength,
                                 (rowValue(r, l, i) - m_scale[r].base) * h / span, i};
        }
}

// Cuts the part of each curve inside the view out of m_pixels and turns it into screen points. The
// binary searches need x to rise along the lap.
void CRacingChartCore::computeVisible()
{
    const int w = m_rcPlot.width();
    const int64_t startPx = m_nViewStart * w / m_nViewLength;
    const int64_t endPx = (m_nViewStart + m_nViewLength) * w / m_nViewLength;
    const int h = rowHeight();
    for (int r = 0; r < kMaxRows; ++r)
        for (int l = 0; l < kMaxLaps; ++l)
        {
            std::vector<CanvasPoint_S>& out = m_screen[r][l];
            out.clear();
            m_nFirstVisible[r][l] = 0;
            const std::vector<ChartPixel_S>& px = m_pixels[r][l];
            if (px.empty())
                continue;
            const int n = static_cast<int>(px.size());
            int first = 0;
            auto beyond = std::upper_bound(px.begin(), px.end(), startPx,
                                           [](int64_t v, const ChartPixel_S& p) { return v < p.x; });
            // The last point at or left of the edge. Starting one point early lets the curve enter
            // from the edge instead of beginning inside the plot.
            const int b = static_cast<int>(beyond - px.begin());
            if (b > 0 && px[static_cast<size_t>(b - 1)].x == startPx)
            {
                first = b - 1;
                // Several points can fall on the edge's pixel column; going back to the first
                // keeps the whole vertical stroke.
                while (first > 0 && px[static_cast<size_t>(first - 1)].x == startPx)
                    --first;
            }
            else
                first = b > 0 ? b - 1 : 0;
            auto endBeyond = std::upper_bound(px.begin(), px.end(), endPx,
                                              [](int64_t v, const ChartPixel_S& p) { return v < p.x; });
            // One point past the right edge is kept so that the curve leaves the plot, unless a
            // point lies exactly on the edge.
            int last = endBeyond == px.end() ? n - 1 : static_cast<int>(endBeyond - px.begin());
            if (last > 0 && endBeyond != px.end() && px[static_cast<size_t>(last - 1)].x == endPx)
                --last;
            last = std::max(last, first);
            const int bottom = rowBottom(r);
            out.reserve(static_cast<size_t>(last - first + 1));
            for (int i = first; i <= last; ++i)
            {
                const ChartPixel_S& p = px[static_cast<size_t>(i)];
                // Values beyond the scale, possible with a configured range, are held at the row's
                // border so they do not run into the next row.
                const int64_t y = std::clamp<int64_t>(bottom - p.y, bottom - h, bottom);
                out.push_back({static_cast<int>(p.x + m_rcPlot.left - startPx), static_cast<int>(y)});
            }
            // The extra points outside the view are pulled to the border in x alone; their height
            // stays.
            out.front().x = std::max(out.front().x, m_rcPlot.left);
            out.back().x = std::clamp(out.back().x, m_rcPlot.left, m_rcPlot.right);
            // Screen point v belongs to lap point first + v; hover and marks depend on this
            // offset.
            m_nFirstVisible[r][l] = first;
        }
    updateMarks();
}

void CRacingChartCore::updateMarks()
{
    for (int l = 0; l < kMaxLaps; ++l)
    {
        const ChartLap_S& lap = m_laps[l];
        const size_t n = static_cast<size_t>(l < m_nLaps ? lap.count : 0);
        // Mark kinds are 1 for a gate, 2 for a poi and 3 for both. The two colours are kept apart
        // so that kind 3 can show each.
        m_markKind[l].assign(n, 0);
        m_poiColour[l].assign(n, 0);
        m_gateColour[l].assign(n, 0);
        for (size_t i = 0; i < n; ++i)
        {
            const WayPoint_S* wp = lap.points[i].point;
            // The first poi that names this way point decides the colour.
            for (int k = 0; wp && k < lap.poiCount; ++k)
                if (lap.pois[k].wayPointId == wp->id)
                {
                    m_markKind[l][i] = 2;
                    m_poiColour[l][i] = lap.pois[k].color;
                    break;
                }
        }
        std::vector<ChartCrossing_S> fromGates;
        if (m_bHasGates && l < m_nLaps)
            gateCrossings(l, fromGates);
        // Analysis gates replace the crossings given by setCrossings; the two are not mixed.
        for (const ChartCrossing_S& c : m_bHasGates ? fromGates : m_crossings[l])
            if (c.index >= 0 && static_cast<size_t>(c.index) < n)
            {
                uint8_t& k = m_markKind[l][static_cast<size_t>(c.index)];
                k = k == 2 ? 3 : 1;
                m_gateColour[l][static_cast<size_t>(c.index)] = c.colour;
            }
        for (int r = 0; r < kMaxRows; ++r)
        {
            m_marks[r][l].clear();
            const std::vector<CanvasPoint_S>& s = m_screen[r][l];
            const int first = m_nFirstVisible[r][l];
            for (size_t v = 0; v < s.size(); ++v)
            {
                const size_t i = static_cast<size_t>(first) + v;
                if (i >= n || m_markKind[l][i] == 0)
                    continue;
                // Taken from the unclamped pixel, so a mark can lie outside the row where the
                // curve itself is held at the border.
                const int y = static_cast<int>(rowBottom(r) - m_pixels[r][l][i].y);
                m_marks[r][l].push_back({s[v].x, y, m_markKind[l][i], m_poiColour[l][i], m_gateColour[l][i]});
            }
        }
    }
}

// Brings the geometry up to date before it is read. Each stage raises the flag of the next, so the
// order of the three checks matters; with nothing changed the call does no work.
void CRacingChartCore::prepare()
{
    if (m_bDataChanged)
    {
        computeValues();
        m_bDataChanged = false;
        m_bSizeChanged = true;
    }
    if (m_bSizeChanged)
    {
        m_bSizeChanged = false;
        if (m_rcPlot.width() < 1 || m_nViewLength <= 0)
            return;
        if (m_nTickStep == 0)
        {
            // The plot was unknown when the range was set: its tick step comes now.
            m_nTotalRange -= m_nTickStep;
            m_nTickStep = CChartChannels::tickStep(m_bTimeBased, m_nTotalRange, m_rcPlot.width(), 0);
            m_nTotalRange += m_nTickStep;
            // A view that starts at 0 is taken as the whole range and grows with it; a scrolled
            // view keeps its length.
            if (m_nViewStart == 0)
                m_nViewLength = m_nTotalRange;
        }
        computePixels();
        m_bViewChanged = true;
    }
    // The flag stays raised until the plot has a size, so a view change made before then is not
    // lost.
    if (m_bViewChanged && m_rcPlot.width() >= 1 && m_nViewLength > 0)
    {
        m_bViewChanged = false;
        computeVisible();
    }
}

// Value of a row at axis position x, in milliseconds or distance rather than pixels, interpolated
// between points. Where the lap has no data the result is 0.
int64_t CRacingChartCore::valueAt(int lap, int row, int64_t x) const
{
    if (lap < 0 || lap >= m_nLaps || row < 0 || row >= m_nRows)
        return 0;
    const int ch = m_nChannel[row];
    // The difference channels interpolate both laps at x and subtract, instead of interpolating
    // the stored differences.
    if (ch == CHANNEL_TIME_DIFF)
    {
        const double t = timeAtDistance(lap, static_cast<double>(x));
        const double t0 = timeAtDistance(0, static_cast<double>(x));
        return t < 0 || t0 < 0 ? 0 : static_cast<int64_t>(t - t0);
    }
    if (ch == CHANNEL_SPEED_DIFF)
    {
        // A missing speed comes back as -1 and counts as 0.
        const double a = std::max(0.0, speedAt(m_bTimeBased, lap, static_cast<double>(x)));
        const double b = std::max(0.0, speedAt(m_bTimeBased, 0, static_cast<double>(x)));
        return static_cast<int64_t>(std::nearbyint(speedInUnit(a, m_nUnit) - speedInUnit(b, m_nUnit)));
    }
    bool exact = false;
    const int i = searchAt(lap, m_bTimeBased, static_cast<double>(x), &exact);
    if (i < 0)
        return 0;
    if (exact)
        return rowValue(row, lap, i);
    const double x0 = static_cast<double>(positionOf(lap, i - 1));
    const double x1 = static_cast<double>(positionOf(lap, i));
    const double v0 = static_cast<double>(rowValue(row, lap, i - 1));
    const double v1 = static_cast<double>(rowValue(row, lap, i));
    // Positions are whole units, so both neighbours can share one; the later value is then used
    // instead of dividing by zero.
    return x1 > x0 ? static_cast<int64_t>(v0 + (v1 - v0) * (static_cast<double>(x) - x0) / (x1 - x0))
                   : static_cast<int64_t>(v1);
}

bool CRacingChartCore::zoomIn()
{
    // The closest view is 5 seconds on a time axis or 50 units of distance.
    const int64_t smallest = m_bTimeBased ? 5000 : 50;
    if (m_nViewLength <= smallest)
        return false;
    // A running replay stays in the middle of the closer view.
    if (m_nReplayState > 0)
    {
        const int startPx = startPixel();
        for (int l = 0; l < m_nLaps; ++l)
        {
            // Uses the pixels of the present scale, so this has to happen before the length is
            // halved. The first lap whose replay point is visible decides.
            const std::vector<ChartPixel_S>& px = m_pixels[0][l];
            const int idx = m_nReplayIndex[l];
            if (idx < 0 || static_cast<size_t>(idx) >= px.size())
                continue;
            const int64_t x = px[static_cast<size_t>(idx)].x + m_rcPlot.left - startPx;
            if (x > m_rcPlot.left && x < m_rcPlot.right)
            {
                // A quarter of the old length is half of the new one. With length 80000 and the
                // point at 50000 the view becomes 30000 to 70000.
                m_nViewStart = std::max<int64_t>(0, positionOf(l, idx) - m_nViewLength / 4);
                break;
            }
        }
    }
    m_nViewLength /= 2;
    if (m_nViewLength <= smallest)
    {
        m_nViewLength = smallest;
        m_bZoomIn = false;
    }
    m_bZoomOut = true;
    m_bSizeChanged = true;
    m_nScrollPos = scrollPosition();
    return true;
}

// Doubles the view around its middle: 30000 to 70000 becomes 10000 to 90000, cut off at both ends
// of the range.
bool CRacingChartCore::zoomOut()
{
    if (m_nViewLength >= m_nTotalRange)
        return false;
    m_nViewStart = std::max<int64_t>(0, m_nViewStart - m_nViewLength / 2);
    m_nViewLength *= 2;
    if (m_nViewStart + m_nViewLength + 1 >= m_nTotalRange)
        m_nViewLength = m_nTotalRange - m_nViewStart;
    // The length reaches the total only when the view starts at 0, so a view cut off at the right
    // end can still be zoomed out.
    if (m_nViewLength >= m_nTotalRange)
        m_bZoomOut = false;
    m_bZoomIn = true;
    m_bSizeChanged = true;
    m_nScrollPos = scrollPosition();
    return true;
}

int CRacingChartCore::scrollPage() const
{
    // Scroll bar page and position are thousandths of the total range, so a view of a quarter of
    // it has page 250.
    return m_nTotalRange > 0 ? static_cast<int>(m_nViewLength * 1000 / m_nTotalRange) : 0;
}

int CRacingChartCore::scrollPosition() const
{
    return m_nTotalRange > 0 ? static_cast<int>(m_nViewStart * 1000 / m_nTotalRange) : 0;
}

bool CRacingChartCore::scrollBy(int code, int pos)
{
    if (m_nTotalRange <= 0)
        return false;
    int p = m_nScrollPos;
    switch (code)
    {
    case SCROLL_LINE_LEFT:
        p -= 10;
        break;
    case SCROLL_LINE_RIGHT:
        p += 10;
        break;
    case SCROLL_PAGE_LEFT:
        p -= 100;
        break;
    case SCROLL_PAGE_RIGHT:
        p += 100;
        break;
    case SCROLL_THUMB_POSITION:
    case SCROLL_THUMB_TRACK:
        p = pos;
        break;
    case SCROLL_LEFT:
        p = 0;
        break;
    case SCROLL_RIGHT:
        // Brought down by the clamp below to the last position that still fills the page, 750 for
        // a page of 250.
        p = 999;
        break;
    default:
        return false;
    }
    p = std::clamp(p, 0, std::max(0, 1000 - scrollPage()));
    m_nScrollPos = p;
    const int64_t start = p * m_nTotalRange / 1000;
    // The position is kept even if the view does not move; false tells the caller that nothing
    // needs drawing.
    if (start == m_nViewStart)
        return false;
    m_nViewStart = start;
    m_bViewChanged = true;
    return true;
}

// Picks the point of the reference lap nearest to x, at most 5 pixels away. The height of the
// pointer only has to lie in the plot or up to 10 pixels above it. The result says whether the
// hover changed. It reads the screen points of the last prepare.
bool CRacingChartCore::findHover(int x, int y)
{
    const int oldLap = m_nHoverLap, oldPoint = m_nHoverPoint;
    m_nHoverLap = m_nHoverPoint = -1;
    const ChartRect_S& rc = m_rcPlot;
    if (m_nLaps > 0 && x >= rc.left && x <= rc.right && y >= rc.top - 10 && y <= rc.bottom)
    {
        const bool rightHalf = x > (rc.left + rc.right) / 2;
        const int l = m_nRefLap;
        // Rows are tried from the bottom and the first one with a hit ends the search.
        for (int r = 0; r < m_nRows && m_nHoverPoint < 0; ++r)
        {
            const std::vector<CanvasPoint_S>& s = m_screen[r][l];
            int best = -1, bestD = 6;
            for (size_t v = 0; v < s.size(); ++v)
            {
                const int d = std::abs(s[v].x - x);
                if (d > 5 || s[v].y < rc.top || s[v].y > rc.bottom)
                    continue;
                // At equal distance the earlier point wins in the left half of the plot and the
                // later one in the right half.
                if (d < bestD || (d == bestD && rightHalf))
                {
                    best = static_cast<int>(v);
                    bestD = d;
                }
            }
            if (best >= 0)
            {
                m_nHoverLap = l;
                m_nHoverPoint = m_nFirstVisible[r][l] + best;
            }
        }
    }
    return oldLap != m_nHoverLap || oldPoint != m_nHoverPoint;
}

bool CRacingChartCore::hoverFromOther(int lap, int point)
{
    // Point x positions are the same in every used row, so row 0 can answer for all. A point that
    // is invalid or out of view leaves the present hover as it is.
    if (lap < 0 || lap >= m_nLaps || point < 0 || static_cast<size_t>(point) >= m_pixels[0][lap].size())
        return false;
    const int64_t x = m_pixels[0][lap][static_cast<size_t>(point)].x - startPixel();
    if (x < 0 || x > m_rcPlot.width())
        return false;
    m_nHoverLap = lap;
    m_nHoverPoint = point;
    return true;
}

void CRacingChartCore::clearHover()
{
    m_nHoverLap = m_nHoverPoint = -1;
}

int CRacingChartCore::longestLap() const
{
    int best = -1;
    double longest = 0;
    for (int l = 0; l < m_nLaps; ++l)
    {
        if (m_laps[l].count <= 0)
            continue;
        const double v = m_bTimeBased ? m_laps[l].lap.duration : m_laps[l].lap.distance;
        // Strictly greater, so the first of equally long laps wins. Empty laps are passed over,
        // and -1 means there is none.
        if (best < 0 || v > longest)
        {
            best = l;
            longest = v;
        }
    }
    return best;
}

int64_t CRacingChartCore::replayPosOf(int lap, int index) const
{
    const ChannelPoint_S& p = m_laps[lap].points[index];
    // Distances are rounded to the nearest unit here, where positionOf cuts them.
    return m_bTimeBased ? p.time : std::llround(p.distance);
}

bool CRacingChartCore::followReplay()
{
    if (!m_bFollowReplay)
        return false;
    // The request is used up at once, even when the view then has no reason to move.
    m_bFollowReplay = false;
    const int l = longestLap();
    if (l < 0)
        return false;
    // The replay clock starts at the chosen gate, so the lap's time at that gate is added to get
    // its elapsed time.
    const int idx = moveReplayIndex(l, std::llround((m_dGateTime[l] + m_dReplayPos) * 1000));
    if (idx < 0 || idx >= m_laps[l].count || idx == m_nReplayIndex[l])
        return false;
    m_bViewChanged = true;
    const int64_t p = replayPosOf(l, idx);
    // Scrolls just far enough to bring the point to the nearer edge; a point already in view moves
    // nothing.
    if (p > m_nViewStart + m_nViewLength)
        m_nViewStart = p - m_nViewLength;
    else if (p < m_nViewStart)
        m_nViewStart = std::max<int64_t>(0, p);
    m_nScrollPos = scrollPosition();
    return true;
}

bool CRacingChartCore::autoScrollReplay()
{
    // Only state 1, a playing replay, scrolls by itself.
    if (m_nReplayState != 1)
        return false;
    const int l = longestLap();
    if (l < 0)
        return false;
    const ChartLap_S& lap = m_laps[l];
    const int from = std::clamp(m_nReplayIndex[l], 0, lap.count - 1);
    const int64_t t = std::llround((m_dGateTime[l] + m_dReplayPos) * 1000);
    int idx = from;
    // Stops at the first point at or after the replay time. Past the lap's end, or while still on
    // the same point, the view rests.
    while (idx < lap.count && lap.points[idx].time < t)
        ++idx;
    if (idx >= lap.count || idx == from)
        return false;
    m_bViewChanged = true;
    const int64_t p = replayPosOf(l, idx);
    // The point is held in the middle of the view where possible: with length 40000, a point at
    // 15000 keeps the start at 0.
    const int64_t h = m_nViewLength / 2;
    if (p > m_nViewStart + h)
    {
        m_nViewStart += p - replayPosOf(l, from);
        if (p > m_nViewStart)
            m_nViewStart = p - h;
    }
    else
        m_nViewStart = p <= h ? 0 : p - h;
    m_nScrollPos = scrollPosition();
    return true;
}

bool CRacingChartCore::hitReplayBox(int x, int y) const
{
    const ChartRect_S& b = m_rcReplayBox;
    // Right and bottom edges are outside the box, and a box without width is never hit.
    return b.width() > 0 && x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

bool CRacingChartCore::beginReplayDrag(int x, int y)
{
    // dragReplay refuses to move until a press on the box has set this.
    m_bDraggingReplay = hitReplayBox(x, y);
    return m_bDraggingReplay;
}

// Turns a horizontal mouse move into a new replay position in seconds from the gate. When it
// returns false, neither the position nor the output has changed.
bool CRacingChartCore::dragReplay(int x, int prevX, double* seconds)
{
    const int w = m_rcPlot.width();
    if (!m_bDraggingReplay || w <= 0 || m_nViewLength <= 0 || m_nLaps <= 0)
        return false;
    if (m_bTimeBased)
    {
        // The move is scaled by the view: 70 pixels in a plot 700 wide showing 40000 ms are 4
        // seconds.
        const double p =
            static_cast<double>(x - prevX) * (static_cast<double>(m_nViewLength) / 1000) / w + m_dReplayPos;
        // The marker cannot be dragged out of the visible part.
        if (p * 1000 < static_cast<double>(m_nViewStart) ||
            p * 1000 > static_cast<double>(m_nViewStart + m_nViewLength))
            return false;
        m_dReplayPos = p;
        *seconds = p;
        return true;
    }
    if (x == prevX)
        return false;
    const int ref = m_nRefLap;
    const ChartLap_S& l = m_laps[ref];
    if (l.count <= 0)
        return false;
    const int from = std::clamp(m_nReplayIndex[ref], 0, l.count - 1);
    // On a distance axis the move starts from the reference lap's current point, and the target
    // distance must then be translated back into a time.
    const double d = static_cast<double>(m_nViewLength) * (x - prevX) / w + l.points[from].distance;
    if (d < static_cast<double>(m_nViewStart) || d > static_cast<double>(m_nViewStart + m_nViewLength))
        return false;
    int i = from;
    // Walks in the direction of the drag to the first point strictly beyond the target, so the
    // position lands on a recorded point.
    if (x > prevX)
        while (i < l.count && l.points[i].distance <= d)
            ++i;
    else
        while (i >= 0 && l.points[i].distance >= d)
            --i;
    // Walking off either end of the lap leaves the replay where it was.
    if (i < 0 || i >= l.count)
        return false;
    // Takes the gate time off again, the reverse of what followReplay adds.
    m_dReplayPos = static_cast<double>(l.points[i].time) / 1000 - m_dGateTime[ref];
    *seconds = m_dReplayPos;
    return true;
}
