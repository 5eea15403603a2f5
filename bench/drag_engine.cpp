// The drag engines over a two-hour 25 Hz session of repeated launches (180,000 samples): one
// 0-100 km/h condition, and four conditions (master and three followers) as a session can have,
// next to a plain loop that only sums the step distances of the same samples.

#include "../tests/LapTimer/laptiming/DragSession.h"
#include "DragLapGear.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const std::vector<GpsLogPoint_S>& session()
{
    static const std::vector<GpsLogPoint_S> s = [] {
        synth::Motion m(0.0, 0.0);
        while (m.end() < 7200.0)
        {
            m.hold(2.0).accel(4.0, 15.0).hold(1.0).accel(-6.0, 10.0);
        }
        std::vector<GpsLogPoint_S> out = synth::sampleSession(synth::dragStrip(), m, 25);
        out.resize(180000);
        return out;
    }();
    return s;
}

void BM_DragEngine(benchmark::State& state)
{
    const std::vector<GpsLogPoint_S>& samples = session();
    const DragCondition_S all[4] = {synth::condition(0, 0, 0.0, 100.0), synth::condition(3, 0, 0, 0),
                                    synth::condition(0, 0, 100.0, 0.0),
                                    synth::condition(2, 0, 0.0, 150.0, 0.0)};
    const int count = static_cast<int>(state.range(0));
    size_t runs = 0;
    for (auto _ : state)
    {
        synth::DragSink sink;
        std::vector<DragLapGear*> gears;
        for (int i = 0; i < count; ++i)
        {
            gears.push_back(new DragLapGear(&all[i], 2, sink.owner()));
            sink.wire(*gears.back(), i, gears.front());
        }
        for (const GpsLogPoint_S& p : samples)
        {
            for (DragLapGear* g : gears)
            {
                g->feed(&p);
            }
        }
        for (DragLapGear* g : gears)
        {
            g->finish();
            delete g;
        }
        runs = sink.lapsOf(0).size();
        benchmark::DoNotOptimize(runs);
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(BM_DragEngine)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PlainStepSum(benchmark::State& state)
{
    const std::vector<GpsLogPoint_S>& samples = session();
    for (auto _ : state)
    {
        double total = 0.0;
        for (const GpsLogPoint_S& p : samples)
        {
            total += p.dist;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(BM_PlainStepSum)->Unit(benchmark::kMillisecond);
} // namespace
