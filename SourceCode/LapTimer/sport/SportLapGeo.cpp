/*
 * Interpolates a track between its recorded GPS points: when and where a segment cuts a gate line
 * or a speed is passed, and how far the way along the points is. SportPtChain_S::readLine has to
 * run first, because a SportWp_S is just an index into that chain. gateCrossingTime takes the
 * point from gateCrossing and splits the step's time by chord lengths, while timesAtDistance joins
 * alongTrackKm with timeAtSpeedRising.
 */
#include "SportLapGeo.h"

#include "SportLapPoint.h"

#include "GeoCalc.h"

#include "hxlLine.h"
#include "hxlWayPoint.h"

#include <algorithm>
#include <cmath>

namespace
{
int64_t fixedPoint(double v)
{
    // int64_t ends near 9.2e18, so values up to about 9.2 million fit; casting a larger double is
    // undefined, which is why gateCrossing asks crossingFitsGrid first.
    return static_cast<int64_t>(v * 1e12);
}

// Ends included, in either order.
bool between(int64_t v, int64_t a, int64_t b)
{
    return a < b ? (v >= a && v <= b) : (v >= b && v <= a);
}

double chord(const SportPt_S& a, const SportPt_S& b)
{
    return ecefChordKm(a.lon, a.lat, b.lon, b.lat);
}

double chord(const SportLatLon_S& a, const SportPt_S& b)
{
    return ecefChordKm(a.lon, a.lat, b.lon, b.lat);
}

int64_t truncated(double v)
{
    return static_cast<int64_t>(v);
}
} // namespace

// The old points go before the null test, so a null line leaves an empty chain. A SportWp_S taken
// before a second read keeps its index and then refers to whatever point now sits there.
void SportPtChain_S::readLine(hxlLine_C* fromLine)
{
    line = fromLine;
    pts.clear();
    if (!line)
        return;
    hxlWayPoint_C* last = line->getLastWayPoint();
    for (hxlWayPoint_C* wp = line->getFirstWayPoint(); wp; wp = wp->nextPoint())
    {
        SportPt_S p;
        p.wp = wp;
        p.lon = wp->getLongitude();
        p.lat = wp->getLatitude();
        uint32_t high = 0, low = 0;
        double speed = 0;
        p.hasGps = wp->getGpsLog(&high, &low, &speed);
        if (p.hasGps)
        {
            p.time = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
            p.speed = speed;
        }
        pts.push_back(p);
        if (wp == last)
            break;
    }
}

bool gateCrossing(double gx1, double gy1, double gx2, double gy2, double sx1, double sy1, double sx2,
                  double sy2, double* x, double* y)
{
    *x = 0;
    *y = 0;
    if (gx1 > gx2)
    {
        if ((sx1 > gx1 && sx2 > gx1) || (sx1 < gx2 && sx2 < gx2))
            return false;
    }
    else if ((sx1 < gx1 && sx2 < gx1) || (sx1 > gx2 && sx2 > gx2))
        return false;
    if (gy1 > gy2)
    {
        if ((sy1 > gy1 && sy2 > gy1) || (sy1 < gy2 && sy2 < gy2))
            return false;
    }
    else if ((sy1 < gy1 && sy2 < gy1) || (sy1 > gy2 && sy2 > gy2))
        return false;

    const double sdx = sx2 - sx1, sdy = sy2 - sy1, gdx = gx2 - gx1, gdy = gy2 - gy1;
    const double m = sdx * gdy - sdy * gdx;
    // Zero for parallel lines and for a gate or segment without length; x and y stay 0 then.
    if (m == 0)
        return false;
    double cx = 0, cy = 0;
    // Gate (0,0)-(0,2) and segment (-1,0)-(1,2) give m = 4, cx = 0 and cy = 1. A vertical segment
    // would divide by zero here, so its cy comes from the gate line instead.
    if (sdx != 0)
    {
        cx = (sdx * gdx * (sy1 - gy1) + gdy * gx1 * sdx - sdy * sx1 * gdx) / m;
        cy = (cx - sx1) * sdy / sdx + sy1;
    }
    else
    {
        if (gdx == 0)
            return false;
        cx = sx1;
        cy = gy2 + (gy1 - gy2) * (sx1 - gx2) / (gx1 - gx2);
    }
    *x = cx;
    *y = cy;

    // What the fixed point cannot hold is decided before anything is scaled.
    const double xs[4] = {gx1, gx2, sx1, sx2};
    const double ys[4] = {gy1, gy2, sy1, sy2};
    if (!crossingFitsGrid(cx, cy, xs, ys))
        return false;

    const int64_t ix = fixedPoint(cx), iy = fixedPoint(cy);
    const int64_t g1x = fixedPoint(gx1), g2x = fixedPoint(gx2), g1y = fixedPoint(gy1), g2y = fixedPoint(gy2);
    const int64_t s1x = fixedPoint(sx1), s2x = fixedPoint(sx2), s1y = fixedPoint(sy1), s2y = fixedPoint(sy2);
    // Overlapping boxes do not prove a hit, so the crossing must also lie within both lines. An
    // axis on which both ends share a grid value is skipped, since rounding could put the crossing
    // one step beside it and lose a real hit.
    if (g1x != g2x && !between(ix, g1x, g2x))
        return false;
    if (g1y != g2y && !between(iy, g1y, g2y))
        return false;
    if (s1x != s2x && !between(ix, s1x, s2x))
        return false;
    if (s1y != s2y && !between(iy, s1y, s2y))
        return false;
    return true;
}

double ecefChordKm(double lon1, double lat1, double lon2, double lat2)
{
    const double e2 = 0.0066943799901413165;
    const double phi1 = lat1 / 360 * 2 * 3.141592654, lam1 = lon1 / 360 * 2 * 3.141592654;
    const double phi2 = lat2 / 360 * 2 * 3.141592654, lam2 = lon2 / 360 * 2 * 3.141592654;
    const double s1 = std::sin(phi1), s2 = std::sin(phi2);
    const double n1 = 6378137.0 / std::sqrt(1 - e2 * s1 * s1);
    const double n2 = 6378137.0 / std::sqrt(1 - e2 * s2 * s2);
    const double sr = std::sin(0.9933056200098587);
    // Both points use this one radius, taken at a fixed latitude, for z, while x and y use the
    // radius at their own latitude. Height is left out.
    const double r = 6378137.0 / std::sqrt(1 - e2 * sr * sr);
    const double x1 = n1 * std::cos(phi1) * std::cos(lam1), y1 = n1 * std::cos(phi1) * std::sin(lam1),
                 z1 = r * s1;
    const double x2 = n2 * std::cos(phi2) * std::cos(lam2), y2 = n2 * std::cos(phi2) * std::sin(lam2),
                 z2 = r * s2;
    const double dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
    return std::sqrt(dx * dx + dy * dy + dz * dz) / 1000;
}

double alongTrackKm(SportWp_S a, SportWp_S b)
{
    if (!a || !b || a == b)
        return 0;
    double sum = 0;
    for (SportWp_S k = a; k;)
    {
        const SportWp_S n = k.next();
        if (!n)
            break;
        sum += chord(k.pt(), n.pt());
        if (n == b)
            break;
        k = n;
    }
    return sum;
}

double alongTrackBetweenKm(SportLatLon_S p, SportWp_S a, SportLatLon_S q, SportWp_S b)
{
    if (!a || !b || a == b)
        return 0;
    const SportWp_S n = a.next();
    if (!n)
        return 0;
    if (n == b)
        return std::min(chord(a.pt(), b.pt()), ecefChordKm(a.pt().lon, a.pt().lat, q.lon, q.lat));
    double sum = chord(p, n.pt());
    for (SportWp_S k = n;;)
    {
        const SportWp_S next = k.next();
        if (!next)
            return sum;
        // The last leg counts up to q but no further than b: with 0.010 km from k to b and q 0.004
        // km from k, 0.004 is added.
        if (next == b)
            return sum + std::min(chord(k.pt(), b.pt()), ecefChordKm(k.pt().lon, k.pt().lat, q.lon, q.lat));
        sum += chord(k.pt(), next.pt());
        k = next;
    }
}

int64_t gateCrossingTime(SportWp_S w, const CSportLapPoint& gate, double diffLat, double diffLon)
{
    if (!w)
        return 0;
    const int64_t t = w.pt().time;
    const SportWp_S n = w.next();
    if (!n)
        return t;
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
    gate.getGateEnds(lat1, lon1, lat2, lon2);
    lat1 -= diffLat;
    lat2 -= diffLat;
    lon1 -= diffLon;
    lon2 -= diffLon;
    double x = 0, y = 0;
    if (!gateCrossing(lon1, lat1, lon2, lat2, w.pt().lon, w.pt().lat, n.pt().lon, n.pt().lat, &x, &y))
        return t;
    const SportLatLon_S c{y, x};
    const double d1 = chord(c, w.pt()), d2 = chord(c, n.pt()), d = chord(w.pt(), n.pt());
    const int64_t dt = n.pt().time - t;
    // A zero-length step cannot be crossed, but a chord may still come out 0 for points a
    // hair apart: the division is left out then.
    if (dt <= 0 || d1 + d2 <= 0 || d <= 0)
        return t;
    // The share is measured from the farther end. With dt = 1000 and d = 4, d1 = 3 gives t + 750,
    // while d1 = 1 and d2 = 3 give the next point's time less 750.
    if (d1 > d2)
        return t + truncated(static_cast<double>(dt) * d1 / d);
    return n.pt().time - truncated(static_cast<double>(dt) * d2 / d);
}

int64_t timeAtSpeedFalling(SportWp_S w, double v)
{
    if (!w)
        return 0;
    if (v == 0)
        v = 1.5;
    const int64_t t = w.pt().time;
    const double s = w.pt().speed;
    // Picks the neighbour that can bracket v on a falling curve: the next point while w is still
    // faster, else the previous one. From 10 km/h at t to 6 at t + 100, v = 7 gives t + 75 from
    // either point.
    const SportWp_S p = s > v ? w.next() : w.prev();
    if (!p)
        return t;
    const int64_t t2 = p.pt().time;
    const double s2 = p.pt().speed;
    if (s2 == s)
        return t;
    if (s >= v && v >= s2 && t2 >= t)
        return t + truncated(static_cast<double>(t2 - t) * (v - s) / (s2 - s));
    if (s <= v && v <= s2 && t >= t2)
        return t - truncated(static_cast<double>(t - t2) * (s - v) / (s - s2));
    return t;
}

int64_t timeAtSpeedRising(SportWp_S w, double v, int kind)
{
    if (!w)
        return 0;
    const int64_t t = w.pt().time;
    const double s = w.pt().speed;
    if (v != 0)
    {
        const SportWp_S p = v < s ? w.prev() : w.next();
        if (!p)
            return t;
        const int64_t t2 = p.pt().time;
        const double s2 = p.pt().speed;
        if (s2 == s)
            return t;
        if (s >= v && v >= s2 && t >= t2)
            return t - truncated(static_cast<double>(t - t2) * (s - v) / (s - s2));
        if (s <= v && v <= s2 && t2 >= t)
            return t + truncated(static_cast<double>(t2 - t) * (v - s) / (s2 - s));
        return t;
    }
    // For a standing start the speeds of the next two points are extended back to 0: 5 and 15 km/h
    // taken 100 apart give 50 before the first of them. Kinds 1 and 2, or a speed of 0.5 and more,
    // keep the time of w.
    if (kind != 1 && kind != 2 && s < 0.5)
    {
        const SportWp_S p = w.next();
        const SportWp_S q = p ? p.next() : SportWp_S{};
        if (p && q)
        {
            const double sp = p.pt().speed, sq = q.pt().speed;
            if (sq > sp && sp > s)
                return p.pt().time -
                       truncated(static_cast<double>(q.pt().time - p.pt().time) * sp / (sq - sp));
        }
    }
    return t;
}

namespace
{
SportLatLon_S positionAtSpeed(SportWp_S w, double v, bool rising)
{
    if (!w)
        return {};
    SportLatLon_S r{w.pt().lat, w.pt().lon};
    if (rising && v == 0)
        return r;
    const double s = w.pt().speed;
    const SportWp_S p = (rising ? v < s : v > s) ? w.prev() : w.next();
    if (!p)
        return r;
    const double s2 = p.pt().speed;
    double a = 0, b = 0;
    if (s >= v && v >= s2)
    {
        a = v - s2;
        b = s - v;
    }
    else if (s <= v && v <= s2)
    {
        a = s2 - v;
        b = v - s;
    }
    else
        return r;
    if (a + b == 0)
        return r;
    // Each position is weighted by the other point's speed gap, so the nearer speed counts more.
    // With 10 km/h at w, 6 at p and v = 7, a is 1 and b is 3: a quarter of w, three quarters of p.
    r.lat = (b * p.pt().lat + a * w.pt().lat) / (a + b);
    r.lon = (b * p.pt().lon + a * w.pt().lon) / (a + b);
    return r;
}
} // namespace

SportLatLon_S positionAtSpeedRising(SportWp_S w, double threshold)
{
    return positionAtSpeed(w, threshold, true);
}

SportLatLon_S positionAtSpeedFalling(SportWp_S w, double threshold)
{
    // A target of 0 becomes the same 1.5 that timeAtSpeedFalling puts in its place.
    return positionAtSpeed(w, std::max(threshold, 1.5), false);
}

TimeRange_S timesAtDistance(SportWp_S start, double distance, SportWp_S end)
{
    TimeRange_S r;
    const SportWp_S before = end ? end.prev() : SportWp_S{};
    if (!start || !end || !before)
        return r;
    const double dP = alongTrackKm(start, before);
    const double dE = alongTrackKm(start, end);
    // The distance must fall on the leg that ends at end; otherwise the range keeps its defaults.
    if (distance < dP || distance > dE)
        return r;
    const int64_t te = end.pt().time, tp = before.pt().time;
    // Counts back from end: dP = 0.25, dE = 0.5, distance = 0.375 and 100 between the times give
    // te - 50.
    r.end = dE == dP ? te : te - truncated(static_cast<double>(te - tp) * (dE - distance) / (dE - dP));
    r.start = timeAtSpeedRising(start, 0, 0);
    return r;
}
