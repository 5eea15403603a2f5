#pragma once
// Runs one lap analysis: sets up the drag engines (one per condition, at most four) or the circuit
// engine, feeds them the session's samples in time order and writes what they report into the
// session's analysis database through plain result callbacks.
//
// The analysis writes inside one run of the database: every row of the run reaches the file when
// the run finishes, or none of them when a write failed.

#include "CircuitLapGear.h"
#include "DragLapGear.h"
#include "SessAnaDb.h"

#include <array>
#include <memory>

struct LocalTrack_S;

class CLapGearMgr
{
public:
    static constexpr int kMaxDragConditions = 4;
    static constexpr int kRaceTypeDrag = 4;

    // The callback table, in this order.
    struct Callbacks_S
    {
        LapCallback_F insertLap;
        SplitCallback_F insertSector;
        SplitCallback_F insertSplit;
        BeaconCallback_F insertBeacon;
        DeleteLapRowsCallback_F deleteSectorsOfLap;
        DeleteLapRowsCallback_F deleteSplitsOfLap;
        LapNCallback_F insertLapN;
        DeleteNCallback_F deleteLapN;
        SplitNCallback_F insertSplitN;
        DeleteNCallback_F deleteSplitsOfLapN;
        SplitCallback_F insertChristmasTreeSplit;
        DeleteLapRowsCallback_F deleteChristmasTreeSplits;
    };

    // A manager without a database (see init).
    CLapGearMgr();
    // The session's analysis file sana_<id>.db (or the variant file).
    CLapGearMgr(int sessId, int raceType, int variant);
    // An analysis file at an explicit path (the upload copy).
    CLapGearMgr(const CString& path, int raceType);
    ~CLapGearMgr();
    CLapGearMgr(const CLapGearMgr&) = delete;
    CLapGearMgr& operator=(const CLapGearMgr&) = delete;

    // For a host that wants only the splits: no database, only its own split callback.
    void init(SplitCallback_F splitCallback);
    void setupDrag(const DragCondition_S* conditions, int count, int loggerModel);
    void setupCircuit(const LocalTrack_S* track, const Beacon_S* beacons, int count, int minLapTime);
    void setupCircuitNoDb(const Beacon_S* beacons, int count);
    void feed(const GpsLogPoint_S* sample);
    // Finishes the engines and commits the run; false when the run's rows could not be stored.
    bool finish();

    int getLapCount();
    int getBestLap(double* duration);
    int getMaxSpeedLap(double* speed);
    double getTotalDuration();
    double getTotalDistance();

    static int deviceKindOfModel(int loggerModel);

    CSessAnaDb* getDatabase() const { return m_pDb.get(); }
    const DragLapGear* getDragGear(int index) const
    {
        return index >= 0 && index < kMaxDragConditions ? m_pDrag[index].get() : nullptr;
    }
    const CircuitLapGear* getCircuitGear() const { return m_pCircuit.get(); }
    int getDragCount() const { return m_nDragCount; }

    static void cbInsertLap(LapRecord_S lap, CLapGearMgr* mgr);
    static void cbInsertSector(SplitRecord_S sector, CLapGearMgr* mgr);
    static void cbInsertSplit(SplitRecord_S split, CLapGearMgr* mgr);
    static void cbInsertBeacon(Beacon_S beacon, CLapGearMgr* mgr);
    static void cbDeleteSectorsOfLap(int lapId, CLapGearMgr* mgr);
    static void cbDeleteSplitsOfLap(int lapId, CLapGearMgr* mgr);
    static void cbInsertLapN(int index, LapRecord_S lap, CLapGearMgr* mgr);
    static void cbDeleteLapN(int index, int runId, CLapGearMgr* mgr);
    static void cbInsertSplitN(int index, SplitRecord_S split, CLapGearMgr* mgr);
    static void cbDeleteSplitsOfLapN(int index, int runId, CLapGearMgr* mgr);
    static void cbInsertChristmasTreeSplit(SplitRecord_S split, CLapGearMgr* mgr);
    static void cbDeleteChristmasTreeSplits(int runId, CLapGearMgr* mgr);

private:
    void fillCallbacks();
    void startCircuit(const Beacon_S* beacons, int count, int minLapTime);
    static bool hasDb(const CLapGearMgr* mgr) { return mgr != nullptr && mgr->m_pDb != nullptr; }

    std::unique_ptr<CSessAnaDb> m_pDb;
    int m_nRaceType;
    int m_nDragCount;
    std::array<std::unique_ptr<DragLapGear>, kMaxDragConditions> m_pDrag;
    std::unique_ptr<CircuitLapGear> m_pCircuit;
    Callbacks_S m_cb;
};
