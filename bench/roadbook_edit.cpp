// One keystroke in the roadbook cell editor on a 200-gate roadbook, as the grid handles it: the
// edit stored, then everything reloaded (the gates and lap-1 splits from the analysis file, the
// rows from the session list database, every cell text of the grid). Baseline in the same run:
// the store's plain count and read of those 200 rows. The keystroke benchmark also times the
// baseline itself and reports the ratio; the target is below 30 ms a keystroke. Each run checks
// that the last text typed is stored and reloaded.

#include "RoadbookDb.h"
#include "RoadbookFormat.h"
#include "RoadbookModel.h"
#include "SessAnaDb.h"

#include "support/BenchHome.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
constexpr int kGates = 200;
constexpr int kSessId = 1;

class RoadbookHome : public CBenchHome
{
public:
    RoadbookHome() : CBenchHome("bench_roadbook_edit")
    {
        const std::string ws = useWorkspace("ws");
        CRoadbookDb::getInstance()->reRoot(CString(plat::utf8ToWide(ws)));
        writeAnalysis();
        // The rows exist before either benchmark runs.
        SessList_S session;
        session.id = kSessId;
        CRoadbookModel model;
        model.load(&session);
    }

private:
    static void writeAnalysis()
    {
        CSessAnaDb analysis(kSessId, 0);
        std::vector<Beacon_S> gates(kGates);
        for (int i = 0; i < kGates; ++i)
        {
            Beacon_S& b = gates[size_t(i)];
            b = Beacon_S{};
            b.type = i == 0 ? 1 : i == kGates - 1 ? 2 : 3;
            b.lat = 24.0 + i * 0.01;
            b.lon = 121.0;
            b.heading = i % 360;
            b.width = 30;
        }
        analysis.insertBeacons(gates.data(), kGates);
        for (int i = 1; i < kGates; ++i)
        {
            SplitRecord_S s{};
            s.id = i;
            s.lap_id = 1;
            s.distance = i * 1.1;
            analysis.insertSplit(s, 0);
        }
    }
};

RoadbookHome& home()
{
    static RoadbookHome h;
    return h;
}

int plainRead(std::vector<Roadbook_S>& rows)
{
    CRoadbookDb* db = CRoadbookDb::getInstance();
    rows.resize(size_t(std::max(0, db->countRoadbookOfSession(kSessId))));
    return db->queryRoadbookOfSession(kSessId, rows.data(), int(rows.size()));
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What the grid does on one edit from the cell editor: store it, reload, and make every cell text.
size_t keystroke(CRoadbookModel& model, const CString& text)
{
    model.applyEdit(RoadbookNotify_S::kNameEdited, text);
    model.reload();
    size_t chars = 0;
    for (const RoadbookRow_S& row : model.rows())
    {
        const RoadbookGridTexts_S t = roadbookGridTexts(row, model.distanceUnit());
        chars +=
            size_t(t.name.GetLength() + t.stage.GetLength() + t.trip.GetLength() + t.heading.GetLength());
    }
    return chars;
}

void BM_RoadbookKeystroke(benchmark::State& state)
{
    home();
    SessList_S session;
    session.id = kSessId;
    session.raceType = RACE_RALLY;
    CRoadbookModel model;
    model.load(&session);
    model.select(kGates / 2);

    std::vector<Roadbook_S> rows;
    const auto plainStart = std::chrono::steady_clock::now();
    constexpr int kPlainRuns = 50;
    for (int i = 0; i < kPlainRuns; ++i)
        benchmark::DoNotOptimize(plainRead(rows));
    const double plainMs = msSince(plainStart) / kPlainRuns;

    CString text;
    int64_t typed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        text.Format(L"Bend %lld", static_cast<long long>(++typed));
        benchmark::DoNotOptimize(keystroke(model, text));
    }
    const double keystrokeMs = msSince(start) / double(typed);

    if (int(model.rows().size()) != kGates || model.rows()[kGates / 2].name != text ||
        plainRead(rows) != kGates || rows[kGates / 2].name != text)
        state.SkipWithError("the last keystroke was not stored and reloaded");
    state.counters["keystroke_ms"] = keystrokeMs;
    state.counters["plain_read_ms"] = plainMs;
    state.counters["ratio_to_plain_read"] = keystrokeMs / plainMs;
    state.counters["under_30ms"] = keystrokeMs < 30.0 ? 1 : 0;
}
BENCHMARK(BM_RoadbookKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRoadbookRead(benchmark::State& state)
{
    home();
    std::vector<Roadbook_S> rows;
    for (auto _ : state)
    {
        if (plainRead(rows) != kGates)
        {
            state.SkipWithError("the roadbook was not read");
            break;
        }
    }
}
BENCHMARK(BM_PlainRoadbookRead)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
