/*
 * Turns track points into totals, averages and extremes by way of two views of the same points:
 * samples with altitudes averaged over segments, and an altitude profile reduced to its kept
 * points. computeTrackStatistics builds both and combines them: the samples give climb, distances
 * and times by slope, the profile gives the elevations, and the raw points give the speeds.
 * Length, start and end time come from the line instead. Samples, profile and points share one
 * index, so an entry in one belongs to the same position in the others. No state survives a call.
 */
#include "hxlTrackStats.h"

#include "zqGeoMath.h"

#include <cmath>
#include <utility>

namespace
{
constexpr double kSegmentKm = 0.2;
constexpr double kProfileTolerance = 16.0;
constexpr int64_t kTicksPerSecond = 10000000;
// A gap of more than 120 s between two points counts as a stop, even when the later point reports
// speed.
constexpr int64_t kMaxMovingStep = 120 * kTicksPerSecond;
constexpr double kSegmentSlopeLimit = 3.5;

int64_t timeOf(const TrackPoint_S& p)
{
    return p.hasGpsLog ? p.time : 0;
}

double speedOf(const TrackPoint_S& p)
{
    return p.hasGpsLog ? p.speed : 0;
}

double stepKm(const TrackPoint_S& a, const TrackPoint_S& b)
{
    return greatCircleKm(a.longitude, a.latitude, b.longitude, b.latitude);
}

// Whole seconds, as every rate below is taken over them.
int64_t wholeSeconds(int64_t ticks)
{
    return ticks / kTicksPerSecond;
}

// Whole seconds are the divisor, so a span under one second gives 0 instead of a huge rate.
// Callers scale the amount first: 10 km in 1800 s is passed as 36000 and gives 20 km/h.
double perSecond(double amount, int64_t ticks)
{
    const int64_t seconds = wholeSeconds(ticks);
    return seconds == 0 ? 0.0 : amount / static_cast<double>(seconds);
}
} // namespace

// Works in three passes: distance and elapsed time per point, then segments that each get one mean
// altitude and one grade, then climb and descent summed from the steps between those means. The
// order matters, as each pass reads what the one before it wrote.
std::vector<TrackSample_S> buildTrackSamples(std::span<const TrackPoint_S> points)
{
    const int n = static_cast<int>(points.size());
    std::vector<TrackSample_S> s(points.size());
    if (n == 0)
        return s;
    const int64_t t0 = timeOf(points[0]);
    for (int i = 0; i < n; ++i)
    {
        const TrackPoint_S& p = points[static_cast<size_t>(i)];
        TrackSample_S& x = s[static_cast<size_t>(i)];
        x.point = i;
        x.speed = speedOf(p);
        x.altitude = p.altitude < 0 ? 0 : p.altitude;
        x.elapsed = i == 0 ? 0 : timeOf(p) - t0;
        x.distance =
            i == 0 ? 0
                   : s[static_cast<size_t>(i - 1)].distance + stepKm(points[static_cast<size_t>(i - 1)], p);
    }

    int start = 0;
    for (int i = 1; i < n; ++i)
    {
        s[static_cast<size_t>(i)].segmentStart = false;
        // The straight line from the segment's first point decides where it ends, while its length
        // below is measured along the track, so a winding segment can be far longer than 0.2 km.
        // The last point closes a segment however short it is.
        if (!(stepKm(points[static_cast<size_t>(start)], points[static_cast<size_t>(i)]) > kSegmentKm) &&
            i != n - 1)
            continue;
        double sum = 0;
        int counted = 0;
        // The closing point is left out of this mean; it counts towards the segment that starts
        // with it.
        for (int j = start; j < i; ++j)
        {
            if (s[static_cast<size_t>(j)].altitude > -200)
            {
                sum += s[static_cast<size_t>(j)].altitude;
                ++counted;
            }
        }
        const double mean = counted ? sum / counted : s[static_cast<size_t>(start)].smoothedAltitude;
        double grade = 0;
        const double lengthM =
            (s[static_cast<size_t>(i)].distance - s[static_cast<size_t>(start)].distance) * 1000;
        // A segment that did not move (the track standing still at its end) has no grade.
        if (start != 0 && lengthM > 0)
        {
            // The start point still carries the mean of the segment before, because the loop below
            // writes both ends. With 100 m before, 104 m now and 250 m of length the grade is 1.6
            // %. The first segment has no predecessor and keeps 0, and anything beyond 20 % either
            // way is dropped to 0.
            grade = (mean - s[static_cast<size_t>(start)].smoothedAltitude) * 100 / lengthM;
            if (grade < -20 || grade > 20)
                grade = 0;
        }
        // Includes the shared point i, whose values the next segment then overwrites with its own.
        for (int j = start; j <= i; ++j)
        {
            s[static_cast<size_t>(j)].smoothedAltitude = mean;
            s[static_cast<size_t>(j)].grade = grade;
        }
        s[static_cast<size_t>(i)].segmentStart = true;
        start = i;
    }

    for (int i = 1; i < n; ++i)
    {
        TrackSample_S& x = s[static_cast<size_t>(i)];
        const TrackSample_S& prev = s[static_cast<size_t>(i - 1)];
        // Within a segment the difference is 0, so climb and descent change only where a new mean
        // begins; a track of a single segment has neither.
        const double d = x.smoothedAltitude - prev.smoothedAltitude;
        x.ascent = prev.ascent + (d > 0 ? d : 0);
        x.descent = prev.descent + (d < 0 ? -d : 0);
    }
    return s;
}

// Finds the point farthest from the chord between the two ends, keeps it when it lies beyond the
// tolerance, and splits there: the left part continues in the inner loop, the right part is
// pushed. Indices outside the vector leave it unchanged.
void simplifyTrackSamples(std::vector<ProfilePoint_S>& points, int start, double tolerance, int end)
{
    if (start < 0 || end >= static_cast<int>(points.size()))
        return;
    // The right-hand part waits on a stack instead of in nested calls, so a long track cannot
    // exhaust the thread's stack.
    std::vector<std::pair<int, int>> pending{{start, end}};
    while (!pending.empty())
    {
        auto [from, to] = pending.back();
        pending.pop_back();
        while (from < to)
        {
            const ProfilePoint_S& a = points[static_cast<size_t>(from)];
            const ProfilePoint_S& b = points[static_cast<size_t>(to)];
            const double dx = b.distanceM - a.distanceM;
            const double dy = b.altitude - a.altitude;
            const double chord = std::sqrt(dx * dx + dy * dy);
            // The first point lies on the chord at distance 0, so with a tolerance of 0 or more a
            // split point is strictly between the ends. Both parts are then shorter than the
            // whole, which makes the loops end.
            int candidate = from;
            double largest = -1;
            for (int i = from; i < to; ++i)
            {
                const ProfilePoint_S& p = points[static_cast<size_t>(i)];
                const double px = p.distanceM - a.distanceM;
                const double py = p.altitude - a.altitude;
                // Ends that coincide leave no line: the distance from that one point counts.
                const double d =
                    chord > 0 ? std::fabs(dx * py - dy * px) / chord : std::sqrt(px * px + py * py);
                if (d > largest)
                {
                    largest = d;
                    candidate = i;
                }
            }
            if (!(largest > tolerance) || candidate == 0)
                break;
            points[static_cast<size_t>(candidate)].keep = true;
            pending.emplace_back(candidate, to);
            to = candidate;
        }
    }
}

std::vector<ProfilePoint_S> buildSimplifiedTrack(std::span<const TrackPoint_S> points)
{
    const int n = static_cast<int>(points.size());
    std::vector<ProfilePoint_S> p(points.size());
    if (n == 0)
        return p;
    const int64_t t0 = timeOf(points[0]);
    for (int i = 0; i < n; ++i)
    {
        const TrackPoint_S& in = points[static_cast<size_t>(i)];
        ProfilePoint_S& x = p[static_cast<size_t>(i)];
        x.point = i;
        x.altitude = in.altitude < -500 ? 0 : in.altitude;
        x.distanceKm = i == 0 ? 0
                              : p[static_cast<size_t>(i - 1)].distanceKm +
                                    stepKm(points[static_cast<size_t>(i - 1)], in);
        x.distanceM = x.distanceKm * 1000;
        x.elapsed = i == 0 ? 0 : timeOf(in) - t0;
    }
    // With fewer than three points there is nothing between the ends to leave out.
    if (n < 3)
    {
        for (ProfilePoint_S& x : p)
            x.keep = true;
    }
    else
    {
        p.front().keep = true;
        p.back().keep = true;
        int last = n - 1;
        // Trailing points equal to the first in distance and altitude are left out of the
        // simplification. If all are equal, last reaches 0 and the call marks nothing.
        while (last > 0 && p[static_cast<size_t>(last)].altitude == p[0].altitude &&
               p[static_cast<size_t>(last)].distanceM == p[0].distanceM)
            --last;
        simplifyTrackSamples(p, 0, kProfileTolerance, last);
    }

    // k is the previous kept point. Each section from k to j gets one grade, and since both ends
    // are written, a kept point finally takes the grade of the section after it, provided that one
    // has length.
    int k = 0;
    double climb = 0;
    for (int j = 1; j < n; ++j)
    {
        ProfilePoint_S& x = p[static_cast<size_t>(j)];
        if (x.keep)
        {
            const double dAlt = x.altitude - p[static_cast<size_t>(k)].altitude;
            const double dDist = x.distanceM - p[static_cast<size_t>(k)].distanceM;
            if (dAlt > 0)
                climb += dAlt;
            if (dDist > 0)
            {
                double grade = dAlt * 100 / dDist;
                // Short steep sections count as flat: 15 m over 100 m is 15 % and becomes 0, while
                // 30 m over 250 m is 12 % and stays.
                if (std::fabs(grade) > 10 && dDist < 200)
                    grade = 0;
                const int slope = grade > 2    ? ProfilePoint_S::slopeClimbing
                                  : grade < -2 ? ProfilePoint_S::slopeDescending
                                               : ProfilePoint_S::slopeFlat;
                for (int m = k; m <= j; ++m)
                {
                    p[static_cast<size_t>(m)].grade = grade;
                    p[static_cast<size_t>(m)].slopeClass = slope;
                }
            }
            // Moving on even without distance, so a climb is never counted twice.
            k = j;
        }
        // Points between kept ones repeat the climb reached at the last kept point.
        x.ascent = climb;
    }
    return p;
}

int classifySegment(double altitudeChangeM, double distanceKm, double* grade)
{
    *grade = 0;
    // Written as a negation so that a NaN distance also ends here, before the division.
    if (!(distanceKm > 0))
        return ProfilePoint_S::slopeFlat;
    *grade = altitudeChangeM * 100 / (distanceKm * 1000);
    // The limit itself is still flat: 7 m over 0.2 km is 3.5 % and flat, 8 m is 4 % and climbs.
    if (*grade > kSegmentSlopeLimit)
        return ProfilePoint_S::slopeClimbing;
    if (*grade < -kSegmentSlopeLimit)
        return ProfilePoint_S::slopeDescending;
    return ProfilePoint_S::slopeFlat;
}

// Collects everything in a local result and copies it to out at the end. Segments are taken from
// the samples' segmentStart marks, each adding its distance and moving time to one of three slope
// classes.
bool computeTrackStatistics(std::span<const TrackPoint_S> points, const TrackLineInfo_S& line,
                            TrackStatistics_S& out)
{
    if (points.empty())
        return false;
    const std::vector<TrackSample_S> samples = buildTrackSamples(points);
    const std::vector<ProfilePoint_S> profile = buildSimplifiedTrack(points);
    const int n = static_cast<int>(samples.size());

    TrackStatistics_S r;
    r.totalDistance = line.lengthKm;
    r.startTime = line.startTime;
    r.endTime = line.endTime;
    // A start later than the end gives no usable span, so one hour stands in for it.
    const int64_t duration = r.startTime > r.endTime ? 3600 * kTicksPerSecond : r.endTime - r.startTime;

    const double first = profile.front().altitude;
    const double last = profile.back().altitude;
    r.startElevation = first < -200 ? 0 : first;
    r.endElevation = last < -200 ? 0 : last;
    r.maxElevation = -100000;
    r.minElevation = 100000;
    for (const ProfilePoint_S& p : profile)
    {
        if (p.altitude > r.maxElevation)
            r.maxElevation = p.altitude;
        if (p.altitude > -200 && p.altitude < r.minElevation)
            r.minElevation = p.altitude;
        const double speed = speedOf(points[static_cast<size_t>(p.point)]);
        // Speeds below 0 or above 3000 km/h count as 0 and so cannot become the maximum.
        const double counted = speed < 0 || speed > 3000 ? 0 : speed;
        if (counted > r.maxSpeed)
            r.maxSpeed = counted;
    }

    r.totalAscent = samples.back().ascent;
    r.totalDescent = samples.back().descent;

    double climbingKm = 0;
    double descendingKm = 0;
    int start = 0;
    for (int end = 1; end < n; ++end)
    {
        if (!samples[static_cast<size_t>(end)].segmentStart)
            continue;
        const TrackSample_S& a = samples[static_cast<size_t>(start)];
        const TrackSample_S& b = samples[static_cast<size_t>(end)];
        // The end point already carries the next segment's mean, so this is the change from this
        // segment to the next. In the last segment both ends share one mean, which makes the
        // change 0 and the segment flat.
        const double dAlt = b.smoothedAltitude - a.smoothedAltitude;
        const double dDist = b.distance - a.distance;
        int64_t moving = 0;
        int64_t stopped = 0;
        for (int i = start + 1; i <= end; ++i)
        {
            const int64_t dt =
                samples[static_cast<size_t>(i)].elapsed - samples[static_cast<size_t>(i - 1)].elapsed;
            const TrackPoint_S& later = points[static_cast<size_t>(i)];
            if (dt < 0)
                continue; // a step back in time is a stop that lasts nothing
            if (dt > kMaxMovingStep || !later.hasGpsLog || later.speed <= 1)
                stopped += dt;
            else
                moving += dt;
        }
        double grade = 0;
        const int slope = classifySegment(dAlt, dDist, &grade);
        if (slope == ProfilePoint_S::slopeClimbing)
        {
            r.ascentDist += dDist;
            r.ascentTime += moving;
        }
        else if (slope == ProfilePoint_S::slopeDescending)
        {
            r.descentDist += dDist;
            r.descentTime += moving;
        }
        else
        {
            r.flatDist += dDist;
            r.flatTime += moving;
        }
        r.stoppedTime += stopped;
        // Grades of 20 % and more are kept out of the maximum, though their distance and time were
        // counted above.
        if (grade < 20 && grade > r.maxAscentGrade)
            r.maxAscentGrade = grade;
        if (grade > -20 && grade < r.maxDescentGrade)
            r.maxDescentGrade = grade;
        const double movingSeconds = static_cast<double>(moving) / kTicksPerSecond;
        // Split by the sign of the change alone, without the 3.5 % limit, so these distances can
        // exceed ascentDist and descentDist. Vertical speed is per minute: 12 m in 90 s gives 8
        // m/min.
        if (dAlt > 0)
        {
            climbingKm += dDist;
            if (moving > 0 && dAlt * 60 / movingSeconds > r.maxAscentVerticalSpeed)
                r.maxAscentVerticalSpeed = dAlt * 60 / movingSeconds;
        }
        else if (dAlt < 0)
        {
            descendingKm += dDist;
            if (moving > 0 && -dAlt * 60 / movingSeconds > r.maxDescentVerticalSpeed)
                r.maxDescentVerticalSpeed = -dAlt * 60 / movingSeconds;
        }
        start = end;
    }

    // A point without a GPS record has time 0, and the jump back to a real time adds a huge stop.
    // Stops longer than the whole duration are therefore discarded, which leaves all of it as
    // moving time.
    if (r.stoppedTime > duration)
        r.stoppedTime = 0;
    r.movingTime = duration - r.stoppedTime;

    r.averageSpeed = perSecond(r.totalDistance * 3600, duration);
    r.averageMovingSpeed = perSecond(r.totalDistance * 3600, r.movingTime);
    r.ascentSpeed = perSecond(r.ascentDist * 3600, r.ascentTime);
    r.descentSpeed = perSecond(r.descentDist * 3600, r.descentTime);
    r.flatSpeed = perSecond(r.flatDist * 3600, r.flatTime);
    r.averageAscentVerticalSpeed = perSecond(r.totalAscent * 60, r.ascentTime);
    r.averageDescentVerticalSpeed = perSecond(r.totalDescent * 60, r.descentTime);

    if (climbingKm != 0)
        r.averageAscentGrade = r.totalAscent * 100 / (climbingKm * 1000);
    if (descendingKm != 0)
        r.averageDescentGrade = -r.totalDescent * 100 / (descendingKm * 1000);
    // Climb and descent both count as positive, so they do not cancel: 100 m up and 100 m down
    // over 10 km give 2 %.
    if (r.totalDistance != 0)
        r.overallGrade = (r.totalAscent + r.totalDescent) * 100 / (r.totalDistance * 1000);

    out = r;
    return true;
}
