#pragma once
// A geographic position in degrees (lon is x, lat is y). -5000 in every coordinate marks a
// point that was never set, which also makes it invalid.

class zqGeoPoint_C
{
public:
    static constexpr double kUnset = -5000.0;

    zqGeoPoint_C() = default;
    zqGeoPoint_C(double lonDeg, double latDeg, double altitude = kUnset)
        : lon(lonDeg), lat(latDeg), alt(altitude)
    {}

    // The altitude plays no part.
    bool isValid() const { return lon >= -180.0 && lon <= 180.0 && lat >= -90.0 && lat <= 90.0; }

    double lon = kUnset;
    double lat = kUnset;
    double alt = kUnset;
};
