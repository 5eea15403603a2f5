#pragma once
// Synthetic circuit sessions whose every lap brakes once: the lap-analysis and lap-comparison
// tests drive them, analyse them into real files and check the laps against the motion.

#include "LapTimer/laptiming/SyntheticSession.h"

#include <vector>

namespace testenv
{
// One lap of exactly `length` metres at pace `v`: 700 m at pace, a hard stop down to 20 m/s at
// 8 m/s^2, back up at 4 m/s^2, and the rest at pace.
inline void driveBrakingLap(synth::Motion& m, double length, double v)
{
    const double brake = (v * v - 400.0) / 16.0;
    const double accel = (v * v - 400.0) / 8.0;
    m.setSpeed(v).holdOver(700.0).accelOver(-8.0, brake).accelOver(4.0, accel);
    m.holdOver(length - 700.0 - brake - accel);
}

struct BrakingRun
{
    synth::Motion motion{0.0, 40.0};
    std::vector<GpsLogPoint_S> samples;
};

// One braking lap per pace from the start line, 100 m more, sampled at 25 Hz.
inline BrakingRun driveBrakingLaps(const synth::Track& track, const std::vector<double>& paces)
{
    BrakingRun run;
    run.motion = synth::Motion(0.0, paces[0]);
    for (double v : paces)
        driveBrakingLap(run.motion, track.length(), v);
    run.motion.holdOver(100.0);
    run.samples = synth::sampleSession(track, run.motion, 25);
    return run;
}
} // namespace testenv
