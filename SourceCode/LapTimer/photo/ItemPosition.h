#pragma once
// The place a photo or media item stands at: degrees (south and west negative) and metres.

struct ItemPosition_S
{
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    bool known = false;

    void set(double lat, double lon, double alt)
    {
        latitude = lat;
        longitude = lon;
        altitude = alt;
        known = true;
    }
    // Copies the position out (whatever it holds); whether one is known.
    bool get(double* lat, double* lon, double* alt) const
    {
        *lat = latitude;
        *lon = longitude;
        *alt = altitude;
        return known;
    }
};
