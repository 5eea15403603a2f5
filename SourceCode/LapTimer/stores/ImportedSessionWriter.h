#pragma once
// The new sessions of one import (a device's logs, a session package), each stored whole or not
// at all. A session's row goes in with the import's mark (CSessListDb::insertImportedSession),
// then its points, box and sampling rate (or the files the package brings); the mark goes only
// once the importer has set the session up and analysed it (finish). A write that fails removes what the session had so far and keeps why, and the
// import stops there, so neither a failed write nor a killed run leaves anything that passes for
// a session; what a killed run left marked goes at the next start (CImportRecovery).

#include "SessList.h"
#include "SessListDb.h"
#include "StoreWriteFault.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <vector>


// The first write of an import that failed.
struct ImportFailure_S
{
    bool failed = false;
    // The session: its start (UTC seconds) and the minutes east of UTC it is shown in.
    int startTime = 0;
    int timezone = 0;
    WriteFault_E fault = faultNone;
    // The cause in the user's language, for a fault of another kind (a file's errno, another
    // program using the store, a damaged store); empty when none is known.
    CString detail;
};

// Why the failure's session could not be stored, in the user's words (strings 2401 to 2404).
CString writeFailureWhy(const ImportFailure_S& failure);
// The message that tells the user which session could not be stored and why (string 2400).
CString importFailureText(const ImportFailure_S& failure);

class CImportedSessionWriter
{
public:
    // `model` names the device model of the point files; `kind` is what the start-up says of a
    // session this writer left unfinished (an import's, or a cut's new session).
    CImportedSessionWriter(CSessListDb& sessions, const CString& model, int kind = kNewSessionImport)
        : m_sessions(sessions), m_strModel(model), m_kind(kind)
    {}

    // The device model of the point files stored from here on (an import whose sessions come
    // from several devices).
    void setModel(const CString& model) { m_strModel = model; }

    // A finished session starts at this time and centre (see existsSessionAtStartTime), or this
    // import stored one already (its rows are still marked).
    bool isDuplicate(int startTime, double centerLat, double centerLon);

    // The row (the record's startDateTime set), its points, their box and, for nHz > 0, the
    // sampling rate. The new id, or 0 with failure() filled and nothing of the session left.
    int store(SessList_S& row, const std::vector<WayPoint_S>& points, double maxLat, double minLat,
              double maxLon, double minLon, int nHz);
    // The row alone with the import's mark, for an import that brings the session's files ready
    // made (a session package). The new id, or 0 with failure() filled.
    int insertMarked(SessList_S& row);
    // A write for session `id` failed after its row went in: `sqliteCode` from a store or `err`
    // (errno) from a file, 0 when neither is known. Why is kept and what the session had goes
    // (a file that was there already under the new id, EEXIST, stays).
    void failSession(int id, const SessList_S& row, int sqliteCode, int err);

    // The session's mark goes once it is set up and analysed (`analysisStored`: every write of
    // its analysis went through); false, with failure() filled and the session removed, when the
    // analysis or the mark could not be stored.
    bool finish(int sessId, bool analysisStored);
    // Removes sessions of this import that were not finished (after a failure).
    void removeUnfinished(const std::vector<int>& ids);

    const ImportFailure_S& failure() const { return m_failure; }

private:
    struct Stored_S
    {
        int startTime;
        double centerLat;
        double centerLon;
    };

    void noteFailure(const SessList_S& row, int sqliteCode, int err = 0);

    CSessListDb& m_sessions;
    CString m_strModel;
    int m_kind;
    std::vector<Stored_S> m_stored;
    ImportFailure_S m_failure;
};
