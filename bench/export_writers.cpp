// The session writers over a one-hour 40 Hz session (144,000 points) stored through the real
// stores: each export whole (store read, formatting, the file), next to a plain buffered write of
// the same number of bytes and, apart, the store read of the session, both measured in the same
// iteration. Targets: every export under 0.5 s and within 5x of the plain write. Every run
// checks its output (a hash equal to the first run's, and the expected line count) so no skipped
// work is timed. gpsbabel converting our GPX of the session to NMEA and KML is timed once for
// scale.

#include "ExportSessionCsv.h"
#include "ExportSessionVbo.h"
#include "ExportTime.h"
#include "GpxWriter.h"
#include "KmlWriter.h"
#include "NmeaWriter.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessionPoints.h"

#include "support/BenchHome.h"
#include "support/PlainWrite.h"
#include "support/TextFileCheck.h"
#include "support/ExportBenchSession.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace
{
const int kPoints = benchSize(3600 * 40, 7200);

int64_t fixedNow()
{
    return 1700003600;
}

struct Bench
{
    CBenchHome home{"lapmira_bench_export"};
    std::string ws;
    std::string out;
    int sessionId = 0;

    Bench()
    {
        ws = home.useWorkspace("ws");
        // The GPX head carries the export time: fixed, so every run writes the same bytes.
        setExportClock(&fixedNow);
        out = home.root() + "/out";
        std::filesystem::create_directories(out);
        SessList_S row;
        row.raceType = RACE_SPRINT;
        row.timezone = 480;
        row.startTime = 1700000000;
        sessionId = CSessListDb::getInstance()->insertSession(row);
        benchStoreSession(sessionId, kPoints);
    }
};

Bench& bench()
{
    static Bench b;
    return b;
}

// The baselines: the same number of bytes written with a plain buffered stdio write, and apart
// from it the session's points read from the store as every writer reads them.
double plainWriteSeconds(size_t bytes, const std::string& path)
{
    const auto t0 = std::chrono::steady_clock::now();
    if (!benchPlainWrite(path, bytes))
        return -1;
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

double storeReadSeconds()
{
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<WayPoint_S> points = loadSessionPoints(bench().sessionId);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(points.data());
    return points.size() == static_cast<size_t>(kPoints) ? std::chrono::duration<double>(t1 - t0).count()
                                                         : -1;
}

void runWriter(benchmark::State& state, const char* name, size_t linesExpected,
               const std::function<ExportResult_S(const CString&)>& write)
{
    Bench& b = bench();
    const std::string path = b.out + "/" + name;
    const std::string plain = b.out + "/plain.bin";
    double writerTotal = 0, plainTotal = 0, readTotal = 0, worst = 0;
    uint64_t firstHash = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        const ExportResult_S r = write(CString(plat::utf8ToWide(path)));
        const auto t1 = std::chrono::steady_clock::now();
        const double secs = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(secs);
        if (!r.written())
        {
            state.SkipWithError("the export failed");
            break;
        }
        const std::string text = benchReadFile(path);
        const uint64_t h = benchFnv(text);
        if (firstHash == 0)
            firstHash = h;
        if (h != firstHash || benchCountLines(text) != linesExpected)
        {
            state.SkipWithError("the output is not what the first run wrote");
            break;
        }
        const double base = plainWriteSeconds(text.size(), plain);
        const double read = storeReadSeconds();
        if (base <= 0 || read <= 0)
        {
            state.SkipWithError("a baseline failed");
            break;
        }
        writerTotal += secs;
        plainTotal += base;
        readTotal += read;
        worst = std::max(worst, secs);
        state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    }
    // Against the plain write alone, and against the store read plus the plain write (what the
    // writer does besides formatting).
    state.counters["x_plain"] = plainTotal > 0 ? writerTotal / plainTotal : 0;
    state.counters["x_read_plain"] = plainTotal > 0 ? writerTotal / (plainTotal + readTotal) : 0;
    state.counters["worst_s"] = worst;
    state.counters["under_0.5s"] = worst < 0.5 ? 1 : 0;
}

std::vector<CString> sessionList()
{
    return {CString(std::to_wstring(bench().sessionId))};
}

void BM_ExportVbo(benchmark::State& state)
{
    const auto ids = sessionList();
    runWriter(state, "s.vbo", 20 + kPoints, [&](const CString& p) { return exportSessionVbo(p, &ids); });
}
void BM_ExportCsv(benchmark::State& state)
{
    const auto ids = sessionList();
    runWriter(state, "s.csv", 1 + kPoints, [&](const CString& p) { return exportSessionCsv(p, &ids); });
}
void BM_ExportGpx(benchmark::State& state)
{
    const auto ids = sessionList();
    runWriter(state, "s.gpx", 9 + 5 * kPoints, [&](const CString& p) { return exportSessionGpx(p, &ids); });
}
void BM_ExportNmea(benchmark::State& state)
{
    const auto ids = sessionList();
    runWriter(state, "s.nmea", 4 * kPoints, [&](const CString& p) { return exportSessionNmea(p, &ids); });
}
void BM_ExportKml(benchmark::State& state)
{
    const auto ids = sessionList();
    runWriter(state, "s.kml", 19, [&](const CString& p) {
        std::atomic<int> progress{0};
        ExportResult_S r = exportSessionKml(p, false, &ids, nullptr, &progress);
        return progress.load() == 100 ? r : ExportResult_S::failed(L"progress");
    });
}
void BM_ExportKmlWithPoints(benchmark::State& state)
{
    const auto ids = sessionList();
    runWriter(state, "w.kml", 23 + 13 * kPoints, [&](const CString& p) {
        std::atomic<int> progress{0};
        ExportResult_S r = exportSessionKml(p, true, &ids, nullptr, &progress);
        return progress.load() == 100 ? r : ExportResult_S::failed(L"progress");
    });
}
BENCHMARK(BM_ExportVbo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(5));
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(5));
BENCHMARK(BM_ExportGpx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(5));
BENCHMARK(BM_ExportNmea)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(5));
BENCHMARK(BM_ExportKml)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(5));
BENCHMARK(BM_ExportKmlWithPoints)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(5));

// The writers alone, from the points in memory to the file: what the 5x target is about (the
// exports above add the store read, which no writer can avoid).
struct Loaded
{
    SessList_S row;
    std::vector<WayPoint_S> points;
    std::vector<LapRecord_S> laps;
};

const Loaded& loaded()
{
    static const Loaded l = [] {
        Loaded x;
        CSessListDb::getInstance()->querySessionById(bench().sessionId, &x.row);
        x.points = loadSessionPoints(bench().sessionId);
        CSessAnaDb ana(bench().sessionId, 0);
        x.laps.resize(static_cast<size_t>(ana.countLaps()));
        x.laps.resize(static_cast<size_t>(ana.queryAllLaps(x.laps.data(), static_cast<int>(x.laps.size()))));
        return x;
    }();
    return l;
}

void BM_WriteVbo(benchmark::State& state)
{
    runWriter(state, "w.vbo", 20 + kPoints,
              [&](const CString& p) { return writeVboFile(p, loaded().row, loaded().points); });
}
void BM_WriteCsv(benchmark::State& state)
{
    std::vector<CsvSession_S> sessions(1);
    sessions[0].points = loaded().points.data();
    sessions[0].count = kPoints;
    sessions[0].timezone = loaded().row.timezone;
    sessions[0].laps = loaded().laps;
    runWriter(state, "w.csv", 1 + kPoints, [&](const CString& p) { return writeCsvFile(p, sessions); });
}
void BM_WriteGpx(benchmark::State& state)
{
    const std::vector<std::vector<WayPoint_S>> sessions = {loaded().points};
    runWriter(state, "w.gpx", 9 + 5 * kPoints, [&](const CString& p) {
        CGpxWriter writer;
        writer.setSessions(&sessions);
        return writer.writeTrackAndClose(p);
    });
}
void BM_WriteNmea(benchmark::State& state)
{
    runWriter(state, "w.nmea", 4 * kPoints, [&](const CString& p) {
        CNmeaWriter writer;
        writer.setPoints(loaded().points.data(), kPoints);
        return writer.writeNmeaFile(p);
    });
}
void BM_WriteKml(benchmark::State& state, bool wayPoints)
{
    std::vector<KmlLap_S> laps(1);
    laps[0].points = loaded().points.data();
    laps[0].count = kPoints;
    laps[0].timezone = loaded().row.timezone;
    runWriter(state, wayPoints ? "ww.kml" : "w.kml", wayPoints ? 23 + 13 * kPoints : 19,
              [&](const CString& p) {
                  std::atomic<int> progress{0};
                  CKmlWriter writer(wayPoints);
                  writer.setProgressOutput(&progress);
                  writer.setData(&laps);
                  ExportResult_S r = writer.writeBodyAndClose(p);
                  return progress.load() == 100 ? r : ExportResult_S::failed(L"progress");
              });
}
BENCHMARK(BM_WriteVbo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(5));
BENCHMARK(BM_WriteCsv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(5));
BENCHMARK(BM_WriteGpx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(5));
BENCHMARK(BM_WriteNmea)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(5));
BENCHMARK_CAPTURE(BM_WriteKml, lines, false)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(benchIterations(5));
BENCHMARK_CAPTURE(BM_WriteKml, with_points, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(benchIterations(5));

int runProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// For scale only: an independent converter over the same session, from our GPX.
void BM_GpsbabelGpxToNmeaAndKml(benchmark::State& state)
{
    Bench& b = bench();
    const auto ids = sessionList();
    const std::string gpx = b.out + "/babel.gpx";
    if (!exportSessionGpx(CString(plat::utf8ToWide(gpx)), &ids).written())
    {
        state.SkipWithError("no GPX");
        return;
    }
    for (auto _ : state)
    {
        if (runProgram({"gpsbabel", "-t", "-i", "gpx", "-f", gpx, "-o", "nmea", "-F", b.out + "/babel.nmea",
                        "-o", "kml", "-F", b.out + "/babel.kml"}) != 0)
        {
            state.SkipWithError("gpsbabel failed (not installed?)");
            break;
        }
    }
}
BENCHMARK(BM_GpsbabelGpxToNmeaAndKml)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(1))->UseRealTime();
} // namespace
