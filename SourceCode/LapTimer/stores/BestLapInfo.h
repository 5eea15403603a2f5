#pragma once
// The best-lap figures of one session, written after the set of valid laps changed
// (CSessListDb::updateBestLap).

#include <cstdint>

struct BestLapInfo_S
{
    // The valid lap with the highest top speed.
    int32_t maxSpdLapNo = 0;
    double maxSpd = 0;
    // The fastest valid lap, seconds.
    int32_t bestLapNo = 0;
    double bestLapTime = 0;
};
