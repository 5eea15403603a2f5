#include "RoadbookDb.h"

#include "EnvStoreSql.h"

#include "Platform/Utf.h"
#include "RegistrySetting.h"

#include <algorithm>
#include <filesystem>

namespace
{
const char* const kCreateSql = "CREATE TABLE Roadbook(id INTEGER PRIMARY KEY AUTOINCREMENT,sessId INTEGER,"
                               "beaconType INTEGER,splitDist DOUBLE,sectorDist DOUBLE,lat DOUBLE,lon DOUBLE,"
                               "heading DOUBLE,width INTEGER,name TEXT,note TEXT);";

double notNegative(double value)
{
    return std::max(value, 0.0);
}
} // namespace

CRoadbookDb* CRoadbookDb::getInstance()
{
    static CRoadbookDb instance;
    return &instance;
}

CRoadbookDb::CRoadbookDb()
{
    reRoot(CRegistrySetting::g_GetWorkspaceLocation());
}

void CRoadbookDb::reRoot(const CString& workspace)
{
    if (workspace.IsEmpty())
    {
        // No workspace yet: every operation fails rather than write beside the program.
        std::lock_guard<std::mutex> lock(m_pathMutex);
        m_strPath.Empty();
        return;
    }
    const CString sessions = envsql::joinPath(workspace, L"sessions");
    std::error_code ec;
    std::filesystem::create_directory(plat::wideToUtf8(sessions.str()), ec); // one level only
    {
        std::lock_guard<std::mutex> lock(m_pathMutex);
        m_strPath = envsql::joinPath(sessions, L"sessionList.db");
    }
    if (sqlite3* db = openDb())
    {
        envsql::createTable(db, kCreateSql);
        envsql::close(db);
    }
}

sqlite3* CRoadbookDb::openDb()
{
    std::lock_guard<std::mutex> lock(m_pathMutex);
    return envsql::open(m_strPath);
}

bool CRoadbookDb::insertRoadbook(const Roadbook_S* entries, int count)
{
    if (!entries || count <= 0)
        return false;
    sqlite3* db = openDb();
    if (!db)
        return false;
    bool ok = envsql::begin(db);
    if (ok)
    {
        envsql::Stmt st(
            db,
            "INSERT INTO Roadbook(sessId,beaconType,splitDist,sectorDist,lat,lon,heading,width,name,note) "
            "VALUES(?,?,?,?,?,?,?,?,?,?);");
        for (int i = 0; ok && i < count; ++i)
        {
            const Roadbook_S& e = entries[i];
            st.bind(1, e.sessId).bind(2, e.beaconType).bind(3, notNegative(e.splitDist));
            st.bind(4, notNegative(e.sectorDist)).bind(5, e.lat).bind(6, e.lon).bind(7, e.heading);
            st.bind(8, e.width).bind(9, e.name).bind(10, e.note);
            ok = st.run();
        }
    }
    ok = envsql::finish(db, ok);
    envsql::close(db);
    return ok;
}

bool CRoadbookDb::deleteRoadbookOfSession(int sessId)
{
    if (sessId <= 0)
        return false;
    sqlite3* db = openDb();
    if (!db)
        return false;
    const bool ok = envsql::writeOne(db, "DELETE FROM Roadbook WHERE sessId=?;",
                                     [&](envsql::Stmt& st) { st.bind(1, sessId); });
    envsql::close(db);
    return ok;
}

template <class Value> bool CRoadbookDb::updateColumn(const char* sql, int id, const Value& value)
{
    if (id <= 0)
        return false;
    sqlite3* db = openDb();
    if (!db)
        return false;
    const bool ok = envsql::writeOne(db, sql, [&](envsql::Stmt& st) { st.bind(1, value).bind(2, id); });
    envsql::close(db);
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

int CRoadbookDb::countRoadbookOfSession(int sessId)
{
    if (sessId <= 0)
        return 0;
    sqlite3* db = openDb();
    if (!db)
        return 0;
    int n;
    {
        envsql::Stmt st(db, "SELECT COUNT(*) AS cnt FROM Roadbook WHERE sessId=?;");
        st.bind(1, sessId);
        n = envsql::countOf(st);
    }
    envsql::close(db);
    return n;
}

int CRoadbookDb::queryRoadbookOfSession(int sessId, Roadbook_S* out, int max)
{
    if (sessId <= 0 || !out || max <= 0)
        return 0;
    sqlite3* db = openDb();
    if (!db)
        return 0;
    int n = 0;
    {
        envsql::Stmt st(db, "SELECT * FROM Roadbook WHERE sessId=? ORDER BY id ASC;");
        st.bind(1, sessId);
        while (n < max && st.next())
        {
            Roadbook_S& e = out[n++];
            e.id = st.colInt(0);
            e.sessId = st.colInt(1);
            e.beaconType = st.colInt(2);
            e.splitDist = st.colDouble(3);
            e.sectorDist = st.colDouble(4);
            e.lat = st.colDouble(5);
            e.lon = st.colDouble(6);
            e.heading = st.colDouble(7);
            e.width = st.colInt(8);
            e.name = st.colText(9);
            e.note = st.colText(10);
        }
    }
    envsql::close(db);
    return n;
}
