// The map pages over one line of 100,000 way points in a real project file: the page text of the
// project HTML export and the line object the map page control sends with GenerateData, each
// next to a plain copy of the line's encoded text in the same iteration. Target: each under
// 100 ms. Every run checks that the encoded points decode to the line's shown points. The
// browser's own run of GenerateData with that line (the program's page script in the map page
// control, next to a call that only hands the same text to the page) needs a display: run under
// xvfb-run; without one that benchmark is skipped.

#include "GoogleMapHtmlCtrl.h"
#include "ProjExportHtml.h"
#include "WebPage.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFileTime.h"
#include "hxlLine.h"
#include "hxlMapScript.h"
#include "hxlType.h"
#include "hxlWayPoint.h"

#include "support/BenchHome.h"
#include "support/WxStart.h"

#include "Platform/Utf.h"
#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqString.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace
{
const int kPoints = benchSize(100000, 10000);

// Pairs in the encoded text: every number ends with a character below '_'.
int encodedPairs(const std::wstring& text)
{
    // Each number is written in 5-bit chunks offset by 63, with 0x20 added to every chunk but the
    // last, so a character whose value less 63 is under 0x20 closes a number. In "_p~iF~ps|U" only
    // F (7) and U (22) do, giving two numbers and one pair. Pass the unescaped text: a backslash
    // added by script escaping (92 - 63 = 29) would count as one more ending.
    int numbers = 0;
    for (wchar_t c : text)
        numbers += c - 63 < 0x20 ? 1 : 0;
    return numbers / 2;
}

struct Bench
{
    // Members are destroyed in reverse order, so the document goes before the log it was given a
    // pointer to and before the folder that holds its database file.
    CBenchHome home{"lapmira_bench_mappage"};
    zqString_C log;
    std::unique_ptr<hxlDoc_C> doc;
    hxlLine_C* line = nullptr;
    int shown = 0;
    std::wstring encoded;

    // A failed open returns early and leaves line null, which the benchmarks test before they use
    // anything else here.
    Bench()
    {
        doc = std::make_unique<hxlDoc_C>(&log);
        if (!doc->openDb(plat::utf8ToWide(home.root() + "/obuser.poi").c_str()))
            return;
        hxlType_C* type = hxlType_C::Create(doc.get(), L"Track", L"", nullptr, nullptr, 11, true);
        line = hxlCreateLine(doc.get(), L"Long", type, nullptr, nullptr);
        hxlWayPoint_C* last = nullptr;
        for (int i = 0; i < kPoints; ++i)
        {
            // Ten points share each second: i = 25 gets second 1700000002 and sub-second part 500.
            // The point just made is handed to the next insert as last.
            hxlFileTime_S t{};
            t.setUnixTime(1700000000 + i / 10, static_cast<uint32_t>(i % 10 * 100));
            last = hxlInsertWayPointWithGps(doc.get(), line, zqIntPoint_C(0, 0),
                                            zqGeoPoint_C(8.0 + i * 1e-5, 47.0 + std::sin(i * 1e-3) * 0.01, 400),
                                            nullptr, last, false, 0, 0, hxlWayPointValues_S{}, t.high, t.low,
                                            80, 0, 0, 0);
        }
        // The points get their detail levels here, before the line is encoded below.
        line->computeDetailLevels(0);
        doc->getDb()->flush();
        std::wstring raw;
        std::wstring levels;
        hxlEncodePolyline(line, raw, levels, false);
        // As the texts hold it: escaped for a script string.
        appendJsStringBody(encoded, raw.c_str());
        // The levels text holds one character for each encoded point, so its length must equal the
        // number of pairs. A mismatch stores -1, which the shown < 2 tests turn into a skipped
        // benchmark.
        shown = encodedPairs(raw) == static_cast<int>(levels.size()) ? static_cast<int>(levels.size()) : -1;
    }
};

Bench& bench()
{
    // Built on the first call and shared by all three benchmarks, so the costly project is made
    // once.
    static Bench b;
    return b;
}

void runText(benchmark::State& state, const std::function<std::wstring()>& build)
{
    // Fetched before the loop so that the build of the project never falls inside a timed span;
    // the later bench() calls in the build functions only return the reference.
    Bench& b = bench();
    if (!b.line || b.shown < 2)
    {
        state.SkipWithError("the project could not be built");
        return;
    }
    double total = 0, plainTotal = 0, worst = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        const std::wstring text = build();
        const auto t1 = std::chrono::steady_clock::now();
        const std::wstring copy = b.encoded;
        // Keeps the compiler from dropping the copy, which nothing else reads.
        benchmark::DoNotOptimize(copy.data());
        const auto t2 = std::chrono::steady_clock::now();
        const double secs = std::chrono::duration<double>(t1 - t0).count();
        // The benchmarks are registered with UseManualTime, so only this value is reported; the
        // plain copy and the search below stay out of it.
        state.SetIterationTime(secs);
        if (text.find(b.encoded) == std::wstring::npos)
        {
            state.SkipWithError("the text does not hold the line's points");
            break;
        }
        total += secs;
        plainTotal += std::chrono::duration<double>(t2 - t1).count();
        worst = std::max(worst, secs);
        // Size in memory, not as a UTF-8 file: with a 4-byte wchar_t, a million characters count
        // as 4 MB.
        state.counters["MB"] = static_cast<double>(text.size()) * sizeof(wchar_t) / 1e6;
    }
    state.counters["shown_points"] = b.shown;
    state.counters["x_plain_copy"] = plainTotal > 0 ? total / plainTotal : 0;
    state.counters["worst_ms"] = worst * 1000;
    // Judged by the slowest iteration, not the mean: one run of 0.12 s gives 0 even if the others
    // take 0.05 s.
    state.counters["under_100ms"] = worst < 0.1 ? 1 : 0;
}

void BM_HtmlPageText(benchmark::State& state)
{
    runText(state, [] {
        // Settings, lists and page are made anew in each iteration, so their setup is part of the
        // measured time. The page takes pointers to the locals, which outlive it.
        hxlExportSettings_S settings(2);
        settings.filesFolder = L"page.files";
        utList_C lines;
        lines.pushBack(bench().line);
        utList_C none;
        hxlProjExportHtml_C page(&settings, &lines, &none, &none);
        return page.buildPage();
    });
}

void BM_GenerateDataText(benchmark::State& state)
{
    runText(state, [] {
        std::wstring lines = L" [ ";
        hxlLineToJsObject(bench().line, lines, false, false);
        lines += L" ] ";
        return lines;
    });
}

template <class Done> bool pumpUntil(Done done, double seconds)
{
    // The condition is tested before the deadline, so a condition met during the last pass still
    // returns true. The deadline is only looked at between passes, so a slow event handler can
    // overrun it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
    return true;
}

void BM_GenerateDataInBrowser(benchmark::State& state)
{
    Bench& b = bench();
    // startWx comes last, so no window system is started when the project is unusable.
    if (!b.line || b.shown < 2 || !startWx())
    {
        state.SkipWithError(b.line ? "no display (run under xvfb-run)" : "the project could not be built");
        return;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, L"map", wxDefaultPosition, wxSize(800, 600));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    frame->SetSizer(sizer);
    auto ctrl = std::make_unique<CGoogleMapHtmlCtrl>();
    ctrl->map().m_programFolder = CString(plat::utf8ToWide(LAPMIRA_RESOURCES_DIR));
    auto* browser = ctrl->create(0, frame);
    sizer->Add(browser, 1, wxEXPAND);
    frame->Show();
    frame->Layout();
    ctrl->map().buildMapPage();
    // The script's error text is dropped; callers judge by what they find in the returned text.
    const auto ask = [&](const wchar_t* script) {
        CString out;
        CString error;
        CWebPage::runScript(browser->webView(), script, out, error);
        return out.str();
    };
    // Page loading needs the event loop, which nothing else runs here, so the wait has to pump
    // events.
    if (!pumpUntil([&] { return ctrl->map().m_pageReady; }, 60))
    {
        state.SkipWithError("the map page did not start");
        frame->Destroy();
        return;
    }
    // Built once outside the loop, so the timing covers the call into the page and not the making
    // of the text.
    std::wstring lines = L" [ ";
    hxlLineToJsObject(b.line, lines, false, false);
    lines += L" ] ";
    double total = 0, plainTotal = 0, worst = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        // The CString copy of the text is made inside the timed span, as it is for the plain call
        // below, so both sides of x_plain_call carry that cost.
        const bool called = ctrl->callJs(L"appGenerateData", {CString(lines.c_str()), CString(L"[]"), CString(L"{}")});
        const auto t1 = std::chrono::steady_clock::now();
        // The same text handed to the page and dropped there.
        ctrl->callJs(L"isNaN", {CString(lines.c_str())});
        const auto t2 = std::chrono::steady_clock::now();
        // Asked after the last clock reading, so the query is not timed. A count of one is
        // expected after repeated calls too, so each call has to replace the line drawn before it.
        if (!called || ask(L"obgDrawnCounts()").find(L"\"lines\":1") == std::wstring::npos)
        {
            state.SkipWithError("the page did not draw the line");
            break;
        }
        const double secs = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(secs);
        total += secs;
        plainTotal += std::chrono::duration<double>(t2 - t1).count();
        worst = std::max(worst, secs);
    }
    state.counters["x_plain_call"] = plainTotal > 0 ? total / plainTotal : 0;
    state.counters["worst_ms"] = worst * 1000;
    state.counters["under_100ms"] = worst < 0.1 ? 1 : 0;
    // The control is released while the frame and its browser window still exist.
    ctrl.reset();
    frame->Destroy();
    // Destroy only queues a top-level window for deletion. The condition is never true, so this
    // pumps events for 0.05 s and lets wxWidgets carry the deletion out.
    pumpUntil([] { return false; }, 0.05);
}
} // namespace

// The iteration count is set outright, so the library does not repeat the run to reach a minimum
// time.
BENCHMARK(BM_HtmlPageText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));
BENCHMARK(BM_GenerateDataText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));
BENCHMARK(BM_GenerateDataInBrowser)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));
