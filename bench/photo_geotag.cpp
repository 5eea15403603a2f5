// Matching 2,000 photo times to the 200,000 timed points of five lines in a real project file:
// the point table read from the project and the merge pass, next to a plain pass over the same
// times (a sum over every table time and photo time) in the same iteration. Target: the whole
// match under 1 s. Every run checks the matches against a brute-force nearest search made once.

#include "PhotoTimeMatch.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFileTime.h"
#include "hxlLine.h"
#include "hxlType.h"
#include "hxlWayPoint.h"

#include "support/BenchHome.h"

#include "Platform/Utf.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqString.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kLines = 5;
const int kPointsPerLine = benchSize(40000, 4000);
const int kPhotos = benchSize(2000, 200);
constexpr uint64_t kWindow = 120 * kFileTimeMinute;

struct Bench
{
    CBenchHome home{"lapmira_bench_geotag"};
    zqString_C log;
    std::unique_ptr<hxlDoc_C> doc;
    std::vector<uint64_t> photos;
    std::vector<int> expected;
    bool ready = false;

    Bench()
    {
        doc = std::make_unique<hxlDoc_C>(&log);
        if (!doc->openDb(plat::utf8ToWide(home.root() + "/obuser.poi").c_str()))
            return;
        hxlType_C* type = hxlType_C::Create(doc.get(), L"Track", L"", nullptr, nullptr, 11, true);
        std::vector<uint64_t> times;
        // One session a day, a point a second; stored newest first so the sort matters.
        for (int l = kLines - 1; l >= 0; --l)
        {
            hxlLine_C* line = hxlCreateLine(doc.get(), L"Day", type, nullptr, nullptr);
            hxlWayPoint_C* last = nullptr;
            for (int i = 0; i < kPointsPerLine; ++i)
            {
                hxlFileTime_S t{};
                t.setUnixTime(1700000000LL + l * 86400LL + i, 0);
                last = hxlInsertWayPointWithGps(
                    doc.get(), line, zqIntPoint_C(0, 0),
                    zqGeoPoint_C(8.0 + i * 1e-6, 47.0 + std::sin(i * 1e-4) * 0.01, 400), nullptr, last, false,
                    0, 0, {}, t.high, t.low, 80, 0, 0, 0);
                times.push_back(t.value());
            }
            line->setTimeRange(0, 1);
        }
        doc->getDb()->flush();
        std::sort(times.begin(), times.end());
        // Photos spread over the five days, some in the nights between the sessions.
        for (int p = 0; p < kPhotos; ++p)
        {
            hxlFileTime_S t{};
            t.setUnixTime(1700000000LL - 3600 + static_cast<int64_t>(p) * (kLines * 86400LL / kPhotos), 0);
            photos.push_back(t.value());
        }
        for (uint64_t t : photos)
        {
            int best = -1;
            uint64_t bestGap = kWindow + 1;
            for (size_t i = 0; i < times.size(); ++i)
            {
                const uint64_t gap = times[i] > t ? times[i] - t : t - times[i];
                if (gap < bestGap)
                {
                    bestGap = gap;
                    best = static_cast<int>(i);
                }
            }
            expected.push_back(best);
        }
        ready = true;
    }
};

void BM_PhotoGeotagMatch(benchmark::State& state)
{
    static Bench b;
    if (!b.ready)
    {
        state.SkipWithError("the project could not be built");
        return;
    }
    double matchTotal = 0, plainTotal = 0, worst = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        const std::vector<PhotoPointEntry_S> table = buildPhotoPointTable(b.doc.get());
        std::vector<uint64_t> tableTimes;
        tableTimes.reserve(table.size());
        for (const PhotoPointEntry_S& e : table)
            tableTimes.push_back(e.time);
        const std::vector<int> matches = matchTimesToTable(tableTimes, b.photos, kWindow);
        const auto t1 = std::chrono::steady_clock::now();
        const double secs = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(secs);
        if (table.size() != static_cast<size_t>(kLines * kPointsPerLine) || matches != b.expected)
        {
            state.SkipWithError("the matches differ from the brute-force search");
            break;
        }
        const auto p0 = std::chrono::steady_clock::now();
        uint64_t sum = 0;
        for (uint64_t t : tableTimes)
            sum += t;
        for (uint64_t t : b.photos)
            sum += t;
        benchmark::DoNotOptimize(sum);
        const auto p1 = std::chrono::steady_clock::now();
        matchTotal += secs;
        plainTotal += std::chrono::duration<double>(p1 - p0).count();
        worst = std::max(worst, secs);
    }
    state.counters["x_plain"] = plainTotal > 0 ? matchTotal / plainTotal : 0;
    state.counters["worst_s"] = worst;
    state.counters["under_1s"] = worst < 1 ? 1 : 0;
}
} // namespace

BENCHMARK(BM_PhotoGeotagMatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));
