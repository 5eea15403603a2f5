// A whole analysis run, samples to sana file: the lap engine manager and the session-analysis
// database over two-hour 25 Hz sessions (180,000 samples). The circuit session has about 80 laps
// and ten split gates; the drag session about 250 launches measured against four conditions.
// Next to them: the same run with every row in its own open/commit/close, and the engines alone.

#include "../tests/LapTimer/laptiming/DragSession.h"
#include "../tests/LapTimer/laptiming/SyntheticSession.h"
#include "CircuitLapGear.h"
#include "LapGearMgr.h"
#include "LocalTrack.h"

#include "Platform/Utf.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct Circuit
{
    std::vector<Beacon_S> gates;
    std::vector<GpsLogPoint_S> samples;
};

const Circuit& circuit()
{
    static const Circuit c = [] {
        const synth::Track track(700.0, 1000.0, 60.0);
        Circuit out;
        out.gates.push_back(track.gate(0, 50.0));
        for (int k = 0; k < 4; ++k)
        {
            const double s = track.straightStart(k);
            for (double at : {s + 150.0, s + 450.0, s + 650.0})
            {
                if (out.gates.size() < 11)
                {
                    out.gates.push_back(track.gate(3, at));
                }
            }
        }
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
    return c;
}

const std::vector<GpsLogPoint_S>& dragSession()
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

// A folder of this program's own, removed again when the program ends.
struct BenchFolder
{
    std::string path =
        (std::filesystem::temp_directory_path() / ("lapmira_analysis_bench_" + std::to_string(getpid())))
            .string();
    BenchFolder() { std::filesystem::create_directories(path); }
    ~BenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::string benchFile()
{
    static const BenchFolder folder;
    return folder.path + "/sana_1.db";
}

// One analysis run into a fresh file; rowByRow ends the manager's run at once, so every row is
// written in an open/commit/close of its own.
int analyseCircuit(bool rowByRow)
{
    const Circuit& c = circuit();
    std::filesystem::remove(benchFile());
    CLapGearMgr mgr(CString(plat::utf8ToWide(benchFile())), 0);
    if (rowByRow)
    {
        mgr.getDatabase()->endRun(true);
    }
    LocalTrack_S track;
    track.sName = L"Bench";
    track.type = L"CT";
    mgr.setupCircuit(&track, c.gates.data(), static_cast<int>(c.gates.size()), 10);
    for (const GpsLogPoint_S& p : c.samples)
    {
        mgr.feed(&p);
    }
    mgr.finish();
    return mgr.getLapCount();
}

void BM_CircuitAnalysisRun(benchmark::State& state)
{
    int laps = 0;
    for (auto _ : state)
    {
        laps = analyseCircuit(false);
    }
    state.counters["laps"] = laps;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(circuit().samples.size()));
}
BENCHMARK(BM_CircuitAnalysisRun)->Unit(benchmark::kMillisecond);

void BM_CircuitAnalysisRowByRow(benchmark::State& state)
{
    int laps = 0;
    for (auto _ : state)
    {
        laps = analyseCircuit(true);
    }
    state.counters["laps"] = laps;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(circuit().samples.size()));
}
BENCHMARK(BM_CircuitAnalysisRowByRow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DragAnalysisRun(benchmark::State& state)
{
    const std::vector<GpsLogPoint_S>& samples = dragSession();
    const DragCondition_S conds[4] = {synth::condition(0, 0, 0.0, 100.0, 0, "0-100 km/h"),
                                      synth::condition(3, 0, 0, 0, 0, "1/4 mile"),
                                      synth::condition(0, 0, 100.0, 0.0, 0, "100-0 km/h"),
                                      synth::condition(0, 1, 0.0, 96.56064, 0, "0-60 mph")};
    int runs = 0;
    for (auto _ : state)
    {
        std::filesystem::remove(benchFile());
        CLapGearMgr mgr(CString(plat::utf8ToWide(benchFile())), CLapGearMgr::kRaceTypeDrag);
        mgr.setupDrag(conds, 4, 1);
        for (const GpsLogPoint_S& p : samples)
        {
            mgr.feed(&p);
        }
        mgr.finish();
        runs = mgr.getLapCount();
    }
    state.counters["runs"] = runs;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(BM_DragAnalysisRun)->Unit(benchmark::kMillisecond);

void countLap(LapRecord_S, CLapGearMgr*) {}
void countSplit(SplitRecord_S, CLapGearMgr*) {}
void countBeacon(Beacon_S, CLapGearMgr*) {}
void countDelete(int, CLapGearMgr*) {}

void BM_CircuitEngineAlone(benchmark::State& state)
{
    const Circuit& c = circuit();
    for (auto _ : state)
    {
        CircuitLapGear gear(c.gates.data(), static_cast<int>(c.gates.size()), nullptr);
        gear.setCallbacks(countLap, countSplit, countSplit, countBeacon, countDelete, countDelete);
        gear.setMinLapTime(10);
        gear.start();
        for (const GpsLogPoint_S& p : c.samples)
        {
            gear.feed(&p);
        }
        gear.finish();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.samples.size()));
}
BENCHMARK(BM_CircuitEngineAlone)->Unit(benchmark::kMillisecond);
} // namespace
