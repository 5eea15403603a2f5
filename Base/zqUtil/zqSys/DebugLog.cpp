/*
 * Keeps one log file in a function-local static, opens it on first use and writes its closing line
 * when that static is destroyed. Opening, writing, closing and restarting the program's log take
 * the same mutex, so a text and its flush are not split by another thread.
 */
#include "DebugLog.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <mutex>

namespace
{
// The mutex is recursive because getDebugLog and restartDebugLog hold it while the opening or
// closing line goes through writeDebugLog, which locks it again on the same thread.
struct DebugLogState
{
    std::recursive_mutex mutex;
    CStdioFileEx file;
    bool openTried = false;

    ~DebugLogState()
    {
        std::lock_guard lock(mutex);
        closeDebugLog(&file);
    }
};

DebugLogState& state()
{
    static DebugLogState s;
    return s;
}

CString debugLogPath()
{
    return CString(plat::utf8ToWide(plat::documentsFolder() + "/Lapmira/racing_debug.log"));
}
}

CStdioFileEx* getDebugLog()
{
    DebugLogState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.openTried)
    {
        // A failed open is not retried: the log stays closed for the rest of the run.
        s.openTried = true;
        openDebugLog(&s.file);
    }
    return &s.file;
}

void writeDebugLog(CStdioFileEx* log, const wchar_t* text)
{
    if (!log || !text)
        return;
    std::lock_guard lock(state().mutex);
    if (!log->isOpen())
        return;
    try
    {
        log->WriteString(text);
        log->Flush();
    }
    catch (...)
    {
        // The text is lost; the program goes on.
    }
}

void writeDebugLog(const wchar_t* text)
{
    writeDebugLog(getDebugLog(), text);
}

bool openDebugLog(CStdioFileEx* log)
{
    if (!log)
        return false;
    const UINT flags = CFile::modeCreate | CFile::modeWrite | CStdioFileEx::modeWriteUnicode;
    if (!log->Open(debugLogPath(), flags))
        return false;
    writeDebugLog(log, L">> Start debug dumping\n");
    return true;
}

// The last line has to go out before Abort, since writeDebugLog drops texts once the file is
// closed.
void closeDebugLog(CStdioFileEx* log)
{
    if (!log || !log->isOpen())
        return;
    writeDebugLog(log, L"\n>> End of debug dumping\n");
    log->Abort();
}

void restartDebugLog()
{
    DebugLogState& s = state();
    std::lock_guard lock(s.mutex);
    closeDebugLog(&s.file);
    s.openTried = false;
}
