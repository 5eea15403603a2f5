/*
 * Reads and writes the firmware and track-map versions of logger models in a SQLite table. The
 * create statement goes to the base class at construction; the operations then open a connection
 * through it and give false when that fails. Values travel as bound parameters, so quotes in a
 * model name cannot change the SQL.
 */
#include "WiFiModelVerDb.h"

#include "StoreStmt.h"

namespace
{
// queryModelVersion reads SELECT * by position, so the column order here must match its indexes 0
// to 5. The model column has no UNIQUE constraint, so one model may have several rows.
const char* const kCreateSql =
    "CREATE TABLE WiFiModelVer(id INTEGER PRIMARY KEY AUTOINCREMENT,model TEXT,bl TEXT,"
    "ap TEXT,font INTEGER,track TEXT);";
}

CWiFiModelVerDb* CWiFiModelVerDb::getInstance()
{
    static CWiFiModelVerDb instance;
    return &instance;
}

CWiFiModelVerDb::CWiFiModelVerDb() : CLocalEnvStore(kCreateSql) {}

bool CWiFiModelVerDb::insertModelVersion(const WiFiModelVer_S* v)
{
    if (!v)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    bool ok;
    {
        CStoreStmt st(db, "INSERT INTO WiFiModelVer(model,bl,ap,font,track) VALUES(?,?,?,?,?);");
        st.bindText(1, v->model).bindText(2, v->bl).bindText(3, v->ap).bindInt(4, v->font);
        st.bindText(5, v->track);
        ok = st.stepDone();
    }
    return ok;
}

bool CWiFiModelVerDb::setTrackVersion(const CString& track)
{
    CSqliteDb db = openDb();
    if (!db)
        return false;
    // AUTOINCREMENT ids start at 1, so id>0 takes in the whole table.
    const bool ok = CStoreStmt::writeOne(db, "UPDATE WiFiModelVer SET track=? WHERE id>0;",
                                         [&](CStoreStmt& st) { st.bindText(1, track); });
    return ok;
}

bool CWiFiModelVerDb::updateFirmwareVersions(const CString& model, const CString& bl, const CString& ap,
                                             int font)
{
    CSqliteDb db = openDb();
    if (!db)
        return false;
    const bool ok = CStoreStmt::writeOne(
        db, "UPDATE WiFiModelVer SET bl=?, ap=?, font=? WHERE model=?;",
        [&](CStoreStmt& st) { st.bindText(1, bl).bindText(2, ap).bindInt(3, font).bindText(4, model); });
    return ok;
}

bool CWiFiModelVerDb::queryModelVersion(const CString& model, WiFiModelVer_S* out)
{
    if (!out)
        return false;
    CSqliteDb db = openDb();
    if (!db)
        return false;
    bool found = false;
    {
        // With several rows for one model the lowest id wins, while updateFirmwareVersions changes
        // them all.
        CStoreStmt st(db, "SELECT * FROM WiFiModelVer WHERE model=? ORDER BY id ASC;");
        st.bindText(1, model);
        if (st.stepRow())
        {
            found = true;
            out->id = st.columnInt(0);
            out->model = st.columnText(1);
            out->bl = st.columnText(2);
            out->ap = st.columnText(3);
            out->font = st.columnInt(4);
            out->track = st.columnText(5);
        }
    }
    return found;
}
