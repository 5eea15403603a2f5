#pragma once
// Summary of one comparison session, found against the current session's gates: its laps
// as the current session's beacons or drag conditions cut them, not its own row's figures.
// The store keeps one per comparison slot (CSessListDb::getCompareInfos).

#include <cstdint>

struct CompareSessInfo_S
{
    int32_t sessId = 0;
    // Sums over the valid laps (not failed).
    double duration = 0;
    double distance = 0;
    // The lap with the highest top speed.
    double maxSpd = 0;
    int32_t maxSpdLapNo = 0;
    // Every lap row, failed ones included.
    int32_t laps = 0;
    // The fastest valid lap with a time; 0 and 0 when there is none.
    int32_t bestLapNo = 0;
    double bestLapTime = 0;
    // Copied from the comparison session's own row.
    double carWeight = 0;
    double racerWeight = 0;
};
