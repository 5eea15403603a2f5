// Re-analysing a two-hour 25 Hz session (180,000 points) on a ten-gate user track, as every
// road into the stores ends: points read, repaired where needed, fed to the circuit engine, the
// analysis file and the row's summary written. Next to it, in the same run, the plain baseline:
// reading the same points from the point file alone. Each run checks its result (the laps
// found, the points read).

#include "../tests/LapTimer/laptiming/SyntheticSession.h"
#include "BeaconLines.h"
#include "ConditionDb.h"
#include "LocalTrackDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessionReanalysis.h"
#include "TrackAssignment.h"

#include "support/BenchHome.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

namespace
{
// Builds one synthetic session and its track on first use and shares them between two benchmarks:
// one re-analyses the session through the stores, the other only reads its points. Both fetch the
// shared fixture before their loops, so the set-up stays out of the timing whichever runs first.
// The count ties the steps together: the samples are cut to it, the insert writes that many points
// and the reader expects exactly that many back.
constexpr int kPoints = 180000;

// Declared in the order of need: the assignment is built on the files and the current set, the
// re-analysis on the assignment and the files. Destruction runs in reverse, so each object goes
// before those it was built on.
struct Fixture
{
    int sessId = 0;
    std::unique_ptr<CTrackBeaconFiles> files;
    std::unique_ptr<CCurrentBeaconSet> current;
    std::unique_ptr<CTrackAssignment> assignment;
    std::unique_ptr<CSessionReanalysis> reanalysis;
};

Fixture& fixture()
{
    static Fixture f = [] {
        // Static because the stores under this home are still used after the lambda returns. It is
        // complete before the fixture is, so it is also destroyed after it.
        static CBenchHome home("lapmira_session_reanalysis");
        Fixture out;
        home.useWorkspace("ws");
        const std::string data = home.root() + "/data";
        std::filesystem::create_directories(data + "/maps/bcns");
        const CString dataW(plat::utf8ToWide(data));
        CLocalTrackDb::getInstance().rootAt(dataW);
        CConditionDb::getInstance()->reRoot(dataW);

        const synth::Track track(700.0, 1000.0, 60.0);
        std::vector<CString> lines;
        std::vector<Beacon_S> gates;
        gates.push_back(track.gate(0, 50.0));
        // Each straight offers three gates: k = 0, 1 and 2 give nine, which with the one above
        // makes ten, so the size check ends the loop before k = 3 adds another.
        for (int k = 0; k < 4 && gates.size() < 10; ++k)
            for (double at : {150.0, 450.0, 650.0})
                if (gates.size() < 10)
                    gates.push_back(track.gate(3, track.straightStart(k) + at));
        CGeoCalc geo;
        for (const Beacon_S& b : gates)
        {
            double e[4];
            geo.gateEndPoints(&b, e);
            lines.push_back(formatGateLine(b.type, e[0], e[1], e[2], e[3], b.heading));
        }
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.status = 1;
        t.type = L"CT";
        t.fName = L"*Bench";
        // The track is stored before its gates because the returned id names the gate file: id 7
        // gives maps/bcns/7.bcns under the data folder.
        const int trackId = CLocalTrackDb::getInstance().addTrack(&t);
        CString bcns;
        bcns.Format(L"%s/maps/bcns/%d.bcns", dataW, trackId);
        writeGateFile(bcns, lines);

        synth::Motion motion(0.0, 40.0);
        const double paces[] = {40.0, 39.2, 40.3, 39.8, 40.6, 38.9, 40.1};
        // Laps are added until the motion covers 7200 s, which at 25 samples a second is 180,000.
        // The last lap may run past that, and the resize below drops the surplus.
        for (int lap = 0; motion.end() < 7200.0; ++lap)
            motion.setSpeed(paces[lap % 7]).holdOver(track.length());
        std::vector<GpsLogPoint_S> samples = synth::sampleSession(track, motion, 25);
        samples.resize(kPoints);
        std::vector<WayPoint_S> points;
        points.reserve(kPoints);
        for (const GpsLogPoint_S& s : samples)
        {
            WayPoint_S w = synth::wayPointOf(s);
            w.Gx = s.gx;
            w.Gz = s.gz;
            points.push_back(w);
        }
        SessList_S row;
        row.raceType = 1;
        row.sName = L"*Bench";
        row.dragType = -1;
        row.nHz = 25;
        // The row goes in first, since its id selects the point file that the next line fills.
        out.sessId = CSessListDb::getInstance()->insertSession(row);
        CSessDb(out.sessId, L"").insertWayPoints(points.data(), kPoints);

        out.files = std::make_unique<CTrackBeaconFiles>(
            dataW, CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(), CSessListDb::getInstance());
        out.current = std::make_unique<CCurrentBeaconSet>();
        out.assignment = std::make_unique<CTrackAssignment>(*out.files, *out.current);
        out.reanalysis = std::make_unique<CSessionReanalysis>(*out.assignment, *out.files);
        return out;
    }();
    return f;
}

void BM_ReanalyseSession(benchmark::State& state)
{
    Fixture& f = fixture();
    int laps = -1;
    for (auto _ : state)
    {
        f.reanalysis->reCalculateSession(f.sessId, false);
        // The check reads the row back from the store with the clock stopped, so it tests what was
        // written without adding to the time.
        state.PauseTiming();
        SessList_S row;
        CSessListDb::getInstance()->querySessionById(f.sessId, &row);
        // With laps at -1 the first round only has to reach 50 and sets the count; each later
        // round must find the same number.
        if (row.laps < 50 || (laps >= 0 && row.laps != laps))
        {
            state.SkipWithError("the re-analysis found other laps");
            break;
        }
        laps = row.laps;
        state.ResumeTiming();
    }
    state.counters["points"] = kPoints;
    state.counters["laps"] = laps;
}
BENCHMARK(BM_ReanalyseSession)->Iterations(benchIterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the session's points read from its point file, nothing else.
void BM_ReadPointsAlone(benchmark::State& state)
{
    Fixture& f = fixture();
    // Allocated once outside the loop, while the point file's object is made anew in each round
    // and so counts in the time.
    std::vector<WayPoint_S> points(kPoints);
    for (auto _ : state)
    {
        CSessDb db(f.sessId, L"");
        const int n = db.queryAllWayPoints(points.data(), kPoints);
        // The points were inserted in one go into a new file, and the last of them is expected to
        // carry id 180000.
        if (n != kPoints || points.back().id != kPoints)
        {
            state.SkipWithError("the points were not read");
            break;
        }
    }
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_ReadPointsAlone)->Iterations(benchIterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
