#pragma once
// Proves a reader changed only what it may: every path below the temporary HOME that appeared
// or went away during an input must lie below one of the folders allowed (transient database
// journals aside). The program's log is opened first, so the log file is there before any input.
#include "FuzzSupport.h"

#include "DebugLog.h"

#include <string>
#include <vector>

namespace fuzz
{
class NewPaths
{
public:
    void begin()
    {
        getDebugLog();
        m_before = listTree(home());
    }

    void check(const std::string& what, const std::vector<std::string>& allowed) const
    {
        const std::set<std::string> after = listTree(home());
        const auto inside = [&](const std::string& path) {
            if (path.ends_with("-journal"))
                return true;
            for (const std::string& folder : allowed)
                if (path.starts_with(folder + "/"))
                    return true;
            return false;
        };
        for (const std::string& path : after)
            if (!m_before.count(path) && !inside(path))
                fail(what + " wrote outside its folders: " + path);
        for (const std::string& path : m_before)
            if (!after.count(path) && !inside(path))
                fail(what + " removed outside its folders: " + path);
    }

private:
    std::set<std::string> m_before;
};
}
