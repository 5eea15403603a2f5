#include "NewSessListDb.h"

#include "EnvStoreSql.h"

#include "DebugLog.h"

#include <ctime>

namespace
{
// Local start time: UTC seconds plus the zone's minutes, shown as a UTC time.
CString localStartText(int32_t startTime, int32_t timezoneMinutes)
{
    const time_t local = static_cast<time_t>(startTime) + static_cast<time_t>(timezoneMinutes) * 60;
    struct tm t = {};
    if (!gmtime_r(&local, &t))
        return CString();
    CString text;
    text.Format(L"%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
    return text;
}

// The columns gid to nHz without respCode, from the first placeholder on.
void bindInsertColumns(envsql::Stmt& st, const SessList_S& s)
{
    st << s.gid << s.uid << s.devModel << s.mark << s.markName;
    st << s.userName << s.raceType << s.mapId << s.dragType << s.sName;
    st << s.unit << s.timezone << s.centerLat << s.centerLon;
    st << s.diffLat << s.diffLon << s.startDateTime << s.startTime;
    st << s.strTotalTime << s.duration << s.distance << s.maxSpd;
    st << s.maxSpdLapNo << s.laps << s.bestLapNo << s.strBestLapTime;
    st << s.bestLapTime << s.videoNum << s.folderName << s.desc;
    st << s.carWeight << s.racerWeight << s.comp1 << s.comp2 << s.driver;
    st << s.minValidLapTime << s.nHz;
}

void readRow(const envsql::Stmt& st, SessList_S* s)
{
    int c = 0;
    s->id = st.colInt(c++);
    s->gid = st.colInt(c++);
    s->uid = st.colInt(c++);
    s->devModel = st.colInt(c++);
    s->mark = st.colInt(c++);
    s->markName = st.colText(c++);
    s->respCode = st.colInt(c++);
    s->userName = st.colText(c++);
    s->raceType = st.colInt(c++);
    s->mapId = st.colInt(c++);
    s->dragType = st.colInt(c++);
    s->sName = st.colText(c++);
    s->unit = st.colInt(c++);
    s->timezone = st.colInt(c++);
    s->centerLat = st.colDouble(c++);
    s->centerLon = st.colDouble(c++);
    s->diffLat = st.colDouble(c++);
    s->diffLon = st.colDouble(c++);
    s->startDateTime = st.colText(c++);
    s->startTime = st.colInt(c++);
    s->strTotalTime = st.colText(c++);
    s->duration = st.colDouble(c++);
    s->distance = st.colDouble(c++);
    s->maxSpd = st.colDouble(c++);
    s->maxSpdLapNo = st.colInt(c++);
    s->laps = st.colInt(c++);
    s->bestLapNo = st.colInt(c++);
    s->strBestLapTime = st.colText(c++);
    s->bestLapTime = st.colDouble(c++);
    s->videoNum = st.colInt(c++);
    s->folderName = st.colText(c++);
    s->desc = st.colText(c++);
    s->carWeight = st.colDouble(c++);
    s->racerWeight = st.colDouble(c++);
    s->comp1 = st.colInt(c++);
    s->comp2 = st.colInt(c++);
    s->driver = st.colText(c++);
    s->minValidLapTime = st.colInt(c++);
    s->nHz = st.colInt(c++);
}
} // namespace

CNewSessListDb::CNewSessListDb(const CString& root)
{
    m_strPath = envsql::joinPath(envsql::joinPath(root, L"sessions"), L"sessionList.db");
    if (openDb())
    {
        envsql::createTable(m_pDb, kSessListCreateSql);
        closeDb();
    }
}

bool CNewSessListDb::openDb()
{
    m_mutex.lock();
    CString err;
    m_pDb = envsql::open(m_strPath, &err);
    if (m_pDb)
        return true;
    writeDebugLog(L"[CNewSessListDb::openDb] err: " + err + L"\n");
    m_mutex.unlock();
    return false;
}

void CNewSessListDb::closeDb()
{
    CString err;
    if (!envsql::close(m_pDb, &err))
        writeDebugLog(L"[CNewSessListDb::closeDb] err: " + err + L"\n");
    m_pDb = nullptr;
    m_mutex.unlock();
}

bool CNewSessListDb::insertSession(SessList_S* session)
{
    if (!session)
        return false;
    session->startDateTime = localStartText(session->startTime, session->timezone);
    if (!openDb())
        return false;
    bool ok;
    {
        envsql::Stmt st(
            m_pDb,
            "INSERT INTO SessList(gid,uid,devModel,mark,markName,userName,raceType,mapId,dragType,sName,unit,"
            "timezone,centerLat,centerLon,diffLat,diffLon,startDateTime,startTime,strTotalTime,duration,"
            "distance,maxSpd,maxSpdLapNo,laps,bestLapNo,strBestLapTime,bestLapTime,videoNum,folderName,desc,"
            "carWeight,racerWeight,comp1,comp2,driver,minValidLapTime,nHz) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
        bindInsertColumns(st, *session);
        ok = st.run();
        // The id from this connection: "the newest row" may already be another writer's.
        if (ok)
            session->id = static_cast<int32_t>(sqlite3_last_insert_rowid(m_pDb));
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
    const bool ok = envsql::writeOne(
        m_pDb,
        "UPDATE SessList SET "
        "gid=?,uid=?,devModel=?,mark=?,markName=?,respCode=?,userName=?,raceType=?,mapId=?,"
        "dragType=?,sName=?,unit=?,timezone=?,centerLat=?,centerLon=?,diffLat=?,diffLon=?,startDateTime=?,"
        "startTime=?,strTotalTime=?,duration=?,distance=?,maxSpd=?,maxSpdLapNo=?,laps=?,bestLapNo=?,"
        "strBestLapTime=?,bestLapTime=?,videoNum=?,folderName=?,desc=?,carWeight=?,racerWeight=?,comp1=?,"
        "comp2=?,"
        "driver=?,minValidLapTime=?,nHz=? WHERE id=?;",
        [&](envsql::Stmt& st) {
            st << s->gid << s->uid << s->devModel << s->mark << s->markName;
            st << s->respCode << s->userName << s->raceType << s->mapId;
            st << s->dragType << s->sName << s->unit << s->timezone;
            st << s->centerLat << s->centerLon << s->diffLat << s->diffLon;
            st << s->startDateTime << s->startTime << s->strTotalTime;
            st << s->duration << s->distance << s->maxSpd << s->maxSpdLapNo;
            st << s->laps << s->bestLapNo << s->strBestLapTime << s->bestLapTime;
            st << s->videoNum << s->folderName << s->desc << s->carWeight;
            st << s->racerWeight << s->comp1 << s->comp2 << s->driver;
            st << s->minValidLapTime << s->nHz << s->id;
        });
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
        envsql::Stmt st(m_pDb, "SELECT * FROM SessList ORDER BY id DESC LIMIT 1;");
        if (st.next())
        {
            readRow(st, out);
            found = true;
        }
    }
    closeDb();
    return found;
}
