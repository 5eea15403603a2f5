#pragma once
// The baseline of the export benchmarks: `bytes` bytes written to a new file with plain buffered
// stdio, 64 KiB at a time.

#include <algorithm>
#include <cstdio>
#include <string>

inline bool benchPlainWrite(const std::string& path, size_t bytes)
{
    static const std::string block(1 << 16, 'x');
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    for (size_t left = bytes; left > 0;)
    {
        const size_t n = std::min(left, block.size());
        std::fwrite(block.data(), 1, n, f);
        left -= n;
    }
    return std::fclose(f) == 0;
}
