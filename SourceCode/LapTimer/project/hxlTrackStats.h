#pragma once
// A recorded track's profile and statistics, computed over its points in track order:
// smoothing segments of about 0.2 km, a Douglas-Peucker simplification of the altitude
// profile, and distances, times, speeds, climbs and grades. Units: km (m where named),
// metres of altitude, times in 100 ns, km/h, vertical speeds in m/min, grades in percent.

#include <cstdint>
#include <span>
#include <vector>

// One point of the track as the statistics need it.
struct TrackPoint_S
{
    double longitude = 0;
    double latitude = 0;
    double altitude = 0;
    bool hasGpsLog = false; // without a GPS record the speed and the time count as 0
    double speed = 0;
    int64_t time = 0; // 100 ns since 1601
};

struct TrackSample_S
{
    int point = 0;       // index of the track point
    double distance = 0; // km from the first point along the track
    double speed = 0;
    bool segmentStart = false; // ends one smoothing segment and starts the next
    double altitude = 0;       // negative altitudes read as 0
    double smoothedAltitude = 0;
    double grade = 0;
    double ascent = 0;  // cumulative climb of the smoothed altitude
    double descent = 0; // cumulative descent, positive
    int64_t elapsed = 0;
    float dragValue = 0;    // set by the sport track, 0 when built
    bool dragStart = false; // set by the sport track where a drag run starts
};

struct ProfilePoint_S
{
    enum SlopeClass_E
    {
        slopeClimbing = 0,
        slopeDescending = 1,
        slopeFlat = 2,
    };

    double altitude = 0; // altitudes below -500 read as 0
    double distanceM = 0;
    double grade = 0; // of the simplified section the point lies in
    bool keep = false;
    int point = 0;
    int slopeClass = slopeFlat;
    double distanceKm = 0;
    int64_t elapsed = 0;
    double ascent = 0; // cumulative climb between kept points
};

// What the statistics take from the line itself rather than from its points.
struct TrackLineInfo_S
{
    double lengthKm = 0;
    int64_t startTime = 0;
    int64_t endTime = 0; // GPS time of the last point
};

struct TrackStatistics_S
{
    double totalDistance = 0;
    int64_t startTime = 0;
    int64_t endTime = 0;
    double averageSpeed = 0;
    double averageMovingSpeed = 0;
    double maxSpeed = 0;
    double totalAscent = 0;
    double totalDescent = 0;
    int64_t movingTime = 0;
    int64_t stoppedTime = 0;
    double ascentDist = 0;
    double descentDist = 0;
    double flatDist = 0;
    int64_t ascentTime = 0;
    int64_t descentTime = 0;
    int64_t flatTime = 0;
    double ascentSpeed = 0;
    double descentSpeed = 0;
    double flatSpeed = 0;
    double averageAscentVerticalSpeed = 0;
    double averageDescentVerticalSpeed = 0;
    double maxAscentVerticalSpeed = 0;
    double maxDescentVerticalSpeed = 0;
    double overallGrade = 0;
    double averageAscentGrade = 0;
    double averageDescentGrade = 0;
    double maxAscentGrade = 0;
    double maxDescentGrade = 0;
    double startElevation = 0;
    double endElevation = 0;
    double maxElevation = 0;
    double minElevation = 0;
};

// Empty for a track without points.
std::vector<TrackSample_S> buildTrackSamples(std::span<const TrackPoint_S> points);
std::vector<ProfilePoint_S> buildSimplifiedTrack(std::span<const TrackPoint_S> points);
// Marks the points between start and end that stay within tolerance of the profile
// (altitude over distanceM); the ends themselves are the caller's to mark.
void simplifyTrackSamples(std::vector<ProfilePoint_S>& points, int start, double tolerance, int end);

// The grade of a smoothing segment and whether it climbs, descends (beyond 3.5 %) or is flat;
// a segment of no length has no grade and counts as flat.
int classifySegment(double altitudeChangeM, double distanceKm, double* grade);

// False, with out untouched, for a track without points.
bool computeTrackStatistics(std::span<const TrackPoint_S> points, const TrackLineInfo_S& line,
                            TrackStatistics_S& out);
