#pragma once
// Measures drag runs against one condition: a speed range (0-100 km/h, 100-0 km/h), a distance
// from a standing or rolling start (the quarter mile), or a run up to a top speed and back down.
// One engine per condition of a session; the first is the master, the others follow its launches
// so that every condition measures the same runs. The launch, every split point and the target
// are placed by interpolation inside the step in which they happen.

#include "LapGear.h"

#include <cstdint>
#include <vector>

// Callbacks of a follower condition: the condition index first, then the record or run number.
using LapNCallback_F = void (*)(int, LapRecord_S, CLapGearMgr*);
using SplitNCallback_F = void (*)(int, SplitRecord_S, CLapGearMgr*);
using DeleteNCallback_F = void (*)(int, int, CLapGearMgr*);

class DragLapGear : public LapGear
{
public:
    static const char kQuarterMileName[];

    DragLapGear(const DragCondition_S* condition, int deviceKind, CLapGearMgr* owner);
    ~DragLapGear() override;

    void setMaster(DragLapGear* master) { m_pMaster = master; }
    void setConditionCallbacks(int index, LapNCallback_F insertLap, DeleteNCallback_F deleteLap,
                               SplitNCallback_F insertSplit, DeleteNCallback_F deleteSplits);
    void setChristmasTreeCallbacks(SplitCallback_F insert, DeleteLapRowsCallback_F remove);
    void setLaunchParameters(int samples, double speed, double margin);

    void feed(const GpsLogPoint_S* sample);
    void finish();
    bool isDiscarded() const { return m_bDiscarded; }
    bool isRestarted() const { return m_bRestarted; }

    int getDeviceKind() const { return m_nDeviceKind; }
    int getLaunchSamples() const { return m_nLaunchSamples; }
    double getLaunchSpeed() const { return m_dLaunchSpeed; }
    double getSplitStep() const { return m_dSplitStep; }
    int getSplitCapacity() const { return m_nSplit2Capacity; }
    bool isQuarterMile() const { return m_bQuarterMile; }
    const DragCondition_S& getCondition() const { return m_cond; }

private:
    enum class PointKind_E
    {
        Distance,
        Speed
    };
    // Where a split point lies inside the current step.
    struct Overshoot_S
    {
        double time;  // from the point to the current sample
        double dist;  // likewise, km
        double speed; // km/h lost (or gained) from the point to the current sample
        double lat;   // where the point lies
        double lon;
    };
    // The run so far, one entry per counted sample (and the launch point itself), so that a point
    // recorded a sample late is still placed inside the step in which it was reached.
    struct TracePoint_S
    {
        double time; // lap time at this point
        double dist; // lap distance at this point
        double speed;
        double lat;
        double lon;
    };

    bool isFollower() const { return m_nCondIndex > 0 && m_pMaster != nullptr && m_pMaster != this; }
    bool isFallingRun() const { return m_cond.type == 2 || (m_cond.type == 0 && m_CheckType == 2); }
    void detectLogRate(const GpsLogPoint_S* sample);
    bool lowSpeedCountReached();
    void stateTransfer(const GpsLogPoint_S* sample);
    bool checkStartSide(const GpsLogPoint_S* sample);
    void resetCondition();
    void setRunTargets();
    void setState(int state);

    void onIdle(const GpsLogPoint_S* sample);
    void onArmed(const GpsLogPoint_S* sample, bool accumulate);
    void onRunning(const GpsLogPoint_S* sample, bool accumulate);
    void onDone(const GpsLogPoint_S* sample);
    void onPhaseWait(const GpsLogPoint_S* sample);
    void toIdle();
    void toArmed(const GpsLogPoint_S* sample);
    void toRunning(const GpsLogPoint_S* sample);
    void toPhaseWait(const GpsLogPoint_S* sample);
    // The step from the previous sample to sample passes the speed x (ends included).
    bool stepBrackets(const GpsLogPoint_S* sample, double x) const;
    bool markLaunch(const GpsLogPoint_S* sample, double x);
    void startTrace(const GpsLogPoint_S* sample, double x);
    bool traceOvershoot(const GpsLogPoint_S* sample, PointKind_E kind, double x, Overshoot_S* out) const;
    void accumulateStep(const GpsLogPoint_S* sample);
    void saveRun(const GpsLogPoint_S* sample);
    void clearRun();
    void discardRun();
    void restartRun();

    // Splits and Christmas tree.
    void foldSectorSpeed(double v);
    void foldSectorG(double g);
    void checkSplits(const GpsLogPoint_S* sample);
    void recordPoint(const GpsLogPoint_S* sample, PointKind_E kind, double x, bool secondList);
    Overshoot_S overshoot(const GpsLogPoint_S* sample, PointKind_E kind, double x) const;
    SplitRecord_S makeSector(const GpsLogPoint_S* sample, int splitNo, PointKind_E kind, double x,
                             bool secondList);
    void reportSplit(const GpsLogPoint_S* sample, int splitNo, PointKind_E kind, double x);
    void reportLastSplit(const GpsLogPoint_S* sample);
    void checkTreePoint(const GpsLogPoint_S* sample);
    void reportTreePoint(const GpsLogPoint_S* sample, double x);

    DragLapGear* m_pMaster;
    int m_nMasterLapId;
    int m_nMasterState;
    int m_nPrevState;
    int m_nDeviceKind;
    int m_nLaunchSamples;
    double m_dLaunchSpeed;
    double m_dLaunchSpeedCopy;
    double m_dMargin;
    bool m_bHasCondition;
    DragCondition_S m_cond;
    LapNCallback_F m_pfnInsertLapN;
    DeleteNCallback_F m_pfnDeleteLapN;
    SplitNCallback_F m_pfnInsertSplitN;
    DeleteNCallback_F m_pfnDeleteSplitsN;
    int m_nCondIndex;
    SplitCallback_F m_pfnInsertTree;
    DeleteLapRowsCallback_F m_pfnDeleteTree;
    bool m_bQuarterMile;
    int m_nTreePoints;
    double m_dSavedLapTime;
    double m_dSavedLapDistance;
    bool m_bDiscarded;
    bool m_bRestarted;
    int m_CheckType;
    int m_nLowSpeedCount;
    double m_dStart;
    double m_dTarget;
    bool m_bAboveTarget;
    bool m_bStartSideSeen;
    double m_dSplitStep;
    int m_nPhases;
    int m_nPhasesBegun;
    bool m_bSecondPhasePending;
    std::unique_ptr<SplitRecord_S[]> m_pSplits2;
    int m_nSplit2Count;
    int m_nSplit2Capacity;
    int64_t m_nRunStartIndex;
    double m_dRunStartLat;
    double m_dRunStartLon;
    std::vector<TracePoint_S> m_trace;
};
