/*
 * Cuts a track into laps or drag runs and marks the fastest one. recalc chooses a circuit search,
 * which pairs crossings of start and finish gates, or a drag search, which follows speed, distance
 * or time along the track. Each search copies the track's points into m_chain, and the laps refer
 * to positions in that chain. A finished result is reused until m_bDirty is set or the settings it
 * was computed for change.
 */
#include "SportLapAnalysis.h"

#include "SportLapPoint.h"
#include "SportProjMgr.h"
#include "SportTrack.h"

#include "hxlLine.h"
#include "zqGeoBox.h"
#include "zqGeoMath.h"

#include <cmath>
#include <cwchar>

namespace
{
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Corrects by a single turn, enough for a bearing of 0 to 360 plus or minus 90: -30 becomes 330
// and 450 becomes 90.
double normalised(double deg)
{
    if (deg < 0)
        deg += 360;
    if (deg >= 360)
        deg -= 360;
    return deg;
}

struct ShiftedGate_S
{
    double lat1, lon1, lat2, lon2;
};

// Takes the offset off the gate once, so the points of the chain can be compared as they are
// instead of being moved one by one.
ShiftedGate_S shifted(const CSportLapPoint& gate, double dLat, double dLon)
{
    ShiftedGate_S g{};
    gate.getGateEnds(g.lat1, g.lon1, g.lat2, g.lon2);
    g.lat1 -= dLat;
    g.lat2 -= dLat;
    g.lon1 -= dLon;
    g.lon2 -= dLon;
    return g;
}

// Longitude is passed as x and latitude as y, so *x returns the longitude of the crossing and *y
// its latitude.
bool crosses(const ShiftedGate_S& g, const SportPt_S& a, const SportPt_S& b, double* x, double* y)
{
    return gateCrossing(g.lon1, g.lat1, g.lon2, g.lat2, a.lon, a.lat, b.lon, b.lat, x, y);
}
} // namespace

CSportLapAnalysis::CSportLapAnalysis(CSportTrack* track) : m_pTrack(track) {}

void installSportLapAnalysis()
{
    setSportLapModelFactory([](CSportTrack* track) { return std::make_unique<CSportLapAnalysis>(track); });
}

hxlWayPoint_C* CSportLapAnalysis::getStartWayPoint() const
{
    return m_first ? m_first.pt().wp : nullptr;
}

// Null outside the range. The record belongs to a lap in m_laps, which the next computation
// clears, so the pointer must not be kept across a recalculation.
SportLapValue_S* CSportLapAnalysis::getLap(int index)
{
    CSportLapValue* lap = getLapValue(index);
    return lap ? &lap->record() : nullptr;
}

CSportLapValue* CSportLapAnalysis::getLapValue(int index) const
{
    return index >= 0 && index < getLapCount() ? m_laps[static_cast<size_t>(index)].get() : nullptr;
}

double CSportLapAnalysis::diffLat() const
{
    return m_pTrack ? m_pTrack->getMapOffsetLat() : 0;
}

double CSportLapAnalysis::diffLon() const
{
    return m_pTrack ? m_pTrack->getMapOffsetLon() : 0;
}

void CSportLapAnalysis::recalcLaps()
{
    recalc();
}

// Keeps the gates that can matter to this track. The midpoint is tested too because a wide gate
// may have both ends outside the bounds: ends at longitude 10 and 12 miss a box from 10.5 to 11.5,
// but the middle at 11 lies in it.
const std::vector<CSportLapPoint*>& CSportLapAnalysis::buildLapPoints()
{
    m_lapPoints.clear();
    hxlLine_C* line = m_pTrack ? m_pTrack->getLineObject() : nullptr;
    zqGeoBox_C box;
    if (!line || !line->getBounds(box))
        return m_lapPoints;
    for (CSportLapPoint* gate : CSportProjMgr::getInstance()->getLapPoints())
    {
        double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
        gate->getGateEnds(lat1, lon1, lat2, lon2);
        if (box.containsLonLat(lon1, lat1, false) || box.containsLonLat(lon2, lat2, false) ||
            box.containsLonLat((lon1 + lon2) / 2, (lat1 + lat2) / 2, false))
            m_lapPoints.push_back(gate);
    }
    return m_lapPoints;
}

void CSportLapAnalysis::readChain()
{
    // The laps go first because they hold positions in the chain that is about to be read again.
    m_laps.clear();
    m_chain.readLine(m_pTrack ? m_pTrack->getLineObject() : nullptr);
    // The device's drag starts, as the track's point array marks them.
    int count = 0;
    const TrackSample_S* samples = m_pTrack ? m_pTrack->getPoints(count) : nullptr;
    for (int i = 0; samples && i < count; ++i)
    {
        // A sample names its chain point by index; one outside the chain is skipped.
        const int point = samples[i].point;
        if (samples[i].dragStart && point >= 0 && point < m_chain.count())
            m_chain.pts[static_cast<size_t>(point)].dragStart = true;
    }
    // Both ends start as the whole chain, or as empty positions when it has no points. trimCircuit
    // may narrow them afterwards.
    m_first = m_chain.count() ? SportWp_S{&m_chain, 0} : SportWp_S{};
    m_last = m_chain.count() ? SportWp_S{&m_chain, m_chain.count() - 1} : SportWp_S{};
}

int CSportLapAnalysis::recalc()
{
    if (!m_pTrack)
        return 0;
    double a = 0, b = 0;
    m_pTrack->getDragType(m_nDragType, a, b);
    if (m_pTrack->getRacingType() != CSportTrack::RACE_DRAG)
        return recalcCircuit();

    // Drag types 2 and 3 describe the run by a kind; the others by a distance flag. Both calls
    // fill a and b, which are the limits of the run.
    int kind = 0;
    bool isDistance = false;
    if (m_nDragType == 2 || m_nDragType == 3)
        m_pTrack->getDragType(kind, a, b);
    else
        m_pTrack->getDragIsDistance(isDistance, a, b);
    // With start marks from the device, types 1 and 2 begin their runs at those marks. Without
    // them, and for type 3, the starts are found from the speed alone.
    const bool hasDeviceStarts = !m_pTrack->getDragStartList().IsEmpty();
    if (m_nDragType == 2 && hasDeviceStarts)
        return deviceDragSearchByKind(a, b, kind);
    if (m_nDragType == 1 && hasDeviceStarts)
        return deviceDragSearchByMode(isDistance, a, b);
    bool distanceFlag = isDistance;
    if (m_nDragType == 3)
        distanceFlag = kind == 1;
    else if (m_nDragType == 2)
        distanceFlag = true;
    return freeDragSearch(distanceFlag, a, b);
}

// Narrows the circuit search to the part that was driven, so that standing about before and after
// does not count. It works on m_first and m_last, which readChain must have set.
void CSportLapAnalysis::trimCircuit()
{
    if (m_nDragType == 1 || m_nDragType == 2)
    {
        const CString& list = m_pTrack->getDragStartList();
        const int comma = list.Find(L',');
        const CString head = comma < 0 ? list : list.Left(comma);
        // The first number of the list is used: "12,40" gives 12 and the search starts at index
        // 10. Numbers below 2 or beyond the chain leave the start alone, and text that is no
        // number reads as 0.
        const int c = static_cast<int>(std::wcstol(head.GetString(), nullptr, 10));
        if (c >= 2 && c < m_chain.count())
            m_first = SportWp_S{&m_chain, c - 2};
        return;
    }
    // The start moves to the last standing point before the speed first exceeds 20. Speeds 0, 0.3,
    // 5, 25 give index 1. A track that does not exceed 20 keeps its start.
    int standing = -1;
    bool moved = false;
    int i = 0;
    for (; i < m_chain.count(); ++i)
    {
        const double s = m_chain.pts[static_cast<size_t>(i)].speed;
        if (s > 20)
        {
            moved = true;
            break;
        }
        if (s <= 0.5)
            standing = i;
    }
    if (moved && standing >= 0)
        m_first = SportWp_S{&m_chain, standing};
    // The end moves to the first standing point after the last fast one. Each fast point discards
    // an earlier stop, so speeds 25, 0.2, 30, 0.4, 0 end at index 3 and the halt at index 1 stays
    // inside.
    int lastFast = -1;
    int stop = -1;
    for (int j = m_first.index; j < m_chain.count(); ++j)
    {
        const double s = m_chain.pts[static_cast<size_t>(j)].speed;
        if (s > 20)
        {
            lastFast = j;
            stop = -1;
        }
        else if (s <= 0.5 && lastFast >= 0 && stop < 0)
            stop = j;
    }
    if (stop >= 0)
        m_last = SportWp_S{&m_chain, stop};
}

// Computes the circuit laps, or returns the present count if nothing changed. While both map
// offsets are non-zero the laps are computed anew on each call.
int CSportLapAnalysis::recalcCircuit()
{
    const int raceType = m_pTrack->getRacingType();
    if (raceType != m_nLastRaceType || (diffLat() != 0 && diffLon() != 0))
        m_bDirty = true;
    if (m_nState == STATE_COMPUTED && !m_bDirty)
        return getLapCount();

    ++m_nComputeCount;
    m_nState = STATE_COMPUTED;
    m_nMaxValidLapNo = 0;
    readChain();
    if (m_chain.count() == 0)
    {
        m_bDirty = false;
        m_nLastRaceType = raceType;
        return 0;
    }
    trimCircuit();
    for (SportPt_S& p : m_chain.pts)
        p.gate = nullptr;
    // Segment i runs from point i to i + 1, so the loops below stop before i2 to stay inside the
    // trimmed part.
    const int i1 = m_first.index, i2 = m_last.index;
    buildLapPoints();
    const double dLat = diffLat(), dLon = diffLon();

    // Gates without a heading get the one the track crossed them with.
    for (CSportLapPoint* gate : m_lapPoints)
    {
        const ShiftedGate_S g = shifted(*gate, dLat, dLon);
        const double f = bearingDeg(g.lon1, g.lat1, g.lon2, g.lat2);
        // Crossings are sorted by the side they come from, using the sign of the sine between
        // travel and gate line. The side with more crossings decides, a tie going to the first,
        // and the last bearing on that side represents it.
        int sideOne = 0, sideTwo = 0;
        double bearingOne = 0, bearingTwo = 0;
        for (int i = i1; i < i2; ++i)
        {
            const SportPt_S& p = m_chain.pts[static_cast<size_t>(i)];
            const SportPt_S& q = m_chain.pts[static_cast<size_t>(i + 1)];
            double x = 0, y = 0;
            if (!crosses(g, p, q, &x, &y))
                continue;
            gate->m_dCrossLat = y;
            gate->m_dCrossLon = x;
            gate->m_bCrossed = true;
            const double bearing = bearingDeg(p.lon, p.lat, q.lon, q.lat);
            if (std::sin((bearing - f) * kDegToRad) > 0)
            {
                ++sideOne;
                bearingOne = bearing;
            }
            else
            {
                ++sideTwo;
                bearingTwo = bearing;
            }
        }
        if (gate->getHeading() <= 0)
        {
            const double e = sideTwo > sideOne ? bearingTwo : bearingOne;
            // The heading is the perpendicular to the gate that lies within 90 degrees of the
            // travel. With f = 0 and a crossing at bearing 80, l is 270 and h is 90; the cosine of
            // 190 degrees is negative, that of 10 is positive, so the gate gets 90.
            const double h = normalised(f + 90), l = normalised(f - 90);
            if (std::cos((l - e) * kDegToRad) >= 0)
                gate->setHeading(l);
            else if (std::cos((h - e) * kDegToRad) >= 0)
                gate->setHeading(h);
        }
    }

    for (CSportLapPoint* gate : m_lapPoints)
    {
        // Split gates neither open nor close a lap. Leaving them out keeps them from taking the
        // place of a start or finish gate crossed on the same segment.
        if (gate->getLapType() == CSportLapPoint::LAP_SPLIT)
            continue;
        const ShiftedGate_S g = shifted(*gate, dLat, dLon);
        for (int i = i1; i < i2; ++i)
        {
            SportPt_S& p = m_chain.pts[static_cast<size_t>(i)];
            double x = 0, y = 0;
            if (!crosses(g, p, m_chain.pts[static_cast<size_t>(i + 1)], &x, &y))
                continue;
            gate->m_dCrossLat = y;
            gate->m_dCrossLon = x;
            gate->m_bCrossed = true;
            // The gate is noted on the point before the crossing. A point holds one gate, so if
            // two are crossed on one segment the later in the list stays.
            p.gate = gate;
        }
    }

    SportWp_S open;
    CSportLapPoint* openGate = nullptr;
    for (int i = i1; i <= i2; ++i)
    {
        CSportLapPoint* gate = m_chain.pts[static_cast<size_t>(i)].gate;
        if (!gate)
            continue;
        const int type = gate->getLapType();
        const SportWp_S here{&m_chain, i};
        // A start seen while a lap is already open is passed over, so the lap keeps its first
        // start.
        if (!open && (type == CSportLapPoint::LAP_START || type == CSportLapPoint::LAP_START_FINISH))
        {
            open = here;
            openGate = gate;
        }
        else if (open && (type == CSportLapPoint::LAP_FINISH || type == CSportLapPoint::LAP_START_FINISH))
        {
            auto lap = std::make_unique<CSportLapValue>(this, open, here, openGate, gate);
            // A lap under 0.02 is dropped but stays open from its old start, so repeated crossings
            // around one gate do not produce tiny laps.
            if (lap->getDistanceBetweenPoints() < 0.02)
                continue;
            m_laps.push_back(std::move(lap));
            // A combined gate closes one lap and opens the next at the same point, so three
            // crossings give two laps. After a plain finish a new start is needed.
            if (type == CSportLapPoint::LAP_START_FINISH)
            {
                open = here;
                openGate = gate;
            }
            else
            {
                open = SportWp_S{};
                openGate = nullptr;
            }
        }
    }
    markFastest(false);
    m_bDirty = false;
    m_nLastRaceType = raceType;
    m_pTrack->applyIgnoredLaps();
    return getLapCount();
}

// Numbers the laps from 1 and marks one winner: the longest by distance if longestWins, otherwise
// the shortest by time. The comparisons are strict, so the earlier lap wins a tie. If no lap is
// valid, none is marked.
void CSportLapAnalysis::markFastest(bool longestWins)
{
    CSportLapValue* fastest = nullptr;
    int number = 0;
    m_nMaxValidLapNo = 0;
    for (auto& lap : m_laps)
    {
        SportLapValue_S& r = lap->record();
        r.lapNo = ++number;
        r.fastest = false;
        // Ignored laps do not use up a valid number: lap 4 with one ignored lap before it counts
        // as valid lap 3.
        const int valid = r.lapNo - r.ignoredBefore;
        if (r.ignored || valid < 1)
            continue;
        m_nMaxValidLapNo = std::max(m_nMaxValidLapNo, valid);
        if (!fastest)
            fastest = lap.get();
        else if (longestWins ? lap->getDistanceBetweenPoints() > fastest->getDistanceBetweenPoints()
                             : r.time.getDuration() < fastest->record().time.getDuration())
            fastest = lap.get();
    }
    if (fastest)
        fastest->record().fastest = true;
}

// Answers false when the laps of the last search still hold; the caller then returns the present
// count. On true the laps are cleared and the chain is read again, and the caller must fill the
// laps and end with finishDragSearch.
bool CSportLapAnalysis::beginDragSearch(int mode, double a, double b)
{
    const int raceType = m_pTrack ? m_pTrack->getRacingType() : CSportTrack::RACE_DRAG;
    if (raceType != m_nLastRaceType)
        m_bDirty = true;
    else if (!m_bDirty && (mode != m_nDragMode || a != m_dDragA || b != m_dDragB))
        m_bDirty = true;
    if (m_nState == STATE_COMPUTED && !m_bDirty)
        return false;
    ++m_nComputeCount;
    m_nDragMode = mode;
    m_dDragA = a;
    m_dDragB = b;
    m_nState = STATE_COMPUTED;
    m_nMaxValidLapNo = 0;
    readChain();
    buildLapPoints();
    return true;
}

// Completes a search that beginDragSearch started: marks the winner, records the racing type the
// laps belong to and lets the track apply its ignored laps.
int CSportLapAnalysis::finishDragSearch(bool longestWins)
{
    markFastest(longestWins);
    m_bDirty = false;
    m_nLastRaceType = m_pTrack ? m_pTrack->getRacingType() : CSportTrack::RACE_DRAG;
    if (m_pTrack)
        m_pTrack->applyIgnoredLaps();
    return getLapCount();
}

// Tells whether a run passes the drag start line, taken from the first such gate near the track.
// Without one, each run is accepted.
bool CSportLapAnalysis::crossesDragStartLine(SportWp_S start, SportWp_S end) const
{
    const CSportLapPoint* line = nullptr;
    for (const CSportLapPoint* gate : m_lapPoints)
        if (gate->getLapType() == CSportLapPoint::LAP_DRAG_START)
        {
            line = gate;
            break;
        }
    if (!line)
        return true;
    const ShiftedGate_S g = shifted(*line, 0, 0);
    for (SportWp_S k = start; k; k = k.next())
    {
        const SportWp_S n = k.next();
        if (!n)
            return false;
        double x = 0, y = 0;
        if (crosses(g, k.pt(), n.pt(), &x, &y))
            return true;
        // The end is tested after the crossing, so the segment leaving the end point is still
        // examined.
        if (k == end)
            return false;
    }
    return false;
}

void CSportLapAnalysis::addRun(std::unique_ptr<CSportLapValue> run)
{
    // A run that misses the start line is destroyed here and leaves no gap in the lap numbers,
    // which are given later.
    if (crossesDragStartLine(run->getStartWp(), run->getEndWp()))
        m_laps.push_back(std::move(run));
}

// Finds drag runs from the speed alone. The last point at or below the threshold is the possible
// start; it becomes the start once the speed exceeds 20. Falling back to the threshold abandons
// the run, and reaching the target closes it.
int CSportLapAnalysis::freeDragSearch(bool distanceMode, double a, double b)
{
    if (!beginDragSearch(distanceMode ? MODE_DISTANCE : MODE_SPEED, a, b))
        return getLapCount();
    SportWp_S candidate;
    SportWp_S runStart;
    double along = 0; // from the run's start to the current point
    double alongPrev = 0;
    // In speed mode the run starts from a, but not below 0.8, since a standing vehicle need not
    // read exactly 0: a = 0 gives 0.8 and a = 60 gives 60.
    const double threshold = distanceMode ? 0.8 : std::max(a, 0.8);
    for (int i = 0; i < m_chain.count(); ++i)
    {
        const SportWp_S here{&m_chain, i};
        const double s = here.pt().speed;
        if (runStart)
        {
            alongPrev = along;
            along += ecefChordKm(here.prev().pt().lon, here.prev().pt().lat, here.pt().lon, here.pt().lat);
        }
        if (s <= threshold)
        {
            candidate = here;
            runStart = SportWp_S{};
            continue;
        }
        if (!runStart && candidate && s > 20)
        {
            runStart = candidate;
            // The run is recognised some points after it began, so the distance already covered is
            // made up here. Later points add their own step above.
            along = alongTrackKm(runStart, here);
            alongPrev = here.index > runStart.index ? alongTrackKm(runStart, here.prev()) : 0;
        }
        if (!runStart)
            continue;
        // The distance run ends on the step that passes b: with b = 0.4, going from 0.38 to 0.41
        // closes it at the current point.
        if (distanceMode ? (along >= b && alongPrev < b) : s >= b)
        {
            if (distanceMode)
                addRun(std::make_unique<CSportLapValue>(this, runStart, here, b));
            else
                addRun(std::make_unique<CSportLapValue>(this, runStart, here, a, b));
            runStart = SportWp_S{};
            candidate = SportWp_S{};
        }
    }
    return finishDragSearch(false);
}

// Finds runs that begin at the device's start marks: kind 1 ends after distance b, kind 2 after b
// seconds, and kind 0 runs from speed a to speed b. Marks met while a run is open are ignored, and
// another kind, or equal speeds, gives no runs.
int CSportLapAnalysis::deviceDragSearchByKind(double a, double b, int kind)
{
    if (!beginDragSearch(kind, a, b))
        return getLapCount();
    SportWp_S runStart;
    bool armed = false;
    double along = 0, alongPrev = 0;
    for (int i = 0; i < m_chain.count(); ++i)
    {
        const SportWp_S here{&m_chain, i};
        const SportPt_S& p = here.pt();
        if (kind == 1 || kind == 2)
        {
            if (!runStart && p.dragStart)
            {
                runStart = here;
                along = alongPrev = 0;
                continue;
            }
            if (!runStart)
                continue;
            if (kind == 1)
            {
                alongPrev = along;
                along += ecefChordKm(here.prev().pt().lon, here.prev().pt().lat, p.lon, p.lat);
                if (along >= b && alongPrev < b)
                {
                    addRun(std::make_unique<CSportLapValue>(this, runStart, here, b));
                    runStart = SportWp_S{};
                }
            }
            else if (static_cast<double>(p.time - runStart.pt().time) >= b * 1e7)
            {
                // Point times count 100-ns units, 1e7 to the second, so b = 10 closes the run at
                // the first point at least 1e8 units after the start.
                addRun(std::make_unique<CSportLapValue>(this, runStart, here,
                                                        CSportLapValue::TimeRun_S{static_cast<int>(b)}));
                runStart = SportWp_S{};
            }
            continue;
        }
        if (kind != 0 || a == b)
            continue;
        // For rising speed a mark arms the search, and the run starts when a is reached. With a =
        // 60 and b = 100 it goes from the first point at 60 or more to a later one at 100 or more.
        // With a = 0 the marked point itself is the start.
        if (a < b)
        {
            if (p.dragStart && !runStart)
                armed = true;
            if (armed && !runStart)
            {
                if (a == 0 ? p.dragStart : p.speed >= a)
                {
                    runStart = here;
                    armed = false;
                }
                continue;
            }
            if (runStart && p.speed >= b)
            {
                addRun(std::make_unique<CSportLapValue>(this, runStart, here, a, b));
                runStart = SportWp_S{};
            }
        }
        else
        {
            if (!runStart)
            {
                if (p.dragStart)
                    runStart = here;
                continue;
            }
            // A braking run to 0 ends at 1.5, because the recorded speed may not come down to
            // exactly 0.
            if (p.speed <= (b > 0 ? b : 1.5))
            {
                addRun(std::make_unique<CSportLapValue>(this, runStart, here, a, b));
                runStart = SportWp_S{};
            }
        }
    }
    // Timed runs all last about equally long, so the greatest distance decides among them.
    return finishDragSearch(kind == 2);
}

int CSportLapAnalysis::deviceDragSearchByMode(bool distanceMode, double a, double b)
{
    if (distanceMode)
        return deviceDragSearchByKind(a, b, 1);
    // Beginning and finishing without a search in between still clears the old laps and stores the
    // new settings, so the result is an empty list and not the laps of an earlier search.
    if (a >= b)
    {
        // Only rising runs are searched by mode.
        if (!beginDragSearch(0, a, b))
            return getLapCount();
        return finishDragSearch(false);
    }
    return deviceDragSearchByKind(a, b, 0);
}
