#pragma once
// Geodesy of the lap core: the one distance measure between samples (chord through earth-centred
// coordinates on WGS-84), the end points of a gate line, segment crossings, and a curve
// simplification used to smooth channels before laps are compared.

struct Beacon_S;

// One element of a curve being simplified: the quantity, its abscissa and whether it stays.
struct SimplifyPoint_S
{
    double value;
    double x;
    bool keep;
};

// Earth-centred coordinates of one position at ellipsoid height 0, in metres. The three values
// are bit-for-bit those of CGeoCalc::ecefX/ecefY/ecefZ; computing them together only saves the
// repeated trigonometry.
struct EcefPoint_S
{
    double x;
    double y;
    double z;
};

EcefPoint_S ecefPoint(double lat, double lon);
// Chord between two converted positions, in kilometres.
double ecefChordKm(const EcefPoint_S& p1, const EcefPoint_S& p2);

class CGeoCalc
{
public:
    CGeoCalc() {}
    ~CGeoCalc() {}

    // Degrees in, kilometres out.
    double ecefDistance(double lat1, double lon1, double lat2, double lon2);
    double ecefX(double lat, double lon);
    double ecefY(double lat, double lon);
    double ecefZ(double lat);

    // The gate line of a beacon: out = lat, lon at heading + 90, then lat, lon at heading - 90.
    void gateEndPoints(const Beacon_S* beacon, double out[4]);

    // Distance of (e, f) from the line through (a, b) and (c, d); 0 when those coincide.
    double pointLineDistance(double a, double b, double c, double d, double e, double f);

    void simplify(SimplifyPoint_S* points, int count, int rate, int tolerance, bool interpolate);
    void simplifySpan(SimplifyPoint_S* points, int first, int last, int rate, int tolerance);
};

// End points of a gate line across (lat, lon) at right angles to heading, width metres long, on a
// sphere of 6371 km: out = lat, lon at heading + 90, then lat, lon at heading - 90 (degrees).
void gateEndPointsSphere(double lat, double lon, double heading, double width, double out[4]);

// Whether a crossing (x, y) of two segments, whose four end points are xs and ys, may go on to an
// end test on a 1e-12 degree 64-bit grid: within a degree of the segments' extent, and all of it
// within what the grid holds; false for anything that is not a number. Decided before scaling.
bool crossingFitsGrid(double x, double y, const double xs[4], const double ys[4]);

// Crossing of segment (a, b)-(c, d) with segment (e, f)-(g, h), points as (lat, lon). out gets
// the crossing (lat, lon); it is only meaningful when the result is true.
bool segmentIntersection(double a, double b, double c, double d, double e, double f, double g, double h,
                         double out[2]);
