// JSON reading speed on a 5 MB track-list answer, against a plain byte scan of the same buffer.
// Compare the bytes_per_second of the two in the same run.

#include "zqJsonReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
// A track-list answer as the web service sends it: UTF-8, one object per track with its gates.
const std::string& trackListAnswer()
{
    static const std::string text = [] {
        std::string s = "{\"result\":0,\"message\":\"ok\",\"tracks\":[";
        char buf[512];
        for (int i = 0; s.size() < 5 * 1024 * 1024; ++i)
        {
            if (i)
                s += ',';
            std::snprintf(buf, sizeof buf,
                          "{\"id\":%d,\"name\":\"Circuit %d N\\u00fcrburg\",\"country\":\"DE\",\"lat\":%.6f,"
                          "\"lon\":%.6f,\"length\":%.3f,\"updated\":\"2026-11-%02dT10:%02d:00Z\",\"gates\":[",
                          i, i, 48.0 + i * 1e-4, 11.0 + i * 2e-4, 2.5 + (i % 40) * 0.1, 1 + i % 28, i % 60);
            s += buf;
            for (int g = 0; g < 3; ++g)
            {
                std::snprintf(buf, sizeof buf,
                              "%s{\"type\":%d,\"lat\":%.7f,\"lon\":%.7f,\"heading\":%.1f,"
                              "\"width\":30}",
                              g ? "," : "", g == 0 ? 0 : 3, 48.0 + g * 1e-3, 11.0 + g * 1e-3, g * 120.0);
                s += buf;
            }
            s += "],\"public\":true,\"note\":null}";
        }
        s += "]}";
        return s;
    }();
    return text;
}

void BM_JsonRead(benchmark::State& state)
{
    const std::string& text = trackListAnswer();
    for (auto _ : state)
    {
        zqJsonReader_C reader;
        zqJsonValue_C* value = reader.parseTextA(text.data(), text.size());
        benchmark::DoNotOptimize(value);
        if (reader.errorCount())
            state.SkipWithError("the answer did not read cleanly");
        state.PauseTiming(); // freeing the tree is not reading
        delete value;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Baseline: touch every byte once (counting quotes and braces) without building anything.
void BM_ByteScan(benchmark::State& state)
{
    const std::string& text = trackListAnswer();
    for (auto _ : state)
    {
        size_t marks = 0;
        for (char c : text)
            marks += (c == '"') | (c == '{') | (c == '[');
        benchmark::DoNotOptimize(marks);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
} // namespace

BENCHMARK(BM_ByteScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonRead)->Unit(benchmark::kMillisecond);
