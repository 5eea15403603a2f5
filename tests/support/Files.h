#pragma once
// Whole-file reads and writes for tests, in bytes.

#include <fstream>
#include <iterator>
#include <string>

namespace testenv
{
inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}
}
