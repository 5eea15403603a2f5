#pragma once
// The lap summary that a re-analysis writes back into a session's row
// (CSessListDb::updateSessionSummary).

#include <cstdint>

struct SessSummary_S
{
    // Sums over the valid laps, seconds and km.
    double duration = 0;
    double distance = 0;
    // The valid lap with the highest top speed.
    double maxSpd = 0;
    int32_t maxSpdLapNo = 0;
    int32_t laps = 0;
    // The fastest valid lap, seconds.
    int32_t bestLapNo = 0;
    double bestLapTime = 0;
    // The session's own centre, written back unchanged.
    double centerLat = 0;
    double centerLon = 0;
};
