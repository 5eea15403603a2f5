/*
 * Holds a lon/lat quadrilateral as four corners plus the bounding box around them, and answers
 * validity, containment and overlap questions. Setting all corners ends in computeBounds, so min
 * and max follow the corners. The one-sided setters instead write one bound and the two corners on
 * that side together, which relies on the corner order that setRange produces. Plain tests read
 * only min and max, while containsExact walks the corners. Growth goes through extend, which
 * extendBox calls with both ends of the other box.
 */
#include "zqGeoBox.h"

#include <algorithm>

zqGeoBox_C::zqGeoBox_C(double lon0, double lat0, double lon1, double lat1, double lon2, double lat2,
                       double lon3, double lat3)
{
    setCorners(lon0, lat0, lon1, lat1, lon2, lat2, lon3, lat3);
}

zqGeoBox_C::zqGeoBox_C(const zqGeoPoint_C& c0, const zqGeoPoint_C& c1, const zqGeoPoint_C& c2,
                       const zqGeoPoint_C& c3)
{
    setCornerPoints(c0, c1, c2, c3);
}

zqGeoBox_C::zqGeoBox_C(const zqGeoPoint_C& p1, const zqGeoPoint_C& p2)
{
    setRange(p1.lon, p1.lat, p2.lon, p2.lat);
}

void zqGeoBox_C::setCorners(double lon0, double lat0, double lon1, double lat1, double lon2, double lat2,
                            double lon3, double lat3)
{
    const double lons[4] = {lon0, lon1, lon2, lon3};
    const double lats[4] = {lat0, lat1, lat2, lat3};
    for (int i = 0; i < 4; ++i)
    {
        corners[i].lon = lons[i];
        corners[i].lat = lats[i];
    }
    computeBounds();
}

void zqGeoBox_C::setCornerPoints(const zqGeoPoint_C& c0, const zqGeoPoint_C& c1, const zqGeoPoint_C& c2,
                                 const zqGeoPoint_C& c3)
{
    corners[0] = c0;
    corners[1] = c1;
    corners[2] = c2;
    corners[3] = c3;
    computeBounds();
}

void zqGeoBox_C::computeBounds()
{
    // The bounds start from corner 0, not from their old values: a leftover -5000 would win every
    // minimum. Altitudes of min and max are left alone.
    min.lon = max.lon = corners[0].lon;
    min.lat = max.lat = corners[0].lat;
    for (int i = 1; i < 4; ++i)
    {
        min.lon = std::min(min.lon, corners[i].lon);
        max.lon = std::max(max.lon, corners[i].lon);
        min.lat = std::min(min.lat, corners[i].lat);
        max.lat = std::max(max.lat, corners[i].lat);
    }
}

void zqGeoBox_C::setRange(double lon1, double lat1, double lon2, double lat2)
{
    if (lon1 > lon2)
        std::swap(lon1, lon2);
    if (lat1 > lat2)
        std::swap(lat1, lat2);
    // The one-sided setters count on this order: corners 0 and 1 share the low lon, 0 and 3 the
    // low lat. setRange(10, 50, 5, 40) gives (5, 40), (5, 50), (10, 50), (10, 40).
    setCorners(lon1, lat1, lon1, lat2, lon2, lat2, lon2, lat1);
}

bool zqGeoBox_C::isValid() const
{
    // A box with no width or no height is not valid. If only one of the two is zero it is not a
    // point either.
    return min.isValid() && max.isValid() && min.lon != max.lon && min.lat != max.lat;
}

bool zqGeoBox_C::isPoint() const
{
    return min.isValid() && max.isValid() && min.lon == max.lon && min.lat == max.lat;
}

bool zqGeoBox_C::contains(const zqGeoPoint_C& point, bool exact) const
{
    if (exact)
        return containsExact(point);
    return containsLonLat(point.lon, point.lat, false);
}

bool zqGeoBox_C::containsLonLat(double lon, double lat, bool exact) const
{
    if (exact)
        return containsExact(zqGeoPoint_C(lon, lat));
    return min.lon <= lon && lon <= max.lon && min.lat <= lat && lat <= max.lat;
}

bool zqGeoBox_C::containsExact(const zqGeoPoint_C& point) const
{
    int crossings = 0;
    for (int i = 0; i < 4; ++i)
    {
        const zqGeoPoint_C& p1 = corners[i];
        const zqGeoPoint_C& p2 = corners[(i + 1) % 4];
        // Counts edges met going towards higher lon. The lat range excludes its lower end and
        // includes its upper one, so a corner shared by two edges is not counted twice, and a
        // horizontal edge drops out before the division. In the box 0 to 10 on both axes, (5, 5)
        // meets only the edge at lon 10: one crossing, inside.
        if (point.lat <= std::min(p1.lat, p2.lat) || point.lat > std::max(p1.lat, p2.lat))
            continue;
        if (point.lon > std::max(p1.lon, p2.lon) || p1.lat == p2.lat)
            continue;
        if (p1.lon == p2.lon ||
            point.lon <= (point.lat - p1.lat) * (p2.lon - p1.lon) / (p2.lat - p1.lat) + p1.lon)
            ++crossings;
    }
    return crossings % 2 == 1;
}

bool zqGeoBox_C::intersects(const zqGeoBox_C& other) const
{
    if (!isValid() || !other.isValid())
        return false;
    return min.lon <= other.max.lon && other.min.lon <= max.lon && min.lat <= other.max.lat &&
           other.min.lat <= max.lat;
}

void zqGeoBox_C::setLowLon(double lon)
{
    min.lon = corners[0].lon = corners[1].lon = lon;
}

void zqGeoBox_C::setHighLon(double lon)
{
    max.lon = corners[2].lon = corners[3].lon = lon;
}

void zqGeoBox_C::setLowLat(double lat)
{
    min.lat = corners[0].lat = corners[3].lat = lat;
}

void zqGeoBox_C::setHighLat(double lat)
{
    max.lat = corners[1].lat = corners[2].lat = lat;
}

bool zqGeoBox_C::extend(double lon, double lat)
{
    // With max unset nothing is known yet, so the box collapses onto the position.
    if (!max.isValid())
    {
        setRange(lon, lat, lon, lat);
        return true;
    }
    if (!min.isValid())
    {
        // Only the upper end is known: a value above it pushes it down into the lower end.
        const double oldMaxLon = max.lon;
        const double oldMaxLat = max.lat;
        // The axes are decided separately: with max (10, 50), adding (12, 40) gives min (10, 40)
        // and max (12, 50).
        if (lon > oldMaxLon)
        {
            setLowLon(oldMaxLon);
            setHighLon(lon);
        }
        else
        {
            setLowLon(lon);
        }
        if (lat > oldMaxLat)
        {
            setLowLat(oldMaxLat);
            setHighLat(lat);
        }
        else
        {
            setLowLat(lat);
        }
        return true;
    }
    bool changed = false;
    if (lon < min.lon)
    {
        setLowLon(lon);
        changed = true;
    }
    else if (lon > max.lon)
    {
        setHighLon(lon);
        changed = true;
    }
    if (lat < min.lat)
    {
        setLowLat(lat);
        changed = true;
    }
    else if (lat > max.lat)
    {
        setHighLat(lat);
        changed = true;
    }
    return changed;
}

bool zqGeoBox_C::extendBox(const zqGeoBox_C& other)
{
    if (!other.isValid())
        return false;
    // Both calls are made before the results are combined; joined directly by ||, a change through
    // the first end would skip the second.
    const bool byMin = extend(other.min.lon, other.min.lat);
    const bool byMax = extend(other.max.lon, other.max.lat);
    return byMin || byMax;
}
