// The base library's pooled list and interned texts against the standard containers doing the
// same work in the same run: each pair's ratio is what matters, not the absolute times. Each
// checks what it built: the list its length, the interning that equal names gave one text and
// different names different ones (the count of distinct texts, against the standard set's).

#include "utList.h"
#include "zqStrPool.h"

#include "support/BenchShort.h"

#include <benchmark/benchmark.h>

#include <list>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
constexpr int kDistinctNames = 200;

std::vector<std::wstring> commandNames(int count)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i)
        names.push_back(L"cmd.session." + std::to_wstring(i % kDistinctNames) + L".lap");
    return names;
}

void BM_utListFillAndRelease(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    int value = 0;
    int64_t filled = 0;
    for (auto _ : state)
    {
        utList_C list;
        for (int i = 0; i < n; ++i)
            list.pushBack(&value);
        filled = list.count();
        benchmark::DoNotOptimize(filled);
        list.removeAll();
    }
    if (filled != n)
        state.SkipWithError("the list lost entries");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_stdListFillAndRelease(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    int value = 0;
    int64_t filled = 0;
    for (auto _ : state)
    {
        std::list<void*> list;
        for (int i = 0; i < n; ++i)
            list.push_back(&value);
        filled = static_cast<int64_t>(list.size());
        benchmark::DoNotOptimize(filled);
    }
    if (filled != n)
        state.SkipWithError("the list lost entries");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_strPoolIntern(benchmark::State& state)
{
    const auto names = commandNames(static_cast<int>(state.range(0)));
    std::unordered_set<const wchar_t*> distinct;
    for (auto _ : state)
    {
        zqStrPool_C pool(4096);
        const wchar_t* first = nullptr;
        for (const auto& name : names)
        {
            const wchar_t* text = pool.intern(name.c_str());
            benchmark::DoNotOptimize(text);
            if (first == nullptr)
                first = text;
        }
        // Outside the timing: every name again, its interned text kept.
        state.PauseTiming();
        distinct.clear();
        for (const auto& name : names)
            distinct.insert(pool.intern(name.c_str()));
        if (pool.intern(names[0].c_str()) != first)
            distinct.clear();
        state.ResumeTiming();
    }
    if (static_cast<int>(distinct.size()) != kDistinctNames)
        state.SkipWithError("interning gave the wrong number of distinct texts");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void BM_unorderedSetIntern(benchmark::State& state)
{
    const auto names = commandNames(static_cast<int>(state.range(0)));
    size_t distinct = 0;
    for (auto _ : state)
    {
        std::unordered_set<std::wstring> pool;
        for (const auto& name : names)
            benchmark::DoNotOptimize(pool.insert(name).first->c_str());
        distinct = pool.size();
    }
    if (static_cast<int>(distinct) != kDistinctNames)
        state.SkipWithError("interning gave the wrong number of distinct texts");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
} // namespace

BENCHMARK(BM_utListFillAndRelease)->Arg(benchSize(100000, 10000))->MinTime(benchMinTime(1.0));
BENCHMARK(BM_stdListFillAndRelease)->Arg(benchSize(100000, 10000))->MinTime(benchMinTime(1.0));
BENCHMARK(BM_strPoolIntern)->Arg(benchSize(100000, 10000))->MinTime(benchMinTime(1.0));
BENCHMARK(BM_unorderedSetIntern)->Arg(benchSize(100000, 10000))->MinTime(benchMinTime(1.0));
