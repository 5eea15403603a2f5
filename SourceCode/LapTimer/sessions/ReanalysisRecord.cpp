#include "ReanalysisRecord.h"

#include "DebugLog.h"
#include "SessListDb.h"
#include "SessionReanalysis.h"

bool CReanalysisRecord::run(const std::vector<int>& ids, const std::function<Change_E()>& change,
                            const std::function<bool(int sessId)>& analyse)
{
    if (!begin(ids))
        return false;
    const Change_E changed = change ? change() : Change_E::made;
    if (changed == Change_E::unfinished)
        return true;
    for (int id : ids)
    {
        if (changed == Change_E::none)
        {
            done(id);
            continue;
        }
        const bool analysed = analyse ? analyse(id) : !m_pAnalyser || m_pAnalyser->reanalyse(id);
        // A session refused for a damaged file of its own is said and stays recorded: it holds
        // back none of the others. A write that failed stops the rest (the disk is the same).
        if (!analysed && m_pAnalyser && m_pAnalyser->wasRefused(id))
            continue;
        if (!analysed)
            break;
        done(id);
    }
    return true;
}

bool CReanalysisRecord::begin(const std::vector<int>& ids)
{
    return m_sessions.beginReanalysis(ids);
}

void CReanalysisRecord::done(int id)
{
    // A record that cannot go only costs one more analysis at the next start.
    if (m_sessions.endReanalysis(id))
        return;
    CString line;
    line.Format(L"[CReanalysisRecord::done] session %d stays recorded for the next start\n", id);
    writeDebugLog(line);
}

int CReanalysisRecord::finishPending()
{
    if (!m_pAnalyser)
        return 0;
    int analysed = 0;
    for (int id : m_sessions.pendingReanalyses())
    {
        if (!m_pAnalyser->reanalyse(id))
            continue;
        done(id);
        ++analysed;
        CString line;
        line.Format(L"[CReanalysisRecord] session %d analysed again after a stop\n", id);
        writeDebugLog(line);
    }
    return analysed;
}
