// The models the charts and report pages read, over a two-hour 25 Hz circuit session (180,000
// points, 100 laps, ten split gates and a stop on every lap): building the lap-analysis model,
// and comparing three laps (fitted, resampled, channels and braking zones). Baselines in the
// same run: reading the same rows from the analysis and point files and nothing more. Each pair
// checks that it saw the same laps (their count and the sum of their durations and distances).

#include "../tests/LapTimer/laptiming/AnalysedSession.h"
#include "../tests/LapTimer/laptiming/SyntheticSession.h"
#include "LapAnalysisData.h"
#include "LapCompareData.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"

#include "support/BenchHome.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Lap numbers looked up in the one session, so the analysis has to hold at least 90 laps. The
// plain read and both comparison benchmarks walk them in this order.
const int kLaps[3] = {10, 50, 90};

// A private HOME and workspace for the run, removed at the end.
class BenchSession
{
public:
    BenchSession()
    {
        m_home.useWorkspace("ws");

        const synth::Track track(934.0, 300.0, 60.0);
        std::vector<Beacon_S> gates = {track.gate(0, 50.0)};
        // The ten gates cut the loop into eleven equal parts, counted from the first gate at 50. A
        // k of 11 would land on that first gate again.
        for (int k = 1; k <= 10; ++k)
        {
            gates.push_back(track.gate(3, 50.0 + k * track.length() / 11.0));
        }
        synth::Motion m(0.0, 41.0);
        const double paces[] = {41.0, 40.6, 41.4, 40.9, 41.2};
        for (int lap = 0; lap < 110; ++lap)
        {
            const double v = paces[lap % 5];
            // Distances from v² - u² = 2·a·d with u = 20: braking at 8 divides by 16, accelerating
            // at 4 divides by 8. For v = 41 that is 1281 / 16 = 80.06 and 1281 / 8 = 160.13.
            const double brake = (v * v - 400.0) / 16.0, accel = (v * v - 400.0) / 8.0;
            m.setSpeed(v).holdOver(700.0).accelOver(-8.0, brake).accelOver(4.0, accel);
            // What is left of the lap, so that the four stretches add up to exactly one track
            // length and the slow part stays at the same place on each lap.
            m.holdOver(track.length() - 700.0 - brake - accel);
        }
        std::vector<GpsLogPoint_S> samples = synth::sampleSession(track, m, 25);
        // 7,200 s at 25 Hz. The 110 laps driven are meant to overshoot this and be cut; a shorter
        // run would be padded with blank points instead of failing.
        samples.resize(180000);
        SessList_S row;
        row.nHz = 25;
        m_id = synth::addSession(row, samples);
        const synth::RunResult r = synth::analyseCircuit(m_id, 0, gates, samples);
        synth::setLapSummary(m_id, r);
        m_laps = r.laps;
        m_cur = CSessListDb::getInstance()->setCurSession(m_id);
    }
    int id() const { return m_id; }
    int laps() const { return m_laps; }
    SessList_S* current() const { return m_cur; }

private:
    CBenchHome m_home{"bench_lap_models"};
    int m_id = 0;
    int m_laps = 0;
    // Borrowed from the session list; this class does not delete it.
    SessList_S* m_cur = nullptr;
};

// Built on the first call and kept until exit. The benchmarks call it ahead of their timed loops,
// so the costly setup is neither measured nor repeated when the library reruns a function.
BenchSession& session()
{
    static BenchSession s;
    return s;
}

struct LapSum_S
{
    int count = 0;
    double sum = 0;
    void add(const LapRecord_S& lap)
    {
        ++count;
        sum += lap.duration + lap.distance;
    }
    // Exact comparison of doubles holds only because both sides add the same values in the same
    // order; summing in another order could change the last bits.
    bool operator==(const LapSum_S& o) const { return count == o.count && sum == o.sum; }
};

void expectSame(benchmark::State& state, const LapSum_S& got, const LapSum_S& want)
{
    // Two empty results would compare equal, so a count of zero is an error of its own.
    if (got.count == 0 || !(got == want))
        state.SkipWithError("the laps differ from the plain read's");
    state.counters["laps"] = got.count;
}

// Every lap of the session, or the compared ones, as the plain read gives them.
LapSum_S plainLaps(bool comparedOnly)
{
    BenchSession& s = session();
    CSessAnaDb db(s.id(), 0);
    LapSum_S out;
    if (comparedOnly)
    {
        for (int lapId : kLaps)
        {
            LapRecord_S lap{};
            // A lap that isn't found is left out, which lowers the count.
            if (db.queryLapById(lapId, &lap))
                out.add(lap);
        }
        return out;
    }
    std::vector<LapRecord_S> laps(static_cast<size_t>(s.laps()));
    const int n = db.queryAllLaps(laps.data(), s.laps());
    for (int i = 0; i < n; ++i)
        out.add(laps[static_cast<size_t>(i)]);
    return out;
}

void BM_LapAnalysisModel(benchmark::State& state)
{
    BenchSession& s = session();
    LapSum_S got;
    for (auto _ : state)
    {
        // Built and destroyed within each pass, so both are timed. The lap array is read only
        // while the model is alive.
        const CLapAnalysisData model(s.current(), 0, 0);
        int laps = 0;
        const LapRecord_S* all = model.getAllLaps(&laps);
        got = LapSum_S{};
        for (int i = 0; all && i < laps; ++i)
            got.add(all[i]);
    }
    // The reference read runs after the loop and stays out of the timing.
    expectSame(state, got, plainLaps(false));
}
BENCHMARK(BM_LapAnalysisModel)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(1.0));

// What the model reads, read and nothing else.
void BM_LapAnalysisRowsOnly(benchmark::State& state)
{
    BenchSession& s = session();
    std::vector<LapRecord_S> laps(static_cast<size_t>(s.laps()));
    std::vector<SplitRecord_S> splits;
    LapSum_S got;
    for (auto _ : state)
    {
        CSessAnaDb db(s.id(), 0);
        LapRecord_S sel{};
        db.queryLapById(s.current()->bestLapNo, &sel);
        const int read = db.queryAllLaps(laps.data(), s.laps());
        const int n = db.countSplitsOfLap(s.current()->bestLapNo);
        // The best lap's split count stands for every lap: 11 splits and 100 laps would give room
        // for 1,100 rows. Only the first pass has to allocate.
        splits.resize(static_cast<size_t>(n * s.laps()));
        benchmark::DoNotOptimize(db.queryAllSplits(splits.data(), n * s.laps()));
        got = LapSum_S{};
        for (int i = 0; i < read; ++i)
            got.add(laps[static_cast<size_t>(i)]);
    }
    expectSame(state, got, plainLaps(false));
}
BENCHMARK(BM_LapAnalysisRowsOnly)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(1.0));

void BM_CompareThreeLaps(benchmark::State& state)
{
    BenchSession& s = session();
    // Session and lap are paired by index, so the same session is named three times.
    const int ids[3] = {s.id(), s.id(), s.id()};
    int points = 0;
    LapSum_S got;
    for (auto _ : state)
    {
        getLapCompareData()->loadLaps(3, ids, kLaps, nullptr, 0);
        got = LapSum_S{};
        for (int i = 0; i < 3; ++i)
        {
            const CompareLap_S* lap = getLapCompareData()->getLap(i);
            // A lap without points is not added, so a failed load shows up as a count below the
            // plain read's three.
            if (lap && lap->pointCount > 0)
                got.add(lap->lap);
        }
        points = getLapCompareData()->getLap(0) ? getLapCompareData()->getLap(0)->pointCount : 0;
    }
    expectSame(state, got, plainLaps(true));
    state.counters["points_per_lap"] = points;
}
BENCHMARK(BM_CompareThreeLaps)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(1.0));

void BM_CompareRowsOnly(benchmark::State& state)
{
    BenchSession& s = session();
    std::vector<WayPoint_S> points;
    SplitRecord_S splits[16];
    LapSum_S got;
    for (auto _ : state)
    {
        CSessDb pointStore(s.id(), CString());
        CSessAnaDb db(s.id(), 0);
        got = LapSum_S{};
        for (int lapId : kLaps)
        {
            LapRecord_S lap{};
            db.queryLapById(lapId, &lap);
            got.add(lap);
            // Both end points belong to the lap, hence the + 1: points 1000 to 2700 need 1,701
            // entries. The buffer must be this large before the query writes into it.
            points.assign(static_cast<size_t>(lap.finish_wp - lap.start_wp + 1), WayPoint_S{});
            pointStore.queryWayPointsBetween(static_cast<int>(lap.start_wp), static_cast<int>(lap.finish_wp),
                                             points.data());
            // The splits take no part in the check; this keeps the result of the read in use.
            benchmark::DoNotOptimize(db.querySplitsOfLap(lapId, splits, 16));
        }
    }
    expectSame(state, got, plainLaps(true));
}
BENCHMARK(BM_CompareRowsOnly)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(1.0));
} // namespace
