#pragma once
// The ways a store file's bytes are found spoilt, as a table the store checks walk: what each
// does to a whole file, and whether SQLite then finds it damaged. An empty file is a new store.

#include <functional>
#include <string>
#include <vector>

namespace testenv
{
struct StoreDamage_S
{
    const char* name;
    std::function<void(std::string&)> change;
    bool damaged;
};

inline const std::vector<StoreDamage_S>& storeDamages()
{
    static const std::vector<StoreDamage_S> table = {
        {"whole", [](std::string&) {}, false},
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }, true},
        {"junk at its start", [](std::string& b) { b.replace(0, 100, std::string(100, '#')); }, true},
        {"a page overwritten",
         [](std::string& b) { b.replace(b.size() / 2, 4096, std::string(4096, '\x7f')); }, true},
        {"empty (a new store)", [](std::string& b) { b.clear(); }, false},
    };
    return table;
}
} // namespace testenv
