/*
 * Removes each session still marked as unfinished, keeps its start, timezone and kind, and then
 * clears the read-log folder. The kept entries are what removedText turns into the message for the
 * user, so run has to come first.
 */
#include "ImportRecovery.h"

#include "DebugLog.h"
#include "LangString.h"
#include "LapTimerLogImport.h"
#include "SessList.h"
#include "SessListDb.h"

#include "Platform/FormatW.h"

int CImportRecovery::run()
{
    m_removed.clear();
    for (int id : m_sessions.queryUnfinishedImports())
    {
        // Read before it goes: the message names the session by its start.
        SessList_S row;
        m_sessions.querySessionById(id, &row);
        const int kind = m_sessions.unfinishedKind(id);
        const bool ok = m_sessions.removeUnfinishedImport(id);
        CString line;
        line.Format(L"[CImportRecovery] unfinished session %d %s\n", id,
                    ok ? L"removed" : L"could not be removed");
        writeDebugLog(line);
        // If the query did not fill the row, its id does not match and the start and timezone fall
        // back to 0; the removal is still counted.
        if (ok)
            m_removed.push_back({row.id == id ? row.startTime : 0, row.id == id ? row.timezone : 0, kind});
    }
    CLapTimerLogImport::removeReadLogFolder();
    return static_cast<int>(m_removed.size());
}

CString CImportRecovery::removedText(const std::vector<Removed_S>& removed)
{
    CString text;
    for (const int kind : {kNewSessionImport, kNewSessionCut})
    {
        CString list;
        for (const Removed_S& r : removed)
        {
            // Only cut or not cut is compared, so any other kind falls into the import paragraph.
            // A kind without sessions adds no paragraph, and two paragraphs are parted by an empty
            // line.
            if ((r.kind == kNewSessionCut) != (kind == kNewSessionCut))
                continue;
            if (!list.IsEmpty())
                list += L", ";
            list += formatSessStartDateTime(r.startTime, r.timezone);
        }
        if (list.IsEmpty())
            continue;
        CString part;
        part.Format(plat::runtimeFormat(langString(kind == kNewSessionCut ? 2811 : 2790).GetString()),
                    list.GetString());
        text += text.IsEmpty() ? part : L"\n\n" + part;
    }
    return text;
}
