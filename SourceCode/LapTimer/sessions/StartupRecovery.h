#pragma once
// What the last run left half done, finished or undone at the next start in one ordered list of
// steps, before the MyBeacon import and before any panel reads a store. Every change that writes
// more than one row or file of sessions and tracks leaves a record before its first write and
// drops it after its last (a new session's mark in the session list, a track change's record in
// the track store); a record found here is a change a stop cut short:
//   1. track changes: a rename, delete or gate change is finished, a creation undone
//      (CUserTrackChange), so that the sessions a gate change recorded (step 7) are analysed
//      against the gates it leaves;
//   2. a catalogue update whose rows are written: its files and the removal of the tracks' local
//      copies finished (CTrackMapDb), so that the sessions it recorded (step 7) are analysed
//      against the new gates;
//   3. what a stopped WiFi download left (never resumed);
//   4. new sessions still marked: removed with every file their change made (CImportRecovery);
//   5. removals of sessions the user asked for, finished (the list's removal record);
//   6. session files of no listed session that a stopped removal left (CLeftoverSessionFiles);
//   7. sessions a stop left recorded for a re-analysis are analysed again (CReanalysisRecord).
//
// It runs in the instance that holds the workspace only: the program takes the workspace's
// instance lock (CSingleInstance) before it builds the frame that runs this.

#include "ImportRecovery.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CLocalTrackDb;
class CSessListDb;
class CTrackMapDb;
class sessionReanalysis_V;

class CStartupRecovery
{
public:
    // What the steps did.
    struct Report_S
    {
        int trackChanges = 0;                            // track changes finished or undone
        std::vector<CImportRecovery::Removed_S> removed; // unfinished new sessions removed
        int removalsFinished = 0;                        // sessions whose removal was finished
        int leftoverFiles = 0;                           // session files of no listed session removed
        int reanalysed = 0;                              // sessions analysed again
    };

    // `dataFolder`: the program's data folder (MyBeacon descriptors, gate files). Without an
    // analyser the re-analyses a stop left stay recorded for a start that has one; without the
    // catalogue its update stays recorded for a start that has it.
    CStartupRecovery(CSessListDb& sessions, CLocalTrackDb& tracks, const CString& dataFolder,
                     sessionReanalysis_V* analyser = nullptr, CTrackMapDb* catalogue = nullptr)
        : m_sessions(sessions), m_tracks(tracks), m_strDataFolder(dataFolder), m_pAnalyser(analyser),
          m_pCatalogue(catalogue)
    {}

    // Every step, in order.
    Report_S run();
    // What the user is told: where something of the last run was lost (removed sessions by their
    // start); empty when nothing was.
    static CString lostText(const Report_S& report);

private:
    CSessListDb& m_sessions;
    CLocalTrackDb& m_tracks;
    CString m_strDataFolder;
    sessionReanalysis_V* m_pAnalyser;
    CTrackMapDb* m_pCatalogue;
};
