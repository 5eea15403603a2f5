/*
 * Supplies the category names from the installed source, or from loadCategoryNames when none is
 * set, and fills a short list up with defaults.
 */
#include "ImportCategoryNames.h"

#include "CategoryNames.h"

#include <mutex>

namespace
{
std::mutex& sourceLock()
{
    static std::mutex lock;
    return lock;
}

std::function<std::vector<CString>()>& source()
{
    static std::function<std::vector<CString>()> f;
    return f;
}
} // namespace

std::vector<CString> defaultCategoryNames()
{
    std::vector<CString> names;
    for (int k = 0; k < kCategoryNameCount; ++k)
        names.push_back(defaultCategoryName(k));
    return names;
}

std::vector<CString> importCategoryNames()
{
    std::function<std::vector<CString>()> f;
    {
        std::lock_guard<std::mutex> hold(sourceLock());
        // Copied under the lock but called after its release, so a slow source blocks nobody and
        // may itself install another one without a deadlock.
        f = source();
    }
    std::vector<CString> names;
    if (f)
        names = f();
    else
        loadCategoryNames(&names);
    // Every chooser needs all five.
    const std::vector<CString> defaults = defaultCategoryNames();
    // Only the missing tail is filled: three names keep their places and get defaults 3 and 4; a
    // longer list is not cut.
    for (size_t i = names.size(); i < defaults.size(); ++i)
        names.push_back(defaults[i]);
    return names;
}

void setImportCategoryNamesSource(std::function<std::vector<CString>()> f)
{
    std::lock_guard<std::mutex> hold(sourceLock());
    source() = std::move(f);
}

CString categoryLabel(const std::vector<CString>& names, int k)
{
    if (names.empty() || k < 1 || static_cast<size_t>(k) >= names.size())
        return CString();
    return names[0] + L" -- " + names[static_cast<size_t>(k)];
}
