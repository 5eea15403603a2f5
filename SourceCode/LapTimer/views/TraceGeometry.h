#pragma once
// The toolkit-free rules of the map trace and the G-force plot: the per-point records of a
// window's own points (elapsed time, distance, g force), the pixel hit tests, the sample of a
// lap at a time or distance, the beacon texts and the width and heading steps of gate editing,
// the heading of a gate drawn by two clicks, and the G-force plot's geometry.

#include "ChartCanvas.h"
#include "LapCompareData.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <vector>

// The g force between the neighbours p and n of point k: the change of the mean velocity
// vector over the time from p to k. 0 when no time passes.
double traceGForce(const WayPoint_S& p, const WayPoint_S& k, const WayPoint_S& n);

// One record per point of an owned slot; box grows by every position (min lat, max lat,
// min lon, max lon). bearings, when given, gets each point's bearing from the one before (0
// for the first).
void prepareOwnPoints(const WayPoint_S* points, int count, int sessId, std::vector<ChannelPoint_S>* out,
                      double box[4], std::vector<double>* bearings = nullptr);

// A pointer that moved more than 3 pixels from the press in x or y makes a drag.
inline bool traceIsDrag(int pressX, int pressY, int x, int y)
{
    const int dx = x - pressX, dy = y - pressY;
    return dx > 3 || dx < -3 || dy > 3 || dy < -3;
}

struct TraceScreen_S
{
    const CanvasPoint_S* points = nullptr;
    int count = 0;
};

// The nearest screen point within 5 pixels (left and top inclusive, right and bottom
// exclusive); a later slot or point wins ties. False when none.
bool traceHitTestPoint(const TraceScreen_S* slots, int slotCount, int x, int y, int* slot, int* index);
// Whether (x, y) lies within 3 pixels of the gate's box and, if so, its distance from the gate
// line (from the nearer end beyond the ends).
bool traceGateDistance(int x, int y, int x1, int y1, int x2, int y2, double* distance);

// One slot's state at a position; latitude and longitude both 0 means no position.
struct CursorSample_S
{
    int index = 0;
    double speed = 0;
    double gForce = 0;
    double lat = 0;
    double lon = 0;
    double prevLat = 0;
    double prevLon = 0;
    int timeMs = 0;
    int distM = 0;
    double heading = 0;
};

struct TraceLapView_S
{
    const ChannelPoint_S* points = nullptr;
    int count = 0;
};

// slot's state where fromSlot's point fromPoint lies (by distance or time), or at x when x is
// not -1. False (out untouched) when there is no such position.
bool traceSampleLapAt(CursorSample_S& out, const TraceLapView_S* laps, int lapCount, int slot, int fromSlot,
                      int fromPoint, bool byDistance, double x = -1);

// Beacon texts. A reference beacon is "6, lat, lon" with 15 decimals; the kind of a text is the
// number before its first ", ".
CString traceRefBeaconText(double lat, double lon);
int traceBeaconKind(const CString& text);

// Gate width steps in whole metres: the new width, or the width itself when the step leaves
// it (10 to 19 narrowing, 100 to 109 widening). A negative result gives a gate with swapped ends.
int traceNarrowerWidth(int w);
int traceWiderWidth(int w);
// The gate's length in whole metres.
int traceGateWidthM(double lat1, double lon1, double lat2, double lon2);
// The line with its ends rebuilt about their midpoint at the new width; "" when the line
// does not read.
CString traceResizeGateLine(const CString& line, int newWidth);
// The line turned round (heading + 180, reduced below 360), ends unchanged.
CString traceFlipGateLine(const CString& line);
// The crossing heading of a gate drawn from the first to the second position: the line's
// bearing + 90, turned by 180 when the first segment of points that crosses it runs against it.
double traceDrawnGateHeading(double lat1, double lon1, double lat2, double lon2, const WayPoint_S* points,
                             int count);

// The file name part of a catalogue picture is used only when it stays inside its folder.
bool traceSafePictureName(const CString& sName);

// The G-force plot: centre and the pixels of 1 g for a client size.
struct GForceGeometry_S
{
    int cx;
    int cy;
    int r;
};
GForceGeometry_S gforceGeometry(int width, int height);
