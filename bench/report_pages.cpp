// Building the lap-information page for a session with two comparison sessions, 100 laps of 20
// splits each (target: under 100 ms per page). Baseline in the same run: the same cells (every
// lap's time and every split's time, text between table tags) written plainly, with no
// differences, marks or labels. Both check their result by counting the rows they wrote.

#include "LapAnalysisData.h"
#include "LapInfoPage.h"
#include "LapTimeFormat.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "UnitSetting.h"

#include "support/BenchHome.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <cwchar>
#include <memory>
#include <string>

namespace
{
// Compares building a full lap page with writing its bare cells into a string. A fixture, made
// once on first use, stores a session and two comparison sessions, fills their laps and splits by
// formula, and loads them into one model. Both benchmarks read that model, so they work on the
// same laps. Neither times the setup, as they fetch the fixture before their loops.
const int kLaps = 100;
const int kSplits = 20;

// Stores one session's laps under sessId; variant is 0 for the session's own laps and the other
// session's id for a comparison.
void writeSession(int sessId, int variant, double pace)
{
    CSessAnaDb db(sessId, variant);
    db.beginRun();
    for (int lap = 1; lap <= kLaps; ++lap)
    {
        // The remainder runs through 0 to 22 in mixed order, so times spread up to 3.806 s above
        // the pace. Lap 1 at pace 80.0 gives 37 % 23 = 14 and 80 + 14 * 0.173 = 82.422.
        const double lapTime = pace + (lap * 37 % 23) * 0.173;
        LapRecord_S rec{};
        rec.id = lap;
        rec.bFailed = lap % 17 == 0 ? 1 : 0;
        rec.duration = lapTime;
        rec.distance = 3.2 + (lap % 5) * 0.001;
        rec.MaxSpd = 180.0 + (lap % 7);
        rec.MinSpd = 60.0 + (lap % 3);
        rec.AvgSpd = 120.0 + (lap % 11) * 0.1;
        db.insertLap(rec, 0);
        for (int k = 1; k <= kSplits; ++k)
        {
            SplitRecord_S s{};
            s.lap_id = lap;
            s.id = k;
            // Split values are running totals, not pieces: for a lap of 82.422 s split 10 holds
            // 41.211, and split 20 reaches the lap's full time.
            s.duration = lapTime * k / kSplits;
            s.distance = rec.distance * k / kSplits;
            s.MaxSpd = 100.0 + k + (lap % 9) * 0.37;
            db.insertSplit(s, 0);
        }
    }
    db.endRun(true);
}

// Returns the new row's id. The comparison rows are added first because the main row stores their
// ids.
int addRow(int laps, int comp1, int comp2)
{
    SessList_S row;
    row.raceType = RACE_SPRINT;
    row.sName = L"Bench Ring";
    row.userName = L"Rider";
    row.laps = laps;
    row.bestLapNo = 1;
    row.comp1 = comp1;
    row.comp2 = comp2;
    row.minValidLapTime = 30;
    return CSessListDb::getInstance()->insertSession(row);
}

class BenchReport
{
public:
    BenchReport()
    {
        m_home.useWorkspace("ws");
        getUnitSetting()->m_nDistanceUnit = 0;
        const int c1 = addRow(kLaps, 0, 0);
        const int c2 = addRow(kLaps, 0, 0);
        m_id = addRow(kLaps, c1, c2);
        writeSession(m_id, 0, 80.0);
        writeSession(m_id, c1, 80.5);
        writeSession(m_id, c2, 79.8);
        CSessListDb* list = CSessListDb::getInstance();
        m_cur = list->setCurSession(m_id);
        for (int c : {c1, c2})
        {
            CompareSessInfo_S info;
            info.sessId = c;
            info.laps = kLaps;
            info.bestLapNo = 1;
            list->setCompareInfo(m_cur, &info);
        }
        // Built last, once the rows, the laps and the compare infos it depends on are in place.
        model = std::make_unique<CLapAnalysisData>(m_cur, 0, 0);
    }
    SessList_S* current() const { return m_cur; }
    std::unique_ptr<CLapAnalysisData> model;

private:
    CBenchHome m_home{"bench_report_pages"};
    int m_id = 0;
    SessList_S* m_cur = nullptr;
};

BenchReport& report()
{
    static BenchReport r;
    return r;
}

// Matches the tag together with its line break, so a row tag with attributes or without the break
// is not counted.
size_t countRows(const std::wstring& text)
{
    size_t n = 0;
    for (size_t at = text.find(L"<TR>\n"); at != std::wstring::npos; at = text.find(L"<TR>\n", at + 1))
        ++n;
    return n;
}

// Every lap once per table, and the average row.
const size_t kExpectedRows = 3 * kLaps * 4 + 1;

void BM_LapInfoPage(benchmark::State& state)
{
    BenchReport& r = report();
    size_t rows = 0;
    for (auto _ : state)
    {
        CLapInfoPage page;
        // The page gets a plain pointer; the fixture's unique_ptr still owns the model, which
        // every iteration and the other benchmark reuse.
        page.takeOver(r.current(), r.model.get());
        const CString text = page.buildPage();
        rows = countRows(text.str());
        benchmark::DoNotOptimize(text.GetString());
    }
    if (rows != kExpectedRows)
        state.SkipWithError("the page lacks rows");
}

void BM_PlainCells(benchmark::State& state)
{
    BenchReport& r = report();
    int count = 0;
    const LapRecord_S* laps = r.model->getAllLaps(&count);
    const SplitRecord_S* splits[3] = {r.model->getSplits(), r.model->getCompareSplits1(),
                                      r.model->getCompareSplits2()};
    size_t rows = 0;
    for (auto _ : state)
    {
        std::wstring out;
        wchar_t buf[64];
        // Reset each time, so the check after the loop sees one iteration's rows and not their
        // sum.
        rows = 0;
        for (int table = 0; table < 4; ++table)
        {
            for (int i = 0; i < count; ++i)
            {
                out += L"<TR>\n";
                ++rows;
                std::swprintf(buf, 64, L"<TD>%.3f</TD>\n", laps[i].duration);
                out += buf;
                // The laps of the three sessions follow one another, 100 each, and each lap has 20
                // consecutive splits. For i = 205 this is session 2, lap index 5, so its splits
                // start at splits[2] + 100.
                const SplitRecord_S* rowsOf = splits[i / kLaps] + static_cast<size_t>(i % kLaps) * kSplits;
                // The first table takes only 4 splits per lap and the other three take all 20,
                // which makes 300 * 5 + 900 * 21 = 20,400 cells with the lap times.
                const int cells = table == 0 ? 4 : kSplits;
                for (int k = 0; k < cells; ++k)
                {
                    std::swprintf(buf, 64, L"<TD>%.3f</TD>\n", rowsOf[k].duration);
                    out += buf;
                }
                out += L"</TR>\n";
            }
        }
        // Stands for the average row and brings the count from 4 * 300 to the expected 1201.
        out += L"<TR>\n";
        ++rows;
        benchmark::DoNotOptimize(out.data());
    }
    if (rows != kExpectedRows)
        state.SkipWithError("the cells lack rows");
}
} // namespace

BENCHMARK(BM_PlainCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapInfoPage)->Unit(benchmark::kMillisecond);
