// The circuit lap engine over a two-hour 25 Hz session with a start/finish line and ten split
// gates, next to a plain loop that only computes the ECEF step distance of the same samples.

#include "../tests/LapTimer/laptiming/SyntheticSession.h"
#include "CircuitLapGear.h"
#include "GeoCalc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
struct Session
{
    std::vector<Beacon_S> gates;
    std::vector<GpsLogPoint_S> samples;
};

const Session& session()
{
    static const Session s = [] {
        const synth::Track track(300.0, 400.0, 60.0);
        const double e = track.straightStart(1), so = track.straightStart(2), w = track.straightStart(3);
        Session out;
        out.gates.push_back(track.gate(0, 50.0));
        for (double at :
             {60.0, 200.0, 212.0, 380.0, e + 100.0, e + 250.0, so + 100.0, so + 300.0, w + 100.0, w + 250.0})
        {
            out.gates.push_back(track.gate(3, at));
        }
        // Lap after lap at a pace that varies a little, so the reference lap changes now and then.
        synth::Motion motion(0.0, 40.0);
        const double paces[] = {40.0, 39.2, 40.3, 39.8, 40.6, 38.9, 40.1};
        for (int lap = 0; motion.end() < 7200.0; ++lap)
        {
            motion.setSpeed(paces[lap % 7]).holdOver(track.length());
        }
        out.samples = synth::sampleSession(track, motion, 25);
        out.samples.resize(180000);
        return out;
    }();
    return s;
}

int g_rows = 0;
void countLap(LapRecord_S, CLapGearMgr*)
{
    ++g_rows;
}
void countSplit(SplitRecord_S, CLapGearMgr*)
{
    ++g_rows;
}
void countBeacon(Beacon_S, CLapGearMgr*) {}
void countDelete(int, CLapGearMgr*) {}

void BM_CircuitEngine(benchmark::State& state)
{
    const Session& s = session();
    for (auto _ : state)
    {
        g_rows = 0;
        CircuitLapGear gear(s.gates.data(), static_cast<int>(s.gates.size()), nullptr);
        gear.setCallbacks(countLap, countSplit, countSplit, countBeacon, countDelete, countDelete);
        gear.setMinLapTime(10);
        gear.start();
        for (const GpsLogPoint_S& p : s.samples)
        {
            gear.feed(&p);
        }
        gear.finish();
        benchmark::DoNotOptimize(g_rows);
    }
    state.counters["rows"] = g_rows;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.samples.size()));
}
BENCHMARK(BM_CircuitEngine)->Unit(benchmark::kMillisecond);

void BM_PlainEcefSteps(benchmark::State& state)
{
    const Session& s = session();
    CGeoCalc geo;
    for (auto _ : state)
    {
        double total = 0.0;
        for (size_t k = 1; k < s.samples.size(); ++k)
        {
            total += geo.ecefDistance(s.samples[k - 1].lat, s.samples[k - 1].lon, s.samples[k].lat,
                                      s.samples[k].lon);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.samples.size()));
}
BENCHMARK(BM_PlainEcefSteps)->Unit(benchmark::kMillisecond);
} // namespace
