// The chart panel's replay: one tick of the replay clock with the repaint it brings of the three
// panes (map trace 1200 x 500, curve chart 1200 x 300, G-force plot 300 x 300) for three 25 Hz
// laps of an analysed session, each pane painted into an offscreen bitmap through the wx drawing
// surface as the screen would be. Baseline in the same run: a plain loop that reads every
// point of the three laps once per pane. Each measured tick checks that the clock moved by the
// tick's time and that every pane drew the replay of all three laps.
//
// Target: under 40 ms a tick.
// Needs a display: run it as  xvfb-run -a build-bench/bin/bench_chart_replay

#include "../tests/LapTimer/laptiming/AnalysedSession.h"
#include "../tests/LapTimer/laptiming/SyntheticSession.h"
#include "ChartReplay.h"
#include "GcCanvas.h"
#include "LapCompareData.h"
#include "RacingChartCore.h"
#include "RacingGForceCore.h"
#include "RacingTraceCore.h"
#include "TraceGcCanvas.h"

#include "support/BenchHome.h"
#include "support/WxStart.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kLaps = 3;
constexpr int64_t kTickMs = 80;

// A session of three braking laps on a 934 x 300 m track, analysed, its laps in the model.
class BenchSession
{
public:
    BenchSession()
    {
        m_home.useWorkspace("ws");
        const synth::Track track(934.0, 300.0, 60.0);
        std::vector<Beacon_S> gates = {track.gate(0, 50.0)};
        for (int k = 1; k <= 3; ++k)
            gates.push_back(track.gate(3, 50.0 + k * track.length() / 4.0));
        synth::Motion m(0.0, 41.0);
        for (double v : {41.0, 40.2, 41.6})
        {
            const double brake = (v * v - 400.0) / 16.0, accel = (v * v - 400.0) / 8.0;
            m.setSpeed(v).holdOver(700.0).accelOver(-8.0, brake).accelOver(4.0, accel);
            m.holdOver(track.length() - 700.0 - brake - accel);
        }
        m.holdOver(100.0);
        const std::vector<GpsLogPoint_S> samples = synth::sampleSession(track, m, 25);
        SessList_S row;
        row.nHz = 25;
        m_id = synth::addSession(row, samples);
        const synth::RunResult r = synth::analyseCircuit(m_id, 0, gates, samples);
        synth::setLapSummary(m_id, r);
        CSessListDb::getInstance()->setCurSession(m_id);
        const int ids[kLaps] = {m_id, m_id, m_id};
        const int laps[kLaps] = {1, 2, 3};
        getLapCompareData()->loadLaps(kLaps, ids, laps, nullptr, 0);
    }
    int laps() const { return getLapCompareData()->getLapCount(); }

private:
    CBenchHome m_home{"bench_chart_replay"};
    int m_id = 0;
};

BenchSession& session()
{
    static BenchSession s;
    return s;
}

// The three panes as the panel holds them, fed by the replay on a clock of its own.
struct Panes : chartReplayHost_V
{
    CReplayLapInfo info;
    CRacingTraceCore trace{0};
    CRacingChartCore chart{0};
    CRacingGForceCore gforce;
    CChartReplay replay{*this};
    int64_t clock = 0;
    wxBitmap traceBmp{1200, 500, 24}, chartBmp{1200, 300, 24}, gforceBmp{300, 300, 24};
    wxFont font{wxFontInfo(10).FaceName("Arial")};

    Panes()
    {
        const COLORREF colours[kLaps] = {4585347, 15447040, 14365691};
        trace.setClientSize(1200, 500);
        trace.setReplayInfo(&info);
        chart.setClientSize(1200, 300);
        gforce.setClientSize(300, 300);
        gforce.setReplayInfo(&info);
        for (int i = 0; i < kLaps; ++i)
        {
            trace.setLapColor(i, colours[i]);
            chart.setLapColour(i, colours[i]);
            gforce.setLapColor(i, colours[i]);
        }
        trace.loadCompareLaps(false);
        chart.setChannels({CHANNEL_SPEED, CHANNEL_SPEED_DIFF});
        chart.loadFromModel(getLapCompareData());
        chart.resetRange();
        gforce.loadCompareLaps();
        replay.setStepLength(CChartReplay::stepLengthFor(true));
        replay.setEnd(1e9, true);
        replay.play();
        paintAll(); // the first paint prepares what later ticks only draw
    }
    int64_t nowMs() override { return clock; }
    bool frameReady() override { return true; }
    void showReplay(int state, double seconds) override
    {
        trace.setReplayState(state, seconds);
        chart.setReplay(state, seconds);
        gforce.setReplayState(state, seconds);
    }
    bool startTimer() override { return true; }
    void stopTimer() override {}
    void showError(const CString&) override {}

    template <class Canvas, class Core, class... Extra>
    static void paintInto(wxBitmap& bmp, Core& core, Extra&... extra)
    {
        wxMemoryDC dc(bmp);
        wxGraphicsContext* gc = wxGraphicsContext::Create(dc);
        {
            Canvas canvas(gc, extra...);
            core.paint(canvas);
        }
        delete gc; // flushes the drawing into the bitmap
    }
    void paintAll()
    {
        paintInto<CTraceGcCanvas>(traceBmp, trace);
        paintInto<CGcCanvas>(chartBmp, chart, font);
        paintInto<CTraceGcCanvas>(gforceBmp, gforce);
    }
};

void BM_PlainLapLoop(benchmark::State& state)
{
    if (session().laps() != kLaps)
    {
        state.SkipWithError("laps not loaded");
        return;
    }
    const CLapCompareData* model = getLapCompareData();
    int64_t points = 0;
    for (auto _ : state)
    {
        double sum = 0;
        points = 0;
        for (int pane = 0; pane < 3; ++pane)
            for (int l = 0; l < kLaps; ++l)
            {
                const CompareLap_S* lap = model->getLap(l);
                const ChannelPoint_S* ch = model->getChannels(l);
                for (int i = 0; i < lap->pointCount; ++i)
                    sum += static_cast<double>(ch[i].time) + ch[i].distance + ch[i].accel +
                           ch[i].point->speed + ch[i].point->lat + ch[i].point->lon;
                points += lap->pointCount;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_PlainLapLoop)->Unit(benchmark::kMillisecond);

void BM_ReplayTick(benchmark::State& state)
{
    if (!startWx())
    {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    if (session().laps() != kLaps)
    {
        state.SkipWithError("laps not loaded");
        return;
    }
    Panes p;
    const double lapSeconds = getLapCompareData()->getLap(0)->lap.duration;
    for (auto _ : state)
    {
        // Round the lap again before its end, as a user would start it over.
        if (p.replay.position() > lapSeconds - 2.0)
            p.replay.chartMoved(1.0, false);
        const double before = p.replay.position();
        p.clock += kTickMs;
        p.replay.tick();
        p.paintAll();
        // Twice real time: 0.16 s a tick; every pane at the new position for every lap.
        if (std::fabs(p.replay.position() - before - 0.16) > 1e-9 || p.gforce.replayState() != 1 ||
            p.chart.replayState() != 2)
            state.SkipWithError("replay did not move");
        for (int l = 0; l < kLaps; ++l)
            if (p.chart.replayIndex(l) <= 0 || p.trace.slot(l).replayIndex <= 0 ||
                p.gforce.replayIndex(l) <= 0)
                state.SkipWithError("a lap's replay not drawn");
    }
}
BENCHMARK(BM_ReplayTick)->Unit(benchmark::kMillisecond);
} // namespace
