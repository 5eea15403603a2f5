/*
 * Cuts a stream of GPS samples into laps, sectors and splits by testing whether the step from the
 * previous sample to the current one crosses a gate line. feed drives three states: 0 waits for
 * movement, 1 for the start gate, 2 is inside a lap. It stores the sample in m_last only
 * afterwards, since crossing tests and interpolation need the previous one. Where a step crosses a
 * line, the part beyond it is taken off the ending lap and given to the next. Results leave
 * through callbacks, and finish discards the rows of a lap still open.
 */
#include "CircuitLapGear.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const char kUnit[] = "CircuitLapGear.cpp";
const double kPi = 3.141592653589793;
const double kDegreeFactor = 0.017453292519943295;
const double kMoveSpeed = 2.5;  // km/h: the vehicle has started moving
const double kCountSpeed = 1.0; // km/h: below this a step adds no distance
// s: a first lap this short without split gates is a false start, and no lap is ever closed this
// soon after it began. Position noise of a metre or two makes the trace cross a line forward, back
// and forward again within a fraction of a second, most of all when the vehicle is slow there; the
// later forward crossings are the same pass of the line, not a lap.
const double kShortestLap = 5.0;
// Two crossing points closer than this (degrees, about 0.1 mm) are the same place.
const double kSamePoint = 1e-9;
} // namespace

CircuitLapGear::GateLine_S CircuitLapGear::makeGateLine(const Beacon_S& beacon)
{
    GateLine_S gate;
    gate.beacon = beacon;
    // The end points are worked out once per gate, so a step only has to be tested against a ready
    // segment.
    gateEndPoints(beacon.lat, beacon.lon, beacon.heading, static_cast<double>(beacon.width), gate.ends);
    return gate;
}

CircuitLapGear::CircuitLapGear(const Beacon_S* beacons, int count, CLapGearMgr* owner)
    : LapGear(owner), m_nLapsBegun(0), m_nSfGateWidth(30), m_dFreeRunSpeed(30.0), m_bFreeRun(false),
      m_bFreeRunGateSent(false), m_bLapFailed(false), m_nRefPolicy(1), m_nRefPos(0), m_dRefTime(0.0),
      m_dPredLapTime(0.0), m_dPredGap(0.0), m_lastSplit{}
{
    // Both gates hold a zeroed beacon first, so they have defined values when the list brings no
    // gate for them.
    const Beacon_S none{};
    m_startGate = makeGateLine(none);
    m_finishGate = makeGateLine(none);

    if (beacons == nullptr || count <= 0)
    {
        // Without beacons the first lap starts on speed alone, and startLap lays the finish gate
        // where that happened.
        m_bFreeRun = true;
        count = 1;
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            // Type 0 serves as start and finish, 1 only as start, 2 only as finish and 3 as a
            // split. A later start or finish gate replaces an earlier one.
            switch (beacons[i].type)
            {
            case 0:
                m_startGate = makeGateLine(beacons[i]);
                m_finishGate = m_startGate;
                break;
            case 1:
                m_startGate = makeGateLine(beacons[i]);
                break;
            case 2:
                m_finishGate = makeGateLine(beacons[i]);
                break;
            case 3:
                // Split gates must be listed in driving order, because passSplitGate compares a
                // gate's index with the number of sectors closed so far.
                m_splitGates.push_back(makeGateLine(beacons[i]));
                break;
            default:
                break;
            }
        }
        m_stepCrossings.reserve(m_splitGates.size());
    }
    // One type 0 gate and three split gates give a count of 4, which is also the number of sectors
    // in such a lap.
    allocSectors(count);
    m_lapTrace.reserve(4096);
    toWaitMove();
}

void CircuitLapGear::gateEndPoints(double lat, double lon, double heading, double width, double out[4])
{
    gateEndPointsSphere(lat, lon, heading, width, out);
}

bool CircuitLapGear::segmentsIntersect(double a, double b, double c, double d, double e, double f, double g,
                                       double h, double out[2])
{
    return segmentIntersection(a, b, c, d, e, f, g, h, out);
}

bool CircuitLapGear::headingMatches(const GpsLogPoint_S* previous, const GpsLogPoint_S* current,
                                    const Beacon_S* beacon)
{
    const double phi1 = previous->lat * kPi / 180.0;
    const double phi2 = current->lat * kPi / 180.0;
    const double dLambda = (current->lon - previous->lon) * kPi / 180.0;
    // This is the initial great-circle bearing from the previous sample to the current one, in
    // radians from north.
    const double theta =
        std::atan2(std::sin(dLambda) * std::cos(phi2),
                   std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda));
    int bearing = 0;
    const bool samePlace = previous->lat == current->lat && previous->lon == current->lon;
    if (!samePlace && theta != 0.0)
    {
        // The bearing is cut to whole degrees and moved into 0 to 359: -45.5 becomes -45 and then
        // 315.
        bearing = (static_cast<int>(theta * 180.0 / kPi) + 360) % 360;
    }
    // The cosine is positive when the directions differ by less than 90 degrees, with no special
    // case at north. Bearing 350 against heading 10 gives cos 340 = 0.94 and counts; bearing 190
    // gives cos 180 = -1 and does not.
    return std::cos((bearing - beacon->heading) * kDegreeFactor) > 0.0;
}

bool CircuitLapGear::crossesLine(const GpsLogPoint_S* current, const GateLine_S& gate, double out[2]) const
{
    // The first sample has no step behind it, so it cannot cross anything. Callers use out only
    // when the result is true.
    if (!m_last)
    {
        return false;
    }
    return segmentsIntersect(m_last->lat, m_last->lon, current->lat, current->lon, gate.ends[0], gate.ends[1],
                             gate.ends[2], gate.ends[3], out) &&
           headingMatches(&*m_last, current, &gate.beacon);
}

CircuitLapGear::Crossing_S CircuitLapGear::overshoot(const GpsLogPoint_S* sample, int gate,
                                                     const double at[2]) const
{
    Crossing_S crossing;
    crossing.gate = gate;
    crossing.at[0] = at[0];
    crossing.at[1] = at[1];
    // dist and time describe the piece of the step from the crossing to the sample, which is the
    // amount to take off the running lap totals to get the values at the line.
    crossing.dist = ecefDistance(sample->lat, sample->lon, at[0], at[1]);
    crossing.time = timeForDistance(sample, crossing.dist);
    return crossing;
}

void CircuitLapGear::feed(const GpsLogPoint_S* sample)
{
    if (!m_bRunning || sample == nullptr)
    {
        return;
    }
    stateTransfer(sample);
    // This must follow stateTransfer: set earlier, every step would start and end at the same
    // sample and no gate would be crossed.
    m_last = *sample;
}

void CircuitLapGear::finish()
{
    m_bRunning = false;
    if (m_nState == 2)
    {
        // The lap in progress will never close: none of its rows may stay behind.
        if (m_pfnDeleteSectors != nullptr)
        {
            // Sectors and splits were reported with m_nLapsBegun as their lap_id, so the same
            // number finds them again.
            m_pfnDeleteSectors(m_nLapsBegun, m_pOwner);
        }
        if (m_pfnDeleteSplits != nullptr)
        {
            m_pfnDeleteSplits(m_nLapsBegun, m_pOwner);
        }
    }
}

void CircuitLapGear::setReferenceLap(double refTime, int count, const GpsLogPoint_S* samples)
{
    // Empty input leaves the former reference lap in place.
    if (count <= 0 || samples == nullptr)
    {
        return;
    }
    m_dRefTime = refTime;
    m_refLap.assign(samples, samples + count);
    // m_refEcef must hold one point per sample of m_refLap in the same order, as updatePrediction
    // uses one index for both.
    m_refEcef.clear();
    m_refEcef.reserve(count);
    for (const GpsLogPoint_S& p : m_refLap)
    {
        m_refEcef.push_back(ecefPoint(p.lat, p.lon));
    }
}

void CircuitLapGear::stateTransfer(const GpsLogPoint_S* sample)
{
    switch (m_nState)
    {
    case 0:
        onWaitMove(sample);
        break;
    case 1:
        onWaitStart(sample);
        break;
    case 2:
        onInLap(sample);
        break;
    default:
        printLapGearError(kUnit, 215, "stateTransfer: state is wrong...\n");
        break;
    }
}

void CircuitLapGear::toWaitMove()
{
    m_nState = 0;
    resetReferenceTracking();
}

void CircuitLapGear::toWaitStart()
{
    m_nState = 1;
    resetReferenceTracking();
}

// Runs at every lap start, because the search in updatePrediction only moves forward and has to
// begin again at the first reference sample.
void CircuitLapGear::resetReferenceTracking()
{
    m_lapTrace.clear();
    m_nRefPos = 0;
    m_dPredLapTime = 0.0;
    m_dPredGap = 0.0;
}

void CircuitLapGear::onWaitMove(const GpsLogPoint_S* sample)
{
    // This sample only changes the state; the start gate is tested from the next one on. A speed
    // of exactly 2.5 neither leaves this state nor brings it back.
    if (sample->speed > kMoveSpeed)
    {
        toWaitStart();
    }
}

void CircuitLapGear::onWaitStart(const GpsLogPoint_S* sample)
{
    bool started = false;
    double at[2];
    if (m_bFreeRun)
    {
        if (sample->speed > m_dFreeRunSpeed)
        {
            // The lap begins at the sample itself, so there is no overshoot to carry into it.
            at[0] = sample->lat;
            at[1] = sample->lon;
            startLap(sample, at);
            started = true;
        }
    }
    else if (crossesLine(sample, m_startGate, at))
    {
        startLap(sample, at);
        started = true;
        // A split gate just past the start may be crossed by the same step.
        if (!m_splitGates.empty())
        {
            findSplitCrossings(sample);
            passSplitGates(sample, -1.0, ecefDistance(sample->lat, sample->lon, at[0], at[1]));
        }
    }
    // Slowing down returns to state 0 only before the first lap. Between later laps the code keeps
    // waiting for the start gate.
    if (!started && m_nLapsBegun == 0 && sample->speed < kMoveSpeed)
    {
        toWaitMove();
    }
}

void CircuitLapGear::setLapStart(int64_t index, const double at[2])
{
    m_lap.startIndex = index;
    m_lap.startLat = at[0];
    m_lap.startLon = at[1];
}

void CircuitLapGear::startLap(const GpsLogPoint_S* sample, const double at[2])
{
    // The old totals have to go first, since everything below adds to the new lap.
    clearLapStats();
    resetReferenceTracking();
    m_lapTrace.push_back(*sample);
    const Crossing_S past = overshoot(sample, -1, at);
    // The lap begins at the line, not at the previous sample behind it.
    foldCrossing(sample, past.time);
    updateLapStats(sample);
    setLapStart(sample->index, at);

    if (sample->speed >= kCountSpeed)
    {
        m_lap.lapDistance += past.dist;
    }
    // If the sample lies 0.3 s past the line, the new lap starts with 0.3 s on its clock, the same
    // 0.3 s that closeLap took off the lap before.
    m_lap.lapTime += past.time;

    if (m_bFreeRun && !m_bFreeRunGateSent)
    {
        Beacon_S gate{};
        gate.type = 0;
        std::strcpy(gate.name, "SF");
        gate.lat = at[0];
        gate.lon = at[1];
        gate.heading = sample->heading;
        gate.width = m_nSfGateWidth;
        gate.color = 0;
        // The gate has type 0, so onInLap starts the next lap on the crossing that ends this one
        // and m_startGate is not needed. It is laid once per run and stays where it is, even after
        // a false start.
        m_finishGate = makeGateLine(gate);
        if (m_pfnBeacon != nullptr)
        {
            m_pfnBeacon(gate, m_pOwner);
        }
        m_bFreeRunGateSent = true;
    }

    // This number is the lap_id of the sectors and splits reported from here on, while m_nLapId
    // counts closed laps.
    ++m_nLapsBegun;
    if (m_pSectors != nullptr)
    {
        std::fill(m_pSectors.get(), m_pSectors.get() + m_nSectorCapacity, SplitRecord_S{});
    }
    m_nSectorCount = 0;
    // A missed split copies the last split of its own lap, never one of the lap before.
    m_lastSplit = SplitRecord_S{};
    m_nState = 2;
}

bool CircuitLapGear::repeatsLapStart(const double at[2]) const
{
    // A lap that began exactly on the line (its first sample lay on it) sees the same crossing
    // again at the start of its next step; that is not a lap.
    return m_lap.sampleCount == 2 && std::fabs(at[0] - m_lap.startLat) < kSamePoint &&
           std::fabs(at[1] - m_lap.startLon) < kSamePoint;
}

void CircuitLapGear::onInLap(const GpsLogPoint_S* sample)
{
    // Time runs on at any speed, while distance is added only from kCountSpeed up, so position
    // noise of a standing vehicle does not lengthen the lap.
    m_lap.lapTime += sample->time - (m_last ? m_last->time : sample->time);
    if (sample->speed >= kCountSpeed)
    {
        m_lap.lapDistance += sample->dist;
    }
    // The lap's statistics without this sample, for when it lies past the finish line.
    const LapBlock_S upToLastSample = m_lap;
    updateLapStats(sample);
    m_lapTrace.push_back(*sample);
    foldSectorStats(sample);

    double at[2];
    bool finished = crossesLine(sample, m_finishGate, at);
    // In a free run the first lap's gate goes through its own first sample, so the step that
    // leaves this sample touches the line without a lap having been driven.
    if (finished && m_bFreeRun && sample->index == m_lap.startIndex + 1)
    {
        finished = false;
    }
    if (finished && repeatsLapStart(at))
    {
        finished = false;
    }
    const Crossing_S finishCrossing = finished ? overshoot(sample, -1, at) : Crossing_S{};

    // Split gates before the finish line along this step belong to the lap in progress.
    if (!m_splitGates.empty())
    {
        findSplitCrossings(sample);
        // Crossings at or before the finish line pass here. The later calls take only distances
        // below the finish crossing's, so no crossing of this step is handled twice.
        passSplitGates(sample, finished ? finishCrossing.dist : -1.0, HUGE_VAL);
    }

    if (!finished)
    {
        updatePrediction(sample);
        return;
    }

    const int splitCount = static_cast<int>(m_splitGates.size());
    // Until a first lap has closed, a finish without a single split gate passed counts as a false
    // start. Where there are no split gates, the lap time decides instead.
    if (m_nLapId < 1 &&
        ((splitCount > 0 && m_nSectorCount == 0) || (splitCount == 0 && m_lap.lapTime < kShortestLap)))
    {
        restartAfterFalseStart(sample, finishCrossing);
        return;
    }

    // The time at the line is what counts: 5.3 s on the clock with 0.4 s of overshoot gives 4.9 s,
    // so the lap is not closed.
    if (m_lap.lapTime - finishCrossing.time < kShortestLap)
    {
        // The same pass of the line once more: the lap goes on, and so do its split gates.
        if (!m_splitGates.empty())
        {
            // These crossings past the line were held back above and now belong to the lap that
            // goes on.
            passSplitGates(sample, -1.0, finishCrossing.dist);
        }
        updatePrediction(sample);
        return;
    }

    // The sample past the line belongs to the next lap: this one ends with the values at the line.
    m_lap.sampleCount = upToLastSample.sampleCount;
    m_lap.maxSpeed = upToLastSample.maxSpeed;
    m_lap.minSpeed = upToLastSample.minSpeed;
    m_lap.maxG = upToLastSample.maxG;
    m_lap.minG = upToLastSample.minG;
    m_lap.gSum = upToLastSample.gSum;
    // The interpolated values at the line join the restored extremes. Lap time and distance still
    // contain the whole step; the reports subtract the overshoot themselves, and closeLap takes it
    // off for good.
    foldCrossing(sample, finishCrossing.time);

    if (m_nSectorCount > splitCount)
    {
        printLapGearError(kUnit, 919, "sectors count > split-type beacon count... Wait ! What !?\n");
    }
    // With three split gates and only the first passed, two missed sectors raise the count from 1
    // to 3 and the finish closes sector 4. The capacity test also ends the loop, since a full
    // array no longer raises the count.
    while (m_nSectorCount < splitCount && m_nSectorCount < m_nSectorCapacity)
    {
        reportMissedSector(sample);
    }
    // The order matters: reportSplit takes its id from the count that reportSector raises, and
    // both need the totals before closeLap shortens them.
    reportSector(sample, finishCrossing);
    reportSplit(sample, finishCrossing);
    closeLap(sample, finishCrossing);

    // With a separate finish gate the next lap needs its own start crossing. Otherwise the same
    // point ends one lap and starts the next.
    if (m_finishGate.beacon.type == 2)
    {
        toWaitStart();
        return;
    }
    startLap(sample, at);
    // Split gates past the line in the same step open the new lap's sectors.
    if (!m_splitGates.empty())
    {
        // m_stepCrossings still holds this step's crossings, and startLap has set the sector count
        // back to 0.
        passSplitGates(sample, -1.0, finishCrossing.dist);
    }
}

void CircuitLapGear::restartAfterFalseStart(const GpsLogPoint_S* sample, const Crossing_S& finishCrossing)
{
    // Nothing was reported for the false lap. The crossing that revealed it is the real start when
    // the finish line is also the start line; a separate start gate must be crossed in this step.
    m_nLapsBegun = 0;
    double from[2] = {finishCrossing.at[0], finishCrossing.at[1]};
    // When the start gate is crossed, this call replaces the point in from, so the lap starts at
    // that gate and not at the finish line.
    if (m_finishGate.beacon.type == 2 && !crossesLine(sample, m_startGate, from))
    {
        toWaitStart();
        return;
    }
    startLap(sample, from);
    if (!m_splitGates.empty())
    {
        passSplitGates(sample, -1.0, ecefDistance(sample->lat, sample->lon, from[0], from[1]));
    }
}

void CircuitLapGear::foldSectorStats(const GpsLogPoint_S* sample)
{
    // A minimum of 0.0 means no value yet, so the first sample of the sector sets it.
    if (m_sector.minSpeed == 0.0 || m_sector.minSpeed > sample->speed)
    {
        m_sector.minSpeed = sample->speed;
    }
    const double g = gMagnitude(sample);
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

void CircuitLapGear::findSplitCrossings(const GpsLogPoint_S* sample)
{
    // The list is filled once per step and may be read by several passSplitGates calls, each
    // taking a different stretch of the step.
    m_stepCrossings.clear();
    double at[2];
    for (size_t i = 0; i < m_splitGates.size(); ++i)
    {
        if (crossesLine(sample, m_splitGates[i], at))
        {
            m_stepCrossings.push_back(overshoot(sample, static_cast<int>(i), at));
        }
    }
    // Listed order need not be the order along the step. The sort is stable, so gates at equal
    // distance stay in listed order.
    if (m_stepCrossings.size() > 1)
    {
        // Along the step: the farther a crossing lies from the current sample, the earlier it was.
        std::stable_sort(m_stepCrossings.begin(), m_stepCrossings.end(),
                         [](const Crossing_S& x, const Crossing_S& y) { return x.dist > y.dist; });
    }
}

void CircuitLapGear::passSplitGates(const GpsLogPoint_S* sample, double from, double to)
{
    for (const Crossing_S& crossing : m_stepCrossings)
    {
        // The range includes from and leaves out to. With from -1 and a start crossing 8 behind
        // the sample, a split 5 behind passes and one 12 behind does not, because it came before
        // the start.
        if (crossing.dist >= from && crossing.dist < to)
        {
            passSplitGate(sample, crossing);
        }
    }
}

void CircuitLapGear::passSplitGate(const GpsLogPoint_S* sample, const Crossing_S& crossing)
{
    if (m_nSectorCount > crossing.gate)
    {
        return; // passed already in this lap: a re-crossing (noise at the gate) keeps the first
    }
    // Gates count from 0, so gate 3 expects three closed sectors. With only one closed, gates 1
    // and 2 are reported as missed and this crossing closes the sector with id 4.
    while (m_nSectorCount < crossing.gate && m_nSectorCount < m_nSectorCapacity)
    {
        reportMissedSector(sample);
    }
    reportSector(sample, crossing);
    reportSplit(sample, crossing);
}

double CircuitLapGear::speedAtGate(const GpsLogPoint_S* sample, double overshootTime) const
{
    const double step = m_last ? sample->time - m_last->time : 0.0;
    // Without a previous sample or with equal times there is nothing to interpolate, and the
    // division below would be by zero.
    if (step == 0.0)
    {
        return sample->speed;
    }
    // Linear between the two samples: 100 before, 110 now, a step of 1 s and 0.25 s of overshoot
    // give 110 - 10 * 0.25 = 107.5.
    return sample->speed - (sample->speed - m_last->speed) * overshootTime / step;
}

// Both the lap that ends and the lap that begins take in speed and g at the line, so neither
// depends on how far from it the samples fell.
void CircuitLapGear::foldCrossing(const GpsLogPoint_S* sample, double overshootTime)
{
    const double g = gMagnitude(sample);
    const double step = m_last ? sample->time - m_last->time : 0.0;
    const double gAtLine = step == 0.0 ? g : g - (g - gMagnitude(&*m_last)) * overshootTime / step;
    foldLapExtremes(speedAtGate(sample, overshootTime), gAtLine);
}

void CircuitLapGear::reportSector(const GpsLogPoint_S* sample, const Crossing_S& crossing)
{
    SplitRecord_S rec{};
    rec.id = m_nSectorCount + 1;
    rec.lap_id = m_nLapsBegun;
    rec.bFailed = 0;
    if (m_nSectorCount > 0 && m_pSectors != nullptr)
    {
        // A sector begins where the one before it ended; the first begins at the lap's start
        // point.
        const SplitRecord_S& prev = m_pSectors[m_nSectorCount - 1];
        rec.start_wp = prev.finish_wp;
        rec.start_inter_lat = prev.finish_inter_lat;
        rec.start_inter_lon = prev.finish_inter_lon;
    }
    else
    {
        rec.start_wp = m_lap.startIndex;
        rec.start_inter_lat = m_lap.startLat;
        rec.start_inter_lon = m_lap.startLon;
    }
    rec.finish_wp = sample->index;
    rec.finish_inter_lat = crossing.at[0];
    rec.finish_inter_lon = crossing.at[1];
    double distance = m_lap.lapDistance - crossing.dist;
    double duration = m_lap.lapTime - crossing.time;
    // What remains after the earlier sectors is this one's share. Missed sectors hold zeros, so
    // the next passed gate takes in their part: 20 s, one missed and a gate at 75 s give 55 s.
    for (int i = 0; i < m_nSectorCount; ++i)
    {
        distance -= m_pSectors[i].distance;
        duration -= m_pSectors[i].duration;
    }
    rec.distance = distance;
    rec.duration = duration;
    rec.MaxSpd = speedAtGate(sample, crossing.time);
    rec.MinSpd = m_sector.minSpeed;
    rec.AvgSpd = averageSpeed(distance, duration);
    rec.MaxG = m_sector.maxG;
    rec.MinG = m_sector.minG;
    const int64_t span = rec.finish_wp - rec.start_wp;
    // The g sum is divided by the number of samples between the two ends. Two gates crossed in the
    // same step give a span of 0 and an average of 0.
    rec.AvgG = span > 0 ? m_sector.gSum / static_cast<double>(span) : 0.0;

    // When the array is full the record is not stored and the count stays, but the callback still
    // receives it.
    if (m_nSectorCount < m_nSectorCapacity)
    {
        m_pSectors[m_nSectorCount++] = rec;
    }
    clearSectorStats();
    if (m_pfnSector != nullptr)
    {
        m_pfnSector(rec, m_pOwner);
    }
}

void CircuitLapGear::reportMissedSector(const GpsLogPoint_S* sample)
{
    SplitRecord_S rec{};
    rec.id = m_nSectorCount + 1;
    rec.lap_id = m_nLapsBegun;
    if (m_nSectorCount < m_nSectorCapacity)
    {
        m_pSectors[m_nSectorCount++] = rec;
        // closeLap writes this into the lap record, so one missed split gate marks the whole lap
        // as failed.
        m_bLapFailed = true;
    }
    if (m_pfnSector != nullptr)
    {
        m_pfnSector(rec, m_pOwner);
    }
    // The zero coordinates tell reportSplit that no crossing took place.
    Crossing_S missed{};
    missed.gate = -1;
    reportSplit(sample, missed);
}

// A split runs from the lap's start to the gate, while a sector covers only the stretch since the
// last gate. Gates at 20 s and 45 s give sectors of 20 and 25 but splits of 20 and 45.
void CircuitLapGear::reportSplit(const GpsLogPoint_S* sample, const Crossing_S& crossing)
{
    if (m_pfnSplit == nullptr)
    {
        return;
    }
    const bool valid = crossing.at[0] != 0.0 && crossing.at[1] != 0.0;
    SplitRecord_S rec{};
    rec.id = m_nSectorCount;
    rec.lap_id = m_nLapsBegun;
    rec.bFailed = 0;
    rec.start_wp = m_lap.startIndex;
    rec.start_inter_lat = m_lap.startLat;
    rec.start_inter_lon = m_lap.startLon;
    rec.finish_wp = valid ? sample->index : 0;
    rec.finish_inter_lat = crossing.at[0];
    rec.finish_inter_lon = crossing.at[1];
    if (valid)
    {
        rec.duration = m_lap.lapTime - crossing.time;
        rec.distance = m_lap.lapDistance - crossing.dist;
        rec.MaxSpd = speedAtGate(sample, crossing.time);
        rec.MinSpd = m_lap.minSpeed;
        rec.AvgSpd = averageSpeed(rec.distance, rec.duration);
        rec.MaxG = m_lap.maxG;
        rec.MinG = m_lap.minG;
        rec.AvgG = averageG(m_lap.gSum, m_lap.sampleCount);
        m_lastSplit = rec;
    }
    else if (rec.id > 1)
    {
        // A missed split repeats the last valid figures of the lap, so the running time does not
        // fall back to zero. The first split has nothing to repeat and keeps its zeros.
        rec.duration = m_lastSplit.duration;
        rec.distance = m_lastSplit.distance;
        rec.MaxSpd = m_lastSplit.MaxSpd;
        rec.MinSpd = m_lastSplit.MinSpd;
        rec.AvgSpd = m_lastSplit.AvgSpd;
        rec.MaxG = m_lastSplit.MaxG;
        rec.MinG = m_lastSplit.MinG;
        rec.AvgG = m_lastSplit.AvgG;
    }
    m_pfnSplit(rec, m_pOwner);
}

void CircuitLapGear::closeLap(const GpsLogPoint_S* sample, const Crossing_S& crossing)
{
    // From here on the totals end at the line, and the prediction, the record and the reference
    // time below all use these shortened values.
    m_lap.lapDistance -= crossing.dist;
    m_lap.lapTime -= crossing.time;
    updatePrediction(sample);
    ++m_nLapId;
    if (m_pfnLap == nullptr)
    {
        return;
    }

    LapRecord_S lap{};
    lap.id = m_nLapId;
    // A minimum lap time of 0 switches the time test off; a missed sector fails the lap either
    // way.
    lap.bFailed = (m_bLapFailed || (m_nMinLapTime != 0 && m_lap.lapTime < m_nMinLapTime)) ? 1 : 0;
    lap.start_wp = m_lap.startIndex;
    lap.start_inter_lat = m_lap.startLat;
    lap.start_inter_lon = m_lap.startLon;
    lap.finish_wp = sample->index;
    lap.finish_inter_lat = crossing.at[0];
    lap.finish_inter_lon = crossing.at[1];
    lap.duration = m_lap.lapTime;
    lap.distance = m_lap.lapDistance;
    lap.MaxSpd = m_lap.maxSpeed;
    lap.MinSpd = m_lap.minSpeed;
    lap.AvgSpd = averageSpeed(lap.distance, lap.duration);
    lap.MaxG = m_lap.maxG;
    lap.MinG = m_lap.minG;
    lap.AvgG = averageG(m_lap.gSum, m_lap.sampleCount);
    m_pfnLap(lap, m_pOwner);
    m_bLapFailed = false;

    bool becomesReference = false;
    // Policy 0 takes each closed lap as the reference, policy 1 only a faster one or the first.
    // With 92.4 s stored, 91.8 s replaces it and another 92.4 s does not. Other values keep the
    // reference as it is.
    if (m_nRefPolicy == 0)
    {
        becomesReference = true;
    }
    else if (m_nRefPolicy == 1)
    {
        becomesReference = m_dRefTime <= 0.0 || m_lap.lapTime < m_dRefTime;
    }
    if (!becomesReference)
    {
        return;
    }
    m_dRefTime = m_lap.lapTime;
    // The swap hands the trace over without copying it. The old reference samples end up in
    // m_lapTrace and are cleared right away.
    m_refLap.swap(m_lapTrace);
    m_lapTrace.clear();
    m_refEcef.clear();
    m_refEcef.reserve(m_refLap.size());
    for (const GpsLogPoint_S& p : m_refLap)
    {
        m_refEcef.push_back(ecefPoint(p.lat, p.lon));
    }
}

void CircuitLapGear::updatePrediction(const GpsLogPoint_S* sample)
{
    // Without a reference lap the predicted time and gap keep the zeros set at the lap start.
    if (m_refLap.empty())
    {
        return;
    }
    const int last = static_cast<int>(m_refLap.size()) - 1;
    int i = m_nRefPos;
    if (i >= last)
    {
        // Once the end of the reference lap is reached nothing is left to add, so the prediction
        // is the time driven so far.
        m_dPredLapTime = m_lap.lapTime;
    }
    else
    {
        // Distances to the reference samples are compared exactly as ecefDistance gives them.
        const EcefPoint_S here = ecefPoint(sample->lat, sample->lon);
        double d1 = ecefChordKm(here, m_refEcef[i]);
        for (;;)
        {
            if (i >= last)
            {
                m_dPredLapTime = m_lap.lapTime;
                break;
            }
            const double d2 = ecefChordKm(here, m_refEcef[i + 1]);
            // The walk stops as soon as the next reference sample is no nearer than this one, so
            // it finds the first nearest point ahead and cannot jump to a distant part of the
            // track that runs close by.
            if (d2 >= d1)
            {
                // The rest of the reference lap is added to the time so far: last sample at 1090,
                // nearest at 1060 and 61 s driven give 30 + 61 = 91.
                m_dPredLapTime = m_refLap[last].time - m_refLap[i].time + m_lap.lapTime;
                if (i + 1 == last)
                {
                    i = last;
                }
                break;
            }
            ++i;
            d1 = d2;
        }
    }
    // The next sample searches on from here, so most calls compare only a few points.
    m_nRefPos = i;
    // A positive gap means slower than the reference: 91 predicted against 90 gives 1.
    m_dPredGap = m_dPredLapTime - m_dRefTime;
}
