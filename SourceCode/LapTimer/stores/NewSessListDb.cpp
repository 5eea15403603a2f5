/*
 * Keeps session records as rows of the SQLite table SessList. Each operation opens the database,
 * runs one statement and closes it again; the mutex taken in openDb is held until closeDb, so
 * operations on one object run one at a time. Records pass through two helpers, one binding fields
 * to placeholders and one reading columns back, and both depend on the table's column order.
 * Adding, removing or moving a column therefore means changing the create statement, both helpers
 * and the SQL texts together.
 */
#include "NewSessListDb.h"

#include "StorePath.h"
#include "StoreStmt.h"

#include "DebugLog.h"

#include <ctime>

namespace
{
// Local start time: UTC seconds plus the zone's minutes, shown as a UTC time.
CString localStartText(int32_t startTime, int32_t timezoneMinutes)
{
    // The cast comes before the multiplication so that the sum is worked out in time_t. With
    // startTime 0 and timezone 330 the sum is 19800, which gives "1970/01/01 05:30:00".
    const time_t local = static_cast<time_t>(startTime) + static_cast<time_t>(timezoneMinutes) * 60;
    struct tm t = {};
    // gmtime_r adds no zone of its own, so the device's time zone cannot shift the text a second
    // time. A time it cannot convert gives an empty text.
    if (!gmtime_r(&local, &t))
        return CString();
    CString text;
    text.Format(L"%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
    return text;
}

// The columns gid to nHz in table order from the first placeholder on, respCode only when
// asked; returns the next placeholder.
int bindColumns(CStoreStmt& st, const SessList_S& s, bool withRespCode)
{
    // SQLite numbers placeholders from 1. With respCode 38 values are bound and 39 is returned;
    // without it, 37 and 38. The order here must match the column lists of both the INSERT and the
    // UPDATE, because a swap would put values into the wrong columns without an error.
    int i = 1;
    st.bindInt(i++, s.gid);
    st.bindInt(i++, s.uid);
    st.bindInt(i++, s.devModel);
    st.bindInt(i++, s.mark);
    st.bindText(i++, s.markName);
    if (withRespCode)
        st.bindInt(i++, s.respCode);
    st.bindText(i++, s.userName);
    st.bindInt(i++, s.raceType);
    st.bindInt(i++, s.mapId);
    st.bindInt(i++, s.dragType);
    st.bindText(i++, s.sName);
    st.bindInt(i++, s.unit);
    st.bindInt(i++, s.timezone);
    st.bindDouble(i++, s.centerLat);
    st.bindDouble(i++, s.centerLon);
    st.bindDouble(i++, s.diffLat);
    st.bindDouble(i++, s.diffLon);
    st.bindText(i++, s.startDateTime);
    st.bindInt(i++, s.startTime);
    st.bindText(i++, s.strTotalTime);
    st.bindDouble(i++, s.duration);
    st.bindDouble(i++, s.distance);
    st.bindDouble(i++, s.maxSpd);
    st.bindInt(i++, s.maxSpdLapNo);
    st.bindInt(i++, s.laps);
    st.bindInt(i++, s.bestLapNo);
    st.bindText(i++, s.strBestLapTime);
    st.bindDouble(i++, s.bestLapTime);
    st.bindInt(i++, s.videoNum);
    st.bindText(i++, s.folderName);
    st.bindText(i++, s.desc);
    st.bindDouble(i++, s.carWeight);
    st.bindDouble(i++, s.racerWeight);
    st.bindInt(i++, s.comp1);
    st.bindInt(i++, s.comp2);
    st.bindText(i++, s.driver);
    st.bindInt(i++, s.minValidLapTime);
    st.bindInt(i++, s.nHz);
    return i;
}

void readRow(const CStoreStmt& st, SessList_S* s)
{
    // Result columns count from 0, unlike placeholders. The query is a SELECT *, so the order is
    // that of the table itself: id first, then the same sequence as bindColumns with respCode, 39
    // columns in all.
    int c = 0;
    s->id = st.columnInt(c++);
    s->gid = st.columnInt(c++);
    s->uid = st.columnInt(c++);
    s->devModel = st.columnInt(c++);
    s->mark = st.columnInt(c++);
    s->markName = st.columnText(c++);
    s->respCode = st.columnInt(c++);
    s->userName = st.columnText(c++);
    s->raceType = st.columnInt(c++);
    s->mapId = st.columnInt(c++);
    s->dragType = st.columnInt(c++);
    s->sName = st.columnText(c++);
    s->unit = st.columnInt(c++);
    s->timezone = st.columnInt(c++);
    s->centerLat = st.columnDouble(c++);
    s->centerLon = st.columnDouble(c++);
    s->diffLat = st.columnDouble(c++);
    s->diffLon = st.columnDouble(c++);
    s->startDateTime = st.columnText(c++);
    s->startTime = st.columnInt(c++);
    s->strTotalTime = st.columnText(c++);
    s->duration = st.columnDouble(c++);
    s->distance = st.columnDouble(c++);
    s->maxSpd = st.columnDouble(c++);
    s->maxSpdLapNo = st.columnInt(c++);
    s->laps = st.columnInt(c++);
    s->bestLapNo = st.columnInt(c++);
    s->strBestLapTime = st.columnText(c++);
    s->bestLapTime = st.columnDouble(c++);
    s->videoNum = st.columnInt(c++);
    s->folderName = st.columnText(c++);
    s->desc = st.columnText(c++);
    s->carWeight = st.columnDouble(c++);
    s->racerWeight = st.columnDouble(c++);
    s->comp1 = st.columnInt(c++);
    s->comp2 = st.columnInt(c++);
    s->driver = st.columnText(c++);
    s->minValidLapTime = st.columnInt(c++);
    s->nHz = st.columnInt(c++);
}
} // namespace

CNewSessListDb::CNewSessListDb(const CString& root)
{
    // An empty root names no folder: the path stays empty and every open fails.
    m_strPath = sessionListDbPath(root);
    // The connection lasts only for this step. When the open fails the object still exists, and
    // each later operation tries to open the file anew.
    if (openDb())
    {
        CStoreStmt::createTable(m_db.get(), kSessListCreateSql);
        closeDb();
    }
}

// On success returns with the mutex held, so the caller must reach closeDb on every path. On
// failure the mutex is already released and closeDb must not be called.
bool CNewSessListDb::openDb()
{
    m_mutex.lock();
    CString err;
    m_db = CStoreStmt::open(m_strPath, &err);
    if (m_db)
        return true;
    writeDebugLog(L"[CNewSessListDb::openDb] err: " + err + L"\n");
    m_mutex.unlock();
    return false;
}

void CNewSessListDb::closeDb()
{
    // A failed close is only logged; the mutex is released either way, or the next operation would
    // wait forever.
    if (!m_db.close())
        writeDebugLog(L"[CNewSessListDb::closeDb] err: " + CString(m_db.errorText()) + L"\n");
    m_mutex.unlock();
}

bool CNewSessListDb::insertSession(SessList_S* session)
{
    if (!session)
        return false;
    // The text is derived here from startTime and timezone, replacing what the caller had in the
    // record, even if the insert then fails.
    session->startDateTime = localStartText(session->startTime, session->timezone);
    if (!openDb())
        return false;
    bool ok;
    {
        // respCode is left out of the column list, so a new row does not take the record's value;
        // updateSession does write it. The inner block destroys the statement before closeDb
        // closes its connection.
        CStoreStmt st(
            m_db,
            "INSERT INTO SessList(gid,uid,devModel,mark,markName,userName,raceType,mapId,dragType,sName,unit,"
            "timezone,centerLat,centerLon,diffLat,diffLon,startDateTime,startTime,strTotalTime,duration,"
            "distance,maxSpd,maxSpdLapNo,laps,bestLapNo,strBestLapTime,bestLapTime,videoNum,folderName,desc,"
            "carWeight,racerWeight,comp1,comp2,driver,minValidLapTime,nHz) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
        bindColumns(st, *session, false);
        ok = st.stepDone();
        // The id from this connection: "the newest row" may already be another writer's.
        if (ok)
            session->id = static_cast<int32_t>(m_db.lastInsertRowid());
    }
    closeDb();
    return ok;
}

bool CNewSessListDb::updateSession(const SessList_S* s)
{
    if (!s)
        return false;
    if (!openDb())
        return false;
    // Writes startDateTime as the record holds it, so a caller changing startTime or timezone has
    // to renew the text too. bindColumns returns 39 here, the placeholder of the WHERE id.
    const bool ok = CStoreStmt::writeOne(
        m_db,
        "UPDATE SessList SET "
        "gid=?,uid=?,devModel=?,mark=?,markName=?,respCode=?,userName=?,raceType=?,mapId=?,"
        "dragType=?,sName=?,unit=?,timezone=?,centerLat=?,centerLon=?,diffLat=?,diffLon=?,startDateTime=?,"
        "startTime=?,strTotalTime=?,duration=?,distance=?,maxSpd=?,maxSpdLapNo=?,laps=?,bestLapNo=?,"
        "strBestLapTime=?,bestLapTime=?,videoNum=?,folderName=?,desc=?,carWeight=?,racerWeight=?,comp1=?,"
        "comp2=?,"
        "driver=?,minValidLapTime=?,nHz=? WHERE id=?;",
        [&](CStoreStmt& st) { st.bindInt(bindColumns(st, *s, true), s->id); });
    closeDb();
    return ok;
}

bool CNewSessListDb::deleteSession(int id)
{
    if (!openDb())
        return false;
    const bool ok = CStoreStmt::writeOne(m_db, "DELETE FROM SessList WHERE id=?;",
                                         [&](CStoreStmt& st) { st.bindInt(1, id); });
    closeDb();
    return ok;
}

bool CNewSessListDb::queryLastSession(SessList_S* out)
{
    if (!out)
        return false;
    if (!openDb())
        return false;
    bool found = false;
    {
        // The last session is the one with the highest id, not the latest startTime. With an empty
        // table no row comes, *out stays as it was and the result is false, the same as for a
        // failed open.
        CStoreStmt st(m_db, "SELECT * FROM SessList ORDER BY id DESC LIMIT 1;");
        if (st.stepRow())
        {
            readRow(st, out);
            found = true;
        }
    }
    closeDb();
    return found;
}
