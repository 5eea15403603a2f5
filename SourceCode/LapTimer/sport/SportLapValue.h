#pragma once
// One lap between two gates, or one drag run (by distance, by speed or by time), of a track's
// lap analysis, with its splits or marks.

#include "SportLapModel.h"
#include "SportSplitValue.h"

#include <memory>
#include <vector>

class CSportLapAnalysis;

class CSportLapValue : public CSportObj
{
public:
    // A lap between two gates.
    CSportLapValue(CSportLapAnalysis* owner, SportWp_S start, SportWp_S end, CSportLapPoint* startGate,
                   CSportLapPoint* endGate);
    // A distance run (km).
    CSportLapValue(CSportLapAnalysis* owner, SportWp_S start, SportWp_S end, double distance);
    // A speed run (km/h).
    CSportLapValue(CSportLapAnalysis* owner, SportWp_S start, SportWp_S end, double startSpeed,
                   double endSpeed);
    // A time run of whole seconds (a type of its own: a bare number would pick the distance run).
    struct TimeRun_S
    {
        int seconds;
    };
    CSportLapValue(CSportLapAnalysis* owner, SportWp_S start, SportWp_S end, TimeRun_S run);

    int getTypeId() const override { return SPORT_LAP_VALUE; }

    TimeRange_S computeDragResult() const;
    // Km; a lap's distance is worked out on the first call and kept.
    double getDistanceBetweenPoints();
    // Builds the splits (laps) or marks (drag runs) again; only while the analysis is computed.
    void buildDragResults();

    // What the track reads and marks: number, ignored flag, fastest flag, times, ends, distance.
    SportLapValue_S& record() { return m_record; }
    void refreshRecord();

    const std::vector<std::unique_ptr<CSportSplitValue>>& getSplits() const { return m_splits; }
    SportWp_S getStartWp() const { return m_start; }
    SportWp_S getEndWp() const { return m_end; }
    CSportLapPoint* getStartGate() const { return m_pStartGate; }
    CSportLapPoint* getEndGate() const { return m_pEndGate; }
    bool isDragRun() const { return m_bDragRun; }
    double getStartSpeed() const { return m_dStartSpeed; }
    double getEndSpeed() const { return m_dEndSpeed; }
    int getTimeRunSeconds() const { return m_nTimeRun; }
    double getStoredDistance() const { return m_dDistance; }

private:
    CSportLapValue(CSportLapAnalysis* owner, SportWp_S start, SportWp_S end);
    void buildGateSplits();
    void buildDistanceMarks();
    void buildSpeedMarks();
    void buildTimeMarks();
    CSportSplitValue* addSplit();

    CSportLapAnalysis* m_pOwner;
    SportWp_S m_start;
    SportWp_S m_end;
    CSportLapPoint* m_pStartGate = nullptr;
    CSportLapPoint* m_pEndGate = nullptr;
    std::vector<std::unique_ptr<CSportSplitValue>> m_splits;
    double m_dDistance = -1;
    double m_dStartSpeed = 0;
    double m_dEndSpeed = 0;
    int m_nTimeRun = 0;
    bool m_bDragRun = false;
    SportLapValue_S m_record;
};
