#pragma once
// A geographic quadrilateral (four corners) with its bounding box (min and max: the lowest and
// highest lon and lat of the corners). All six points unset (-5000) by default, which stands
// for "no area". An axis-aligned box keeps its corners in the order (low lon, low lat),
// (low lon, high lat), (high lon, high lat), (high lon, low lat).

#include "zqGeoPoint.h"

class zqGeoBox_C
{
public:
    zqGeoBox_C() = default;
    zqGeoBox_C(double lon0, double lat0, double lon1, double lat1, double lon2, double lat2, double lon3,
               double lat3);
    zqGeoBox_C(const zqGeoPoint_C& c0, const zqGeoPoint_C& c1, const zqGeoPoint_C& c2,
               const zqGeoPoint_C& c3);
    // From two opposite corners.
    zqGeoBox_C(const zqGeoPoint_C& p1, const zqGeoPoint_C& p2);

    // The corners as given; min and max computed over them.
    void setCorners(double lon0, double lat0, double lon1, double lat1, double lon2, double lat2, double lon3,
                    double lat3);
    void setCornerPoints(const zqGeoPoint_C& c0, const zqGeoPoint_C& c1, const zqGeoPoint_C& c2,
                         const zqGeoPoint_C& c3);
    // The axis-aligned box of two opposite corners, put in order.
    void setRange(double lon1, double lat1, double lon2, double lat2);

    // min and max valid and apart on both axes.
    bool isValid() const;
    // min and max valid and equal.
    bool isPoint() const;
    // With exact the quadrilateral itself, else its bounding box.
    bool contains(const zqGeoPoint_C& point, bool exact) const;
    // Without exact, the bounding box with its border included.
    bool containsLonLat(double lon, double lat, bool exact) const;
    // Even-odd crossing test over the four corners as a closed polygon.
    bool containsExact(const zqGeoPoint_C& point) const;
    // Both valid, bounding boxes overlapping or touching on both axes.
    bool intersects(const zqGeoBox_C& other) const;
    // Grows the box to include the position (an empty box becomes that position); true when
    // it changed.
    bool extend(double lon, double lat);
    // An invalid other box adds nothing.
    bool extendBox(const zqGeoBox_C& other);

    zqGeoPoint_C corners[4];
    zqGeoPoint_C min;
    zqGeoPoint_C max;

private:
    void computeBounds();
    void setLowLon(double lon);
    void setHighLon(double lon);
    void setLowLat(double lat);
    void setHighLat(double lat);
};
