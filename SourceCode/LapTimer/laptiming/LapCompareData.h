#pragma once
// The laps the curve graph and the chart windows compare (one to three): each lap's points
// fitted to its start and finish gates and, for circuit laps, resampled onto an even time grid
// with the split crossings put in; per point a channel entry (elapsed time, distance since the
// lap's start, acceleration and its direction); the braking zones of each speed trace; the
// points of interest of the laps' sessions and two measuring markers per lap. The charts read
// the arrays directly; one instance serves the whole program on the GUI thread.

#include "GeoCalc.h"
#include "LapRecords.h"
#include "WayPoint.h"

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

#include <cstdint>
#include <vector>

class CSessListDb;
struct Beacon_S;

struct CompareLap_S
{
    int sessId;
    int lapId;
    int pointCount;
    LapRecord_S lap;
    WayPoint_S* points; // owned by the model
    // The session's correction onto the track map; gate crossings carry it, raw points do not.
    double offsetLat;
    double offsetLon;
};

struct ChannelPoint_S
{
    int64_t time;    // ms since the lap's first point
    double distance; // m since the lap's first point
    int sessId;
    WayPoint_S* point;
    double accel;      // g
    double accelAngle; // radians
};

struct ComparePoi_S
{
    int sessId;
    int wayPointId;
    COLORREF color;
};

// Indexes into the lap's points; -1 when unset.
struct CompareMarker_S
{
    int sessId;
    int lapId;
    int a;
    int b;
};

class CLapCompareData
{
public:
    static constexpr int kMaxLaps = 3;

    CLapCompareData();
    ~CLapCompareData() = default;
    CLapCompareData(const CLapCompareData&) = delete;
    CLapCompareData& operator=(const CLapCompareData&) = delete;

    // Rebuilds everything for count laps (at most 3); lapIds may be null (whole sessions). A
    // non-null keepZones keeps the braking flags of the previous load and reads no split rows.
    // smoothing 0 leaves the speeds as recorded. count < 1 clears the model.
    void loadLaps(int count, const int* sessionIds, const int* lapIds, const void* keepZones, int smoothing);
    void loadPois();
    void getBounds(double* minLat, double* maxLat, double* minLon, double* maxLon) const;

    int getLapCount() const { return m_nLapCount; }
    int getReferenceLap() const { return m_nRefLap; }
    int getUnit() const { return m_nUnit; }
    int getSampleRate() const { return m_nSampleRate; }
    bool isDrag() const { return m_bDrag; }
    bool isDistanceBased() const { return m_bDistanceBased; }
    bool zonesRecomputed() const { return m_bRecomputeZones; }
    const DragCondition_S& getCondition() const { return m_condition; }
    const CompareLap_S* getLap(int lap) const { return validLap(lap) ? &m_laps[lap] : nullptr; }
    const ChannelPoint_S* getChannels(int lap) const;
    const uint8_t* getBrakingFlags(int lap) const;
    const ComparePoi_S* getPois(int lap, int* count) const;
    const CompareMarker_S& getMarker(int lap) const { return m_markers[validLap(lap) ? lap : 0]; }

    // Elapsed time (s) on the reference lap where its distance is within 1 m of km; 0 when none.
    double timeAtDistance(double km) const;
    // Moves a replay cursor over a lap's entries (see the modes in the source); returns it.
    int findPointIndex(int lap, int mode, int64_t timeMs, int* cursor) const;
    // which 0 = marker A, 1 = marker B, on the compared lap that holds the point.
    void setMarker(int which, int wayPointId);
    // kind 0: seconds between the lap's markers, kind 1: metres; 0 unless both are set.
    double markerSpan(int lap, int kind) const;
    // Timing gates on lap 0 for the curve graph's analysis modes (0 equal distances, 1 braking
    // starts, 2 braking starts and ends); at most max gates and indexes are written.
    int buildAnalysisGates(int mode, Beacon_S* out, int* pointIndexes, int max);

private:
    bool validLap(int lap) const { return lap >= 0 && lap < kMaxLaps; }
    void fitToGates(int lap, class CSessDb& points, const std::vector<SplitRecord_S>& splits);
    void resample(int lap, const WayPoint_S& start, const WayPoint_S& finish,
                  const std::vector<SplitRecord_S>& splits);
    void smooth(int smoothing);
    void buildChannels();
    void stepBrakingZone(int lap, int c);

    int m_nUnit;
    double m_bounds[4];
    bool m_bRecomputeZones;
    CGeoCalc m_geo;
    CSessListDb* m_pSessListDb;
    int m_nSampleRate;
    bool m_bDrag;
    DragCondition_S m_condition;
    bool m_bDistanceBased;
    int m_nLapCount;
    int m_nRefLap;
    CompareLap_S m_laps[kMaxLaps];
    std::vector<WayPoint_S> m_points[kMaxLaps];
    std::vector<ChannelPoint_S> m_channels[kMaxLaps];
    std::vector<uint8_t> m_flags[kMaxLaps];
    std::vector<ComparePoi_S> m_pois[kMaxLaps];
    CompareMarker_S m_markers[kMaxLaps];
    int m_nBrakingState;
    const int m_nMinSpeedChange = 1;
    const int m_nConfirmWindow = 1000;
    const int m_nPlateauWindow = 1000;
    int m_nZoneStart;
    int m_nZoneEnd;
};

// The program's one comparison model, made on first use.
CLapCompareData* getLapCompareData();

// The short axis label of a drag distance (" 1320 ft "), empty for speed conditions.
CString dragDistanceLabel(const DragCondition_S* condition);
