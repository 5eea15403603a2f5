// Detail levels of a 100,000-point line: computing them (Douglas-Peucker over the chain) and
// reading the line back at a level, next to a plain pass over the same points along the same
// chain. The line is a hundred laps of a 2 km circuit with GPS noise, built through the object
// operations in a project file. Each run checks what it produced: the levels' checksum must be
// the same on every run, and a read at a level must return exactly the points shown at it.

#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLine.h"
#include "hxlType.h"
#include "hxlWayPoint.h"

#include "Platform/Utf.h"
#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqString.h"

#include "support/BenchFolder.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

namespace
{
const int kPoints = benchSize(100000, 50000);
constexpr int kPointsPerLap = 1000;

struct Project_S
{
    zqString_C log;
    std::unique_ptr<hxlDoc_C> doc;
    hxlLine_C* line = nullptr;
};

Project_S& project()
{
    static Project_S p = [] {
        Project_S out;
        const std::string path = benchFolder().file("levels.poi");
        out.doc = std::make_unique<hxlDoc_C>(&out.log);
        if (!out.doc->openDb(plat::utf8ToWide(path).c_str()))
            return out;
        hxlType_C* type = hxlType_C::Create(out.doc.get(), L"Track", L"", nullptr, nullptr, 11, true);
        out.line = hxlCreateLine(out.doc.get(), L"session", type, nullptr, nullptr);
        std::mt19937 rng(42);
        std::normal_distribution<double> noise(0.0, 1e-5);
        const double kPi = 3.141592653589793;
        for (int i = 0; i < kPoints && out.line; ++i)
        {
            // An oval with a wiggle, about 2 km round at 47 degrees north.
            const double a = 2 * kPi * (i % kPointsPerLap) / kPointsPerLap;
            const double lon = 8.0 + 0.006 * std::cos(a) + 0.0005 * std::sin(5 * a) + noise(rng);
            const double lat = 47.0 + 0.0025 * std::sin(a) + noise(rng);
            if (!hxlInsertWayPoint(out.doc.get(), out.line, zqIntPoint_C(i, i), zqGeoPoint_C(lon, lat, 400),
                                   nullptr, nullptr, 0, 0, 0, 0, i, 0, 0, 0))
            {
                out.line = nullptr;
            }
        }
        return out;
    }();
    return p;
}

hxlLine_C* lineOrSkip(benchmark::State& state)
{
    hxlLine_C* line = project().line;
    if (!line)
        state.SkipWithError("the project could not be built");
    return line;
}

struct LevelSum_S
{
    int64_t count = 0;
    int64_t levels = 0;
    int64_t shownAt10 = 0;
};

LevelSum_S sumLevels(hxlLine_C* line)
{
    LevelSum_S s;
    for (hxlWayPoint_C* p = line->getFirstWayPoint(); p; p = p->nextPoint())
    {
        ++s.count;
        s.levels += p->getLevel();
        s.shownAt10 += p->isShownAt(10) ? 1 : 0;
    }
    return s;
}

// Baseline: every point of the chain once, in order, its position read.
void BM_PlainChainPass(benchmark::State& state)
{
    hxlLine_C* line = lineOrSkip(state);
    if (!line)
        return;
    int64_t count = 0;
    for (auto _ : state)
    {
        count = 0;
        double sum = 0;
        for (hxlWayPoint_C* p = line->getFirstWayPoint(); p; p = p->nextPoint())
        {
            sum += p->m_dLongitude + p->m_dLatitude;
            ++count;
        }
        benchmark::DoNotOptimize(sum);
    }
    if (count != kPoints)
        state.SkipWithError("the pass met the wrong number of points");
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainChainPass)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(1.0));

void BM_ComputeDetailLevels(benchmark::State& state)
{
    hxlLine_C* line = lineOrSkip(state);
    if (!line)
        return;
    line->computeDetailLevels(0);
    const LevelSum_S want = sumLevels(line);
    for (auto _ : state)
        line->computeDetailLevels(0);
    const LevelSum_S got = sumLevels(line);
    if (got.count != kPoints || got.levels != want.levels || got.shownAt10 != want.shownAt10 ||
        want.shownAt10 >= kPoints || want.shownAt10 < 100)
        state.SkipWithError("the levels differ between runs or hide nothing");
    state.counters["shown_at_10"] = static_cast<double>(want.shownAt10);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ComputeDetailLevels)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

// Reading the line back at level 10 and with every point.
void BM_ReadAtLevel(benchmark::State& state)
{
    hxlLine_C* line = lineOrSkip(state);
    if (!line)
        return;
    const int level = static_cast<int>(state.range(0));
    line->computeDetailLevels(0);
    const LevelSum_S want = sumLevels(line);
    int64_t n = 0;
    utList_C list;
    for (auto _ : state)
    {
        list.removeAll();
        n = line->getWayPoints(list, false, level);
    }
    // The first and last points come whatever their level (both are 0).
    const int64_t expected = level == 10 ? want.shownAt10 : kPoints;
    if (n != expected || list.count() != n)
        state.SkipWithError("the read returned other points than the levels show");
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadAtLevel)->Arg(10)->Arg(-1)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(1.0));
} // namespace
