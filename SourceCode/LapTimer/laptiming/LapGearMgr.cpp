/*
 * Runs the lap engines of one session and stores what they find. Each sample given to feed goes to
 * the engines that a setup function has created; they report laps, sectors and splits through
 * static callbacks, which write to the database of the manager handed back to them. A drag session
 * has up to four engines side by side, one per condition, and a circuit session has one. The setup
 * functions hand out the pointers held in m_cb, so that table must be filled before them. A
 * database run is opened on construction and closed by finish or, failing that, by the destructor.
 */
#include "LapGearMgr.h"

#include "LocalTrack.h"

#include "Platform/CodePage.h"
#include "Platform/FormatW.h"

#include <algorithm>
#include <cstring>

namespace
{
CString conditionName(const DragCondition_S& c)
{
    // The name may fill its whole array without a terminator, so its length is bounded by the
    // array size.
    std::wstring wide;
    codepage::toWide(std::string(c.name, strnlen(c.name, sizeof c.name)), codepage::ansi, wide);
    return CString(wide);
}

bool isQuarterMile(const DragCondition_S& c)
{
    // Type 3 qualifies whatever its name; type 1 qualifies only when its name matches the engine's
    // quarter mile name.
    return c.type == 3 ||
           (c.type == 1 && std::strncmp(c.name, DragLapGear::kQuarterMileName, sizeof c.name) == 0);
}

CString numberText(int value)
{
    return CString(plat::formatWide(L"%d", value < 0 ? 0 : value));
}
} // namespace

// Without a database the callback table starts empty, the lap and total getters return 0, and
// finish returns true.
CLapGearMgr::CLapGearMgr() : m_nRaceType(0), m_nDragCount(1), m_cb{} {}

CLapGearMgr::CLapGearMgr(int sessId, int raceType, int variant)
    : m_pDb(std::make_unique<CSessAnaDb>(sessId, variant)), m_nRaceType(raceType), m_nDragCount(1), m_cb{}
{
    fillCallbacks();
    // An unusable database leaves the manager without a run; setupDrag then does nothing.
    if (m_pDb->isUsable())
    {
        m_pDb->beginRun();
    }
}

CLapGearMgr::CLapGearMgr(const CString& path, int raceType)
    : m_pDb(std::make_unique<CSessAnaDb>(path)), m_nRaceType(raceType), m_nDragCount(1), m_cb{}
{
    fillCallbacks();
    if (m_pDb->isUsable())
    {
        m_pDb->beginRun();
    }
}

CLapGearMgr::~CLapGearMgr()
{
    // Engines still running drop their open rows first, so the run ends without them.
    for (const std::unique_ptr<DragLapGear>& gear : m_pDrag)
    {
        // Finishing an engine can call back into this manager, so it has to happen here, while the
        // database object still exists.
        if (gear != nullptr && gear->isRunning())
        {
            gear->finish();
        }
    }
    if (m_pCircuit != nullptr && m_pCircuit->isRunning())
    {
        m_pCircuit->finish();
    }
    // After an earlier finish the run is normally closed already, and ending it again is skipped.
    if (m_pDb != nullptr && m_pDb->isInRun())
    {
        m_pDb->endRun(true);
    }
}

void CLapGearMgr::fillCallbacks()
{
    m_cb.insertLap = cbInsertLap;
    m_cb.insertSector = cbInsertSector;
    m_cb.insertSplit = cbInsertSplit;
    m_cb.insertBeacon = cbInsertBeacon;
    m_cb.deleteSectorsOfLap = cbDeleteSectorsOfLap;
    m_cb.deleteSplitsOfLap = cbDeleteSplitsOfLap;
    m_cb.insertLapN = cbInsertLapN;
    m_cb.deleteLapN = cbDeleteLapN;
    m_cb.insertSplitN = cbInsertSplitN;
    m_cb.deleteSplitsOfLapN = cbDeleteSplitsOfLapN;
    m_cb.insertChristmasTreeSplit = cbInsertChristmasTreeSplit;
    m_cb.deleteChristmasTreeSplits = cbDeleteChristmasTreeSplits;
}

// Clears the whole table and keeps just the split callback, so engines started afterwards report
// splits and nothing else. Call it before setupCircuitNoDb, because a running engine keeps the
// pointers it was given.
void CLapGearMgr::init(SplitCallback_F splitCallback)
{
    m_cb = Callbacks_S{};
    m_cb.insertSplit = splitCallback;
    m_nDragCount = 1;
}

// Model 5 has no case of its own and gets kind 2, like any other unlisted number.
int CLapGearMgr::deviceKindOfModel(int loggerModel)
{
    switch (loggerModel)
    {
    case 1:
        return 3;
    case 2:
        return 5;
    case 3:
        return 6;
    case 4:
        return 9;
    case 6:
        return 8;
    default:
        return 2;
    }
}

// Does nothing unless there are conditions, a usable database and the drag race type; the caller
// gets no sign of it.
void CLapGearMgr::setupDrag(const DragCondition_S* conditions, int count, int loggerModel)
{
    if (conditions == nullptr || count <= 0 || m_pDb == nullptr || !m_pDb->isUsable() ||
        m_nRaceType != kRaceTypeDrag)
    {
        return;
    }
    // There are engine slots and tables for four conditions; further ones are ignored.
    count = std::min(count, kMaxDragConditions);
    m_nDragCount = count;

    // The info row describes the first condition only, even when several are timed.
    SessAnaInfo_S info;
    info.bOfficial = false;
    info.id = L"0";
    info.name = conditionName(conditions[0]);
    info.uDate = L"0";
    info.raceType = L"Drag";
    info.type = (conditions[0].type == 1 || conditions[0].type == 3) ? L"Distance" : L"Speed";
    m_pDb->writeInfo(info);

    // The tree points have a table only when the quarter mile is the session's one condition.
    const bool treeTable = count == 1 && isQuarterMile(conditions[0]);
    if (treeTable)
    {
        m_pDb->createChristmasTreeTable();
    }
    else if (count > 1)
    {
        // The first condition writes under index 0, so only the others need tables: three
        // conditions ask for 2.
        m_pDb->createDragTables(count - 1);
    }

    const int kind = deviceKindOfModel(loggerModel);
    for (int i = 0; i < count; ++i)
    {
        m_pDb->insertCondition(&conditions[i]);
        // On a repeated setup the slot's old engine is finished before the assignment below
        // destroys it.
        if (m_pDrag[i] != nullptr)
        {
            m_pDrag[i]->finish();
        }
        m_pDrag[i] = std::make_unique<DragLapGear>(&conditions[i], kind, this);
        DragLapGear* gear = m_pDrag[i].get();
        // Slot 0 is filled in the first pass, so its engine exists by the time the later ones take
        // it as their master.
        if (i > 0)
        {
            gear->setMaster(m_pDrag[0].get());
        }
        if (treeTable && gear->isQuarterMile())
        {
            gear->setChristmasTreeCallbacks(m_cb.insertChristmasTreeSplit, m_cb.deleteChristmasTreeSplits);
        }
        // Later engines pass their slot number with each record, which picks the tables to write;
        // engine 0 uses the plain callbacks, which write under index 0.
        if (i > 0)
        {
            gear->setConditionCallbacks(i, m_cb.insertLapN, m_cb.deleteLapN, m_cb.insertSplitN,
                                        m_cb.deleteSplitsOfLapN);
        }
        else
        {
            gear->setCallbacks(m_cb.insertLap, m_cb.insertSector, m_cb.insertSplit, m_cb.insertBeacon,
                               m_cb.deleteSectorsOfLap, m_cb.deleteSplitsOfLap);
        }
        // Started last, once the master and the callbacks are in place.
        gear->start();
    }
}

void CLapGearMgr::setupCircuit(const LocalTrack_S* track, const Beacon_S* beacons, int count, int minLapTime)
{
    if (track == nullptr || beacons == nullptr || count <= 0 || m_nRaceType == kRaceTypeDrag)
    {
        return;
    }
    // The database is optional here: without one the engine still starts, and only the track and
    // gate rows are left out.
    if (m_pDb != nullptr)
    {
        SessAnaInfo_S info;
        info.bOfficial = track->trackType == 1;
        info.id = numberText(track->mapId);
        info.name = track->sName;
        info.uDate = numberText(track->updateDate);
        info.raceType = L"Circuit";
        info.type = track->type;
        m_pDb->writeInfo(info);
        m_pDb->insertBeacons(beacons, count);
    }
    startCircuit(beacons, count, minLapTime);
}

// Neither looks at the race type nor writes track or gate rows; 10 is also the lowest limit
// startCircuit accepts.
void CLapGearMgr::setupCircuitNoDb(const Beacon_S* beacons, int count)
{
    if (beacons == nullptr || count <= 0)
    {
        return;
    }
    startCircuit(beacons, count, 10);
}

void CLapGearMgr::startCircuit(const Beacon_S* beacons, int count, int minLapTime)
{
    if (m_pCircuit != nullptr)
    {
        m_pCircuit->finish();
    }
    m_pCircuit = std::make_unique<CircuitLapGear>(beacons, count, this);
    // The minimum lap time never drops below 10 seconds: 0 or 5 becomes 10, while 25 stays 25.
    m_pCircuit->setMinLapTime(std::max(10, minLapTime));
    m_pCircuit->setCallbacks(m_cb.insertLap, m_cb.insertSector, m_cb.insertSplit, m_cb.insertBeacon,
                             m_cb.deleteSectorsOfLap, m_cb.deleteSplitsOfLap);
    m_pCircuit->start();
}

void CLapGearMgr::feed(const GpsLogPoint_S* sample)
{
    // Slot 0 comes first, so the master has taken the sample before the engines that refer to it.
    // In a circuit session the count is still 1 but the slot is empty, hence the null test.
    for (int i = 0; i < m_nDragCount; ++i)
    {
        if (m_pDrag[i] != nullptr)
        {
            m_pDrag[i]->feed(sample);
        }
    }
    if (m_pCircuit != nullptr)
    {
        m_pCircuit->feed(sample);
    }
}

// The engines finish before the run ends, so that their last writes and deletions still belong to
// it. The result is that of endRun; without a database it is true, and with no run open it tells
// whether the database is usable.
bool CLapGearMgr::finish()
{
    for (int i = 0; i < m_nDragCount; ++i)
    {
        if (m_pDrag[i] != nullptr)
        {
            m_pDrag[i]->finish();
        }
    }
    if (m_pCircuit != nullptr)
    {
        m_pCircuit->finish();
    }
    if (m_pDb == nullptr)
    {
        return true;
    }
    if (m_pDb->isInRun())
    {
        return m_pDb->endRun(true);
    }
    return m_pDb->isUsable();
}

int CLapGearMgr::getLapCount()
{
    return m_pDb != nullptr ? m_pDb->countLaps() : 0;
}

int CLapGearMgr::getBestLap(double* duration)
{
    LapRecord_S lap{};
    if (m_pDb == nullptr || !m_pDb->queryFastestLap(&lap, false))
    {
        // A failed query may have left values behind, so the record is zeroed again and the caller
        // gets lap 0 with duration 0.
        lap = LapRecord_S{};
    }
    if (duration != nullptr)
    {
        *duration = lap.duration;
    }
    return lap.id;
}

int CLapGearMgr::getMaxSpeedLap(double* speed)
{
    LapRecord_S lap{};
    if (m_pDb == nullptr || !m_pDb->queryMaxSpeedLap(&lap, true))
    {
        // As in getBestLap, failure gives lap 0 and speed 0.
        lap = LapRecord_S{};
    }
    if (speed != nullptr)
    {
        *speed = lap.MaxSpd;
    }
    return lap.id;
}

double CLapGearMgr::getTotalDuration()
{
    return m_pDb != nullptr ? m_pDb->sumValidDuration() : 0.0;
}

double CLapGearMgr::getTotalDistance()
{
    return m_pDb != nullptr ? m_pDb->sumValidDistance() : 0.0;
}

// Static because the engines hold plain function pointers; the manager comes back as the last
// argument. The record arrives by value, so the engine may reuse its own copy straight away.
void CLapGearMgr::cbInsertLap(LapRecord_S lap, CLapGearMgr* mgr)
{
    if (hasDb(mgr))
    {
        mgr->m_pDb->insertLap(lap, 0);
    }
}

void CLapGearMgr::cbInsertSector(SplitRecord_S sector, CLapGearMgr* mgr)
{
    if (hasDb(mgr))
    {
        mgr->m_pDb->insertSector(sector, 0);
    }
}

void CLapGearMgr::cbInsertSplit(SplitRecord_S split, CLapGearMgr* mgr)
{
    if (hasDb(mgr))
    {
        mgr->m_pDb->insertSplit(split, 0);
    }
}

void CLapGearMgr::cbInsertBeacon(Beacon_S beacon, CLapGearMgr* mgr)
{
    if (hasDb(mgr))
    {
        mgr->m_pDb->insertBeacon(beacon);
    }
}

void CLapGearMgr::cbDeleteSectorsOfLap(int lapId, CLapGearMgr* mgr)
{
    if (hasDb(mgr))
    {
        mgr->m_pDb->deleteSectorsOfLap(lapId, 0);
    }
}

void CLapGearMgr::cbDeleteSplitsOfLap(int lapId, CLapGearMgr* mgr)
{
    if (hasDb(mgr))
    {
        mgr->m_pDb->deleteSplitsOfLap(lapId, 0);
    }
}

void CLapGearMgr::cbInsertLapN(int index, LapRecord_S lap, CLapGearMgr* mgr)
{
    // Index 0 would reach the same tables as cbInsertLap; 1 to 3 belong to the further drag
    // conditions, and anything else is dropped.
    if (hasDb(mgr) && index >= 0 && index <= 3)
    {
        mgr->m_pDb->insertLap(lap, index);
    }
}

void CLapGearMgr::cbDeleteLapN(int index, int runId, CLapGearMgr* mgr)
{
    if (hasDb(mgr) && index >= 0 && index <= 3)
    {
        mgr->m_pDb->deleteLap(runId, index);
    }
}

void CLapGearMgr::cbInsertSplitN(int index, SplitRecord_S split, CLapGearMgr* mgr)
{
    if (hasDb(mgr) && index >= 0 && index <= 3)
    {
        mgr->m_pDb->insertSplit(split, index);
    }
}

void CLapGearMgr::cbDeleteSplitsOfLapN(int index, int runId, CLapGearMgr* mgr)
{
    if (hasDb(mgr) && index >= 0 && index <= 3)
    {
        mgr->m_pDb->deleteSplitsOfLap(runId, index);
    }
}

// Handed to an engine only when the quarter mile is the sole condition, the same case in which
// setupDrag creates the table.
void CLapGearMgr::cbInsertChristmasTreeSplit(SplitRecord_S split, CLapGearMgr* mgr)
{
    if (hasDb(mgr))
    {
        mgr->m_pDb->insertChristmasTreeSplit(split);
    }
}

void CLapGearMgr::cbDeleteChristmasTreeSplits(int runId, CLapGearMgr* mgr)
{
    if (hasDb(mgr))
    {
        mgr->m_pDb->deleteChristmasTreeSplits(runId);
    }
}
