#pragma once
// Several sessions analysed again after what they are timed against changed (their track's gates
// edited, imported or all deleted): the sessions are recorded in the session list before the
// change, and each is dropped from the record once it is analysed again. A stop anywhere in
// between leaves the sessions still recorded, and the next start analyses them again
// (CStartupRecovery), so no session keeps laps of gates its track no longer has.

#include <functional>
#include <vector>

class CSessListDb;
class sessionReanalysis_V;

class CReanalysisRecord
{
public:
    CReanalysisRecord(CSessListDb& sessions, sessionReanalysis_V& analyser)
        : m_sessions(sessions), m_pAnalyser(&analyser)
    {}
    // For a caller that analyses through its own `analyse` or analyses the sessions itself
    // between `begin` and `done`; such a record finishes nothing at start.
    explicit CReanalysisRecord(CSessListDb& sessions) : m_sessions(sessions), m_pAnalyser(nullptr) {}

    // What the change under the record did: made (the sessions are analysed now), none (nothing
    // changed: the record goes), unfinished (its own record stays for the next start to finish,
    // and so do the sessions, analysed again after it).
    enum class Change_E
    {
        made,
        none,
        unfinished,
    };
    // Records `ids`, runs `change`, then analyses each session again in order through `analyse`
    // (the analyser's single re-analysis when empty), each dropped from the record once its
    // analysis is in place. The first whose analysis cannot be written (said by the analysis)
    // stops the rest: they stay recorded with it for the next start; one refused for a damaged
    // file stays recorded alone. False, with nothing changed, when the record could not be
    // written.
    bool run(const std::vector<int>& ids, const std::function<Change_E()>& change,
             const std::function<bool(int sessId)>& analyse = {});
    // The record of `ids` alone, for sessions analysed elsewhere (several at once); false when it
    // could not be written.
    bool begin(const std::vector<int>& ids);
    // Session `id` is analysed again (or its change went nowhere): out of the record. One that
    // cannot go is logged and analysed once more at the next start.
    void done(int id);
    // At start: the sessions a stop left recorded are analysed again; their number. One whose
    // analysis fails stays recorded.
    int finishPending();

private:
    CSessListDb& m_sessions;
    sessionReanalysis_V* m_pAnalyser;
};
