// The statistics, lap totals and drag settings of a sport track.

#include "SportTrack.h"

#include "SportDaylight.h"
#include "SportLapModel.h"

#include "hxlLine.h"
#include "hxlWayPoint.h"

#include <algorithm>
#include <cwchar>

namespace
{
// The static sits inside the function, so it is constructed on the first call, whatever order the
// program's other static objects are set up in. It starts empty, and an empty factory means that
// tracks have no lap model.
SportLapModelFactory& lapModelFactory()
{
    static SportLapModelFactory factory;
    return factory;
}

// Both halves stay unsigned until they are joined, so a low half with its top bit set is not
// sign-extended over the high one: high 1 and low 0x80000000 give 0x180000000.
int64_t joinTime(uint32_t high, uint32_t low)
{
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// Together with lowHalf this undoes joinTime. A half with its top bit set comes out as a negative
// int, but its 32 bits are unchanged, so a reader that casts it back to uint32_t recovers the
// time.
int highHalf(int64_t t)
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(t) >> 32));
}

int lowHalf(int64_t t)
{
    return static_cast<int>(static_cast<uint32_t>(t));
}

// Walks from first to last, both included, and skips points without a GPS log. A null first gives
// 0, and if last is not met the walk goes on to the end of the chain.
double highestSpeed(hxlWayPoint_C* first, hxlWayPoint_C* last)
{
    double best = 0;
    for (hxlWayPoint_C* wp = first; wp; wp = wp->nextPoint())
    {
        uint32_t high = 0, low = 0;
        double speed = 0;
        if (wp->getGpsLog(&high, &low, &speed))
            best = std::max(best, speed);
        if (wp == last)
            break;
    }
    return best;
}
} // namespace

// Takes effect for tracks that have no lap model yet. A track that already made one keeps it,
// because getLapAnalysis calls the factory only while its member is null.
void setSportLapModelFactory(SportLapModelFactory factory)
{
    lapModelFactory() = std::move(factory);
}

// Makes the model on first use and keeps it in the track, which owns it; callers get a borrowed
// pointer. While no factory is set, or the factory returned nothing, the result is null and the
// next call tries again, so each caller has to test it.
sportLapModel_V* CSportTrack::getLapAnalysis()
{
    if (!m_pLapAnalysis && lapModelFactory())
        m_pLapAnalysis = lapModelFactory()(this);
    return m_pLapAnalysis.get();
}

// Copies the line's way points into plain records, has computeTrackStatistics work on them, then
// writes the results to the members and the named fields. Without a line object it returns false
// before anything is changed.
bool CSportTrack::computeStatistics()
{
    hxlLine_C* line = getLineObject();
    if (!line)
        return false;

    std::vector<TrackPoint_S> points;
    for (hxlWayPoint_C* wp = line->getFirstWayPoint(); wp; wp = wp->nextPoint())
    {
        TrackPoint_S p;
        p.longitude = wp->getLongitude();
        p.latitude = wp->getLatitude();
        p.altitude = wp->getAltitude();
        uint32_t high = 0, low = 0;
        double speed = 0;
        p.hasGpsLog = wp->getGpsLog(&high, &low, &speed);
        p.speed = speed;
        p.time = joinTime(high, low);
        points.push_back(p);
        // The line's own last way point ends the walk, even if nextPoint would lead on from it.
        // The bounds loop below stops by the same rule, so both see the same end.
        if (wp == line->getLastWayPoint())
            break;
    }
    TrackLineInfo_S info;
    info.lengthKm = line->getLength();
    uint32_t t1 = 0, t2 = 0;
    // When the line has no time range, startTime keeps the default of TrackLineInfo_S; the end
    // time below is treated the same way.
    if (line->getTimeRange(&t1, &t2))
        info.startTime = joinTime(t1, t2);
    if (line->getEndGpsTimes(&t1, &t2))
        info.endTime = joinTime(t1, t2);
    TrackStatistics_S st;
    computeTrackStatistics(points, info, st);

    // Each minimum starts at the top of the range and each maximum at the bottom, so the first way
    // point replaces all four. 180 covers longitude and is more than latitude needs.
    double minLat = 180, minLon = 180, maxLat = -180, maxLon = -180;
    hxlWayPoint_C* start = nullptr;
    if (sportLapModel_V* laps = getLapAnalysis())
    {
        // The laps are recalculated before the start point is asked for, so that it belongs to the
        // current laps. The bounds run from this point, whereas the statistics above take in the
        // line from its first way point.
        laps->recalcLaps();
        start = laps->getStartWayPoint();
    }
    else
    {
        // No lap model in this program: the whole line counts.
        start = line->getFirstWayPoint();
    }
    for (hxlWayPoint_C* wp = start; wp; wp = wp->nextPoint())
    {
        minLat = std::min(minLat, wp->getLatitude());
        maxLat = std::max(maxLat, wp->getLatitude());
        minLon = std::min(minLon, wp->getLongitude());
        maxLon = std::max(maxLon, wp->getLongitude());
        if (wp == line->getLastWayPoint())
            break;
    }
    m_dMinLat = minLat;
    m_dMinLon = minLon;
    m_dMaxLat = maxLat;
    m_dMaxLon = maxLon;

    setFieldDouble(L"MaxLat", maxLat);
    setFieldDouble(L"MaxLon", maxLon);
    setFieldDouble(L"MinLat", minLat);
    setFieldDouble(L"MinLon", minLon);
    setFieldDouble(L"CenterLat", (minLat + maxLat) / 2);
    setFieldDouble(L"CenterLon", (minLon + maxLon) / 2);
    setFieldDouble(L"FieldTotalDistance", st.totalDistance);
    // The 64-bit times are stored as two 32-bit halves, high half first, the same order in which
    // joinTime takes them.
    setFieldPair(L"FieldStartTime", highHalf(st.startTime), lowHalf(st.startTime));
    setFieldPair(L"FieldEndTime", highHalf(st.endTime), lowHalf(st.endTime));
    setFieldDouble(L"FieldAverageSpeed", st.averageSpeed);
    setFieldDouble(L"FieldAverageMovingSpeed", st.averageMovingSpeed);
    setFieldDouble(L"FieldMaxSpeed", st.maxSpeed);
    setFieldDouble(L"TotalAscent", st.totalAscent);
    setFieldDouble(L"TotalDescent", st.totalDescent);
    setFieldDuration(L"TotalMovingTime", st.movingTime);
    setFieldDuration(L"TotalStoppedTime", st.stoppedTime);
    setFieldDouble(L"AscentDist", st.ascentDist);
    setFieldDouble(L"DescentDist", st.descentDist);
    setFieldDouble(L"FlatDist", st.flatDist);
    setFieldDuration(L"AscentTime", st.ascentTime);
    setFieldDuration(L"DescentTime", st.descentTime);
    setFieldDuration(L"FlatTime", st.flatTime);
    setFieldDouble(L"AscentSpeed", st.ascentSpeed);
    setFieldDouble(L"DescentSpeed", st.descentSpeed);
    setFieldDouble(L"FlatSpeed", st.flatSpeed);
    setFieldDouble(L"AverageAscentVerticalSpeed", st.averageAscentVerticalSpeed);
    setFieldDouble(L"AverageDescentVerticalSpeed", st.averageDescentVerticalSpeed);
    setFieldDouble(L"MaxAscentVerticalSpeed", st.maxAscentVerticalSpeed);
    setFieldDouble(L"MaxDescentVerticalSpeed", st.maxDescentVerticalSpeed);
    setFieldDouble(L"OverallGrade", st.overallGrade);
    setFieldDouble(L"AverageAscentGrade", st.averageAscentGrade);
    setFieldDouble(L"AverageDescentGrade", st.averageDescentGrade);
    setFieldDouble(L"StartElevation", st.startElevation);
    setFieldDouble(L"EndElevation", st.endElevation);
    setFieldDouble(L"MaxElevation", st.maxElevation);
    setFieldDouble(L"MinElevation", st.minElevation);
    setFieldDouble(L"MaxAscentGrade", st.maxAscentGrade);
    setFieldDouble(L"MaxDescentGrade", st.maxDescentGrade);
    setFieldDouble(L"DBVersion", 0.108);

    // Has to be set before the daylight lookup below, which takes m_time.start as the moment to
    // judge.
    m_time.start = st.startTime;
    m_time.end = st.endTime;

    // Daylight saving at the track's own start, by the rules of its zone: a fixed reading of
    // transition dates as days of the month would be wrong for most zones.
    const SportDaylight_S dst = sportDaylightAt(m_time.start, sportZoneOf(*this));
    // The zone is read first only to keep its bias. The daylight flag and the name read here are
    // dropped, and those found for the track's start are stored in their place.
    int bias = 0;
    bool daylight = false;
    CString name;
    getTimeZone(bias, daylight, name);
    setTimeZone(bias, dst.daylight, dst.zoneName);
    return true;
}

// Sums up the laps from the flags they carry: ignored, fastest and ignoredBefore. applyIgnoredLaps
// sets these and then calls this method, so a changed ignore field reaches the totals by way of
// that method. Without a lap model the members and fields stay as they are.
void CSportTrack::updateLapStats()
{
    sportLapModel_V* laps = getLapAnalysis();
    if (!laps)
        return;
    // Starts from the model's own count and loses one for each ignored lap met in the loop.
    int validLaps = laps->getMaxValidLapNo();
    int64_t totalTime = 0;
    double bestSpeed = 0;
    int fastestNo = 0;
    int maxSpeedNo = 0;
    TimeRange_S fastestTime;
    double previousSpeed = 0;
    for (int i = 0; i < laps->getLapCount(); ++i)
    {
        const SportLapValue_S* lap = laps->getLap(i);
        if (!lap)
            continue;
        if (lap->fastest)
        {
            // Lap numbers are stored as if the ignored laps did not exist: lap 5 with two ignored
            // laps before it becomes 3. A fastest lap that is itself ignored gives 0, which
            // getFastestLap takes as no number.
            fastestNo = lap->ignored ? 0 : lap->lapNo - lap->ignoredBefore;
            fastestTime = lap->time;
        }
        if (lap->ignored)
        {
            --validLaps;
            continue;
        }
        const int64_t duration = lap->time.getDuration();
        totalTime += duration;
        double speed = 0;
        // A lap that starts and ends on the same way point has no speed. One shorter than 10000000
        // time units is not measured but takes the speed of the counted lap before it, or 0 if it
        // is the first. With speeds 30, short, short, all three laps carry 30.
        if (lap->firstWayPoint == lap->lastWayPoint)
            speed = 0;
        else if (duration >= 10000000)
            speed = highestSpeed(lap->firstWayPoint, lap->lastWayPoint);
        else
            speed = previousSpeed;
        previousSpeed = speed;
        // The comparison is strict, so the earliest lap wins a tie, and a short lap that inherited
        // its speed cannot take the record from the lap it got it from.
        if (speed > bestSpeed)
        {
            bestSpeed = speed;
            maxSpeedNo = lap->lapNo - lap->ignoredBefore;
        }
    }

    m_nTotalLapNum = validLaps;
    m_nFastestLapNo = fastestNo;
    m_nFastestLapTime = fastestTime.getDuration();
    m_nTotalTime = totalTime;
    m_nMaxSpeedLapNo = maxSpeedNo;
    m_dMaxLapSpeed = bestSpeed;
    setFieldInt(L"TotalLapNumField", validLaps);
    setFieldInt(L"FastestLapNoField", fastestNo);
    setFieldDuration(L"FastestLapTime", m_nFastestLapTime);
    setFieldDuration(L"FieldTotalTime", totalTime);
    // Replaces the moving time written by computeStatistics with the summed durations of the
    // counted laps, so whichever method ran last decides what this field holds.
    setFieldDuration(L"TotalMovingTime", totalTime);
    setFieldInt(L"MaxSpeedLapNo", maxSpeedNo);
    setFieldDouble(L"MaxLapSpeed", bestSpeed);
}

// Carries the ignore marks from the track's fields to the laps, picks the fastest lap among the
// rest and refreshes the totals. It does nothing until the model has computed its laps.
void CSportTrack::applyIgnoredLaps()
{
    sportLapModel_V* laps = getLapAnalysis();
    if (!laps || !laps->isComputed())
        return;
    for (int i = 0; i < laps->getLapCount(); ++i)
    {
        SportLapValue_S* lap = laps->getLap(i);
        if (!lap)
            continue;
        CString field;
        // The field names count from 1 while the index counts from 0, so the lap at index 0 is
        // governed by IgnoreLap1.
        field.Format(L"%s%d", L"IgnoreLap", i + 1);
        lap->ignored = isOneText(getFieldText(field));
    }

    // Stays 0 unless the device is a drag timer and the track a drag race, so that a drag type
    // left in the fields cannot change how other tracks are judged.
    int dragType = 0;
    if (isDragTimerModel(m_nDeviceModel) && m_nRacingType == RACE_DRAG)
    {
        double start = 0, end = 0;
        getDragType(dragType, start, end);
    }
    int ignored = 0;
    SportLapValue_S* candidate = nullptr;
    for (int i = 0; i < laps->getLapCount(); ++i)
    {
        SportLapValue_S* lap = laps->getLap(i);
        if (!lap)
            continue;
        lap->fastest = false;
        if (lap->ignored)
        {
            ++ignored;
            continue;
        }
        // Counts the ignored laps passed so far: with laps 1, 2 and 3 and lap 2 ignored, lap 3
        // gets 1 and is reported as lap 2.
        lap->ignoredBefore = ignored;
        // With drag type 2 the longest distance wins, otherwise the shortest time. Both
        // comparisons are strict, so the earlier of two equal laps stays the candidate.
        if (!candidate)
            candidate = lap;
        else if (dragType == 2 ? lap->distance > candidate->distance
                               : lap->time.getDuration() < candidate->time.getDuration())
            candidate = lap;
    }
    if (candidate)
        candidate->fastest = true;
    // Comes last because it reads the ignored, fastest and ignoredBefore values set above.
    updateLapStats();
}

// A total of 0 counts as not loaded yet, so a track whose stored total is 0 reads the field again
// on each call.
int64_t CSportTrack::getTotalTime()
{
    if (m_nTotalTime == 0)
        m_nTotalTime = getFieldDuration(L"FieldTotalTime");
    return m_nTotalTime;
}

// Any count below 1 makes it read the field again; an empty field gives 0.
int CSportTrack::getTotalLapNum()
{
    if (m_nTotalLapNum < 1)
        m_nTotalLapNum =
            static_cast<int>(std::wcstol(getFieldText(L"TotalLapNumField").GetString(), nullptr, 10));
    return m_nTotalLapNum;
}

// If either value is missing both are read again, so the time and the lap number come from the
// same stored result.
void CSportTrack::getFastestLap(int64_t& time, int& lapNo)
{
    if (m_nFastestLapNo < 1 || m_nFastestLapTime == 0)
    {
        m_nFastestLapNo =
            static_cast<int>(std::wcstol(getFieldText(L"FastestLapNoField").GetString(), nullptr, 10));
        m_nFastestLapTime = getFieldDuration(L"FastestLapTime");
    }
    time = m_nFastestLapTime;
    lapNo = m_nFastestLapNo;
}

// Writes the settings before the recalculation, so a model that reads them from the track finds
// the new ones. The two distance fields are shared with setDragIsDistance, and the later call of
// the two wins.
void CSportTrack::setDragType(int type, double start, double end)
{
    setFieldInt(L"FieldDragType", type);
    setFieldDouble(L"FieldDragDistanceStart", start);
    setFieldDouble(L"FieldDragDistance", end);
    if (sportLapModel_V* laps = getLapAnalysis())
        laps->recalcLaps();
}

void CSportTrack::setDragIsDistance(bool isDistance, double start, double end)
{
    setFieldBool(L"FieldDragIsDistance", isDistance);
    setFieldDouble(L"FieldDragDistanceStart", start);
    setFieldDouble(L"FieldDragDistance", end);
    if (sportLapModel_V* laps = getLapAnalysis())
        laps->recalcLaps();
}

// Fills the three outputs for any track, with 0 for an empty field. The result only tells whether
// the track is a drag race, so check it before using the values.
bool CSportTrack::getDragType(int& type, double& start, double& end) const
{
    type = static_cast<int>(std::wcstol(getFieldText(L"FieldDragType").GetString(), nullptr, 10));
    start = std::wcstod(getFieldText(L"FieldDragDistanceStart").GetString(), nullptr);
    end = std::wcstod(getFieldText(L"FieldDragDistance").GetString(), nullptr);
    return m_nRacingType == RACE_DRAG;
}

// Follows the same rule as getDragType: the outputs are filled in any case, and the result tells
// whether they apply.
bool CSportTrack::getDragIsDistance(bool& isDistance, double& start, double& end) const
{
    isDistance = isOneText(getFieldText(L"FieldDragIsDistance"));
    start = std::wcstod(getFieldText(L"FieldDragDistanceStart").GetString(), nullptr);
    end = std::wcstod(getFieldText(L"FieldDragDistance").GetString(), nullptr);
    return m_nRacingType == RACE_DRAG;
}
