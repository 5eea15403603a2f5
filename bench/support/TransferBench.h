#pragma once
// Shared by the transfer benchmarks: their payload, and the median of the per-pair figures they
// report (the machine is often shared, so the client's run and its baseline alternate).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes that neither compress nor repeat (xorshift32), the same in every run.
inline std::vector<uint8_t> pseudoRandomBytes(size_t count)
{
    std::vector<uint8_t> b(count);
    uint32_t x = 2463534242u;
    for (uint8_t& v : b)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<uint8_t>(x);
    }
    return b;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}
