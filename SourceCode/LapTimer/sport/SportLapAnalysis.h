#pragma once
// The lap analysis of one sport track: the gates lying on it, and the laps (circuit tracks) or
// drag runs (drag tracks) found on its points, each with its splits or marks.

#include "SportLapValue.h"

#include <vector>

class CSportTrack;

class CSportLapAnalysis : public CSportObj, public sportLapModel_V
{
public:
    enum
    {
        STATE_COMPUTED = 3,
    };
    enum DragMode_E
    {
        MODE_SPEED = 0,
        MODE_DISTANCE = 1,
    };

    explicit CSportLapAnalysis(CSportTrack* track);
    int getTypeId() const override { return SPORT_LAP_ANALYSIS; }

    // sportLapModel_V
    void recalcLaps() override;
    bool isComputed() const override { return m_nState == STATE_COMPUTED; }
    int getMaxValidLapNo() const override { return m_nMaxValidLapNo; }
    hxlWayPoint_C* getStartWayPoint() const override;
    int getLapCount() const override { return static_cast<int>(m_laps.size()); }
    SportLapValue_S* getLap(int index) override;

    // Runs the search the track's settings ask for; the number of lap values.
    int recalc();
    // The manager's gates that lie on the track's line box, rebuilt.
    const std::vector<CSportLapPoint*>& buildLapPoints();
    const std::vector<CSportLapPoint*>& getLapPoints() const { return m_lapPoints; }
    int freeDragSearch(bool distanceMode, double a, double b);
    int deviceDragSearchByKind(double a, double b, int kind);
    int deviceDragSearchByMode(bool distanceMode, double a, double b);

    CSportLapValue* getLapValue(int index) const;
    CSportTrack* getTrack() const { return m_pTrack; }
    const SportPtChain_S& getChain() const { return m_chain; }
    int getState() const { return m_nState; }
    void setDirty() { m_bDirty = true; }
    bool isDirty() const { return m_bDirty; }
    SportWp_S getFirstWp() const { return m_first; }
    SportWp_S getLastWp() const { return m_last; }
    // How often the laps were searched for (a clean analysis answers without searching).
    int getComputeCount() const { return m_nComputeCount; }
    // The map offsets of the owning track.
    double diffLat() const;
    double diffLon() const;
    // The track's drag type as the last search read it.
    int getDragType() const { return m_nDragType; }

private:
    int recalcCircuit();
    // The common start of a drag search; false when the last result still holds.
    bool beginDragSearch(int mode, double a, double b);
    int finishDragSearch(bool longestWins);
    void readChain();
    void trimCircuit();
    void addRun(std::unique_ptr<CSportLapValue> run);
    bool crossesDragStartLine(SportWp_S start, SportWp_S end) const;
    void markFastest(bool longestWins);

    CSportTrack* m_pTrack;
    int m_nState = 0;
    std::vector<std::unique_ptr<CSportLapValue>> m_laps;
    std::vector<CSportLapPoint*> m_lapPoints;
    int m_nMaxValidLapNo = 0;
    int m_nLastRaceType = 7;
    bool m_bDirty = true;
    int m_nDragMode = 0;
    double m_dDragA = 0;
    double m_dDragB = 0;
    SportPtChain_S m_chain;
    SportWp_S m_first;
    SportWp_S m_last;
    int m_nComputeCount = 0;
    int m_nDragType = 0;
};

// Installs the lap analysis as the tracks' lap model.
void installSportLapAnalysis();
