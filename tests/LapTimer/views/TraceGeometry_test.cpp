// The map trace's and G-force plot's pure rules: the g force of a window's own points, the
// click/drag threshold, the point hit test, the sample of a lap at a time or distance, the gate
// texts, the width and heading steps of gate editing, the heading of a drawn gate and the plot's
// geometry.

#include "TraceGeometry.h"

#include "BeaconLines.h"
#include "GeoCalc.h"
#include "zqGeoMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A point `north` and `east` metres from (48, 11).
WayPoint_S pointAt(double north, double east, int timeMs, double speedKmh, double distKm = 0)
{
    WayPoint_S p{};
    p.lat = 48.0 + north / 6371000.0 * 180 / M_PI;
    p.lon = 11.0 + east / (6371000.0 * std::cos(48.0 * M_PI / 180)) * 180 / M_PI;
    p.time = 1700000000 + timeMs / 1000;
    p.ms = timeMs % 1000;
    p.speed = speedKmh;
    p.distance = distKm;
    return p;
}

CString gateOfWidth(int width, double heading = 0)
{
    double e[4];
    gateEndPointsSphere(48.0, 11.0, heading, width, e);
    return formatGateLine(3, e[0], e[1], e[2], e[3], heading);
}

int widthOf(const CString& line)
{
    GateLine_S g;
    parseGateLine(line, &g);
    return traceGateWidthM(g.lat1, g.lon1, g.lat2, g.lon2);
}
} // namespace

TEST(TraceGeometry, GForceOfOwnPointsOnThreePoints)
{
    // North at 36 km/h for a second, then a right-angle turn east speeding up to 72 km/h.
    const WayPoint_S pts[3] = {pointAt(0, 0, 0, 36, 0), pointAt(10, 0, 1000, 36, 0.010),
                               pointAt(10, 15, 2000, 72, 0.025)};
    std::vector<ChannelPoint_S> rec;
    double box[4] = {1000, -1000, 1000, -1000};
    prepareOwnPoints(pts, 3, 7, &rec, box);
    ASSERT_EQ(3u, rec.size());
    // Mean speeds 10 and 15 m/s at right angles over one second.
    const double expected = std::sqrt(10.0 * 10 + 15.0 * 15) / 9.80665;
    EXPECT_DOUBLE_EQ(0.0, rec[0].accel);
    EXPECT_NEAR(expected, rec[1].accel, 1e-3);
    EXPECT_DOUBLE_EQ(rec[1].accel, rec[2].accel); // the last repeats the one before
    EXPECT_EQ(1000, rec[1].time);
    EXPECT_EQ(2000, rec[2].time);
    EXPECT_NEAR(25.0, rec[2].distance, 1e-9);
    EXPECT_EQ(7, rec[2].sessId);
    EXPECT_EQ(&pts[1], rec[1].point);
    EXPECT_DOUBLE_EQ(pts[0].lat, box[0]);
    EXPECT_DOUBLE_EQ(pts[2].lon, box[3]);

    // Two points with one time stamp carry no acceleration, never an infinite one.
    const WayPoint_S same[3] = {pointAt(0, 0, 1000, 36), pointAt(10, 0, 1000, 50), pointAt(20, 0, 2000, 60)};
    prepareOwnPoints(same, 3, 7, &rec, box);
    EXPECT_DOUBLE_EQ(0.0, rec[1].accel);
    EXPECT_TRUE(std::isfinite(rec[2].accel));

    prepareOwnPoints(pts, 1, 7, &rec, box);
    ASSERT_EQ(1u, rec.size());
    EXPECT_DOUBLE_EQ(0.0, rec[0].accel);
}

TEST(TraceGeometry, ClickOrDragAtThreeAndFourPixels)
{
    struct Case
    {
        int dx, dy;
        bool drag;
    } cases[] = {{3, 0, false}, {0, -3, false}, {3, 3, false}, {4, 0, true}, {0, 4, true}, {-4, 1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.drag, traceIsDrag(100, 100, 100 + c.dx, 100 + c.dy)) << c.dx << "," << c.dy;
}

TEST(TraceGeometry, HitTestPointPrefersTheNearestAndTheLaterOnTies)
{
    const CanvasPoint_S a[] = {{95, 100}, {103, 100}};
    const CanvasPoint_S b[] = {{97, 100}, {100, 103}};
    const TraceScreen_S slots[2] = {{a, 2}, {b, 2}};
    int slot = -1, index = -1;
    // (103,100) in slot 0 and (100,103) in slot 1 lie 3 pixels away: the later slot wins.
    ASSERT_TRUE(traceHitTestPoint(slots, 2, 100, 100, &slot, &index));
    EXPECT_EQ(1, slot);
    EXPECT_EQ(1, index);
    // Left and top edges are inside, right and bottom edges outside.
    const CanvasPoint_S edge[] = {{105, 100}, {95, 96}};
    const TraceScreen_S one[1] = {{edge, 2}};
    ASSERT_TRUE(traceHitTestPoint(one, 1, 100, 100, &slot, &index));
    EXPECT_EQ(1, index);
    const CanvasPoint_S far[] = {{105, 100}, {100, 105}};
    const TraceScreen_S none[1] = {{far, 2}};
    EXPECT_FALSE(traceHitTestPoint(none, 1, 100, 100, &slot, &index));
}

TEST(TraceGeometry, SampleLapAtInterpolatesBetweenPoints)
{
    // Slot 0 every second; slot 1 every 0.8 s, slower and to the east.
    std::vector<WayPoint_S> w0, w1;
    for (int i = 0; i < 4; ++i)
        w0.push_back(pointAt(10.0 * i, 0, 1000 * i, 36 + i, 0.010 * i));
    for (int i = 0; i < 5; ++i)
        w1.push_back(pointAt(8.0 * i, 5, 800 * i, 20 + 4 * i, 0.008 * i));
    std::vector<ChannelPoint_S> r0, r1;
    double box[4] = {1000, -1000, 1000, -1000};
    prepareOwnPoints(w0.data(), 4, 1, &r0, box);
    prepareOwnPoints(w1.data(), 5, 1, &r1, box);
    const TraceLapView_S laps[2] = {{r0.data(), 4}, {r1.data(), 5}};

    CursorSample_S s;
    // Slot 1 where slot 0's point 1 lies in time (1000 ms): between its points 1 and 2, r = 0.25.
    ASSERT_TRUE(traceSampleLapAt(s, laps, 2, 1, 0, 1, false));
    EXPECT_EQ(1, s.index);
    EXPECT_NEAR(24 + 0.25 * 4, s.speed, 1e-5);
    EXPECT_EQ(1000, s.timeMs);
    EXPECT_EQ(10, s.distM); // 8 + 0.25 x 8 metres
    EXPECT_NEAR(w1[1].lat + 0.25 * (w1[2].lat - w1[1].lat), s.lat, 1e-9);
    EXPECT_NEAR(w1[0].lat + 0.25 * (w1[1].lat - w1[0].lat), s.prevLat, 1e-9);

    // By distance: 20 m of slot 0 is 20 m of slot 1, between 16 m (1600 ms) and 24 m (2400 ms).
    ASSERT_TRUE(traceSampleLapAt(s, laps, 2, 1, 0, 2, true));
    EXPECT_EQ(20, s.distM);
    EXPECT_EQ(2000, s.timeMs);

    // An exact point is the point itself; the same slot gives its own point.
    ASSERT_TRUE(traceSampleLapAt(s, laps, 2, 1, 0, 0, false, 1600));
    EXPECT_EQ(2, s.index);
    EXPECT_DOUBLE_EQ(w1[2].speed, s.speed);
    ASSERT_TRUE(traceSampleLapAt(s, laps, 2, 0, 0, 3, false));
    EXPECT_EQ(3, s.index);
    EXPECT_NEAR(0.0, s.heading, 1e-6); // due north from the point before

    // Beyond the last point and a bad origin give nothing.
    EXPECT_FALSE(traceSampleLapAt(s, laps, 2, 1, 0, 0, false, 3300));
    EXPECT_FALSE(traceSampleLapAt(s, laps, 2, 1, 0, 4, false));
    EXPECT_FALSE(traceSampleLapAt(s, laps, 2, 1, -1, 0, false));
}

TEST(TraceGeometry, BeaconTextsAndHeadingFlips)
{
    const CString line = L"3, 48.0000000000, 11.0001000000, 48.0000000000, 10.9999000000, 0.0000000000";
    EXPECT_EQ(3, traceBeaconKind(line));
    EXPECT_EQ(6, traceBeaconKind(traceRefBeaconText(48.5, 11.25)));
    EXPECT_EQ(CString(L"6, 48.500000000000000, 11.250000000000000"), traceRefBeaconText(48.5, 11.25));
    const CString once = traceFlipGateLine(line);
    EXPECT_EQ(CString(L"3, 48.0000000000, 11.0001000000, 48.0000000000, 10.9999000000, 180.0000000000"),
              once);
    EXPECT_EQ(line, traceFlipGateLine(once)); // two flips restore the gate
}

TEST(TraceGeometry, GateWidthSteps)
{
    struct Case
    {
        int width;
        bool wider;
        int expected;
    } cases[] = {{35, false, 20}, {20, false, 10},  {15, false, 15},
                 {95, true, 100}, {100, true, 100}, {112, true, 120}};
    for (const Case& c : cases)
    {
        const CString gate = gateOfWidth(c.width);
        ASSERT_EQ(c.width, widthOf(gate));
        const int next = c.wider ? traceWiderWidth(c.width) : traceNarrowerWidth(c.width);
        const CString after = next == c.width ? gate : traceResizeGateLine(gate, next);
        EXPECT_EQ(c.expected, widthOf(after)) << c.width;
    }
    // Below 10 m the step gives a negative width: 10 m with the ends the other way round.
    const CString narrow = gateOfWidth(5);
    GateLine_S before, after;
    parseGateLine(narrow, &before);
    parseGateLine(traceResizeGateLine(narrow, traceNarrowerWidth(5)), &after);
    EXPECT_EQ(-10, traceNarrowerWidth(5));
    EXPECT_EQ(10, traceGateWidthM(after.lat1, after.lon1, after.lat2, after.lon2));
    EXPECT_GT(before.lon1, before.lon2);
    EXPECT_LT(after.lon1, after.lon2);
}

TEST(TraceGeometry, DrawnGateOpensTheWayTheFirstLapCrossesIt)
{
    // A path driving north across a line drawn west-east, 25 m long.
    std::vector<WayPoint_S> path;
    for (int i = 0; i < 10; ++i)
        path.push_back(pointAt(-50.0 + 10 * i, 0, 1000 * i, 36));
    const WayPoint_S w = pointAt(0, -12.5, 0, 0), e = pointAt(0, 12.5, 0, 0);
    const double h1 = traceDrawnGateHeading(w.lat, w.lon, e.lat, e.lon, path.data(), 10);
    const double h2 = traceDrawnGateHeading(e.lat, e.lon, w.lat, w.lon, path.data(), 10);
    EXPECT_GT(std::cos(h1 * M_PI / 180), 0.99);
    EXPECT_GT(std::cos(h2 * M_PI / 180), 0.99);
    // A line beside the path keeps its bearing + 90.
    const WayPoint_S a = pointAt(0, 100, 0, 0), b = pointAt(0, 125, 0, 0);
    EXPECT_NEAR(bearingDeg(a.lon, a.lat, b.lon, b.lat) + 90,
                traceDrawnGateHeading(a.lat, a.lon, b.lat, b.lon, path.data(), 10), 1e-9);
    EXPECT_NEAR(25.0, greatCircleKm(w.lon, w.lat, e.lon, e.lat) * 1000, 0.05);
}

TEST(TraceGeometry, PictureNamesAndPlotGeometry)
{
    EXPECT_TRUE(traceSafePictureName(L"Hockenheim"));
    EXPECT_FALSE(traceSafePictureName(L"../secret"));
    EXPECT_FALSE(traceSafePictureName(L"a/b"));
    EXPECT_FALSE(traceSafePictureName(L"a\\b"));

    const GForceGeometry_S g = gforceGeometry(300, 200);
    EXPECT_EQ(150, g.cx);
    EXPECT_EQ(85, g.cy);
    EXPECT_EQ(37, g.r);
    EXPECT_EQ(2, gforceGeometry(27, 200).r);
    EXPECT_EQ(2, gforceGeometry(10, 10).r);
    EXPECT_EQ(45, gforceGeometry(200, 300).r); // taller than wide: from the width
}
