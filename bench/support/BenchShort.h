#pragma once
// The short run of a benchmark program (LAPMIRA_BENCH_SHORT=1 in its environment, as `make test`
// runs every benchmark once): small inputs, one pass of each benchmark, every result check on, so
// a benchmark that no longer works fails the tests instead of waiting for someone's full run. The
// full run (`make bench`) is unchanged. Read while the benchmarks register, before main.

#include <cstdlib>
#include <cstring>

inline bool benchShort()
{
    static const bool on = [] {
        const char* v = std::getenv("LAPMIRA_BENCH_SHORT");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
}

// An input size: `full` in the full run, `small` in the short one.
template <class T> inline T benchSize(T full, T small)
{
    return benchShort() ? small : full;
}

// A benchmark's own least running time and fixed iteration count: in the short run one pass.
inline double benchMinTime(double seconds)
{
    return benchShort() ? 1e-3 : seconds;
}

inline int benchIterations(int count)
{
    return benchShort() ? 1 : count;
}
