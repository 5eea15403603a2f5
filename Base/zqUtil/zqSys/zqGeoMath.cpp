/*
 * Works out distances and initial bearings by spherical trigonometry and writes integers as
 * polyline text. The point functions unpack their coordinates into greatCircleKm, and
 * encodePolylineSigned maps its value to an unsigned one for encodePolylineNumber.
 */
#include "zqGeoMath.h"

#include "zqGeoPoint.h"
#include "zqString.h"

#include <algorithm>
#include <cmath>

double greatCircleKm(double lon1, double lat1, double lon2, double lat2)
{
    if (lon1 == lon2 && lat1 == lat2)
        return 0.0;
    const double phi1 = degToRad(lat1);
    const double phi2 = degToRad(lat2);
    double c =
        std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(degToRad(lon1 - lon2));
    // Rounding can push the cosine just past 1 for very close positions, and acos would then
    // return NaN.
    c = std::clamp(c, -1.0, 1.0);
    // Nautical miles per degree, statute miles per nautical mile, kilometres per statute mile.
    return radToDeg(std::acos(c)) * 60.0 * 1.1515 * 1.609344;
}

double geoPointDistanceKm(const zqGeoPoint_C& p1, const zqGeoPoint_C& p2)
{
    if (!p1.isValid() || !p2.isValid())
        return 0.0;
    return greatCircleKm(p1.lon, p1.lat, p2.lon, p2.lat);
}

double geoPointSpatialDistance(const zqGeoPoint_C& p1, const zqGeoPoint_C& p2)
{
    const double flat = geoPointDistanceKm(p1, p2);
    const double rise = p2.alt - p1.alt;
    return std::sqrt(flat * flat + rise * rise);
}

double bearingDeg(double lon1, double lat1, double lon2, double lat2)
{
    if (lon1 == lon2 && lat1 == lat2)
        return 0.0;
    const double d = degToRad(lon2 - lon1);
    const double phi1 = degToRad(lat1);
    const double phi2 = degToRad(lat2);
    const double b =
        std::atan2(std::sin(d) * std::cos(phi2),
                   std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(d));
    if (b == 0.0)
        return 0.0;
    // atan2 gives -180 to 180 degrees: -90 becomes 270, while 90 goes to 450 and back to 90.
    return std::fmod(radToDeg(b) + 360.0, 360.0);
}

const wchar_t* encodePolylineNumber(uint32_t value)
{
    thread_local zqString_C text;
    text.clear();
    // The lowest five bits go first: 100 gives 4 + 95 = 99 (c), then 3 + 63 = 66 (B).
    while (value >= 32)
    {
        // Five bits with the continuation bit 32, offset by 63 into printable characters.
        text.appendChar(static_cast<wchar_t>((value & 31) + 95));
        value >>= 5;
    }
    text.appendChar(static_cast<wchar_t>(value + 63));
    // A final group of 29 yields character 92, the backslash, so the text can need escaping.
    text.escapeForScript();
    return text.c_str();
}

const wchar_t* encodePolylineSigned(int32_t value)
{
    // Unsigned arithmetic: shifting a negative value is not portable.
    uint32_t zigzag = static_cast<uint32_t>(value) << 1;
    // The sign ends up in the lowest bit: 1 becomes 2, -1 becomes 1 and -2 becomes 3.
    if (value < 0)
        zigzag = ~zigzag;
    return encodePolylineNumber(zigzag);
}
