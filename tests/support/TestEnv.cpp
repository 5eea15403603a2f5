#include "support/TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace testenv
{
namespace
{
std::string g_home;
// The process that made g_home: a forked child shares the variable but must leave the folder.
pid_t g_owner = -1;

void setVar(const char* name, const std::string& value)
{
    std::filesystem::create_directories(value);
    setenv(name, value.c_str(), 1);
}
} // namespace

void setUpTempHome()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lapmira-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("cannot create the temporary HOME");
    g_home = buf.data();
    g_owner = getpid();
    // exit() from anywhere (a failed start, the toolkit losing its display, a death test's
    // child) removes the folder too; only an abort or a kill leaves it behind.
    std::atexit(tearDownTempHome);
    setVar("HOME", g_home);
    setVar("XDG_CONFIG_HOME", g_home + "/.config");
    setVar("XDG_DATA_HOME", g_home + "/.local/share");
    setVar("XDG_CACHE_HOME", g_home + "/.cache");
    setVar("XDG_STATE_HOME", g_home + "/.local/state");
    setVar("XDG_RUNTIME_DIR", g_home + "/run");
    std::filesystem::permissions(g_home + "/run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    setVar("TMPDIR", g_home + "/tmp");
    // GTK's accessibility bridge would look for a session bus that test machines lack.
    setenv("NO_AT_BRIDGE", "1", 1);
}

void tearDownTempHome()
{
    if (g_home.empty() || g_owner != getpid() || std::getenv("LAPMIRA_KEEP_TEST_HOME"))
        return;
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
    g_home.clear();
}

const std::string& tempHome()
{
    return g_home;
}

std::string makeTempDir(const std::string& prefix)
{
    std::string pattern = g_home + "/tmp/" + prefix + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return buf.data();
}
} // namespace testenv
