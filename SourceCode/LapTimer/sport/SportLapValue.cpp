/*
 * Turns two way points of a track into one timed lap or drag run and breaks it into splits or
 * marks. The public constructors delegate to the private one, set the fields that select the kind
 * of run, then call buildDragResults and refreshRecord, so those fields must be in place first.
 * Without m_bDragRun it is a lap; otherwise a positive m_dDistance means a distance run,
 * m_nTimeRun of 1 or more a time run, and the rest a speed run. Splits are built by walking the
 * way points from m_start to m_end.
 */
#include "SportLapValue.h"

#include "SportLapAnalysis.h"
#include "SportLapPoint.h"
#include "SportProjMgr.h"
#include "SportTrack.h"

#include "hxlLine.h"
#include "zqGeoMath.h"

#include <algorithm>
#include <cmath>

namespace
{
double greatCircle(SportWp_S a, SportWp_S b)
{
    return greatCircleKm(a.pt().lon, a.pt().lat, b.pt().lon, b.pt().lat);
}

double chordKm(SportWp_S a, SportWp_S b)
{
    return ecefChordKm(a.pt().lon, a.pt().lat, b.pt().lon, b.pt().lat);
}

// Cuts a value to four decimals as an integer, so speeds that differ by tiny rounding compare
// equal: 96.56064 becomes 965606.
int scaled(double v)
{
    const double s = v * 10000;
    // Written as a negated range test so that NaN fails it too; casting NaN or an out-of-range
    // double to int is undefined.
    if (!(s >= -2147483648.0 && s < 2147483648.0))
        return INT32_MIN;
    return static_cast<int>(s);
}
} // namespace

CSportLapValue::CSportLapValue(CSportLapAnalysis* owner, SportWp_S start, SportWp_S end)
    : m_pOwner(owner), m_start(start), m_end(end)
{}

CSportLapValue::CSportLapValue(CSportLapAnalysis* owner, SportWp_S start, SportWp_S end,
                               CSportLapPoint* startGate, CSportLapPoint* endGate)
    : CSportLapValue(owner, start, end)
{
    m_pStartGate = startGate;
    m_pEndGate = endGate;
    // Negative means not worked out yet; refreshRecord below makes getDistanceBetweenPoints
    // replace it with the length along the line.
    m_dDistance = -1;
    buildDragResults();
    refreshRecord();
}

CSportLapValue::CSportLapValue(CSportLapAnalysis* owner, SportWp_S start, SportWp_S end, double distance)
    : CSportLapValue(owner, start, end)
{
    m_dDistance = distance;
    m_bDragRun = true;
    buildDragResults();
    refreshRecord();
}

CSportLapValue::CSportLapValue(CSportLapAnalysis* owner, SportWp_S start, SportWp_S end, double startSpeed,
                               double endSpeed)
    : CSportLapValue(owner, start, end)
{
    // Zero distance is what marks the run as one by speed, both when marks are built and when
    // times are computed.
    m_dDistance = 0;
    m_dStartSpeed = startSpeed;
    m_dEndSpeed = endSpeed;
    m_bDragRun = true;
    buildDragResults();
    refreshRecord();
}

CSportLapValue::CSportLapValue(CSportLapAnalysis* owner, SportWp_S start, SportWp_S end, TimeRun_S run)
    : CSportLapValue(owner, start, end)
{
    // The distance stays zero here as well, so it is the seconds that separate a time run from a
    // speed run.
    m_dDistance = 0;
    m_nTimeRun = run.seconds;
    m_bDragRun = true;
    buildDragResults();
    refreshRecord();
}

void CSportLapValue::refreshRecord()
{
    m_record.time = computeDragResult();
    m_record.firstWayPoint = m_start ? m_start.pt().wp : nullptr;
    m_record.lastWayPoint = m_end ? m_end.pt().wp : nullptr;
    m_record.distance = getDistanceBetweenPoints();
}

TimeRange_S CSportLapValue::computeDragResult() const
{
    TimeRange_S r;
    const CSportTrack* track = m_pOwner ? m_pOwner->getTrack() : nullptr;
    const int dragType = m_pOwner ? m_pOwner->getDragType() : 0;
    // Below 0.0001 km, ten centimetres, there is no usable distance; the -1 of a lap falls here
    // too, but laps are sorted out by m_bDragRun.
    const bool speedRun = m_dDistance < 0.0001;
    if (track && track->getRacingType() == CSportTrack::RACE_DRAG && (dragType == 1 || dragType == 2) &&
        m_bDragRun)
    {
        if (speedRun && m_dEndSpeed < m_dStartSpeed)
        {
            r.start = timeAtSpeedFalling(m_start, m_dStartSpeed);
            // A braking run is timed down to 1.5 km/h at the lowest, so a run from 100 to 0 ends
            // where the speed falls to 1.5.
            r.end = timeAtSpeedFalling(m_end, std::max(m_dEndSpeed, 1.5));
        }
        else if (speedRun)
        {
            r.start = timeAtSpeedRising(m_start, m_dStartSpeed, 1);
            r.end = timeAtSpeedRising(m_end, m_dEndSpeed, 1);
        }
        else
            r = timesAtDistance(m_start, m_dDistance, m_end);
        return r;
    }
    if (m_bDragRun)
    {
        if (!speedRun)
            return timesAtDistance(m_start, m_dDistance, m_end);
        r.start = timeAtSpeedRising(m_start, m_dStartSpeed, 0);
        r.end = timeAtSpeedRising(m_end, m_dEndSpeed, 0);
        return r;
    }
    if (m_pStartGate && m_pEndGate)
    {
        if (!m_start || !m_end)
            return r;
        // The same offsets that buildGateSplits subtracts from its split gates, so lap times and
        // splits refer to equally shifted gates.
        const double dLat = m_pOwner ? m_pOwner->diffLat() : 0, dLon = m_pOwner ? m_pOwner->diffLon() : 0;
        r.start = gateCrossingTime(m_start, *m_pStartGate, dLat, dLon);
        r.end = gateCrossingTime(m_end, *m_pEndGate, dLat, dLon);
        return r;
    }
    // A lap without both gates takes the plain way point times, with 0 for a missing end.
    r.start = m_start ? m_start.pt().time : 0;
    r.end = m_end ? m_end.pt().time : 0;
    return r;
}

double CSportLapValue::getDistanceBetweenPoints()
{
    if (m_dDistance < 0)
    {
        // Set before the checks, so a lap whose ends can't be measured keeps 0 and isn't tried
        // again.
        m_dDistance = 0;
        // The length is the difference of two distances along one line, which has meaning only if
        // both ends lie in the same chain.
        if (m_start && m_end && m_start.chain == m_end.chain && m_start.chain->line && m_start.pt().wp &&
            m_end.pt().wp)
        {
            hxlLine_C* line = m_start.chain->line;
            m_dDistance = line->getDistanceTo(m_end.pt().wp) - line->getDistanceTo(m_start.pt().wp);
        }
    }
    // Speed and time runs come here. Their length is returned without being stored, because a
    // nonzero m_dDistance would turn them into distance runs on the next rebuild.
    if (m_dDistance == 0)
    {
        if (m_dEndSpeed < m_dStartSpeed)
            return alongTrackBetweenKm(positionAtSpeedFalling(m_start, m_dStartSpeed), m_start,
                                       positionAtSpeedFalling(m_end, m_dEndSpeed), m_end);
        if (m_dEndSpeed != 0 || m_nTimeRun != 0)
            return alongTrackBetweenKm(positionAtSpeedRising(m_start, m_dStartSpeed), m_start,
                                       positionAtSpeedRising(m_end, m_dEndSpeed), m_end);
    }
    return m_dDistance;
}

CSportSplitValue* CSportLapValue::addSplit()
{
    auto split = std::make_unique<CSportSplitValue>();
    split->m_pLapValue = this;
    // The raw pointer survives growth of m_splits, since the vector moves the unique_ptrs and not
    // the splits they own.
    split->m_pPrevious = m_splits.empty() ? nullptr : m_splits.back().get();
    m_splits.push_back(std::move(split));
    return m_splits.back().get();
}

void CSportLapValue::buildDragResults()
{
    // Leaves before the clear, so existing splits stay as they are while the analysis isn't
    // computed.
    if (!m_pOwner || !m_pOwner->isComputed())
        return;
    m_splits.clear();
    if (!m_bDragRun)
        buildGateSplits();
    else if (m_dDistance > 0)
        buildDistanceMarks();
    else if (m_nTimeRun < 1)
        buildSpeedMarks();
    else
        buildTimeMarks();
}

void CSportLapValue::buildGateSplits()
{
    if (!m_start || !m_end)
        return;
    std::vector<CSportLapPoint*> splitGates;
    for (CSportLapPoint* gate : m_pOwner->getLapPoints())
        if (gate->getLapType() == CSportLapPoint::LAP_SPLIT)
            splitGates.push_back(gate);
    const double dLat = m_pOwner->diffLat(), dLon = m_pOwner->diffLon();
    // Gate ends moved by the analysis offset, worked out once before the walk. The offset goes
    // into these copies, so the gates keep their own coordinates.
    struct Shifted
    {
        CSportLapPoint* gate;
        double lat1, lon1, lat2, lon2;
    };
    std::vector<Shifted> gates;
    for (CSportLapPoint* gate : splitGates)
    {
        Shifted s{gate, 0, 0, 0, 0};
        gate->getGateEnds(s.lat1, s.lon1, s.lat2, s.lon2);
        s.lat1 -= dLat;
        s.lat2 -= dLat;
        s.lon1 -= dLon;
        s.lon2 -= dLon;
        gates.push_back(s);
    }
    CSportLapPoint* lastSplitGate = nullptr;
    int lastNumber = 0;
    for (SportWp_S k = m_start; k; k = k.next())
    {
        // Tested before the crossings, so the segment that leaves the end point isn't searched.
        // The closing split takes the lap's end gate and gets no label here.
        if (k == m_end)
        {
            CSportSplitValue* split = addSplit();
            split->m_nKind = CSportSplitValue::SPLIT_GATE;
            split->m_wayPoint = k;
            split->m_pGate = m_pEndGate;
            break;
        }
        const SportWp_S n = k.next();
        if (!n)
            break;
        for (const Shifted& g : gates)
        {
            double x = 0, y = 0;
            if (!gateCrossing(g.lon1, g.lat1, g.lon2, g.lat2, k.pt().lon, k.pt().lat, n.pt().lon, n.pt().lat,
                              &x, &y))
                continue;
            // The crossing is noted on the gate object itself, so a later crossing overwrites an
            // earlier one.
            g.gate->m_dCrossLat = y;
            g.gate->m_dCrossLon = x;
            g.gate->m_bCrossed = true;
            // Gates are renamed by the order they are crossed. Repeated hits on the same gate in a
            // row keep the number, but crossing A, B, A counts 1, 2, 3 and leaves A named 3, while
            // the first split keeps label 1.
            if (g.gate != lastSplitGate)
            {
                ++lastNumber;
                CString name;
                name.Format(L"%d", lastNumber);
                g.gate->setName(name);
                lastSplitGate = g.gate;
            }
            CSportSplitValue* split = addSplit();
            split->m_nKind = CSportSplitValue::SPLIT_GATE;
            // The split refers to the way point that starts the crossed segment, not to the
            // crossing itself.
            split->m_wayPoint = k;
            split->m_pGate = g.gate;
            split->m_strLabel = g.gate->getName();
        }
    }
}

void CSportLapValue::buildDistanceMarks()
{
    int n = 1;
    double along = 0;
    for (SportWp_S k = m_start; k && n <= 4; k = k.next())
    {
        if (k != m_start)
            along += chordKm(k.prev(), k);
        // The last mark is the full distance itself rather than a product of quarters, so rounding
        // can't move it. A 0.4 km run has marks at 0.1, 0.2, 0.3 and 0.4.
        const double mark = n == 4 ? m_dDistance : m_dDistance / 4 * n;
        const bool atEnd = k == m_end;
        // A way point takes one mark at most, even if it passes two. The end point takes the next
        // open mark whatever the distance reached.
        if (along >= mark || atEnd)
        {
            CSportSplitValue* split = addSplit();
            split->m_nKind = CSportSplitValue::SPLIT_DRAG_MARK;
            split->m_startWp = m_start;
            split->m_wayPoint = k;
            split->m_dMark = mark;
            split->m_dGreatCircleKm = greatCircle(m_start, k);
            split->m_strLabel.Format(L"%d/4", n);
            ++n;
        }
        if (atEnd)
            break;
    }
}

void CSportLapValue::buildSpeedMarks()
{
    const bool falling = m_dEndSpeed < m_dStartSpeed;
    // The higher of the two speeds decides the step. Being within 0.01 of a multiple of 6.21504,
    // as 62.1504 is, selects 6.21504 instead of 10.
    const double governing = falling ? m_dStartSpeed : m_dEndSpeed;
    double step = 10;
    for (int k = 10; k <= 500; k += 10)
        if (std::fabs(governing - 0.621504 * k) <= 0.01)
        {
            step = 6.21504;
            break;
        }
    for (const CSportProjMgr::DragType& type : CSportProjMgr::getInstance()->getDragTypes())
        if (type.kind == 1 && type.unit == 1 && scaled(type.start) == scaled(m_dStartSpeed) &&
            scaled(type.end) == scaled(m_dEndSpeed))
        {
            // Drag types with unit 1 are entered in miles per hour but kept in km/h, so a step of
            // 10 becomes about 16.0934 km/h.
            step /= 0.621371;
            break;
        }
    if (falling)
        step = -step;
    int n = 1;
    for (SportWp_S k = m_start; k; k = k.next())
    {
        double mark = m_dStartSpeed + n * step;
        // A mark that passes the end speed, or comes within 0.5 of it, becomes the end speed: with
        // an end of 50.3, the mark at 50 moves to 50.3.
        if ((falling ? mark <= m_dEndSpeed : mark >= m_dEndSpeed) || std::fabs(mark - m_dEndSpeed) < 0.5)
            mark = m_dEndSpeed;
        const bool atEnd = k == m_end;
        const double speed = k.pt().speed;
        if ((falling ? speed <= mark : speed >= mark) || atEnd)
        {
            CSportSplitValue* split = addSplit();
            split->m_nKind = CSportSplitValue::SPLIT_DRAG_MARK;
            split->m_startWp = m_start;
            split->m_wayPoint = k;
            split->m_dStartSpeed = m_dStartSpeed;
            split->m_dMark = mark;
            split->m_dGreatCircleKm = greatCircle(m_start, k);
            // Rising labels count in tens whatever the step, so the third mark from 0 reads 30
            // even with a step of 16.0934. The added 0.1 keeps truncation from turning 29.99 into
            // 29.
            const int label = falling ? static_cast<int>(n * step + m_dStartSpeed + 0.1)
                                      : static_cast<int>(m_dStartSpeed + 0.1 + 10 * n);
            split->m_strLabel.Format(L"%d", label);
            ++n;
        }
        if (atEnd)
            break;
    }
}

void CSportLapValue::buildTimeMarks()
{
    int n = 1;
    double along = 0;
    const int64_t t0 = m_start ? m_start.pt().time : 0;
    for (SportWp_S k = m_start; k; k = k.next())
    {
        if (k != m_start)
            along += chordKm(k.prev(), k);
        // Whole milliseconds: a three-second multiple must be exact, which a float is not.
        const int64_t ms = (k.pt().time - t0) / 10000;
        const bool atEnd = k == m_end;
        // Only a way point exactly on a three-second multiple gets a mark, apart from the end
        // point; the start is left out by the test for zero.
        if ((ms != 0 && ms % 3000 == 0) || atEnd)
        {
            CSportSplitValue* split = addSplit();
            split->m_nKind = CSportSplitValue::SPLIT_DRAG_MARK;
            split->m_startWp = m_start;
            split->m_wayPoint = k;
            split->m_dAlongKm = along;
            split->m_dGreatCircleKm = greatCircle(m_start, k);
            split->m_dStartSpeed = m_start.pt().speed;
            split->m_dPointSpeed = k.pt().speed;
            split->m_dMark = 3.0 * n;
            // Capped at the length of the run: marks of a 10-second run read 3, 6, 9 and 10.
            split->m_strLabel.Format(L"%d", std::min(m_nTimeRun, 3 * n));
            ++n;
        }
        if (atEnd)
            break;
    }
}
