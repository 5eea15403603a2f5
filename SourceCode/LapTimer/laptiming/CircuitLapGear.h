#pragma once
// Finds the laps, sectors and splits of a circuit session. Fed the samples in time order, it
// watches each step between two samples for crossings of the track's gates and places every
// crossing inside the step, so times do not depend on the log rate. Results leave only through
// the callbacks of LapGear. While a lap runs it predicts the lap time against a reference lap.
// A line crossed again within a few seconds of the lap's start is taken as the same pass of the
// line (receiver noise makes a slow trace dither across it), never as a lap of its own.

#include "GeoCalc.h"
#include "LapGear.h"

#include <vector>

class CircuitLapGear : public LapGear
{
public:
    // Without beacons (null or none) the engine runs free and lays its own start/finish gate.
    CircuitLapGear(const Beacon_S* beacons, int count, CLapGearMgr* owner);

    void feed(const GpsLogPoint_S* sample);
    void finish();

    void setSfGateWidth(int metres) { m_nSfGateWidth = metres; }
    void setFreeRunSpeed(double kmh) { m_dFreeRunSpeed = kmh; }
    // 1 = the best lap becomes the reference (default), 0 = the latest lap.
    void setReferencePolicy(int policy) { m_nRefPolicy = policy; }
    void setReferenceLap(double refTime, int count, const GpsLogPoint_S* samples);
    double getPredictedLapTime() const { return m_dPredLapTime < 0.0 ? 0.0 : m_dPredLapTime; }
    double getPredictedGap() const { return m_dPredGap; }

    // Gate geometry as the engine uses it.
    static void gateEndPoints(double lat, double lon, double heading, double width, double out[4]);
    static bool segmentsIntersect(double a, double b, double c, double d, double e, double f, double g,
                                  double h, double out[2]);
    static bool headingMatches(const GpsLogPoint_S* previous, const GpsLogPoint_S* current,
                               const Beacon_S* beacon);

private:
    // A gate with its line worked out once; the line never changes while the engine runs.
    struct GateLine_S
    {
        Beacon_S beacon;
        double ends[4];
    };
    // A crossing inside the current step: the gate's place in the split list, the point, and the
    // overshoot (distance and time from the crossing to the current sample).
    struct Crossing_S
    {
        int gate;
        double at[2];
        double dist;
        double time;
    };

    static GateLine_S makeGateLine(const Beacon_S& beacon);
    bool crossesLine(const GpsLogPoint_S* current, const GateLine_S& gate, double out[2]) const;
    Crossing_S overshoot(const GpsLogPoint_S* sample, int gate, const double at[2]) const;

    void stateTransfer(const GpsLogPoint_S* sample);
    void toWaitMove();
    void toWaitStart();
    void resetReferenceTracking();
    void onWaitMove(const GpsLogPoint_S* sample);
    void onWaitStart(const GpsLogPoint_S* sample);
    void onInLap(const GpsLogPoint_S* sample);
    void restartAfterFalseStart(const GpsLogPoint_S* sample, const Crossing_S& finishCrossing);
    void startLap(const GpsLogPoint_S* sample, const double at[2]);
    void setLapStart(int64_t index, const double at[2]);
    void foldSectorStats(const GpsLogPoint_S* sample);
    // Split gates crossed in this step, in order along the step.
    void findSplitCrossings(const GpsLogPoint_S* sample);
    // Passes the found crossings whose overshoot (distance to the current sample) lies in [from, to).
    void passSplitGates(const GpsLogPoint_S* sample, double from, double to);
    void passSplitGate(const GpsLogPoint_S* sample, const Crossing_S& crossing);
    void reportSector(const GpsLogPoint_S* sample, const Crossing_S& crossing);
    void reportMissedSector(const GpsLogPoint_S* sample);
    void reportSplit(const GpsLogPoint_S* sample, const Crossing_S& crossing);
    void closeLap(const GpsLogPoint_S* sample, const Crossing_S& crossing);
    void updatePrediction(const GpsLogPoint_S* sample);
    double speedAtGate(const GpsLogPoint_S* sample, double overshootTime) const;
    // The lap's extremes take the speed and G interpolated at a line crossed in this step.
    void foldCrossing(const GpsLogPoint_S* sample, double overshootTime);
    bool repeatsLapStart(const double at[2]) const;

    int m_nLapsBegun;
    int m_nSfGateWidth;
    double m_dFreeRunSpeed;
    bool m_bFreeRun;
    bool m_bFreeRunGateSent;
    bool m_bLapFailed;
    int m_nRefPolicy;
    std::vector<GpsLogPoint_S> m_refLap;
    std::vector<EcefPoint_S> m_refEcef;
    std::vector<GpsLogPoint_S> m_lapTrace;
    int m_nRefPos;
    double m_dRefTime;
    double m_dPredLapTime;
    double m_dPredGap;
    std::vector<GateLine_S> m_splitGates;
    GateLine_S m_startGate;
    GateLine_S m_finishGate;
    SplitRecord_S m_lastSplit;
    std::vector<Crossing_S> m_stepCrossings;
};
