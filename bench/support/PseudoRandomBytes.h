#pragma once
// Bytes that neither compress nor repeat (xorshift32), the same in every run: the payload of
// the transfer benchmarks.

#include <cstddef>
#include <cstdint>
#include <vector>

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
