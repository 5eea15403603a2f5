/*
 * Two earth models serve different jobs: distances are straight chords between earth-centred
 * points on the WGS-84 ellipsoid, while the ends of a gate line are laid out on a sphere. Crossing
 * tests treat latitude and longitude as flat coordinates: segmentIntersection rejects by boxes,
 * solves for the crossing in doubles, has crossingFitsGrid check that it can be scaled, and
 * decides on integers. simplify marks the curve points to keep through the recursive simplifySpan
 * and can then redraw the dropped ones.
 */
#include "GeoCalc.h"

#include "Beacon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
const double kSemiMajor = 6378137.0;
const double kFlattening = 0.0033528106647474805;
const double kE2 = 2.0 * kFlattening - kFlattening * kFlattening;
const double kHeight = 0.0;
const double kSphereKm = 6371.0;
const double kPi = 3.141592653589793;
const double kGrid = 1e12;

double ecefRadians(double degrees)
{
    return degrees / 360.0 * 2.0 * kPi;
}

// Radius of curvature across the meridian: 6378137 m at the equator, about 6399594 m at the poles.
double primeVerticalRadius(double sinPhi)
{
    return kSemiMajor / std::sqrt(1.0 - kE2 * sinPhi * sinPhi);
}

// True when v lies between the two ends (either order), ends included.
bool within(int64_t v, int64_t end1, int64_t end2)
{
    return end1 < end2 ? (v >= end1 && v <= end2) : (v >= end2 && v <= end1);
}

// One coordinate of the end test: only where the segment's ends differ does it constrain.
bool endTest(int64_t v, int64_t end1, int64_t end2)
{
    // Equal ends would demand an exact match, which rounding in the computed crossing could miss;
    // the other coordinate decides instead.
    return end1 == end2 || within(v, end1, end2);
}
} // namespace

EcefPoint_S ecefPoint(double lat, double lon)
{
    const double phi = ecefRadians(lat);
    const double lambda = ecefRadians(lon);
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double n = primeVerticalRadius(sinPhi);
    EcefPoint_S p;
    p.x = (n + kHeight) * cosPhi * std::cos(lambda);
    p.y = (n + kHeight) * cosPhi * std::sin(lambda);
    p.z = (n * (1.0 - kE2) + kHeight) * sinPhi;
    return p;
}

double ecefChordKm(const EcefPoint_S& p1, const EcefPoint_S& p2)
{
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    const double dz = p2.z - p1.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) / 1000.0;
}

double CGeoCalc::ecefX(double lat, double lon)
{
    const double phi = ecefRadians(lat);
    const double n = primeVerticalRadius(std::sin(phi));
    return (n + kHeight) * std::cos(phi) * std::cos(ecefRadians(lon));
}

double CGeoCalc::ecefY(double lat, double lon)
{
    const double phi = ecefRadians(lat);
    const double n = primeVerticalRadius(std::sin(phi));
    return (n + kHeight) * std::cos(phi) * std::sin(ecefRadians(lon));
}

double CGeoCalc::ecefZ(double lat)
{
    const double phi = ecefRadians(lat);
    const double sinPhi = std::sin(phi);
    return (primeVerticalRadius(sinPhi) * (1.0 - kE2) + kHeight) * sinPhi;
}

double CGeoCalc::ecefDistance(double lat1, double lon1, double lat2, double lon2)
{
    return ecefChordKm(ecefPoint(lat1, lon1), ecefPoint(lat2, lon2));
}

void gateEndPointsSphere(double lat, double lon, double heading, double width, double out[4])
{
    const double phi1 = lat * kPi / 180.0;
    const double lambda1 = lon * kPi / 180.0;
    // Half the width as an angle at the sphere's centre: 20 m gives 0.01 km / 6371 km, about
    // 1.57e-6 radians.
    const double delta = width * 0.5 / 1000.0 / kSphereKm;
    const double bearings[2] = {heading + 90.0, heading - 90.0};
    for (int k = 0; k < 2; ++k)
    {
        const double theta = bearings[k] * kPi / 180.0;
        const double phi2 =
            std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
        // The longitude is not wrapped at 180, so both ends of a gate on the date line stay
        // numerically close.
        const double lambda2 = lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                                    std::cos(delta) - std::sin(phi1) * std::sin(phi2));
        out[2 * k] = phi2 * 180.0 / kPi;
        out[2 * k + 1] = lambda2 * 180.0 / kPi;
    }
}

void CGeoCalc::gateEndPoints(const Beacon_S* beacon, double out[4])
{
    gateEndPointsSphere(beacon->lat, beacon->lon, beacon->heading, static_cast<double>(beacon->width), out);
}

bool crossingFitsGrid(double x, double y, const double xs[4], const double ys[4])
{
    // The grid holds values up to about 9.2e6 degrees. Nearly parallel segments can put the
    // crossing far beyond that (and input from a file may be anything): a crossing outside both
    // segments' extent by more than a degree fails the end test anyway.
    constexpr double kMaxGridDegrees = 9.0e6;
    const double lowX = *std::min_element(xs, xs + 4) - 1.0;
    const double highX = *std::max_element(xs, xs + 4) + 1.0;
    const double lowY = *std::min_element(ys, ys + 4) - 1.0;
    const double highY = *std::max_element(ys, ys + 4) + 1.0;
    return x >= lowX && x <= highX && y >= lowY && y <= highY && lowX >= -kMaxGridDegrees &&
           highX <= kMaxGridDegrees && lowY >= -kMaxGridDegrees && highY <= kMaxGridDegrees;
}

bool segmentIntersection(double a, double b, double c, double d, double e, double f, double g, double h,
                         double out[2])
{
    out[0] = 0.0;
    out[1] = 0.0;

    // Cheap rejection of boxes that cannot overlap; touching boxes pass.
    if (b > d)
    {
        if ((f > b && h > b) || (d > f && d > h))
        {
            return false;
        }
    }
    else if ((b > f && b > h) || (f > d && h > d))
    {
        return false;
    }
    if (a > c)
    {
        if ((e > a && g > a) || (c > e && c > g))
        {
            return false;
        }
    }
    else if ((a > e && a > g) || (e > c && g > c))
    {
        return false;
    }

    // Cross product of the two directions: 0 for parallel segments, overlapping ones included, and
    // for a segment of no length, so a step that stands still is no crossing.
    const double den = (c - a) * (h - f) - (g - e) * (d - b);
    if (den == 0.0)
    {
        return false;
    }
    double x;
    double y;
    if (h - f == 0.0)
    {
        if (d - b == 0.0)
        {
            return false;
        }
        // The second segment has one constant coordinate here, so it gives y directly and x is
        // read off the first; the general branch would divide by h - f = 0.
        y = f;
        x = c + (a - c) * (f - d) / (b - d);
    }
    else
    {
        // y comes from equating both lines, x from the second line at that y. For (0,0)-(2,2) and
        // (0,2)-(2,0), den is -8, y = -8 / -8 = 1 and x = 0 + (1 - 2) * 2 / -2 = 1.
        y = ((e - a) * (h - f) * (d - b) + b * (c - a) * (h - f) - f * (g - e) * (d - b)) / den;
        x = e + (y - f) * (g - e) / (h - f);
    }
    out[0] = x;
    out[1] = y;

    const double xs[4] = {a, c, e, g};
    const double ys[4] = {b, d, f, h};
    if (!crossingFitsGrid(x, y, xs, ys))
    {
        return false;
    }

    // The end test runs on a 1e-12 degree grid so that a step ending exactly on a gate counts.
    const auto grid = [](double v) { return static_cast<int64_t>(v * kGrid); };
    const int64_t ix = grid(x), iy = grid(y);
    const int64_t ia = grid(a), ib = grid(b), ic = grid(c), id = grid(d);
    const int64_t ie = grid(e), iff = grid(f), ig = grid(g), ih = grid(h);
    return endTest(ix, ia, ic) && endTest(iy, ib, id) && endTest(ix, ie, ig) && endTest(iy, iff, ih);
}

double CGeoCalc::pointLineDistance(double a, double b, double c, double d, double e, double f)
{
    const double len = std::sqrt((d - b) * (d - b) + (c - a) * (c - a));
    if (len == 0.0)
    {
        return 0.0;
    }
    // Twice the triangle's area over its base: for the line (0,0)-(3,4) and the point (3,0) this
    // is 12 / 5 = 2.4.
    return std::fabs((c - a) * f - (d - b) * e + a * d - b * c) / len;
}

// The keep flags are set here and in simplifySpan but not cleared, so a flag already true on entry
// keeps its point. Kept points retain their values; with interpolate the dropped ones move onto
// the straight line between their kept neighbours.
void CGeoCalc::simplify(SimplifyPoint_S* points, int count, int rate, int tolerance, bool interpolate)
{
    if (points == nullptr || count <= 0)
    {
        return;
    }
    if (count < 3)
    {
        for (int i = 0; i < count; ++i)
        {
            points[i].keep = true;
        }
        return;
    }
    points[0].keep = true;
    points[count - 1].keep = true;
    simplifySpan(points, 0, count - 1, rate, tolerance);

    if (!interpolate)
    {
        return;
    }
    int k = 0;
    for (int i = 1; i < count; ++i)
    {
        if (!points[i].keep)
        {
            continue;
        }
        const double span = points[i].x - points[k].x;
        // Between kept points (x 0, value 10) and (x 4, value 20), a dropped one at x 1 gets 10 *
        // 1 / 4 + 10 = 12.5.
        for (int j = k + 1; j < i; ++j)
        {
            // Kept points sharing an abscissa give no slope; the dropped ones take the left value.
            points[j].value = span != 0.0
                                  ? (points[i].value - points[k].value) * (points[j].x - points[k].x) / span +
                                        points[k].value
                                  : points[k].value;
        }
        k = i;
    }
}

// Recursive splitting in the manner of Douglas-Peucker: the point farthest from the line between
// the span's ends is kept and divides the span. minSpan stops this early: pieces of at most 65
// index steps at rate 25, or 5 at other rates, are not divided again.
void CGeoCalc::simplifySpan(SimplifyPoint_S* points, int first, int last, int rate, int tolerance)
{
    const int minSpan = rate == 25 ? 65 : 5;
    double maxDist = 0.0;
    int index = first;
    for (int i = first; i < last; ++i)
    {
        const double dist = pointLineDistance(points[first].value, points[first].x, points[last].value,
                                              points[last].x, points[i].value, points[i].x);
        if (dist > maxDist)
        {
            maxDist = dist;
            index = i;
        }
    }
    // With a tolerance of 10 a point must lie more than 2 off the line. index > first also makes
    // both halves shorter than the span, so the recursion ends.
    if (maxDist * 5.0 > tolerance && index > first)
    {
        points[index].keep = true;
        if (index - first > minSpan)
        {
            simplifySpan(points, first, index, rate, tolerance);
        }
        if (last - index > minSpan)
        {
            simplifySpan(points, index, last, rate, tolerance);
        }
    }
}
