// A project database with a long track of 100,000 way points: opening it (every row loaded
// into its record) next to a plain SQLite read of the same rows, and writing the points
// through the store next to plain prepared INSERTs in one transaction.

#include "hxlDb.h"
#include "hxlSchema.h"
#include "hxlWayPoint.h"

#include "Platform/Utf.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
constexpr int kPoints = 100000;

const std::string& folder()
{
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lapmira_bench_XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        std::string d = made ? made : std::filesystem::temp_directory_path().string();
        std::atexit([] { std::filesystem::remove_all(folder()); });
        return d;
    }();
    return dir;
}

bool writeTrack(const std::string& path)
{
    std::filesystem::remove(path);
    hxlDb_C db;
    if (!db.open(hxlGetSchema(), plat::utf8ToWide(path).c_str(), nullptr))
        return false;
    for (int i = 0; i < kPoints; ++i)
    {
        const zqGeoPoint_C at(121.05 + i * 1e-6, 24.77 - i * 1e-6, 110.0);
        if (!db.createWayPoint(HXL_WP, nullptr, zqIntPoint_C(i, i), at, nullptr, nullptr, nullptr, i, 20.5,
                               1013.0, 0, 0, 0, 0))
            return false;
    }
    return true;
}

const std::string& track()
{
    static const std::string path = [] {
        const std::string p = folder() + "/track.poi";
        writeTrack(p);
        return p;
    }();
    return path;
}

void BM_OpenProjectDb(benchmark::State& state)
{
    const std::wstring path = plat::utf8ToWide(track());
    for (auto _ : state)
    {
        hxlDb_C db;
        if (!db.open(hxlGetSchema(), path.c_str(), nullptr) || !db.getRecord(HXL_WP, kPoints))
            state.SkipWithError("open failed");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_OpenProjectDb)->Unit(benchmark::kMillisecond);

// Baseline: the same rows read column by column with nothing kept.
void BM_PlainSqliteRead(benchmark::State& state)
{
    for (auto _ : state)
    {
        sqlite3* db = nullptr;
        sqlite3_open(track().c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM WP ;", -1, &st, nullptr);
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sum += sqlite3_column_double(st, c);
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainSqliteRead)->Unit(benchmark::kMillisecond);

void BM_CreateWayPoints(benchmark::State& state)
{
    const std::string path = folder() + "/write.poi";
    for (auto _ : state)
    {
        if (!writeTrack(path))
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_CreateWayPoints)->Unit(benchmark::kMillisecond);

// Baseline: plain prepared INSERTs of the same rows in one transaction, statement reused.
void BM_PlainSqliteInsert(benchmark::State& state)
{
    const std::string path = folder() + "/plain.poi";
    const std::string create = plat::wideToUtf8(hxlCreateTableSql(8, L"WP"));
    for (auto _ : state)
    {
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO WP VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                           -1, &st, nullptr);
        for (int i = 0; i < kPoints; ++i)
        {
            sqlite3_bind_int(st, 1, i + 1);
            for (int c = 2; c <= 8; ++c)
                sqlite3_bind_int(st, c, c == 7 || c == 8 ? i : 0);
            sqlite3_bind_double(st, 9, 121.05 + i * 1e-6);
            sqlite3_bind_double(st, 10, 24.77 - i * 1e-6);
            sqlite3_bind_double(st, 11, 110.0);
            sqlite3_bind_int(st, 12, i);
            for (int c = 13; c <= 18; ++c)
                sqlite3_bind_double(st, c, c == 13 ? 20.5 : c == 14 ? 1013.0 : 0.0);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainSqliteInsert)->Unit(benchmark::kMillisecond);
} // namespace
