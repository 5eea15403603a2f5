#include "DesktopOpen.h"

#include "KmlWriter.h"
#include "ShellHelpers.h"

#include "Platform/Utf.h"

#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
std::mutex g_openerLock;
std::function<bool(const CString&)> g_opener;

bool spawnXdgOpen(const CString& path)
{
    const std::string file = plat::wideToUtf8(path.str());
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // xdg-open may wait for the viewer; it is reaped on a thread of its own so it never stays a
    // zombie and the caller never waits for it.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
} // namespace

bool openWithDesktop(const CString& path)
{
    std::function<bool(const CString&)> opener;
    {
        std::lock_guard<std::mutex> lock(g_openerLock);
        opener = g_opener;
    }
    return opener ? opener(path) : spawnXdgOpen(path);
}

void setDesktopOpener(std::function<bool(const CString&)> opener)
{
    std::lock_guard<std::mutex> lock(g_openerLock);
    g_opener = std::move(opener);
}

CString writeSessionKmlForViewer(int sessionId, std::atomic<int>* progress)
{
    if (progress)
        progress->store(0);
    if (sessionId <= 0)
    {
        if (progress)
            progress->store(-1);
        return CString();
    }
    const CString folder = makeTempWorkFolder();
    if (folder.IsEmpty())
    {
        if (progress)
            progress->store(-1);
        return CString();
    }
    CString path = folder;
    if (path[path.GetLength() - 1] != L'/')
        path += L"/";
    path += L"t.kml";
    const std::vector<CString> ids = {CString(std::to_wstring(sessionId))};
    if (!exportSessionKml(path, false, &ids, nullptr, progress).written())
        return CString();
    return path;
}
