/*
 * Keeps the gates of each session's roadbook as rows of table Roadbook and reads them back in the
 * order of their ids. reRoot sets the file path, and openDb then gives each operation a connection
 * of its own, which ends with that operation. Inserting and replacing both run through
 * writeEntries, which does its work in one transaction, while the five single-column updates share
 * updateColumn. Session and row ids of 0 or below are refused before the file is opened.
 */
#include "RoadbookDb.h"

#include "DebugLog.h"
#include "StorePath.h"
#include "StoreStmt.h"

#include "Platform/Utf.h"
#include "RegistrySetting.h"

#include <algorithm>
#include <filesystem>

namespace
{
// queryRoadbookOfSession selects * and reads indexes 0 to 10 in this order, so a column added in
// the middle would shift its fields.
const char* const kCreateSql = "CREATE TABLE Roadbook(id INTEGER PRIMARY KEY AUTOINCREMENT,sessId INTEGER,"
                               "beaconType INTEGER,splitDist DOUBLE,sectorDist DOUBLE,lat DOUBLE,lon DOUBLE,"
                               "heading DOUBLE,width INTEGER,name TEXT,note TEXT);";

// Applied on each path that writes a distance: -0.3 is stored as 0, 1.25 stays 1.25.
double notNegative(double value)
{
    return std::max(value, 0.0);
}

// The new value of updateColumn, at the first placeholder.
CStoreStmt& bindValue(CStoreStmt& st, double value)
{
    return st.bindDouble(1, value);
}

CStoreStmt& bindValue(CStoreStmt& st, const CString& value)
{
    return st.bindText(1, value);
}
} // namespace

CRoadbookDb* CRoadbookDb::getInstance()
{
    static CRoadbookDb instance;
    return &instance;
}

CRoadbookDb::CRoadbookDb()
{
    // The first getInstance call runs this, so the workspace option is read then; a later change
    // needs its own reRoot call.
    reRoot(CRegistrySetting::g_GetWorkspaceLocation());
}

void CRoadbookDb::reRoot(const CString& workspace)
{
    if (workspace.IsEmpty())
    {
        // No workspace yet: every operation fails rather than write beside the program.
        m_file.setPath(CString());
        return;
    }
    const CString sessions = sessionsFolderOf(workspace);
    std::error_code ec;
    // A folder that already exists is no error, and with ec a failure does not throw. If the
    // folder is still missing, it shows when openDb fails.
    std::filesystem::create_directory(plat::wideToUtf8(sessions.str()), ec); // one level only
    m_file.setPath(sessionListDbPath(workspace));
}

const char* CRoadbookDb::createSql()
{
    return kCreateSql;
}

CSqliteDb CRoadbookDb::openDb()
{
    CString error;
    CSqliteDb db = m_file.open(&error);
    if (!db)
    {
        // An empty path means that reRoot had no workspace, which says more than the text of the
        // failed open.
        if (m_file.path().IsEmpty())
            error = L"no workspace folder";
        writeDebugLog(L"[CRoadbookDb::openDb] err: " + error + L"\n");
    }
    return db;
}

bool CRoadbookDb::insertRoadbook(const Roadbook_S* entries, int count)
{
    if (!entries || count <= 0)
        return false;
    // Session 0 tells writeEntries to delete nothing, so the rows are added to those already
    // stored.
    return writeEntries(0, entries, count);
}

// sessId selects only the rows to delete; each new row is stored under its entry's own sessId.
// Entries carrying 8 in a call for session 7 would empty 7 and add to 8, so both must agree. Null
// entries are accepted only with count 0.
bool CRoadbookDb::replaceRoadbookOfSession(int sessId, const Roadbook_S* entries, int count)
{
    if (sessId <= 0 || count < 0 || (count > 0 && !entries))
        return false;
    return writeEntries(sessId, entries, count);
}

// ok carries the first failure through: after it no further statement runs, and finish receives
// false.
bool CRoadbookDb::writeEntries(int replacedSessId, const Roadbook_S* entries, int count)
{
    CSqliteDb db = openDb();
    if (!db)
        return false;
    CSqliteWriteTxn txn(db);
    bool ok = txn.isActive();
    if (ok && replacedSessId > 0)
    {
        CStoreStmt del(db, "DELETE FROM Roadbook WHERE sessId=?;");
        del.bindInt(1, replacedSessId);
        ok = del.stepDone();
    }
    if (ok && count > 0)
    {
        CStoreStmt st(
            db,
            "INSERT INTO Roadbook(sessId,beaconType,splitDist,sectorDist,lat,lon,heading,width,name,note) "
            "VALUES(?,?,?,?,?,?,?,?,?,?);");
        for (int i = 0; ok && i < count; ++i)
        {
            const Roadbook_S& e = entries[i];
            st.bindInt(1, e.sessId).bindInt(2, e.beaconType).bindDouble(3, notNegative(e.splitDist));
            st.bindDouble(4, notNegative(e.sectorDist)).bindDouble(5, e.lat).bindDouble(6, e.lon);
            st.bindDouble(7, e.heading).bindInt(8, e.width).bindText(9, e.name).bindText(10, e.note);
            ok = st.stepDone();
            // SQLite takes new bindings only after a stepped statement is reset. All ten values
            // are bound again for the next entry.
            st.reset();
        }
    }
    // The result of finish replaces ok, so true is reported only once the transaction itself has
    // ended well.
    ok = txn.finish(ok);
    return ok;
}

bool CRoadbookDb::deleteRoadbookOfSession(int sessId)
{
    if (sessId <= 0)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    const bool ok = CStoreStmt::writeOne(db, "DELETE FROM Roadbook WHERE sessId=?;",
                                         [&](CStoreStmt& st) { st.bindInt(1, sessId); });
    return ok;
}

// The statement must have the new value as its first placeholder and the row id as its second. The
// type of value picks the bindValue overload, so another type needs another overload.
template <class Value> bool CRoadbookDb::updateColumn(const char* sql, int id, const Value& value)
{
    if (id <= 0)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    const bool ok =
        CStoreStmt::writeOne(db, sql, [&](CStoreStmt& st) { bindValue(st, value).bindInt(2, id); });
    return ok;
}

bool CRoadbookDb::updateSplitDist(int id, double value)
{
    return updateColumn("UPDATE Roadbook SET splitDist=? WHERE id=?;", id, notNegative(value));
}

bool CRoadbookDb::updateSectorDist(int id, double value)
{
    return updateColumn("UPDATE Roadbook SET sectorDist=? WHERE id=?;", id, notNegative(value));
}

bool CRoadbookDb::updateHeading(int id, double value)
{
    return updateColumn("UPDATE Roadbook SET heading=? WHERE id=?;", id, value);
}

bool CRoadbookDb::updateName(int id, const CString& name)
{
    return updateColumn("UPDATE Roadbook SET name=? WHERE id=?;", id, name);
}

bool CRoadbookDb::updateNote(int id, const CString& note)
{
    return updateColumn("UPDATE Roadbook SET note=? WHERE id=?;", id, note);
}

// The result is 0 for a session without entries and also when the file cannot be opened; the
// caller cannot tell these apart.
int CRoadbookDb::countRoadbookOfSession(int sessId)
{
    if (sessId <= 0)
        return 0;
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n;
    {
        CStoreStmt st(db, "SELECT COUNT(*) AS cnt FROM Roadbook WHERE sessId=?;");
        st.bindInt(1, sessId);
        n = st.stepCount();
    }
    return n;
}

int CRoadbookDb::queryRoadbookOfSession(int sessId, Roadbook_S* out, int max)
{
    if (sessId <= 0 || !out || max <= 0)
        return 0;
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n = 0;
    {
        CStoreStmt st(db, "SELECT * FROM Roadbook WHERE sessId=? ORDER BY id ASC;");
        st.bindInt(1, sessId);
        while (n < max && st.stepRow())
        {
            Roadbook_S& e = out[n++];
            e.id = st.columnInt(0);
            e.sessId = st.columnInt(1);
            e.beaconType = st.columnInt(2);
            e.splitDist = st.columnDouble(3);
            e.sectorDist = st.columnDouble(4);
            e.lat = st.columnDouble(5);
            e.lon = st.columnDouble(6);
            e.heading = st.columnDouble(7);
            e.width = st.columnInt(8);
            e.name = st.columnText(9);
            e.note = st.columnText(10);
        }
    }
    return n;
}
