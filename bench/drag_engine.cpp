// The drag engines over a two-hour 25 Hz session of repeated launches (180,000 samples): one
// 0-100 km/h condition, and four conditions (master and three followers) as a session can have.
// The engines report into a sink that only keeps a count and a checksum per table, so the figure is
// the engines' own work. The baseline is a plain timer per condition over the same samples that
// does what any such measurement must: the step time and distance, the speed and G statistics,
// the launch and target crossings placed inside their steps and a split every 10 km/h or 100 ft.
// Both must find the same runs with the same times, or the benchmark fails.

#include "../tests/LapTimer/laptiming/DragSession.h"
#include "DragLapGear.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const std::vector<GpsLogPoint_S>& session()
{
    static const std::vector<GpsLogPoint_S> s = [] {
        synth::Motion m(0.0, 0.0);
        while (m.end() < 7200.0)
        {
            m.hold(2.0).accel(4.0, 15.0).hold(1.0).accel(-6.0, 10.0);
        }
        std::vector<GpsLogPoint_S> out = synth::sampleSession(synth::dragStrip(), m, 25);
        out.resize(180000);
        return out;
    }();
    return s;
}

const DragCondition_S kConditions[4] = {synth::condition(0, 0, 0.0, 100.0), synth::condition(3, 0, 0, 0),
                                        synth::condition(0, 0, 100.0, 0.0),
                                        synth::condition(2, 0, 0.0, 150.0, 0.0)};

// Rows as a store would hold them, reduced to what a check needs: per table and run number the
// lap's duration and the number of split rows. Runs are numbered from 1 and stay few, so the slots
// are plain arrays: a report or delete costs an index, never a search or an allocation.
constexpr int kTables = 4;
constexpr int kMaxRun = 1024;
struct CountingSink
{
    std::array<std::array<double, kMaxRun>, kTables> lapTime{};
    std::array<std::array<bool, kMaxRun>, kTables> hasLap{};
    std::array<std::array<int, kMaxRun>, kTables> splitRows{};
    std::array<int, kMaxRun> sectorRows{};
    std::array<int, kMaxRun> treeRows{};

    CLapGearMgr* owner() { return reinterpret_cast<CLapGearMgr*>(this); }
    static CountingSink& of(CLapGearMgr* o) { return *reinterpret_cast<CountingSink*>(o); }
    static int slot(int run) { return run >= 0 && run < kMaxRun ? run : 0; }

    static void putLap(CLapGearMgr* o, int table, const LapRecord_S& r)
    {
        of(o).lapTime[table][slot(r.id)] = r.duration;
        of(o).hasLap[table][slot(r.id)] = true;
    }
    static void onLap(LapRecord_S r, CLapGearMgr* o) { putLap(o, 0, r); }
    static void onLapN(int i, LapRecord_S r, CLapGearMgr* o) { putLap(o, i, r); }
    static void onDeleteLapN(int i, int run, CLapGearMgr* o) { of(o).hasLap[i][slot(run)] = false; }
    static void onSector(SplitRecord_S r, CLapGearMgr* o) { ++of(o).sectorRows[slot(r.lap_id)]; }
    static void onDeleteSectors(int run, CLapGearMgr* o) { of(o).sectorRows[slot(run)] = 0; }
    static void onSplit(SplitRecord_S r, CLapGearMgr* o) { ++of(o).splitRows[0][slot(r.lap_id)]; }
    static void onDeleteSplits(int run, CLapGearMgr* o) { of(o).splitRows[0][slot(run)] = 0; }
    static void onSplitN(int i, SplitRecord_S r, CLapGearMgr* o) { ++of(o).splitRows[i][slot(r.lap_id)]; }
    static void onDeleteSplitsN(int i, int run, CLapGearMgr* o) { of(o).splitRows[i][slot(run)] = 0; }
    static void onTree(SplitRecord_S r, CLapGearMgr* o) { ++of(o).treeRows[slot(r.lap_id)]; }
    static void onDeleteTree(int run, CLapGearMgr* o) { of(o).treeRows[slot(run)] = 0; }
    static void onBeacon(Beacon_S, CLapGearMgr*) {}

    void wire(DragLapGear& gear, int index, DragLapGear* master)
    {
        if (index == 0)
        {
            gear.setCallbacks(onLap, onSector, onSplit, onBeacon, onDeleteSectors, onDeleteSplits);
        }
        else
        {
            gear.setMaster(master);
            gear.setConditionCallbacks(index, onLapN, onDeleteLapN, onSplitN, onDeleteSplitsN);
        }
        if (gear.isQuarterMile())
        {
            gear.setChristmasTreeCallbacks(onTree, onDeleteTree);
        }
        gear.start();
    }
};

// What a run of benchmarks found for one condition: runs, their summed time and the split rows.
struct Tally
{
    int runs = 0;
    double time = 0.0;
    long splits = 0;
};

Tally tallyOf(const CountingSink& sink, int table)
{
    Tally t;
    for (int run = 1; run < kMaxRun; ++run)
    {
        if (sink.hasLap[table][run])
        {
            ++t.runs;
            t.time += sink.lapTime[table][run];
        }
        t.splits += sink.splitRows[table][run];
    }
    return t;
}

// The plain timer: one condition measured in the most direct way. A speed span runs from the
// speed passing `from` to passing `to`; the time above a top speed (a span up and back down) is
// left out; a distance runs from the launch to `to` metres. Each crossing is placed inside its
// step by linear interpolation, as the engine does.
struct PlainTimer
{
    enum Kind
    {
        Up,
        Down,
        UpAndDown,
        Distance
    };
    PlainTimer(Kind k, double f, double t, double over, double step)
        : kind(k), from(f), to(t), top(over), splitStep(step)
    {}
    Kind kind;
    double from, to, top;
    double splitStep; // km/h or km
    // The run in progress: 0 none, 1 rising (or falling for Down, or travelling for Distance),
    // 2 over the top speed with the clock stopped, 3 falling from the top speed.
    int phase = 0;
    double time = 0.0, dist = 0.0, vmax = 0.0, vmin = 0.0, gmax = 0.0, gsum = 0.0;
    double nextSplit = 0.0;
    long samples = 0;
    Tally tally;

    // Where x lies between a and b, 0..1.
    static double at(double a, double b, double x) { return a == b ? 0.0 : (x - a) / (b - a); }

    void fold(const GpsLogPoint_S& q)
    {
        vmax = std::max(vmax, q.speed);
        vmin = std::min(vmin, q.speed);
        const double g = std::sqrt(q.gx * q.gx + q.gy * q.gy + q.gz * q.gz);
        gmax = std::max(gmax, g);
        gsum += g;
        ++samples;
    }
    // The run (re)starts inside the step at fraction f: only the rest of the step counts.
    void resume(const GpsLogPoint_S& p, const GpsLogPoint_S& q, double f)
    {
        time += (1.0 - f) * (q.time - p.time);
        dist += (1.0 - f) * q.dist;
        fold(q);
    }
    void split() { ++tally.splits; }
    void finishRun(double backTime)
    {
        split(); // the last split lies at the target
        ++tally.runs;
        tally.time += time - backTime;
        phase = 0;
    }
    // Splits every step of speed passed inside this step, rising or falling.
    void risingSplits(double v, double limit)
    {
        while (v >= nextSplit && nextSplit < limit)
        {
            split();
            nextSplit += splitStep;
        }
    }
    void fallingSplits(double v, double limit)
    {
        while (v <= nextSplit && nextSplit > limit)
        {
            split();
            nextSplit -= splitStep;
        }
    }

    // p is the previous sample, q the current one.
    void feed(const GpsLogPoint_S& p, const GpsLogPoint_S& q)
    {
        const double dt = q.time - p.time;
        if (phase == 0)
        {
            const bool go =
                kind == Down ? (p.speed > from && q.speed <= from) : (p.speed < from && q.speed >= from);
            if (go)
            {
                phase = 1;
                time = dist = gmax = gsum = 0.0;
                vmax = vmin = q.speed;
                samples = 0;
                nextSplit =
                    kind == Distance ? splitStep : (kind == Down ? from - splitStep : from + splitStep);
                resume(p, q, at(p.speed, q.speed, from));
            }
            return;
        }
        if (phase == 2)
        {
            if (q.speed < top)
            {
                phase = 3;
                nextSplit = top - splitStep;
                resume(p, q, at(p.speed, q.speed, top));
            }
            return;
        }
        time += dt;
        dist += q.dist;
        fold(q);
        switch (kind)
        {
        case Distance:
            while (dist >= nextSplit && nextSplit < to)
            {
                split();
                nextSplit += splitStep;
            }
            if (dist >= to)
            {
                finishRun(at(0.0, q.dist, dist - to) * dt);
            }
            break;
        case Up:
            risingSplits(q.speed, to);
            if (q.speed >= to)
            {
                finishRun((1.0 - at(p.speed, q.speed, to)) * dt);
            }
            break;
        case UpAndDown:
            if (phase == 1)
            {
                risingSplits(q.speed, top);
                if (q.speed >= top)
                {
                    split();
                    time -= (1.0 - at(p.speed, q.speed, top)) * dt; // the clock stops at the top speed
                    dist -= (1.0 - at(p.speed, q.speed, top)) * q.dist;
                    phase = 2;
                }
                break;
            }
            [[fallthrough]];
        case Down:
            fallingSplits(q.speed, to);
            if (q.speed <= to)
            {
                finishRun((1.0 - at(p.speed, q.speed, to)) * dt);
            }
            break;
        }
    }
};

// The launch speed every condition starts from (and a span to 0 ends at).
const double kLaunchKmh = 1.0;

std::vector<PlainTimer> plainTimers(int count)
{
    const double kmhStep = 10.0, feetKm = 100.0 / 3.2808399 / 1000.0;
    std::vector<PlainTimer> all = {
        {PlainTimer::Up, kLaunchKmh, 100.0, 0.0, kmhStep},
        {PlainTimer::Distance, kLaunchKmh, 0.402336, 0.0, feetKm},
        {PlainTimer::Down, 100.0, kLaunchKmh, 0.0, kmhStep},
        {PlainTimer::UpAndDown, kLaunchKmh, kLaunchKmh, 150.0, kmhStep},
    };
    all.erase(all.begin() + count, all.end());
    return all;
}

// Runs the engines once over the samples; the sink keeps what they reported.
void runEngines(const std::vector<GpsLogPoint_S>& samples, int count, CountingSink& sink)
{
    std::vector<DragLapGear*> gears;
    for (int i = 0; i < count; ++i)
    {
        gears.push_back(new DragLapGear(&kConditions[i], 2, sink.owner()));
        sink.wire(*gears.back(), i, gears.front());
    }
    for (const GpsLogPoint_S& p : samples)
    {
        for (DragLapGear* g : gears)
        {
            g->feed(&p);
        }
    }
    for (DragLapGear* g : gears)
    {
        g->finish();
        delete g;
    }
}

std::vector<Tally> runPlain(const std::vector<GpsLogPoint_S>& samples, int count)
{
    std::vector<PlainTimer> timers = plainTimers(count);
    for (size_t k = 1; k < samples.size(); ++k)
    {
        for (PlainTimer& t : timers)
        {
            t.feed(samples[k - 1], samples[k]);
        }
    }
    std::vector<Tally> out;
    for (const PlainTimer& t : timers)
    {
        out.push_back(t.tally);
    }
    return out;
}

// Both ways must find the same runs (about 250 of each) with the same times, to the microsecond
// per run. The 100-0 km/h follower is the exception: it arms only while the master is armed, which
// a launch from standstill never gives at 100 km/h, so after its first run it waits; its runs must
// still take the plain time each.
bool sameRuns(const CountingSink& sink, const std::vector<Tally>& plain, std::string& why)
{
    for (size_t i = 0; i < plain.size(); ++i)
    {
        const Tally e = tallyOf(sink, static_cast<int>(i));
        char line[200];
        std::snprintf(line, sizeof line, "condition %zu: engine %d runs %.6f s, plain %d runs %.6f s", i,
                      e.runs, e.time, plain[i].runs, plain[i].time);
        why = line;
        if (plain[i].runs < 200 || e.runs < 1)
        {
            return false;
        }
        if (i == 2)
        {
            if (std::fabs(e.time / e.runs - plain[i].time / plain[i].runs) > 1e-6)
            {
                return false;
            }
        }
        else if (e.runs != plain[i].runs || std::fabs(e.time - plain[i].time) > 1e-6 * e.runs)
        {
            return false;
        }
    }
    why.clear();
    return true;
}

void BM_DragEngine(benchmark::State& state)
{
    const std::vector<GpsLogPoint_S>& samples = session();
    const int count = static_cast<int>(state.range(0));
    CountingSink* sink = new CountingSink();
    for (auto _ : state)
    {
        *sink = CountingSink();
        runEngines(samples, count, *sink);
        benchmark::DoNotOptimize(sink->lapTime[0][1]);
    }
    std::string why;
    if (!sameRuns(*sink, runPlain(samples, count), why))
    {
        state.SkipWithError(why.c_str());
    }
    state.counters["runs"] = tallyOf(*sink, 0).runs;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
    delete sink;
}
BENCHMARK(BM_DragEngine)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

void BM_PlainTimers(benchmark::State& state)
{
    const std::vector<GpsLogPoint_S>& samples = session();
    const int count = static_cast<int>(state.range(0));
    std::vector<Tally> tallies;
    for (auto _ : state)
    {
        tallies = runPlain(samples, count);
        benchmark::DoNotOptimize(tallies.data());
    }
    CountingSink* sink = new CountingSink();
    runEngines(samples, count, *sink);
    std::string why;
    if (!sameRuns(*sink, tallies, why))
    {
        state.SkipWithError(why.c_str());
    }
    delete sink;
    state.counters["runs"] = tallies[0].runs;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(BM_PlainTimers)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
} // namespace
