/*
 * Times one drag-run condition from GPS samples: a speed range, a distance, or a rise to a top
 * speed followed by a fall. Each sample passes through feed to stateTransfer, whose handler for
 * the current state (0 idle, 1 armed, 2 running, 3 done, 4 waiting between phases) may move the
 * run on. The handlers share m_lap, the trace of the run and the pair m_dStart/m_dTarget, which
 * holds the trigger before a run and its finish during it. Points and laps are interpolated
 * between samples and handed out through callbacks. A follower gear also obeys its master's
 * discards and restarts.
 */
#include "DragLapGear.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
const char kUnit[] = "DragLapGear.cpp";
const double kFeetPerMetre = 3.2808399;
const double kMilesPerKm = 0.6213711922;
const double kMetricStep = 10.0;                // km/h or metres
const double kFootStep = 100.0 / kFeetPerMetre; // 100 ft in metres
const double kMphStep = 10.0 / kMilesPerKm;     // 10 mph in km/h
const double kQuarterMileMetres = 402.336;
// Christmas-tree distances in km: 60, 330, 660, 1000 and 1320 ft.
const double kTreeKm[5] = {60.0 / kFeetPerMetre / 1000.0, 330.0 / kFeetPerMetre / 1000.0,
                           660.0 / kFeetPerMetre / 1000.0, 1000.0 / kFeetPerMetre / 1000.0,
                           1320.0 / kFeetPerMetre / 1000.0};
} // namespace

// Doubles as a key: the constructor writes this name for type 3 and recognises a type 1 condition
// carrying it, and in both cases the tree points are reported.
const char DragLapGear::kQuarterMileName[] = "1/4 mile (1320 ft)";

// Settles the launch limits first, because resetCondition at the end uses the launch speed as
// trigger when v1 is 0. Without a condition it stops early, m_bHasCondition stays false and feed
// ignores every sample.
DragLapGear::DragLapGear(const DragCondition_S* condition, int deviceKind, CLapGearMgr* owner)
    : LapGear(owner), m_pMaster(this), m_nMasterLapId(0), m_nMasterState(0), m_nPrevState(0),
      m_nDeviceKind(deviceKind), m_nLaunchSamples(10), m_dLaunchSpeed(1.0), m_dLaunchSpeedCopy(1.0),
      m_dMargin(5.0), m_bHasCondition(false), m_cond{}, m_pfnInsertLapN(nullptr), m_pfnDeleteLapN(nullptr),
      m_pfnInsertSplitN(nullptr), m_pfnDeleteSplitsN(nullptr), m_nCondIndex(0), m_pfnInsertTree(nullptr),
      m_pfnDeleteTree(nullptr), m_bQuarterMile(false), m_nTreePoints(0), m_dSavedLapTime(0.0),
      m_dSavedLapDistance(0.0), m_bDiscarded(false), m_bRestarted(false), m_CheckType(0), m_nLowSpeedCount(0),
      m_dStart(0.0), m_dTarget(0.0), m_bAboveTarget(false), m_bStartSideSeen(false), m_dSplitStep(0.0),
      m_nPhases(1), m_nPhasesBegun(0), m_bSecondPhasePending(false), m_nSplit2Count(0),
      m_nSplit2Capacity(0), m_nRunStartIndex(0), m_dRunStartLat(0.0), m_dRunStartLon(0.0)
{
    switch (deviceKind)
    {
    case 0:
        m_nLaunchSamples = 3;
        m_dLaunchSpeed = 1.0;
        break;
    case 4:
    case 5:
        m_nLaunchSamples = 10;
        m_dLaunchSpeed = 1.5;
        break;
    case 9:
        m_nLaunchSamples = -1; // decided by the log rate
        m_dLaunchSpeed = 0.6;
        break;
    default:
        m_nLaunchSamples = 10;
        m_dLaunchSpeed = 1.0;
        break;
    }
    m_dLaunchSpeedCopy = m_dLaunchSpeed;

    if (condition == nullptr)
    {
        printLapGearError(kUnit, 155, "Condition is NULL...\n");
        return;
    }
    m_cond = *condition;
    m_bHasCondition = true;
    // Type 3 is rewritten as a plain distance run of 402.336 m with foot-based splits, so the code
    // after this point has only types 0, 1 and 2 to handle.
    if (m_cond.type == 3)
    {
        m_cond.type = 1;
        m_cond.unit = 1;
        std::memset(m_cond.name, 0, sizeof m_cond.name);
        std::strcpy(m_cond.name, kQuarterMileName);
        m_cond.v1 = 0.0;
        m_cond.v2 = kQuarterMileMetres;
        m_bQuarterMile = true;
    }
    else if (m_cond.type == 1 && std::strncmp(m_cond.name, kQuarterMileName, sizeof m_cond.name) == 0)
    {
        m_bQuarterMile = true;
    }

    const bool distance = m_cond.type == 1;
    // The step is in metres for a distance condition and in km/h for a speed condition. With unit
    // 1 that makes 30.48 m or about 16.09 km/h, otherwise 10 of either.
    m_dSplitStep = m_cond.unit == 1 ? (distance ? kFootStep : kMphStep) : kMetricStep;

    // Room for every point a run can produce: the points inside the longer of its two spans and
    // the last one at the target (a speed span may also end at the launch speed).
    const double base = distance ? 0.0 : m_cond.v1;
    double span = std::fabs(m_cond.v2 - base);
    if (m_cond.type == 2)
    {
        span = std::max(span, std::fabs(m_cond.v2 - m_cond.v3));
    }
    // A 0 to 100 km/h run gives 100 / 10 + 2 = 12 places; the quarter mile gives 13 + 2 = 15, for
    // 13 inner points and the finish. The cap keeps an extreme span from overflowing the int or
    // asking for a huge array.
    const int capacity = static_cast<int>(std::min(span / m_dSplitStep, 100000.0)) + 2;
    allocSectors(capacity);
    m_pSplits2.reset(new (std::nothrow) SplitRecord_S[capacity]());
    // If the allocation fails the capacity is 0, and the count checks before each recordPoint then
    // keep the second list from being touched.
    m_nSplit2Capacity = m_pSplits2 != nullptr ? capacity : 0;

    m_nPhases = m_cond.type == 2 ? 2 : 1;
    // Comes after the lists and their capacities are set, since clearing the run fills both lists
    // with empty records.
    toIdle();
    resetCondition();
}

DragLapGear::~DragLapGear()
{
    m_pfnInsertLapN = nullptr;
    m_pfnDeleteLapN = nullptr;
    m_pfnInsertSplitN = nullptr;
    m_pfnDeleteSplitsN = nullptr;
    m_pfnInsertTree = nullptr;
    m_pfnDeleteTree = nullptr;
}

// A null argument keeps the callback set before, so a call may replace some of the four and leave
// the rest. The index is always replaced and goes out with each of these callbacks to tell
// conditions apart.
void DragLapGear::setConditionCallbacks(int index, LapNCallback_F insertLap, DeleteNCallback_F deleteLap,
                                        SplitNCallback_F insertSplit, DeleteNCallback_F deleteSplits)
{
    m_nCondIndex = index;
    if (insertLap != nullptr)
    {
        m_pfnInsertLapN = insertLap;
    }
    if (deleteLap != nullptr)
    {
        m_pfnDeleteLapN = deleteLap;
    }
    if (insertSplit != nullptr)
    {
        m_pfnInsertSplitN = insertSplit;
    }
    if (deleteSplits != nullptr)
    {
        m_pfnDeleteSplitsN = deleteSplits;
    }
}

void DragLapGear::setChristmasTreeCallbacks(SplitCallback_F insert, DeleteLapRowsCallback_F remove)
{
    if (insert != nullptr)
    {
        m_pfnInsertTree = insert;
    }
    if (remove != nullptr)
    {
        m_pfnDeleteTree = remove;
    }
}

// A sample count below 1 makes lowSpeedCountReached use 10 and, for device kind 9, lets
// detectLogRate choose the count.
void DragLapGear::setLaunchParameters(int samples, double speed, double margin)
{
    m_nLaunchSamples = samples;
    m_dLaunchSpeed = speed;
    m_dLaunchSpeedCopy = speed;
    m_dMargin = margin;
}

// Handles one sample. m_last is replaced only after the state handlers have run, because they
// measure the step from the previous sample to this one.
void DragLapGear::feed(const GpsLogPoint_S* sample)
{
    if (!m_bRunning || sample == nullptr || !m_bHasCondition)
    {
        return;
    }
    // The two flags describe one sample only. Followers read them from their master, so they stand
    // until the master's next sample.
    m_bDiscarded = false;
    m_bRestarted = false;
    detectLogRate(sample);
    stateTransfer(sample);
    m_last = *sample;
}

// Picks the low-speed count for device kind 9 from the gap between two samples, so that it spans
// about one second: 25 samples at 40 ms or 10 at 100 ms. It stops once a count is set; with any
// other gap it tries again on the next sample.
void DragLapGear::detectLogRate(const GpsLogPoint_S* sample)
{
    if (m_nDeviceKind != 9 || m_nLaunchSamples >= 1 || !m_last)
    {
        return;
    }
    const int stepMs = static_cast<int>(sample->time * 1000.0 - m_last->time * 1000.0);
    if (stepMs >= 38 && stepMs <= 42)
    {
        m_nLaunchSamples = 25;
    }
    else if (stepMs >= 95 && stepMs <= 105)
    {
        m_nLaunchSamples = 10;
    }
}

// Tests the count of slow samples and, on reaching the limit, also sets it back to 0, so a second
// call right after a true result returns false.
bool DragLapGear::lowSpeedCountReached()
{
    const int limit = m_nLaunchSamples < 1 ? 10 : m_nLaunchSamples;
    if (m_nLowSpeedCount >= limit)
    {
        m_nLowSpeedCount = 0;
        return true;
    }
    return false;
}

// Applies the master's discard or restart before the gear's own handler, so the handler already
// sees the state that results. A follower dropped here goes through onIdle with the same sample.
void DragLapGear::stateTransfer(const GpsLogPoint_S* sample)
{
    if (isFollower())
    {
        if (m_pMaster->isDiscarded())
        {
            discardRun();
        }
        if (m_pMaster->isRestarted())
        {
            restartRun();
        }
    }
    // The handlers use this copy of the master's state, for instance to decide whether a follower
    // may arm.
    if (m_pMaster != nullptr)
    {
        m_nMasterLapId = m_pMaster->getLapId();
        m_nMasterState = m_pMaster->getState();
    }
    switch (m_nState)
    {
    case 0:
        onIdle(sample);
        break;
    case 1:
        onArmed(sample, true);
        break;
    case 2:
        onRunning(sample, true);
        break;
    case 3:
        onDone(sample);
        break;
    case 4:
        onPhaseWait(sample);
        break;
    default:
        printLapGearError(kUnit, 362, "stateTransfer: state is wrong...\n");
        break;
    }
    // Taken again because a gear that is its own master may just have changed state; finish relies
    // on the latest copy.
    if (m_pMaster != nullptr)
    {
        m_nMasterLapId = m_pMaster->getLapId();
        m_nMasterState = m_pMaster->getState();
    }
}

void DragLapGear::setState(int state)
{
    m_nPrevState = m_nState;
    m_nState = state;
}

// Demands that the speed has once been on the near side of the trigger before any launch counts.
// With a trigger of 60 km/h, a log that begins at 80 starts nothing until the speed has dropped
// below 60. Once seen, it stays set.
bool DragLapGear::checkStartSide(const GpsLogPoint_S* sample)
{
    if (!m_bStartSideSeen)
    {
        if ((m_CheckType == 1 && sample->speed < m_dTarget) ||
            (m_CheckType == 2 && sample->speed > m_dTarget))
        {
            m_bStartSideSeen = true;
        }
    }
    return m_bStartSideSeen;
}

// Puts the trigger speed back into m_dTarget for the next run. A condition 0 to 100 waits for the
// launch speed while rising (check type 1); 100 to 0 waits for 100 while falling (check type 2).
// saveRun must be finished with the run's own target before calling this.
void DragLapGear::resetCondition()
{
    m_dStart = 0.0;
    m_dTarget = 0.0;
    m_CheckType = 0;
    m_nPhasesBegun = 0;
    m_bSecondPhasePending = false;
    const double trigger = m_cond.v1 == 0.0 ? m_dLaunchSpeed : m_cond.v1;
    switch (m_cond.type)
    {
    case 0:
        m_CheckType = m_cond.v1 >= m_cond.v2 ? 2 : 1;
        m_dTarget = trigger;
        break;
    case 1:
    case 2:
        m_CheckType = 1;
        m_dTarget = trigger;
        break;
    default:
        break;
    }
    m_dStart = m_dTarget;
}

// Turns the trigger values into those of the run itself. For a distance condition m_dTarget
// changes from a speed in km/h to a distance in km, so 402.336 m becomes 0.402336, while m_dStart
// keeps the trigger speed.
void DragLapGear::setRunTargets()
{
    const double start = m_cond.v1 <= 0.0 ? m_dLaunchSpeed : m_cond.v1;
    switch (m_cond.type)
    {
    case 0:
        m_dStart = start;
        m_dTarget = m_cond.v2;
        break;
    case 1:
        m_dStart = m_dTarget;
        m_dTarget = m_cond.v2 / 1000.0;
        break;
    case 2:
        // Type 2 takes its targets only while a phase is pending. The first time that is v1 to v2;
        // after that it is v2 down to v3, and the check type turns to falling.
        if (m_bSecondPhasePending && m_nPhasesBegun == 0)
        {
            m_dStart = start;
            m_dTarget = m_cond.v2;
            m_nPhasesBegun = 1;
        }
        else if (m_bSecondPhasePending)
        {
            m_dStart = m_cond.v2;
            m_dTarget = m_cond.v3;
            m_CheckType = 2;
        }
        m_bSecondPhasePending = false;
        break;
    default:
        break;
    }
    // A run braking to 0 ends at the launch speed instead, so 100 to 0 finishes on passing 1 km/h
    // when the launch speed is 1.
    if (m_dTarget == 0.0)
    {
        m_dTarget = m_dLaunchSpeedCopy;
    }
}

// Starts a run straight away when one sample is already past a trigger above the launch speed.
// Otherwise it arms, and for a rising condition it tests the same sample again, since that sample
// may already confirm the launch.
void DragLapGear::onIdle(const GpsLogPoint_S* sample)
{
    if (!checkStartSide(sample))
    {
        return;
    }
    const double v = sample->speed;
    const double L = m_dLaunchSpeed;
    if (m_CheckType == 1)
    {
        if (v > m_dTarget && L < m_dTarget)
        {
            toRunning(sample); // rolling start
        }
        else if (v > L)
        {
            toArmed(sample);
            if (m_nState == 1)
            {
                // No accumulation here: for a standing start, markLaunch has already counted this
                // sample's part of the step.
                onArmed(sample, false);
            }
        }
    }
    else if (m_CheckType == 2 && v > L)
    {
        toArmed(sample);
    }
}

// Tells whether x lies between the previous and the current speed, ends included. Without a
// previous sample there is no step and the answer is false.
bool DragLapGear::stepBrackets(const GpsLogPoint_S* sample, double x) const
{
    if (!m_last)
    {
        return false;
    }
    const double lo = std::min(m_last->speed, sample->speed);
    const double hi = std::max(m_last->speed, sample->speed);
    return x >= lo && x <= hi;
}

// Arms the gear, or leaves the state as it is when it may not arm. A follower arms only while its
// master is armed, which ties its run to the master's launch.
void DragLapGear::toArmed(const GpsLogPoint_S* sample)
{
    if (isFollower() && m_nMasterState != 1)
    {
        return;
    }
    if (m_nState == 0 && m_dLaunchSpeed >= m_dTarget)
    {
        // A standing start is timed from the moment the speed passed the trigger; a step that
        // never passed it (a follower arming late) has no launch to time.
        if (!markLaunch(sample, m_dTarget))
        {
            return;
        }
    }
    else if (m_nState == 2 || m_nState == 3)
    {
        // A new attempt after a finished run must not inherit its sectors, time or trace.
        clearRun();
    }
    setState(1);
}

// Places the start of the run where the speed passed x inside the current step, and counts only
// the time and distance from there to this sample. It changes nothing and returns false when the
// step does not contain x. A start index above 0 later tells toRunning that the launch is already
// placed.
bool DragLapGear::markLaunch(const GpsLogPoint_S* sample, double x)
{
    if (!stepBrackets(sample, x))
    {
        return false;
    }
    m_nRunStartIndex = sample->index;
    m_dRunStartLat = sample->lat;
    m_dRunStartLon = sample->lon;
    m_lap.startIndex = sample->index;
    m_lap.startLat = sample->lat;
    m_lap.startLon = sample->lon;
    m_lap.lapTime += timeBackAtSpeed(sample, x);
    m_lap.lapDistance += distBackAtSpeed(sample, x);
    updateLapStats(sample);
    startTrace(sample, x);
    return true;
}

// Begins the trace with two points: the interpolated moment the speed was x, and the current
// sample. m_lap must already include the part of the step after x, because the first point is
// found by subtracting it again.
void DragLapGear::startTrace(const GpsLogPoint_S* sample, double x)
{
    m_trace.clear();
    TracePoint_S at{};
    at.time = m_lap.lapTime - timeBackAtSpeed(sample, x);
    at.dist = m_lap.lapDistance - distBackAtSpeed(sample, x);
    at.speed = x;
    positionAtSpeed(sample, x, &at.lat, &at.lon);
    m_trace.push_back(at);
    m_trace.push_back({m_lap.lapTime, m_lap.lapDistance, sample->speed, sample->lat, sample->lon});
}

// Adds a whole step to the run and to the trace. sample->dist is the length of this one step, not
// a running total, and the first sample of all adds no time.
void DragLapGear::accumulateStep(const GpsLogPoint_S* sample)
{
    m_lap.lapTime += sample->time - (m_last ? m_last->time : sample->time);
    m_lap.lapDistance += sample->dist;
    updateLapStats(sample);
    m_trace.push_back({m_lap.lapTime, m_lap.lapDistance, sample->speed, sample->lat, sample->lon});
}

// Waits for the launch to be confirmed, or goes back to idle when the speed stays too low. With
// accumulate false the sample has already been counted.
void DragLapGear::onArmed(const GpsLogPoint_S* sample, bool accumulate)
{
    const double v = sample->speed;
    const double L = m_dLaunchSpeed;
    const double T = m_dTarget;
    // After a restart the previous state is not 0, so nothing is counted here; toRunning places
    // the new launch instead.
    if (accumulate && m_nPrevState == 0 && L >= T)
    {
        accumulateStep(sample); // a standing start counts from the launch
    }
    // A falling run starts on the first sample below the trigger after one above it, so a car that
    // has never been faster than the trigger cannot start it.
    if (m_CheckType == 2)
    {
        if (v > T)
        {
            m_bAboveTarget = true;
        }
        else if (m_bAboveTarget && v < T)
        {
            m_bAboveTarget = false;
            toRunning(sample);
        }
        return;
    }
    // When the trigger is the launch speed itself, the speed must also clear the margin: with 1
    // and 5 km/h the run is confirmed at 6. The clock still counts from 1 km/h, and creeping at 3
    // km/h never becomes a run.
    const double trigger = T > L ? T : L + m_dMargin;
    if (v >= trigger)
    {
        // setRunTargets picks the first phase of type 2 only when this flag is set. If toRunning
        // refuses the start, the old value is put back so the next sample finds the gear
        // unchanged.
        const bool pendingBefore = m_bSecondPhasePending;
        if (m_cond.type == 2)
        {
            m_bSecondPhasePending = true;
        }
        toRunning(sample);
        if (m_nState == 2)
        {
            // The confirming sample may already have passed split points, so it is tested now,
            // without adding its step a second time.
            onRunning(sample, false);
        }
        else
        {
            m_bSecondPhasePending = pendingBefore;
        }
        return;
    }
    if (v < L)
    {
        ++m_nLowSpeedCount;
        if (lowSpeedCountReached())
        {
            toIdle();
            return;
        }
    }
    if (v > T)
    {
        m_nLowSpeedCount = 0;
    }
}

// Switches to the run's targets and takes a new lap number. It can refuse and leave the state
// alone, so callers that continue with the run check m_nState first.
void DragLapGear::toRunning(const GpsLogPoint_S* sample)
{
    if (m_CheckType != 1 && m_CheckType != 2)
    {
        printLapGearError(kUnit, 1029, "m_CheckType is wrong...\n");
    }
    // Must be worked out before setRunTargets, which clears the pending flag. The second phase
    // belongs to the same run and keeps its lap number.
    const bool secondPhase = m_cond.type == 2 && m_bSecondPhasePending && m_nPhasesBegun > 0;
    const double savedStart = m_dStart, savedTarget = m_dTarget;
    const int savedCheck = m_CheckType, savedPhases = m_nPhasesBegun;
    const bool savedPending = m_bSecondPhasePending;
    setRunTargets();
    // A standing start and a second phase already have a start index; only a rolling or falling
    // start is placed here, at the start speed just chosen.
    if (m_lap.startIndex <= 0 && !markLaunch(sample, m_dStart))
    {
        // The start value lies outside this step: the run's start cannot be placed, so it does
        // not begin here.
        m_dStart = savedStart;
        m_dTarget = savedTarget;
        m_CheckType = savedCheck;
        m_nPhasesBegun = savedPhases;
        m_bSecondPhasePending = savedPending;
        return;
    }
    if (!secondPhase)
    {
        ++m_nLapId;
    }
    m_nLowSpeedCount = 0;
    setState(2);
}

// Advances a run by one sample and decides whether it goes on, finishes, or is given up. Inner
// split points are recorded before the finish test, so that they come ahead of the last point,
// which saveRun or reportLastSplit adds.
void DragLapGear::onRunning(const GpsLogPoint_S* sample, bool accumulate)
{
    if (accumulate)
    {
        accumulateStep(sample);
    }
    checkSplits(sample);

    const double v = sample->speed;
    const double S = m_dStart;
    const double T = m_dTarget;
    if (m_cond.type == 1)
    {
        if (m_bQuarterMile)
        {
            checkTreePoint(sample);
        }
        if (m_lap.lapDistance >= T)
        {
            saveRun(sample);
        }
        else if (v < S)
        {
            // A single slow sample does not end the run. The count must reach its limit, and a
            // sample above the launch speed starts it again from 0.
            ++m_nLowSpeedCount;
            if (lowSpeedCountReached())
            {
                discardRun();
            }
        }
        else if (v > m_dLaunchSpeed)
        {
            m_nLowSpeedCount = 0;
        }
        return;
    }
    if (m_CheckType == 1)
    {
        if (v >= T)
        {
            if (m_cond.type == 2)
            {
                // The rise is complete but the lap is not: its last split is recorded while the
                // clock still holds the overshoot, which toPhaseWait then takes out.
                m_bSecondPhasePending = true;
                reportLastSplit(sample);
                toPhaseWait(sample);
            }
            else
            {
                saveRun(sample);
            }
        }
        else if (v < S)
        {
            ++m_nLowSpeedCount;
            if (lowSpeedCountReached())
            {
                discardRun();
            }
        }
        else if (v > S)
        {
            m_nLowSpeedCount = 0;
        }
        return;
    }
    // Falling: braking to the target, or the way down after a top speed.
    if (v <= T)
    {
        saveRun(sample);
    }
    else if (v > S)
    {
        // The speed climbed back above the start of the fall, so braking was broken off. Once the
        // count reaches its limit, a type 0 run is armed again from the beginning, while type 2
        // keeps its rise and only waits for a new fall.
        ++m_nLowSpeedCount;
        if (lowSpeedCountReached())
        {
            if (m_cond.type == 0)
            {
                restartRun();
            }
            else
            {
                // Waits for the top speed again, with the clock as it stood before the broken-off
                // fall.
                m_dTarget = S;
                clearSectorStats();
                m_lap.lapTime = m_dSavedLapTime;
                m_lap.lapDistance = m_dSavedLapDistance;
                m_bSecondPhasePending = true;
                setState(4);
            }
        }
    }
    else if (v < S)
    {
        m_nLowSpeedCount = 0;
    }
}

// Sets the clock back to the moment the top speed was reached. If that was 0.04 s before this
// sample, those 0.04 s are removed and nothing is added until the speed falls through it again.
void DragLapGear::toPhaseWait(const GpsLogPoint_S* sample)
{
    m_lap.lapTime -= timeBackAtSpeed(sample, m_dTarget);
    m_lap.lapDistance -= distBackAtSpeed(sample, m_dTarget);
    setState(4);
}

// Holds time and distance still while the speed is at or above the top speed; only the lap
// statistics go on.
void DragLapGear::onPhaseWait(const GpsLogPoint_S* sample)
{
    updateLapStats(sample);
    const double T = m_dTarget;
    if (sample->speed < T)
    {
        // Time above the top speed does not count: the second phase continues the clock from the
        // moment the speed fell back through it.
        m_dSavedLapTime = m_lap.lapTime;
        m_dSavedLapDistance = m_lap.lapDistance;
        m_lap.lapTime += timeBackAtSpeed(sample, T);
        m_lap.lapDistance += distBackAtSpeed(sample, T);
        // The first sector of the fall starts here and not at the launch; makeSector uses these
        // values while the second list is empty.
        m_nRunStartIndex = sample->index;
        m_dRunStartLat = sample->lat;
        m_dRunStartLon = sample->lon;
        startTrace(sample, T);
        toRunning(sample);
    }
}

// Waits after a finished run for the speed to return to the starting side. saveRun has already
// restored the trigger, so T is the trigger and not the finish. The else branch serves falling
// type 0 conditions; type 2 is back to check type 1 by now.
void DragLapGear::onDone(const GpsLogPoint_S* sample)
{
    const double v = sample->speed;
    const double T = m_dTarget;
    if ((m_cond.type != 0 && m_cond.type != 2) || m_CheckType == 1)
    {
        if (v < T)
        {
            if (T > m_dLaunchSpeed)
            {
                toArmed(sample); // a rolling-start trigger
            }
            else
            {
                toIdle();
            }
        }
    }
    else if (v > T)
    {
        toArmed(sample);
    }
}

// Sets both states to 0 directly instead of through setState, so that no trace of the earlier
// state remains.
void DragLapGear::toIdle()
{
    clearRun();
    m_nPrevState = 0;
    m_nState = 0;
}

// Empties everything measured for the current run. Lap number, targets and state are not touched;
// the callers deal with those.
void DragLapGear::clearRun()
{
    if (m_pSectors != nullptr)
    {
        std::fill(m_pSectors.get(), m_pSectors.get() + m_nSectorCapacity, SplitRecord_S{});
    }
    m_nSectorCount = 0;
    if (m_pSplits2 != nullptr)
    {
        std::fill(m_pSplits2.get(), m_pSplits2.get() + m_nSplit2Capacity, SplitRecord_S{});
    }
    m_nSplit2Count = 0;
    clearLapStats();
    m_nTreePoints = 0;
    m_trace.clear();
}

// Closes the run at the exact finish instead of at the sample after it, reports the lap and moves
// to state 3. With 12.48 s on the clock and the line passed 0.05 s before the sample, the lap
// lasts 12.43 s.
void DragLapGear::saveRun(const GpsLogPoint_S* sample)
{
    // Must come first: the last point needs the run's own targets and a clock that still contains
    // the overshoot, both of which change below.
    reportLastSplit(sample);
    const double T = m_dTarget;
    const double v = sample->speed;
    double k = 0.0;
    double finishLat = 0.0, finishLon = 0.0;
    if (m_cond.type == 1)
    {
        const Overshoot_S o = overshoot(sample, PointKind_E::Distance, m_cond.v2 / 1000.0);
        k = o.speed;
        finishLat = o.lat;
        finishLon = o.lon;
        if (m_lap.lapTime > o.time)
        {
            m_lap.lapTime -= o.time;
        }
        // A distance run covers its target exactly, so the distance is set and not interpolated.
        m_lap.lapDistance = T;
    }
    else
    {
        const Overshoot_S o = overshoot(sample, PointKind_E::Speed, T);
        finishLat = o.lat;
        finishLon = o.lon;
        m_lap.lapTime -= o.time;
        m_lap.lapDistance -= o.dist;
    }

    if (m_pfnLap != nullptr || m_pfnInsertLapN != nullptr)
    {
        LapRecord_S rec{};
        rec.id = m_nLapId;
        rec.bFailed = 0;
        rec.start_wp = m_lap.startIndex;
        rec.start_inter_lat = m_lap.startLat;
        rec.start_inter_lon = m_lap.startLon;
        rec.finish_wp = sample->index;
        rec.finish_inter_lat = finishLat;
        rec.finish_inter_lon = finishLon;
        rec.duration = m_lap.lapTime;
        rec.distance = m_lap.lapDistance;
        switch (m_cond.type)
        {
        case 0:
            rec.MaxSpd = m_cond.v1 > m_cond.v2 ? m_cond.v1 : m_cond.v2;
            break;
        case 1:
            // If the highest speed is that of the last sample, it was reached past the line, and
            // the speed at the line is reported instead.
            rec.MaxSpd = m_lap.maxSpeed == v ? v - k : m_lap.maxSpeed;
            break;
        case 2:
            rec.MaxSpd = m_lap.maxSpeed;
            break;
        default:
            printLapGearError(kUnit, 1096, "Save lap: condition type is wrong...\n");
            break;
        }
        rec.MinSpd = (m_cond.type == 0 && m_cond.v1 > m_cond.v2) ? m_cond.v2 : m_cond.v1;
        rec.AvgSpd = averageSpeed(rec.distance, rec.duration);
        rec.MaxG = m_lap.maxG;
        rec.MinG = m_lap.minG;
        rec.AvgG = averageG(m_lap.gSum, m_lap.sampleCount);
        if (m_pfnLap != nullptr)
        {
            m_pfnLap(rec, m_pOwner);
        }
        if (m_pfnInsertLapN != nullptr)
        {
            m_pfnInsertLapN(m_nCondIndex, rec, m_pOwner);
        }
    }
    // Restores the trigger only now, since the code above still needs the run's target.
    resetCondition();
    setState(3);
}

// Drops the current run, takes back its rows and returns to idle. The callbacks must get the lap
// number before it is lowered. A follower may have reached its shorter target and saved its lap
// before the master gave up, so for followers the lap row is deleted too.
void DragLapGear::discardRun()
{
    m_bDiscarded = true;
    clearSectorStats();
    if (m_pfnDeleteSectors != nullptr)
    {
        m_pfnDeleteSectors(m_nLapId, m_pOwner);
    }
    if (m_pfnDeleteSplits != nullptr)
    {
        m_pfnDeleteSplits(m_nLapId, m_pOwner);
    }
    if (m_pfnDeleteTree != nullptr)
    {
        m_pfnDeleteTree(m_nLapId, m_pOwner);
    }
    if (m_pfnDeleteLapN != nullptr && m_pfnDeleteSplitsN != nullptr)
    {
        if (isFollower() && m_nLapId == m_pMaster->getLapId())
        {
            return; // not the run the master dropped: the follower keeps its own
        }
        if (isFollower())
        {
            m_pfnDeleteLapN(m_nCondIndex, m_nLapId, m_pOwner);
        }
        m_pfnDeleteSplitsN(m_nCondIndex, m_nLapId, m_pOwner);
    }
    if (m_nLapId > 0)
    {
        --m_nLapId; // the number is used again by the next run
    }
    resetCondition();
    toIdle();
}

// Drops the rows of the current run but stays armed, because the speed is already on the starting
// side again. The trigger comes back from m_dStart, which still holds the speed the run began at.
void DragLapGear::restartRun()
{
    m_bRestarted = true;
    m_dTarget = m_dStart;
    clearSectorStats();
    clearRun();
    if (m_nLapId > 0)
    {
        if (m_pfnDeleteSectors != nullptr)
        {
            m_pfnDeleteSectors(m_nLapId, m_pOwner);
        }
        if (m_pfnDeleteSplits != nullptr)
        {
            m_pfnDeleteSplits(m_nLapId, m_pOwner);
        }
        bool keep = false;
        if (m_pfnDeleteLapN != nullptr && m_pfnDeleteSplitsN != nullptr)
        {
            // The master has already lowered its number here. If it went from 5 to 4, a follower
            // at 5 removes its rows and goes to 4 as well, while a follower at 4 keeps its earlier
            // run.
            if (isFollower() && m_nLapId == m_pMaster->getLapId() && m_pMaster->isRestarted())
            {
                keep = true;
            }
            else
            {
                if (isFollower())
                {
                    m_pfnDeleteLapN(m_nCondIndex, m_nLapId, m_pOwner);
                }
                m_pfnDeleteSplitsN(m_nCondIndex, m_nLapId, m_pOwner);
            }
        }
        if (!keep)
        {
            --m_nLapId;
        }
    }
    setState(1);
}

// Ends the session: feed ignores samples from here on. In the armed state there is nothing to take
// back, because points are recorded only once a run has begun.
void DragLapGear::finish()
{
    m_bRunning = false;
    if (m_nState == 2 || m_nState == 4)
    {
        // The run in progress will never be saved: none of its rows may stay behind.
        if (m_pfnDeleteSectors != nullptr)
        {
            m_pfnDeleteSectors(m_nLapId, m_pOwner);
        }
        if (m_pfnDeleteSplits != nullptr)
        {
            m_pfnDeleteSplits(m_nLapId, m_pOwner);
        }
        if (m_pfnDeleteLapN != nullptr)
        {
            m_pfnDeleteLapN(m_nCondIndex, m_nLapId, m_pOwner);
        }
        if (m_pfnDeleteSplitsN != nullptr)
        {
            m_pfnDeleteSplitsN(m_nCondIndex, m_nLapId, m_pOwner);
        }
        if (m_pfnDeleteTree != nullptr)
        {
            m_pfnDeleteTree(m_nLapId, m_pOwner);
        }
    }
    else if (m_nState == 3 && isFollower() &&
             (m_nMasterState == 2 || (m_nMasterState == 3 && m_nMasterLapId < m_nLapId)))
    {
        // The master never finished this launch: the follower's run of it goes too.
        if (m_pfnDeleteLapN != nullptr)
        {
            m_pfnDeleteLapN(m_nCondIndex, m_nMasterLapId, m_pOwner);
        }
        if (m_pfnDeleteSplitsN != nullptr)
        {
            m_pfnDeleteSplitsN(m_nCondIndex, m_nMasterLapId, m_pOwner);
        }
    }
}

// ---- Split points and the Christmas tree ----

void DragLapGear::foldSectorSpeed(double v)
{
    if (m_sector.minSpeed == 0.0 || m_sector.minSpeed > v)
    {
        m_sector.minSpeed = v;
    }
}

// Keeps the extremes and the sum for the current sector; makeSector divides the sum by the number
// of samples. As with the speed, a minimum of 0 means that none has been taken.
void DragLapGear::foldSectorG(double g)
{
    if (g > m_sector.maxG)
    {
        m_sector.maxG = g;
    }
    if (m_sector.minG == 0.0 || m_sector.minG > g)
    {
        m_sector.minG = g;
    }
    m_sector.gSum += g;
}

// Records the inner split points this sample has passed. In distance and rising runs the target
// itself is left to reportLastSplit. The next point follows from the number already recorded, so
// no position is stored.
void DragLapGear::checkSplits(const GpsLogPoint_S* sample)
{
    const double v = sample->speed;
    foldSectorSpeed(v);
    foldSectorG(gMagnitude(sample));

    if (m_cond.type == 1)
    {
        // One distance point per sample; a point at or past the target is the run's last one.
        const double x = (m_nSectorCount + 1) * m_dSplitStep / 1000.0;
        if (m_lap.lapDistance > x && x < m_dTarget && m_nSectorCount < m_nSectorCapacity)
        {
            recordPoint(sample, PointKind_E::Distance, x, false);
        }
        return;
    }
    if (m_CheckType == 1)
    {
        // From a standing start the points are 10, 20, 30 km/h and so on; from 60 km/h they are
        // 70, 80, 90. The loop is needed because one step may pass several of them.
        const double base = m_dStart > m_dLaunchSpeed ? m_dStart : 0.0;
        for (;;)
        {
            const double x = (m_nSectorCount + 1) * m_dSplitStep + base;
            if (x >= m_dTarget || v < x || m_nSectorCount >= m_nSectorCapacity)
            {
                break;
            }
            recordPoint(sample, PointKind_E::Speed, x, false);
        }
        return;
    }
    // The fall counts down from its start: from 100 that is 90, 80 and so on to 10. The next would
    // be 0 and is replaced by the launch speed.
    double x = m_dStart - (m_nSplit2Count + 1) * m_dSplitStep;
    if (x <= 0.0)
    {
        x = m_dLaunchSpeedCopy;
    }
    // The target itself is allowed here, unlike in the other two cases, so it may be recorded both
    // now and by reportLastSplit. makeSector and reportSplit deal with that second entry.
    if (x >= m_dTarget && v < x && m_nSplit2Count < m_nSplit2Capacity)
    {
        recordPoint(sample, PointKind_E::Speed, x, true);
    }
}

// Builds, reports and then stores one point. The record is stored last because makeSector
// subtracts the sectors already in the lists and reportSplit works from their count. Callers must
// have checked the capacity. Numbers run on across both lists.
void DragLapGear::recordPoint(const GpsLogPoint_S* sample, PointKind_E kind, double x, bool secondList)
{
    const int splitNo = m_nSectorCount + m_nSplit2Count + 1;
    const SplitRecord_S rec = makeSector(sample, splitNo, kind, x, secondList);
    reportSplit(sample, splitNo, kind, x);
    if (secondList)
    {
        m_pSplits2[m_nSplit2Count++] = rec;
    }
    else
    {
        m_pSectors[m_nSectorCount++] = rec;
    }
}

// Searches the run's trace, newest step first, for the one that contains x, and interpolates in
// it. If a step runs from 0.028 to 0.032 km, x = 0.030 gives f = 0.5. Time, distance and speed are
// returned as the amount gained since then; latitude and longitude are the position itself.
bool DragLapGear::traceOvershoot(const GpsLogPoint_S* sample, PointKind_E kind, double x,
                                 Overshoot_S* out) const
{
    for (size_t j = m_trace.size(); j-- > 1;)
    {
        const TracePoint_S& a = m_trace[j - 1];
        const TracePoint_S& b = m_trace[j];
        const double from = kind == PointKind_E::Distance ? a.dist : a.speed;
        const double to = kind == PointKind_E::Distance ? b.dist : b.speed;
        if (x < std::min(from, to) || x > std::max(from, to))
        {
            continue;
        }
        // In a step where the value did not change, the end of the step is taken, which avoids
        // dividing by zero.
        const double f = to != from ? (x - from) / (to - from) : 1.0;
        out->time = m_lap.lapTime - (a.time + (b.time - a.time) * f);
        out->dist = m_lap.lapDistance - (a.dist + (b.dist - a.dist) * f);
        out->speed = sample->speed - (a.speed + (b.speed - a.speed) * f);
        out->lat = a.lat + (b.lat - a.lat) * f;
        out->lon = a.lon + (b.lon - a.lon) * f;
        return true;
    }
    return false;
}

// Finds how far the run has gone past x, so that callers can subtract it from the current totals.
// The current step is used when x lies in it, otherwise the trace. That matters when a point was
// passed while still armed, or when points are recorded one per sample and lag behind.
DragLapGear::Overshoot_S DragLapGear::overshoot(const GpsLogPoint_S* sample, PointKind_E kind, double x) const
{
    Overshoot_S o{};
    const double total = m_lap.lapDistance;
    if (kind == PointKind_E::Distance)
    {
        const double past = total - x;
        if ((past < 0.0 || past > sample->dist) && traceOvershoot(sample, kind, x, &o))
        {
            return o; // reached in an earlier step
        }
        o.time = timeBackForOvershoot(sample, total, x);
        o.dist = past;
        o.speed = speedBackForOvershoot(sample, total, x);
        positionBackForOvershoot(sample, total, x, &o.lat, &o.lon);
        return o;
    }
    if (!stepBrackets(sample, x) && traceOvershoot(sample, kind, x, &o))
    {
        return o;
    }
    o.time = timeBackAtSpeed(sample, x);
    o.dist = distBackAtSpeed(sample, x);
    o.speed = sample->speed - x;
    positionAtSpeed(sample, x, &o.lat, &o.lon);
    return o;
}

// Builds the sector from the previous point to x. reportSplit, by contrast, measures from the
// start of the run.
SplitRecord_S DragLapGear::makeSector(const GpsLogPoint_S* sample, int splitNo, PointKind_E kind, double x,
                                      bool secondList)
{
    const SplitRecord_S* list = secondList ? m_pSplits2.get() : m_pSectors.get();
    const int count = secondList ? m_nSplit2Count : m_nSectorCount;
    const SplitRecord_S* prev = count > 0 ? &list[count - 1] : nullptr;
    const Overshoot_S o = overshoot(sample, kind, x);

    SplitRecord_S rec{};
    rec.id = splitNo;
    rec.lap_id = m_nLapId;
    if (prev != nullptr)
    {
        rec.start_wp = prev->finish_wp;
        rec.start_inter_lat = prev->finish_inter_lat;
        rec.start_inter_lon = prev->finish_inter_lon;
    }
    else
    {
        rec.start_wp = m_nRunStartIndex;
        rec.start_inter_lat = m_dRunStartLat;
        rec.start_inter_lon = m_dRunStartLon;
    }
    rec.finish_wp = sample->index;
    rec.finish_inter_lat = o.lat;
    rec.finish_inter_lon = o.lon;
    double duration = m_lap.lapTime - (m_lap.lapTime > o.time ? o.time : 0.0);
    double distance = m_lap.lapDistance - o.dist;
    // What remains after all earlier sectors of both phases is this sector's own share: a point
    // reached at 4.0 s after sectors of 1.5 and 1.2 s lasts 1.3 s.
    for (int i = 0; i < m_nSectorCount; ++i)
    {
        duration -= m_pSectors[i].duration;
        distance -= m_pSectors[i].distance;
    }
    for (int i = 0; i < m_nSplit2Count; ++i)
    {
        duration -= m_pSplits2[i].duration;
        distance -= m_pSplits2[i].distance;
    }
    rec.duration = duration;
    rec.distance = distance;

    if (kind == PointKind_E::Distance)
    {
        rec.MaxSpd = sample->speed - o.speed;
        rec.MinSpd = m_sector.minSpeed;
    }
    else if (!secondList)
    {
        rec.MaxSpd = x;
        // The first point of a standing start begins at v1, the later ones a step below their own
        // speed.
        rec.MinSpd = x == m_dSplitStep ? m_cond.v1 : rec.MaxSpd - m_dSplitStep;
    }
    else
    {
        rec.MaxSpd = m_dStart;
        rec.MinSpd = x <= m_dLaunchSpeedCopy ? 0.0 : x;
    }
    // Joins the sectors: each begins at the speed where the one before it ended, which also fits a
    // last sector shorter than a full step.
    if (prev != nullptr)
    {
        if (secondList)
        {
            rec.MaxSpd = prev->MinSpd;
        }
        else
        {
            rec.MinSpd = prev->MaxSpd;
        }
    }
    rec.AvgSpd = averageSpeed(rec.distance, rec.duration);
    rec.MaxG = m_sector.maxG;
    rec.MinG = m_sector.minG;
    const int64_t span = rec.finish_wp - (prev != nullptr ? prev->finish_wp : m_lap.startIndex);
    rec.AvgG = span > 0 ? m_sector.gSum / static_cast<double>(span) : 0.0;

    // Equal speeds mean an empty sector. In a run from 100 to 50 the point at 50 may be recorded
    // by checkSplits and again at the finish; the second goes from 50 to 50. The sector statistics
    // are then kept for the next one.
    if (rec.MaxSpd != rec.MinSpd)
    {
        clearSectorStats();
        if (m_pfnSector != nullptr)
        {
            m_pfnSector(rec, m_pOwner);
        }
    }
    else
    {
        rec.bFailed = 1; // no measurement: kept in the list, not reported
    }
    return rec;
}

// Reports time and distance from the start of the run to x. In a falling run a second point on the
// same sample is left out, so a target recorded twice is reported once.
void DragLapGear::reportSplit(const GpsLogPoint_S* sample, int splitNo, PointKind_E kind, double x)
{
    if (isFallingRun() && m_nSplit2Count > 0 && m_pSplits2[m_nSplit2Count - 1].finish_wp == sample->index)
    {
        return;
    }
    if (m_pfnSplit == nullptr && m_pfnInsertSplitN == nullptr)
    {
        return;
    }
    const Overshoot_S o = overshoot(sample, kind, x);
    SplitRecord_S rec{};
    rec.id = splitNo;
    rec.lap_id = m_nLapId;
    rec.bFailed = 0;
    rec.start_wp = m_lap.startIndex;
    rec.start_inter_lat = m_lap.startLat;
    rec.start_inter_lon = m_lap.startLon;
    rec.finish_wp = sample->index;
    rec.finish_inter_lat = o.lat;
    rec.finish_inter_lon = o.lon;
    const double v = sample->speed;
    if (kind == PointKind_E::Distance)
    {
        rec.duration = o.time < m_lap.lapTime ? m_lap.lapTime - o.time : m_lap.lapTime;
        rec.distance = x;
        rec.MaxSpd = o.speed >= v ? v : v - o.speed;
    }
    else
    {
        rec.duration = m_lap.lapTime - o.time;
        rec.distance = m_lap.lapDistance - o.dist;
        // Relies on the current point not yet being in the list: with none stored, a fall from 100
        // gives 90.
        const double down = m_dStart - (m_nSplit2Count + 1) * m_dSplitStep;
        if (m_cond.type == 0 && m_CheckType == 2)
        {
            rec.MaxSpd = down <= 0.0 ? m_cond.v2 : down;
        }
        else if (m_cond.type == 2 && m_CheckType == 2)
        {
            rec.MaxSpd = down < 0.0 ? 0.0 : down;
        }
        else
        {
            rec.MaxSpd = x;
        }
    }
    rec.MinSpd = m_cond.v1;
    rec.AvgSpd = averageSpeed(rec.distance, rec.duration);
    rec.MaxG = m_lap.maxG;
    rec.MinG = m_lap.minG;
    rec.AvgG = averageG(m_lap.gSum, m_lap.sampleCount);
    if (m_pfnSplit != nullptr)
    {
        m_pfnSplit(rec, m_pOwner);
    }
    if (m_pfnInsertSplitN != nullptr)
    {
        m_pfnInsertSplitN(m_nCondIndex, rec, m_pOwner);
    }
}

// Records the target as the last point of a rise, a distance or a fall. It must run before the
// clock is cut back to the finish, since makeSector and reportSplit subtract the overshoot
// themselves.
void DragLapGear::reportLastSplit(const GpsLogPoint_S* sample)
{
    foldSectorG(gMagnitude(sample));
    if (m_CheckType == 1)
    {
        if (m_nSectorCount < m_nSectorCapacity)
        {
            recordPoint(sample, m_cond.type == 1 ? PointKind_E::Distance : PointKind_E::Speed, m_dTarget,
                        false);
        }
        return;
    }
    const double x = m_dTarget == 0.0 ? m_dLaunchSpeedCopy : m_dTarget;
    if (m_nSplit2Count < m_nSplit2Capacity)
    {
        recordPoint(sample, PointKind_E::Speed, x, true);
    }
}

void DragLapGear::checkTreePoint(const GpsLogPoint_S* sample)
{
    if (m_nTreePoints < 5 && m_lap.lapDistance > kTreeKm[m_nTreePoints])
    {
        reportTreePoint(sample, kTreeKm[m_nTreePoints]);
        ++m_nTreePoints;
    }
}

// Time and speed are those at x itself, with the overshoot removed, and both are measured from the
// start of the run. The record number is one above the count, which the caller raises only
// afterwards.
void DragLapGear::reportTreePoint(const GpsLogPoint_S* sample, double x)
{
    const Overshoot_S o = overshoot(sample, PointKind_E::Distance, x);
    SplitRecord_S rec{};
    rec.id = m_nTreePoints + 1;
    rec.lap_id = m_nLapId;
    rec.bFailed = 0;
    rec.start_wp = m_lap.startIndex;
    rec.start_inter_lat = m_lap.startLat;
    rec.start_inter_lon = m_lap.startLon;
    rec.finish_wp = sample->index;
    rec.finish_inter_lat = sample->lat;
    rec.finish_inter_lon = sample->lon;
    rec.duration = m_lap.lapTime - o.time;
    rec.distance = x;
    rec.MaxSpd = sample->speed - o.speed;
    rec.MinSpd = m_lap.minSpeed;
    rec.AvgSpd = averageSpeed(rec.distance, rec.duration);
    rec.MaxG = m_lap.maxG;
    rec.MinG = m_lap.minG;
    rec.AvgG = averageG(m_lap.gSum, m_lap.sampleCount);
    if (m_pfnInsertTree != nullptr)
    {
        m_pfnInsertTree(rec, m_pOwner);
    }
}
