#pragma once
// What a folder holds, by name, for tests that check nothing was left beside a file.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace testenv
{
// The names in a folder, sorted; none when it cannot be read.
inline std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace testenv
