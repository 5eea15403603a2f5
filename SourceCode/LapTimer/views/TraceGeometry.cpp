/*
 * Works out the numbers behind the trace and the G-force plot: per-point records from way points,
 * pixel hit tests, a lap's state at a time or distance, and the texts and headings of gates. The
 * functions keep no state between calls, and what they find goes back through return values and
 * out parameters. prepareOwnPoints fills records of the type that traceSampleLapAt searches. That
 * search steps forward through a lap, so it relies on time and distance not falling from one point
 * to the next.
 */
#include "TraceGeometry.h"

#include "BeaconLines.h"
#include "GeoCalc.h"
#include "LocaleScopeC.h"
#include "zqGeoMath.h"

#include <cmath>
#include <cstdio>

namespace
{
// The cast comes before the multiplication, so the product is formed in 64 bits whatever the width
// of time.
int64_t stampMs(const WayPoint_S& p)
{
    return static_cast<int64_t>(p.time) * 1000 + p.ms;
}
} // namespace

namespace
{
// Takes the mean speeds of the legs p-k and k-n, turns km/h into m/s and gets the length of their
// vector difference by the law of cosines. Two legs at 36 km/h with a right-angled turn, 1 s from
// p to k: a = b = 10, sq = 200, dv = 14.14 m/s, so about 1.44 g.
double gForceOf(const WayPoint_S& p, const WayPoint_S& k, const WayPoint_S& n, double thetaIn,
                double thetaOut)
{
    const int64_t dt = stampMs(k) - stampMs(p);
    // Two points with one time stamp (or a clock step back) carry no acceleration.
    if (dt <= 0)
        return 0;
    // The difference needs no reduction to a range, since it is used only in a cosine: bearings
    // 350 and 10 give -340, which counts the same as 20.
    const double dTheta = thetaOut - thetaIn;
    const double a = (p.speed + k.speed) / 2 * 1000 / 3600;
    const double b = (k.speed + n.speed) / 2 * 1000 / 3600;
    const double sq = a * a + b * b - 2 * a * b * std::cos(dTheta * kGeoPi / 180);
    // For equal speeds and no turn, rounding can leave sq a hair below zero, and the root would
    // then be NaN.
    const double dv = sq > 0 ? std::sqrt(sq) : 0;
    return dv / (static_cast<double>(dt) / 1000) / 9.80665;
}
} // namespace

double traceGForce(const WayPoint_S& p, const WayPoint_S& k, const WayPoint_S& n)
{
    return gForceOf(p, k, n, bearingDeg(p.lon, p.lat, k.lon, k.lat), bearingDeg(k.lon, k.lat, n.lon, n.lat));
}

void prepareOwnPoints(const WayPoint_S* points, int count, int sessId, std::vector<ChannelPoint_S>* out,
                      double box[4], std::vector<double>* bearings)
{
    // Both vectors are sized before the early return, so null points with a positive count still
    // leave count default records and zero bearings.
    out->assign(static_cast<size_t>(count > 0 ? count : 0), ChannelPoint_S{});
    std::vector<double> local;
    std::vector<double>& b = bearings ? *bearings : local;
    b.assign(static_cast<size_t>(count > 0 ? count : 0), 0.0);
    if (!points || count <= 0)
        return;
    // Each bearing serves twice: into a point and out of the one before it.
    for (int k = 1; k < count; ++k)
        b[static_cast<size_t>(k)] =
            bearingDeg(points[k - 1].lon, points[k - 1].lat, points[k].lon, points[k].lat);
    const WayPoint_S& first = points[0];
    for (int k = 0; k < count; ++k)
    {
        const WayPoint_S& pt = points[k];
        // The box is only widened, so the caller has to seed it and may run several slots into one
        // box. Minimum and maximum are tested separately because one point can set both.
        if (pt.lat < box[0])
            box[0] = pt.lat;
        if (pt.lat > box[1])
            box[1] = pt.lat;
        if (pt.lon < box[2])
            box[2] = pt.lon;
        if (pt.lon > box[3])
            box[3] = pt.lon;
        ChannelPoint_S& c = (*out)[static_cast<size_t>(k)];
        c.time = stampMs(pt) - stampMs(first);
        c.distance = (pt.distance - first.distance) * 1000;
        c.sessId = sessId;
        // The record refers to the caller's way point instead of holding a copy, so the points
        // array must outlive the records and must not be reallocated.
        c.point = const_cast<WayPoint_S*>(&pt);
        // The last point has no leg after it and takes over the value of the one before, which
        // this loop has already filled. With two points both therefore get 0.
        if (k == 0)
            c.accel = 0;
        else if (k == count - 1)
            c.accel = (*out)[static_cast<size_t>(k - 1)].accel;
        else
            c.accel = gForceOf(points[k - 1], pt, points[k + 1], b[static_cast<size_t>(k)],
                               b[static_cast<size_t>(k + 1)]);
    }
}

bool traceHitTestPoint(const TraceScreen_S* slots, int slotCount, int x, int y, int* slot, int* index)
{
    // Larger than any squared distance the box below lets through (at most 5 * 5 + 5 * 5 = 50), so
    // the first point inside it is always taken.
    int64_t best = 10000;
    bool found = false;
    for (int s = 0; s < slotCount; ++s)
    {
        for (int i = 0; i < slots[s].count; ++i)
        {
            const CanvasPoint_S& p = slots[s].points[i];
            if (p.x < x - 5 || p.x >= x + 5 || p.y < y - 5 || p.y >= y + 5)
                continue;
            const int64_t dx = p.x - x, dy = p.y - y;
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 <= best)
            {
                best = d2;
                *slot = s;
                *index = i;
                found = true;
            }
        }
    }
    return found;
}

// True means only that the pixel is in the widened box; the distance can still be large. For a
// gate from (0,0) to (100,100), the pixel (100,0) passes with a distance of 70.7.
bool traceGateDistance(int x, int y, int x1, int y1, int x2, int y2, double* distance)
{
    if (x < std::min(x1, x2) - 3 || x > std::max(x1, x2) + 3 || y < std::min(y1, y2) - 3 ||
        y > std::max(y1, y2) + 3)
        return false;
    const double l2 = static_cast<double>(x2 - x1) * (x2 - x1) + static_cast<double>(y2 - y1) * (y2 - y1);
    // t is the foot of the perpendicular as a fraction of the gate. It stays -1 for a gate of no
    // length, which avoids dividing by zero and leads to the distance from the ends.
    double t = -1;
    if (l2 > 0)
        t = (static_cast<double>(x - x1) * (x2 - x1) + static_cast<double>(y - y1) * (y2 - y1)) / l2;
    if (t >= 0 && t <= 1)
        *distance =
            std::fabs(static_cast<double>(y1 - y) * (x2 - x1) - static_cast<double>(x1 - x) * (y2 - y1)) /
            std::sqrt(l2);
    else
        *distance = std::min(std::hypot(x - x1, y - y1), std::hypot(x - x2, y - y2));
    return true;
}

namespace
{
double offsetOf(const ChannelPoint_S& c, bool byDistance)
{
    return byDistance ? c.distance : static_cast<double>(c.time);
}

// A record without a way point gives latitude and longitude 0, the mark for no position.
void samplePoint(CursorSample_S& out, const TraceLapView_S& lap, int i)
{
    const ChannelPoint_S& c = lap.points[i];
    const ChannelPoint_S& before = lap.points[i > 0 ? i - 1 : 0];
    out.index = i;
    out.speed = c.point ? c.point->speed : 0;
    out.gForce = c.accel;
    out.lat = c.point ? c.point->lat : 0;
    out.lon = c.point ? c.point->lon : 0;
    out.prevLat = before.point ? before.point->lat : 0;
    out.prevLon = before.point ? before.point->lon : 0;
    out.timeMs = static_cast<int>(c.time);
    out.distM = static_cast<int>(c.distance);
    // Point 0 stands in as its own predecessor, so a bearing between the two would have no
    // direction; the recorded heading is used instead.
    if (i == 0)
        out.heading = c.point ? c.point->heading : 0;
    else
        out.heading = bearingDeg(out.prevLon, out.prevLat, out.lon, out.lat);
}
} // namespace

bool traceSampleLapAt(CursorSample_S& out, const TraceLapView_S* laps, int lapCount, int slot, int fromSlot,
                      int fromPoint, bool byDistance, double x)
{
    if (fromSlot < 0 || fromPoint < 0 || fromSlot >= lapCount || slot < 0 || slot >= lapCount ||
        fromPoint >= laps[fromSlot].count)
        return false;
    if (x == -1)
        x = offsetOf(laps[fromSlot].points[fromPoint], byDistance);
    const TraceLapView_S& lap = laps[slot];
    // The source lap answers with the very point it was asked about, without search or
    // interpolation.
    if (slot == fromSlot)
    {
        samplePoint(out, lap, fromPoint);
        return true;
    }
    const int n = lap.count;
    if (n <= 0 || !lap.points)
        return false;
    // Strides of a seventh of the lap come first, then single steps. With 700 points that is at
    // most six strides of 100 and up to 100 single steps. A stride is taken only to a point still
    // below x, so it cannot pass the target.
    const int step = n / 7 > 0 ? n / 7 : 1;
    int i = 0;
    while (i + step < n && offsetOf(lap.points[i + step], byDistance) < x)
        i += step;
    while (i < n && offsetOf(lap.points[i], byDistance) < x)
        ++i;
    // x lies beyond the last point; nothing is extrapolated.
    if (i >= n)
        return false;
    const double on = offsetOf(lap.points[i], byDistance);
    if (on == x)
    {
        samplePoint(out, lap, i);
        return true;
    }
    if (i == 0)
        return false; // before the first point
    const ChannelPoint_S& p = lap.points[i - 1];
    const ChannelPoint_S& nx = lap.points[i];
    const ChannelPoint_S& pp = lap.points[i >= 2 ? i - 2 : i - 1];
    if (!p.point || !nx.point || !pp.point)
        return false;
    const double op = offsetOf(p, byDistance);
    // Point i - 1 lies below x and point i above it, so the divisor is positive and r falls
    // between 0 and 1. With op = 1000, on = 1100 and x = 1025, r is 0.25, and speeds of 80 and 100
    // give 85.
    const float r = static_cast<float>(x - op) / static_cast<float>(on - op);
    auto lerp = [r](double a, double b) { return a + (b - a) * r; };
    out.index = i - 1;
    out.speed = lerp(p.point->speed, nx.point->speed);
    out.gForce = lerp(p.accel, nx.accel);
    out.lat = lerp(p.point->lat, nx.point->lat);
    out.lon = lerp(p.point->lon, nx.point->lon);
    // The previous position is taken at the same fraction of the leg before, so it trails the
    // sample by about one leg.
    out.prevLat = lerp(pp.point->lat, p.point->lat);
    out.prevLon = lerp(pp.point->lon, p.point->lon);
    if (byDistance)
    {
        out.timeMs = static_cast<int>(lerp(static_cast<double>(p.time), static_cast<double>(nx.time)));
        out.distM = static_cast<int>(x);
    }
    else
    {
        out.timeMs = static_cast<int>(x);
        out.distM = static_cast<int>(lerp(p.distance, nx.distance));
    }
    // On the first leg pp is p itself, so the heading comes from point 0, as samplePoint does for
    // index 0.
    if (i == 1)
        out.heading = lap.points[0].point->heading;
    else
        out.heading = bearingDeg(out.prevLon, out.prevLat, out.lon, out.lat);
    return true;
}

CString traceRefBeaconText(double lat, double lon)
{
    // A decimal comma would be confused with the commas between the fields, hence the C locale
    // while formatting.
    LocaleScopeC cLocale;
    CString s;
    s.Format(L"%d, %.15f, %.15f", 6, lat, lon);
    return s;
}

int traceBeaconKind(const CString& text)
{
    if (text.IsEmpty())
        return -1;
    // Conversion stops at the first character that is no digit, so "6, 48.1, 11.5" gives 6; a text
    // without a leading number gives 0.
    return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10));
}

int traceNarrowerWidth(int w)
{
    if (w >= 10 && w <= 19)
        return w;
    // Goes to the full ten at or below w, then one ten down: 37 gives 20, 40 gives 30, and 5 gives
    // -10.
    return (w / 10) * 10 - 10;
}

int traceWiderWidth(int w)
{
    if (w >= 100 && w <= 109)
        return w;
    // 37 gives 40 and 40 gives 50.
    return (w / 10) * 10 + 10;
}

int traceGateWidthM(double lat1, double lon1, double lat2, double lon2)
{
    // The cast truncates, so the added half rounds to the nearest metre: 24.6 gives 25.
    return static_cast<int>(greatCircleKm(lon1, lat1, lon2, lat2) * 1000 + 0.5);
}

CString traceResizeGateLine(const CString& line, int newWidth)
{
    GateLine_S g;
    if (parseGateLine(line, &g) < 5)
        return CString();
    double ends[4];
    gateEndPointsSphere((g.lat1 + g.lat2) / 2, (g.lon1 + g.lon2) / 2, g.heading, newWidth, ends);
    return formatGateLine(g.type, ends[0], ends[1], ends[2], ends[3], g.heading);
}

CString traceFlipGateLine(const CString& line)
{
    GateLine_S g;
    if (parseGateLine(line, &g) < 5)
        return CString();
    // A heading of 270 becomes 450 and is brought back to 90.
    double heading = g.heading + 180;
    while (heading >= 360)
        heading -= 360;
    return formatGateLine(g.type, g.lat1, g.lon1, g.lat2, g.lon2, heading);
}

double traceDrawnGateHeading(double lat1, double lon1, double lat2, double lon2, const WayPoint_S* points,
                             int count)
{
    double heading = bearingDeg(lon1, lat1, lon2, lat2) + 90;
    while (heading >= 360)
        heading -= 360;
    if (!points || count <= 1)
        return heading;
    for (int i = 0; i + 1 < count; ++i)
    {
        const WayPoint_S& a = points[i];
        const WayPoint_S& b = points[i + 1];
        double cross[2];
        if (!segmentIntersection(lat1, lon1, lat2, lon2, a.lat, a.lon, b.lat, b.lon, cross))
            continue;
        const double seg = bearingDeg(a.lon, a.lat, b.lon, b.lat);
        // A gate drawn due north starts with heading 90. If the track crosses it at bearing 270,
        // the cosine is -1 and the heading turns to 270.
        if (std::cos((heading - seg) * kGeoPi / 180) <= 0)
        {
            heading += 180;
            while (heading > 360)
                heading -= 360;
        }
        // The first crossing decides; later passes over the gate have no say.
        break;
    }
    return heading;
}

bool traceSafePictureName(const CString& sName)
{
    // Both kinds of slash are refused on every platform, and two dots anywhere, so a name like
    // "a..b.png" is refused too.
    const std::wstring s = sName.GetString();
    return s.find(L'/') == std::wstring::npos && s.find(L'\\') == std::wstring::npos &&
           s.find(L"..") == std::wstring::npos;
}

GForceGeometry_S gforceGeometry(int width, int height)
{
    GForceGeometry_S g;
    g.cx = width / 2;
    g.cy = height / 2 - 15;
    // The shorter side decides, so that 2 g fit between the centre and the edge with at least 10
    // pixels to spare. 800 by 600 gives cx 400, cy 285 and r 137.
    g.r = height < width ? (g.cy - 10) / 2 : (g.cx - 10) / 2;
    // Tiny or empty windows would give a zero or negative radius.
    if (g.r < 2)
        g.r = 2;
    return g;
}
