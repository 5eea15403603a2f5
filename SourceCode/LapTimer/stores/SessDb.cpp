/*
 * Reads and writes the file of one session: its points in WayPoints, the marks on them in POI and
 * name/value facts in info. Public operations open the member connection m_db, do their work and
 * close it again, so none may call another while it is open; countOf, createTables and failWrite
 * instead expect it to be open. Two of the constructors create missing tables, the third takes the
 * file as it is. Writes of many rows run in one transaction, and failWrite turns their failure
 * into a log line and a code in m_nWriteError.
 */
#include "SessDb.h"

#include "DebugLog.h"
#include "RegistrySetting.h"
#include "StorePath.h"
#include "StoreStmt.h"
#include "zqFileSys.h"
#include "zqJsonReader.h"
#include "zqJsonValue.h"

#include "Platform/Utf.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace
{
// The column order fixes the indexes that readWayPoint (0 to 14) and queryAllPois (0 to 2) use on
// SELECT *. The frequency row has to exist from the start because setFrequency only updates it,
// whereas setBoundary inserts its own row.
const char* const kSchemaSql =
    "CREATE TABLE POI (id integer PRIMARY KEY AUTOINCREMENT, name text, wp_id int);"
    "CREATE TABLE WayPoints(id INTEGER PRIMARY KEY AUTOINCREMENT,rcr char(1),time INTEGER,ms INTEGER,lat "
    "REAL,"
    "lon REAL,altitude REAL,heading REAL,speed REAL,Gx REAL,Gy REAL,Gz REAL,distance REAL,AccDec REAL,"
    "Inclination REAL);"
    "CREATE TABLE info (name text PRIMARY KEY NOT NULL, value text);"
    "INSERT INTO info (name, value) VALUES ('version', '1.0');"
    "INSERT INTO info (name, value) VALUES ('type', 'kdbSession');"
    "INSERT INTO info (name, value) VALUES ('serial', '');"
    "INSERT INTO info (name, value) VALUES ('frequency', '');"
    "INSERT INTO info (name, value) VALUES ('CreateBy', 'LapmiraPC');";
const char* const kModelSql = "INSERT INTO info (name, value) VALUES ('model', ?);";
// The ids come from the caller although the column could number itself. An id that is already
// stored breaks the key and fails the insert.
const char* const kInsertSql =
    "INSERT INTO WayPoints(id,rcr,time,ms,lat,lon,altitude,heading,speed,Gx,Gy,Gz,distance,"
    "AccDec,Inclination) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

// Turns the current row of a SELECT * on WayPoints into a point. The statement must stand on a
// row.
void readWayPoint(const CStoreStmt& stmt, WayPoint_S* out)
{
    out->id = stmt.columnInt(0);
    // Earlier writers stored the record code as "48" or "2"; both mean a timed point.
    const std::string_view rcr = stmt.columnTextA(1);
    // The code is cut to one ASCII character plus terminator: "48" and "2" give T, "T" stays T,
    // and empty text gives an empty code. A first byte of 0x80 or above is part of a longer UTF-8
    // sequence and means nothing alone, so it becomes a question mark.
    out->rcr[1] = 0;
    if (rcr == "48" || rcr == "2")
        out->rcr[0] = 'T';
    else if (rcr.empty())
        out->rcr[0] = 0;
    else
        out->rcr[0] = static_cast<unsigned char>(rcr[0]) < 0x80 ? rcr[0] : '?';
    out->time = stmt.columnInt(2);
    out->ms = stmt.columnInt(3);
    out->lat = stmt.columnDouble(4);
    out->lon = stmt.columnDouble(5);
    out->altitude = stmt.columnDouble(6);
    out->heading = stmt.columnDouble(7);
    out->speed = stmt.columnDouble(8);
    out->Gx = stmt.columnDouble(9);
    out->Gy = stmt.columnDouble(10);
    out->Gz = stmt.columnDouble(11);
    out->distance = stmt.columnDouble(12);
    out->AccDec = stmt.columnDouble(13);
    out->Inclination = stmt.columnDouble(14);
}

// Needs a value already known to be an object. A missing key gives 0.0, so getBoundary sets an
// output to 0 for an incomplete box instead of leaving it alone.
double numberMember(const zqJsonValue_C* object, const wchar_t* key)
{
    const zqJsonObject* members = object->getObject();
    const auto it = members->find(key);
    return it == members->end() ? 0.0 : it->second->getDouble(0.0);
}
} // namespace

// Prepares the file for a session that is about to be recorded or imported into it. A constructor
// returns nothing, so a failure here shows only in m_nWriteError and in the results of later
// operations.
CSessDb::CSessDb(int sessId, const CString& model)
{
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    // No workspace yet: the path stays empty and every operation fails (a path built from the
    // empty option would put the file at the file-system root).
    m_strPath = sessDbPath(workspace, sessId);
    if (!m_strPath.IsEmpty())
    {
        // The folder has to be there before openDb, as SQLite creates a database file but not its
        // directory.
        const CString folder = sessionsFolderOf(workspace);
        std::error_code ec;
        if (!std::filesystem::is_directory(plat::wideToUtf8(folder.str()), ec))
            createFolder(folder);
    }
    if (openDb())
    {
        createTables(model);
        closeDb();
    }
}

// Touches no file: m_bExisting makes openDb use modeReadWrite later, and createTables is not run.
CSessDb::CSessDb(int sessId) : m_strPath(sessDbPath(CRegistrySetting::g_GetWorkspaceLocation(), sessId)), m_bExisting(true)
{}

// Takes a path outside the workspace rule. The empty model is stored only where the file has no
// model row yet.
CSessDb::CSessDb(const CString& path) : m_strPath(path)
{
    if (openDb())
    {
        createTables(CString());
        closeDb();
    }
}

// Each failure leaves SQLITE_CANTOPEN in m_nWriteError, and success leaves the old code in place.
// After true the caller must reach closeDb on each way out.
bool CSessDb::openDb()
{
    if (m_strPath.IsEmpty())
    {
        writeDebugLog(L"[CSessDb::openDb] err: no workspace folder\n");
        m_nWriteError = SQLITE_CANTOPEN;
        return false;
    }
    if (m_bExisting)
        m_db.open(m_strPath.str(), CSqliteDb::modeReadWrite);
    else
        m_db = CStoreStmt::open(m_strPath);
    if (!m_db.isOpen())
        m_nWriteError = SQLITE_CANTOPEN;
    return m_db.isOpen();
}

void CSessDb::closeDb()
{
    m_db.close();
}

void CSessDb::createTables(const CString& model)
{
    // On an existing file the batch fails at its first CREATE and the model row on its key, so
    // only a file written without a model row gets one; neither failure is an error.
    // Readers take a whole session in one pass (and count it first): large pages make that
    // several times fewer page reads. It only takes effect on a new, empty file.
    m_db.setPageSize(65536);
    // Begins after the page size is set, because SQLite fixes that size once the first table is
    // written. The transaction also makes the tables and the info rows reach a new file together.
    CSqliteWriteTxn txn(m_db);
    m_db.exec(kSchemaSql);
    {
        CStoreStmt stmt(m_db, kModelSql);
        stmt.bindText(1, model).step();
    }
    // A new file that could not take its tables (a full disk) has no session store: the writes
    // that follow would only say that a table is missing.
    if (!txn.commit())
        m_nWriteError = txn.commitErrorCode();
}

void CSessDb::failWrite(CSqliteWriteTxn& txn, const wchar_t* operation)
{
    // A failed commit has rolled back already: its own code and text say why.
    const bool commitFailed = txn.commitErrorCode() != 0;
    // Both code and text are read before the rollback below, which runs on the same connection and
    // can replace its last error. If a commit fails with SQLITE_FULL, that code is kept; if an
    // insert hits a duplicate id, commitErrorCode is 0 and the connection's constraint error is
    // used.
    m_nWriteError = commitFailed ? txn.commitErrorCode() : m_db.errorCode();
    const CString why =
        commitFailed ? CString(plat::utf8ToWide(txn.commitError())) : CStoreStmt::errorText(m_db.get());
    CString line;
    line.Format(L"[CSessDb::%s] err: %s\n", operation, why.GetString());
    txn.rollback();
    writeDebugLog(line);
}

bool CSessDb::setFrequency(int hz)
{
    if (!openDb())
        return false;
    CString text;
    text.Format(L"%d", hz);
    CStoreStmt stmt(m_db, "UPDATE info SET value=? WHERE name='frequency';");
    const bool ok = stmt.bindText(1, text).stepDone();
    if (!ok)
        m_nWriteError = m_db.errorCode();
    closeDb();
    return ok;
}

// Stores the box as JSON text in the info row named boundary. The minima go to LBLat and LBLon,
// the maxima to RTLat and RTLon: (48.2, 48.1, 11.6, 11.5) gives LBLat 48.1, LBLon 11.5, RTLat
// 48.2, RTLon 11.6.
bool CSessDb::setBoundary(double maxLat, double minLat, double maxLon, double minLon)
{
    zqJsonValue_C box(jsonObject);
    box.addMember(L"LBLat", jsonNew(minLat));
    box.addMember(L"LBLon", jsonNew(minLon));
    box.addMember(L"RTLat", jsonNew(maxLat));
    box.addMember(L"RTLon", jsonNew(maxLon));
    const CString text(box.toString());

    if (!openDb())
        return false;
    // One transaction, so a failed insert never leaves the file without its box.
    CSqliteWriteTxn txn(m_db);
    bool ok = txn.isActive();
    // The name is the key of info, so an old box must go before the new one can be inserted.
    if (ok && countOf("SELECT COUNT(*) AS cnt FROM info WHERE name='boundary';") > 0)
        ok = m_db.exec("DELETE FROM info WHERE name='boundary';");
    if (ok)
    {
        CStoreStmt insert(m_db, "INSERT INTO info(name, value) VALUES ('boundary', ?);");
        ok = insert.bindText(1, text).stepDone();
    }
    if (ok)
        ok = txn.commit();
    // Has to precede closeDb, since failWrite still asks the open connection for its error.
    if (!ok)
        failWrite(txn, L"setBoundary");
    closeDb();
    return ok;
}

// Null outputs are skipped. Without a file, a boundary row or a JSON object nothing is written,
// and no result says so; callers must set their variables beforehand.
void CSessDb::getBoundary(double* maxLat, double* minLat, double* maxLon, double* minLon)
{
    if (!openDb())
        return;
    CString text;
    bool found = false;
    {
        CStoreStmt stmt(m_db, "SELECT value FROM info WHERE name = 'boundary';");
        if (stmt.stepRow())
        {
            text = stmt.columnText(0);
            found = true;
        }
    }
    // The text has been copied out, so the connection can close before parsing. found keeps a
    // missing row apart from a row with empty text.
    closeDb();
    if (!found)
        return;
    zqJsonReader_C reader;
    const std::unique_ptr<zqJsonValue_C> box(
        reader.parseText(text.GetString(), static_cast<size_t>(text.GetLength())));
    // A text that is no object tells nothing: the outputs keep their values.
    if (box->getType() != jsonObject)
        return;
    if (maxLat)
        *maxLat = numberMember(box.get(), L"RTLat");
    if (minLat)
        *minLat = numberMember(box.get(), L"LBLat");
    if (maxLon)
        *maxLon = numberMember(box.get(), L"RTLon");
    if (minLon)
        *minLon = numberMember(box.get(), L"LBLon");
}

// Fills each corner as latitude, longitude: maxima 48.2 and 11.6 with minima 48.1 and 11.5 give nw
// {48.2, 11.5} and se {48.1, 11.6}.
void CSessDb::getBoundaryCorners(double nw[2], double se[2])
{
    getBoundary(&nw[0], &se[0], &se[1], &nw[1]);
}

// Adds to the stored points. One id that is already present makes the whole batch fail, and none
// of it stays.
bool CSessDb::insertWayPoints(const WayPoint_S* points, int count)
{
    return writeWayPoints(points, count, false);
}

// The old points come back if any new one fails. A count of 0 is refused and deletes nothing;
// deleteAllWayPoints is the way to empty the table.
bool CSessDb::replaceAllWayPoints(const WayPoint_S* points, int count)
{
    return writeWayPoints(points, count, true);
}

bool CSessDb::writeWayPoints(const WayPoint_S* points, int count, bool replace)
{
    // openDb stands last in the condition, so a call refused for its arguments has no connection
    // to close.
    if (!points || count <= 0 || !openDb())
        return false;
    CSqliteWriteTxn txn(m_db);
    bool ok = txn.isActive();
    if (ok && replace)
        ok = m_db.exec("Delete FROM WayPoints;");
    {
        CStoreStmt stmt(m_db, kInsertSql);
        // The statement is prepared once for all points. If that fails, the loop is skipped and
        // the deletion above is rolled back with the rest.
        ok = ok && stmt.ok();
        for (int i = 0; ok && i < count; ++i)
        {
            const WayPoint_S& p = points[i];
            stmt.bindInt(1, p.id)
                .bindTextStaticA(2, p.rcr, static_cast<int>(strnlen(p.rcr, sizeof p.rcr)))
                .bindInt(3, p.time)
                .bindInt(4, p.ms)
                .bindDouble(5, p.lat)
                .bindDouble(6, p.lon)
                .bindDouble(7, p.altitude)
                .bindDouble(8, p.heading)
                .bindDouble(9, p.speed)
                .bindDouble(10, p.Gx)
                .bindDouble(11, p.Gy)
                .bindDouble(12, p.Gz)
                .bindDouble(13, p.distance)
                .bindDouble(14, p.AccDec)
                .bindDouble(15, p.Inclination);
            ok = stmt.stepDone();
            // Needed before the next point can be bound, and harmless after the last one.
            stmt.reset();
        }
    }
    if (ok)
        ok = txn.commit();
    if (!ok)
        failWrite(txn, replace ? L"replaceAllWayPoints" : L"insertWayPoints");
    closeDb();
    return ok;
}

// Changes the heading column alone and finds rows by id. An id without a row changes nothing and
// still counts as success.
bool CSessDb::updateHeadings(const WayPoint_S* points, int count)
{
    if (!points || count <= 0 || !openDb())
        return false;
    CSqliteWriteTxn txn(m_db);
    bool ok = txn.isActive();
    {
        CStoreStmt stmt(m_db, "UPDATE WayPoints SET heading=? WHERE id=?;");
        ok = ok && stmt.ok();
        for (int i = 0; ok && i < count; ++i)
        {
            ok = stmt.bindDouble(1, points[i].heading).bindInt(2, points[i].id).stepDone();
            stmt.reset();
        }
    }
    if (ok)
        ok = txn.commit();
    if (!ok)
        failWrite(txn, L"updateHeadings");
    closeDb();
    return ok;
}

// Removes points only: rows in POI stay and keep their wp_id.
bool CSessDb::deleteAllWayPoints()
{
    if (!openDb())
        return false;
    const bool ok = m_db.exec("Delete FROM WayPoints;");
    closeDb();
    return ok;
}

// Gives the first column of the first row, or 0 if the statement yields none. It neither opens nor
// closes, so setBoundary can use it inside its transaction.
int CSessDb::countOf(const char* sql)
{
    CStoreStmt stmt(m_db, sql);
    return stmt.stepRow() ? stmt.columnInt(0) : 0;
}

// Returns the number of points and writes the outputs only when it is above 0, as MAX and MIN over
// no rows are NULL. All four pointers must be valid. The casts make a NULL or unreadable
// coordinate count as 0.0, so latitudes 48.1 and NULL give a minimum of 0; uncast text would sort
// above all numbers.
int CSessDb::queryPointExtremes(double* maxLat, double* minLat, double* maxLon, double* minLon)
{
    if (!openDb())
        return 0;
    int n = 0;
    {
        // One pass in the database: no point is built for this.
        CStoreStmt stmt(m_db, "SELECT COUNT(*), MAX(IFNULL(CAST(lat AS REAL),0.0)), MIN(IFNULL(CAST(lat AS REAL),0.0)), "
                              "MAX(IFNULL(CAST(lon AS REAL),0.0)), MIN(IFNULL(CAST(lon AS REAL),0.0)) FROM WayPoints;");
        if (stmt.stepRow() && (n = stmt.columnInt(0)) > 0)
        {
            *maxLat = stmt.columnDouble(1);
            *minLat = stmt.columnDouble(2);
            *maxLon = stmt.columnDouble(3);
            *minLon = stmt.columnDouble(4);
        }
    }
    closeDb();
    return n;
}

int CSessDb::countWayPoints()
{
    if (!openDb())
        return 0;
    const int n = countOf("SELECT COUNT(*) AS cnt FROM WayPoints;");
    closeDb();
    return n;
}

// Counts headings equal to 0. A NULL heading is not counted, since NULL=0 is not true in SQL.
int CSessDb::countZeroHeadings()
{
    if (!openDb())
        return 0;
    const int n = countOf("SELECT COUNT(*) AS cnt FROM WayPoints WHERE heading=0;");
    closeDb();
    return n;
}

// out needs room for maxCount points, and countWayPoints gives the number to allocate. Further
// rows are left unread.
int CSessDb::queryAllWayPoints(WayPoint_S* out, int maxCount)
{
    if (!out || maxCount <= 0 || !openDb())
        return 0;
    int n = 0;
    {
        CStoreStmt stmt(m_db, "SELECT * FROM WayPoints;");
        while (n < maxCount && stmt.stepRow())
            readWayPoint(stmt, &out[n++]);
    }
    closeDb();
    return n;
}

// Both ends are included and out must hold last - first + 1 points. For 10 to 19 that is 10; if id
// 12 is missing, 9 are written without a gap. The width is computed in 64 bits, as it can exceed
// an int.
int CSessDb::queryWayPointsBetween(int first, int last, WayPoint_S* out)
{
    if (!out || last < first || !openDb())
        return 0;
    // Ids are the table's key, so the range holds at most this many rows.
    const int64_t room = static_cast<int64_t>(last) - first + 1;
    int n = 0;
    {
        CStoreStmt stmt(m_db, "SELECT * FROM WayPoints WHERE id BETWEEN ? AND ?;");
        stmt.bindInt(1, first).bindInt(2, last);
        while (n < room && stmt.stepRow())
            readWayPoint(stmt, &out[n++]);
    }
    closeDb();
    return n;
}

// Serves statements without placeholders and uses only their first row. out keeps its content when
// there is none.
bool CSessDb::queryOneWayPoint(const char* sql, WayPoint_S* out)
{
    if (!out || !openDb())
        return false;
    bool found = false;
    {
        CStoreStmt stmt(m_db, sql);
        if (stmt.stepRow())
        {
            readWayPoint(stmt, out);
            found = true;
        }
    }
    closeDb();
    return found;
}

bool CSessDb::queryWayPointById(int id, WayPoint_S* out)
{
    if (!out || !openDb())
        return false;
    bool found = false;
    {
        CStoreStmt stmt(m_db, "SELECT * FROM WayPoints WHERE id=?;");
        if (stmt.bindInt(1, id).stepRow())
        {
            readWayPoint(stmt, out);
            found = true;
        }
    }
    closeDb();
    return found;
}

// First means lowest id, not earliest time.
bool CSessDb::queryFirstWayPoint(WayPoint_S* out)
{
    return queryOneWayPoint("SELECT * FROM WayPoints ORDER BY id ASC LIMIT 1;", out);
}

bool CSessDb::queryLastWayPoint(WayPoint_S* out)
{
    return queryOneWayPoint("SELECT * FROM WayPoints ORDER BY id DESC LIMIT 1;", out);
}

int CSessDb::countPois()
{
    if (!openDb())
        return 0;
    const int n = countOf("SELECT COUNT(*) AS cnt FROM POI;");
    closeDb();
    return n;
}

// Marks are read by position, and out needs room for maxCount of them.
int CSessDb::queryAllPois(Poi_S* out, int maxCount)
{
    if (!out || maxCount <= 0 || !openDb())
        return 0;
    int n = 0;
    {
        CStoreStmt stmt(m_db, "SELECT * FROM POI;");
        while (n < maxCount && stmt.stepRow())
        {
            out[n].id = stmt.columnInt(0);
            out[n].name = stmt.columnText(1);
            out[n].wp_id = stmt.columnInt(2);
            ++n;
        }
    }
    closeDb();
    return n;
}

// Neither the point's existence nor an earlier mark on it is checked; the table has no constraint
// on wp_id, so a point can get several marks.
bool CSessDb::insertPoi(int wpId, const CString& name)
{
    if (!openDb())
        return false;
    bool ok;
    {
        CStoreStmt stmt(m_db, "INSERT INTO POI(name,wp_id) VALUES(?,?);");
        ok = stmt.bindText(1, name).bindInt(2, wpId).stepDone();
    }
    // Kept for the message that says why the label was not saved.
    if (!ok)
        m_nWriteError = m_db.errorCode();
    closeDb();
    return ok;
}

// Addresses marks by their point, not by their own id: several marks on one point are all renamed.
bool CSessDb::updatePoiName(int wpId, const CString& name)
{
    if (!openDb())
        return false;
    bool ok;
    {
        CStoreStmt stmt(m_db, "UPDATE POI SET name=? WHERE wp_id=?;");
        ok = stmt.bindText(1, name).bindInt(2, wpId).stepDone();
    }
    // The code has to be fetched while the connection is open, because closeDb ends it.
    if (!ok)
        m_nWriteError = m_db.errorCode();
    closeDb();
    return ok;
}

// Removes every mark on the point. When it has none, that is still a success.
bool CSessDb::deletePoi(int wpId)
{
    if (!openDb())
        return false;
    bool ok;
    {
        CStoreStmt stmt(m_db, "Delete FROM POI WHERE wp_id=?;");
        ok = stmt.bindInt(1, wpId).stepDone();
    }
    if (!ok)
        m_nWriteError = m_db.errorCode();
    closeDb();
    return ok;
}
