#pragma once
// Laps for the chart tests and benchmarks built in memory: points every 40 ms at a speed given
// per point, distances integrated from the speeds.

#include "RacingChartCore.h"

#include <functional>
#include <vector>

namespace charttest
{
struct Lap
{
    std::vector<WayPoint_S> wp;
    std::vector<ChannelPoint_S> ch;
    LapRecord_S rec{};

    ChartLap_S view(int sessId = 0) const
    {
        ChartLap_S l;
        l.points = ch.data();
        l.count = static_cast<int>(ch.size());
        l.sessId = sessId;
        l.lap = rec;
        return l;
    }
};

// duration in seconds; speed(i) in km/h; wp ids from firstId.
inline Lap makeLap(double duration, const std::function<double(int)>& speed, int firstId = 1)
{
    Lap lap;
    const int n = static_cast<int>(duration * 25) + 1;
    double dist = 0;
    for (int i = 0; i < n; ++i)
    {
        WayPoint_S p{};
        p.id = firstId + i;
        const int64_t ms = int64_t(1700000000) * 1000 + int64_t(i) * 40;
        p.time = static_cast<int32_t>(ms / 1000);
        p.ms = static_cast<int32_t>(ms % 1000);
        p.speed = speed(i);
        p.altitude = 100 + i % 50;
        if (i > 0)
            dist += (speed(i - 1) + p.speed) / 2 / 3.6 * 0.04;
        p.distance = dist / 1000;
        lap.wp.push_back(p);
    }
    for (int i = 0; i < n; ++i)
        lap.ch.push_back(
            ChannelPoint_S{int64_t(i) * 40, lap.wp[size_t(i)].distance * 1000, 0, nullptr, 0, 0});
    for (int i = 0; i < n; ++i)
        lap.ch[size_t(i)].point = &lap.wp[size_t(i)];
    lap.rec.id = 1;
    lap.rec.duration = duration;
    lap.rec.distance = dist / 1000;
    return lap;
}
} // namespace charttest
