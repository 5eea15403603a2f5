/*
 * Works out the base folders from environment variables, each with a fallback, and returns them
 * without a trailing slash (the root excepted), so a caller can append "/name". The home folder
 * underlies the configuration, data and documents answers, and the documents answer also reads
 * user-dirs.dirs in the configuration folder. Nothing is cached, so a changed environment shows at
 * the next call.
 */
#include "Platform/KnownFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace plat
{
namespace
{
std::string envOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    // XDG says relative values are invalid and must be ignored.
    if (v && *v == '/')
        return v;
    return fallback;
}

std::string stripSlash(std::string p)
{
    // The size test keeps "/" itself from becoming empty.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// The value of `key` in user-dirs.dirs, with $HOME expanded; empty when absent.
std::string userDir(const std::string& key)
{
    std::ifstream in(configFolder() + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line))
    {
        // Matches only at the line's start, so a commented-out entry is passed over; the first
        // match decides.
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::string v = line.substr(key.size() + 1);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        if (v.rfind("$HOME", 0) == 0)
            v = homeFolder() + v.substr(5);
        if (v.empty() || v.front() != '/')
            return {};
        // Stripped first because homeFolder() is stripped too: "$HOME/" must compare equal.
        v = stripSlash(v);
        // A user folder set to the home folder itself means the folder is switched off.
        if (v == homeFolder())
            return {};
        return v;
    }
    return {};
}
}

std::string homeFolder()
{
    const char* h = std::getenv("HOME");
    if (h && *h)
        return stripSlash(h);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return stripSlash(pw->pw_dir);
    return "/tmp";
}

std::string documentsFolder()
{
    std::string d = userDir("XDG_DOCUMENTS_DIR");
    return d.empty() ? homeFolder() + "/Documents" : d;
}

std::string configFolder()
{
    return stripSlash(envOr("XDG_CONFIG_HOME", homeFolder() + "/.config"));
}

std::string localAppDataFolder()
{
    return stripSlash(envOr("XDG_DATA_HOME", homeFolder() + "/.local/share"));
}

std::string tempFolder()
{
    return stripSlash(envOr("TMPDIR", "/tmp"));
}

std::string runtimeFolder()
{
    return stripSlash(envOr("XDG_RUNTIME_DIR", tempFolder()));
}

bool ensureFolder(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // create_directories returns false for a folder that already exists, so this check gives the
    // answer.
    return std::filesystem::is_directory(path, ec);
}
}
