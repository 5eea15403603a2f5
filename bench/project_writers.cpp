// The project's GPS-file writers over one line of 144,000 way points (a one-hour 40 Hz track with
// GPS records) in a real project file: each export whole (walking the line, formatting, the file)
// next to a plain buffered write of the same number of bytes in the same iteration. Targets:
// every export under 0.5 s and within 5x of the plain write. Every run checks its output (a hash
// equal to the first run's and the expected line count), so no skipped work is timed.

#include "ExportTime.h"
#include "ProjGpsExports.h"
#include "ProjKmlExport.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFileTime.h"
#include "hxlGpxWriter.h"
#include "hxlLine.h"
#include "hxlType.h"
#include "hxlWayPoint.h"

#include "support/BenchHome.h"
#include "support/PlainWrite.h"
#include "support/TextFileCheck.h"

#include "Platform/Utf.h"
#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqString.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace
{
// Measures six text exports of one long GPS track against the disk work their output costs. The
// first benchmark to ask for the project builds it, and the others then walk the same stored line.
// Each passes its writer as a callback to one runner, which times the call, reads the file back,
// checks it, and then times a plain write. The runner sums both times and turns them into the
// counters. The checks need repeatable output, so the clock and the point data are fixed.
const int kPoints = benchSize(3600 * 40, 7200);

// The second right after the track ends: the last of 144,000 points lies at 1700000000 + 143999 /
// 40 = 1700003599.
int64_t fixedNow()
{
    return 1700003600;
}

struct Bench
{
    // Member order matters: doc is given the address of log and so must be destroyed before it,
    // and home, declared first, is destroyed last.
    CBenchHome home{"lapmira_bench_projexport"};
    std::string out;
    zqString_C log;
    std::unique_ptr<hxlDoc_C> doc;
    hxlLine_C* line = nullptr;

    Bench()
    {
        // Set before any export runs, since a file stamped with the current time would hash
        // differently on each run.
        setExportClock(&fixedNow);
        out = home.root() + "/out";
        std::filesystem::create_directories(out);
        doc = std::make_unique<hxlDoc_C>(&log);
        // Returning here leaves line null, which is how runWriter learns that there is no project
        // to export.
        if (!doc->openDb(plat::utf8ToWide(home.root() + "/obuser.poi").c_str()))
            return;
        hxlType_C* type = hxlType_C::Create(doc.get(), L"Track", L"", nullptr, nullptr, 11, true);
        line = hxlCreateLine(doc.get(), L"Hour", type, nullptr, nullptr);
        hxlWayPoint_C* last = nullptr;
        for (int i = 0; i < kPoints; ++i)
        {
            hxlFileTime_S t{};
            // Forty points share each second, 25 ms apart: i = 41 gives 1700000001 s and 25 ms,
            // and the remainder never exceeds 975.
            t.setUnixTime(1700000000 + i / 40, static_cast<uint32_t>(i % 40 * 25));
            hxlWayPointValues_S values;
            values.heartRate = 120 + i % 40;
            last = hxlInsertWayPointWithGps(doc.get(), line, zqIntPoint_C(0, 0),
                                            zqGeoPoint_C(8.0 + i * 1e-6, 47.0 + std::sin(i * 1e-4) * 0.01,
                                                         400 + i % 100),
                                            nullptr, last, false, 0, 0, values, t.high, t.low, 80 + i % 30, 0.1,
                                            0.2, 1.0);
        }
        line->setTimeRange(0, 1);
        doc->getDb()->flush();
    }
};

Bench& bench()
{
    static Bench b;
    return b;
}

// The first file's hash becomes the reference for later iterations of the same writer. That first
// file has nothing earlier to match, so linesExpected alone judges it.
void runWriter(benchmark::State& state, const char* name, size_t linesExpected,
               const std::function<bool(const std::wstring&, utList_C&)>& write)
{
    Bench& b = bench();
    if (!b.line)
    {
        state.SkipWithError("the project could not be built");
        return;
    }
    const std::string path = b.out + "/" + name;
    const std::string plain = b.out + "/plain.bin";
    double writerTotal = 0, plainTotal = 0, worst = 0;
    uint64_t firstHash = 0;
    for (auto _ : state)
    {
        utList_C lines;
        lines.pushBack(b.line);
        const auto t0 = std::chrono::steady_clock::now();
        const bool written = write(plat::utf8ToWide(path), lines);
        const auto t1 = std::chrono::steady_clock::now();
        const double secs = std::chrono::duration<double>(t1 - t0).count();
        // Only the writer's call is handed over as the iteration's time; the read-back, the hash
        // and the baseline stay out of the reported figure.
        state.SetIterationTime(secs);
        if (!written)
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
        const auto p0 = std::chrono::steady_clock::now();
        if (!benchPlainWrite(plain, text.size()))
        {
            state.SkipWithError("the baseline failed");
            break;
        }
        const auto p1 = std::chrono::steady_clock::now();
        writerTotal += secs;
        plainTotal += std::chrono::duration<double>(p1 - p0).count();
        worst = std::max(worst, secs);
        state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    }
    // A ratio of sums, not a mean of ratios: exports of 0.2 s and 0.4 s against plain writes of
    // 0.1 s each give 0.6 / 0.2 = 3. It is 0 when no iteration got through its checks.
    state.counters["x_plain"] = plainTotal > 0 ? writerTotal / plainTotal : 0;
    state.counters["worst_s"] = worst;
    // The slowest iteration decides: 0.3, 0.3 and 0.6 s give 0, although their mean is below the
    // limit.
    state.counters["under_0.5s"] = worst < 0.5 ? 1 : 0;
    state.counters["within_5x"] = plainTotal > 0 && writerTotal / plainTotal < 5 ? 1 : 0;
}

utList_C& noPois()
{
    static utList_C none;
    return none;
}

void BM_ProjGpx(benchmark::State& state)
{
    runWriter(state, "p.gpx", 9 + 5 * kPoints, [](const std::wstring& p, utList_C& l) {
        return projExportGpx(nullptr, p.c_str(), l, noPois(), nullptr, nullptr, 1, 0, false, 0);
    });
}
void BM_ProjKml(benchmark::State& state)
{
    // The expected count does not grow with kPoints, because the points do not get lines of their
    // own; the other five formats add one to five lines per point.
    runWriter(state, "p.kml", 15, [](const std::wstring& p, utList_C& l) {
        return projExportTracksKml(nullptr, p.c_str(), l, false, false, false);
    });
}
void BM_ProjNmea(benchmark::State& state)
{
    runWriter(state, "p.nmea", 4 * kPoints,
              [](const std::wstring& p, utList_C& l) { return projExportNmea(p.c_str(), l); });
}
void BM_ProjTrackPoints(benchmark::State& state)
{
    runWriter(state, "p.txt", 6 + kPoints,
              [](const std::wstring& p, utList_C& l) { return projExportTrackPoints(p.c_str(), l); });
}
void BM_ProjPcx5(benchmark::State& state)
{
    runWriter(state, "p.pcx5", 13 + kPoints,
              [](const std::wstring& p, utList_C& l) { return projExportPcx5(p.c_str(), l); });
}
void BM_ProjCsv(benchmark::State& state)
{
    runWriter(state, "p.csv", 1 + kPoints,
              [](const std::wstring& p, utList_C& l) { return projExportCsv(p.c_str(), l, 60); });
}
} // namespace

// UseManualTime makes the library take the time from SetIterationTime. The iteration count is
// fixed because the library would otherwise choose it from the timed part alone, while each round
// also pays for the checks and the baseline.
BENCHMARK(BM_ProjGpx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));
BENCHMARK(BM_ProjKml)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));
BENCHMARK(BM_ProjNmea)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));
BENCHMARK(BM_ProjTrackPoints)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));
BENCHMARK(BM_ProjPcx5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));
BENCHMARK(BM_ProjCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));
