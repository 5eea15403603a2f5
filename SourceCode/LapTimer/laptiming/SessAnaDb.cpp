/*
 * Keeps one lap analysis in an SQLite file: gates, drag conditions, laps, sectors, splits and a
 * small info table. Queries open the connection through acquire and give it back through release,
 * which closes it when the outermost user leaves; changes go through write, which adds a
 * transaction of its own. Between beginRun and endRun the connection and a single transaction stay
 * open and each write joins them, so one failed write costs the whole run. Prepared row statements
 * are kept for as long as the connection is open, and closeDb drops them first.
 */
#include "SessAnaDb.h"

#include "DebugLog.h"
#include "RegistrySetting.h"
#include "zqFileSys.h"

#include "Platform/CodePage.h"
#include "Platform/FormatW.h"
#include "Platform/Utf.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
// The schema of a new file. The readers use SELECT * with fixed column numbers, so the order of
// the columns here is a contract with readBeaconRow, readConditionRow, readLapRow and
// readSplitRow: a column added or moved in the middle would shift what they read.
const char kCreateBatch[] =
    "CREATE TABLE beacon(name TEXT, type INTEGER, lat REAL, lon REAL, heading REAL, width INTEGER, "
    "color INTEGER);"
    "CREATE TABLE condition(name TEXT, type INTEGER, unit INTEGER, bOfficial INTEGER, condi_1 REAL, "
    "condi_2 REAL, condi_3 REAL);"
    "CREATE TABLE info (name text PRIMARY KEY NOT NULL, value text);"
    "INSERT INTO info (name, value) VALUES ('version', '1.0');"
    "CREATE TABLE lap(id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT,bFailed boolean,start_wp INTEGER,"
    "start_inter_lat REAL,start_inter_lon REAL,finish_wp INTEGER,finish_inter_lat REAL,finish_inter_lon REAL,"
    "duration REAL,distance REAL,MaxSpd REAL,MinSpd REAL,AvgSpd REAL,MaxG REAL,MinG REAL,AvgG REAL);"
    "CREATE TABLE sector(id INTEGER,lap_id INTEGER,name TEXT,bFailed boolean,start_wp INTEGER,"
    "start_inter_lat REAL,start_inter_lon REAL,finish_wp INTEGER,finish_inter_lat REAL,finish_inter_lon REAL,"
    "duration REAL,distance REAL,MaxSpd REAL,MinSpd REAL,AvgSpd REAL,MaxG REAL,MinG REAL,AvgG REAL);"
    "CREATE TABLE split(id INTEGER,lap_id INTEGER,name TEXT,bFailed boolean,start_wp INTEGER,"
    "start_inter_lat REAL,start_inter_lon REAL,finish_wp INTEGER,finish_inter_lat REAL,finish_inter_lon REAL,"
    "duration REAL,distance REAL,MaxSpd REAL,MinSpd REAL,AvgSpd REAL,MaxG REAL,MinG REAL,AvgG REAL);";

// Columns of the extra drag lap tables. They must stay the same as those of the lap table in
// kCreateBatch, because readLapRow and kLapInsert serve both.
const char kLapColumns[] =
    "(id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT,bFailed boolean,start_wp INTEGER,start_inter_lat REAL,"
    "start_inter_lon REAL,finish_wp INTEGER,finish_inter_lat REAL,finish_inter_lon REAL,duration REAL,"
    "distance REAL,MaxSpd REAL,MinSpd REAL,AvgSpd REAL,MaxG REAL,MinG REAL,AvgG REAL);";
// Columns of the extra drag split tables and of christmasTreeSplit, the same as split and sector
// in kCreateBatch, so that one reader and one insert text fit them all.
const char kSplitColumns[] =
    "(id INTEGER,lap_id INTEGER,name TEXT,bFailed boolean,start_wp INTEGER,start_inter_lat REAL,"
    "start_inter_lon REAL,finish_wp INTEGER,finish_inter_lat REAL,finish_inter_lon REAL,duration REAL,"
    "distance REAL,MaxSpd REAL,MinSpd REAL,AvgSpd REAL,MaxG REAL,MinG REAL,AvgG REAL);";
// The id is written explicitly in spite of AUTOINCREMENT, so the caller's lap numbers become the
// row ids. The 17 parameters are bound by position in stepLap.
const char kLapInsert[] =
    "(id,name,bFailed,start_wp,start_inter_lat,start_inter_lon,finish_wp,finish_inter_lat,finish_inter_lon,"
    "duration,distance,MaxSpd,MinSpd,AvgSpd,MaxG,MinG,AvgG) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
// The 18 parameters are bound by position in stepSplit; a change of order here must be made there
// too.
const char kSplitInsert[] =
    "(id,lap_id,name,bFailed,start_wp,start_inter_lat,start_inter_lon,finish_wp,finish_inter_lat,"
    "finish_inter_lon,duration,distance,MaxSpd,MinSpd,AvgSpd,MaxG,MinG,AvgG) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";
const char kBeaconInsert[] =
    "INSERT INTO beacon(name,type,lat,lon,heading,width,color) VALUES(?,?,?,?,?,?,?);";

// Indexed by the table number that the insert and delete methods take. Number 0 is the table made
// with the file, and lap and split 1 to 3 come from createDragTables.
const char* const kLapTables[] = {"lap", "lap1", "lap2", "lap3"};
const char* const kSplitTables[] = {"split", "split1", "split2", "split3"};
const char* const kSectorTables[] = {"sector", "sector1", "sector2", "sector3"};

// Guards the index into the three name arrays above, which have four entries each.
bool validTable(int table)
{
    return table >= 0 && table <= 3;
}

// The records' names are 8-bit text in the program's ANSI code page; the file holds Unicode.
std::string nameToUtf8(const char* name, size_t size)
{
    // A name may fill its array without a terminating zero, so the length is bounded by the
    // array's size.
    const std::string raw(name, strnlen(name, size));
    // Plain ASCII is the same in every ANSI code page and in UTF-8.
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    {
        return raw;
    }
    std::wstring wide;
    codepage::toWide(raw, codepage::ansi, wide);
    return plat::wideToUtf8(wide);
}

void nameFromColumn(const CSqliteStmt& st, int column, char* out, size_t size)
{
    // Clearing the whole field and copying at most size - 1 bytes keeps the name terminated; a
    // longer one is cut.
    std::memset(out, 0, size);
    const std::u16string_view text = st.columnText16(column);
    if (text.data() == nullptr)
    {
        return;
    }
    const std::wstring wide = plat::utf16ToWide(text);
    std::string narrow;
    codepage::fromWide(wide, codepage::ansi, '?', narrow);
    std::memcpy(out, narrow.data(), std::min(narrow.size(), size - 1));
}

// Laps and splits share their columns from the failed flag on; `col` is where it stands.
template <class Record> void readSpanColumns(const CSqliteStmt& st, int col, Record* r)
{
    // Laps pass 2 for the column, after id and name, and splits pass 3, after id, lap_id and name.
    // The duration at col + 7 is thus column 9 of a lap and column 10 of a split.
    r->bFailed = st.columnInt(col);
    r->start_wp = st.columnInt64(col + 1);
    r->start_inter_lat = st.columnDouble(col + 2);
    r->start_inter_lon = st.columnDouble(col + 3);
    r->finish_wp = st.columnInt64(col + 4);
    r->finish_inter_lat = st.columnDouble(col + 5);
    r->finish_inter_lon = st.columnDouble(col + 6);
    r->duration = st.columnDouble(col + 7);
    r->distance = st.columnDouble(col + 8);
    r->MaxSpd = st.columnDouble(col + 9);
    r->MinSpd = st.columnDouble(col + 10);
    r->AvgSpd = st.columnDouble(col + 11);
    r->MaxG = st.columnDouble(col + 12);
    r->MinG = st.columnDouble(col + 13);
    r->AvgG = st.columnDouble(col + 14);
}

void readLapRow(const CSqliteStmt& st, LapRecord_S* r)
{
    *r = LapRecord_S{};
    r->id = st.columnInt(0);
    nameFromColumn(st, 1, r->name, sizeof r->name);
    readSpanColumns(st, 2, r);
}

void readSplitRow(const CSqliteStmt& st, SplitRecord_S* r)
{
    *r = SplitRecord_S{};
    r->id = st.columnInt(0);
    r->lap_id = st.columnInt(1);
    nameFromColumn(st, 2, r->name, sizeof r->name);
    readSpanColumns(st, 3, r);
}

void readBeaconRow(const CSqliteStmt& st, Beacon_S* b)
{
    *b = Beacon_S{};
    nameFromColumn(st, 0, b->name, sizeof b->name);
    b->type = st.columnInt(1);
    b->lat = st.columnDouble(2);
    b->lon = st.columnDouble(3);
    b->heading = st.columnDouble(4);
    b->width = st.columnInt(5);
    b->color = st.columnInt(6);
}

void readConditionRow(const CSqliteStmt& st, DragCondition_S* c)
{
    *c = DragCondition_S{};
    nameFromColumn(st, 0, c->name, sizeof c->name);
    c->type = st.columnInt(1);
    c->unit = st.columnInt(2);
    // Column 3 is bOfficial, which the record is not given, so the three values start at column 4.
    c->v1 = st.columnDouble(4);
    c->v2 = st.columnDouble(5);
    c->v3 = st.columnDouble(6);
}

// SQLite takes no bound parameter for a table name, so the name is pasted into the text. Callers
// pass entries of the fixed arrays above or a literal.
std::string tableSql(const char* head, const char* table, const char* tail)
{
    return std::string(head) + table + tail;
}
} // namespace

CString CSessAnaDb::sessionsFolder()
{
    std::wstring folder = CRegistrySetting::g_GetWorkspaceLocation().str();
    if (folder.empty())
    {
        return CString();
    }
    // Trailing separators go so that the path is joined with exactly one: /data// becomes
    // /data/sessions. The size test keeps the last character, so the string never runs empty.
    while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\'))
    {
        folder.pop_back();
    }
    return CString(folder + L"/sessions");
}

CSessAnaDb::CSessAnaDb(int sessId, int variant)
    : m_bUsable(false), m_bInRun(false), m_bRunFailed(false), m_nDepth(0)
{
    // A session compared with itself is its own analysis: variant 7 of session 7 uses the plain
    // file, the same as variant 0.
    if (variant == sessId)
    {
        variant = 0;
    }
    const CString folder = sessionsFolder();
    if (folder.IsEmpty())
    {
        // Returning here leaves m_strPath empty and m_bUsable false, so later calls find nothing
        // to open and fail or return 0.
        logFailure("open");
        return;
    }
    struct stat st;
    if (!folder.IsEmpty() && ::stat(plat::wideToUtf8(folder.str()).c_str(), &st) != 0)
    {
        createDirectoryW(folder); // one level: the workspace itself must exist
    }
    // Session 12 gives sana_12.db for its own analysis and sana_12_15.db for variant 15.
    const std::wstring name = variant == 0 ? plat::formatWide(L"/sana_%d.db", sessId)
                                           : plat::formatWide(L"/sana_%d_%d.db", sessId, variant);
    m_strPath = folder + CString(name);
    createFile();
}

// Uses the path exactly as given; unlike the other constructor it makes no folder for it.
CSessAnaDb::CSessAnaDb(const CString& path)
    : m_strPath(path), m_bUsable(false), m_bInRun(false), m_bRunFailed(false), m_nDepth(0)
{
    createFile();
}

CSessAnaDb::~CSessAnaDb()
{
    // A run that nobody ended is given up: its rows are rolled back, not committed.
    if (m_bInRun)
    {
        endRun(false);
    }
    closeDb();
}

// Makes sure that the schema exists and closes the file again, so an object that is merely
// constructed holds no connection. m_bUsable keeps the outcome.
void CSessAnaDb::createFile()
{
    if (!openDb())
    {
        logFailure("create");
        return;
    }
    m_bUsable = createTables();
    closeDb();
}

// Does nothing to a connection that is already open, so nested calls and calls during a run share
// it.
bool CSessAnaDb::openDb()
{
    if (!m_db.isOpen())
    {
        // An empty path (no workspace) opens nothing: never a temporary or a stray file instead.
        m_db.open(std::wstring_view(m_strPath.str()));
    }
    return m_db.isOpen();
}

void CSessAnaDb::closeDb()
{
    // A statement or transaction left open would keep the connection from closing.
    dropRowStmts();
    // The transaction works on the connection, so it has to end before the connection closes.
    // Dropping it without a commit rolls its changes back.
    m_runTxn.reset();
    m_db.close();
}

bool CSessAnaDb::execSql(const char* sql)
{
    return m_db.exec(sql);
}

// Has to be called before the connection is closed or another statement runs on it, because SQLite
// only remembers the latest error.
void CSessAnaDb::logFailure(const char* what)
{
    // The first failure is the cause: what fails after it (a table its creation never made) follows.
    if (m_db.isOpen() && m_nFailCode == 0)
    {
        // The mask keeps the primary result code: 266, SQLITE_IOERR_READ, becomes 10,
        // SQLITE_IOERR. The code and the system error stay from the first recorded failure, while
        // the log below gets a message for every one.
        m_nFailCode = sqlite3_errcode(m_db.get()) & 0xff;
        m_nFailErrno = sqlite3_system_errno(m_db.get());
    }
    const std::wstring message =
        m_db.isOpen() ? plat::utf8ToWide(m_db.errorTextA()) : std::wstring(L"cannot open the file");
    writeDebugLog(plat::formatWide(L"CSessAnaDb::%s failed on %s: %s\r\n", plat::utf8ToWide(what).c_str(),
                                   m_strPath.GetString(), message.c_str())
                      .c_str());
}

// Returns true when the tables are there at the end, whether this call made them or found them.
// The connection must be open already.
bool CSessAnaDb::createTables()
{
    if (!m_db.isOpen())
    {
        return false;
    }
    // An existing file (its first table there) is left as it was, without waiting for the write
    // lock that an analysis run on another connection may hold for a long time.
    auto hasTables = [this] {
        // Looking for one table is enough, because the batch that makes it is committed as a
        // whole.
        CSqliteStmt probe(m_db, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='beacon';");
        return probe.step() == SQLITE_ROW && probe.columnInt(0) > 0;
    };
    if (hasTables())
    {
        return true;
    }
    // The batch runs in one transaction, so other connections see either the complete schema or
    // none of it.
    CSqliteWriteTxn txn(m_db);
    if (!txn.isActive())
    {
        logFailure("create");
        return false;
    }
    if (execSql(kCreateBatch))
    {
        if (txn.commit())
        {
            return true;
        }
        logFailure("create");
        return false;
    }
    // Another connection may have made the file meanwhile; anything else that stops the batch
    // must not leave half a schema behind.
    const bool existing = hasTables();
    if (!existing)
    {
        logFailure("create");
    }
    txn.rollback();
    return existing;
}

// Counts nested users of the connection. setLapFailed shows why: its write holds depth 1, the
// countValidLaps inside goes to 2 and back to 1, and the connection stays open under the
// unfinished transaction. Every successful call needs one release; a failed one has counted
// nothing and must have none.
bool CSessAnaDb::acquire()
{
    if (!m_db.isOpen() && !openDb())
    {
        return false;
    }
    ++m_nDepth;
    return true;
}

void CSessAnaDb::release()
{
    if (--m_nDepth <= 0)
    {
        m_nDepth = 0;
        // During a run the connection belongs to the run, and endRun closes it.
        if (!m_bInRun)
        {
            closeDb();
        }
    }
}

// Opens the connection and a transaction that stay until endRun. A call while a run is in progress
// starts nothing new and returns true, so the first endRun ends the run for both callers.
bool CSessAnaDb::beginRun()
{
    if (m_bInRun)
    {
        return true;
    }
    if (!openDb())
    {
        logFailure("beginRun");
        return false;
    }
    m_runTxn.emplace(m_db);
    if (!m_runTxn->isActive())
    {
        logFailure("beginRun");
        // Also drops the transaction object that did not become active, so the next beginRun
        // starts afresh.
        closeDb();
        return false;
    }
    m_bInRun = true;
    // A failure in an earlier run must not condemn this one.
    m_bRunFailed = false;
    return true;
}

// Returns true only when the rows were really committed. A rollback that was asked for, a run with
// a failed write and a call without a run all return false.
bool CSessAnaDb::endRun(bool commit)
{
    if (!m_bInRun)
    {
        return false;
    }
    m_bInRun = false;
    bool committed = false;
    // Once a write has failed, asking for a commit no longer helps: the run is rolled back, so the
    // file never holds part of an analysis.
    if (commit && !m_bRunFailed)
    {
        committed = m_runTxn && m_runTxn->commit();
        if (!committed)
        {
            logFailure("endRun");
        }
    }
    closeDb(); // rolls back what was not committed
    return committed;
}

// Runs body, which returns false on failure, with a transaction around it. SQLite has no nested
// BEGIN, so inside a run body joins the run's transaction and a success is final only when endRun
// commits. Outside a run body gets its own connection use and transaction, and its changes are
// committed or rolled back before the return.
template <class Body> bool CSessAnaDb::write(const char* what, Body body)
{
    if (m_bInRun)
    {
        if (m_bRunFailed)
        {
            return false; // the run is lost already; nothing more is added to it
        }
        if (body())
        {
            return true;
        }
        logFailure(what);
        // The rows written so far stay in the open transaction, but from here on each write
        // returns false at once and endRun will not commit.
        m_bRunFailed = true;
        return false;
    }
    if (!acquire())
    {
        logFailure(what);
        return false;
    }
    bool ok = false;
    {
        // The inner block ends the transaction before release, which may close the connection it
        // works on.
        CSqliteWriteTxn txn(m_db);
        // Without an active transaction body does not run at all, so nothing is written outside
        // one.
        ok = txn.isActive() && body();
        if (!ok)
        {
            logFailure(what); // before the rollback, while SQLite still says why
        }
        else if (!txn.commit())
        {
            ok = false;
            logFailure(what);
        }
    }
    release();
    return ok;
}

// Returns the first column of the first row. The result is 0 when the file cannot be opened or the
// query fails, so a caller cannot tell that from an empty table.
int CSessAnaDb::countOf(const char* sql, int bound, bool hasBound)
{
    if (!acquire())
    {
        return 0;
    }
    int count = 0;
    {
        // The block finalizes the statement before release; one still alive would keep the
        // connection from closing.
        CSqliteStmt st(m_db, sql);
        if (hasBound)
        {
            st.bindInt(1, bound);
        }
        if (st.step() == SQLITE_ROW)
        {
            count = st.columnInt(0);
        }
    }
    release();
    return count;
}

// Reads one number from any query whose first column holds it; getBestLapDistance uses it without
// a SUM.
double CSessAnaDb::sumOf(const char* sql)
{
    if (!acquire())
    {
        return 0.0;
    }
    double sum = 0.0;
    {
        CSqliteStmt st(m_db, sql);
        if (st.step() == SQLITE_ROW)
        {
            sum = st.columnDouble(0); // NULL (no row) reads as 0
        }
    }
    release();
    return sum;
}

// Does not open the connection itself, so it belongs inside the body of a write. A change that
// matches no row still counts as success.
bool CSessAnaDb::runStatement(const char* sql, int bound1, bool hasBound1, int bound2, bool hasBound2)
{
    CSqliteStmt st(m_db, sql);
    if (hasBound1)
    {
        st.bindInt(1, bound1);
    }
    if (hasBound2)
    {
        st.bindInt(2, bound2);
    }
    return st.stepDone();
}

// Fills out with at most max rows and returns how many it filled; entries after those stay
// untouched. An error while stepping ends the loop just as the last row does, so the count may
// then be short.
template <class Record, class Bind>
int CSessAnaDb::readRows(const char* sql, Record* out, int max, void (*readRow)(const CSqliteStmt&, Record*),
                         Bind bind)
{
    // acquire stands last, so a null buffer or a max of 0 returns before anything needs to be
    // released.
    if (out == nullptr || max <= 0 || !acquire())
    {
        return 0;
    }
    int n = 0;
    {
        CSqliteStmt st(m_db, sql);
        bind(st);
        while (n < max && st.step() == SQLITE_ROW)
        {
            readRow(st, &out[n++]);
        }
    }
    release();
    return n;
}

int CSessAnaDb::readLaps(const char* sql, LapRecord_S* out, int max, int bound, bool hasBound)
{
    return readRows(sql, out, max, readLapRow, [&](CSqliteStmt& st) {
        if (hasBound)
        {
            st.bindInt(1, bound);
        }
    });
}

int CSessAnaDb::readSplits(const char* sql, SplitRecord_S* out, int max, int bound1, bool hasBound1,
                           int bound2, bool hasBound2)
{
    return readRows(sql, out, max, readSplitRow, [&](CSqliteStmt& st) {
        if (hasBound1)
        {
            st.bindInt(1, bound1);
        }
        if (hasBound2)
        {
            st.bindInt(2, bound2);
        }
    });
}

// Stores the session's details and the analysis version as name and value pairs, all of them or
// none.
bool CSessAnaDb::writeInfo(const SessAnaInfo_S& info)
{
    const std::wstring version = plat::formatWide(L"%d", kLapGearVersion);
    const std::pair<const char*, std::wstring> rows[] = {
        {"C/B_bOfficial", info.bOfficial ? L"1" : L"0"},
        {"C/B_id", info.id.str()},
        {"C/B_name", info.name.str()},
        {"C/B_uDate", info.uDate.str()},
        {"RaceType", info.raceType.str()},
        {"C/B_type", info.type.str()},
        {"LapGearVer", version},
    };
    return write("writeInfo", [&] {
        // name is the primary key and this is a plain INSERT, so a second writeInfo on the same
        // file fails and, inside a run, fails the run.
        CSqliteStmt st(m_db, "INSERT INTO info (name, value) VALUES (?, ?);");
        for (const auto& row : rows)
        {
            st.bindTextA(1, row.first);
            st.bindTextA(2, plat::wideToUtf8(row.second));
            if (!st.stepDone())
            {
                return false;
            }
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            st.reset();
        }
        return true;
    });
}

// Returns 0 when the file cannot be opened, when it has no version row and when the text does not
// start with a number.
int CSessAnaDb::getLapGearVersion()
{
    if (!acquire())
    {
        return 0;
    }
    int version = 0;
    {
        CSqliteStmt st(m_db, "SELECT value FROM info WHERE name = 'LapGearVer';");
        if (st.step() == SQLITE_ROW)
        {
            // The copy gives strtol a text that is sure to end with a zero.
            const std::string text(st.columnTextA(0));
            version = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
        }
    }
    release();
    return version;
}

namespace
{
bool stepBeacon(CSqliteStmt& st, const Beacon_S& b)
{
    // Resetting first lets insertBeacons use one statement for its whole list.
    st.reset();
    st.bindTextA(1, nameToUtf8(b.name, sizeof b.name));
    st.bindInt(2, b.type);
    st.bindDouble(3, b.lat);
    st.bindDouble(4, b.lon);
    st.bindDouble(5, b.heading);
    st.bindInt(6, b.width);
    st.bindInt(7, b.color);
    return st.stepDone();
}
} // namespace

// The whole list goes in or none of it. A null list is refused, while a count of 0 succeeds and
// adds nothing.
bool CSessAnaDb::insertBeacons(const Beacon_S* beacons, int n)
{
    if (beacons == nullptr)
    {
        return false;
    }
    return write("insertBeacons", [&] {
        CSqliteStmt st(m_db, kBeaconInsert);
        for (int i = 0; i < n; ++i)
        {
            if (!st.ok() || !stepBeacon(st, beacons[i]))
            {
                return false;
            }
        }
        return st.ok();
    });
}

bool CSessAnaDb::insertBeacon(Beacon_S beacon)
{
    return write("insertBeacon", [&] {
        CSqliteStmt st(m_db, kBeaconInsert);
        return st.ok() && stepBeacon(st, beacon);
    });
}

int CSessAnaDb::countBeacons()
{
    return countOf("SELECT COUNT(*) AS cnt FROM beacon;");
}

int CSessAnaDb::queryBeacons(Beacon_S* out, int max)
{
    return readRows("SELECT * FROM beacon;", out, max, readBeaconRow, [](CSqliteStmt&) {});
}

// The index is a position in the order queryBeacons returns. When there is no such gate *out keeps
// its old content, so the caller should fill it beforehand.
void CSessAnaDb::getBeaconAt(int index, Beacon_S* out)
{
    if (out == nullptr || index < 0)
    {
        return;
    }
    const int count = countBeacons();
    if (index >= count)
    {
        return;
    }
    std::vector<Beacon_S> all(static_cast<size_t>(count));
    // Counting and reading are two separate queries, and another connection may delete rows
    // between them, so the number actually read decides.
    if (queryBeacons(all.data(), count) > index)
    {
        *out = all[static_cast<size_t>(index)];
    }
}

bool CSessAnaDb::deleteConditions()
{
    return write("deleteConditions", [&] { return runStatement("DELETE FROM condition;", 0, false); });
}

bool CSessAnaDb::insertCondition(const DragCondition_S* c)
{
    if (c == nullptr)
    {
        return false;
    }
    return write("insertCondition", [&] {
        CSqliteStmt st(m_db, "INSERT INTO condition(name,type,unit,bOfficial,condi_1,condi_2,condi_3) "
                             "VALUES(?,?,?,?,?,?,?);");
        st.bindTextA(1, nameToUtf8(c->name, sizeof c->name));
        st.bindInt(2, c->type);
        st.bindInt(3, c->unit);
        // bOfficial is stored as 0 for each condition; readConditionRow skips the column.
        st.bindInt(4, 0);
        st.bindDouble(5, c->v1);
        st.bindDouble(6, c->v2);
        st.bindDouble(7, c->v3);
        return st.stepDone();
    });
}

int CSessAnaDb::countConditions()
{
    return countOf("SELECT COUNT(*) AS cnt FROM condition;");
}

int CSessAnaDb::queryConditions(DragCondition_S* out, int max)
{
    return readRows("SELECT * FROM condition;", out, max, readConditionRow, [](CSqliteStmt&) {});
}

int CSessAnaDb::countLaps()
{
    return countOf("SELECT COUNT(*) AS cnt FROM lap;");
}

int CSessAnaDb::queryAllLaps(LapRecord_S* out, int max)
{
    return readLaps("SELECT * FROM lap ORDER BY id ASC;", out, max);
}

// Laps without a positive duration are left out, as a 0 would otherwise win as the fastest.
// Returns false, with *out unchanged, when no lap qualifies.
bool CSessAnaDb::queryFastestLap(LapRecord_S* out, bool includeFailed)
{
    return readLaps(includeFailed
                        ? "SELECT * FROM lap WHERE duration>0 ORDER BY duration ASC LIMIT 1;"
                        : "SELECT * FROM lap WHERE duration>0 AND bFailed=0 ORDER BY duration ASC LIMIT 1;",
                    out, 1) == 1;
}

bool CSessAnaDb::querySlowestLap(LapRecord_S* out, bool includeFailed)
{
    return readLaps(includeFailed
                        ? "SELECT * FROM lap WHERE duration>0 ORDER BY duration DESC LIMIT 1;"
                        : "SELECT * FROM lap WHERE duration>0 AND bFailed=0 ORDER BY duration DESC LIMIT 1;",
                    out, 1) == 1;
}

// Ranks by speed alone: unlike the two queries above, it also accepts laps whose duration is 0.
bool CSessAnaDb::queryMaxSpeedLap(LapRecord_S* out, bool includeFailed)
{
    return readLaps(includeFailed ? "SELECT * FROM lap ORDER BY MaxSpd DESC LIMIT 1;"
                                  : "SELECT * FROM lap WHERE bFailed=0 ORDER BY MaxSpd DESC LIMIT 1;",
                    out, 1) == 1;
}

bool CSessAnaDb::queryLapById(int id, LapRecord_S* out)
{
    return readLaps("SELECT * FROM lap WHERE id=?;", out, 1, id, true) == 1;
}

int CSessAnaDb::countValidLaps()
{
    return countOf("SELECT COUNT(*) AS cnt FROM lap WHERE bFailed=0;");
}

int CSessAnaDb::queryValidLapsByDuration(LapRecord_S* out, int max)
{
    return readLaps("SELECT * FROM lap WHERE bFailed=0 ORDER BY duration ASC;", out, max);
}

double CSessAnaDb::sumValidDuration()
{
    return sumOf("SELECT SUM(duration) AS dura FROM lap WHERE bFailed=0;");
}

double CSessAnaDb::sumValidDistance()
{
    return sumOf("SELECT SUM(distance) AS dist FROM lap WHERE bFailed=0;");
}

// Nothing is added up here: the query returns one row, and sumOf passes on its first column, or 0
// when there is no valid lap.
double CSessAnaDb::getBestLapDistance()
{
    return sumOf("SELECT distance FROM lap WHERE bFailed=0 ORDER BY duration ASC LIMIT 1;");
}

bool CSessAnaDb::setLapFailed(int id, bool failed)
{
    // A refusal is not a database error. The body reports success so that write logs nothing and a
    // run is not lost, and this flag turns the result into false.
    bool refused = false;
    const bool ok = write("setLapFailed", [&] {
        // The last valid lap can never be marked failed.
        if (failed && countValidLaps() <= 1)
        {
            refused = true;
            return true;
        }
        // With laps 1 and 2 valid, marking 1 leaves one valid lap, and marking 2 is then refused.
        // The rule looks only at the count, so with one valid lap left even marking an already
        // failed lap again is refused.
        return runStatement("UPDATE lap SET bFailed=? WHERE id=?;", failed ? 1 : 0, true, id, true);
    });
    return ok && !refused;
}

bool CSessAnaDb::clearLapFailed()
{
    return write("clearLapFailed",
                 [&] { return runStatement("UPDATE lap SET bFailed=0 WHERE id>0;", 0, false); });
}

// Judges all laps afresh, so marks set earlier through setLapFailed are lost. With a minimum of
// 60, laps of 8, 60 and 64 s end as failed, valid, valid: a lap of exactly the minimum passes.
bool CSessAnaDb::applyMinLapTime(int seconds)
{
    return write("applyMinLapTime", [&] {
        if (!runStatement("UPDATE lap SET bFailed=0 WHERE id>0;", 0, false) ||
            !runStatement("UPDATE lap SET bFailed=1 WHERE duration<?;", seconds, true))
        {
            return false;
        }
        // The number of laps serves as the id of the last one, which relies on ids that run from 1
        // without gaps: with 5 laps, row 5 becomes valid again. In an empty table the update
        // matches nothing and still succeeds.
        if (countValidLaps() == 0)
        {
            // Every lap too short: the last one stays valid.
            return runStatement("UPDATE lap SET bFailed=0 WHERE id=?;", countLaps(), true);
        }
        return true;
    });
}

// Returns the kept statement for one kind and table, preparing it on first use, or null when that
// fails. During a run it is prepared once and serves every row; outside a run it goes with the
// connection after each write. The table number is not checked here, so callers test it first.
CSqliteStmt* CSessAnaDb::rowStmt(RowStmt_E kind, int table)
{
    CSqliteStmt& slot = m_rowStmts[kind][table];
    if (!slot.isPrepared())
    {
        std::string sql;
        switch (kind)
        {
        case rowLapInsert:
            sql = tableSql("INSERT INTO ", kLapTables[table], kLapInsert);
            break;
        case rowLapDelete:
            sql = tableSql("DELETE FROM ", kLapTables[table], " WHERE id=?;");
            break;
        case rowSplitInsert:
            sql = tableSql("INSERT INTO ", kSplitTables[table], kSplitInsert);
            break;
        case rowSplitDelete:
            sql = tableSql("DELETE FROM ", kSplitTables[table], " WHERE lap_id=?;");
            break;
        case rowSectorInsert:
            sql = tableSql("INSERT INTO ", kSectorTables[table], kSplitInsert);
            break;
        case rowSectorDelete:
            sql = tableSql("DELETE FROM ", kSectorTables[table], " WHERE lap_id=?;");
            break;
        case rowTreeInsert:
            // There is only one such table, so the table number plays no part in the text and
            // callers pass 0.
            sql = tableSql("INSERT INTO ", "christmasTreeSplit", kSplitInsert);
            break;
        case rowTreeDelete:
            sql = "DELETE FROM christmasTreeSplit WHERE lap_id=?;";
            break;
        case kRowStmts:
            return nullptr;
        }
        if (!slot.prepare(m_db.get(), sql.c_str()))
        {
            return nullptr;
        }
    }
    return &slot;
}

// Empties the slots but keeps them, so rowStmt prepares them again on the next connection.
void CSessAnaDb::dropRowStmts()
{
    for (auto& byTable : m_rowStmts)
    {
        for (auto& st : byTable)
        {
            st.finalize();
        }
    }
}

namespace
{
// Steps a kept statement once and makes it ready for the next row at once, so it holds nothing
// of the file between rows.
bool stepOnce(CSqliteStmt& st)
{
    const bool done = st.stepDone();
    st.reset();
    return done;
}
} // namespace

// Succeeds even when no row has this id, which insertLap needs for a lap reported for the first
// time. A null statement, from a failed rowStmt, gives false.
bool CSessAnaDb::stepDelete(CSqliteStmt* st, int id)
{
    if (st == nullptr)
    {
        return false;
    }
    st->bindInt(1, id);
    return stepOnce(*st);
}

// SQLite keeps bindings across a reset, so all 17 parameters are set each time; one left out would
// carry the previous lap's value into this row.
bool CSessAnaDb::stepLap(CSqliteStmt* st, const LapRecord_S& r)
{
    if (st == nullptr)
    {
        return false;
    }
    st->bindInt(1, r.id);
    st->bindTextA(2, nameToUtf8(r.name, sizeof r.name));
    st->bindInt(3, r.bFailed);
    st->bindInt64(4, r.start_wp);
    st->bindDouble(5, r.start_inter_lat);
    st->bindDouble(6, r.start_inter_lon);
    st->bindInt64(7, r.finish_wp);
    st->bindDouble(8, r.finish_inter_lat);
    st->bindDouble(9, r.finish_inter_lon);
    st->bindDouble(10, r.duration);
    st->bindDouble(11, r.distance);
    st->bindDouble(12, r.MaxSpd);
    st->bindDouble(13, r.MinSpd);
    st->bindDouble(14, r.AvgSpd);
    st->bindDouble(15, r.MaxG);
    st->bindDouble(16, r.MinG);
    st->bindDouble(17, r.AvgG);
    return stepOnce(*st);
}

// Binds lap_id as parameter 2, so from the name on each number is one higher than in stepLap.
// Sectors and christmasTreeSplit rows use it as well.
bool CSessAnaDb::stepSplit(CSqliteStmt* st, const SplitRecord_S& r)
{
    if (st == nullptr)
    {
        return false;
    }
    st->bindInt(1, r.id);
    st->bindInt(2, r.lap_id);
    st->bindTextA(3, nameToUtf8(r.name, sizeof r.name));
    st->bindInt(4, r.bFailed);
    st->bindInt64(5, r.start_wp);
    st->bindDouble(6, r.start_inter_lat);
    st->bindDouble(7, r.start_inter_lon);
    st->bindInt64(8, r.finish_wp);
    st->bindDouble(9, r.finish_inter_lat);
    st->bindDouble(10, r.finish_inter_lon);
    st->bindDouble(11, r.duration);
    st->bindDouble(12, r.distance);
    st->bindDouble(13, r.MaxSpd);
    st->bindDouble(14, r.MinSpd);
    st->bindDouble(15, r.AvgSpd);
    st->bindDouble(16, r.MaxG);
    st->bindDouble(17, r.MinG);
    st->bindDouble(18, r.AvgG);
    return stepOnce(*st);
}

bool CSessAnaDb::insertLap(LapRecord_S lap, int table)
{
    // A wrong table number is refused before write, so it does not fail a run in progress.
    if (!validTable(table))
    {
        return false;
    }
    // Reporting a lap again replaces its row; the delete and the insert stand or fall together.
    return write("insertLap", [&] {
        // The delete has to come first: id is the primary key, and inserting a second row with it
        // would fail.
        return stepDelete(rowStmt(rowLapDelete, table), lap.id) && stepLap(rowStmt(rowLapInsert, table), lap);
    });
}

// Removes the lap's row only; its splits and sectors have their own delete calls.
bool CSessAnaDb::deleteLap(int id, int table)
{
    if (!validTable(table))
    {
        return false;
    }
    return write("deleteLap", [&] { return stepDelete(rowStmt(rowLapDelete, table), id); });
}

// The split tables have no key, so reporting the same split again adds a second row. To replace a
// lap's splits, call deleteSplitsOfLap first.
bool CSessAnaDb::insertSplit(SplitRecord_S split, int table)
{
    if (!validTable(table))
    {
        return false;
    }
    return write("insertSplit", [&] { return stepSplit(rowStmt(rowSplitInsert, table), split); });
}

bool CSessAnaDb::deleteSplitsOfLap(int lapId, int table)
{
    if (!validTable(table))
    {
        return false;
    }
    return write("deleteSplitsOfLap", [&] { return stepDelete(rowStmt(rowSplitDelete, table), lapId); });
}

// Sectors have the same columns as splits, so the insert text and stepSplit are shared and only
// the table differs.
bool CSessAnaDb::insertSector(SplitRecord_S sector, int table)
{
    if (!validTable(table))
    {
        return false;
    }
    return write("insertSector", [&] { return stepSplit(rowStmt(rowSectorInsert, table), sector); });
}

bool CSessAnaDb::deleteSectorsOfLap(int lapId, int table)
{
    if (!validTable(table))
    {
        return false;
    }
    return write("deleteSectorsOfLap", [&] { return stepDelete(rowStmt(rowSectorDelete, table), lapId); });
}

// Looks in the main split table only; countDragSplits covers the numbered ones.
int CSessAnaDb::countSplitsOfLap(int lapId)
{
    return countOf("SELECT COUNT(*) AS cnt FROM split WHERE lap_id=?;", lapId, true);
}

int CSessAnaDb::querySplitsOfLap(int lapId, SplitRecord_S* out, int max)
{
    return readSplits("SELECT * FROM split WHERE lap_id=?;", out, max, lapId, true);
}

// The id alone does not identify a split, as each lap may use the same ids, so the lap is part of
// the search.
bool CSessAnaDb::querySplit(int lapId, int id, SplitRecord_S* out)
{
    return readSplits("SELECT * FROM split WHERE lap_id=? AND id=?;", out, 1, lapId, true, id, true) == 1;
}

int CSessAnaDb::queryAllSplits(SplitRecord_S* out, int max)
{
    return readSplits("SELECT * FROM split;", out, max);
}

// Adds numbered tables beside lap and split: 2 makes lap1, split1, lap2 and split2. With 0 or less
// there is nothing to do and the call succeeds; more than 3 counts as 3, the highest number in the
// name arrays. The tables must not exist yet, or the CREATE fails and none of them are added.
bool CSessAnaDb::createDragTables(int n)
{
    if (n <= 0)
    {
        return true;
    }
    n = std::min(n, 3);
    return write("createDragTables", [&] {
        for (int i = 1; i <= n; ++i)
        {
            if (!execSql(tableSql("CREATE TABLE ", kLapTables[i], kLapColumns).c_str()) ||
                !execSql(tableSql("CREATE TABLE ", kSplitTables[i], kSplitColumns).c_str()))
            {
                return false;
            }
        }
        return true;
    });
}

int CSessAnaDb::queryDragLaps(int table, LapRecord_S* out, int max)
{
    // Table 0 is refused here, because the main lap table is read through queryAllLaps.
    if (table < 1 || table > 3)
    {
        return 0;
    }
    // The temporary string lives until the whole call has returned, so the pointer from c_str
    // stays valid while the query runs.
    return readLaps(tableSql("SELECT * FROM ", kLapTables[table], ";").c_str(), out, max);
}

// Counts the splits of lap 1 only. queryDragSplits has no such condition and may return more rows
// than this.
int CSessAnaDb::countDragSplits(int table)
{
    if (table < 1 || table > 3)
    {
        return 0;
    }
    return countOf(tableSql("SELECT COUNT(*) AS cnt FROM ", kSplitTables[table], " WHERE lap_id=1;").c_str());
}

int CSessAnaDb::queryDragSplits(int table, SplitRecord_S* out, int max)
{
    if (table < 1 || table > 3)
    {
        return 0;
    }
    return readSplits(tableSql("SELECT * FROM ", kSplitTables[table], ";").c_str(), out, max);
}

// Has to succeed before the first christmasTreeSplit row is written: without the table the insert
// cannot be prepared, and inside a run that fails the run.
bool CSessAnaDb::createChristmasTreeTable()
{
    return write("createChristmasTreeTable", [&] {
        return execSql(tableSql("CREATE TABLE ", "christmasTreeSplit", kSplitColumns).c_str());
    });
}

bool CSessAnaDb::insertChristmasTreeSplit(SplitRecord_S split)
{
    return write("insertChristmasTreeSplit", [&] { return stepSplit(rowStmt(rowTreeInsert, 0), split); });
}

// Removes the rows of one lap_id, while the count and the query below take the whole table.
bool CSessAnaDb::deleteChristmasTreeSplits(int lapId)
{
    return write("deleteChristmasTreeSplits", [&] { return stepDelete(rowStmt(rowTreeDelete, 0), lapId); });
}

int CSessAnaDb::countChristmasTreeSplits()
{
    return countOf("SELECT COUNT(*) AS cnt FROM christmasTreeSplit;");
}

int CSessAnaDb::queryChristmasTreeSplits(SplitRecord_S* out, int max)
{
    return readSplits("SELECT * FROM christmasTreeSplit;", out, max);
}
