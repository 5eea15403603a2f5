// The session list's reload for the grid on 5,000 circuit sessions: the filter's count, one
// array of exactly that many records, and the filtered query, with and without a search text
// and a mark name. Baseline in the same run: the same statement stepped on a plain SQLite
// connection with every column read by position; compare the items_per_second figures.

#include "RegistrySetting.h"
#include "SessListDb.h"

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"

#include "support/BenchHome.h"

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
        CSessListDb::getInstance()->insertSessions(all.data(), kSessions);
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

// One reload as the list does it; returns the rows shown.
int reload(int mapId, bool marked, const CString& markName, const CString& search)
{
    CSessListDb* store = CSessListDb::getInstance();
    const int count = store->countCircuitSessions(mapId, marked, markName, search);
    std::vector<SessList_S> rows(static_cast<size_t>(count));
    store->queryCircuitSessions(rows.data(), count, mapId, marked, markName, search);
    benchmark::DoNotOptimize(rows.data());
    return count;
}

void BM_ReloadAll(benchmark::State& state)
{
    workspace();
    int shown = 0;
    for (auto _ : state)
        shown = reload(0, false, L"", L"");
    state.SetItemsProcessed(state.iterations() * shown);
    state.counters["rows"] = shown;
}
BENCHMARK(BM_ReloadAll)->Unit(benchmark::kMillisecond);

void BM_ReloadSearchAndMark(benchmark::State& state)
{
    workspace();
    int shown = 0;
    for (auto _ : state)
        shown = reload(0, true, L"Season 2024", L"driver 3");
    // Per table row scanned, so the figure compares with the full reload's.
    state.SetItemsProcessed(state.iterations() * kSessions);
    state.counters["rows"] = shown;
}
BENCHMARK(BM_ReloadSearchAndMark)->Unit(benchmark::kMillisecond);

// Baseline: the unfiltered statement on a plain connection, every column read by position.
void BM_RawReadAll(benchmark::State& state)
{
    const std::string file = workspace().dbFile();
    for (auto _ : state)
        readAllColumnsRaw(file, "SELECT * FROM SessList WHERE raceType BETWEEN 0 AND 3;");
    state.SetItemsProcessed(state.iterations() * kSessions);
}
BENCHMARK(BM_RawReadAll)->Unit(benchmark::kMillisecond);
} // namespace
