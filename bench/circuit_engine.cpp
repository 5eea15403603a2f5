// The circuit lap engine over a two-hour 25 Hz session with a start/finish line and ten split
// gates. Two baselines over the same samples: a plain lap timer that tests every step against every
// gate line and places each crossing inside its step, and a loop that only computes the ECEF step
// distances. The engine must find the same laps, lap times and sectors as the plain timer.

#include "../tests/LapTimer/laptiming/SyntheticSession.h"
#include "CircuitLapGear.h"
#include "GeoCalc.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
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

// What the engine reported, kept as counts and a checksum. Sector rows are counted per lap so
// that the rows of the unfinished lap, which the engine deletes at the end, drop out again.
constexpr int kMaxLap = 1024;
struct Tally
{
    int laps = 0;
    double lapTime = 0.0;
    int sectorsOfLap[kMaxLap] = {};
    int sectors() const
    {
        int n = 0;
        for (int k : sectorsOfLap)
        {
            n += k;
        }
        return n;
    }
};
Tally g_tally;
int lapSlot(int lap)
{
    return lap >= 0 && lap < kMaxLap ? lap : 0;
}
void countLap(LapRecord_S r, CLapGearMgr*)
{
    ++g_tally.laps;
    g_tally.lapTime += r.duration;
}
void countSector(SplitRecord_S r, CLapGearMgr*)
{
    ++g_tally.sectorsOfLap[lapSlot(r.lap_id)];
}
void countSplit(SplitRecord_S, CLapGearMgr*) {}
void countBeacon(Beacon_S, CLapGearMgr*) {}
void dropSectors(int lap, CLapGearMgr*)
{
    g_tally.sectorsOfLap[lapSlot(lap)] = 0;
}
void dropSplits(int, CLapGearMgr*) {}

void runEngine(const Session& s)
{
    g_tally = Tally();
    CircuitLapGear gear(s.gates.data(), static_cast<int>(s.gates.size()), nullptr);
    gear.setCallbacks(countLap, countSector, countSplit, countBeacon, dropSectors, dropSplits);
    gear.setMinLapTime(10);
    gear.start();
    for (const GpsLogPoint_S& p : s.samples)
    {
        gear.feed(&p);
    }
    gear.finish();
}

// The plain timer: every step against every gate line (crossed in the gate's direction), the
// crossing placed inside the step by distance, laps from line to line, and the speed and G
// statistics a lap needs.
struct PlainResult
{
    int laps = 0;
    double lapTime = 0.0;
    int sectors = 0;
};
PlainResult runPlain(const Session& s)
{
    struct Line
    {
        double ends[4];
        double north, east; // the gate's direction
    };
    std::vector<Line> lines;
    for (const Beacon_S& b : s.gates)
    {
        Line l;
        gateEndPointsSphere(b.lat, b.lon, b.heading, b.width, l.ends);
        l.north = std::cos(b.heading * synth::kPi / 180.0);
        l.east = std::sin(b.heading * synth::kPi / 180.0);
        lines.push_back(l);
    }
    CGeoCalc geo;
    PlainResult out;
    bool inLap = false;
    double lapTime = 0.0, maxSpeed = 0.0, gSum = 0.0;
    int sectors = 0;
    for (size_t k = 1; k < s.samples.size(); ++k)
    {
        const GpsLogPoint_S& p = s.samples[k - 1];
        const GpsLogPoint_S& q = s.samples[k];
        const double dt = q.time - p.time;
        lapTime += dt;
        maxSpeed = std::max(maxSpeed, q.speed);
        gSum += std::sqrt(q.gx * q.gx + q.gy * q.gy + q.gz * q.gz);
        for (size_t g = 0; g < lines.size(); ++g)
        {
            const Line& l = lines[g];
            double at[2];
            if (!segmentIntersection(p.lat, p.lon, q.lat, q.lon, l.ends[0], l.ends[1], l.ends[2], l.ends[3],
                                     at) ||
                (q.lat - p.lat) * l.north + (q.lon - p.lon) * l.east <= 0.0)
            {
                continue;
            }
            const double after =
                q.dist > 0.0 ? geo.ecefDistance(q.lat, q.lon, at[0], at[1]) / q.dist * dt : 0.0;
            if (g > 0)
            {
                sectors += inLap ? 1 : 0;
                continue;
            }
            if (inLap)
            {
                ++out.laps;
                out.lapTime += lapTime - after;
                out.sectors += sectors + 1;
            }
            inLap = true;
            lapTime = after;
            sectors = 0;
            maxSpeed = gSum = 0.0;
        }
    }
    benchmark::DoNotOptimize(maxSpeed);
    benchmark::DoNotOptimize(gSum);
    return out;
}

bool sameLaps(const PlainResult& plain, std::string& why)
{
    char line[200];
    std::snprintf(line, sizeof line, "engine %d laps %.6f s %d sectors, plain %d laps %.6f s %d sectors",
                  g_tally.laps, g_tally.lapTime, g_tally.sectors(), plain.laps, plain.lapTime, plain.sectors);
    why = line;
    return plain.laps > 150 && g_tally.laps == plain.laps && g_tally.sectors() == plain.sectors &&
           std::fabs(g_tally.lapTime - plain.lapTime) < 1e-6 * plain.laps;
}

void BM_CircuitEngine(benchmark::State& state)
{
    const Session& s = session();
    for (auto _ : state)
    {
        runEngine(s);
        benchmark::DoNotOptimize(g_tally.laps);
    }
    std::string why;
    if (!sameLaps(runPlain(s), why))
    {
        state.SkipWithError(why.c_str());
    }
    state.counters["laps"] = g_tally.laps;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.samples.size()));
}
BENCHMARK(BM_CircuitEngine)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

void BM_PlainLapTimer(benchmark::State& state)
{
    const Session& s = session();
    PlainResult plain;
    for (auto _ : state)
    {
        plain = runPlain(s);
        benchmark::DoNotOptimize(plain.laps);
    }
    runEngine(s);
    std::string why;
    if (!sameLaps(plain, why))
    {
        state.SkipWithError(why.c_str());
    }
    state.counters["laps"] = plain.laps;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.samples.size()));
}
BENCHMARK(BM_PlainLapTimer)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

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
BENCHMARK(BM_PlainEcefSteps)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
} // namespace
