#include "WiFiModelVerDb.h"

#include "EnvStoreSql.h"

namespace
{
const char* const kCreateSql =
    "CREATE TABLE WiFiModelVer(id INTEGER PRIMARY KEY AUTOINCREMENT,model TEXT,bl TEXT,"
    "ap TEXT,font INTEGER,track TEXT);";
}

CWiFiModelVerDb* CWiFiModelVerDb::getInstance()
{
    static CWiFiModelVerDb instance;
    return &instance;
}

CWiFiModelVerDb::CWiFiModelVerDb()
{
    m_strPath = envsql::localEnvDbPath();
    prepareFile();
}

void CWiFiModelVerDb::reRoot(const CString& folder)
{
    {
        std::lock_guard<std::mutex> lock(m_pathMutex);
        m_strPath = envsql::localEnvDbPathIn(folder);
    }
    prepareFile();
}

void CWiFiModelVerDb::prepareFile()
{
    if (sqlite3* db = openDb())
    {
        envsql::createTable(db, kCreateSql);
        envsql::close(db);
    }
}

sqlite3* CWiFiModelVerDb::openDb()
{
    std::lock_guard<std::mutex> lock(m_pathMutex);
    return envsql::open(m_strPath);
}

bool CWiFiModelVerDb::insertModelVersion(const WiFiModelVer_S* v)
{
    if (!v)
        return false;
    sqlite3* db = openDb();
    if (!db)
        return false;
    bool ok;
    {
        envsql::Stmt st(db, "INSERT INTO WiFiModelVer(model,bl,ap,font,track) VALUES(?,?,?,?,?);");
        st.bind(1, v->model).bind(2, v->bl).bind(3, v->ap).bind(4, v->font).bind(5, v->track);
        ok = st.run();
    }
    envsql::close(db);
    return ok;
}

bool CWiFiModelVerDb::setTrackVersion(const CString& track)
{
    sqlite3* db = openDb();
    if (!db)
        return false;
    const bool ok = envsql::writeOne(db, "UPDATE WiFiModelVer SET track=? WHERE id>0;",
                                     [&](envsql::Stmt& st) { st.bind(1, track); });
    envsql::close(db);
    return ok;
}

bool CWiFiModelVerDb::updateFirmwareVersions(const CString& model, const CString& bl, const CString& ap,
                                             int font)
{
    sqlite3* db = openDb();
    if (!db)
        return false;
    const bool ok =
        envsql::writeOne(db, "UPDATE WiFiModelVer SET bl=?, ap=?, font=? WHERE model=?;",
                         [&](envsql::Stmt& st) { st.bind(1, bl).bind(2, ap).bind(3, font).bind(4, model); });
    envsql::close(db);
    return ok;
}

bool CWiFiModelVerDb::queryModelVersion(const CString& model, WiFiModelVer_S* out)
{
    if (!out)
        return false;
    sqlite3* db = openDb();
    if (!db)
        return false;
    bool found = false;
    {
        envsql::Stmt st(db, "SELECT * FROM WiFiModelVer WHERE model=? ORDER BY id ASC;");
        st.bind(1, model);
        if (st.next())
        {
            found = true;
            out->id = st.colInt(0);
            out->model = st.colText(1);
            out->bl = st.colText(2);
            out->ap = st.colText(3);
            out->font = st.colInt(4);
            out->track = st.colText(5);
        }
    }
    envsql::close(db);
    return found;
}
