// The beacon editor page with three sessions of 144,000 points each drawn (the session and its
// two comparison sessions), next to a plain read of the same points in the same run:
// - the cold load: the page's refresh reads the three traces and paints (target under 300 ms);
// - a resize: the page lays out and repaints without reading points again (target under 16 ms
//   each); twenty of them per iteration, checked to have read no points.
// Each target run reports `x_baseline`, its time over the plain read's; the cold load also the
// part before its first paint (`x_refresh`), the resize run the slowest single resize (`max_ms`).
//
// Needs a display: run it as  xvfb-run -a build/bin/bench_beacon_page
// With LAPMIRA_BENCH_DROP_CACHES=1 (as root) the system's file cache is dropped before the page's
// first load and before a plain read of its own, so both read the session files from the disk.

#include "DlgBeacon.h"
#include "RacingTraceWnd.h"
#include "SessDb.h"
#include "SessListDb.h"

#include "support/BenchCheck.h"
#include "support/BenchHome.h"
#include "support/WxStart.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
const int kPoints = benchSize(144000, 14400);
constexpr int kSessions = 3;
const int kResizes = benchSize(20, 2);

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool dropCachesAsked()
{
    const char* asked = std::getenv("LAPMIRA_BENCH_DROP_CACHES");
    return asked && std::string(asked) == "1";
}

bool dropFileCache()
{
    ::sync();
    std::ofstream control("/proc/sys/vm/drop_caches");
    control << "3\n";
    control.flush();
    return static_cast<bool>(control);
}

class PageHome : public CBenchHome
{
public:
    PageHome() : CBenchHome("bench_beacon_page")
    {
        useWorkspace("ws");
        CSessListDb* store = CSessListDb::getInstance();
        for (int s = 0; s < kSessions; ++s)
        {
            SessList_S row;
            row.raceType = 1;
            row.dragType = -1;
            row.sName = L"*Bench";
            row.nHz = 10;
            m_ids.push_back(store->insertSession(row));
            std::vector<WayPoint_S> points(kPoints);
            for (int i = 0; i < kPoints; ++i)
            {
                WayPoint_S& p = points[size_t(i)];
                p.id = i + 1;
                p.rcr[0] = 'T';
                p.time = 1700000000 + i / 10;
                p.lat = 50.0 + 0.01 * std::sin(i * 0.0005 + s);
                p.lon = 7.0 + 0.01 * std::cos(i * 0.0005 + s);
            }
            CSessDb db(m_ids.back(), L"");
            db.insertWayPoints(points.data(), kPoints);
            // An imported session has its box stored; the page reads it to find nearby maps.
            db.setBoundary(50.01, 49.99, 7.01, 6.99);
        }
        SessList_S current;
        store->querySessionById(m_ids[0], &current);
        current.comp1 = m_ids[1];
        current.comp2 = m_ids[2];
        benchSetUp(store->updateSession(&current), "the comparisons of the current session");
        store->setCurSession(m_ids[0]);
    }
    const std::vector<int>& ids() const { return m_ids; }

private:
    std::vector<int> m_ids;
};

PageHome& home()
{
    static PageHome h;
    return h;
}

struct Page
{
    wxFrame* frame = nullptr;
    CDlgBeacon* page = nullptr;
    std::vector<CString> lines;
};

Page& page()
{
    static Page p = [] {
        Page made;
        made.frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1200, 800));
        BeaconPageHost_S host;
        host.gateLines = &made.lines;
        made.page = new CDlgBeacon(made.frame, host);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(made.page, 1, wxEXPAND);
        made.frame->SetSizer(sizer);
        made.frame->Show();
        made.frame->Layout();
        return made;
    }();
    return p;
}

double plainRead()
{
    std::vector<WayPoint_S> points(kPoints);
    return secondsOf([&] {
        for (int id : home().ids())
        {
            CSessDb db(id, L"");
            if (db.countWayPoints() != kPoints || db.queryAllWayPoints(points.data(), kPoints) != kPoints)
                points.clear();
        }
    });
}

void BM_PlainReadOfThreeSessions(benchmark::State& state)
{
    home();
    for (auto _ : state)
        state.SetIterationTime(plainRead());
    state.SetItemsProcessed(state.iterations() * kPoints * kSessions);
}
BENCHMARK(BM_PlainReadOfThreeSessions)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ColdLoad(benchmark::State& state)
{
    home();
    if (!startWx())
    {
        state.SkipWithError("no display");
        return;
    }
    Page& p = page();
    const double baseline = plainRead();
    // The first load's own baseline: a plain read from the disk when the cache is dropped.
    double firstBaseline = baseline;
    if (dropCachesAsked())
    {
        if (!dropFileCache())
        {
            state.SkipWithError("the file cache cannot be dropped");
            return;
        }
        firstBaseline = plainRead();
        dropFileCache();
    }
    double total = 0;
    double refreshing = 0;
    double first = -1;
    for (auto _ : state)
    {
        const int loads = p.page->traceLoads();
        const double refresh = secondsOf([&] { p.page->refreshContent(); });
        const double paint = secondsOf([&] {
            p.page->trace()->Refresh();
            p.page->trace()->Update();
        });
        if (p.page->traceLoads() != loads + 1 || p.page->trace()->core().slotCount() != kSessions)
            state.SkipWithError("the three traces were not loaded once");
        state.SetIterationTime(refresh + paint);
        if (first < 0)
            first = refresh + paint;
        total += refresh + paint;
        refreshing += refresh;
    }
    state.counters["x_baseline"] = total / state.iterations() / baseline;
    // The part of the load spent before the first paint (reading the points).
    state.counters["x_refresh"] = refreshing / state.iterations() / baseline;
    // The page's very first load in this process: nothing of the sessions is cached yet.
    state.counters["first_ms"] = first * 1000;
    state.counters["first_x_baseline"] = first / firstBaseline;
    state.counters["first_baseline_ms"] = firstBaseline * 1000;
}
BENCHMARK(BM_ColdLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Resizes(benchmark::State& state)
{
    home();
    if (!startWx())
    {
        state.SkipWithError("no display");
        return;
    }
    Page& p = page();
    p.page->refreshContent();
    p.page->trace()->Update();
    const double baseline = plainRead();
    double total = 0;
    double slowest = 0;
    for (auto _ : state)
    {
        const int loads = p.page->traceLoads();
        double round = 0;
        for (int i = 0; i < kResizes; ++i)
        {
            const double took = secondsOf([&] {
                p.frame->SetSize(wxSize(1200 - 10 * (i % 10), 800 - 6 * (i % 10)));
                p.frame->Layout();
                p.page->trace()->Update();
            });
            slowest = std::max(slowest, took);
            round += took;
        }
        if (p.page->traceLoads() != loads)
            state.SkipWithError("a resize read the points again");
        state.SetIterationTime(round / kResizes);
        total += round / kResizes;
    }
    state.counters["x_baseline"] = total / state.iterations() / baseline;
    state.counters["max_ms"] = slowest * 1000;
    state.counters["under_16ms"] = slowest < 0.016 ? 1 : 0;
}
// Ten rounds of the twenty resizes: the slowest of the 200 is the figure that counts.
BENCHMARK(BM_Resizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(10));
} // namespace
