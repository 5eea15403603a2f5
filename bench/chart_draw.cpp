// Chart drawing: projecting a million trace points to pixels, and one full repaint of the curve
// chart (three 1,800-point laps, four rows) into an offscreen bitmap through the wx drawing
// surface. Baselines in the same run: a plain loop over the same points that reads every field
// the measured code reads. Each measured run checks its result: the projected pixels against a
// closed form, the repaint by the number of curve points it handed to the surface.
//
// Needs a display: run it as  xvfb-run -a build-bench/bin/bench_chart_draw

#include "GcCanvas.h"
#include "MapViewProj.h"
#include "RacingChartCore.h"

#include "../tests/LapTimer/views/ChartLaps.h"

#include "support/WxStart.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
const int kPoints = benchSize(1000000, 50000);

struct Trace
{
    std::vector<double> lon, lat;
    Trace()
    {
        for (int i = 0; i < kPoints; ++i)
        {
            const double a = i * 2 * 3.141592653589793 / kPoints;
            lon.push_back(10.0 + 0.004 * std::cos(a));
            lat.push_back(45.0 + 0.003 * std::sin(a));
        }
    }
};

const Trace& trace()
{
    static const Trace t;
    return t;
}

void BM_PlainPointLoop(benchmark::State& state)
{
    const Trace& t = trace();
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int i = 0; i < kPoints; ++i)
            sum += static_cast<int>(t.lon[size_t(i)] * 1000) + static_cast<int>(t.lat[size_t(i)] * 1000);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainPointLoop)->Unit(benchmark::kMillisecond);

void BM_GeoToPixel(benchmark::State& state)
{
    const Trace& t = trace();
    CMapViewProj p;
    p.setView(10.0, 45.0, 33, 1200, 900);
    p.setRotation(static_cast<double>(state.range(0)));
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int i = 0; i < kPoints; ++i)
        {
            int x = 0, y = 0;
            p.geoToPixel(t.lon[size_t(i)], t.lat[size_t(i)], &x, &y);
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
        // The trace is a closed ellipse around the centre: its pixels average to the centre.
        if (state.range(0) == 0 && std::llabs(sum / kPoints - (600 + 450)) > 2)
            state.SkipWithError("pixels off the trace");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_GeoToPixel)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

// Forwards to the screen surface and counts the curve points it was given.
class CountingCanvas : public CGcCanvas
{
public:
    using CGcCanvas::CGcCanvas;
    void polyline(const CanvasPoint_S* points, int count, const CanvasPen_S& pen) override
    {
        curvePoints += count;
        CGcCanvas::polyline(points, count, pen);
    }
    int64_t curvePoints = 0;
};

struct ChartSetup
{
    charttest::Lap laps[3] = {charttest::makeLap(71.97, [](int i) { return 80 + 40 * std::sin(i / 90.0); }),
                              charttest::makeLap(71.97, [](int i) { return 82 + 38 * std::sin(i / 95.0); }),
                              charttest::makeLap(71.97, [](int i) { return 78 + 41 * std::sin(i / 85.0); })};
    CRacingChartCore core{0};
    ChartSetup()
    {
        ChartLap_S v[3] = {laps[0].view(), laps[1].view(), laps[2].view()};
        core.setClientSize(1600, 700);
        core.setChannels({CHANNEL_SPEED, CHANNEL_SPEED_DIFF, CHANNEL_ACCEL, CHANNEL_ALTITUDE});
        core.setLaps(v, 3, 0, false);
        core.prepare();
    }
};

void BM_PlainChartLoop(benchmark::State& state)
{
    ChartSetup s;
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int row = 0; row < 4; ++row)
            for (const charttest::Lap& l : s.laps)
                for (const ChannelPoint_S& p : l.ch)
                    sum += p.time + static_cast<int64_t>(p.point->speed) + row;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 4 * 3 * 1800);
}
BENCHMARK(BM_PlainChartLoop)->Unit(benchmark::kMillisecond);

void BM_ChartRepaint(benchmark::State& state)
{
    if (!startWx())
    {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    ChartSetup s;
    wxBitmap bitmap(1600, 700, 24);
    wxMemoryDC dc(bitmap);
    const wxFont font(wxFontInfo(10).FaceName("Arial"));
    const int64_t expected = 4 * 3 * 1800;
    for (auto _ : state)
    {
        wxGraphicsContext* gc = wxGraphicsContext::Create(dc);
        int64_t drawn = 0;
        {
            CountingCanvas canvas(gc, font);
            s.core.paint(canvas);
            drawn = canvas.curvePoints;
        }
        delete gc; // flushes the drawing into the bitmap
        if (drawn < expected)
            state.SkipWithError("curves not drawn whole");
    }
    state.SetItemsProcessed(state.iterations() * expected);
}
BENCHMARK(BM_ChartRepaint)->Unit(benchmark::kMillisecond);
} // namespace
