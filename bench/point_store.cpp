// The per-session point store with a two-hour 25 Hz session (180,000 points): the bulk insert of
// the device import and the read-back of every chart and analysis, next to a plain sequential
// read of the same records from a flat file in the same folder. Wall time throughout (the insert
// waits for the disk); every run checks its points (count and a sum over them against the
// plain read's) and the folder is removed at the end.

#include "SessDb.h"

#include "Platform/Utf.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
const int kPoints = benchSize(2 * 3600 * 25, 18000);

const std::vector<WayPoint_S>& session()
{
    static const std::vector<WayPoint_S> points = [] {
        std::vector<WayPoint_S> v(kPoints);
        for (int i = 0; i < kPoints; ++i)
        {
            WayPoint_S& p = v[static_cast<size_t>(i)];
            p = WayPoint_S{};
            p.id = i + 1;
            std::strcpy(p.rcr, "T");
            p.time = 1700000000 + i / 25;
            p.ms = (i % 25) * 40;
            p.lat = 24.77 + 0.002 * std::sin(i * 0.001);
            p.lon = 121.05 + 0.002 * std::cos(i * 0.001);
            p.altitude = 110.0 + (i % 50) * 0.1;
            p.heading = (i / 10) % 360;
            p.speed = 80.0 + (i % 400) * 0.25;
            p.Gx = 0.01 * (i % 100);
            p.Gy = -0.01 * (i % 70);
            p.Gz = 1.0;
            p.distance = i * 0.0009;
        }
        return v;
    }();
    return points;
}

// A folder of the benchmark's own under the system's temporary folder, removed when the program
// ends (by the object that holds its name, so the name is still there to remove).
class CBenchFolder
{
public:
    CBenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lapmira_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~CBenchFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

const std::string& folder()
{
    static const CBenchFolder dir;
    return dir.path();
}

// Id, time, milliseconds and the position of every point: what every reader must agree on.
double pointSum(const WayPoint_S* points, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += points[i].id + static_cast<double>(points[i].time) + points[i].ms + points[i].lat +
               points[i].lon + points[i].speed + (points[i].rcr[0] == 'T');
    return sum;
}

CString pointFile()
{
    return CString(plat::utf8ToWide(folder() + "/sess_1.db"));
}

void BM_InsertPoints(benchmark::State& state)
{
    const auto& points = session();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::filesystem::remove(folder() + "/sess_1.db");
        CSessDb db(pointFile());
        state.ResumeTiming();
        if (!db.insertWayPoints(points.data(), kPoints))
            state.SkipWithError("insert failed");
        state.PauseTiming();
        if (db.countWayPoints() != kPoints)
            state.SkipWithError("not every point was stored");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_InsertPoints)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

void BM_ReadPoints(benchmark::State& state)
{
    {
        std::filesystem::remove(folder() + "/sess_1.db");
        CSessDb db(pointFile());
        db.insertWayPoints(session().data(), kPoints);
    }
    const double expected = pointSum(session().data(), kPoints);
    std::vector<WayPoint_S> out;
    for (auto _ : state)
    {
        // Every reader's order: count, size the array, read the whole table.
        CSessDb db(pointFile());
        const int n = db.countWayPoints();
        out.resize(static_cast<size_t>(n));
        if (db.queryAllWayPoints(out.data(), n) != kPoints)
            state.SkipWithError("read failed");
        state.PauseTiming();
        if (pointSum(out.data(), out.size()) != expected)
            state.SkipWithError("the points read differ from the ones written");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ReadPoints)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

// The floor SQLite itself sets: the same query stepped with no store around it.
void BM_BareSqliteRead(benchmark::State& state)
{
    std::vector<WayPoint_S> out(kPoints);
    for (auto _ : state)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2((folder() + "/sess_1.db").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM WayPoints;", -1, &stmt, nullptr);
        size_t n = 0;
        while (n < out.size() && sqlite3_step(stmt) == SQLITE_ROW)
        {
            WayPoint_S& p = out[n++];
            p.id = sqlite3_column_int(stmt, 0);
            const unsigned char* rcr = sqlite3_column_text(stmt, 1);
            p.rcr[0] = rcr ? static_cast<char>(rcr[0]) : 0;
            p.time = sqlite3_column_int(stmt, 2);
            p.ms = sqlite3_column_int(stmt, 3);
            double* d = &p.lat;
            for (int c = 4; c < 15; ++c)
                d[c - 4] = sqlite3_column_double(stmt, c);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        state.PauseTiming();
        if (n != size_t(kPoints) || pointSum(out.data(), n) != pointSum(session().data(), kPoints))
            state.SkipWithError("bare read failed");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_BareSqliteRead)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

void BM_PlainSequentialRead(benchmark::State& state)
{
    const std::string path = folder() + "/points.bin";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(session().data(), sizeof(WayPoint_S), kPoints, f);
        std::fclose(f);
    }
    std::vector<WayPoint_S> out(kPoints);
    for (auto _ : state)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f || std::fread(out.data(), sizeof(WayPoint_S), kPoints, f) != size_t(kPoints))
            state.SkipWithError("plain read failed");
        if (f)
            std::fclose(f);
        state.PauseTiming();
        if (pointSum(out.data(), out.size()) != pointSum(session().data(), kPoints))
            state.SkipWithError("plain read differs");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();
} // namespace
