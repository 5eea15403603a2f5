#pragma once
// Checks of a written text file for the writer benchmarks: its bytes, an FNV-1a hash of them and
// its line count, so a run that wrote something else (or nothing) is caught.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

inline std::string benchReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline uint64_t benchFnv(const std::string& s)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

inline size_t benchCountLines(const std::string& s)
{
    size_t n = 0;
    for (char c : s)
        n += c == '\n';
    return n;
}
