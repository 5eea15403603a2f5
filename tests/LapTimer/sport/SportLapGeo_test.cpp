#include "SportLapGeo.h"
#include "SportLapPoint.h"
#include "SportLapValue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
SportPtChain_S chainOf(std::initializer_list<SportPt_S> pts)
{
    SportPtChain_S c;
    c.pts = pts;
    return c;
}

SportPt_S pt(double lon, double lat, int64_t time, double speed)
{
    SportPt_S p;
    p.lon = lon;
    p.lat = lat;
    p.time = time;
    p.speed = speed;
    p.hasGps = true;
    return p;
}

// The chord as written out, in long double, to check the double version against.
long double referenceChord(long double lon1, long double lat1, long double lon2, long double lat2)
{
    const long double pi = 3.141592654L, e2 = 0.0066943799901413165L;
    auto rad = [&](long double v) { return v / 360 * 2 * pi; };
    const long double sr = std::sin(0.9933056200098587L);
    const long double r = 6378137.0L / std::sqrt(1 - e2 * sr * sr);
    auto xyz = [&](long double lon, long double lat, long double out[3]) {
        const long double phi = rad(lat), lam = rad(lon);
        const long double n = 6378137.0L / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
        out[0] = n * std::cos(phi) * std::cos(lam);
        out[1] = n * std::cos(phi) * std::sin(lam);
        out[2] = r * std::sin(phi);
    };
    long double a[3], b[3];
    xyz(lon1, lat1, a);
    xyz(lon2, lat2, b);
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2])) /
           1000;
}
} // namespace

TEST(SportLapGeo, GateCrossingTable)
{
    struct Case
    {
        const char* what;
        double g[4]; // x1 y1 x2 y2
        double s[4];
        bool crosses;
        double x, y;
    } cases[] = {
        {"plain cross", {0, -1, 0, 1}, {-1, 0, 1, 0}, true, 0, 0},
        {"end exactly on the gate", {0, -1, 0, 1}, {-1, 0.5, 0, 0.5}, true, 0, 0.5},
        {"starts exactly on the gate", {0, -1, 0, 1}, {0, 0.5, 1, 0.5}, true, 0, 0.5},
        {"short of the gate", {0, -1, 0, 1}, {-1, 0, -0.1, 0}, false, 0, 0},
        {"beside the gate's end", {0, -1, 0, 1}, {-1, 2, 1, 2}, false, 0, 0},
        {"parallel", {0, -1, 0, 1}, {1, -1, 1, 1}, false, 0, 0},
        {"gate ends coincide", {0, 0, 0, 0}, {-1, 0, 1, 0}, false, 0, 0},
        {"horizontal gate, vertical step", {8, 47, 9, 47}, {8.5, 46, 8.5, 48}, true, 8.5, 47},
        {"gate given right to left", {1, 1, -1, -1}, {-1, 1, 1, -1}, true, 0, 0},
        // What the fixed point cannot hold is decided before it.
        {"a gate reaching beyond the fixed point", {-1e30, 1, 1e30, 1}, {0, 0, 2, 2}, false, 0, 0},
        {"nearly parallel: the lines meet near 5e7 degrees", {0, 1, 1, 2 - 2e-8}, {0, 0, 1, 1}, false, 0, 0},
        {"a step to infinity", {0, -1, 0, 1}, {-1, 0, HUGE_VAL, 0}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        double x = -9, y = -9;
        EXPECT_EQ(gateCrossing(c.g[0], c.g[1], c.g[2], c.g[3], c.s[0], c.s[1], c.s[2], c.s[3], &x, &y),
                  c.crosses)
            << c.what;
        if (c.crosses)
        {
            EXPECT_NEAR(x, c.x, 1e-12) << c.what;
            EXPECT_NEAR(y, c.y, 1e-12) << c.what;
        }
    }
    // The point is written before the range test rejects it: the lines meet beyond the gate.
    double x = 0, y = 0;
    EXPECT_FALSE(gateCrossing(0, -1, 0, 1, -1, 0, 1, 3, &x, &y));
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 1.5, 1e-12);
}

TEST(SportLapGeo, ChordFollowsItsOwnFormula)
{
    const double pts[][4] = {{8.0, 47.0, 8.001, 47.001},
                             {-122.4, 37.7, -122.3, 37.9},
                             {0, 0, 0, 0.0001},
                             {179.9, -45, -179.9, -45.1},
                             {8.5, 47.2, 8.5, 47.2}};
    for (const auto& p : pts)
    {
        const long double ref = referenceChord(p[0], p[1], p[2], p[3]);
        EXPECT_NEAR(ecefChordKm(p[0], p[1], p[2], p[3]), static_cast<double>(ref),
                    1e-9 + 1e-12 * static_cast<double>(ref));
    }
    // The fixed-radius Z term is not the ellipsoid's: a pure north step differs from the
    // WGS-84 chord by a visible amount.
    EXPECT_GT(std::fabs(ecefChordKm(8, 47, 8, 48) - 111.2), 0.05);
}

TEST(SportLapGeo, CrossingTimeInterpolatesAndFallsBack)
{
    CSportLapPoint gate(nullptr);
    gate.setGate(-1, 0.5, 1, 0.5); // lat1 lon1 lat2 lon2: a north-south line at lon 0.5
    SportPtChain_S c = chainOf({pt(0, 0, 1000, 10), pt(1, 0, 2000, 10), pt(2, 0, 2000, 10)});
    const int64_t t = gateCrossingTime({&c, 0}, gate, 0, 0);
    EXPECT_NEAR(static_cast<double>(t), 1500, 2);
    // Equal time stamps: the first point's time.
    gate.setGate(-1, 1.5, 1, 1.5);
    EXPECT_EQ(gateCrossingTime({&c, 1}, gate, 0, 0), 2000);
    // No next point, or the segment misses the gate.
    EXPECT_EQ(gateCrossingTime({&c, 2}, gate, 0, 0), 2000);
    EXPECT_EQ(gateCrossingTime({&c, 0}, gate, 0, 0), 1000);
    // The map offsets shift the gate onto the recorded points.
    EXPECT_GT(gateCrossingTime({&c, 0}, gate, 0, 1.0), 1000);
}

TEST(SportLapGeo, SpeedThresholdTimes)
{
    SportPtChain_S c = chainOf({pt(0, 0, 0, 0.2), pt(0.001, 0, 10000000, 3), pt(0.002, 0, 20000000, 7),
                                pt(0.003, 0, 30000000, 12), pt(0.004, 0, 40000000, 2)});
    // Threshold 0 on a point moving at 0.5 or more: its own time.
    SportPtChain_S moving = chainOf({pt(0, 0, 5, 0.5), pt(1, 0, 10, 3), pt(2, 0, 20, 7)});
    EXPECT_EQ(timeAtSpeedRising({&moving, 0}, 0, 0), 5);
    // At 0.2 with the next two at 3 and 7: extrapolated to zero speed before the next point.
    EXPECT_EQ(timeAtSpeedRising({&c, 0}, 0, 0), 10000000 - static_cast<int64_t>(10000000.0 * 3 / 4));
    // Kinds 1 and 2 do not extrapolate.
    EXPECT_EQ(timeAtSpeedRising({&c, 0}, 0, 1), 0);
    // Rising through 5 between the points at 3 and 7.
    EXPECT_EQ(timeAtSpeedRising({&c, 1}, 5, 0), 15000000);
    EXPECT_EQ(timeAtSpeedRising({&c, 2}, 5, 0), 15000000);
    // Falling through 7 between 12 and 2.
    EXPECT_EQ(timeAtSpeedFalling({&c, 3}, 7), 35000000);
    // Threshold 0 means 1.5; no neighbour in the needed direction: own time.
    EXPECT_EQ(timeAtSpeedFalling({&c, 4}, 0), 40000000);

    const SportLatLon_S p = positionAtSpeedRising({&c, 2}, 5);
    EXPECT_NEAR(p.lon, 0.0015, 1e-12);
    EXPECT_DOUBLE_EQ(positionAtSpeedRising({&c, 2}, 0).lon, 0.002);
    const SportLatLon_S f = positionAtSpeedFalling({&c, 3}, 7);
    EXPECT_NEAR(f.lon, 0.0035, 1e-12);
}

TEST(SportLapGeo, AlongTrackDistances)
{
    SportPtChain_S c =
        chainOf({pt(8, 47, 0, 30), pt(8.001, 47, 10, 30), pt(8.002, 47, 20, 30), pt(8.003, 47, 30, 30)});
    const double leg = ecefChordKm(8, 47, 8.001, 47);
    EXPECT_NEAR(alongTrackKm({&c, 0}, {&c, 2}), 2 * leg, 1e-12);
    EXPECT_EQ(alongTrackKm({&c, 1}, {&c, 1}), 0);
    // A point that is not after the start: to the end of the line.
    EXPECT_NEAR(alongTrackKm({&c, 2}, {&c, 0}), leg, 1e-12);
    // Between positions inside the first and the last segment.
    const double between = alongTrackBetweenKm({47, 8.0005}, {&c, 0}, {47, 8.0025}, {&c, 3});
    EXPECT_NEAR(between, ecefChordKm(8.0005, 47, 8.001, 47) + leg + ecefChordKm(8.002, 47, 8.0025, 47),
                1e-12);
    // Within one segment: the smaller of the two chords from its start.
    EXPECT_NEAR(alongTrackBetweenKm({47, 8.0002}, {&c, 0}, {47, 8.0005}, {&c, 1}),
                ecefChordKm(8, 47, 8.0005, 47), 1e-12);

    // Times at a distance: end interpolated between the last two points.
    const TimeRange_S r = timesAtDistance({&c, 0}, 2.5 * leg, {&c, 3});
    EXPECT_EQ(r.end, 25); // 30 - trunc(10 * 0.5)
    EXPECT_EQ(r.start, 0);
    const TimeRange_S none = timesAtDistance({&c, 0}, 10, {&c, 3});
    EXPECT_EQ(none.start, 0);
    EXPECT_EQ(none.end, 0);
}

TEST(SportLapGeo, LapValueAcrossTwoLinesHasNoDistanceUnlessItIsARun)
{
    SportPtChain_S a = chainOf({pt(8, 47, 0, 0), pt(8.001, 47, 10000000, 30)});
    SportPtChain_S b = chainOf({pt(9, 47, 0, 0), pt(9.001, 47, 10000000, 30)});
    CSportLapValue lap(nullptr, {&a, 0}, {&b, 1}, nullptr, nullptr);
    EXPECT_EQ(lap.getDistanceBetweenPoints(), 0);
    CSportLapValue speedRun(nullptr, {&a, 0}, {&b, 1}, 0.0, 30.0);
    EXPECT_GT(speedRun.getDistanceBetweenPoints(), 0);
    // A lap without gates takes its points' own times.
    EXPECT_EQ(lap.computeDragResult().end, 10000000);
}
