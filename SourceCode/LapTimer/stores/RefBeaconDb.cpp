/*
 * Adds, moves, deletes and looks up the user's reference points with SQL on table RefBeacon. The
 * writes and the box query each open a connection through the base class, test it and run one
 * statement on it, while the two counts go through countRows. Both box operations bind their
 * corners with bindBox, so their WHERE clauses must keep the same placeholder order. If no
 * connection can be opened, the writes return false and the box query returns 0.
 */
#include "RefBeaconDb.h"

#include "StoreStmt.h"

#include "Platform/CodePage.h"

#include <cstring>

namespace
{
// queryBeaconsInBox selects * and reads by position, so this column order fixes its indexes: id is
// 0, type is 2, color is 7.
const char* const kCreateSql =
    "CREATE TABLE RefBeacon(id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT,type INTEGER,"
    "lat DOUBLE,lon DOUBLE,heading DOUBLE,width INTEGER,color INTEGER);";

// Reorders the corners for lat>?, lat<?, lon>?, lon<?: the box {48.2, 11.5, 48.1, 11.6} binds
// 48.1, 48.2, 11.5, 11.6. With a left edge above the right one no row can match.
void bindBox(CStoreStmt& st, const double box[4])
{
    st.bindDouble(1, box[2]).bindDouble(2, box[0]).bindDouble(3, box[1]).bindDouble(4, box[3]);
}
} // namespace

CRefBeaconDb* CRefBeaconDb::getInstance()
{
    static CRefBeaconDb instance;
    return &instance;
}

CRefBeaconDb::CRefBeaconDb() : CLocalEnvStore(kCreateSql) {}

bool CRefBeaconDb::existsBeaconAt(double lat, double lon)
{
    return countRows("SELECT COUNT(*) AS cnt FROM RefBeacon WHERE lat=? AND lon=?;",
                     [&](CStoreStmt& st) { st.bindDouble(1, lat).bindDouble(2, lon); }) > 0;
}

bool CRefBeaconDb::insertBeacon(const Beacon_S* b)
{
    if (!b)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    bool ok;
    {
        std::wstring name;
        // strnlen stops at the end of the array, so a name that fills it without a terminator is
        // still read within bounds.
        codepage::toWide(std::string(b->name, strnlen(b->name, sizeof(b->name))), codepage::ansi, name);
        CStoreStmt st(db,
                      "INSERT INTO RefBeacon(name,type,lat,lon,heading,width,color) VALUES(?,?,?,?,?,?,?);");
        st.bindText(1, CString(name)).bindInt(2, b->type).bindDouble(3, b->lat).bindDouble(4, b->lon);
        st.bindDouble(5, b->heading).bindInt(6, b->width).bindInt(7, b->color);
        ok = st.stepDone();
    }
    return ok;
}

bool CRefBeaconDb::deleteBeacon(int id)
{
    if (id < 1)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    const bool ok = CStoreStmt::writeOne(db, "DELETE FROM RefBeacon WHERE id=?;",
                                         [&](CStoreStmt& st) { st.bindInt(1, id); });
    return ok;
}

bool CRefBeaconDb::updateBeaconPosition(int id, double lat, double lon)
{
    if (id < 1)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    const bool ok =
        CStoreStmt::writeOne(db, "UPDATE RefBeacon SET lat=?, lon=? WHERE id=?;", [&](CStoreStmt& st) {
            st.bindDouble(1, lat).bindDouble(2, lon).bindInt(3, id);
        });
    return ok;
}

int CRefBeaconDb::countBeaconsInBox(const double box[4])
{
    if (!box)
        return 0;
    return countRows("SELECT COUNT(*) AS cnt FROM RefBeacon WHERE lat>? AND lat<? AND lon>? AND lon<?;",
                     [&](CStoreStmt& st) { bindBox(st, box); });
}

int CRefBeaconDb::queryBeaconsInBox(const double box[4], RefBeaconEntry_S* out, int maxCount)
{
    if (!box || !out || maxCount < 1)
        return 0;
    CSqliteDb db = openDb();
    if (!db)
        return 0;
    int n = 0;
    {
        CStoreStmt st(db,
                      "SELECT * FROM RefBeacon WHERE lat>? AND lat<? AND lon>? AND lon<? ORDER BY id ASC;");
        bindBox(st, box);
        // Room is tested before a row is fetched, and ids ascend: with maxCount 2 and five
        // matches, the two lowest ids are returned.
        while (n < maxCount && st.stepRow())
        {
            RefBeaconEntry_S& e = out[n++];
            e.id = st.columnInt(0);
            // Clears whatever the caller's entry held, because the name column is skipped below.
            e.beacon = Beacon_S{};
            e.beacon.type = st.columnInt(2);
            e.beacon.lat = st.columnDouble(3);
            e.beacon.lon = st.columnDouble(4);
            e.beacon.heading = st.columnDouble(5);
            e.beacon.width = st.columnInt(6);
            e.beacon.color = st.columnInt(7);
        }
    }
    return n;
}
