#include "ImportedSessionWriter.h"

#include "DebugLog.h"
#include "LangString.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "StorePath.h"

#include "Platform/FormatW.h"

#include <cerrno>

CString writeFailureWhy(const ImportFailure_S& failure)
{
    CString why;
    switch (failure.fault)
    {
    case faultDiskFull:
        why = langString(2401);
        break;
    case faultNotWritable:
        why.Format(plat::runtimeFormat(langString(2402).GetString()), workspaceSessionsFolder().GetString());
        break;
    default:
        if (failure.detail.IsEmpty())
            why = langString(2403);
        else
            why.Format(plat::runtimeFormat(langString(2404).GetString()), failure.detail.GetString());
        break;
    }
    return why;
}

CString importFailureText(const ImportFailure_S& failure)
{
    CString text;
    text.Format(plat::runtimeFormat(langString(2400).GetString()),
                formatSessStartDateTime(failure.startTime, failure.timezone).GetString(),
                writeFailureWhy(failure).GetString());
    return text;
}

namespace
{
// A session this import could not finish that cannot be removed now keeps its import mark, and
// the next start removes it (CImportRecovery): nothing of it passes for a session meanwhile.
void removeOrLeave(CSessListDb& sessions, int id, bool withFiles = true)
{
    if (sessions.removeUnfinishedImport(id, withFiles))
        return;
    CString line;
    line.Format(L"[import] the unfinished session %d is left marked for the next start\n", id);
    writeDebugLog(line);
}
} // namespace

bool CImportedSessionWriter::isDuplicate(int startTime, double centerLat, double centerLon)
{
    // The store's rule for this import's own, still marked, sessions.
    const bool byTimeOnly = centerLat == 0 || centerLon == 0;
    for (const Stored_S& s : m_stored)
    {
        if (s.startTime == startTime &&
            (byTimeOnly || (s.centerLat == centerLat && s.centerLon == centerLon)))
            return true;
    }
    return m_sessions.existsSessionAtStartTime(startTime, centerLat, centerLon);
}

int CImportedSessionWriter::store(SessList_S& row, const std::vector<WayPoint_S>& points, double maxLat,
                                  double minLat, double maxLon, double minLon, int nHz)
{
    int code = 0;
    const int id = m_sessions.insertImportedSession(row, &code, m_kind);
    if (id <= 0)
    {
        noteFailure(row, code);
        return 0;
    }
    // The point file is this import's own from its first byte, or the session stops here and
    // leaves the file that holds the name as it was.
    if (const int err = m_sessions.claimSessionFiles(id); err != 0)
    {
        noteFailure(row, 0, err);
        removeOrLeave(m_sessions, id, err != EEXIST);
        return 0;
    }
    bool ok = false;
    {
        CSessDb file(id, m_strModel);
        ok = file.lastWriteError() == 0 &&
             file.insertWayPoints(points.data(), static_cast<int>(points.size())) &&
             file.setBoundary(maxLat, minLat, maxLon, minLon) && (nHz <= 0 || file.setFrequency(nHz));
        code = file.lastWriteError();
    }
    if (!ok)
    {
        noteFailure(row, code);
        removeOrLeave(m_sessions, id);
        return 0;
    }
    m_stored.push_back({row.startTime, row.centerLat, row.centerLon});
    return id;
}

int CImportedSessionWriter::insertMarked(SessList_S& row)
{
    int code = 0;
    const int id = m_sessions.insertImportedSession(row, &code, m_kind);
    if (id <= 0)
    {
        noteFailure(row, code);
        return 0;
    }
    m_stored.push_back({row.startTime, row.centerLat, row.centerLon});
    return id;
}

void CImportedSessionWriter::failSession(int id, const SessList_S& row, int sqliteCode, int err)
{
    noteFailure(row, sqliteCode, err);
    // A file already there under the new id was not made by this import: it stays.
    removeOrLeave(m_sessions, id, err != EEXIST);
}

bool CImportedSessionWriter::finish(int sessId, bool analysisStored)
{
    int code = 0;
    if (analysisStored && m_sessions.finishImportedSession(sessId, &code))
        return true;
    SessList_S row;
    m_sessions.querySessionById(sessId, &row);
    noteFailure(row, code);
    removeOrLeave(m_sessions, sessId);
    return false;
}

void CImportedSessionWriter::removeUnfinished(const std::vector<int>& ids)
{
    for (int id : ids)
        removeOrLeave(m_sessions, id);
}

void CImportedSessionWriter::noteFailure(const SessList_S& row, int sqliteCode, int err)
{
    CString line;
    line.Format(L"[import] the session at %d could not be stored: %d %s\n", row.startTime,
                err != 0 ? err : sqliteCode, err != 0 ? L"" : storeErrorText(sqliteCode).GetString());
    writeDebugLog(line);
    if (m_failure.failed)
        return;
    m_failure.failed = true;
    m_failure.startTime = row.startTime;
    m_failure.timezone = row.timezone;
    if (err != 0)
    {
        // A file's own errno says more than SQLite's code of a store that never saw the fault.
        m_failure.fault = folderWriteFault(workspaceSessionsFolder(), writeFaultOfError(err));
        m_failure.detail = writeFailureReason(err);
        return;
    }
    m_failure.fault = storeWriteFault(sqliteCode, workspaceSessionsFolder());
    // SQLite's own words are English and its internals: the user hears a cause only where it is
    // one of the program's own.
    if (m_failure.fault == faultBusy || m_failure.fault == faultDamaged)
        m_failure.detail = readFailureReason(m_failure.fault, 0);
}
