#include "zqGeoMath.h"
#include "zqGeoPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Kilometres per degree of arc: 60 nautical miles x 1.1515 statute miles x 1.609344 km.
constexpr long double kKmPerDegree = 111.18957696L;
constexpr long double kPi = 3.141592653589793238462643383279502884L;

struct Vec_S
{
    long double x, y, z;
};

Vec_S unitVector(long double lonDeg, long double latDeg)
{
    const long double lon = lonDeg * kPi / 180.0L;
    const long double lat = latDeg * kPi / 180.0L;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

long double dot(const Vec_S& a, const Vec_S& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The central angle from the vectors' cross and dot products (well conditioned at every
// distance), in extended precision.
long double referenceKm(double lon1, double lat1, double lon2, double lat2)
{
    const Vec_S a = unitVector(lon1, lat1);
    const Vec_S b = unitVector(lon2, lat2);
    const Vec_S c = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const long double angle = std::atan2(std::sqrt(dot(c, c)), dot(a, b));
    return angle * 180.0L / kPi * kKmPerDegree;
}

// The direction of the second point seen in the first point's local north and east axes.
long double referenceBearing(double lon1, double lat1, double lon2, double lat2)
{
    const long double lon = lon1 * kPi / 180.0L;
    const long double lat = lat1 * kPi / 180.0L;
    const Vec_S north = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
    const Vec_S east = {-std::sin(lon), std::cos(lon), 0.0L};
    const Vec_S b = unitVector(lon2, lat2);
    long double deg = std::atan2(dot(b, east), dot(b, north)) * 180.0L / kPi;
    if (deg < 0)
        deg += 360.0L;
    return deg;
}

struct Pair_S
{
    const char* what;
    double lon1, lat1, lon2, lat2;
};

const std::vector<Pair_S> kPairs = {
    {"one degree east on the equator", 0, 0, 1, 0},
    {"due north", 0, 0, 0, 1},
    {"due south", 0, 0, 0, -1},
    {"due west", 0, 0, -1, 0},
    {"Nuerburgring to Spa", 6.9475, 50.3356, 5.9714, 50.4372},
    {"across the date line", 179.5, -33.9, -179.5, -33.2},
    {"Sydney to London", 151.2093, -33.8688, -0.1278, 51.5074},
    {"over the pole", 10.0, 89.9, -170.0, 89.9},
    {"a 14 m step on a circuit", 7.0, 50.0, 7.0001, 50.0001},
    {"nearly antipodal", 0.0, 0.5, 179.0, -0.2},
};
} // namespace

TEST(zqGeoMath, GreatCircleDistanceMatchesAnIndependentComputation)
{
    for (const Pair_S& p : kPairs)
    {
        const double ref = static_cast<double>(referenceKm(p.lon1, p.lat1, p.lon2, p.lat2));
        // The cosine form loses digits on short arcs: a millimetre there, 1e-10 relative on long ones.
        EXPECT_NEAR(greatCircleKm(p.lon1, p.lat1, p.lon2, p.lat2), ref, std::max(1e-6, ref * 1e-10))
            << p.what;
        EXPECT_NEAR(geoPointDistanceKm(zqGeoPoint_C(p.lon1, p.lat1), zqGeoPoint_C(p.lon2, p.lat2)),
                    greatCircleKm(p.lon1, p.lat1, p.lon2, p.lat2), 0.0)
            << p.what;
    }
    EXPECT_NEAR(greatCircleKm(0, 0, 1, 0), 111.18957696, 1e-9);
    // Opposite points: the cosine is clamped, the arc is half the circumference.
    EXPECT_NEAR(greatCircleKm(0, 0, 180, 0), 180 * 111.18957696, 1e-8);
    EXPECT_NEAR(greatCircleKm(-90, 0, 90, 0), 180 * 111.18957696, 1e-8);
}

TEST(zqGeoMath, BearingMatchesAnIndependentComputation)
{
    for (const Pair_S& p : kPairs)
    {
        const double b = bearingDeg(p.lon1, p.lat1, p.lon2, p.lat2);
        const double ref = static_cast<double>(referenceBearing(p.lon1, p.lat1, p.lon2, p.lat2));
        // Compared round the circle: 359.9999... and 0 are neighbours.
        EXPECT_NEAR(std::remainder(b - ref, 360.0), 0.0, 1e-9) << p.what;
        EXPECT_GE(b, 0.0) << p.what;
        EXPECT_LT(b, 360.0) << p.what;
    }
    EXPECT_EQ(bearingDeg(0, 0, 1, 0), 90.0);
    EXPECT_EQ(bearingDeg(0, 0, -1, 0), 270.0);
    EXPECT_EQ(bearingDeg(0, 0, 0, -1), 180.0);
    EXPECT_EQ(bearingDeg(0, 0, 0, 1), 0.0);
}

TEST(zqGeoMath, EqualAndInvalidPointsGiveZero)
{
    EXPECT_EQ(greatCircleKm(6.9475, 50.3356, 6.9475, 50.3356), 0.0);
    EXPECT_EQ(bearingDeg(6.9475, 50.3356, 6.9475, 50.3356), 0.0);
    const zqGeoPoint_C unset;
    EXPECT_FALSE(unset.isValid());
    EXPECT_EQ(geoPointDistanceKm(unset, zqGeoPoint_C(1, 1)), 0.0);
    EXPECT_EQ(geoPointDistanceKm(zqGeoPoint_C(1, 1), zqGeoPoint_C(180.5, 1)), 0.0);
    EXPECT_EQ(geoPointDistanceKm(zqGeoPoint_C(1, 1), zqGeoPoint_C(1, -90.01)), 0.0);
    EXPECT_GT(geoPointDistanceKm(zqGeoPoint_C(-180, -90), zqGeoPoint_C(180, 90)), 0.0);
}

TEST(zqGeoMath, SpatialDistanceAddsTheAltitudeDifference)
{
    // 3-4-5: an arc of 3 km (in degrees of the sphere) and 4 units of height.
    const double lat = 3.0 / 111.18957696;
    EXPECT_NEAR(geoPointSpatialDistance(zqGeoPoint_C(0, 0, 10), zqGeoPoint_C(0, lat, 14)), 5.0, 1e-9);
    EXPECT_NEAR(geoPointSpatialDistance(zqGeoPoint_C(), zqGeoPoint_C(0, 0, 2)), 5002.0, 1e-9);
}

TEST(zqGeoMath, PolylineNumbersOfThePublishedExample)
{
    // Points (38.5, -120.2), (40.7, -120.95), (43.252, -126.453) in 1e-5 degrees, as deltas.
    const std::vector<std::pair<int32_t, std::wstring>> cases = {
        {3850000, L"_p~iF"}, {-12020000, L"~ps|U"},  {220000, L"_ulL"}, {-75000, L"nnqC"}, {255200, L"_mqN"},
        {-550300, L"vxq`@"}, {-17998321, L"`~oia@"}, {0, L"?"},         {-1, L"@"},        {1, L"A"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(std::wstring(encodePolylineSigned(value)), text) << value;
    // The last character can be a backslash, which comes out escaped for a script literal.
    EXPECT_EQ(std::wstring(encodePolylineNumber(29)), L"\\\\");
    EXPECT_EQ(std::wstring(encodePolylineNumber(31)), L"^");
    EXPECT_EQ(std::wstring(encodePolylineNumber(32)), L"_@");
}
