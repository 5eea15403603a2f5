#pragma once
// Common base of the lap engines: the owner and result callbacks, the running flag and state, the
// previous sample, the sector list and the statistics of the lap in progress, and the functions
// that place an event (a gate, a distance, a speed) inside the step from the previous sample to
// the current one.

#include "Beacon.h"
#include "LapRecords.h"

#include <cstdint>
#include <memory>
#include <optional>

class CLapGearMgr;

// Result callbacks: the record by value (or a lap number), then the owner.
using LapCallback_F = void (*)(LapRecord_S, CLapGearMgr*);
using SplitCallback_F = void (*)(SplitRecord_S, CLapGearMgr*);
using BeaconCallback_F = void (*)(Beacon_S, CLapGearMgr*);
using DeleteLapRowsCallback_F = void (*)(int, CLapGearMgr*);

// Prints an engine error line "[unit:line][ERR] message" to the standard output.
void printLapGearError(const char* unit, int line, const char* message);

class LapGear
{
public:
    explicit LapGear(CLapGearMgr* owner);
    virtual ~LapGear();
    LapGear(const LapGear&) = delete;
    LapGear& operator=(const LapGear&) = delete;

    void start() { m_bRunning = true; }
    bool isRunning() const { return m_bRunning; }
    void setMinLapTime(int seconds);
    void setCallbacks(LapCallback_F lap, SplitCallback_F sector, SplitCallback_F split,
                      BeaconCallback_F beacon, DeleteLapRowsCallback_F deleteSectors,
                      DeleteLapRowsCallback_F deleteSplits);

    int getState() const { return m_nState; }
    int getLapId() const { return m_nLapId; }
    double getLapTime() const { return m_lap.lapTime; }
    double getLapDistance() const { return m_lap.lapDistance; }

    void updateLapStats(const GpsLogPoint_S* sample);
    void clearLapStats();
    void clearSectorStats();

    // Event placement inside the step from m_last (p) to sample (s). Each works only inside
    // that step: an event the step does not contain is placed at the nearer end of the step,
    // never extrapolated beyond it. 0 (or (0, 0)) when a sample is missing or the step gives no
    // slope (equal speeds, no distance).
    double timeBackAtSpeed(const GpsLogPoint_S* sample, double speed) const;
    double distBackAtSpeed(const GpsLogPoint_S* sample, double speed) const;
    void positionAtSpeed(const GpsLogPoint_S* sample, double speed, double* lat, double* lon) const;
    double timeForDistance(const GpsLogPoint_S* sample, double distance) const;
    double timeBackForOvershoot(const GpsLogPoint_S* sample, double total, double target) const;
    double speedBackForOvershoot(const GpsLogPoint_S* sample, double total, double target) const;
    void positionBackForOvershoot(const GpsLogPoint_S* sample, double total, double target, double* lat,
                                  double* lon) const;

    static double ecefDistance(double lat1, double lon1, double lat2, double lon2);
    static double ecefX(double lat, double lon);
    static double ecefY(double lat, double lon);
    static double ecefZ(double lat);

protected:
    // What is cleared together when a lap begins.
    struct LapBlock_S
    {
        int64_t sampleCount;
        int64_t startIndex;
        double startLat;
        double startLon;
        double lapTime;
        double lapDistance;
        double maxSpeed;
        double minSpeed; // 0 = no value yet
        double maxG;
        double minG; // 0 = no value yet
        double gSum;
    };
    // The circuit engine's sector statistics; the drag engine keeps its split statistics here.
    struct SectorBlock_S
    {
        double maxSpeed;
        double minSpeed;
        double maxG;
        double minG;
        double gSum;
    };

    // Takes a speed and G magnitude into the lap's extremes only: a value placed between two
    // samples, which the sample count and the G sum behind the averages leave out.
    void foldLapExtremes(double speed, double g);
    static double gMagnitude(const GpsLogPoint_S* sample);
    // Lap averages that stay finite for a zero duration or an empty lap.
    static double averageSpeed(double distanceKm, double durationS);
    static double averageG(double gSum, int64_t count);
    bool hasStep(const GpsLogPoint_S* sample) const { return sample != nullptr && m_last.has_value(); }
    // Gives the sector list room for count zero-filled records; false when it cannot.
    bool allocSectors(int count);

    CLapGearMgr* m_pOwner;
    LapCallback_F m_pfnLap;
    SplitCallback_F m_pfnSector;
    SplitCallback_F m_pfnSplit;
    BeaconCallback_F m_pfnBeacon;
    DeleteLapRowsCallback_F m_pfnDeleteSectors;
    DeleteLapRowsCallback_F m_pfnDeleteSplits;
    bool m_bRunning;
    int m_nState;
    // The sample fed before the current one; none until the first has been fed.
    std::optional<GpsLogPoint_S> m_last;
    int m_nMinLapTime;
    std::unique_ptr<SplitRecord_S[]> m_pSectors;
    int m_nSectorCount;
    int m_nSectorCapacity;
    int m_nLapId;
    LapBlock_S m_lap;
    SectorBlock_S m_sector;
};
