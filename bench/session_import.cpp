// The lap-timer import over a two-hour 25 Hz log (180,000 records): the log read into a session
// (row and point file) and then analysed against a ten-gate track into sana_<id>.db, as an import
// does it (points read back from the point file, fed to the circuit engine). Next to it, in the
// same run, the plain baseline: CSessDb::insertWayPoints of the same points into a fresh file.
//
// Every run checks its work: the imported points equal the baseline's (count and a checksum over
// every stored value), and the analysis finds the same laps each time. Wall time throughout.

#include "../tests/LapTimer/laptiming/SyntheticSession.h"
#include "LapGearMgr.h"
#include "LapTimerLogImport.h"
#include "LocalTrack.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "StorePath.h"

#include "support/BenchCheck.h"
#include "support/BenchHome.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int kRecords = 180000;

CBenchHome& home()
{
    static CBenchHome h("lapmira_session_import");
    return h;
}

struct Fixture
{
    std::string workspace;
    std::string logPath;
    std::vector<Beacon_S> gates;
};

void putLe(std::vector<uint8_t>& b, size_t at, const void* value, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(value);
    for (size_t i = 0; i < size; ++i)
        b[at + i] = p[i]; // the build host is little-endian, as the log format
}

double ddmm(double deg)
{
    const double whole = std::trunc(deg);
    return whole * 100 + (deg - whole) * 60;
}

const Fixture& fixture()
{
    static const Fixture f = [] {
        Fixture out;
        out.workspace = home().useWorkspace("ws");
        const synth::Track track(700.0, 1000.0, 60.0);
        out.gates.push_back(track.gate(0, 50.0));
        for (int k = 0; k < 4 && out.gates.size() < 10; ++k)
            for (double at : {150.0, 450.0, 650.0})
                if (out.gates.size() < 10)
                    out.gates.push_back(track.gate(3, track.straightStart(k) + at));
        synth::Motion motion(0.0, 40.0);
        const double paces[] = {40.0, 39.2, 40.3, 39.8, 40.6, 38.9, 40.1};
        for (int lap = 0; motion.end() < 7200.0; ++lap)
            motion.setSpeed(paces[lap % 7]).holdOver(track.length());
        std::vector<GpsLogPoint_S> samples = synth::sampleSession(track, motion, 25);
        samples.resize(kRecords);

        std::vector<uint8_t> bytes(static_cast<size_t>(kRecords) * 64, 0);
        for (int i = 0; i < kRecords; ++i)
        {
            const GpsLogPoint_S& s = samples[static_cast<size_t>(i)];
            const size_t at = static_cast<size_t>(i) * 64;
            const uint8_t fix = 2;
            const char rcr = 'T';
            const int16_t ms = static_cast<int16_t>(std::lround((s.time - std::floor(s.time)) * 1000));
            const double lat = ddmm(s.lat);
            const double lon = ddmm(s.lon);
            const int32_t t = static_cast<int32_t>(std::floor(s.time));
            const float speed = static_cast<float>(s.speed);
            const float alt = 100.0f;
            const float heading = static_cast<float>(s.heading);
            const int16_t gx = static_cast<int16_t>(s.gx * 8192);
            const int16_t gz = 8192;
            putLe(bytes, at, &fix, 1);
            putLe(bytes, at + 1, &rcr, 1);
            putLe(bytes, at + 2, &ms, 2);
            putLe(bytes, at + 4, &lat, 8);
            putLe(bytes, at + 12, &lon, 8);
            putLe(bytes, at + 20, &t, 4);
            putLe(bytes, at + 24, &speed, 4);
            putLe(bytes, at + 28, &alt, 4);
            putLe(bytes, at + 32, &heading, 4);
            putLe(bytes, at + 36, &gx, 2);
            putLe(bytes, at + 40, &gz, 2);
        }
        out.logPath = home().root() + "/0.BIN";
        std::ofstream(out.logPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return out;
    }();
    return f;
}

std::string sessFile(int id)
{
    return fixture().workspace + "/sessions/sess_" + std::to_string(id) + ".db";
}

// The analysis an import runs after reading: the points back from the file, into the engine.
int analyse(int id)
{
    CSessDb db(id, L"");
    const int n = db.countWayPoints();
    std::vector<WayPoint_S> points(static_cast<size_t>(n));
    db.queryAllWayPoints(points.data(), n);
    LocalTrack_S track;
    track.id = 1;
    track.fName = L"Bench";
    track.type = L"CT";
    CLapGearMgr mgr(id, 1, 0);
    mgr.setupCircuit(&track, fixture().gates.data(), static_cast<int>(fixture().gates.size()), 0);
    GpsLogPoint_S sample{};
    for (int i = 0; i < n; ++i)
    {
        const WayPoint_S& p = points[static_cast<size_t>(i)];
        sample.index = i + 1;
        sample.lat = p.lat;
        sample.lon = p.lon;
        sample.altitude = p.altitude;
        sample.heading = p.heading;
        sample.speed = p.speed;
        sample.time = p.time + p.ms / 1000.0;
        sample.gx = p.Gx;
        sample.gy = p.Gy;
        sample.gz = p.Gz;
        sample.dist = i == 0 ? 0 : p.distance - points[static_cast<size_t>(i - 1)].distance;
        mgr.feed(&sample);
    }
    mgr.finish();
    return mgr.getLapCount();
}

BenchSum_S& expectedPoints()
{
    static BenchSum_S sum;
    return sum;
}

// Reads the log once outside the timing: the points every run must store.
const std::vector<WayPoint_S>& referencePoints()
{
    static const std::vector<WayPoint_S> points = [] {
        ImportContext context;
        CLapTimerLogImport import(context);
        std::vector<CString> files = {CString(plat::utf8ToWide(fixture().logPath))};
        std::vector<CString> names(1), ids, headers;
        int duplicates = 0;
        import.readLog(&files, &names, &names, &ids, &headers, 1, 4, &duplicates);
        const int id = std::stoi(plat::wideToUtf8(ids.at(0).str()));
        CSessDb db(id, L"");
        std::vector<WayPoint_S> v(static_cast<size_t>(db.countWayPoints()));
        db.queryAllWayPoints(v.data(), static_cast<int>(v.size()));
        expectedPoints() = benchSumTables(sessFile(id), {"WayPoints"});
        benchSetUp(CSessListDb::getInstance()->deleteSession(id), "removing the reference session");
        return v;
    }();
    return points;
}

void BM_ReadLogIntoSessionAndAnalyse(benchmark::State& state)
{
    referencePoints();
    const bool withAnalysis = state.range(0) != 0;
    std::vector<CString> files = {CString(plat::utf8ToWide(fixture().logPath))};
    std::vector<CString> names(1);
    int laps = -1;
    for (auto _ : state)
    {
        ImportContext context;
        CLapTimerLogImport import(context);
        std::vector<CString> ids, headers;
        int duplicates = 0;
        if (!import.readLog(&files, &names, &names, &ids, &headers, 1, 4, &duplicates) || ids.size() != 1)
        {
            state.SkipWithError("the log was not imported");
            break;
        }
        const int id = std::stoi(plat::wideToUtf8(ids[0].str()));
        const int got = withAnalysis ? analyse(id) : 0;
        state.PauseTiming();
        if (!benchExpectSame(state, benchSumTables(sessFile(id), {"WayPoints"}), expectedPoints()))
            break;
        if (withAnalysis && (got < 50 || (laps >= 0 && got != laps)))
        {
            state.SkipWithError("the analysis found other laps");
            break;
        }
        laps = got;
        // The next round imports the same log: a session left would be a duplicate, not timed.
        if (!CSessListDb::getInstance()->deleteSession(id))
        {
            state.SkipWithError("the imported session could not be removed");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(referencePoints().size());
    state.counters["laps"] = laps;
}
BENCHMARK(BM_ReadLogIntoSessionAndAnalyse)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(benchIterations(5))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The baseline: the same points in one bulk insert into a fresh point file.
void BM_PlainInsertWayPoints(benchmark::State& state)
{
    const std::vector<WayPoint_S>& points = referencePoints();
    const int id = 900000;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::filesystem::remove(sessFile(id));
        CSessDb db(id, L"VX-5200RR");
        state.ResumeTiming();
        db.insertWayPoints(points.data(), static_cast<int>(points.size()));
        state.PauseTiming();
        if (!benchExpectSame(state, benchSumTables(sessFile(id), {"WayPoints"}), expectedPoints()))
            break;
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_PlainInsertWayPoints)->Iterations(benchIterations(5))->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
