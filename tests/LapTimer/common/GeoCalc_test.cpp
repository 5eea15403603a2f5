// Geometry of the lap core against values worked out independently (40-digit arithmetic from the
// textbook formulas), plus the boundary cases the lap engines depend on.

#include "Beacon.h"
#include "CircuitLapGear.h"
#include "GeoCalc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct DistanceCase
{
    double lat1, lon1, lat2, lon2;
    double km;
};

TEST(GeoCalcTest, EcefDistanceMatchesReferenceValues)
{
    const DistanceCase cases[] = {
        {0.0, 0.0, 0.0, 1.0, 111.31807788798446887},          // one degree of the equator
        {48.0, 11.0, 48.001, 11.001, 0.13391088742981007536}, // a short step
        {90.0, 0.0, -90.0, 0.0, 12713.504628490358998},       // pole to pole: twice the minor axis
        {-33.9, 151.2, 51.5, -0.12, 12379.617725297949375},
        {45.0, 0.0, 45.0, 180.0, 9035.1817576978620537},
        {60.0, 24.0, 60.0, 24.00001, 0.00055800001570323597215}, // about half a metre
        {48.1234567, 11.7654321, 48.1234567, 11.7654321, 0.0},
    };
    CGeoCalc geo;
    for (const DistanceCase& c : cases)
    {
        const double there = geo.ecefDistance(c.lat1, c.lon1, c.lat2, c.lon2);
        const double back = geo.ecefDistance(c.lat2, c.lon2, c.lat1, c.lon1);
        // A micrometre on a short step, a few nanometres per kilometre on long ones.
        EXPECT_NEAR(there, c.km, 1e-9 + c.km * 1e-14)
            << c.lat1 << "," << c.lon1 << " " << c.lat2 << "," << c.lon2;
        EXPECT_EQ(there, back);
        EXPECT_EQ(LapGear::ecefDistance(c.lat1, c.lon1, c.lat2, c.lon2), there);
    }
}

TEST(GeoCalcTest, EcefCoordinatesAndTheirCombinedForm)
{
    CGeoCalc geo;
    EXPECT_NEAR(geo.ecefX(48.0, 11.0), 4197160.8249591638774, 1e-6);
    EXPECT_NEAR(geo.ecefY(48.0, 11.0), 815845.41865628381381, 1e-6);
    EXPECT_NEAR(geo.ecefZ(48.0), 4716876.3301154054308, 1e-6);
    EXPECT_DOUBLE_EQ(geo.ecefX(0.0, 0.0), 6378137.0);
    EXPECT_NEAR(geo.ecefZ(90.0), 6356752.314245179, 1e-6);

    // The engines compare distances built from the combined form; it must agree to the last bit.
    const double points[][2] = {{48.0, 11.0}, {-33.9, 151.2}, {0.0, -179.5}, {89.9, 45.0}, {51.5, -0.12}};
    for (const auto& p : points)
    {
        const EcefPoint_S e = ecefPoint(p[0], p[1]);
        EXPECT_EQ(e.x, geo.ecefX(p[0], p[1]));
        EXPECT_EQ(e.y, geo.ecefY(p[0], p[1]));
        EXPECT_EQ(e.z, geo.ecefZ(p[0]));
    }
}

struct GateCase
{
    double lat, lon, heading, width;
    double ends[4];
};

TEST(GeoCalcTest, GateEndPointsOnTheSphere)
{
    const GateCase cases[] = {
        {48.0,
         11.0,
         0.0,
         30.0,
         {47.999999999823630896, 11.000201602257624359, 47.999999999823630896, 10.999798397742375641}},
        // Heading east: the line runs north-south and both ends keep the centre's longitude.
        {48.0, 11.0, 90.0, 30.0, {47.99986510175911219, 11.0, 48.00013489824088781, 11.0}},
        {-33.9,
         151.2,
         37.5,
         24.0,
         {-33.900065696633727675, 151.20010315225871053, -33.899934303280297989, 151.19989684790022401}},
        // No normalisation across the date line.
        {0.0, 179.9999, 0.0, 30.0, {0.0, 180.00003489824088449, 0.0, 179.99976510175910887}},
        {51.5,
         -0.12,
         225.0,
         100.0,
         {51.500317957093867521, -0.12051076778370426421, 51.49968204068787355, -0.11948923934306447473}},
    };
    for (const GateCase& c : cases)
    {
        double out[4];
        gateEndPointsSphere(c.lat, c.lon, c.heading, c.width, out);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(out[k], c.ends[k], 1e-12) << "heading " << c.heading << " value " << k;
        }
        double engine[4];
        CircuitLapGear::gateEndPoints(c.lat, c.lon, c.heading, c.width, engine);
        Beacon_S b{};
        b.lat = c.lat;
        b.lon = c.lon;
        b.heading = c.heading;
        b.width = static_cast<int32_t>(c.width);
        double fromBeacon[4];
        CGeoCalc().gateEndPoints(&b, fromBeacon);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(engine[k], out[k]);
            EXPECT_EQ(fromBeacon[k], out[k]);
        }
    }
    double east[4];
    gateEndPointsSphere(48.0, 11.0, 90.0, 30.0, east);
    EXPECT_EQ(east[1], east[3]) << "an east-heading gate must take the constant-longitude branch";
}

struct CrossCase
{
    const char* what;
    double seg[8]; // step (a, b)-(c, d), gate (e, f)-(g, h), points as (lat, lon)
    bool crosses;
    double at[2]; // expected crossing when it crosses
};

TEST(GeoCalcTest, SegmentIntersectionCases)
{
    const double eps = 4e-13;  // below the 1e-12 degree grid of the end test
    const double miss = 3e-12; // above it
    const CrossCase cases[] = {
        {"plain X", {0, 0, 2, 2, 0, 2, 2, 0}, true, {1, 1}},
        {"parallel", {0, 0, 1, 1, 0, 1, 1, 2}, false, {0, 0}},
        {"boxes apart", {0, 0, 1, 1, 5, 5, 6, 4}, false, {0, 0}},
        {"gate of constant longitude", {0, 0, 2, 2, 0, 1, 3, 1}, true, {1, 1}},
        {"constant longitude, crossing off the gate", {0, 0, 2, 2, 1.5, 1, 3, 1}, false, {0, 0}},
        {"step ends exactly on the gate", {0, 0, 1, 1, 0, 2, 2, 0}, true, {1, 1}},
        {"step starts exactly on the gate", {1, 1, 2, 2, 0, 2, 2, 0}, true, {1, 1}},
        {"step stops short of the gate", {0, 0, 0.999999, 0.999999, 0, 2, 2, 0}, false, {0, 0}},
        {"crossing within the grid past the end",
         {47, 11, 48, 11, 47.5 + eps, 10.5, 48.5 + eps, 11.5},
         true,
         {48, 11}},
        {"crossing a grid step past the end",
         {47, 11, 48, 11, 47.5 + miss, 10.5, 48.5 + miss, 11.5},
         false,
         {0, 0}},
        {"real step across a real gate",
         {47.9999, 11.0, 48.0001, 11.0, 47.999999999823630896, 11.000201602257624359, 47.999999999823630896,
          10.999798397742375641},
         true,
         {47.999999999823630896, 11.0}},
        // The end test's grid holds about 9.2e6 degrees: what lies beyond is decided before it.
        {"nearly parallel: the lines meet near 5e7 degrees", {0, 0, 1, 1, 0, 1, 1, 2 - 2e-8}, false, {0, 0}},
        {"a gate reaching beyond the grid", {0, 0, 2, 2, -1e30, 1, 1e30, 1}, false, {0, 0}},
        {"a gate end that is not a number", {0, 0, 2, 2, std::nan(""), 2, 2, 0}, false, {0, 0}},
        {"a step to infinity", {0, 0, HUGE_VAL, HUGE_VAL, 0, 2, 2, 0}, false, {0, 0}},
    };
    for (const CrossCase& c : cases)
    {
        double out[2] = {-1, -1};
        const double* s = c.seg;
        const bool got = segmentIntersection(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], out);
        EXPECT_EQ(got, c.crosses) << c.what;
        if (c.crosses)
        {
            EXPECT_NEAR(out[0], c.at[0], 1e-12) << c.what;
            EXPECT_NEAR(out[1], c.at[1], 1e-12) << c.what;
        }
        double engine[2];
        EXPECT_EQ(CircuitLapGear::segmentsIntersect(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], engine),
                  got);
    }
    double out[2] = {7, 7};
    EXPECT_FALSE(segmentIntersection(0, 0, 1, 1, 0, 1, 1, 2, out));
    EXPECT_EQ(out[0], 0.0) << "a rejected pair leaves the point at (0, 0)";
    EXPECT_EQ(out[1], 0.0);
}

GpsLogPoint_S at(double lat, double lon)
{
    GpsLogPoint_S p{};
    p.lat = lat;
    p.lon = lon;
    return p;
}

struct HeadingCase
{
    const char* what;
    GpsLogPoint_S from, to;
    double gateHeading;
    bool passes;
};

TEST(GeoCalcTest, HeadingTest)
{
    const GpsLogPoint_S origin = at(0.0, 10.0);
    const GpsLogPoint_S north = at(0.001, 10.0), east = at(0.0, 10.001), south = at(-0.001, 10.0),
                        west = at(0.0, 9.999);
    const HeadingCase cases[] = {
        {"along the gate", origin, north, 0.0, true},
        {"against the gate", origin, north, 180.0, false},
        {"south along a south gate", origin, south, 180.0, true},
        {"89 degrees off", origin, east, 1.0, true},
        {"91 degrees off", origin, east, 181.0, false},
        // Exactly across the gate: cos(+-90 degrees) is +6e-17 in double precision, so a travel
        // 90 degrees clockwise or anticlockwise of the heading passes, while the same direction
        // written as 270 degrees away gives -1.8e-16 and fails.
        {"east through a north gate", origin, east, 0.0, true},
        {"east through a south gate", origin, east, 180.0, true},
        {"west through a north gate (270 away)", origin, west, 0.0, false},
        {"west through a south gate", origin, west, 180.0, true},
        {"standing still counts as north", origin, origin, 45.0, true},
        {"standing still fails a south gate", origin, origin, 135.0, false},
    };
    for (const HeadingCase& c : cases)
    {
        Beacon_S b{};
        b.heading = c.gateHeading;
        EXPECT_EQ(CircuitLapGear::headingMatches(&c.from, &c.to, &b), c.passes) << c.what;
    }
}

TEST(GeoCalcTest, PointLineDistance)
{
    CGeoCalc geo;
    EXPECT_DOUBLE_EQ(geo.pointLineDistance(0, 0, 4, 0, 2, 3), 3.0);
    EXPECT_DOUBLE_EQ(geo.pointLineDistance(0, 0, 3, 4, 3, 4), 0.0);
    EXPECT_DOUBLE_EQ(geo.pointLineDistance(1, 1, 1, 1, 5, 5), 0.0); // coincident line points
    EXPECT_NEAR(geo.pointLineDistance(0, 0, 1, 1, 0, 2), std::sqrt(2.0), 1e-15);
}

TEST(GeoCalcTest, SimplifyKeepsShapeAndInterpolates)
{
    CGeoCalc geo;
    SimplifyPoint_S two[2] = {{1, 0, false}, {2, 1, false}};
    geo.simplify(two, 2, 10, 1, false);
    EXPECT_TRUE(two[0].keep && two[1].keep);

    // A straight line keeps only its ends; interpolation puts every other value back on it.
    SimplifyPoint_S line[20];
    for (int i = 0; i < 20; ++i)
    {
        line[i] = {2.0 * i + 1.0 + (i % 2 ? 0.01 : -0.01), static_cast<double>(i), false};
    }
    line[0].value = 1.0;
    line[19].value = 39.0;
    geo.simplify(line, 20, 10, 1, true);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(line[i].keep, i == 0 || i == 19) << i;
        EXPECT_NEAR(line[i].value, 2.0 * i + 1.0, 1e-12) << i;
    }

    // A peak far above the tolerance stays.
    SimplifyPoint_S peak[21];
    for (int i = 0; i < 21; ++i)
    {
        peak[i] = {i == 10 ? 100.0 : 0.0, static_cast<double>(i), false};
    }
    geo.simplify(peak, 21, 10, 5, false);
    EXPECT_TRUE(peak[10].keep);
    EXPECT_FALSE(peak[5].keep);

    // Kept points sharing an abscissa give no slope but no NaN either.
    SimplifyPoint_S same[8];
    for (int i = 0; i < 8; ++i)
    {
        same[i] = {i == 4 ? 50.0 : 0.0, 1.0, false};
    }
    geo.simplify(same, 8, 10, 1, true);
    for (const SimplifyPoint_S& p : same)
    {
        EXPECT_TRUE(std::isfinite(p.value));
    }
}
} // namespace
