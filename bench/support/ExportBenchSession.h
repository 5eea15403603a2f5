#pragma once
// The recorded session of the export benchmarks: one hour at 40 Hz on a small loop, with
// changing height, heading, speed and G values so every column of every writer has work, and a
// lap every 1,800 points for the CSV's lap column.

#include "SessAnaDb.h"
#include "SessDb.h"
#include "WayPoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

inline WayPoint_S benchSessionPointAt(int i)
{
    WayPoint_S p{};
    p.id = i + 1;
    std::strcpy(p.rcr, "T");
    p.time = 1700000000 + i / 40;
    p.ms = (i % 40) * 25;
    p.lat = 24.77 + 0.002 * std::sin(i * 0.001);
    p.lon = 121.05 + 0.002 * std::cos(i * 0.001);
    p.altitude = 110.0 + (i % 50) * 0.1;
    p.heading = (i / 10) % 360;
    p.speed = 80.0 + (i % 400) * 0.25;
    p.Gx = 0.01 * (i % 100);
    p.Gy = -0.01 * (i % 70);
    p.Gz = 1.0;
    return p;
}

// Stores `count` points into the session's point store a block at a time (so the set-up leaves
// no large heap behind for a memory measurement) and its laps into its analysis store.
inline void benchStoreSession(int sessionId, int count)
{
    CSessDb db(sessionId, CString());
    std::vector<WayPoint_S> block;
    for (int from = 0; from < count; from += 4000)
    {
        block.clear();
        for (int i = from; i < std::min(count, from + 4000); ++i)
            block.push_back(benchSessionPointAt(i));
        db.insertWayPoints(block.data(), static_cast<int>(block.size()));
    }
    CSessAnaDb ana(sessionId, 0);
    for (int k = 0; k < count / 1800; ++k)
    {
        LapRecord_S lap{};
        lap.id = k + 1;
        lap.start_wp = k * 1800 + 1;
        lap.finish_wp = (k + 1) * 1800;
        ana.insertLap(lap, 0);
    }
}
