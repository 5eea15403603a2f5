/*
 * Loads up to kMaxLaps laps, or whole sessions, side by side and derives what a comparison needs
 * from them: a common time grid, distance, acceleration, map bounds, braking zones and coloured
 * points of interest. loadLaps drives it all: it reads the recorded points, fitToGates moves the
 * lap ends onto the gate crossings, resample evens out the spacing, smooth works on the speeds,
 * and buildChannels and loadPois finish the slot. The order matters, as each step reads what the
 * one before left in m_points. The accessors, markers and gate builder then work by slot and point
 * index. Pointers they hand out lead into the slot vectors and last only until the next load.
 */
#include "LapCompareData.h"

#include "Beacon.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "zqGeoMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const double kPi = 3.14159265358979323846;
const double kGravity = 9.80665;

// Red sits in the lowest byte, as COLORREF wants it: rgb(0, 183, 0) gives 0x00B700.
constexpr COLORREF rgb(unsigned r, unsigned g, unsigned b)
{
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// Widened to 64 bits before the multiplication, because present-day seconds times 1000 do not fit
// in 32 bits.
int64_t msOf(const WayPoint_S& p)
{
    return static_cast<int64_t>(p.time) * 1000 + p.ms;
}

void setMs(WayPoint_S& p, int64_t ms)
{
    p.time = static_cast<int32_t>(ms / 1000);
    p.ms = static_cast<int32_t>(ms % 1000);
}

// Cut to whole milliseconds; the small allowance keeps a value computed as 12436.9999999 at 12437.
int64_t cutMs(double ms)
{
    return static_cast<int64_t>(std::floor(ms + 1e-6));
}

// The factor is not limited to 0..1, so a value outside it extrapolates. lerp(80, 84, 0.75) gives
// 83.
double lerp(double a, double b, double f)
{
    return a + (b - a) * f;
}
} // namespace

// One instance, built on the first call and shared by all callers, so a load made by one replaces
// the laps the others see.
CLapCompareData* getLapCompareData()
{
    static CLapCompareData instance;
    return &instance;
}

// Type 3 has a fixed label, type 1 takes its label from the condition's name, and a null condition
// or another type gives an empty string. A name outside the table is shown as it is, between
// blanks like the fixed labels.
CString dragDistanceLabel(const DragCondition_S* condition)
{
    if (condition == nullptr)
    {
        return CString();
    }
    if (condition->type == 3)
    {
        return L" 1320 ft ";
    }
    if (condition->type != 1)
    {
        return CString();
    }
    static const struct
    {
        const char* name;
        const wchar_t* label;
    } kLabels[] = {{"1 mile (5280 ft)", L" 5280 ft "},
                   {"1/2 mile (2640 ft)", L" 2640 ft "},
                   {"1/4 mile (1320 ft)", L" 1320 ft "},
                   {"1/8 mile (660 ft)", L" 660 ft "}};
    // The extra zero byte ends a name that fills its whole field, which strcmp and the loop below
    // rely on.
    char name[sizeof condition->name + 1] = {};
    std::memcpy(name, condition->name, sizeof condition->name);
    for (const auto& l : kLabels)
    {
        if (std::strcmp(name, l.name) == 0)
        {
            return l.label;
        }
    }
    CString label(L" ");
    for (const char* c = name; *c != '\0'; ++c)
    {
        // Going through unsigned char keeps bytes above 127 from turning into large sign-extended
        // values.
        label += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    label += L" ";
    return label;
}

// The bounds start inside out, minimum above maximum, so the first point compared replaces both.
CLapCompareData::CLapCompareData()
    : m_nUnit(0), m_bounds{1000.0, -1000.0, 1000.0, -1000.0}, m_bRecomputeZones(true),
      m_pSessListDb(CSessListDb::getInstance()), m_nSampleRate(10), m_bDrag(false), m_condition{},
      m_bDistanceBased(false), m_nLapCount(0), m_nRefLap(0), m_laps{}, m_nBrakingState(0), m_nZoneStart(0),
      m_nZoneEnd(0)
{
    for (CompareMarker_S& m : m_markers)
    {
        // -1 stands for unset, because 0 is a valid point index.
        m = {-1, -1, -1, -1};
    }
}

// Fills slot i from sessionIds[i] and lapIds[i]; a lap id of 0, or no lapIds at all, loads the
// whole session. The first session decides whether the set counts as drag. keepZones is only
// tested for null: any other value keeps the braking flags of the previous load, slot by slot.
// Laps beyond kMaxLaps are ignored.
void CLapCompareData::loadLaps(int count, const int* sessionIds, const int* lapIds, const void* keepZones,
                               int smoothing)
{
    m_bRecomputeZones = keepZones == nullptr;
    CompareMarker_S saved[kMaxLaps];
    for (int i = 0; i < kMaxLaps; ++i)
    {
        // Markers are set aside before the slots are cleared, so a lap that is loaded again gets
        // its own back even in another slot.
        saved[i] = m_markers[i];
        m_markers[i] = {-1, -1, -1, -1};
        m_points[i].clear();
        m_channels[i].clear();
        if (m_bRecomputeZones)
        {
            m_flags[i].clear();
        }
        m_laps[i] = CompareLap_S{};
    }
    m_nLapCount = 0;
    m_nRefLap = 0;
    // Points, channels and markers are already empty here; the points of interest need clearing
    // too, since loadPois is not reached.
    if (count < 1 || sessionIds == nullptr)
    {
        for (std::vector<ComparePoi_S>& p : m_pois)
        {
            p.clear();
        }
        return;
    }
    count = std::min(count, kMaxLaps);
    m_nLapCount = count;
    m_bDrag = m_pSessListDb->isDragSession(sessionIds[0]);
    const SessList_S* cur = m_pSessListDb->getCurSession();
    m_nUnit = cur != nullptr ? cur->unit : 0;
    const int curId = cur != nullptr ? cur->id : 0;
    m_bDistanceBased = !CRegistrySetting::g_GetChartTimeBased(m_bDrag);
    m_nSampleRate = 10;
    for (int i = 0; i < count; ++i)
    {
        // One 25 Hz session raises the rate for the whole set, so that all resampled laps share
        // the same step.
        if (sessionIds[i] > 0 && m_pSessListDb->getSessionNHz(sessionIds[i]) == 25)
        {
            m_nSampleRate = 25;
        }
    }

    // The lap longest in distance or duration, depending on the chart setting, becomes the
    // reference lap that timeAtDistance reads. On a tie the earlier slot stays.
    double longest = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const int s = sessionIds[i];
        if (s <= 0)
        {
            continue;
        }
        CompareLap_S& lap = m_laps[i];
        std::vector<WayPoint_S>& points = m_points[i];
        lap.sessId = s;
        // This offset lies between the recorded trace and the gate positions of the analysis file:
        // it is subtracted from a gate to bring it onto the points, and added again when
        // buildAnalysisGates makes gates out of points.
        m_pSessListDb->getSessionTraceShift(s, lap.offsetLat, lap.offsetLon);
        CSessDb pointStore(s);
        // Without a current session the lap is read from its own session's file.
        CSessAnaDb anaStore(curId > 0 ? curId : s, s);
        const int l = lapIds != nullptr ? lapIds[i] : 0;
        if (l > 0)
        {
            for (const CompareMarker_S& m : saved)
            {
                if (m.sessId == s && m.lapId == l)
                {
                    m_markers[i] = m;
                }
            }
            anaStore.queryLapById(l, &lap.lap);
            lap.lapId = l;
            // Both ends belong to the lap: way points 101 to 350 are 250 points.
            const int64_t n = lap.lap.finish_wp - lap.lap.start_wp + 1;
            const double length = m_bDistanceBased ? lap.lap.distance : lap.lap.duration;
            if (length > longest)
            {
                longest = length;
                m_nRefLap = i;
            }
            if (lap.lap.id != l || lap.lap.start_wp < 1 || n < 1)
            {
                continue; // no such lap in the file: the slot stays without points
            }
            points.assign(static_cast<size_t>(n), WayPoint_S{});
            pointStore.queryWayPointsBetween(static_cast<int>(lap.lap.start_wp),
                                             static_cast<int>(lap.lap.finish_wp), points.data());
            std::vector<SplitRecord_S> splits;
            if (m_bRecomputeZones)
            {
                const int cap = anaStore.countSplitsOfLap(1);
                if (cap > 0)
                {
                    splits.resize(static_cast<size_t>(cap));
                    splits.resize(static_cast<size_t>(anaStore.querySplitsOfLap(l, splits.data(), cap)));
                }
                if (m_bDrag)
                {
                    anaStore.queryConditions(&m_condition, 1);
                }
            }
            lap.points = points.data();
            lap.pointCount = static_cast<int>(points.size());
            // The finish is fitted between the last two points, so a single point cannot be
            // fitted.
            if (points.size() >= 2)
            {
                fitToGates(i, pointStore, splits);
            }
            // The ends of a drag run take the speeds its condition names instead of interpolated
            // ones. Types 1 and 3 keep the finish speed that was worked out at the gate.
            if (m_bDrag)
            {
                points.front().speed = m_condition.v1;
                if (m_condition.type == 0)
                {
                    points.back().speed = m_condition.v2;
                }
                else if (m_condition.type == 2)
                {
                    points.back().speed = m_condition.v3;
                }
            }
        }
        else
        {
            const int n = pointStore.countWayPoints();
            if (n > 0)
            {
                points.assign(static_cast<size_t>(n), WayPoint_S{});
                points.resize(static_cast<size_t>(pointStore.queryAllWayPoints(points.data(), n)));
            }
        }
        // Taken once the vector has its final content, as resampling swaps in another buffer and
        // an earlier pointer would dangle.
        lap.points = points.empty() ? nullptr : points.data();
        lap.pointCount = static_cast<int>(points.size());
    }

    // Smoothing has to come before the channels, since acceleration and braking zones are computed
    // from the smoothed speeds. After buildChannels the point vectors must not be resized, because
    // each channel entry points into them.
    if (smoothing > 0)
    {
        smooth(smoothing);
    }
    buildChannels();
    loadPois();
}

// Moves the ends of a lap from the recorded points to where the track crossed the gates, sharing
// out time by distance. With points 100 ms and 2 m apart and the gate 0.5 m before the first
// point, the start lies 25 ms before that point. Needs at least two points. Drag runs keep their
// recorded points afterwards; other laps go on to resample.
void CLapCompareData::fitToGates(int lapIndex, CSessDb& pointStore, const std::vector<SplitRecord_S>& splits)
{
    CompareLap_S& lap = m_laps[lapIndex];
    std::vector<WayPoint_S>& p = m_points[lapIndex];
    const size_t n = p.size();

    // Start: the crossing lies between the lap's first point and the one before it.
    const WayPoint_S first = p[0];
    const double pLat = lap.lap.start_inter_lat - lap.offsetLat;
    const double pLon = lap.lap.start_inter_lon - lap.offsetLon;
    const double d1 = m_geo.ecefDistance(pLat, pLon, first.lat, first.lon);
    // Preset to the first point: if no earlier row is filled in, distance and time gap are both 0,
    // and the start falls back to the first point's own time and speed.
    WayPoint_S before = first;
    pointStore.queryWayPointById(first.id - 1, &before);
    const double d2 = m_geo.ecefDistance(first.lat, first.lon, before.lat, before.lon);
    const int64_t tPrev = msOf(before);
    const int64_t tFirst = msOf(first);
    const int64_t startMs = cutMs(static_cast<double>(tFirst) -
                                  (d2 != 0.0 ? d1 / d2 * static_cast<double>(tFirst - tPrev) : 0.0));
    WayPoint_S start = first;
    setMs(start, startMs);
    start.lat = pLat;
    start.lon = pLon;
    start.heading = bearingDeg(before.lon, before.lat, pLon, pLat);
    // Interpolated by time: for a start at 9975 ms between points at 9900 and 10000 ms the factor
    // is 0.75.
    start.speed = tFirst != tPrev
                      ? lerp(before.speed, first.speed,
                             static_cast<double>(startMs - tPrev) / static_cast<double>(tFirst - tPrev))
                      : first.speed;
    start.distance = first.distance - d1;

    // Finish: between the last two points.
    const WayPoint_S l1 = p[n - 2];
    const WayPoint_S last = p[n - 1];
    const double fLat = lap.lap.finish_inter_lat - lap.offsetLat;
    const double fLon = lap.lap.finish_inter_lon - lap.offsetLon;
    const double d3 = m_geo.ecefDistance(fLat, fLon, last.lat, last.lon);
    const double d4 = m_geo.ecefDistance(last.lat, last.lon, l1.lat, l1.lon);
    const int64_t tL1 = msOf(l1);
    const int64_t tL = msOf(last);
    int64_t finishMs = 0;
    // Only drag type 2 takes the finish time from the geometry. Otherwise it is the start plus the
    // recorded duration, so the curve lasts as long as the lap time on record, to the millisecond.
    if (m_bDrag && m_condition.type == 2)
    {
        finishMs =
            cutMs(static_cast<double>(tL) - (d4 != 0.0 ? d3 / d4 * static_cast<double>(tL - tL1) : 0.0));
    }
    else
    {
        finishMs = startMs + std::llround(lap.lap.duration * 1000.0);
    }
    WayPoint_S finish = last;
    setMs(finish, finishMs);
    finish.lat = fLat;
    finish.lon = fLon;
    finish.heading = bearingDeg(l1.lon, l1.lat, fLon, fLat);
    finish.speed = tL != tL1 ? lerp(l1.speed, last.speed,
                                    static_cast<double>(finishMs - tL1) / static_cast<double>(tL - tL1))
                             : last.speed;
    finish.distance = last.distance - d3;
    // The crossing takes the place of the last recorded point, so resample interpolates its last
    // interval towards the gate and ends there.
    p[n - 1] = finish;

    if (m_bDrag)
    {
        // In the other case p[0] stays as recorded, because resample sets the start crossing in
        // front of it as a separate point.
        p[0] = start;
        if (m_condition.type != 2)
        {
            for (const SplitRecord_S& split : splits)
            {
                // A split names its closing way point, which becomes an index relative to the
                // lap's first: start 500 and split end 560 give p[60]. Its duration counts from
                // the start of the run, and the range check drops splits that end outside it.
                const int64_t at = split.finish_wp - lap.lap.start_wp;
                if (split.finish_wp > 0 && at >= 0 && at < static_cast<int64_t>(n))
                {
                    WayPoint_S& q = p[static_cast<size_t>(at)];
                    setMs(q, startMs + std::llround(split.duration * 1000.0));
                    q.speed = split.MaxSpd;
                }
            }
        }
        return;
    }
    resample(lapIndex, start, finish, splits);
}

// Replaces the recorded points by a grid that begins at the start crossing and advances in equal
// steps, with the split crossings put in between and the finish crossing last. Position, altitude
// and speed are interpolated; heading and distance are worked out from point to point.
void CLapCompareData::resample(int lapIndex, const WayPoint_S& start, const WayPoint_S& finish,
                               const std::vector<SplitRecord_S>& splits)
{
    CompareLap_S& lap = m_laps[lapIndex];
    const std::vector<WayPoint_S>& recorded = m_points[lapIndex];
    // 100 ms at 10 Hz and 40 ms at 25 Hz.
    const int64_t step = m_nSampleRate == 10 ? 100 : m_nSampleRate == 1 ? 1000 : 40;
    std::vector<WayPoint_S> out;
    out.reserve(recorded.size() * 3 + splits.size() + 2);
    out.push_back(start);
    // Ids are given out anew in output order, since interpolated points have no stored row of
    // their own.
    int32_t nextId = start.id + 1;
    // Heading and distance follow from the point emitted before, so a grid point after a split
    // crossing builds on the crossing's distance. A crossing brings its own values and passes true
    // to keep them.
    auto emit = [&](WayPoint_S pt, bool keepHeadingAndDistance) {
        const WayPoint_S& prev = out.back();
        if (!keepHeadingAndDistance)
        {
            pt.heading = bearingDeg(prev.lon, prev.lat, pt.lon, pt.lat);
            pt.distance = prev.distance + m_geo.ecefDistance(prev.lat, prev.lon, pt.lat, pt.lon);
        }
        pt.id = nextId++;
        out.push_back(pt);
    };

    // Split crossings in lap order; the last row is the finish, which the finish point stands for.
    const size_t splitCount = splits.empty() ? 0 : splits.size() - 1;
    size_t nextSplit = 0;
    const double startMs = static_cast<double>(msOf(start));
    auto splitTime = [&](size_t k) { return startMs + splits[k].duration * 1000.0; };

    // The grid time carries over from one recorded interval to the next. With a 40 ms step from
    // 10000, the interval up to 10100 yields 10040 and 10080, and the one up to 10200 yields
    // 10120, 10160 and 10200.
    int64_t w = msOf(start) + step;
    WayPoint_S a = start;
    for (const WayPoint_S& b : recorded)
    {
        const int64_t tA = msOf(a);
        const int64_t tB = msOf(b);
        while (nextSplit < splitCount && splitTime(nextSplit) <= static_cast<double>(tA))
        {
            ++nextSplit; // a crossing no interval holds is left out
        }
        for (; w <= tB; w += step)
        {
            // The copy supplies the fields that are not interpolated.
            WayPoint_S pt = b;
            const double f = tB != tA ? static_cast<double>(w - tA) / static_cast<double>(tB - tA) : 1.0;
            setMs(pt, w);
            pt.lat = lerp(a.lat, b.lat, f);
            pt.lon = lerp(a.lon, b.lon, f);
            pt.altitude = lerp(a.altitude, b.altitude, f);
            pt.speed = lerp(a.speed, b.speed, f);
            bool splitBefore = false;
            bool splitAfter = false;
            WayPoint_S crossing{};
            if (nextSplit < splitCount)
            {
                const double h = splitTime(nextSplit);
                // A crossing exactly on a grid time gets no point of its own, as a point already
                // stands there.
                if (static_cast<double>(tA) < h && h < static_cast<double>(tB) && h != static_cast<double>(w))
                {
                    const SplitRecord_S& split = splits[nextSplit];
                    const int64_t hMs = std::llround(h);
                    // The crossing goes in after this grid point when it falls within the next
                    // step, and before it when the interval began past the previous grid point.
                    // With a 100 ms step and w at 10100, a crossing at 10137 goes after; one at
                    // 10060 in an interval starting at 10050 goes before. A later one waits for a
                    // further grid point.
                    splitAfter = h > static_cast<double>(w) && h < static_cast<double>(w + step);
                    splitBefore = h < static_cast<double>(w);
                    if ((splitAfter || splitBefore) && std::fmod(h, 1000.0) >= 999.5)
                    {
                        // Milliseconds that round to a whole second are not put in.
                        splitAfter = splitBefore = false;
                        ++nextSplit;
                    }
                    else if (splitAfter || splitBefore)
                    {
                        crossing = pt;
                        setMs(crossing, hMs);
                        crossing.lat = split.finish_inter_lat - lap.offsetLat;
                        crossing.lon = split.finish_inter_lon - lap.offsetLon;
                        crossing.speed = split.MaxSpd;
                        // On the points' own scale (km since the session's start), like its neighbours.
                        crossing.distance = start.distance + split.distance;
                        ++nextSplit;
                    }
                }
            }
            if (splitBefore)
            {
                crossing.heading = pt.heading;
                emit(crossing, true);
            }
            emit(pt, false);
            if (splitAfter)
            {
                // emit takes its point by value, so the heading it worked out is found only in the
                // output, not in pt.
                crossing.heading = out.back().heading;
                emit(crossing, true);
            }
        }
        a = b;
    }
    WayPoint_S end = finish;
    end.id = nextId;
    out.push_back(end);
    // Only possible after the loop, because recorded refers to this same vector.
    m_points[lapIndex] = std::move(out);
    lap.points = m_points[lapIndex].data();
    lap.pointCount = static_cast<int>(m_points[lapIndex].size());
}

// Treats each lap's speed as a curve over the seconds since its first point, lets simplify work on
// it in place and copies the values back. Times and positions stay untouched, and laps with fewer
// than three points are left alone.
void CLapCompareData::smooth(int smoothing)
{
    bool fast = false;
    for (int i = 0; i < m_nLapCount; ++i)
    {
        std::vector<WayPoint_S>& p = m_points[i];
        if (p.size() < 3)
        {
            continue;
        }
        const int64_t gap = msOf(p[1]) - msOf(p[0]);
        // Points recorded or resampled at 25 Hz lie 40 ms apart, which this band takes in.
        if (gap >= 38 && gap <= 50)
        {
            fast = true;
        }
        std::vector<SimplifyPoint_S> curve(p.size());
        const int64_t t0 = msOf(p[0]);
        for (size_t j = 0; j < p.size(); ++j)
        {
            curve[j] = {p[j].speed, static_cast<double>(msOf(p[j]) - t0) / 1000.0, false};
        }
        m_geo.simplify(curve.data(), static_cast<int>(curve.size()), fast ? 25 : 10, smoothing, true);
        for (size_t j = 0; j < p.size(); ++j)
        {
            p[j].speed = curve[j].value;
        }
    }
}

// Derives one channel entry per point for each lap and one bounding box over all of them, then
// runs the braking-zone steps. Without any point the bounds stay inside out, 1000 against -1000.
void CLapCompareData::buildChannels()
{
    m_bounds[0] = 1000.0;
    m_bounds[1] = -1000.0;
    m_bounds[2] = 1000.0;
    m_bounds[3] = -1000.0;
    for (int i = 0; i < m_nLapCount; ++i)
    {
        std::vector<WayPoint_S>& p = m_points[i];
        std::vector<ChannelPoint_S>& ch = m_channels[i];
        const size_t n = p.size();
        ch.assign(n, ChannelPoint_S{});
        double running = 0.0;
        for (size_t j = 0; j < n; ++j)
        {
            const WayPoint_S& cur = p[j];
            // The first point is its own predecessor, which makes its differences zero.
            const WayPoint_S& prev = p[j > 0 ? j - 1 : 0];
            m_bounds[0] = std::min(m_bounds[0], cur.lat);
            m_bounds[1] = std::max(m_bounds[1], cur.lat);
            m_bounds[2] = std::min(m_bounds[2], cur.lon);
            m_bounds[3] = std::max(m_bounds[3], cur.lon);
            // km/h to m/s: 90 becomes 25.
            const double u = prev.speed * 1000.0 / 3600.0;
            const double w = cur.speed * 1000.0 / 3600.0;
            // Turns a compass heading, clockwise from north, into an angle counterclockwise from
            // east, so that cosine is the east part and sine the north part. Heading 90 becomes 0.
            const double aPrev = (90.0 - prev.heading) * kPi / 180.0;
            const double aCur = (90.0 - cur.heading) * kPi / 180.0;
            const double dvx = std::cos(aCur) * w - std::cos(aPrev) * u;
            const double dvy = std::sin(aCur) * w - std::sin(aPrev) * u;
            ChannelPoint_S& e = ch[j];
            e.time = msOf(cur) - msOf(p[0]);
            const double dt = static_cast<double>(std::llabs(msOf(cur) - msOf(prev))) / 1000.0;
            // Below 1 km/h nothing is added, so scattered positions of a standing car do not pile
            // up as distance. The sum is in metres.
            if (j > 0 && cur.speed >= 1.0)
            {
                running += m_geo.ecefDistance(prev.lat, prev.lon, cur.lat, cur.lon) * 1000.0;
            }
            e.distance = running;
            // For these conditions the run ends on its recorded distance rather than on the sum of
            // point-to-point distances.
            if (j == n - 1 && m_bDrag && m_laps[i].lapId > 0 &&
                (m_condition.type == 1 || m_condition.type == 3))
            {
                e.distance = m_laps[i].lap.distance * 1000.0;
            }
            // In g and without a sign: 90 to 72 km/h within one second is 5 m/s², about 0.51, and
            // speeding up by as much gives the same. A change of direction alone does not show
            // here.
            e.accel = (j == 0 || dt == 0.0) ? 0.0 : std::fabs(w - u) / dt / kGravity;
            // The last interval can be much shorter than a step, or have no length when the lap
            // lasts a whole number of steps, so the finish takes its neighbour's value.
            if (j == n - 1 && j > 0)
            {
                e.accel = ch[j - 1].accel;
            }
            // No change of velocity has no direction: 0 instead of atan(0 / 0).
            const double turn = (dvx == 0.0 && dvy == 0.0) ? 0.0 : std::atan(dvy / dvx);
            // The direction opposite to the change of velocity, in radians relative to the
            // heading. Driving east (heading 90), braking gives pi/2 - 0 - pi/2 = 0, straight
            // ahead, and speeding up gives pi, straight behind. The result is not reduced to a
            // single turn.
            e.accelAngle = (dvx < 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0) - turn - cur.heading * kPi / 180.0;
            e.sessId = m_laps[i].sessId;
            e.point = &p[j];
        }
        // The zone state lives in members, so it has to start afresh for each lap.
        m_nBrakingState = 0;
        m_nZoneStart = 0;
        m_nZoneEnd = 0;
        if (m_bRecomputeZones)
        {
            m_flags[i].assign(n, 0);
            for (size_t c = 0; c < n; ++c)
            {
                stepBrakingZone(i, static_cast<int>(c));
            }
        }
        else
        {
            // Kept flags of a lap that now has more points read as outside any zone.
            m_flags[i].resize(n, 0);
        }
    }
}

// State machine that finds braking zones, fed with the points of a lap in rising order. State 0
// waits for the speed to fall, 1 confirms the fall, 2 follows the braking, 3 watches a plateau and
// 4, the default branch, writes the flags. A continue handles the same point again in the new
// state. Flags are written only when a zone closes, so one still open at the last point leaves
// none.
void CLapCompareData::stepBrakingZone(int lap, int c)
{
    if (c <= 0)
    {
        return;
    }
    const std::vector<WayPoint_S>& p = m_points[lap];
    const std::vector<ChannelPoint_S>& ch = m_channels[lap];
    const double sPrev = p[static_cast<size_t>(c - 1)].speed;
    const double s = p[static_cast<size_t>(c)].speed;
    for (;;)
    {
        switch (m_nBrakingState)
        {
        case 0:
            if (sPrev > s)
            {
                m_nZoneStart = c - 1;
                m_nBrakingState = 1;
                continue;
            }
            return;
        case 1: {
            const double sStart = p[static_cast<size_t>(m_nZoneStart)].speed;
            // Time is tested first: a fall must reach the minimum change within the window, and a
            // point past the window gives the candidate up however large the fall is.
            if (ch[static_cast<size_t>(c)].time - ch[static_cast<size_t>(m_nZoneStart)].time >
                m_nConfirmWindow)
            {
                m_nBrakingState = 0;
            }
            else if (sStart - s >= m_nMinSpeedChange)
            {
                m_nBrakingState = 2;
            }
            else if (s > sStart)
            {
                m_nBrakingState = 0;
            }
            return;
        }
        case 2:
            // The speed rises again, so the zone ends at the point before.
            if (s > sPrev)
            {
                m_nZoneEnd = c - 1;
                m_nBrakingState = 4;
                continue;
            }
            // A fall of 1 km/h or less, such as 62.0 to 61.4, may be the end of braking or just a
            // pause. The possible end is noted and state 3 decides.
            if (std::fabs(sPrev - s) <= 1.0)
            {
                m_nZoneEnd = c - 1;
                m_nBrakingState = 3;
            }
            return;
        case 3: {
            const double sEnd = p[static_cast<size_t>(m_nZoneEnd)].speed;
            // The plateau has lasted too long to be a pause, and the zone closes where it began.
            if (ch[static_cast<size_t>(c)].time - ch[static_cast<size_t>(m_nZoneEnd)].time > m_nPlateauWindow)
            {
                m_nBrakingState = 4;
                continue;
            }
            // Falling more than 1 km/h below the plateau's beginning resumes the same zone, with
            // its start unchanged. Smaller ups and downs stay in this state, and only a rise by
            // the minimum change closes the zone.
            if (sEnd - s > 1.0)
            {
                m_nBrakingState = 2;
            }
            else if (s - sEnd >= m_nMinSpeedChange)
            {
                m_nBrakingState = 4;
                continue;
            }
            return;
        }
        default:
            // Both ends are included.
            for (int k = m_nZoneStart; k <= m_nZoneEnd; ++k)
            {
                m_flags[lap][static_cast<size_t>(k)] = 1;
            }
            m_nBrakingState = 0;
            return;
        }
    }
}

// Runs over all slots, also those past the lap count, so that no marks of an earlier load remain.
// The marks belong to the session, so two laps of one session each get the full set.
void CLapCompareData::loadPois()
{
    for (int i = 0; i < kMaxLaps; ++i)
    {
        m_pois[i].clear();
        const int s = m_laps[i].sessId;
        if (i >= m_nLapCount || s <= 0)
        {
            continue;
        }
        CSessDb store(s);
        const int n = store.countPois();
        if (n <= 0)
        {
            continue;
        }
        std::vector<Poi_S> rows(static_cast<size_t>(n));
        rows.resize(static_cast<size_t>(store.queryAllPois(rows.data(), n)));
        for (const Poi_S& row : rows)
        {
            // Any other name shows in yellow, apart from the three colour words.
            COLORREF color = rgb(255, 255, 0);
            if (row.name == L"red")
            {
                color = rgb(255, 0, 0);
            }
            else if (row.name == L"green")
            {
                color = rgb(0, 183, 0);
            }
            else if (row.name == L"white")
            {
                color = rgb(255, 255, 255);
            }
            m_pois[i].push_back({s, row.wp_id, color});
        }
    }
}

// All four pointers must be valid. With no points loaded each minimum is above its maximum, which
// a caller can test for.
void CLapCompareData::getBounds(double* minLat, double* maxLat, double* minLon, double* maxLon) const
{
    *minLat = m_bounds[0];
    *maxLat = m_bounds[1];
    *minLon = m_bounds[2];
    *maxLon = m_bounds[3];
}

// One entry per point of the lap, in the same order; null for an invalid or empty slot.
const ChannelPoint_S* CLapCompareData::getChannels(int lap) const
{
    return validLap(lap) && !m_channels[lap].empty() ? m_channels[lap].data() : nullptr;
}

const uint8_t* CLapCompareData::getBrakingFlags(int lap) const
{
    return validLap(lap) && !m_flags[lap].empty() ? m_flags[lap].data() : nullptr;
}

const ComparePoi_S* CLapCompareData::getPois(int lap, int* count) const
{
    const bool any = validLap(lap) && !m_pois[lap].empty();
    if (count != nullptr)
    {
        *count = any ? static_cast<int>(m_pois[lap].size()) : 0;
    }
    return any ? m_pois[lap].data() : nullptr;
}

// Takes the first point of the reference lap less than 1 m from the distance: 1.25 km matches
// between 1249 and 1251 m. The result is in seconds, and 0 also means that no point was near
// enough.
double CLapCompareData::timeAtDistance(double km) const
{
    if (m_nLapCount < 1)
    {
        return 0.0;
    }
    for (const ChannelPoint_S& e : m_channels[m_nRefLap])
    {
        if (std::fabs(e.distance - km * 1000.0) < 1.0)
        {
            return static_cast<double>(e.time) / 1000.0;
        }
    }
    return 0.0;
}

// Moves the caller's cursor from where it stands, so following a running time costs only a few
// steps. With times 0, 100, 200, 300 and time 250, forward from 1 stops at 3, the first point not
// before the time, and mode 4 from 3 stops at 2, the last not after it. Forward never moves back.
int CLapCompareData::findPointIndex(int lap, int mode, int64_t timeMs, int* cursor) const
{
    if (cursor == nullptr)
    {
        return 0;
    }
    if (!validLap(lap) || m_channels[lap].empty())
    {
        *cursor = 0;
        return 0;
    }
    const std::vector<ChannelPoint_S>& ch = m_channels[lap];
    const int last = static_cast<int>(ch.size()) - 1;
    // The cursor may come from a longer lap.
    int c = std::clamp(*cursor, 0, last);
    switch (mode)
    {
    case 2:
        break;
    case 6: // one back
        c = std::max(0, c - 1);
        break;
    case 5: // one forward, from the time when starting at the beginning
        // At the beginning it first runs up to the time and then goes one further; anywhere else
        // the time plays no part.
        if (c == 0)
        {
            while (c < last && ch[static_cast<size_t>(c)].time < timeMs)
            {
                ++c;
            }
        }
        c = std::min(c + 1, last);
        break;
    case 4: // back to the time
        while (c > 0 && ch[static_cast<size_t>(c)].time > timeMs)
        {
            --c;
        }
        break;
    default: // forward to the time
        while (c < last && ch[static_cast<size_t>(c)].time < timeMs)
        {
            ++c;
        }
        break;
    }
    *cursor = c;
    return c;
}

// Sets end a (which 0) or b (which 1) in the first slot whose way point range holds the id. Whole
// sessions take no markers.
void CLapCompareData::setMarker(int which, int wayPointId)
{
    if ((which != 0 && which != 1) || wayPointId <= 0)
    {
        return;
    }
    for (int i = 0; i < m_nLapCount; ++i)
    {
        const CompareLap_S& lap = m_laps[i];
        if (lap.lapId <= 0 || wayPointId < lap.lap.start_wp || wayPointId > lap.lap.finish_wp)
        {
            continue;
        }
        CompareMarker_S& m = m_markers[i];
        // Session and lap are stored with the indexes so that loadLaps can recognise the lap
        // again.
        m.sessId = lap.sessId;
        m.lapId = lap.lapId;
        for (int k = 0; k < lap.pointCount; ++k)
        {
            if (lap.points[k].id == wayPointId)
            {
                (which == 0 ? m.a : m.b) = k;
                break;
            }
        }
        return;
    }
}

// Seconds for kind 0, metres for kind 1, otherwise 0. The order in which the two markers were set
// does not matter.
double CLapCompareData::markerSpan(int lap, int kind) const
{
    if (!validLap(lap))
    {
        return 0.0;
    }
    const CompareMarker_S& m = m_markers[lap];
    const int n = static_cast<int>(m_channels[lap].size());
    // A marker carried over from an earlier load can lie past the end of the present points.
    if (m.a < 0 || m.b < 0 || m.a == m.b || m.a >= n || m.b >= n)
    {
        return 0.0;
    }
    const ChannelPoint_S& lo = m_channels[lap][static_cast<size_t>(std::min(m.a, m.b))];
    const ChannelPoint_S& hi = m_channels[lap][static_cast<size_t>(std::max(m.a, m.b))];
    if (kind == 0)
    {
        return static_cast<double>(hi.time - lo.time) / 1000.0;
    }
    return kind == 1 ? hi.distance - lo.distance : 0.0;
}

// Writes the current session's first beacon, then gates derived from the lap in slot 0, and
// returns how many there are. Mode 0 divides the lap by distance, mode 1 marks where braking zones
// begin, and mode 2 also where they end. Both arrays need room for max entries, and
// pointIndexes[k] is the point that gate k stands on.
int CLapCompareData::buildAnalysisGates(int mode, Beacon_S* out, int* pointIndexes, int max)
{
    const SessList_S* cur = m_pSessListDb->getCurSession();
    if (cur == nullptr || cur->id <= 0 || out == nullptr || pointIndexes == nullptr || max < 1)
    {
        return 0;
    }
    CSessAnaDb store(cur->id, 0);
    Beacon_S first{};
    if (store.queryBeacons(&first, 1) < 1)
    {
        return 0;
    }
    int n = 0;
    out[n] = first;
    pointIndexes[n] = 0;
    ++n;
    const CompareLap_S& lap = m_laps[0];
    const std::vector<ChannelPoint_S>& ch = m_channels[0];
    const std::vector<uint8_t>& flags = m_flags[0];
    auto addGate = [&](int j) {
        // Gates beyond the room available are dropped without notice.
        if (n >= max)
        {
            return;
        }
        const WayPoint_S& pt = lap.points[j];
        Beacon_S g{};
        g.type = 3;
        g.lat = pt.lat + lap.offsetLat;
        g.lon = pt.lon + lap.offsetLon;
        g.heading = pt.heading;
        g.width = first.width;
        out[n] = g;
        pointIndexes[n] = j;
        ++n;
    };
    if (m_nLapCount >= 1 && lap.pointCount > 1)
    {
        if (mode == 0)
        {
            const int parts = CRegistrySetting::g_GetAnalysisDistDevide();
            // In metres: a 4.2 km lap in 6 parts has a mark every 700 m.
            const double step = parts > 0 ? lap.lap.distance * 1000.0 / parts : 0.0;
            // A lap without distance has no parts to mark.
            double mark = step;
            for (int j = 1; j < lap.pointCount && step > 0.0; ++j)
            {
                // Compared in whole centimetres, and the point has to be past the mark: for 700 m
                // a point at 700.004 does not count, one at 700.02 does.
                if (std::trunc(ch[static_cast<size_t>(j)].distance * 100.0) > std::trunc(mark * 100.0))
                {
                    addGate(j);
                    mark += step;
                }
            }
        }
        else if ((mode == 1 || mode == 2) && flags.size() == static_cast<size_t>(lap.pointCount))
        {
            for (int j = 1; j < lap.pointCount; ++j)
            {
                const uint8_t before = flags[static_cast<size_t>(j - 1)];
                const uint8_t at = flags[static_cast<size_t>(j)];
                // A zone's gates stand on its first and last flagged points: flags 0 0 1 1 1 0
                // give a gate at 2 and, in mode 2, another at 4.
                if (before == 0 && at == 1)
                {
                    addGate(j);
                }
                else if (mode == 2 && before == 1 && at == 0)
                {
                    addGate(j - 1);
                }
            }
        }
    }
    // When the first beacon has type 1, the last stored beacon closes the list and is tied to the
    // lap's last point, provided there is still room.
    if (first.type == 1 && n < max)
    {
        const int count = store.countBeacons();
        Beacon_S finish{};
        store.getBeaconAt(count - 1, &finish);
        out[n] = finish;
        pointIndexes[n] = lap.pointCount > 0 ? lap.pointCount - 1 : 0;
        ++n;
    }
    return n;
}
