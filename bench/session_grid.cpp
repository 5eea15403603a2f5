// The session list grid: a rebuild of the circuit list with 5,000 sessions and all eleven
// columns (the store's count and query, the rows' cells, the table handed to the grid and one
// repaint of the visible part). Baseline in the same run: the store's count and query of the
// same rows alone. Each run checks what it built: 5,000 rows and eleven columns, and the query
// its row count.
//
// Needs a display: run it as  xvfb-run -a build-bench/bin/bench_session_grid

#include "RecordListGrid.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "SessionGridRows.h"

#include "support/BenchCheck.h"
#include "support/BenchHome.h"
#include "support/WxStart.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include <vector>

namespace
{
constexpr int kSessions = 5000;

class NoFrame : public browserFrame_V
{
public:
    void startSessionBatchCalc() override {}
    bool isSessionQueued(int) override { return false; }
    bool isBatchListEmpty() override { return true; }
    void reCalculateSession(int, bool) override {}
    void reCalculateAndRefresh(int) override {}
    void rebuildCompareInfos(const SessList_S*) override {}
    void finishSessionBatchCalc() override {}
    bool prepareUploadAnalysis(SessList_S*) override { return true; }
    int dbConvertState() override { return 0; }
    int gridFontLevel() override { return 0; }
    void setGridFontLevel(int) override {}
    void postRefreshSessionGrid() override {}
    bool isNetworkAvailable() override { return false; }
    void exportSessions(const std::vector<CString>&) override {}
    void runNewsCommand() override {}
    void updateUserLabel() override {}
    const BrowserServices_S& services() override { return m_services; }

private:
    BrowserServices_S m_services;
};

// A private home with 5,000 circuit sessions in the workspace's session list.
class GridHome : public CBenchHome
{
public:
    GridHome() : CBenchHome("bench_session_grid")
    {
        useWorkspace("ws");
        std::vector<SessList_S> rows(kSessions);
        for (int i = 0; i < kSessions; ++i)
        {
            SessList_S& s = rows[size_t(i)];
            s.raceType = i % 4;
            s.startTime = 1600000000 + i * 3600;
            s.startDateTime = formatSessStartDateTime(s.startTime, 0);
            s.driver = L"Driver";
            s.sName = L"Some Track";
            s.desc = L"A note about the session";
            s.laps = 12;
            s.bestLapNo = 3;
            s.bestLapTime = 61.5 + i % 7;
            s.strBestLapTime = formatSessBestLapTime(s.bestLapTime);
            s.strTotalTime = formatSessTotalTime(1800 + i);
            s.maxSpd = 150 + i % 50;
            s.userName = L"web_user";
        }
        benchSetUp(CSessListDb::getInstance()->insertSessions(rows.data(), kSessions), "the sessions");
        CRegistrySetting::g_SetAppVer(L"3.99.830");
    }
};

GridHome& home()
{
    static GridHome h;
    return h;
}

void BM_StoreQuery(benchmark::State& state)
{
    home();
    std::vector<SessList_S> rows;
    for (auto _ : state)
    {
        querySessionRows(*CSessListDb::getInstance(), SessionFilter_S{}, rows);
        if (rows.size() != size_t(kSessions))
            state.SkipWithError("the query missed rows");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kSessions);
}
BENCHMARK(BM_StoreQuery)->Unit(benchmark::kMillisecond);

void BM_GridRebuild(benchmark::State& state)
{
    home();
    if (!startWx())
    {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    NoFrame frame;
    auto* host = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1400, 900));
    auto* grid = new CRecordListGrid(host, wxID_ANY, frame);
    host->SetSizer(new wxBoxSizer(wxVERTICAL));
    host->GetSizer()->Add(grid, 1, wxEXPAND);
    host->Show();
    host->Layout();
    for (auto _ : state)
    {
        grid->refreshRecords(CString());
        grid->Update(); // the visible part painted
        if (grid->GetNumberRows() != kSessions || grid->GetNumberCols() != 11)
            state.SkipWithError("the grid was not built whole");
    }
    state.SetItemsProcessed(state.iterations() * kSessions);
    host->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_GridRebuild)->Unit(benchmark::kMillisecond);
} // namespace
