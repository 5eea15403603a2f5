#pragma once
// Proves an extraction stays inside its target: the target sits a few folders deep below the
// temporary HOME, so a name that climbs out lands in a folder this check lists, and every path
// below HOME outside the target must be the same before and after.
#include "FuzzSupport.h"

namespace fuzz
{
class Confinement
{
public:
    explicit Confinement(const std::string& name)
        : m_root(scratch() + "/" + name), m_target(m_root + "/a/b/c/target")
    {
    }

    // Empties the target and takes the picture of everything else.
    const std::string& begin()
    {
        resetFolder(m_root);
        resetFolder(m_target);
        m_before = outside();
        return m_target;
    }

    void check(const std::string& what) const
    {
        for (const std::string& path : outside())
            if (!m_before.count(path))
                fail(what + " wrote outside its target: " + path);
    }

private:
    std::set<std::string> outside() const
    {
        std::set<std::string> paths = listTree(home());
        for (auto it = paths.begin(); it != paths.end();)
            it = it->starts_with(m_target + "/") ? paths.erase(it) : std::next(it);
        return paths;
    }

    std::string m_root;
    std::string m_target;
    std::set<std::string> m_before;
};
}
