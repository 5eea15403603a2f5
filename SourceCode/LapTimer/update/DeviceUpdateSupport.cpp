/*
 * Wraps the string table, the environment's optional hooks and the POSIX flush calls for the
 * device updates.
 */
#include "DeviceUpdateSupport.h"

#include "FirmwareDownload.h"
#include "LangString.h"

#include "Platform/Utf.h"

#include <fcntl.h>
#include <unistd.h>

CString updateText(int id)
{
    CString s;
    loadLangString(id, s);
    return s;
}

void pauseFor(const DeviceUpdateEnv_S& env, int ms)
{
    if (env.wait)
        env.wait(ms);
}

std::time_t timeOf(const DeviceUpdateEnv_S& env)
{
    return env.now ? env.now() : std::time(nullptr);
}

void syncDrive(const std::wstring& folder)
{
    const int fd = ::open(plat::wideToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Flushing is best effort: a folder that cannot be opened is skipped, and the caller is not
    // told.
    if (fd < 0)
        return;
    ::fsync(fd);
    ::syncfs(fd);
    ::close(fd);
}
