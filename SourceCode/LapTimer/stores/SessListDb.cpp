#include "SessListDb.h"

#include "DebugLog.h"
#include "RegistrySetting.h"
#include "zqFileSys.h"

#include "Platform/Utf.h"

#include <sqlite3.h>

#include <string>

namespace
{
// Another connection's lock is waited for this long before a statement gives up.
constexpr int kBusyTimeoutMs = 5000;

void logLine(const char* where, const char* message)
{
    CString line;
    line.Format(L"[CSessListDb::%s] err: %s\n", CString(where).GetString(), CString(message).GetString());
    writeDebugLog(line);
}

const char* const kInsertSql =
    "INSERT INTO SessList(gid,uid,devModel,mark,markName,userName,raceType,mapId,dragType,sName,unit,"
    "timezone,centerLat,centerLon,diffLat,diffLon,startDateTime,startTime,strTotalTime,duration,distance,"
    "maxSpd,maxSpdLapNo,laps,bestLapNo,strBestLapTime,bestLapTime,videoNum,folderName,desc,carWeight,"
    "racerWeight,comp1,comp2,driver,minValidLapTime,nHz) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

const char* const kUpdateSql =
    "UPDATE SessList SET gid=?,uid=?,devModel=?,mark=?,markName=?,respCode=?,userName=?,raceType=?,mapId=?,"
    "dragType=?,sName=?,unit=?,timezone=?,centerLat=?,centerLon=?,diffLat=?,diffLon=?,startDateTime=?,"
    "startTime=?,strTotalTime=?,duration=?,distance=?,maxSpd=?,maxSpdLapNo=?,laps=?,bestLapNo=?,"
    "strBestLapTime=?,bestLapTime=?,videoNum=?,folderName=?,desc=?,carWeight=?,racerWeight=?,comp1=?,"
    "comp2=?,driver=?,minValidLapTime=?,nHz=? WHERE id=?;";
} // namespace

bool isCircuitSession(const SessList_S* session)
{
    return session && session->raceType >= RACE_ENDURANCE && session->raceType <= RACE_CIRCUIT_OTHER;
}

CSessListDb* CSessListDb::getInstance()
{
    static CSessListDb instance;
    return &instance;
}

CSessListDb::CSessListDb()
{
    initPath();
}

CSessListDb::~CSessListDb() = default;

void CSessListDb::initPath()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    if (workspace.IsEmpty())
    {
        // No workspace yet: a relative or root-level database would lose the sessions.
        path.Empty();
    }
    else
    {
        const CString folder = workspace + L"/sessions";
        createFolder(folder);
        path = folder + L"/sessionList.db";
    }
    if (openDb())
    {
        // The CREATE fails on every start after the first; then the table may be older.
        if (!exec(kSessListCreateSql))
            initDb();
        closeDb();
    }
}

bool CSessListDb::openDb()
{
    mutex.lock();
    if (openDepth > 0)
    {
        ++openDepth;
        return true;
    }
    if (path.IsEmpty())
    {
        logLine("openDb", "no workspace folder");
        mutex.unlock();
        return false;
    }
    sqlite3* handle = nullptr;
    const std::u16string file = plat::wideToUtf16(path.str());
    const int rc = sqlite3_open16(file.c_str(), &handle);
    if (rc != SQLITE_OK)
    {
        logLine("openDb", handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        sqlite3_close(handle);
        mutex.unlock();
        return false;
    }
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    db = handle;
    openDepth = 1;
    return true;
}

void CSessListDb::closeDb()
{
    if (--openDepth == 0)
    {
        if (sqlite3_close(db) != SQLITE_OK)
        {
            logLine("closeDb", sqlite3_errmsg(db));
            sqlite3_close_v2(db);
        }
        db = nullptr;
    }
    mutex.unlock();
}

bool CSessListDb::exec(const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3_stmt* CSessListDb::prepare(const char* where, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
    {
        logLine(where, sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

bool CSessListDb::columnExists(const CString& name)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(SessList)", -1, &stmt, nullptr) != SQLITE_OK)
    {
        sqlite3_finalize(stmt);
        return false;
    }
    bool found = false;
    while (!found && sqlite3_step(stmt) == SQLITE_ROW)
    {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, 1));
        if (text)
        {
            const size_t units = static_cast<size_t>(sqlite3_column_bytes16(stmt, 1)) / 2;
            found = plat::utf16ToWide(std::u16string_view(text, units)) == name.str();
        }
    }
    sqlite3_finalize(stmt);
    return found;
}

void CSessListDb::initDb()
{
    if (!columnExists(L"driver"))
    {
        if (!exec("ALTER TABLE SessList ADD COLUMN driver TEXT DEFAULT '';"))
        {
            writeDebugLog(L"[CSessListDb::initDb] add column 'driver' ... [fail]\n\n");
        }
        else
        {
            writeDebugLog(L"[CSessListDb::initDb] add column 'driver' ... [success]\n");
            // Older versions kept the driver in userName; it now names the linked web user only.
            if (!exec("UPDATE SessList SET driver=userName;"))
            {
                writeDebugLog(L"[CSessListDb::initDb] patch for driver ... [fail]\n\n");
            }
            else
            {
                writeDebugLog(L"[CSessListDb::initDb] patch for driver ... [success]\n\n");
                exec("UPDATE SessList SET userName='--' WHERE gid<=0;");
            }
        }
    }
    if (!columnExists(L"minValidLapTime"))
    {
        const bool ok = exec("ALTER TABLE SessList ADD COLUMN minValidLapTime INTEGER DEFAULT 0;");
        CString line;
        line.Format(L"[CSessListDb::initDb] add column 'minValidLapTime' ... [%s]\n\n",
                    ok ? L"success" : L"fail");
        writeDebugLog(line);
    }
    if (!columnExists(L"nHz"))
    {
        const bool ok = exec("ALTER TABLE SessList ADD COLUMN nHz INTEGER DEFAULT 10;");
        CString line;
        line.Format(L"[CSessListDb::initDb] add column 'nHz' ... [%s]\n\n", ok ? L"success" : L"fail");
        writeDebugLog(line);
    }
}

void CSessListDb::readRow(sqlite3_stmt* stmt, SessList_S& s)
{
    int col = 0;
    const auto i32 = [&]() { return static_cast<int32_t>(sqlite3_column_int(stmt, col++)); };
    const auto dbl = [&]() { return sqlite3_column_double(stmt, col++); };
    const auto text = [&]() {
        const int c = col++;
        const auto* chars = static_cast<const char16_t*>(sqlite3_column_text16(stmt, c));
        if (!chars)
            return CString();
        const size_t units = static_cast<size_t>(sqlite3_column_bytes16(stmt, c)) / 2;
        return CString(plat::utf16ToWide(std::u16string_view(chars, units)));
    };
    s.id = i32();
    s.gid = i32();
    s.uid = i32();
    s.devModel = i32();
    s.mark = i32();
    s.markName = text();
    s.respCode = i32();
    s.userName = text();
    s.raceType = i32();
    s.mapId = i32();
    s.dragType = i32();
    s.sName = text();
    s.unit = i32();
    s.timezone = i32();
    s.centerLat = dbl();
    s.centerLon = dbl();
    s.diffLat = dbl();
    s.diffLon = dbl();
    s.startDateTime = text();
    s.startTime = i32();
    s.strTotalTime = text();
    s.duration = dbl();
    s.distance = dbl();
    s.maxSpd = dbl();
    s.maxSpdLapNo = i32();
    s.laps = i32();
    s.bestLapNo = i32();
    s.strBestLapTime = text();
    s.bestLapTime = dbl();
    s.videoNum = i32();
    s.folderName = text();
    s.desc = text();
    s.carWeight = dbl();
    s.racerWeight = dbl();
    s.comp1 = i32();
    s.comp2 = i32();
    s.driver = text();
    s.minValidLapTime = i32();
    s.nHz = i32();
}

void CSessListDb::bindText(sqlite3_stmt* stmt, int index, const CString& text)
{
    const std::u16string units = plat::wideToUtf16(text.str());
    sqlite3_bind_text16(stmt, index, units.data(), static_cast<int>(units.size() * 2), SQLITE_TRANSIENT);
}

int CSessListDb::bindColumns(sqlite3_stmt* stmt, const SessList_S& s, bool withRespCode)
{
    int i = 1;
    sqlite3_bind_int(stmt, i++, s.gid);
    sqlite3_bind_int(stmt, i++, s.uid);
    sqlite3_bind_int(stmt, i++, s.devModel);
    sqlite3_bind_int(stmt, i++, s.mark);
    bindText(stmt, i++, s.markName);
    if (withRespCode)
        sqlite3_bind_int(stmt, i++, s.respCode);
    bindText(stmt, i++, s.userName);
    sqlite3_bind_int(stmt, i++, s.raceType);
    sqlite3_bind_int(stmt, i++, s.mapId);
    sqlite3_bind_int(stmt, i++, s.dragType);
    bindText(stmt, i++, s.sName);
    sqlite3_bind_int(stmt, i++, s.unit);
    sqlite3_bind_int(stmt, i++, s.timezone);
    sqlite3_bind_double(stmt, i++, s.centerLat);
    sqlite3_bind_double(stmt, i++, s.centerLon);
    sqlite3_bind_double(stmt, i++, s.diffLat);
    sqlite3_bind_double(stmt, i++, s.diffLon);
    bindText(stmt, i++, s.startDateTime);
    sqlite3_bind_int(stmt, i++, s.startTime);
    bindText(stmt, i++, s.strTotalTime);
    sqlite3_bind_double(stmt, i++, s.duration);
    sqlite3_bind_double(stmt, i++, s.distance);
    sqlite3_bind_double(stmt, i++, s.maxSpd);
    sqlite3_bind_int(stmt, i++, s.maxSpdLapNo);
    sqlite3_bind_int(stmt, i++, s.laps);
    sqlite3_bind_int(stmt, i++, s.bestLapNo);
    bindText(stmt, i++, s.strBestLapTime);
    sqlite3_bind_double(stmt, i++, s.bestLapTime);
    sqlite3_bind_int(stmt, i++, s.videoNum);
    bindText(stmt, i++, s.folderName);
    bindText(stmt, i++, s.desc);
    sqlite3_bind_double(stmt, i++, s.carWeight);
    sqlite3_bind_double(stmt, i++, s.racerWeight);
    sqlite3_bind_int(stmt, i++, s.comp1);
    sqlite3_bind_int(stmt, i++, s.comp2);
    bindText(stmt, i++, s.driver);
    sqlite3_bind_int(stmt, i++, s.minValidLapTime);
    sqlite3_bind_int(stmt, i++, s.nHz);
    return i;
}

int CSessListDb::countAllSessions()
{
    if (!openDb())
        return 0;
    int count = 0;
    if (sqlite3_stmt* stmt = prepare("countAllSessions", "SELECT COUNT(*) AS cnt FROM SessList;"))
    {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    closeDb();
    return count;
}

void CSessListDb::queryAllSessions(SessList_S* sessions, int maxCount)
{
    if (maxCount <= 0 || !sessions || !openDb())
        return;
    if (sqlite3_stmt* stmt = prepare("queryAllSessions", "SELECT * FROM SessList ORDER BY id ASC;"))
    {
        // Every field is overwritten, so reading in place equals assigning a fresh record.
        for (int n = 0; n < maxCount && sqlite3_step(stmt) == SQLITE_ROW; ++n)
            readRow(stmt, sessions[n]);
        sqlite3_finalize(stmt);
    }
    closeDb();
}

void CSessListDb::querySessionById(int id, SessList_S* session)
{
    if (!session || !openDb())
        return;
    if (sqlite3_stmt* stmt = prepare("querySessionById", "SELECT * FROM SessList WHERE id=?;"))
    {
        sqlite3_bind_int(stmt, 1, id);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            readRow(stmt, *session);
        sqlite3_finalize(stmt);
    }
    closeDb();
}

SessList_S* CSessListDb::getCurSession()
{
    return curSession.get();
}

SessList_S* CSessListDb::setCurSession(int id)
{
    clearCompareInfos();
    if (id > 0)
    {
        // Refilled in place: views hold this pointer across selections.
        if (!curSession)
            curSession = std::make_unique<SessList_S>();
        querySessionById(id, curSession.get());
        return curSession.get();
    }
    curSession.reset();
    return nullptr;
}

void CSessListDb::clearCompareInfos()
{
    comp1Info.reset();
    comp2Info.reset();
}

void CSessListDb::getCompareInfos(CompareSessInfo_S** info1, CompareSessInfo_S** info2)
{
    if (info1)
        *info1 = comp1Info.get();
    if (info2)
        *info2 = comp2Info.get();
}

void CSessListDb::setCompareInfo(const SessList_S* current, const CompareSessInfo_S* info)
{
    if (!current || !info)
        return;
    // A session chosen for both slots fills the first only.
    if (info->sessId == current->comp1)
        comp1Info = std::make_unique<CompareSessInfo_S>(*info);
    else if (info->sessId == current->comp2)
        comp2Info = std::make_unique<CompareSessInfo_S>(*info);
}

bool CSessListDb::isCircuitSessionById(int id)
{
    if (id < 1)
        return false;
    SessList_S row;
    querySessionById(id, &row);
    return isCircuitSession(&row);
}

bool CSessListDb::isDragSession(int id)
{
    if (id < 1)
        return false;
    SessList_S row;
    querySessionById(id, &row);
    return row.raceType == RACE_DRAG;
}

bool CSessListDb::isUpDownDragSession(int id)
{
    if (id < 1)
        return false;
    SessList_S row;
    querySessionById(id, &row);
    return row.raceType == RACE_DRAG && row.dragType == 2;
}

void CSessListDb::getSessionTraceShift(int id, double& diffLat, double& diffLon)
{
    if (id <= 0)
        return;
    SessList_S row;
    querySessionById(id, &row);
    diffLat = row.diffLat;
    diffLon = row.diffLon;
}

int CSessListDb::getSessionNHz(int id)
{
    if (id <= 0)
        return 10;
    SessList_S row;
    querySessionById(id, &row);
    return row.nHz;
}

bool CSessListDb::existsSessionAtStartTime(int startTime, double centerLat, double centerLon)
{
    if (!openDb())
        return false;
    // A log without a position (0, 0) is matched by its start time alone.
    const bool byTimeOnly = centerLat == 0 || centerLon == 0;
    const char* sql = byTimeOnly
                          ? "SELECT COUNT(*) AS cnt FROM SessList WHERE startTime=?;"
                          : "SELECT COUNT(*) AS cnt FROM SessList WHERE startTime=? AND centerLat=? AND "
                            "centerLon=?;";
    bool exists = false;
    if (sqlite3_stmt* stmt = prepare("existsSessionAtStartTime", sql))
    {
        sqlite3_bind_int(stmt, 1, startTime);
        if (!byTimeOnly)
        {
            sqlite3_bind_double(stmt, 2, centerLat);
            sqlite3_bind_double(stmt, 3, centerLon);
        }
        while (sqlite3_step(stmt) == SQLITE_ROW)
            exists = sqlite3_column_int(stmt, 0) > 0;
        sqlite3_finalize(stmt);
    }
    closeDb();
    return exists;
}

bool CSessListDb::begin(const char* where)
{
    if (exec("BEGIN;"))
        return true;
    logLine(where, sqlite3_errmsg(db));
    return false;
}

void CSessListDb::failWrite(const char* where)
{
    logLine(where, sqlite3_errmsg(db));
    if (!sqlite3_get_autocommit(db))
        exec("ROLLBACK;");
}

bool CSessListDb::commit(const char* where)
{
    if (exec("COMMIT;"))
        return true;
    failWrite(where);
    return false;
}

bool CSessListDb::runWrite(const char* where, const char* sql, const std::function<void(sqlite3_stmt*)>& bind)
{
    sqlite3_stmt* stmt = prepare(where, sql);
    if (!stmt)
        return false;
    if (!begin(where))
    {
        sqlite3_finalize(stmt);
        return false;
    }
    bind(stmt);
    if (sqlite3_step(stmt) != SQLITE_DONE)
    {
        failWrite(where);
        sqlite3_finalize(stmt);
        return false;
    }
    sqlite3_finalize(stmt);
    return commit(where);
}

int CSessListDb::insertSession(SessList_S& session)
{
    if (!openDb())
        return 0;
    session.startDateTime = formatSessStartDateTime(session.startTime, session.timezone);
    int newId = 0;
    sqlite3_stmt* stmt = prepare("insertSession", kInsertSql);
    if (stmt && begin("insertSession"))
    {
        bindColumns(stmt, session, false);
        if (sqlite3_step(stmt) != SQLITE_DONE)
        {
            failWrite("insertSession");
        }
        else
        {
            // This connection's own insert, whatever other threads or connections added since.
            const sqlite3_int64 rowId = sqlite3_last_insert_rowid(db);
            if (rowId > INT32_MAX)
                failWrite("insertSession");
            else if (commit("insertSession"))
                newId = static_cast<int>(rowId);
        }
    }
    sqlite3_finalize(stmt);
    closeDb();
    return newId;
}

bool CSessListDb::insertSessions(const SessList_S* sessions, int count)
{
    if (!sessions)
        count = 0;
    if (!openDb())
        return false;
    bool ok = false;
    sqlite3_stmt* stmt = prepare("insertSessions", kInsertSql);
    if (stmt && begin("insertSessions"))
    {
        ok = true;
        for (int n = 0; ok && n < count; ++n)
        {
            // Entries the caller never filled carry gid -1.
            if (sessions[n].gid < 0)
                continue;
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            bindColumns(stmt, sessions[n], false);
            ok = sqlite3_step(stmt) == SQLITE_DONE;
        }
        // All or none: a batch cut short would leave the conversion unable to tell what is stored.
        if (!ok)
            failWrite("insertSessions");
        else
            ok = commit("insertSessions");
    }
    sqlite3_finalize(stmt);
    closeDb();
    return ok;
}

bool CSessListDb::updateSession(const SessList_S* session)
{
    if (!session || !openDb())
        return false;
    const SessList_S& s = *session;
    const bool ok = runWrite("updateSession", kUpdateSql, [&s](sqlite3_stmt* stmt) {
        sqlite3_bind_int(stmt, bindColumns(stmt, s, true), s.id);
    });
    closeDb();
    return ok;
}

bool CSessListDb::updateSessionSummary(int id, const SessSummary_S& summary)
{
    if (!openDb())
        return false;
    const CString totalTime = formatSessTotalTime(summary.duration);
    const CString bestLapText = formatSessBestLapTime(summary.bestLapTime);
    const bool ok =
        runWrite("updateSessionSummary",
                 "UPDATE SessList SET strTotalTime=?, duration=?, distance=?, maxSpd=?, maxSpdLapNo=?, "
                 "laps=?, bestLapNo=?, bestLapTime=?, strBestLapTime=?, centerLat=?, centerLon=? "
                 "WHERE id=?;",
                 [&](sqlite3_stmt* stmt) {
                     bindText(stmt, 1, totalTime);
                     sqlite3_bind_double(stmt, 2, summary.duration);
                     sqlite3_bind_double(stmt, 3, summary.distance);
                     sqlite3_bind_double(stmt, 4, summary.maxSpd);
                     sqlite3_bind_int(stmt, 5, summary.maxSpdLapNo);
                     sqlite3_bind_int(stmt, 6, summary.laps);
                     sqlite3_bind_int(stmt, 7, summary.bestLapNo);
                     sqlite3_bind_double(stmt, 8, summary.bestLapTime);
                     bindText(stmt, 9, bestLapText);
                     sqlite3_bind_double(stmt, 10, summary.centerLat);
                     sqlite3_bind_double(stmt, 11, summary.centerLon);
                     sqlite3_bind_int(stmt, 12, id);
                 });
    // Only what the file now holds is shown in the current session.
    if (ok)
    {
        onGuiThread([this, id, summary, totalTime, bestLapText]() {
            SessList_S* cur = curSession.get();
            if (!cur || cur->id != id)
                return;
            cur->strTotalTime = totalTime;
            cur->duration = summary.duration;
            cur->distance = summary.distance;
            cur->maxSpd = summary.maxSpd;
            cur->maxSpdLapNo = summary.maxSpdLapNo;
            cur->laps = summary.laps;
            cur->bestLapNo = summary.bestLapNo;
            cur->bestLapTime = summary.bestLapTime;
            cur->strBestLapTime = bestLapText;
            cur->centerLat = summary.centerLat;
            cur->centerLon = summary.centerLon;
        });
    }
    closeDb();
    return ok;
}

bool CSessListDb::updateBestLap(int id, const BestLapInfo_S& info)
{
    if (id <= 0 || !openDb())
        return false;
    const CString bestLapText = formatSessBestLapTime(info.bestLapTime);
    const bool ok = runWrite("updateBestLap",
                             "UPDATE SessList SET maxSpd=?, maxSpdLapNo=?, bestLapNo=?, bestLapTime=?, "
                             "strBestLapTime=? WHERE id=?;",
                             [&](sqlite3_stmt* stmt) {
                                 sqlite3_bind_double(stmt, 1, info.maxSpd);
                                 sqlite3_bind_int(stmt, 2, info.maxSpdLapNo);
                                 sqlite3_bind_int(stmt, 3, info.bestLapNo);
                                 sqlite3_bind_double(stmt, 4, info.bestLapTime);
                                 bindText(stmt, 5, bestLapText);
                                 sqlite3_bind_int(stmt, 6, id);
                             });
    if (ok)
    {
        onGuiThread([this, id, info, bestLapText]() {
            SessList_S* cur = curSession.get();
            if (!cur || cur->id != id)
                return;
            cur->maxSpd = info.maxSpd;
            cur->maxSpdLapNo = info.maxSpdLapNo;
            cur->bestLapNo = info.bestLapNo;
            cur->bestLapTime = info.bestLapTime;
            cur->strBestLapTime = bestLapText;
        });
    }
    closeDb();
    return ok;
}

void CSessListDb::queryOne(const char* where, const char* sql, SessList_S& session)
{
    if (!openDb())
        return;
    if (sqlite3_stmt* stmt = prepare(where, sql))
    {
        if (sqlite3_step(stmt) == SQLITE_ROW)
            readRow(stmt, session);
        sqlite3_finalize(stmt);
    }
    closeDb();
}

void CSessListDb::queryLastSession(SessList_S& session)
{
    queryOne("queryLastSession", "SELECT * FROM SessList ORDER BY id DESC LIMIT 1;", session);
}

void CSessListDb::queryLatestSession(SessList_S& session)
{
    queryOne("queryLatestSession", "SELECT * FROM SessList ORDER BY startTime DESC LIMIT 1;", session);
}

void CSessListDb::setGuiPoster(std::function<void(std::function<void()>)> post)
{
    std::lock_guard<std::mutex> lock(posterMutex);
    guiPoster = std::move(post);
    guiThread = std::this_thread::get_id();
}

void CSessListDb::onGuiThread(std::function<void()> task)
{
    std::function<void(std::function<void()>)> post;
    {
        std::lock_guard<std::mutex> lock(posterMutex);
        if (guiPoster && std::this_thread::get_id() != guiThread)
            post = guiPoster;
    }
    if (post)
        post(std::move(task));
    else
        task();
}
