// The base library's pooled list and interned texts against the standard containers doing the
// same work in the same run: each pair's ratio is what matters, not the absolute times.

#include "utList.h"
#include "zqStrPool.h"

#include <benchmark/benchmark.h>

#include <list>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
std::vector<std::wstring> commandNames(int count)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i)
        names.push_back(L"cmd.session." + std::to_wstring(i % 200) + L".lap");
    return names;
}

void BM_utListFillAndRelease(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    int value = 0;
    for (auto _ : state)
    {
        utList_C list;
        for (int i = 0; i < n; ++i)
            list.pushBack(&value);
        benchmark::DoNotOptimize(list.count());
        list.removeAll();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_stdListFillAndRelease(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    int value = 0;
    for (auto _ : state)
    {
        std::list<void*> list;
        for (int i = 0; i < n; ++i)
            list.push_back(&value);
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_strPoolIntern(benchmark::State& state)
{
    const auto names = commandNames(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        zqStrPool_C pool(4096);
        for (const auto& name : names)
            benchmark::DoNotOptimize(pool.intern(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void BM_unorderedSetIntern(benchmark::State& state)
{
    const auto names = commandNames(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        std::unordered_set<std::wstring> pool;
        for (const auto& name : names)
            benchmark::DoNotOptimize(pool.insert(name).first->c_str());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
} // namespace

BENCHMARK(BM_utListFillAndRelease)->Arg(100000);
BENCHMARK(BM_stdListFillAndRelease)->Arg(100000);
BENCHMARK(BM_strPoolIntern)->Arg(100000);
BENCHMARK(BM_unorderedSetIntern)->Arg(100000);
