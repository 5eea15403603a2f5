#pragma once
// Where a track segment crosses a gate line and how times, positions and distances are
// interpolated between the GPS points of a track. The lap model reads a track's way points once
// into a point chain, so each of these walks steps by index instead of through the store.

#include "SportObj.h"

#include <cstdint>
#include <vector>

class CSportLapPoint;
class hxlLine_C;
class hxlWayPoint_C;

// One way point as the lap model reads it. A point without a GPS record has time and speed 0.
struct SportPt_S
{
    hxlWayPoint_C* wp = nullptr;
    double lon = 0;
    double lat = 0;
    int64_t time = 0; // 100 ns since 1601
    double speed = 0; // km/h
    bool hasGps = false;
    bool dragStart = false;         // the device recorded a drag start here
    CSportLapPoint* gate = nullptr; // the gate crossed on the segment to the next point
};

// The way points of one line in chain order; next and previous are the neighbours in the array.
struct SportPtChain_S
{
    hxlLine_C* line = nullptr;
    std::vector<SportPt_S> pts;

    // Every way point of the line, first to last.
    void readLine(hxlLine_C* fromLine);
    int count() const { return static_cast<int>(pts.size()); }
};

// A way point of a chain; invalid (no point) when chain is null or the index is outside it.
struct SportWp_S
{
    const SportPtChain_S* chain = nullptr;
    int index = -1;

    bool valid() const { return chain && index >= 0 && index < chain->count(); }
    explicit operator bool() const { return valid(); }
    const SportPt_S& pt() const { return chain->pts[static_cast<size_t>(index)]; }
    SportWp_S next() const
    {
        return valid() && index + 1 < chain->count() ? SportWp_S{chain, index + 1} : SportWp_S{};
    }
    SportWp_S prev() const { return valid() && index > 0 ? SportWp_S{chain, index - 1} : SportWp_S{}; }
    bool operator==(const SportWp_S& o) const { return chain == o.chain && index == o.index; }
    bool operator!=(const SportWp_S& o) const { return !(*this == o); }
};

struct SportLatLon_S
{
    double lat = 0;
    double lon = 0;
};

// x is the longitude, y the latitude, in degrees. The crossing point is written (after being
// set to 0, 0) whenever the lines meet, also when the range test then rejects it.
bool gateCrossing(double gx1, double gy1, double gx2, double gy2, double sx1, double sy1, double sx2,
                  double sy2, double* x, double* y);
// The straight line between two points in kilometres, with the system's own constants: stored
// results and reference values were made with them, so they are not the lap-timing core's.
double ecefChordKm(double lon1, double lat1, double lon2, double lat2);
// Sum of the chords from a along next to b (its last leg included), or to the end of the line.
double alongTrackKm(SportWp_S a, SportWp_S b);
// From a position p after way point a to a position q before way point b.
double alongTrackBetweenKm(SportLatLon_S p, SportWp_S a, SportLatLon_S q, SportWp_S b);
// The gate is shifted by the track's map offsets into the frame of the recorded points.
int64_t gateCrossingTime(SportWp_S w, const CSportLapPoint& gate, double diffLat, double diffLon);
int64_t timeAtSpeedFalling(SportWp_S w, double threshold);
int64_t timeAtSpeedRising(SportWp_S w, double threshold, int kind);
SportLatLon_S positionAtSpeedRising(SportWp_S w, double threshold);
SportLatLon_S positionAtSpeedFalling(SportWp_S w, double threshold);
TimeRange_S timesAtDistance(SportWp_S start, double distance, SportWp_S end);
