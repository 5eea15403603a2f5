// A project database with a long track of 100,000 way points: opening it (every row loaded
// into its record) next to a plain SQLite read of the same rows, and writing the points
// through the store next to plain prepared INSERTs in one transaction. Each pair checks that
// it handled the same rows (a count and a checksum of the values); the writes report wall time.

#include "hxlDb.h"
#include "hxlSchema.h"
#include "hxlWayPoint.h"

#include "Platform/Utf.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"

#include "support/BenchCheck.h"
#include "support/BenchFolder.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace
{
const int kPoints = benchSize(100000, 10000);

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
        const std::string p = benchFolder().file("track.poi");
        writeTrack(p);
        return p;
    }();
    return path;
}

// The values both readers take from each way point row, summed the same way.
struct PointSum_S
{
    int count = 0;
    double sum = 0;
    void add(int32_t order, int32_t posX, double lon, double lat, double mbar)
    {
        ++count;
        sum += order + posX + lon + lat + mbar;
    }
};

PointSum_S plainRead()
{
    PointSum_S out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(track().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM WP ;", -1, &st, nullptr);
    double all = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
    {
        // Every column is taken, as the store does.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            all += sqlite3_column_double(st, c);
        out.add(sqlite3_column_int(st, 11), sqlite3_column_int(st, 6), sqlite3_column_double(st, 8),
                sqlite3_column_double(st, 9), sqlite3_column_double(st, 13));
    }
    benchmark::DoNotOptimize(all);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

bool sameSum(benchmark::State& state, const PointSum_S& got)
{
    static const PointSum_S want = plainRead();
    if (got.count != kPoints || want.count != kPoints || got.sum != want.sum)
    {
        state.SkipWithError("the rows read differ from the plain read's");
        return false;
    }
    return true;
}

void BM_OpenProjectDb(benchmark::State& state)
{
    const std::wstring path = plat::utf8ToWide(track());
    PointSum_S got;
    for (auto _ : state)
    {
        hxlDb_C db;
        if (!db.open(hxlGetSchema(), path.c_str(), nullptr))
        {
            state.SkipWithError("open failed");
            return;
        }
        got = PointSum_S{};
        for (hxlObject_C* r = db.firstRecord(HXL_WP); r; r = db.nextRecord(r))
        {
            const auto* p = static_cast<const hxlWayPoint_C*>(r);
            got.add(p->m_nOrder, p->m_nPosX, p->m_dLongitude, p->m_dLatitude, p->m_dMBar);
        }
    }
    sameSum(state, got);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_OpenProjectDb)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

// Baseline: the same rows read column by column with nothing kept.
void BM_PlainSqliteRead(benchmark::State& state)
{
    PointSum_S got;
    for (auto _ : state)
        got = plainRead();
    sameSum(state, got);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainSqliteRead)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));

// The plain baseline's table, the reference every write is checked against.
const BenchSum_S& plainWritten();

void BM_CreateWayPoints(benchmark::State& state)
{
    const std::string path = benchFolder().file("write.poi");
    for (auto _ : state)
    {
        if (!writeTrack(path))
        {
            state.SkipWithError("write failed");
            return;
        }
    }
    benchExpectSame(state, benchSumTables(path, {"WP"}), plainWritten());
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_CreateWayPoints)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(3.0));

// Baseline: plain prepared INSERTs of the same rows in one transaction, statement reused.
void plainInsert(const std::string& path)
{
    static const std::string create = plat::wideToUtf8(hxlCreateTableSql(8, L"WP"));
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO WP VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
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

const BenchSum_S& plainWritten()
{
    static const BenchSum_S sum = [] {
        const std::string path = benchFolder().file("reference.poi");
        plainInsert(path);
        return benchSumTables(path, {"WP"});
    }();
    return sum;
}

void BM_PlainSqliteInsert(benchmark::State& state)
{
    const std::string path = benchFolder().file("plain.poi");
    for (auto _ : state)
        plainInsert(path);
    if (benchExpectSame(state, benchSumTables(path, {"WP"}), plainWritten()) &&
        plainWritten().rows != kPoints)
        state.SkipWithError("the baseline wrote the wrong number of rows");
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainSqliteInsert)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(3.0));
} // namespace
