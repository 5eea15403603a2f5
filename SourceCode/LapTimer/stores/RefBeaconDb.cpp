#include "RefBeaconDb.h"

#include "EnvStoreSql.h"

#include "Platform/CodePage.h"

#include <cstring>

namespace
{
const char* const kCreateSql =
    "CREATE TABLE RefBeacon(id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT,type INTEGER,"
    "lat DOUBLE,lon DOUBLE,heading DOUBLE,width INTEGER,color INTEGER);";

void bindBox(envsql::Stmt& st, const double box[4])
{
    st.bind(1, box[2]).bind(2, box[0]).bind(3, box[1]).bind(4, box[3]);
}
} // namespace

CRefBeaconDb* CRefBeaconDb::getInstance()
{
    static CRefBeaconDb instance;
    return &instance;
}

CRefBeaconDb::CRefBeaconDb()
{
    m_strPath = envsql::localEnvDbPath();
    prepareFile();
}

void CRefBeaconDb::reRoot(const CString& folder)
{
    {
        std::lock_guard<std::mutex> lock(m_pathMutex);
        m_strPath = envsql::localEnvDbPathIn(folder);
    }
    prepareFile();
}

void CRefBeaconDb::prepareFile()
{
    if (sqlite3* db = openDb())
    {
        envsql::createTable(db, kCreateSql);
        envsql::close(db);
    }
}

sqlite3* CRefBeaconDb::openDb()
{
    std::lock_guard<std::mutex> lock(m_pathMutex);
    return envsql::open(m_strPath);
}

bool CRefBeaconDb::existsBeaconAt(double lat, double lon)
{
    sqlite3* db = openDb();
    if (!db)
        return false;
    int n;
    {
        envsql::Stmt st(db, "SELECT COUNT(*) AS cnt FROM RefBeacon WHERE lat=? AND lon=?;");
        st.bind(1, lat).bind(2, lon);
        n = envsql::countOf(st);
    }
    envsql::close(db);
    return n > 0;
}

bool CRefBeaconDb::insertBeacon(const Beacon_S* b)
{
    if (!b)
        return false;
    sqlite3* db = openDb();
    if (!db)
        return false;
    bool ok;
    {
        std::wstring name;
        codepage::toWide(std::string(b->name, strnlen(b->name, sizeof(b->name))), codepage::ansi, name);
        envsql::Stmt st(
            db, "INSERT INTO RefBeacon(name,type,lat,lon,heading,width,color) VALUES(?,?,?,?,?,?,?);");
        st.bind(1, CString(name)).bind(2, b->type).bind(3, b->lat).bind(4, b->lon).bind(5, b->heading);
        st.bind(6, b->width).bind(7, b->color);
        ok = st.run();
    }
    envsql::close(db);
    return ok;
}

bool CRefBeaconDb::deleteBeacon(int id)
{
    if (id < 1)
        return false;
    sqlite3* db = openDb();
    if (!db)
        return false;
    const bool ok =
        envsql::writeOne(db, "DELETE FROM RefBeacon WHERE id=?;", [&](envsql::Stmt& st) { st.bind(1, id); });
    envsql::close(db);
    return ok;
}

bool CRefBeaconDb::updateBeaconPosition(int id, double lat, double lon)
{
    if (id < 1)
        return false;
    sqlite3* db = openDb();
    if (!db)
        return false;
    const bool ok = envsql::writeOne(db, "UPDATE RefBeacon SET lat=?, lon=? WHERE id=?;",
                                     [&](envsql::Stmt& st) { st.bind(1, lat).bind(2, lon).bind(3, id); });
    envsql::close(db);
    return ok;
}

int CRefBeaconDb::countBeaconsInBox(const double box[4])
{
    if (!box)
        return 0;
    sqlite3* db = openDb();
    if (!db)
        return 0;
    int n;
    {
        envsql::Stmt st(db,
                        "SELECT COUNT(*) AS cnt FROM RefBeacon WHERE lat>? AND lat<? AND lon>? AND lon<?;");
        bindBox(st, box);
        n = envsql::countOf(st);
    }
    envsql::close(db);
    return n;
}

int CRefBeaconDb::queryBeaconsInBox(const double box[4], RefBeaconEntry_S* out, int maxCount)
{
    if (!box || !out || maxCount < 1)
        return 0;
    sqlite3* db = openDb();
    if (!db)
        return 0;
    int n = 0;
    {
        envsql::Stmt st(db,
                        "SELECT * FROM RefBeacon WHERE lat>? AND lat<? AND lon>? AND lon<? ORDER BY id ASC;");
        bindBox(st, box);
        while (n < maxCount && st.next())
        {
            RefBeaconEntry_S& e = out[n++];
            e.id = st.colInt(0);
            e.beacon = Beacon_S{};
            e.beacon.type = st.colInt(2);
            e.beacon.lat = st.colDouble(3);
            e.beacon.lon = st.colDouble(4);
            e.beacon.heading = st.colDouble(5);
            e.beacon.width = st.colInt(6);
            e.beacon.color = st.colInt(7);
        }
    }
    envsql::close(db);
    return n;
}
