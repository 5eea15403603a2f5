#include "ImportRecovery.h"

#include "DebugLog.h"
#include "LapTimerLogImport.h"
#include "SessListDb.h"

int CImportRecovery::run()
{
    int removed = 0;
    for (int id : m_sessions.queryUnfinishedImports())
    {
        const bool ok = m_sessions.removeUnfinishedImport(id);
        CString line;
        line.Format(L"[CImportRecovery] unfinished session %d %s\n", id,
                    ok ? L"removed" : L"could not be removed");
        writeDebugLog(line);
        if (ok)
            ++removed;
    }
    CLapTimerLogImport::removeReadLogFolder();
    return removed;
}
