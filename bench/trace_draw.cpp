// Map trace: preparing and projecting three 5,000-point laps of a window's own points (records
// with the g force, fit, pixels, screen points, labels), and one full repaint of the trace with
// its gates and toggles into an offscreen bitmap through the wx drawing surface. Baseline in the
// same run: a plain loop over the same points that reads the fields the preparation reads. Each
// measured run checks its result: every point projected inside the window, and the repaint by
// the number of trace points it handed to the surface.
//
// Targets: preparation under 5 ms, repaint under 16 ms.
// Needs a display: run it as  xvfb-run -a build-bench/bin/bench_trace_draw

#include "BeaconLines.h"
#include "GeoCalc.h"
#include "RacingTraceCore.h"
#include "TraceGcCanvas.h"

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
constexpr int kPoints = 5000;

// Three laps of an elliptic track 600 x 400 m at 10 Hz, each a little wider than the last.
struct Laps
{
    std::vector<WayPoint_S> lap[kLaps];
    std::vector<CString> gates;
    Laps()
    {
        for (int l = 0; l < kLaps; ++l)
        {
            double km = 0;
            for (int i = 0; i < kPoints; ++i)
            {
                const double a = i * 2 * M_PI / kPoints;
                WayPoint_S p{};
                p.id = i + 1;
                p.time = 1700000000 + i / 10;
                p.ms = (i % 10) * 100;
                p.lat = 48.0 + (0.0018 + l * 0.00002) * std::sin(a);
                p.lon = 11.0 + (0.0040 + l * 0.00002) * std::cos(a);
                p.speed = 80 + 30 * std::sin(3 * a);
                p.heading = std::fmod(360 - a * 180 / M_PI, 360);
                if (i > 0)
                    km += 0.001;
                p.distance = km;
                lap[l].push_back(p);
            }
        }
        for (int g = 0; g < 4; ++g)
        {
            const WayPoint_S& p = lap[0][static_cast<size_t>(g * kPoints / 4)];
            double e[4];
            gateEndPointsSphere(p.lat, p.lon, p.heading, 30, e);
            gates.push_back(formatGateLine(g == 0 ? 0 : 3, e[0], e[1], e[2], e[3], p.heading));
        }
    }
};

const Laps& laps()
{
    static const Laps l;
    return l;
}

struct TraceSetup
{
    CRacingTraceCore core{0};
    std::vector<CString> gates = laps().gates;
    TraceSetup()
    {
        const WayPoint_S* pts[kLaps] = {laps().lap[0].data(), laps().lap[1].data(), laps().lap[2].data()};
        const int counts[kLaps] = {kPoints, kPoints, kPoints};
        core.setClientSize(1200, 800);
        core.setDisplayOptions(0x01010101, 0);
        core.setOwnSlots(pts, counts, nullptr, kLaps);
        core.setBeaconArray(&gates);
        core.resetView();
        core.prepare();
    }
    bool allInside() const
    {
        for (int s = 0; s < kLaps; ++s)
        {
            const std::vector<CanvasPoint_S>& screen = core.slot(s).screen;
            if (screen.size() != static_cast<size_t>(kPoints))
                return false;
            for (const CanvasPoint_S& p : screen)
                if (p.x < 0 || p.x > 1200 || p.y < 0 || p.y > 800)
                    return false;
        }
        return true;
    }
};

void BM_PlainLapLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        double sum = 0;
        for (const std::vector<WayPoint_S>& lap : laps().lap)
            for (const WayPoint_S& p : lap)
                sum += p.lat + p.lon + p.speed + p.time + p.ms + p.distance;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLaps * kPoints);
}
BENCHMARK(BM_PlainLapLoop)->Unit(benchmark::kMillisecond);

void BM_PrepareAndProject(benchmark::State& state)
{
    TraceSetup s;
    for (auto _ : state)
    {
        s.core.resetView(); // new data: records, fit, pixels and screen points again
        s.core.prepare();
        if (!s.allInside())
            state.SkipWithError("points not projected into the window");
    }
    state.SetItemsProcessed(state.iterations() * kLaps * kPoints);
}
BENCHMARK(BM_PrepareAndProject)->Unit(benchmark::kMillisecond);

class CountingCanvas : public CTraceGcCanvas
{
public:
    using CTraceGcCanvas::CTraceGcCanvas;
    void polyline(const CanvasPoint_S* points, int count, const CanvasPen_S& pen) override
    {
        tracePoints += count;
        CTraceGcCanvas::polyline(points, count, pen);
    }
    int64_t tracePoints = 0;
};

void BM_TraceRepaint(benchmark::State& state)
{
    if (!startWx())
    {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    TraceSetup s;
    wxBitmap bitmap(1200, 800, 24);
    wxMemoryDC dc(bitmap);
    const bool reproject = state.range(0) == 1;
    for (auto _ : state)
    {
        if (reproject) // the view moved: pixels, gates and screen points again
            s.core.setCenter(s.core.m_proj.m_dCenterLat, s.core.m_proj.m_dCenterLon);
        wxGraphicsContext* gc = wxGraphicsContext::Create(dc);
        int64_t drawn = 0;
        {
            CountingCanvas canvas(gc);
            s.core.paint(canvas);
            drawn = canvas.tracePoints;
        }
        delete gc; // flushes the drawing into the bitmap
        if (drawn < kLaps * kPoints)
            state.SkipWithError("laps not drawn whole");
    }
    state.SetItemsProcessed(state.iterations() * kLaps * kPoints);
}
BENCHMARK(BM_TraceRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
