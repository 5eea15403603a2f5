#pragma once
// Great-circle distance and initial bearing on a sphere of about 6370.69 km, and the number
// encoding of encoded polylines.

#include <cstdint>

class zqGeoPoint_C;

constexpr double kGeoPi = 3.141592653589793;

inline double degToRad(double deg)
{
    return deg * kGeoPi / 180.0;
}

inline double radToDeg(double rad)
{
    return rad * 180.0 / kGeoPi;
}

// Kilometres between two positions given in degrees; exactly 0 for equal positions.
double greatCircleKm(double lon1, double lat1, double lon2, double lat2);
// 0 when either point is invalid.
double geoPointDistanceKm(const zqGeoPoint_C& p1, const zqGeoPoint_C& p2);
// The great-circle distance combined with the altitude difference, which enters unscaled
// (its unit is the caller's).
double geoPointSpatialDistance(const zqGeoPoint_C& p1, const zqGeoPoint_C& p2);
// Initial bearing from the first position to the second, 0 up to (not including) 360 degrees.
double bearingDeg(double lon1, double lat1, double lon2, double lat2);

// The characters of one encoded-polyline number, escaped for a script literal. The text lives
// until the next call on the same thread.
const wchar_t* encodePolylineNumber(uint32_t value);
// The zig-zag form of a signed value (negative values inverted), then encodePolylineNumber.
const wchar_t* encodePolylineSigned(int32_t value);
