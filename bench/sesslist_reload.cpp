// The session list's reload for the grid on 5,000 circuit sessions: the filter's count, one
// array of exactly that many records, and the filtered query, with and without a search text
// and a mark name. Baseline in the same run: the same statement stepped on a plain SQLite
// connection with every column read by position; compare the items_per_second figures. Each
// reload checks its rows against the plain read of the same filter (count and a sum over the
// rows).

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

// A private HOME and workspace holding the sessions, made once for the run.
class BenchWorkspace
{
public:
    BenchWorkspace()
    {
        m_home.useWorkspace("ws");

        std::vector<SessList_S> all(kSessions);
        for (int i = 0; i < kSessions; ++i)
        {
            SessList_S& s = all[static_cast<size_t>(i)];
            s.raceType = i % 4;
            s.mapId = 1 + i % 20;
            s.mark = i % 3 == 0;
            s.markName = s.mark ? L"Season 2024" : L"";
            s.userName = L"--";
            s.sName = L"Circuit " + CString(std::to_wstring(i % 20));
            s.startDateTime = L"2024/05/01 10:00:00";
            s.startTime = 1714528800 + i * 600;
            s.strTotalTime = L"0:25:00";
            s.strBestLapTime = L"01:23.457";
            s.desc = L"A session note of ordinary length for the list view.";
            s.driver = L"Driver " + CString(std::to_wstring(i % 5));
            s.nHz = 10;
        }
        benchSetUp(CSessListDb::getInstance()->insertSessions(all.data(), kSessions), "the sessions");
    }
    std::string dbFile() const { return m_home.root() + "/ws/sessions/sessionList.db"; }

private:
    CBenchHome m_home{"bench_reload"};
};

const BenchWorkspace& workspace()
{
    static BenchWorkspace w;
    return w;
}

const char* const kAllSql = "SELECT * FROM SessList WHERE raceType BETWEEN 0 AND 3;";
// The same filter as the search-and-mark reload, for its check.
const char* const kSearchSql = "SELECT * FROM SessList WHERE raceType BETWEEN 0 AND 3 AND mark=1 AND "
                               "markName='Season 2024' AND (driver LIKE '%driver 3%' OR userName LIKE "
                               "'%driver 3%' OR desc LIKE '%driver 3%');";

// One reload as the list does it: the filter's count, an array of that many records, the rows.
benchcheck::Result_S reload(int mapId, bool marked, const CString& markName, const CString& search)
{
    CSessListDb* store = CSessListDb::getInstance();
    [[maybe_unused]] auto scope = benchcheck::openScope(*store);
    const int count = store->countCircuitSessions(mapId, marked, markName, search);
    std::vector<SessList_S> rows(static_cast<size_t>(count));
    store->queryCircuitSessions(rows.data(), count, mapId, marked, markName, search);
    return benchcheck::sumOf(rows.data(), count);
}

void runReload(benchmark::State& state, const char* checkSql, bool marked, const CString& markName,
               const CString& search)
{
    const benchcheck::Result_S expected = benchcheck::readRaw(workspace().dbFile(), checkSql);
    for (auto _ : state)
    {
        const benchcheck::Result_S shown = reload(0, marked, markName, search);
        state.PauseTiming();
        if (expected.rows == 0 || !benchcheck::same(shown, expected))
            state.SkipWithError("the rows read differ from the plain read's");
        state.ResumeTiming();
    }
    // Per table row scanned, so the figures compare with each other and the baseline's.
    state.SetItemsProcessed(state.iterations() * kSessions);
    state.counters["rows"] = expected.rows;
}

void BM_ReloadAll(benchmark::State& state)
{
    runReload(state, kAllSql, false, L"", L"");
}
BENCHMARK(BM_ReloadAll)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0))->UseRealTime();

void BM_ReloadSearchAndMark(benchmark::State& state)
{
    runReload(state, kSearchSql, true, L"Season 2024", L"driver 3");
}
BENCHMARK(BM_ReloadSearchAndMark)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0))->UseRealTime();

// Baseline: the unfiltered statement on a plain connection, every column read by position.
void BM_RawReadAll(benchmark::State& state)
{
    const std::string file = workspace().dbFile();
    for (auto _ : state)
    {
        if (benchcheck::readRaw(file, kAllSql).rows != kSessions)
            state.SkipWithError("plain read failed");
    }
    state.SetItemsProcessed(state.iterations() * kSessions);
}
BENCHMARK(BM_RawReadAll)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0))->UseRealTime();
} // namespace
