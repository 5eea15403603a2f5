#include "support/CommaDecimalLocale.h"

#include "support/Process.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testenv
{
namespace
{
const char* const kCandidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"};

bool setCommaLocale()
{
    for (const char* name : kCandidates)
    {
        if (!std::setlocale(LC_ALL, name))
            continue;
        char buf[16];
        std::snprintf(buf, sizeof(buf), "%.1f", 1.5);
        if (std::string(buf) == "1,5")
            return true;
    }
    std::setlocale(LC_ALL, "C");
    return false;
}

// Builds de_DE.UTF-8 below the build folder (shared by every test process of the build,
// so it is made once) and points LOCPATH there.
bool generateLocale(std::string& why)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(LAPMIRA_BIN_DIR).parent_path() / "test-locales";
    const fs::path target = root / "de_DE.UTF-8";
    std::error_code ec;
    if (!fs::exists(target / "LC_NUMERIC", ec))
    {
        fs::create_directories(root, ec);
        // Built beside the target and renamed, so concurrent test processes never see half a locale.
        const fs::path work = root / ("tmp-" + std::to_string(getpid()));
        const ProcessResult res = runProcess({"localedef", "-i", "de_DE", "-f", "UTF-8", work.string()});
        if (!fs::exists(work / "LC_NUMERIC", ec))
        {
            fs::remove_all(work, ec);
            why = res.exitCode == 127 ? "localedef is not available"
                                      : "localedef could not generate de_DE.UTF-8: " + res.output;
            return false;
        }
        fs::rename(work, target, ec);
        fs::remove_all(work, ec);
    }
    setenv("LOCPATH", root.c_str(), 1);
    return true;
}
} // namespace

bool useCommaDecimalLocale(std::string& why)
{
    if (setCommaLocale())
        return true;
    if (!generateLocale(why))
        return false;
    if (setCommaLocale())
        return true;
    why = "no comma-decimal locale could be selected";
    return false;
}

void useCLocale()
{
    std::setlocale(LC_ALL, "C");
}
} // namespace testenv
