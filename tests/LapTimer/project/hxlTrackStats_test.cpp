#include "hxlTrackStats.h"

#include "zqGeoMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int64_t kSecond = 10000000;
constexpr int64_t kStart = 130000000000000000LL; // some day in 2012, in 100 ns since 1601
// The great-circle distance is good to about a millimetre over these steps; grades and speeds
// taken over it to a few millionths.
constexpr double kKm = 1e-5;
constexpr double kGrade = 1e-4;

// Degrees of latitude per metre along a meridian on the distance function's own sphere, so
// the steps below come out at exactly the metres asked for.
double degreesPerMetre()
{
    return 1.0 / (greatCircleKm(0, 0, 0, 1) * 1000);
}

struct Step_S
{
    double metres;   // from the previous point
    double climbM;   // altitude change from the previous point
    int64_t seconds; // time from the previous point
    double speed = 16.2;
};

// A track northwards from (10 E, 45 N) at 100 m altitude.
std::vector<TrackPoint_S> track(const std::vector<Step_S>& steps)
{
    std::vector<TrackPoint_S> points;
    TrackPoint_S p;
    p.longitude = 10;
    p.latitude = 45;
    p.altitude = 100;
    p.hasGpsLog = true;
    p.speed = 16.2;
    p.time = kStart;
    points.push_back(p);
    for (const Step_S& s : steps)
    {
        p.latitude += s.metres * degreesPerMetre();
        p.altitude += s.climbM;
        p.time += s.seconds * kSecond;
        p.speed = s.speed;
        points.push_back(p);
    }
    return points;
}

// n steps of 45 m and 10 s each, climbing by the grade (percent).
std::vector<Step_S> slope(int n, double gradePercent)
{
    return std::vector<Step_S>(static_cast<size_t>(n), Step_S{45, 45 * gradePercent / 100, 10});
}

TrackLineInfo_S lineOf(const std::vector<TrackPoint_S>& points)
{
    TrackLineInfo_S line;
    for (size_t i = 1; i < points.size(); ++i)
        line.lengthKm += greatCircleKm(points[i - 1].longitude, points[i - 1].latitude, points[i].longitude,
                                       points[i].latitude);
    line.startTime = points.front().time;
    line.endTime = points.back().time;
    return line;
}

TEST(hxlTrackStats, SegmentGradesClassifyByThreeAndAHalfPercentAndZeroLengthHasNone)
{
    struct Case_S
    {
        double climbM, km;
        double grade;
        int slope;
    };
    const Case_S cases[] = {
        {10, 0.1, 10, ProfilePoint_S::slopeClimbing},     {10, 0.4, 2.5, ProfilePoint_S::slopeFlat},
        {-10, 0.1, -10, ProfilePoint_S::slopeDescending}, {3.5, 0.1, 3.5, ProfilePoint_S::slopeFlat},
        {10, 0.0, 0, ProfilePoint_S::slopeFlat},          {0, 0.0, 0, ProfilePoint_S::slopeFlat},
    };
    for (const Case_S& c : cases)
    {
        double grade = -99;
        EXPECT_EQ(classifySegment(c.climbM, c.km, &grade), c.slope) << c.climbM << " m over " << c.km;
        EXPECT_DOUBLE_EQ(grade, c.grade) << c.climbM << " m over " << c.km;
    }
}

TEST(hxlTrackStats, SamplesSmoothAltitudeOverSegmentsOfMoreThanTwoHundredMetres)
{
    const std::vector<TrackPoint_S> points = track(slope(20, 10));
    const std::vector<TrackSample_S> s = buildTrackSamples(points);
    ASSERT_EQ(s.size(), 21u);
    // Segments close at 225 m: points 5, 10, 15 and the last.
    for (size_t i = 0; i < s.size(); ++i)
        EXPECT_EQ(s[i].segmentStart, i == 5 || i == 10 || i == 15 || i == 20) << i;
    EXPECT_NEAR(s[0].smoothedAltitude, 109, 1e-9);   // mean of 100 .. 118
    EXPECT_NEAR(s[5].smoothedAltitude, 131.5, 1e-9); // a boundary carries the later segment's mean
    EXPECT_NEAR(s[20].smoothedAltitude, 176.5, 1e-9);
    EXPECT_DOUBLE_EQ(s[0].grade, 0); // the first segment has none
    EXPECT_NEAR(s[7].grade, 10, kGrade);
    EXPECT_NEAR(s[20].ascent, 67.5, 1e-9);
    EXPECT_EQ(s[20].descent, 0);
    EXPECT_NEAR(s[20].distance, 0.9, kKm);
    EXPECT_EQ(s[20].elapsed, 200 * kSecond);
    EXPECT_EQ(s[3].point, 3);

    // Within 200 m of the first point: one segment, closed at the last point, grade 0.
    const std::vector<TrackSample_S> shortTrack = buildTrackSamples(track(slope(4, 10)));
    EXPECT_TRUE(shortTrack.back().segmentStart);
    for (const TrackSample_S& x : shortTrack)
    {
        EXPECT_EQ(x.grade, 0);
        EXPECT_NEAR(x.smoothedAltitude, 106.75, 1e-9); // the last point is not in the mean
    }
    EXPECT_TRUE(buildTrackSamples({}).empty());
}

TEST(hxlTrackStats, ClimbsOfTenPercentCountAsAscentAndTwoAndAHalfAsFlat)
{
    const std::vector<TrackPoint_S> climb = track(slope(20, 10));
    TrackStatistics_S st;
    ASSERT_TRUE(computeTrackStatistics(climb, lineOf(climb), st));
    EXPECT_NEAR(st.totalDistance, 0.9, kKm);
    EXPECT_NEAR(st.ascentDist, 0.675, kKm);
    EXPECT_NEAR(st.flatDist, 0.225, kKm); // the last segment never rises
    EXPECT_EQ(st.descentDist, 0);
    EXPECT_EQ(st.ascentTime, 150 * kSecond);
    EXPECT_EQ(st.flatTime, 50 * kSecond);
    EXPECT_EQ(st.movingTime, 200 * kSecond);
    EXPECT_EQ(st.stoppedTime, 0);
    EXPECT_NEAR(st.maxAscentGrade, 10, kGrade);
    EXPECT_NEAR(st.totalAscent, 67.5, 1e-9);
    EXPECT_NEAR(st.averageSpeed, 16.2, kGrade);
    EXPECT_NEAR(st.ascentSpeed, 16.2, kGrade);
    EXPECT_NEAR(st.averageAscentVerticalSpeed, 67.5 * 60 / 150, 1e-9);
    EXPECT_NEAR(st.maxAscentVerticalSpeed, 22.5 * 60 / 50, 1e-9);
    EXPECT_NEAR(st.averageAscentGrade, 10, kGrade); // over the distance of the rising segments
    EXPECT_NEAR(st.overallGrade, 67.5 * 100 / 900, kGrade);
    EXPECT_NEAR(st.startElevation, 100, 1e-9);
    EXPECT_NEAR(st.endElevation, 190, 1e-9);
    EXPECT_NEAR(st.maxElevation, 190, 1e-9);
    EXPECT_NEAR(st.minElevation, 100, 1e-9);
    EXPECT_NEAR(st.maxSpeed, 16.2, 1e-9);

    const std::vector<TrackPoint_S> gentle = track(slope(20, 2.5));
    ASSERT_TRUE(computeTrackStatistics(gentle, lineOf(gentle), st));
    EXPECT_EQ(st.ascentDist, 0);
    EXPECT_NEAR(st.flatDist, 0.9, kKm);
    EXPECT_EQ(st.flatTime, 200 * kSecond);
    EXPECT_NEAR(st.maxAscentGrade, 2.5, kGrade);

    const std::vector<TrackPoint_S> down = track(slope(20, -10));
    ASSERT_TRUE(computeTrackStatistics(down, lineOf(down), st));
    EXPECT_NEAR(st.descentDist, 0.675, kKm);
    EXPECT_NEAR(st.maxDescentGrade, -10, kGrade);
    EXPECT_NEAR(st.totalDescent, 67.5, 1e-9);
    EXPECT_NEAR(st.averageDescentGrade, -10, kGrade);
    EXPECT_NEAR(st.maxDescentVerticalSpeed, 22.5 * 60 / 50, 1e-9);
}

TEST(hxlTrackStats, LongStepsAndSlowStepsCountAsStoppedAndAStepBackAsNothing)
{
    std::vector<Step_S> steps = slope(20, 0);
    steps[2].seconds = 121; // stopped whatever the speed
    steps[4].seconds = 120; // still moving
    steps[6].speed = 1.0;   // crawling
    steps[8].seconds = -5;  // the clock went back
    const std::vector<TrackPoint_S> points = track(steps);
    const TrackLineInfo_S line = lineOf(points);
    TrackStatistics_S st;
    ASSERT_TRUE(computeTrackStatistics(points, line, st));
    EXPECT_EQ(st.stoppedTime, (121 + 10) * kSecond);
    const int64_t duration = line.endTime - line.startTime;
    EXPECT_EQ(st.movingTime, duration - st.stoppedTime);
    EXPECT_NEAR(st.averageMovingSpeed, st.totalDistance * 3600 / static_cast<double>(st.movingTime / kSecond),
                1e-9);

    // Speeds outside 0 to 3000 km/h are no maximum.
    std::vector<Step_S> wild = slope(20, 0);
    wild[3].speed = 5000;
    wild[4].speed = 40;
    const std::vector<TrackPoint_S> wildPoints = track(wild);
    ASSERT_TRUE(computeTrackStatistics(wildPoints, lineOf(wildPoints), st));
    EXPECT_EQ(st.maxSpeed, 40);
}

TEST(hxlTrackStats, EndBeforeStartLastsAnHourAndStopsBeyondTheDurationAreDropped)
{
    std::vector<TrackPoint_S> points = track(slope(20, 0));
    TrackLineInfo_S line = lineOf(points);
    line.startTime = line.endTime + kSecond;
    TrackStatistics_S st;
    ASSERT_TRUE(computeTrackStatistics(points, line, st));
    EXPECT_EQ(st.movingTime, 3600 * kSecond);
    EXPECT_NEAR(st.averageSpeed, 0.9, kKm);

    std::vector<Step_S> steps = slope(20, 0);
    steps[3].seconds = 5000; // a stop longer than the hour
    points = track(steps);
    line = lineOf(points);
    line.startTime = line.endTime + kSecond;
    ASSERT_TRUE(computeTrackStatistics(points, line, st));
    EXPECT_EQ(st.stoppedTime, 0);
    EXPECT_EQ(st.movingTime, 3600 * kSecond);
}

TEST(hxlTrackStats, ATrackStandingStillAtItsEndGetsNoGradeFromIt)
{
    std::vector<Step_S> steps = slope(10, 0);
    steps.push_back(Step_S{0, 0, 10});
    const std::vector<TrackPoint_S> points = track(steps);
    const std::vector<TrackSample_S> s = buildTrackSamples(points);
    // The last segment runs from point 10 to point 11, which did not move.
    ASSERT_TRUE(s[10].segmentStart);
    for (const TrackSample_S& x : s)
        EXPECT_EQ(x.grade, 0);
    TrackStatistics_S st;
    ASSERT_TRUE(computeTrackStatistics(points, lineOf(points), st));
    EXPECT_EQ(st.maxAscentGrade, 0);
    EXPECT_EQ(st.maxDescentGrade, 0);
    EXPECT_NEAR(st.flatDist, 0.45, kKm);
    EXPECT_EQ(st.flatTime, 110 * kSecond);
}

TEST(hxlTrackStats, NoPointsLeaveTheStatisticsUntouched)
{
    TrackStatistics_S st;
    st.totalDistance = 42;
    EXPECT_FALSE(computeTrackStatistics({}, TrackLineInfo_S{}, st));
    EXPECT_EQ(st.totalDistance, 42);
}

TEST(hxlTrackStats, ProfileKeepsPointsBeyondSixteenMetresAndGradesTheSections)
{
    // Every 100 m: a tent of 50 m over 600 m with points 10 m off its sides, which stay out.
    const std::vector<Step_S> steps = {{100, 80.0 / 3, 10},  {100, -10.0 / 3, 10},  {100, 80.0 / 3, 10},
                                       {100, -20.0 / 3, 10}, {100, -110.0 / 3, 10}, {100, -20.0 / 3, 10}};
    const std::vector<ProfilePoint_S> p = buildSimplifiedTrack(track(steps));
    ASSERT_EQ(p.size(), 7u);
    const bool kept[] = {true, false, false, true, false, false, true};
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_EQ(p[i].keep, kept[i]) << i;
    EXPECT_NEAR(p[1].grade, 50.0 * 100 / 300, kGrade); // above 10 % but over 300 m: it stands
    EXPECT_EQ(p[1].slopeClass, ProfilePoint_S::slopeClimbing);
    EXPECT_NEAR(p[4].grade, -50.0 * 100 / 300, kGrade);
    EXPECT_EQ(p[4].slopeClass, ProfilePoint_S::slopeDescending);
    EXPECT_NEAR(p[2].ascent, 0, 1e-9);
    EXPECT_NEAR(p[6].ascent, 50, 1e-9);
    EXPECT_NEAR(p[6].distanceM, 600, kKm * 1000);
    EXPECT_EQ(p[6].elapsed, 60 * kSecond);

    // A steep section shorter than 200 m has no grade.
    const std::vector<ProfilePoint_S> steep = buildSimplifiedTrack(track({{100, 40, 10}, {100, -40, 10}}));
    ASSERT_TRUE(steep[1].keep);
    EXPECT_EQ(steep[0].grade, 0);
    EXPECT_EQ(steep[2].grade, 0);
    EXPECT_NEAR(steep[2].ascent, 40, 1e-9);

    // Two points: both kept, nothing simplified.
    const std::vector<ProfilePoint_S> two = buildSimplifiedTrack(track({{100, 1, 10}}));
    EXPECT_TRUE(two[0].keep && two[1].keep);
}

TEST(hxlTrackStats, AClimbInPlaceCountsOnceInTheProfile)
{
    // A rise of 50 m without moving, then on: the climb is 50 m, not twice that.
    const std::vector<ProfilePoint_S> p =
        buildSimplifiedTrack(track({{100, 0, 10}, {0, 50, 10}, {100, 0, 10}}));
    ASSERT_EQ(p.size(), 4u);
    for (const ProfilePoint_S& x : p)
        EXPECT_TRUE(x.keep);
    EXPECT_NEAR(p[3].ascent, 50, 1e-9);
}

} // namespace
