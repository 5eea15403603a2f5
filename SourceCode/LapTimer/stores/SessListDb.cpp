/*
 * Keeps the session list in one SQLite file and guards access to it. An operation opens the file
 * for its own duration; openings are counted for the owning thread, so methods can call each other
 * while other threads wait. Reads copy rows by column position into records the caller provides,
 * and writes run in a transaction whose failure is logged and kept in lastWriteError. Beside the
 * table stands the current session's record in memory, which some writers bring up to date
 * together with its row. initPath must have found the file readable before anything can be opened.
 */
#include "SessListDb.h"

#include "DamagedStore.h"
#include "DebugLog.h"
#include "GuiServices.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "StorePath.h"
#include "StoreStmt.h"
#include "StoreWriteFault.h"
#include "WayPoint.h"
#include "zqFileSys.h"

#include "Platform/ExclusiveFile.h"
#include "Platform/Utf.h"
#include "Platform/sqlite/SqliteStmt.h"
#include "Platform/sqlite/SqliteWriteTxn.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Leaves out id, which SQLite assigns, and respCode, which takes its column default of -1. The 37
// placeholders stand in the order in which bindColumns binds them, so a change here needs the same
// change there.
const char* const kInsertSql =
    "INSERT INTO SessList(gid,uid,devModel,mark,markName,userName,raceType,mapId,dragType,sName,unit,"
    "timezone,centerLat,centerLon,diffLat,diffLon,startDateTime,startTime,strTotalTime,duration,distance,"
    "maxSpd,maxSpdLapNo,laps,bestLapNo,strBestLapTime,bestLapTime,videoNum,folderName,desc,carWeight,"
    "racerWeight,comp1,comp2,driver,minValidLapTime,nHz) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

// Has respCode between markName and userName, unlike the insert, and the row's id as the 39th and
// last placeholder. The order is that of bindColumns called with withRespCode true.
const char* const kUpdateSql =
    "UPDATE SessList SET gid=?,uid=?,devModel=?,mark=?,markName=?,respCode=?,userName=?,raceType=?,mapId=?,"
    "dragType=?,sName=?,unit=?,timezone=?,centerLat=?,centerLon=?,diffLat=?,diffLon=?,startDateTime=?,"
    "startTime=?,strTotalTime=?,duration=?,distance=?,maxSpd=?,maxSpdLapNo=?,laps=?,bestLapNo=?,"
    "strBestLapTime=?,bestLapTime=?,videoNum=?,folderName=?,desc=?,carWeight=?,racerWeight=?,comp1=?,"
    "comp2=?,driver=?,minValidLapTime=?,nHz=? WHERE id=?;";
} // namespace

// Relies on the four circuit kinds being the consecutive values 0 to 3, as the queries with
// BETWEEN 0 AND 3 do. A null session is not a circuit session.
bool isCircuitSession(const SessList_S* session)
{
    return session && session->raceType >= RACE_ENDURANCE && session->raceType <= RACE_CIRCUIT_OTHER;
}

// The local static is built on the first call, and the language makes other threads wait until
// that is done. The first call therefore also bears the file work of initPath.
CSessListDb* CSessListDb::getInstance()
{
    static CSessListDb instance;
    return &instance;
}

void CSessListDb::logLine(const char* where, const char* message)
{
    CString line;
    line.Format(L"[CSessListDb::%s] err: %s\n", CString(where).GetString(), CString(message).GetString());
    writeDebugLog(line);
}

CSessListDb::CSessListDb()
{
    initPath();
}

CSessListDb::~CSessListDb() = default;

// Works in three stages: settle the path and look at the file under the mutex, make or complete
// the table in an open scope, then check the ids against the session files. It sets the path and
// the read fault afresh, so it can run again on a living object.
void CSessListDb::initPath()
{
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    {
        // An operation of another thread finishes on the file it began with.
        std::unique_lock<std::mutex> lock(ownerMutex);
        const std::thread::id me = std::this_thread::get_id();
        // The calling thread may itself hold the database open. Without the owner test it would
        // wait here for its own release.
        ownerFree.wait(lock, [&]() { return openDepth == 0 || owner == me; });
        // No workspace yet: the path stays empty, and a relative or root-level database would
        // lose the sessions.
        path = sessionListDbPath(workspace);
        if (!path.IsEmpty())
            createFolder(sessionsFolderOf(workspace));
        const StoreLook_S look = path.IsEmpty() ? StoreLook_S() : lookAtStoreFile(path, "SessList", true);
        // acquire checks this result and refuses to open while it is a fault, so one unreadable
        // look blocks later operations until initPath runs again.
        readFailure = look.fault;
        readErrno = look.err;
        if (readFailure != faultNone)
        {
            // Nothing touches the file: no table made, no column added.
            logLine("initPath", plat::wideToUtf8(L"the list cannot be read: " + look.words.str()).c_str());
            return;
        }
    }
    // The mutex was given up at the end of the block above. Opening locks the same mutex, which is
    // not recursive, so holding it any longer would block this thread on itself.
    bool opened = false;
    {
        COpenScope scope(*this);
        // A table created just now already has the late columns, so initDb is called only when the
        // table was there before or could not be created.
        opened = static_cast<bool>(scope);
        // A table that is there may be older than this program: it gains the late columns.
        if (scope && (CStoreStmt::tableExists(db.get(), "SessList") || !exec(kSessListCreateSql)))
            initDb();
    }
    // A list made anew beside the files of one that was lost, or an older copy put back: a new
    // session given the id of a file that is there would write into it.
    if (opened)
        continueIdsAboveFiles(false);
}

// Makes the calling thread the owner of the one shared connection, or deepens its ownership. Each
// call that returns true needs one release on the same thread; a call that returns false has taken
// nothing and needs none.
bool CSessListDb::acquire()
{
    std::unique_lock<std::mutex> lock(ownerMutex);
    const std::thread::id me = std::this_thread::get_id();
    if (openDepth > 0 && owner == me)
    {
        // A nested opening shares the connection already open, and with it a transaction that may
        // be running. Waiting here instead would deadlock the thread on itself.
        ++openDepth;
        return true;
    }
    ownerFree.wait(lock, [this]() { return openDepth == 0; });
    // Path and read fault are tested after the wait, because initPath on another thread may have
    // changed them in the meantime.
    if (path.IsEmpty())
    {
        logLine("openDb", "no workspace folder");
        return false;
    }
    if (readFailure != faultNone)
    {
        logLine("openDb", "the list file could not be read");
        return false;
    }
    // New files keep their texts as UTF-16, as the file has always been written.
    if (!db.open(path.str(), CSqliteDb::modeCreate, CSqliteDb::flagUtf16))
    {
        logLine("openDb", db.errorTextA().c_str());
        return false;
    }
    // Ownership is recorded after the open has succeeded. A failed open leaves the depth at 0, so
    // the next thread can try.
    owner = me;
    openDepth = 1;
    return true;
}

// Undoes one acquire. With three nested openings the first two calls merely lower the depth from 3
// to 1, and the third closes the connection and lets the other threads in.
void CSessListDb::release()
{
    {
        std::lock_guard<std::mutex> lock(ownerMutex);
        // A close without its open, or from another thread, has nothing of its own to end.
        if (openDepth == 0 || owner != std::this_thread::get_id())
            return;
        if (--openDepth > 0)
            return;
        // Closed while the mutex is still held, so no other thread can start opening the same
        // connection object before this has finished.
        if (!db.close())
            logLine("closeDb", db.errorTextA().c_str());
        owner = std::thread::id();
    }
    // Notified after the mutex is released, so a woken thread can lock it at once. All waiters
    // wake and test their condition again; one of them becomes the owner and the rest go back to
    // waiting.
    ownerFree.notify_all();
}

// True for the damaged fault alone. Any other reason why the file cannot be read gives false here
// and shows through readFault.
bool CSessListDb::isDamaged() const
{
    return readFault() == faultDamaged;
}

WriteFault_E CSessListDb::readFault() const
{
    std::lock_guard<std::mutex> lock(ownerMutex);
    return readFailure;
}

// Fault and errno are read under one lock, so both come from the same look at the file even if
// initPath runs on another thread. The text is empty while the list is readable.
CString CSessListDb::unreadableReason() const
{
    std::lock_guard<std::mutex> lock(ownerMutex);
    return readFailure == faultNone ? CString() : readFailureReason(readFailure, readErrno);
}

// Returns a copy made under the lock, since initPath may assign a new path at any moment.
CString CSessListDb::listPath() const
{
    std::lock_guard<std::mutex> lock(ownerMutex);
    return path;
}

void CSessListDb::setClock(std::function<std::time_t()> wallClock)
{
    std::lock_guard<std::mutex> lock(ownerMutex);
    clock = std::move(wallClock);
}

// Lets a caller hold the file open over several operations, which then nest inside this opening.
// Until the matching closeDb on the same thread, the other threads wait.
bool CSessListDb::openDb()
{
    return acquire();
}

void CSessListDb::closeDb()
{
    release();
}

// Expects the database to be open and logs nothing on failure; the callers judge the result.
bool CSessListDb::exec(const char* sql)
{
    return db.exec(sql);
}

// Expects the database to be open. A failure is logged under the name of the calling method, so
// callers just skip their work when this returns false.
bool CSessListDb::prepare(CSqliteStmt& stmt, const char* where, const char* sql)
{
    if (stmt.prepare(db.get(), sql))
        return true;
    logLine(where, db.errorTextA().c_str());
    return false;
}

// Walks SQLite's description of the table, in which result column 1 holds the column's name. The
// comparison is case-sensitive, and a table that cannot be described gives false.
bool CSessListDb::columnExists(const CString& name)
{
    CSqliteStmt stmt(db.get(), "PRAGMA table_info(SessList)");
    std::wstring column;
    while (stmt.stepRow())
    {
        stmt.columnText(1, column);
        if (column == name.str())
            return true;
    }
    return false;
}

// Brings an older table up to the current columns. ALTER TABLE appends at the end, so the order
// driver, minValidLapTime, nHz must stay as it is: it matches the end of the CREATE statement, and
// readRow reads by position. A column that exists is skipped, which makes repeated runs harmless.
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
                // Runs after the copy into driver has succeeded, because it overwrites the names
                // that were copied. Rows with a gid above 0 keep their userName.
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
        // The default also applies to the rows already in the table, so older sessions read as 10.
        const bool ok = exec("ALTER TABLE SessList ADD COLUMN nHz INTEGER DEFAULT 10;");
        CString line;
        line.Format(L"[CSessListDb::initDb] add column 'nHz' ... [%s]\n\n", ok ? L"success" : L"fail");
        writeDebugLog(line);
    }
}

// Reads the 39 columns of a SELECT * row in table order; each helper call moves on by one column.
// A skipped or swapped line would shift every field after it, so a new column belongs at the end
// of the table, of the record and of this list. Queries that select single columns cannot use it.
void CSessListDb::readRow(const CSqliteStmt& stmt, SessList_S& s)
{
    int col = 0;
    const auto i32 = [&]() { return stmt.columnInt(col++); };
    const auto dbl = [&]() { return stmt.columnDouble(col++); };
    // Straight into the record's own string: a record read again keeps its storage.
    const auto text = [&](CString& out) { stmt.columnText(col++, out.str()); };
    s.id = i32();
    s.gid = i32();
    s.uid = i32();
    s.devModel = i32();
    s.mark = i32();
    text(s.markName);
    s.respCode = i32();
    text(s.userName);
    s.raceType = i32();
    s.mapId = i32();
    s.dragType = i32();
    text(s.sName);
    s.unit = i32();
    s.timezone = i32();
    s.centerLat = dbl();
    s.centerLon = dbl();
    s.diffLat = dbl();
    s.diffLon = dbl();
    text(s.startDateTime);
    s.startTime = i32();
    text(s.strTotalTime);
    s.duration = dbl();
    s.distance = dbl();
    s.maxSpd = dbl();
    s.maxSpdLapNo = i32();
    s.laps = i32();
    s.bestLapNo = i32();
    text(s.strBestLapTime);
    s.bestLapTime = dbl();
    s.videoNum = i32();
    text(s.folderName);
    text(s.desc);
    s.carWeight = dbl();
    s.racerWeight = dbl();
    s.comp1 = i32();
    s.comp2 = i32();
    text(s.driver);
    s.minValidLapTime = i32();
    s.nHz = i32();
}

// Binds the record's fields except id in the order shared by kInsertSql and kUpdateSql, and
// returns the next free index. That is 38 for the insert and, with respCode, 39 for the update,
// where the caller binds the id.
int CSessListDb::bindColumns(CSqliteStmt& stmt, const SessList_S& s, bool withRespCode)
{
    int i = 1;
    stmt.bindInt(i++, s.gid);
    stmt.bindInt(i++, s.uid);
    stmt.bindInt(i++, s.devModel);
    stmt.bindInt(i++, s.mark);
    stmt.bindText(i++, s.markName.str());
    // Only the update names respCode. Binding it for the insert would push every later value one
    // column too far.
    if (withRespCode)
        stmt.bindInt(i++, s.respCode);
    stmt.bindText(i++, s.userName.str());
    stmt.bindInt(i++, s.raceType);
    stmt.bindInt(i++, s.mapId);
    stmt.bindInt(i++, s.dragType);
    stmt.bindText(i++, s.sName.str());
    stmt.bindInt(i++, s.unit);
    stmt.bindInt(i++, s.timezone);
    stmt.bindDouble(i++, s.centerLat);
    stmt.bindDouble(i++, s.centerLon);
    stmt.bindDouble(i++, s.diffLat);
    stmt.bindDouble(i++, s.diffLon);
    stmt.bindText(i++, s.startDateTime.str());
    stmt.bindInt(i++, s.startTime);
    stmt.bindText(i++, s.strTotalTime.str());
    stmt.bindDouble(i++, s.duration);
    stmt.bindDouble(i++, s.distance);
    stmt.bindDouble(i++, s.maxSpd);
    stmt.bindInt(i++, s.maxSpdLapNo);
    stmt.bindInt(i++, s.laps);
    stmt.bindInt(i++, s.bestLapNo);
    stmt.bindText(i++, s.strBestLapTime.str());
    stmt.bindDouble(i++, s.bestLapTime);
    stmt.bindInt(i++, s.videoNum);
    stmt.bindText(i++, s.folderName.str());
    stmt.bindText(i++, s.desc.str());
    stmt.bindDouble(i++, s.carWeight);
    stmt.bindDouble(i++, s.racerWeight);
    stmt.bindInt(i++, s.comp1);
    stmt.bindInt(i++, s.comp2);
    stmt.bindText(i++, s.driver.str());
    stmt.bindInt(i++, s.minValidLapTime);
    stmt.bindInt(i++, s.nHz);
    return i;
}

// Returns 0 for an empty list and also when the list cannot be opened or queried, so 0 alone does
// not prove that there are no sessions.
int CSessListDb::countAllSessions()
{
    COpenScope scope(*this);
    if (!scope)
        return 0;
    int count = 0;
    if (CSqliteStmt stmt; prepare(stmt, "countAllSessions", "SELECT COUNT(*) AS cnt FROM SessList;"))
    {
        while (stmt.stepRow())
            count = stmt.columnInt(0);
    }
    return count;
}

// Fills at most maxCount records in rising id order and leaves those beyond the last row
// untouched. The number of rows read is not returned, so a caller who needs it must count or
// inspect the records.
void CSessListDb::queryAllSessions(SessList_S* sessions, int maxCount)
{
    if (maxCount <= 0 || !sessions)
        return;
    COpenScope scope(*this);
    if (!scope)
        return;
    if (CSqliteStmt stmt; prepare(stmt, "queryAllSessions", "SELECT * FROM SessList ORDER BY id ASC;"))
    {
        // Every field is overwritten, so reading in place equals assigning a fresh record.
        for (int n = 0; n < maxCount && stmt.stepRow(); ++n)
            readRow(stmt, sessions[n]);
    }
}

// Leaves the record unchanged when no row has the id or the list cannot be opened. Callers in this
// class pass a fresh record, whose id stays 0 in that case, and compare it with the id they asked
// for.
void CSessListDb::querySessionById(int id, SessList_S* session)
{
    if (!session)
        return;
    COpenScope scope(*this);
    if (!scope)
        return;
    if (CSqliteStmt stmt; prepare(stmt, "querySessionById", "SELECT * FROM SessList WHERE id=?;"))
    {
        stmt.bindInt(1, id);
        while (stmt.stepRow())
            readRow(stmt, *session);
    }
}

// The record stays owned by this object. The pointer is null while no session is selected and ends
// when the selection is cleared.
SessList_S* CSessListDb::getCurSession()
{
    return curSession.get();
}

// Selects a session by loading its row into the record kept in memory. An id of 0 or less clears
// the selection and destroys the record, which ends every pointer handed out before. The
// comparison data is dropped in either case, as it belonged to the earlier selection.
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

// Hands out pointers to data this object keeps owning; they end with clearCompareInfos, which each
// setCurSession calls. An empty slot gives null, and a caller may pass null for a slot it does not
// need.
void CSessListDb::getCompareInfos(CompareSessInfo_S** info1, CompareSessInfo_S** info2)
{
    if (info1)
        *info1 = comp1Info.get();
    if (info2)
        *info2 = comp2Info.get();
}

// Stores a copy in the slot whose session id matches the current session's comp1 or comp2. Data
// for a session in neither slot is ignored, so a result that arrives after the choice has changed
// does no harm.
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

// A missing row leaves the fresh record's raceType at 0, which is not a drag session, so the
// answer is false.
bool CSessListDb::isDragSession(int id)
{
    if (id < 1)
        return false;
    SessList_S row;
    querySessionById(id, &row);
    return row.raceType == RACE_DRAG;
}

// An id of 0 or less leaves the caller's values as they were, while an id without a row sets both
// to 0 from the fresh record.
void CSessListDb::getSessionTraceShift(int id, double& diffLat, double& diffLon)
{
    if (id <= 0)
        return;
    SessList_S row;
    querySessionById(id, &row);
    diffLat = row.diffLat;
    diffLon = row.diffLon;
}

// Returns true when the stored row holds no shift any more, whether it was cleared now, had none,
// or no longer exists.
bool CSessListDb::clearSessionTraceShift(int id)
{
    if (id <= 0)
        return false;
    SessList_S row;
    querySessionById(id, &row);
    // A session removed since has no trace left to shift.
    if (row.id != id)
        return true;
    // A row without a shift is not written again. Otherwise the whole row goes back through
    // updateSession with just these two fields changed.
    if (row.diffLat != 0 || row.diffLon != 0)
    {
        row.diffLat = 0;
        row.diffLon = 0;
        if (!updateSession(&row))
            return false;
    }
    // The record in memory follows after the file has been changed; a failed write has returned
    // above and leaves it alone.
    if (SessList_S* current = getCurSession(); current && current->id == id)
    {
        current->diffLat = 0;
        current->diffLon = 0;
    }
    return true;
}

// Without a valid id the answer is 10, the same value as the column's default.
int CSessListDb::getSessionNHz(int id)
{
    if (id <= 0)
        return 10;
    SessList_S row;
    querySessionById(id, &row);
    return row.nHz;
}

// Tells whether a recording is already in the list. The coordinates are compared exactly, so the
// caller must pass the very values that were stored. When import marks exist, rows still pending
// are left out; the table is checked for first, as a query naming a missing table could not be
// prepared.
bool CSessListDb::existsSessionAtStartTime(int startTime, double centerLat, double centerLon)
{
    COpenScope scope(*this);
    if (!scope)
        return false;
    // A log without a position (0, 0) is matched by its start time alone.
    const bool byTimeOnly = centerLat == 0 || centerLon == 0;
    std::string sql = byTimeOnly
                          ? "SELECT COUNT(*) AS cnt FROM SessList WHERE startTime=?"
                          : "SELECT COUNT(*) AS cnt FROM SessList WHERE startTime=? AND centerLat=? AND "
                            "centerLon=?";
    // A row left without its points must not keep the run that can fill it out.
    if (hasImportMarks())
        sql += " AND id NOT IN (SELECT sessId FROM ImportPending)";
    sql += ";";
    bool exists = false;
    if (CSqliteStmt stmt; prepare(stmt, "existsSessionAtStartTime", sql.c_str()))
    {
        // The start time is parameter 1 in both forms of the query, while 2 and 3 exist only in
        // the form with a position.
        stmt.bindInt(1, startTime);
        if (!byTimeOnly)
        {
            stmt.bindDouble(2, centerLat);
            stmt.bindDouble(3, centerLon);
        }
        while (stmt.stepRow())
            exists = stmt.columnInt(0) > 0;
    }
    return exists;
}

// Tests whether the transaction really began. If not, the cause is logged and noted here, and the
// caller has nothing to roll back.
bool CSessListDb::began(const char* where, const CSqliteWriteTxn& txn)
{
    if (txn.isActive())
        return true;
    logLine(where, db.errorTextA().c_str());
    noteWriteFailure(sqlite3_errcode(db.get()));
    return false;
}

// Expects the database to be open still, since the cause is worked out from the connection as well
// as from the code.
void CSessListDb::noteWriteFailure(int sqliteCode)
{
    lastWriteError = storeWriteCause(db.get(), sqliteCode);
}

// Reads the error text and code before the rollback, because the rollback is a statement of its
// own and would replace the connection's last error.
void CSessListDb::failWrite(const char* where, CSqliteWriteTxn& txn)
{
    logLine(where, db.errorTextA().c_str());
    noteWriteFailure(sqlite3_errcode(db.get()));
    txn.rollback();
}

// The one place in these write helpers where lastWriteError returns to 0. A failed commit takes
// its text and code from the transaction object, which kept them, and not from the connection.
bool CSessListDb::commit(const char* where, CSqliteWriteTxn& txn)
{
    if (txn.commit())
    {
        lastWriteError = 0;
        return true;
    }
    logLine(where, txn.commitError().c_str());
    noteWriteFailure(txn.commitErrorCode());
    return false;
}

// Runs one changing statement in a transaction of its own; the database must be open. True means
// that the statement ran and was committed, not that a row matched: an UPDATE for an id that does
// not exist succeeds as well.
bool CSessListDb::runWrite(const char* where, const char* sql, const std::function<void(CSqliteStmt&)>& bind)
{
    CSqliteStmt stmt;
    if (!prepare(stmt, where, sql))
        return false;
    CSqliteWriteTxn txn(db);
    if (!began(where, txn))
        return false;
    bind(stmt);
    if (!stmt.stepDone())
    {
        failWrite(where, txn);
        return false;
    }
    // Ends the statement first, so that it is no longer in progress on the connection when the
    // transaction commits.
    stmt.reset();
    return commit(where, txn);
}

// Kind -1 stands for no import mark, and the null pointer says that the error code is not wanted.
int CSessListDb::insertSession(SessList_S& session)
{
    return insertRow("insertSession", session, -1, nullptr);
}

// Adds the session and, for a markKind of 0 or more, a row in ImportPending naming it. Both are in
// one transaction, so neither can be stored without the other. Returns the new id or 0, with the
// SQLite code in error when asked for. The caller's record gets its startDateTime text but not the
// new id.
int CSessListDb::insertRow(const char* where, SessList_S& session, int markKind, int* error)
{
    // Stands as the result if the scope below does not open; every later path sets its own code.
    int code = SQLITE_CANTOPEN;
    int newId = 0;
    COpenScope scope(*this);
    if (scope)
    {
        session.startDateTime = formatSessStartDateTime(session.startTime, session.timezone);
        CSqliteWriteTxn txn(db);
        // The marks' table comes with the first import that needs it.
        const bool marked = markKind >= 0;
        if (!began(where, txn) || (marked && !makeImportMarks()))
        {
            // Taken before failWrite, whose rollback would change the connection's error state. If
            // the transaction did not begin, began has already logged the cause and there is
            // nothing to undo.
            code = db.errorCode();
            if (txn.isActive())
                failWrite(where, txn);
        }
        else if (CSqliteStmt stmt; prepare(stmt, where, kInsertSql))
        {
            bindColumns(stmt, session, false);
            bool ok = stmt.stepDone();
            // This connection's own insert, whatever other threads or connections added since.
            const int64_t rowId = db.lastInsertRowid();
            stmt.reset();
            // Row ids are 64 bits wide in SQLite, but sessions carry theirs in 32. A larger one is
            // treated as a failure and rolled back instead of being cut to a wrong id.
            ok = ok && rowId <= INT32_MAX;
            if (ok && marked)
            {
                CSqliteStmt mark;
                ok = prepare(mark, where, "INSERT INTO ImportPending(sessId,kind) VALUES(?,?);");
                ok = ok && mark.bindInt(1, static_cast<int>(rowId)).bindInt(2, markKind).stepDone();
            }
            if (!ok)
            {
                code = db.errorCode();
                failWrite(where, txn);
            }
            else if (commit(where, txn))
            {
                // The id is handed out after the commit has succeeded, so a caller cannot get the
                // id of a row that was rolled back.
                newId = static_cast<int>(rowId);
                code = 0;
            }
            else
            {
                code = txn.commitErrorCode();
            }
        }
        else
        {
            code = db.errorCode();
        }
    }
    if (error)
        *error = code;
    return newId;
}

// Writes a batch with one prepared statement in one transaction. Unlike insertRow it stores
// startDateTime as the records carry it, so the caller must have filled it. A null list counts as
// empty, and an empty batch commits and returns true.
bool CSessListDb::insertSessions(const SessList_S* sessions, int count)
{
    if (!sessions)
        count = 0;
    COpenScope scope(*this);
    if (!scope)
        return false;
    bool ok = false;
    if (CSqliteStmt stmt; prepare(stmt, "insertSessions", kInsertSql))
    {
        CSqliteWriteTxn txn(db);
        ok = began("insertSessions", txn);
        for (int n = 0; ok && n < count; ++n)
        {
            // Entries the caller never filled carry gid -1.
            if (sessions[n].gid < 0)
                continue;
            // A statement that has been stepped takes no new values until it is reset. Clearing
            // the bindings as well keeps values of the previous session out of this row.
            stmt.reset();
            stmt.clearBindings();
            bindColumns(stmt, sessions[n], false);
            ok = stmt.stepDone();
        }
        // All or none: a batch cut short would leave the conversion unable to tell what is stored.
        stmt.reset();
        if (!ok)
        {
            // When the transaction never began, began has already reported it and no rollback is
            // due.
            if (txn.isActive())
                failWrite("insertSessions", txn);
        }
        else
        {
            ok = commit("insertSessions", txn);
        }
    }
    return ok;
}

// Writes every column from the record, respCode included. A change another writer made to the row
// since the record was read is therefore overwritten; use the methods for single fields where that
// matters.
bool CSessListDb::updateSession(const SessList_S* session)
{
    if (!session)
        return false;
    COpenScope scope(*this);
    if (!scope)
        return false;
    const SessList_S& s = *session;
    // bindColumns returns 39 here, which is the placeholder of WHERE id=?.
    const bool ok = runWrite("updateSession", kUpdateSql,
                             [&s](CSqliteStmt& stmt) { stmt.bindInt(bindColumns(stmt, s, true), s.id); });
    return ok;
}

// Stores the results of an analysis and forms the two time texts from the same numbers, so that
// text and value agree in the row. Columns a user edits, such as driver or desc, are not touched.
bool CSessListDb::updateSessionSummary(int id, const SessSummary_S& summary)
{
    COpenScope scope(*this);
    if (!scope)
        return false;
    const CString totalTime = formatSessTotalTime(summary.duration);
    const CString bestLapText = formatSessBestLapTime(summary.bestLapTime);
    const bool ok =
        runWrite("updateSessionSummary",
                 "UPDATE SessList SET strTotalTime=?, duration=?, distance=?, maxSpd=?, maxSpdLapNo=?, "
                 "laps=?, bestLapNo=?, bestLapTime=?, strBestLapTime=?, centerLat=?, centerLon=? "
                 "WHERE id=?;",
                 [&](CSqliteStmt& stmt) {
                     stmt.bindText(1, totalTime.str());
                     stmt.bindDouble(2, summary.duration);
                     stmt.bindDouble(3, summary.distance);
                     stmt.bindDouble(4, summary.maxSpd);
                     stmt.bindInt(5, summary.maxSpdLapNo);
                     stmt.bindInt(6, summary.laps);
                     stmt.bindInt(7, summary.bestLapNo);
                     stmt.bindDouble(8, summary.bestLapTime);
                     stmt.bindText(9, bestLapText.str());
                     stmt.bindDouble(10, summary.centerLat);
                     stmt.bindDouble(11, summary.centerLon);
                     stmt.bindInt(12, id);
                 });
    // Only what the file now holds is shown in the current session.
    if (ok)
    {
        // The record in memory is changed through the GUI services, since views read it. The
        // values are captured by copy and do not depend on this call's locals. The selection is
        // tested inside the callback because it may have changed by the time it runs.
        guiServices().callOnGui([this, id, summary, totalTime, bestLapText]() {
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
    return ok;
}

// A smaller form of updateSessionSummary: best lap and top speed change, while duration, distance,
// lap count and centre stay as stored.
bool CSessListDb::updateBestLap(int id, const BestLapInfo_S& info)
{
    if (id <= 0)
        return false;
    COpenScope scope(*this);
    if (!scope)
        return false;
    const CString bestLapText = formatSessBestLapTime(info.bestLapTime);
    const bool ok = runWrite("updateBestLap",
                             "UPDATE SessList SET maxSpd=?, maxSpdLapNo=?, bestLapNo=?, bestLapTime=?, "
                             "strBestLapTime=? WHERE id=?;",
                             [&](CSqliteStmt& stmt) {
                                 stmt.bindDouble(1, info.maxSpd);
                                 stmt.bindInt(2, info.maxSpdLapNo);
                                 stmt.bindInt(3, info.bestLapNo);
                                 stmt.bindDouble(4, info.bestLapTime);
                                 stmt.bindText(5, bestLapText.str());
                                 stmt.bindInt(6, id);
                             });
    if (ok)
    {
        // Follows the same rule as in updateSessionSummary: copies are captured, and the id is
        // compared when the callback runs, so another session selected meanwhile is left alone.
        guiServices().callOnGui([this, id, info, bestLapText]() {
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
    return ok;
}

// Reads the first row of a query without parameters. The record keeps its content when there is no
// row or the list cannot be opened.
void CSessListDb::queryOne(const char* where, const char* sql, SessList_S& session)
{
    COpenScope scope(*this);
    if (!scope)
        return;
    if (CSqliteStmt stmt; prepare(stmt, where, sql))
    {
        if (stmt.stepRow())
            readRow(stmt, session);
    }
}

// The highest id marks the row added last. That need not be the newest recording: an old log
// imported today is last here but not in queryLatestSession.
void CSessListDb::queryLastSession(SessList_S& session)
{
    queryOne("queryLastSession", "SELECT * FROM SessList ORDER BY id DESC LIMIT 1;", session);
}

// Goes by the recording's start time, whatever the order in which the sessions were added.
void CSessListDb::queryLatestSession(SessList_S& session)
{
    queryOne("queryLatestSession", "SELECT * FROM SessList ORDER BY startTime DESC LIMIT 1;", session);
}

// ---- Deleting sessions ----

bool CSessListDb::deleteSession(int id)
{
    if (id <= 0)
        return false;
    COpenScope scope(*this);
    if (!scope)
        return false;
    const bool deleted = runWrite("deleteSession", "DELETE FROM SessList WHERE id=?;",
                                  [id](CSqliteStmt& stmt) { stmt.bindInt(1, id); });
    // Gives up this method's hold on the database before the files are removed, so that slow file
    // work does not keep other threads waiting.
    scope.close();
    // While the row is still listed its files stay: removing them would lose the session.
    if (!deleted)
        return false;
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    if (!workspace.IsEmpty())
    {
        // A file that is missing or cannot go is left as it is; the session is gone from the list.
        deleteFileW(sessDbPath(workspace, id));
        deleteFileW(sanaDbPath(workspace, id));
    }
    // Clears what other sessions still say about the deleted one. Its outcome does not change the
    // result, because the session itself is already gone.
    removeCompareRefs(id);
    return true;
}

// Collects the rows that name the session in either comparison slot, then writes their new slots
// in one transaction. Reading and writing use separate openings, so the write opening is skipped
// when nothing refers to the session.
void CSessListDb::removeCompareRefs(int id)
{
    constexpr size_t kMaxRows = 1024;
    struct Refs
    {
        int32_t id;
        int32_t comp1;
        int32_t comp2;
    };
    std::vector<Refs> rows;
    COpenScope scope(*this);
    if (!scope)
        return;
    if (CSqliteStmt stmt;
        prepare(stmt, "removeCompareRefs", "SELECT id, comp1, comp2 FROM SessList WHERE comp1=? OR comp2=?;"))
    {
        stmt.bindInt(1, id);
        stmt.bindInt(2, id);
        while (rows.size() < kMaxRows && stmt.stepRow())
            rows.push_back({stmt.columnInt(0), stmt.columnInt(1), stmt.columnInt(2)});
    }
    scope.close();
    if (rows.empty())
        return;
    COpenScope writeScope(*this);
    if (!writeScope)
        return;
    // Only the two comparison columns are written, so a worker's change to another column of
    // these rows since the read survives.
    {
        CSqliteStmt stmt;
        CSqliteWriteTxn txn(db);
        if (!prepare(stmt, "removeCompareRefs", "UPDATE SessList SET comp1=?, comp2=? WHERE id=?;") ||
            !began("removeCompareRefs", txn))
            return;
        bool ok = true;
        for (const Refs& row : rows)
        {
            // The second comparison moves up when the first goes; a session named in both
            // slots leaves none.
            int comp1 = row.comp1;
            // With 7 deleted, the slots (7, 9) become (9, 0), (9, 7) stay (9, 0) after the loss of
            // the second, and (7, 7) become (0, 0).
            if (comp1 == id)
                comp1 = row.comp2 == id ? 0 : row.comp2;
            stmt.reset();
            stmt.bindInt(1, comp1);
            // The second slot ends empty in every selected row: it either held the deleted session
            // or has just moved up.
            stmt.bindInt(2, 0);
            stmt.bindInt(3, row.id);
            if (!stmt.stepDone())
            {
                ok = false;
                break;
            }
        }
        // Ended before either outcome, so that no statement is in progress when the transaction is
        // committed or rolled back.
        stmt.reset();
        if (ok)
            commit("removeCompareRefs", txn);
        else
            failWrite("removeCompareRefs", txn);
    }
}

// ---- Single-field updates ----

bool CSessListDb::writeOne(const char* where, const char* sql, const std::function<void(CSqliteStmt&)>& bind)
{
    // Gives runWrite the open database it needs. When the caller already holds it open on this
    // thread, this merely nests.
    COpenScope scope(*this);
    if (!scope)
        return false;
    const bool ok = runWrite(where, sql, bind);
    return ok;
}

// Settles which session a call means. A positive id is returned as it is, with *current null, even
// if it is the selected session; the record in memory is then left alone. Otherwise the selected
// session is meant and its record is handed out too. 0 means that there is no target.
int CSessListDb::resolveTarget(int id, SessList_S** current)
{
    *current = nullptr;
    if (id > 0)
        return id;
    SessList_S* cur = curSession.get();
    if (!cur || cur->id < 1)
        return 0;
    *current = cur;
    return cur->id;
}

// Changes the kind of a session and the fields that depend on it, by reading the whole row,
// adjusting it and writing it back. For a data log the duration and distance are taken again from
// the session's first and last points.
bool CSessListDb::changeRaceType(int raceType, int id)
{
    SessList_S* cur = nullptr;
    const int target = resolveTarget(id, &cur);
    if (target == 0)
        return false;
    SessList_S row;
    querySessionById(target, &row);
    // No such row: nothing to write, and no point file is made for it.
    if (row.id != target)
        return false;
    if (raceType == RACE_DATALOG)
    {
        // Both points start zeroed and stay so when the point file is missing or empty. Time span
        // and distance then come out as 0.
        WayPoint_S first{};
        WayPoint_S last{};
        {
            // This constructor opens the points as they are and makes no file, so looking at a
            // session without points leaves nothing behind.
            CSessDb points(target);
            points.queryFirstWayPoint(&first);
            points.queryLastWayPoint(&last);
        }
        // Whole seconds: the milliseconds of the two points take no part.
        const int64_t span = static_cast<int64_t>(last.time) - first.time;
        // A span of 3909 s gives 01:05:09. The hours are padded to two digits here, while
        // formatSessTotalTime would write 1:05:09.
        row.strTotalTime.Format(L"%02d:%02d:%02d", static_cast<int>(span / 3600),
                                static_cast<int>(span % 3600 / 60), static_cast<int>(span % 60));
        row.duration = static_cast<double>(span);
        row.distance = last.distance - first.distance;
        // Track, drag condition, trace shift, lap results and comparisons describe a session with
        // laps or a drag run, so a data log keeps none of them.
        row.mapId = 0;
        row.dragType = -1;
        row.sName.Empty();
        row.diffLat = 0;
        row.diffLon = 0;
        row.maxSpd = 0;
        row.maxSpdLapNo = 0;
        row.laps = 0;
        row.bestLapNo = 0;
        row.bestLapTime = 0;
        row.strBestLapTime = L"00:00.000";
        row.comp1 = 0;
        row.comp2 = 0;
    }
    else if (raceType != RACE_DRAG)
    {
        // A drag session keeps its condition until it is switched fully with changeToDragSession.
        row.dragType = -1;
    }
    row.raceType = raceType;
    const bool ok = updateSession(&row);
    // When the selected session was meant, its record is loaded again from the file, so it shows
    // what is stored whether or not the write succeeded. This also drops the loaded comparison
    // data.
    if (cur && curSession)
        setCurSession(curSession->id);
    return ok;
}

// Sets everything a drag session needs in one statement: the condition and its name and unit go
// in, the track and both comparisons go out. Other columns, among them the lap results, stay as
// they are.
bool CSessListDb::changeToDragSession(int dragType, CString sName, int unit, int id)
{
    SessList_S* cur = nullptr;
    const int target = resolveTarget(id, &cur);
    if (target == 0)
        return false;
    if (cur)
    {
        cur->raceType = RACE_DRAG;
        cur->mapId = 0;
        cur->dragType = dragType;
        cur->sName = sName;
        cur->unit = unit;
        cur->comp1 = 0;
        cur->comp2 = 0;
    }
    return writeOne("changeToDragSession",
                    "UPDATE SessList SET raceType=?, mapId=0, dragType=?, sName=?, unit=?, comp1=0, comp2=0 "
                    "WHERE id=?;",
                    [&](CSqliteStmt& stmt) {
                        stmt.bindInt(1, RACE_DRAG);
                        stmt.bindInt(2, dragType);
                        stmt.bindText(3, sName.str());
                        stmt.bindInt(4, unit);
                        stmt.bindInt(5, target);
                    });
}

// With an id of 0 or less the selected session is changed in memory and in its row; with a
// positive id just the row is written. The other methods for single fields below follow the same
// pattern through resolveTarget.
bool CSessListDb::updateUnit(int unit, int id)
{
    SessList_S* cur = nullptr;
    const int target = resolveTarget(id, &cur);
    if (target == 0)
        return false;
    if (cur)
        cur->unit = unit;
    return writeOne("updateUnit", "UPDATE SessList SET unit=? WHERE id=?;", [&](CSqliteStmt& stmt) {
        stmt.bindInt(1, unit);
        stmt.bindInt(2, target);
    });
}

// The flag is stored as 1 or 0 because the filters test for mark=1. The name is stored as given
// even when the mark is taken away.
bool CSessListDb::updateMark(bool mark, CString markName, int id)
{
    SessList_S* cur = nullptr;
    const int target = resolveTarget(id, &cur);
    if (target == 0)
        return false;
    if (cur)
    {
        cur->mark = mark ? 1 : 0;
        cur->markName = markName;
    }
    return writeOne("updateMark", "UPDATE SessList SET mark=?,markName=? WHERE id=?;",
                    [&](CSqliteStmt& stmt) {
                        stmt.bindInt(1, mark ? 1 : 0);
                        stmt.bindText(2, markName.str());
                        stmt.bindInt(3, target);
                    });
}

// Writes the driver column alone; userName, which names the linked web user, is not affected.
bool CSessListDb::updateDriver(CString driver, int id)
{
    SessList_S* cur = nullptr;
    const int target = resolveTarget(id, &cur);
    if (target == 0)
        return false;
    if (cur)
        cur->driver = driver;
    return writeOne("updateDriver", "UPDATE SessList SET driver=? WHERE id=?;", [&](CSqliteStmt& stmt) {
        stmt.bindText(1, driver.str());
        stmt.bindInt(2, target);
    });
}

bool CSessListDb::updateDesc(CString desc, int id)
{
    SessList_S* cur = nullptr;
    const int target = resolveTarget(id, &cur);
    if (target == 0)
        return false;
    if (cur)
        cur->desc = desc;
    return writeOne("updateDesc", "UPDATE SessList SET desc=? WHERE id=?;", [&](CSqliteStmt& stmt) {
        stmt.bindText(1, desc.str());
        stmt.bindInt(2, target);
    });
}

// Stores the two session ids without checking that they exist or differ. The comparison data
// already loaded is not touched, so callers that change the choice have to clear it with
// clearCompareInfos.
bool CSessListDb::updateCompareSessions(int comp1, int comp2, int id)
{
    SessList_S* cur = nullptr;
    const int target = resolveTarget(id, &cur);
    if (target == 0)
        return false;
    if (cur)
    {
        cur->comp1 = comp1;
        cur->comp2 = comp2;
    }
    return writeOne("updateCompareSessions", "UPDATE SessList SET comp1=?, comp2=? WHERE id=?;",
                    [&](CSqliteStmt& stmt) {
                        stmt.bindInt(1, comp1);
                        stmt.bindInt(2, comp2);
                        stmt.bindInt(3, target);
                    });
}

// Writes both weights together, so a caller changing one must pass the present value of the other.
bool CSessListDb::updateWeights(double carWeight, double racerWeight, int id)
{
    SessList_S* cur = nullptr;
    const int target = resolveTarget(id, &cur);
    if (target == 0)
        return false;
    if (cur)
    {
        cur->carWeight = carWeight;
        cur->racerWeight = racerWeight;
    }
    return writeOne("updateWeights", "UPDATE SessList SET carWeight=?, racerWeight=? WHERE id=?;",
                    [&](CSqliteStmt& stmt) {
                        stmt.bindDouble(1, carWeight);
                        stmt.bindDouble(2, racerWeight);
                        stmt.bindInt(3, target);
                    });
}

bool CSessListDb::updateMinValidLapTime(int minValidLapTime, int id)
{
    SessList_S* cur = nullptr;
    const int target = resolveTarget(id, &cur);
    if (target == 0)
        return false;
    if (cur)
        cur->minValidLapTime = minValidLapTime;
    return writeOne("updateMinValidLapTime", "UPDATE SessList SET minValidLapTime=? WHERE id=?;",
                    [&](CSqliteStmt& stmt) {
                        stmt.bindInt(1, minValidLapTime);
                        stmt.bindInt(2, target);
                    });
}

// Cuts the link to a web user and puts respCode back to the column's default of -1. It needs a
// real id: 0 does not mean the selected session here, and the record in memory is not changed.
bool CSessListDb::resetWebUser(int id)
{
    if (id <= 0)
        return false;
    // '--' as a string literal: a double-quoted one would first be looked up as a column name.
    return writeOne("resetWebUser", "UPDATE SessList SET gid=0,uid=0,userName='--',respCode=-1 WHERE id=?;",
                    [id](CSqliteStmt& stmt) { stmt.bindInt(1, id); });
}

// ---- Filters and lookups ----

namespace
{

// The two heads are joined to the same filter text, so a count and the query for its rows apply
// identical conditions.
constexpr const char* kCountHead = "SELECT COUNT(*) AS cnt FROM SessList";
constexpr const char* kRowsHead = "SELECT * FROM SessList";

// The conditions of the tree's and list's general filters; every value is a bound parameter.
struct GeneralFilter
{
    // When true, the kinds 0 to 3 are meant and raceType is neither put in the text nor bound.
    bool circuit;
    int raceType;
    // 0 or less sets no condition on the track, so it does not select the sessions without one.
    int mapId;
    bool marked;
    CString markName;
    CString search;

    // Adds a condition for each filter that is set. With raceType 6, marked, and search text ab,
    // the result is WHERE raceType=? AND mark=1 AND the three LIKE tests, which takes four
    // parameters: 6 and then %ab% three times.
    std::string sql(const char* head) const
    {
        std::string text = head;
        text += circuit ? " WHERE raceType BETWEEN 0 AND 3" : " WHERE raceType=?";
        if (mapId > 0)
            text += " AND mapId=?";
        if (marked)
            text += " AND mark=1";
        // The name is a condition of its own here, with or without the mark; DragFilter below
        // differs in this.
        if (!markName.IsEmpty())
            text += " AND markName=?";
        if (!search.IsEmpty())
            text += " AND (driver LIKE ? OR userName LIKE ? OR desc LIKE ?)";
        return text + ";";
    }

    // Must repeat the tests of sql() in the same order, since the placeholders have no names. A
    // condition added to one and not to the other would shift the values that follow. The mark is
    // a fixed text and needs no value.
    void bind(CSqliteStmt& stmt) const
    {
        int index = 1;
        if (!circuit)
            stmt.bindInt(index++, raceType);
        if (mapId > 0)
            stmt.bindInt(index++, mapId);
        if (!markName.IsEmpty())
            stmt.bindText(index++, markName.str());
        // The pattern is built here; wildcards inside the user's text keep their LIKE meaning.
        if (!search.IsEmpty())
        {
            const CString pattern = L"%" + search + L"%";
            // One value each for driver, userName and desc.
            for (int n = 0; n < 3; ++n)
                stmt.bindText(index++, pattern.str());
        }
    }
};

// Drag sessions: a mark name counts only together with the mark.
struct DragFilter
{
    CString sName;
    bool marked;
    CString markName;

    std::string sql(const char* head) const
    {
        // The 4 is RACE_DRAG, written into the text, so raceType takes no placeholder and the
        // first value bound is sName or the mark name.
        std::string text = std::string(head) + " WHERE raceType=4";
        if (!sName.IsEmpty())
            text += " AND sName=?";
        if (marked)
        {
            text += " AND mark=1";
            if (!markName.IsEmpty())
                text += " AND markName=?";
        }
        return text + ";";
    }

    void bind(CSqliteStmt& stmt) const
    {
        int index = 1;
        if (!sName.IsEmpty())
            stmt.bindText(index++, sName.str());
        // Both tests are needed, because sql() adds the name inside the branch for marked
        // sessions. Binding it without the mark would address a placeholder that does not exist.
        if (marked && !markName.IsEmpty())
            stmt.bindText(index++, markName.str());
    }
};
} // namespace

// Runs a COUNT query with the caller's values. A list that cannot be opened or a query that cannot
// be prepared counts as 0.
int CSessListDb::countRows(const char* where, const std::string& sql,
                           const std::function<void(CSqliteStmt&)>& bind)
{
    COpenScope scope(*this);
    if (!scope)
        return 0;
    int count = 0;
    if (CSqliteStmt stmt; prepare(stmt, where, sql.c_str()))
    {
        bind(stmt);
        if (stmt.stepRow())
            count = stmt.columnInt(0);
    }
    return count;
}

// Copies matching rows until the array is full or the rows run out. The texts passed in here have
// no ORDER BY, so the order is SQLite's choice, and entries past the last match keep what they
// held.
void CSessListDb::queryRows(const char* where, const std::string& sql,
                            const std::function<void(CSqliteStmt&)>& bind, SessList_S* sessions, int maxCount)
{
    if (!sessions || maxCount <= 0)
        return;
    COpenScope scope(*this);
    if (!scope)
        return;
    if (CSqliteStmt stmt; prepare(stmt, where, sql.c_str()))
    {
        bind(stmt);
        for (int n = 0; n < maxCount && stmt.stepRow(); ++n)
            readRow(stmt, sessions[n]);
    }
}

// Appends the first column of each row to the list without emptying it first, so a caller can
// gather the names of several queries but must clear a list it uses again.
void CSessListDb::queryNames(const char* where, const char* sql,
                             const std::function<void(CSqliteStmt&)>& bind, std::vector<CString>* names)
{
    if (!names)
        return;
    COpenScope scope(*this);
    if (!scope)
        return;
    if (CSqliteStmt stmt; prepare(stmt, where, sql))
    {
        bind(stmt);
        while (stmt.stepRow())
        {
            names->push_back(CString(stmt.columnText(0)));
        }
    }
}

int CSessListDb::countSessionsOfRaceType(int raceType, int mapId, bool marked, CString markName,
                                         CString search)
{
    // The filter lives on this method's stack and is captured by reference, which works because
    // countRows calls the function before it returns.
    const GeneralFilter f{false, raceType, mapId, marked, markName, search};
    return countRows("countSessionsOfRaceType", f.sql(kCountHead), [&f](CSqliteStmt& s) { f.bind(s); });
}

// Meant to be used with countSessionsOfRaceType and the same arguments, which gives the array's
// size. Each opens the list separately, so rows may change in between; maxCount is what keeps the
// writing inside the array.
void CSessListDb::querySessionsOfRaceType(SessList_S* sessions, int maxCount, int raceType, int mapId,
                                          bool marked, CString markName, CString search)
{
    const GeneralFilter f{false, raceType, mapId, marked, markName, search};
    queryRows(
        "querySessionsOfRaceType", f.sql(kRowsHead), [&f](CSqliteStmt& s) { f.bind(s); }, sessions, maxCount);
}

int CSessListDb::countCircuitSessions(int mapId, bool marked, CString markName, CString search)
{
    // The 0 fills the raceType member, which has no effect while circuit is true.
    const GeneralFilter f{true, 0, mapId, marked, markName, search};
    return countRows("countCircuitSessions", f.sql(kCountHead), [&f](CSqliteStmt& s) { f.bind(s); });
}

void CSessListDb::queryCircuitSessions(SessList_S* sessions, int maxCount, int mapId, bool marked,
                                       CString markName, CString search)
{
    const GeneralFilter f{true, 0, mapId, marked, markName, search};
    queryRows(
        "queryCircuitSessions", f.sql(kRowsHead), [&f](CSqliteStmt& s) { f.bind(s); }, sessions, maxCount);
}

// An empty sName counts every drag condition. A markName given without the mark is ignored.
int CSessListDb::countDragSessions(CString sName, bool marked, CString markName)
{
    const DragFilter f{sName, marked, markName};
    return countRows("countDragSessions", f.sql(kCountHead), [&f](CSqliteStmt& s) { f.bind(s); });
}

void CSessListDb::queryDragSessions(SessList_S* sessions, int maxCount, CString sName, bool marked,
                                    CString markName)
{
    const DragFilter f{sName, marked, markName};
    queryRows(
        "queryDragSessions", f.sql(kRowsHead), [&f](CSqliteStmt& s) { f.bind(s); }, sessions, maxCount);
}

// An empty name counts all marked sessions of the kind, named or not; it does not look for marks
// with an empty name.
int CSessListDb::countMarkedSessions(int raceType, CString markName)
{
    const bool named = !markName.IsEmpty();
    return countRows("countMarkedSessions",
                     named
                         ? "SELECT COUNT(*) AS cnt FROM SessList WHERE mark=1 AND raceType=? AND markName=?;"
                         : "SELECT COUNT(*) AS cnt FROM SessList WHERE mark=1 AND raceType=?;",
                     [&](CSqliteStmt& stmt) {
                         stmt.bindInt(1, raceType);
                         if (named)
                             stmt.bindText(2, markName.str());
                     });
}

int CSessListDb::countMarkedCircuitSessions(CString markName)
{
    const bool named = !markName.IsEmpty();
    return countRows("countMarkedCircuitSessions",
                     named
                         ? "SELECT COUNT(*) AS cnt FROM SessList WHERE mark=1 AND raceType BETWEEN 0 AND 3 "
                           "AND markName=?;"
                         : "SELECT COUNT(*) AS cnt FROM SessList WHERE mark=1 AND raceType BETWEEN 0 AND 3;",
                     [&](CSqliteStmt& stmt) {
                         if (named)
                             stmt.bindText(1, markName.str());
                     });
}

// Grouping by name gives each mark name once, however many sessions carry it. The names are added
// to what the list already holds.
void CSessListDb::queryMarkNames(int raceType, std::vector<CString>* names)
{
    queryNames(
        "queryMarkNames", "SELECT markName FROM SessList WHERE mark=1 AND raceType=? GROUP BY markName;",
        [raceType](CSqliteStmt& stmt) { stmt.bindInt(1, raceType); }, names);
}

void CSessListDb::queryCircuitMarkNames(std::vector<CString>* names)
{
    queryNames(
        "queryCircuitMarkNames",
        "SELECT markName FROM SessList WHERE mark=1 AND raceType BETWEEN 0 AND 3 GROUP BY markName;",
        [](CSqliteStmt&) {}, names);
}

// The value is compared as it is, so 0 counts the sessions without a track instead of lifting the
// condition as it does in the general filter.
int CSessListDb::countSessionsOfMap(int mapId)
{
    return countRows("countSessionsOfMap", "SELECT COUNT(*) AS cnt FROM SessList WHERE mapId=?;",
                     [mapId](CSqliteStmt& stmt) { stmt.bindInt(1, mapId); });
}

void CSessListDb::querySessionsOfMap(int mapId, SessList_S* sessions, int maxCount)
{
    queryRows(
        "querySessionsOfMap", "SELECT * FROM SessList WHERE mapId=?;",
        [mapId](CSqliteStmt& stmt) { stmt.bindInt(1, mapId); }, sessions, maxCount);
}

// A track without a map id is known by its name alone. The kind of session takes no part, so any
// row with mapId 0 and this name counts.
int CSessListDb::countSessionsOfUnmappedTrack(CString sName)
{
    return countRows("countSessionsOfUnmappedTrack",
                     "SELECT COUNT(*) AS cnt FROM SessList WHERE mapId=0 AND sName=?;",
                     [&sName](CSqliteStmt& stmt) { stmt.bindText(1, sName.str()); });
}

void CSessListDb::querySessionsOfUnmappedTrack(SessList_S* sessions, int maxCount, CString sName)
{
    queryRows(
        "querySessionsOfUnmappedTrack", "SELECT * FROM SessList WHERE mapId=0 AND sName=?;",
        [&sName](CSqliteStmt& stmt) { stmt.bindText(1, sName.str()); }, sessions, maxCount);
}

// Renames in every matching row at once, in one transaction. No match is not a failure. The record
// of the selected session in memory keeps its old name until it is loaded again.
bool CSessListDb::renameUnmappedTrack(const CString& from, const CString& to)
{
    return writeOne("renameUnmappedTrack", "UPDATE SessList SET sName=? WHERE mapId=0 AND sName=?;",
                    [&](CSqliteStmt& stmt) {
                        stmt.bindText(1, to.str());
                        stmt.bindText(2, from.str());
                    });
}

int CSessListDb::countSessionsOfUser(int uid)
{
    return countRows("countSessionsOfUser", "SELECT COUNT(*) AS cnt FROM SessList WHERE uid=?;",
                     [uid](CSqliteStmt& stmt) { stmt.bindInt(1, uid); });
}

void CSessListDb::querySessionsOfUser(int uid, SessList_S* sessions, int maxCount)
{
    queryRows(
        "querySessionsOfUser", "SELECT * FROM SessList WHERE uid=?;",
        [uid](CSqliteStmt& stmt) { stmt.bindInt(1, uid); }, sessions, maxCount);
}

int CSessListDb::countCircuitSessionsWithTrack()
{
    return countRows("countCircuitSessionsWithTrack",
                     "SELECT COUNT(*) AS cnt FROM SessList WHERE raceType BETWEEN 0 AND 3 AND mapId>0;",
                     [](CSqliteStmt&) {});
}

void CSessListDb::queryCircuitSessionsWithTrack(SessList_S* sessions, int maxCount)
{
    queryRows(
        "queryCircuitSessionsWithTrack", "SELECT * FROM SessList WHERE raceType BETWEEN 0 AND 3 AND mapId>0;",
        [](CSqliteStmt&) {}, sessions, maxCount);
}

// Counts distinct tracks and not sessions. The inner query picks one session id per mapId, so
// three circuit sessions on maps 5, 5 and 8 give 2.
int CSessListDb::countCircuitMapIds()
{
    return countRows(
        "countCircuitMapIds",
        "SELECT COUNT(*) AS cnt FROM SessList WHERE id IN (SELECT id FROM SessList WHERE raceType "
        "BETWEEN 0 AND 3 AND mapId>0 GROUP BY mapId);",
        [](CSqliteStmt&) {});
}

// Uses the same selection as countCircuitMapIds, whose result gives the size of the array. Column
// 1 is the mapId; the id in column 0 is not used.
void CSessListDb::queryCircuitMapIds(int* mapIds, int maxCount)
{
    if (!mapIds || maxCount <= 0)
        return;
    COpenScope scope(*this);
    if (!scope)
        return;
    // One row stands for each track id; which one is the engine's choice and does not matter.
    if (CSqliteStmt stmt; prepare(stmt, "queryCircuitMapIds",
                                  "SELECT id, mapId FROM SessList WHERE id IN (SELECT id FROM SessList WHERE "
                                  "raceType BETWEEN 0 AND 3 AND mapId>0 GROUP BY mapId);"))
    {
        for (int n = 0; n < maxCount && stmt.stepRow(); ++n)
            mapIds[n] = stmt.columnInt(1);
    }
}

// Leaves the record unchanged when no session has this folder name.
void CSessListDb::querySessionByFolderName(CString folderName, SessList_S* session)
{
    if (!session)
        return;
    COpenScope scope(*this);
    if (!scope)
        return;
    if (CSqliteStmt stmt;
        prepare(stmt, "querySessionByFolderName", "SELECT * FROM SessList WHERE folderName=?;"))
    {
        stmt.bindText(1, folderName.str());
        // Of several rows the last, with the highest id, is the one kept.
        while (stmt.stepRow())
            readRow(stmt, *session);
    }
}
