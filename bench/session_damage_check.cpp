// The look at a session's point store before it is read or written: the first look reads the
// store whole (SQLite's quick check); every later one, while the file's size and change time
// stay, only asks the file system. Measured on a long session's point store next to two plain
// baselines in the same run: the quick check itself (what every open would cost without the
// remembered look) and a bare stat() of the file (the least any look can cost). The counters:
// the milliseconds of each, the ratio of a remembered look to the quick check (target: under
// 1/100) and to the stat. Each look's answer is checked: the whole store is readable, and once
// a page of it is overwritten (its change time moves) the next look reads it again and finds it
// damaged, so no look can pass by skipping its work.

#include "SessDb.h"
#include "SessionFileDamage.h"
#include "StorePath.h"

#include "Platform/Utf.h"
#include "support/BenchFolder.h"
#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const int kPoints = benchSize(400000, 20000);
const int kLooks = benchSize(2000, 50);

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct LongSession
{
    CBenchFolder folder{"bench_damage_check"};
    std::string workspace;
    std::string points;

    LongSession()
    {
        workspace = folder.path() + "/ws";
        std::filesystem::create_directories(workspace + "/sessions");
        points = plat::wideToUtf8(sessDbPath(CString(plat::utf8ToWide(workspace)), 1).str());
        CSessDb db{CString(plat::utf8ToWide(points))};
        std::vector<WayPoint_S> rows(static_cast<size_t>(kPoints));
        for (size_t i = 0; i < rows.size(); ++i)
        {
            rows[i].id = static_cast<int>(i + 1);
            rows[i].rcr[0] = 'T';
            rows[i].time = 1700000000 + static_cast<int>(i / 10);
            rows[i].ms = static_cast<int>(i % 10) * 100;
            rows[i].lat = 48.0 + static_cast<double>(i) * 1e-6;
            rows[i].lon = 11.0 + static_cast<double>(i) * 1e-6;
            rows[i].speed = 30.0f;
        }
        if (!db.insertWayPoints(rows.data(), static_cast<int>(rows.size())))
            std::abort();
    }
};

void BM_RememberedLookAgainstQuickCheckAndStat(benchmark::State& state)
{
    const LongSession session;
    const CString workspace(plat::utf8ToWide(session.workspace));
    const CString points(plat::utf8ToWide(session.points));
    for (auto _ : state)
    {
        // The quick check first, so every look reads a file the page cache holds.
        CString reason;
        auto t0 = std::chrono::steady_clock::now();
        const bool readable = CSessionFileDamage::storeReadable(points, &reason);
        const double quickSeconds = secondsSince(t0);

        CSessionFileDamage damage(CString(), nullptr);
        t0 = std::chrono::steady_clock::now();
        const bool firstWhole = damage.checkStores(1, workspace, false).empty();
        const double firstSeconds = secondsSince(t0);

        bool allWhole = true;
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kLooks; ++i)
            allWhole = damage.checkStores(1, workspace, false).empty() && allWhole;
        const double lookSeconds = secondsSince(t0) / kLooks;
        state.SetIterationTime(lookSeconds);

        long long sizes = 0;
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kLooks; ++i)
        {
            struct stat st{};
            if (::stat(session.points.c_str(), &st) == 0)
                sizes += st.st_size;
        }
        const double statSeconds = secondsSince(t0) / kLooks;
        benchmark::DoNotOptimize(sizes);

        if (!readable || !firstWhole || !allWhole)
        {
            state.SkipWithError("the whole store was said damaged");
            break;
        }
        state.counters["quick_check_ms"] = quickSeconds * 1e3;
        state.counters["first_look_ms"] = firstSeconds * 1e3;
        state.counters["remembered_look_ms"] = lookSeconds * 1e3;
        state.counters["stat_ms"] = statSeconds * 1e3;
        state.counters["ratio_look_to_quick_check"] = lookSeconds / quickSeconds;
        state.counters["ratio_look_to_stat"] = lookSeconds / statSeconds;
        state.counters["meets_targets"] = lookSeconds * 100 < quickSeconds ? 1 : 0;
    }
    // A page overwritten in place, the size kept: the change time moves, so the next look of the
    // same checker reads the store again and finds it damaged.
    CSessionFileDamage damage(CString(), nullptr);
    if (!damage.checkStores(1, workspace, false).empty())
        state.SkipWithError("the whole store was said damaged");
    std::FILE* f = std::fopen(session.points.c_str(), "r+b");
    if (!f || std::fseek(f, static_cast<long>(std::filesystem::file_size(session.points) / 2), SEEK_SET) != 0)
        std::abort();
    const std::string junk(4096, '\x7f');
    const bool written = std::fwrite(junk.data(), 1, junk.size(), f) == junk.size();
    std::fclose(f);
    if (!written || damage.checkStores(1, workspace, false).empty())
        state.SkipWithError("a page overwritten in place was not found");
}
BENCHMARK(BM_RememberedLookAgainstQuickCheckAndStat)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(benchShort() ? 1 : 3);
} // namespace
