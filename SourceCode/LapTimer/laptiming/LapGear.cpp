/*
 * Bookkeeping and arithmetic that the lap engines share: the statistics of the lap in progress,
 * the sector list, and the placing of an event between two samples. Samples are folded into the
 * lap block one by one, while the placement functions work out how far into the step from m_last
 * to the current sample a speed or distance was reached. They read m_last without changing it, so
 * it must still hold the previous sample when they are called.
 */
#include "LapGear.h"

#include "GeoCalc.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace
{
// Fraction of a step, kept inside the step; a fraction that cannot be formed counts as 0.
double insideStep(double fraction)
{
    // Written as a negation so that NaN, which fails every comparison, ends here too; with
    // "fraction <= 0.0" it would fall through and come out as 1.0.
    if (!(fraction > 0.0))
    {
        return 0.0;
    }
    return fraction < 1.0 ? fraction : 1.0;
}
} // namespace

void printLapGearError(const char* unit, int line, const char* message)
{
    // No newline is added, so message has to carry its own.
    std::printf("[%s:%d][ERR] %s", unit, line, message);
    std::fflush(stdout);
}

LapGear::LapGear(CLapGearMgr* owner)
    : m_pOwner(owner), m_pfnLap(nullptr), m_pfnSector(nullptr), m_pfnSplit(nullptr), m_pfnBeacon(nullptr),
      m_pfnDeleteSectors(nullptr), m_pfnDeleteSplits(nullptr), m_bRunning(false), m_nState(0), m_last(),
      m_nMinLapTime(0), m_nSectorCount(0), m_nSectorCapacity(0),
      m_nLapId(0), m_lap{}, m_sector{}
{}

LapGear::~LapGear()
{
    m_pfnLap = nullptr;
    m_pfnSector = nullptr;
    m_pfnSplit = nullptr;
    m_pfnBeacon = nullptr;
    m_pfnDeleteSectors = nullptr;
    m_pfnDeleteSplits = nullptr;
}

void LapGear::setMinLapTime(int seconds)
{
    m_nMinLapTime = seconds < 0 ? 0 : seconds;
}

// A null argument keeps the callback already set, so a later call can replace some of them but
// cannot clear one.
void LapGear::setCallbacks(LapCallback_F lap, SplitCallback_F sector, SplitCallback_F split,
                           BeaconCallback_F beacon, DeleteLapRowsCallback_F deleteSectors,
                           DeleteLapRowsCallback_F deleteSplits)
{
    if (lap != nullptr)
    {
        m_pfnLap = lap;
    }
    if (sector != nullptr)
    {
        m_pfnSector = sector;
    }
    if (split != nullptr)
    {
        m_pfnSplit = split;
    }
    if (beacon != nullptr)
    {
        m_pfnBeacon = beacon;
    }
    if (deleteSectors != nullptr)
    {
        m_pfnDeleteSectors = deleteSectors;
    }
    if (deleteSplits != nullptr)
    {
        m_pfnDeleteSplits = deleteSplits;
    }
}

// Any earlier list is dropped first, with its records. A count of zero or less, or a failed
// allocation, leaves no list and a capacity of 0.
bool LapGear::allocSectors(int count)
{
    // A capacity the memory cannot hold is a failure, not an exception.
    m_pSectors.reset(count > 0 ? new (std::nothrow) SplitRecord_S[count]() : nullptr);
    m_nSectorCount = 0;
    m_nSectorCapacity = m_pSectors != nullptr ? count : 0;
    return m_pSectors != nullptr;
}

double LapGear::gMagnitude(const GpsLogPoint_S* sample)
{
    return std::sqrt(sample->gx * sample->gx + sample->gy * sample->gy + sample->gz * sample->gz);
}

double LapGear::averageSpeed(double distanceKm, double durationS)
{
    // Seconds become hours, so the result is in km/h: 0.4 km in 20 s gives 72.
    return durationS > 0.0 ? distanceKm / (durationS / 3600.0) : 0.0;
}

double LapGear::averageG(double gSum, int64_t count)
{
    return count > 0 ? gSum / static_cast<double>(count) : 0.0;
}

void LapGear::updateLapStats(const GpsLogPoint_S* sample)
{
    // The count and the G sum must grow together, since averageG divides one by the other.
    ++m_lap.sampleCount;
    const double g = gMagnitude(sample);
    foldLapExtremes(sample->speed, g);
    m_lap.gSum += g;
}

void LapGear::foldLapExtremes(double speed, double g)
{
    if (speed > m_lap.maxSpeed)
    {
        m_lap.maxSpeed = speed;
    }
    // A minimum of 0 counts as empty, so the first speed replaces it: 80, 75, 90 leaves 75.
    if (m_lap.minSpeed == 0.0 || m_lap.minSpeed > speed)
    {
        m_lap.minSpeed = speed;
    }
    if (g > m_lap.maxG)
    {
        m_lap.maxG = g;
    }
    if (m_lap.minG == 0.0 || m_lap.minG > g)
    {
        m_lap.minG = g;
    }
}

void LapGear::clearLapStats()
{
    m_lap = LapBlock_S{};
}

void LapGear::clearSectorStats()
{
    m_sector = SectorBlock_S{};
}

// Returns how long before the sample the speed was passed. From speed 90 at time 10.0 to 110 at
// 10.2, speed 100 lies half a step back, giving 0.1. When slowing, both differences change sign
// and the fraction stays positive.
double LapGear::timeBackAtSpeed(const GpsLogPoint_S* sample, double speed) const
{
    if (!hasStep(sample) || sample->speed == m_last->speed)
    {
        return 0.0;
    }
    return insideStep((sample->speed - speed) / (sample->speed - m_last->speed)) *
           (sample->time - m_last->time);
}

double LapGear::distBackAtSpeed(const GpsLogPoint_S* sample, double speed) const
{
    if (!hasStep(sample) || sample->speed == m_last->speed)
    {
        return 0.0;
    }
    return insideStep((sample->speed - speed) / (sample->speed - m_last->speed)) * sample->dist;
}

void LapGear::positionAtSpeed(const GpsLogPoint_S* sample, double speed, double* lat, double* lon) const
{
    if (!hasStep(sample) || sample->speed == m_last->speed)
    {
        *lat = 0.0;
        *lon = 0.0;
        return;
    }
    // Here the fraction runs forward from m_last, not back from the sample as in timeBackAtSpeed.
    const double f = insideStep((speed - m_last->speed) / (sample->speed - m_last->speed));
    *lat = m_last->lat + (sample->lat - m_last->lat) * f;
    *lon = m_last->lon + (sample->lon - m_last->lon) * f;
}

// Time from m_last until distance has been covered: 5 of a step of 20 takes a quarter of the
// step's time.
double LapGear::timeForDistance(const GpsLogPoint_S* sample, double distance) const
{
    if (!hasStep(sample) || !(sample->dist > 0.0))
    {
        return 0.0;
    }
    return insideStep(distance / sample->dist) * (sample->time - m_last->time);
}

// total is the running distance at the sample, this step included. With total 405, target 402 and
// a step of 6, the target lies half a step back.
double LapGear::timeBackForOvershoot(const GpsLogPoint_S* sample, double total, double target) const
{
    if (!hasStep(sample) || !(sample->dist > 0.0))
    {
        return 0.0;
    }
    return insideStep((total - target) / sample->dist) * (sample->time - m_last->time);
}

// Returns the amount to subtract from the sample's speed, negative when slowing. Half a step back
// between 100 and 104 gives 2, so the speed at the target was 102.
double LapGear::speedBackForOvershoot(const GpsLogPoint_S* sample, double total, double target) const
{
    if (!hasStep(sample) || !(sample->dist > 0.0))
    {
        return 0.0;
    }
    return insideStep((total - target) / sample->dist) * (sample->speed - m_last->speed);
}

void LapGear::positionBackForOvershoot(const GpsLogPoint_S* sample, double total, double target, double* lat,
                                       double* lon) const
{
    if (!hasStep(sample) || !(sample->dist > 0.0))
    {
        *lat = 0.0;
        *lon = 0.0;
        return;
    }
    const double f = insideStep((total - target) / sample->dist);
    *lat = sample->lat - (sample->lat - m_last->lat) * f;
    *lon = sample->lon - (sample->lon - m_last->lon) * f;
}

double LapGear::ecefDistance(double lat1, double lon1, double lat2, double lon2)
{
    return CGeoCalc().ecefDistance(lat1, lon1, lat2, lon2);
}

double LapGear::ecefX(double lat, double lon)
{
    return CGeoCalc().ecefX(lat, lon);
}

double LapGear::ecefY(double lat, double lon)
{
    return CGeoCalc().ecefY(lat, lon);
}

double LapGear::ecefZ(double lat)
{
    return CGeoCalc().ecefZ(lat);
}
