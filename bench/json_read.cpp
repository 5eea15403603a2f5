// JSON reading speed on a 5 MB track-list answer, against a plain byte scan of the same buffer.
// Compare the bytes_per_second of the two in the same run. The tree is checked against what was
// written before timing; each timed pass reads the whole answer and frees the tree.

#include "zqJsonReader.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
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

// What the answer holds, summed over the tree: tracks, gates and a checksum of ids, coordinates,
// name lengths and literals.
struct Summary
{
    size_t tracks = 0;
    size_t gates = 0;
    double checksum = 0;
    bool operator==(const Summary&) const = default;
};

Summary summarise(const zqJsonValue_C& root)
{
    Summary s;
    const zqJsonObject* top = root.getObject();
    if (!top || top->count(L"tracks") == 0)
        return s;
    const zqJsonArray* tracks = top->at(L"tracks")->getArray();
    if (!tracks)
        return s;
    for (const zqJsonValue_C* t : *tracks)
    {
        const zqJsonObject* o = t->getObject();
        if (!o || o->size() != 10)
            return {};
        ++s.tracks;
        s.checksum += static_cast<double>(o->at(L"id")->getInt64()) + o->at(L"lat")->getDouble() +
                      o->at(L"lon")->getDouble() + static_cast<double>(wcslen(o->at(L"name")->getString())) +
                      static_cast<double>(o->at(L"public")->getInt64());
        for (const zqJsonValue_C* g : *o->at(L"gates")->getArray())
        {
            ++s.gates;
            s.checksum += g->getObject()->at(L"heading")->getDouble();
        }
    }
    return s;
}

// What the generator wrote: per track its id, coordinates, the name's length once unescaped
// ("Circuit <i> N\u00fcrburg"), true as 1 and the three gate headings.
const Summary& expected()
{
    static const Summary s = [] {
        Summary e;
        const std::string& text = trackListAnswer();
        for (size_t at = text.find("{\"id\":"); at != std::string::npos; at = text.find("{\"id\":", at + 1))
        {
            const int i = std::atoi(text.c_str() + at + 6);
            ++e.tracks;
            e.gates += 3;
            e.checksum += i + (48.0 + i * 1e-4) + (11.0 + i * 2e-4) +
                          static_cast<double>(16 + std::to_string(i).size()) + 1.0 + 360.0;
        }
        return e;
    }();
    return s;
}

// Reading and freeing together: the tree's allocations cost on both sides.
void BM_JsonReadAndFree(benchmark::State& state)
{
    const std::string& text = trackListAnswer();
    {
        zqJsonReader_C reader;
        std::unique_ptr<zqJsonValue_C> value(reader.parseTextA(text.data(), text.size()));
        const Summary got = summarise(*value);
        const Summary& want = expected();
        if (reader.errorCount() || got.tracks != want.tracks || got.gates != want.gates ||
            std::abs(got.checksum - want.checksum) > 1e-9 * want.checksum)
        {
            state.SkipWithError("the answer did not read back as written");
            return;
        }
    }
    for (auto _ : state)
    {
        zqJsonReader_C reader;
        zqJsonValue_C* value = reader.parseTextA(text.data(), text.size());
        benchmark::DoNotOptimize(value);
        if (reader.errorCount() || !value->getObject() || value->getObject()->size() != 3)
            state.SkipWithError("the answer did not read cleanly");
        delete value;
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

BENCHMARK(BM_ByteScan)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(1.0));
BENCHMARK(BM_JsonReadAndFree)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
