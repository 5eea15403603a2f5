#include "ReanalysisRecord.h"

#include "DebugLog.h"
#include "SessListDb.h"
#include "SessionReanalysis.h"

bool CReanalysisRecord::run(const std::vector<int>& ids, const std::function<Change_E()>& change,
                            const std::function<void(int sessId)>& analyse)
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
            // A record that cannot go only costs one more analysis at the next start.
            m_sessions.endReanalysis(id);
            continue;
        }
        if (analyse)
            analyse(id);
        else if (m_pAnalyser)
            m_pAnalyser->reCalculateSession(id, false);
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
    m_sessions.endReanalysis(id);
}

int CReanalysisRecord::finishPending()
{
    if (!m_pAnalyser)
        return 0;
    const std::vector<int> ids = m_sessions.pendingReanalyses();
    for (int id : ids)
    {
        m_pAnalyser->reCalculateSession(id, false);
        done(id);
        CString line;
        line.Format(L"[CReanalysisRecord] session %d analysed again after a stop\n", id);
        writeDebugLog(line);
    }
    return static_cast<int>(ids.size());
}
