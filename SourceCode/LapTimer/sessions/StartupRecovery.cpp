#include "StartupRecovery.h"

#include "DebugLog.h"
#include "LeftoverSessionFiles.h"
#include "LocalTrackDb.h"
#include "ReanalysisRecord.h"
#include "RecordListActions.h"
#include "SessListDb.h"
#include "TrackMapDb.h"
#include "UserTrackChange.h"
#include "WifiSessionDownload.h"

CStartupRecovery::Report_S CStartupRecovery::run()
{
    Report_S report;
    // Before the MyBeacon import: a rename or delete cut short leaves a descriptor whose name no
    // track bears, and it would come back as a second track.
    if (!m_tracks.pendingChanges().empty())
        report.trackChanges = CUserTrackChange(m_tracks, &m_sessions, m_strDataFolder).finishPending();
    if (m_pCatalogue && !m_pCatalogue->finishPendingUpdate(&m_tracks))
        writeDebugLog(L"[CStartupRecovery] the catalogue update a stop cut short stays for the next start\n");
    // A WiFi download is never resumed: what a stopped one left is of no use to anyone.
    CWifiSessionDownload::clearLeftovers();
    CImportRecovery sessions(m_sessions);
    sessions.run();
    report.removed = sessions.removed();
    // A removal the user asked for is finished: no session stays half removed.
    for (int id : m_sessions.pendingRemovals())
        report.removalsFinished += finishRemoval(m_sessions, id) ? 1 : 0;
    // After the new sessions: what their recovery could not remove is still marked, and stays for
    // its next try.
    report.leftoverFiles = CLeftoverSessionFiles(m_sessions).run();
    // Last: every session analysed again is a whole one, against its track as it now is.
    if (m_pAnalyser)
        report.reanalysed = CReanalysisRecord(m_sessions, *m_pAnalyser).finishPending();
    CString line;
    line.Format(L"[CStartupRecovery] %d track change(s) finished, %d unfinished session(s) removed, %d "
                L"removal(s) finished, %d leftover file(s) removed, %d session(s) analysed again\n",
                report.trackChanges, static_cast<int>(report.removed.size()), report.removalsFinished,
                report.leftoverFiles, report.reanalysed);
    writeDebugLog(line);
    return report;
}

CString CStartupRecovery::lostText(const Report_S& report)
{
    return CImportRecovery::removedText(report.removed);
}
