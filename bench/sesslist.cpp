// The session list store: 5,000 sessions inserted in one batch (as the conversion of older
// data does) and read back whole, and 500 inserted one by one, each its own transaction with
// its own open and close as the imports do (the disk's sync per commit dominates those).
// Baselines in the same run: the same rows written in one transaction and read column by
// column over a plain SQLite connection; compare the items_per_second figures. Every figure is
// wall time (the writes wait for the disk), and every run checks what it wrote or read: the row
// count, and for the reads a sum over the rows that the plain read must give too.

#include "RegistrySetting.h"
#include "SessListDb.h"

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"

#include "support/BenchCheck.h"
#include "support/BenchHome.h"
#include "support/SessListCheck.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kSessions = 5000;
constexpr int kOneByOne = 500;

// A private HOME for the run, so neither the user's options nor their workspace are touched.
class BenchHome : public CBenchHome
{
public:
    BenchHome() : CBenchHome("bench_sesslist") {}

    // A new empty workspace with the store pointed at it.
    std::string freshWorkspace() { return useWorkspace("ws" + std::to_string(++m_count)); }

private:
    int m_count = 0;
};

BenchHome& home()
{
    static BenchHome h;
    return h;
}

std::vector<SessList_S> makeSessions()
{
    std::vector<SessList_S> all(kSessions);
    for (int i = 0; i < kSessions; ++i)
    {
        SessList_S& s = all[i];
        s.devModel = 3;
        s.userName = L"--";
        s.raceType = i % 7;
        s.dragType = -1;
        s.sName = L"Circuit " + CString(std::to_wstring(i % 40));
        s.timezone = 480;
        s.centerLat = 22.3 + i * 1e-5;
        s.centerLon = 114.1 + i * 1e-5;
        s.startDateTime = L"2024/05/01 10:00:00";
        s.startTime = 1714528800 + i * 600;
        s.strTotalTime = L"0:25:00";
        s.duration = 1500;
        s.distance = 42.5;
        s.maxSpd = 210.5;
        s.laps = 18;
        s.bestLapNo = 7;
        s.strBestLapTime = L"01:23.457";
        s.bestLapTime = 83.4567;
        s.desc = L"A session note of ordinary length for the list view.";
        s.driver = L"Driver " + CString(std::to_wstring(i % 5));
        s.nHz = 10;
    }
    return all;
}

const std::vector<SessList_S>& sessions()
{
    static const std::vector<SessList_S> all = makeSessions();
    return all;
}

void BM_StoreInsertOneByOne(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        home().freshWorkspace();
        std::vector<SessList_S> copy(sessions().begin(), sessions().begin() + kOneByOne);
        state.ResumeTiming();
        int stored = 0;
        for (SessList_S& s : copy)
            stored += CSessListDb::getInstance()->insertSession(s) > 0;
        state.PauseTiming();
        if (stored != kOneByOne || CSessListDb::getInstance()->countAllSessions() != kOneByOne)
            state.SkipWithError("not every session was stored");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kOneByOne);
}
BENCHMARK(BM_StoreInsertOneByOne)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3))->UseRealTime();

void BM_StoreInsertBatch(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        home().freshWorkspace();
        state.ResumeTiming();
        const bool ok = CSessListDb::getInstance()->insertSessions(sessions().data(), kSessions);
        state.PauseTiming();
        if (!ok || CSessListDb::getInstance()->countAllSessions() != kSessions)
            state.SkipWithError("the batch was not stored");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSessions);
}
BENCHMARK(BM_StoreInsertBatch)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0))->UseRealTime();

// Baseline: the same 37 columns bound and inserted in one transaction on a plain connection.
void BM_RawInsertBatch(benchmark::State& state)
{
    const char* sql =
        "INSERT INTO SessList(gid,uid,devModel,mark,markName,userName,raceType,mapId,dragType,sName,unit,"
        "timezone,centerLat,centerLon,diffLat,diffLon,startDateTime,startTime,strTotalTime,duration,distance,"
        "maxSpd,maxSpdLapNo,laps,bestLapNo,strBestLapTime,bestLapTime,videoNum,folderName,desc,carWeight,"
        "racerWeight,comp1,comp2,driver,minValidLapTime,nHz) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string file = home().freshWorkspace() + "/sessions/sessionList.db";
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        for (const SessList_S& s : sessions())
        {
            sqlite3_reset(stmt);
            int i = 1;
            const auto text = [&](const CString& t) {
                const std::u16string u = plat::wideToUtf16(t.str());
                sqlite3_bind_text16(stmt, i++, u.data(), static_cast<int>(u.size() * 2), SQLITE_TRANSIENT);
            };
            const auto num = [&](int v) { sqlite3_bind_int(stmt, i++, v); };
            const auto dbl = [&](double v) { sqlite3_bind_double(stmt, i++, v); };
            num(s.gid), num(s.uid), num(s.devModel), num(s.mark), text(s.markName), text(s.userName);
            num(s.raceType), num(s.mapId), num(s.dragType), text(s.sName), num(s.unit), num(s.timezone);
            dbl(s.centerLat), dbl(s.centerLon), dbl(s.diffLat), dbl(s.diffLon), text(s.startDateTime);
            num(s.startTime), text(s.strTotalTime), dbl(s.duration), dbl(s.distance), dbl(s.maxSpd);
            num(s.maxSpdLapNo), num(s.laps), num(s.bestLapNo), text(s.strBestLapTime), dbl(s.bestLapTime);
            num(s.videoNum), text(s.folderName), text(s.desc), dbl(s.carWeight), dbl(s.racerWeight);
            num(s.comp1), num(s.comp2), text(s.driver), num(s.minValidLapTime), num(s.nHz);
            sqlite3_step(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        state.PauseTiming();
        if (CSessListDb::getInstance()->countAllSessions() != kSessions)
            state.SkipWithError("the plain batch was not stored");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSessions);
}
BENCHMARK(BM_RawInsertBatch)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0))->UseRealTime();

// A workspace holding the 5,000 sessions, made once for the readers.
const std::string& filledWorkspace()
{
    static const std::string ws = [] {
        const std::string w = home().freshWorkspace();
        benchSetUp(CSessListDb::getInstance()->insertSessions(sessions().data(), kSessions), "the sessions");
        return w;
    }();
    CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(ws)));
    CSessListDb::getInstance()->initPath();
    return ws;
}

const char* const kReadAllSql = "SELECT * FROM SessList ORDER BY id ASC;";

// The list view's read: the count, an array of that many records, the rows.
void BM_StoreReadAll(benchmark::State& state)
{
    const std::string file = filledWorkspace() + "/sessions/sessionList.db";
    const benchcheck::Result_S expected = benchcheck::readRaw(file, kReadAllSql);
    CSessListDb* store = CSessListDb::getInstance();
    for (auto _ : state)
    {
        [[maybe_unused]] auto scope = benchcheck::openScope(*store);
        const int count = store->countAllSessions();
        std::vector<SessList_S> rows(static_cast<size_t>(count));
        store->queryAllSessions(rows.data(), count);
        state.PauseTiming();
        if (expected.rows != kSessions || !benchcheck::same(benchcheck::sumOf(rows.data(), count), expected))
            state.SkipWithError("the rows read differ from the plain read's");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSessions);
}
BENCHMARK(BM_StoreReadAll)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0))->UseRealTime();

// Baseline: every column of every row stepped over on a plain connection, texts left as SQLite has them.
void BM_RawReadAll(benchmark::State& state)
{
    const std::string file = filledWorkspace() + "/sessions/sessionList.db";
    for (auto _ : state)
    {
        const benchcheck::Result_S r = benchcheck::readRaw(file, kReadAllSql);
        if (r.rows != kSessions)
            state.SkipWithError("plain read failed");
    }
    state.SetItemsProcessed(state.iterations() * kSessions);
}
BENCHMARK(BM_RawReadAll)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0))->UseRealTime();
} // namespace
