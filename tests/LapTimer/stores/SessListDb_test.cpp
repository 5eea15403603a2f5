/*
 * Exercises the session list store against real SQLite files in temporary workspaces: creating and
 * upgrading the table, reading and writing rows, the in-memory current session, and locking
 * between threads, connections and processes. The fixture points the process-wide workspace option
 * at a new folder and reopens the singleton store there. A test then goes through the store and,
 * where the file must be in a state the store would not produce, through a RawDb connection of its
 * own. Records usually start as sampleSession() and are compared field by field after the round
 * trip through the file. Because the store outlives each test, its path and its selection have to
 * be reset around every one.
 */
#include "SessListDb.h"
#include "StoreWriteFault.h"

#include "LangString.h"
#include "RegistrySetting.h"
#include "support/DebugLogCapture.h"
#include "support/FakeGuiServices.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/LockWaitProbe.h"
#include "support/StoreLock.h"
#include "support/TestEnv.h"

#include "Platform/Utf.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// clang-format off
const std::vector<std::string> kColumns = {
    "id", "gid", "uid", "devModel", "mark", "markName", "respCode", "userName", "raceType", "mapId",
    "dragType", "sName", "unit", "timezone", "centerLat", "centerLon", "diffLat", "diffLon",
    "startDateTime", "startTime", "strTotalTime", "duration", "distance", "maxSpd", "maxSpdLapNo", "laps",
    "bestLapNo", "strBestLapTime", "bestLapTime", "videoNum", "folderName", "desc", "carWeight",
    "racerWeight", "comp1", "comp2", "driver", "minValidLapTime", "nHz"};
// clang-format on

// The table as the versions before driver, minValidLapTime and nHz wrote it.
const char* const kLegacyCreateSql =
    "CREATE TABLE SessList(id INTEGER PRIMARY KEY AUTOINCREMENT,gid INTEGER DEFAULT 0,uid INTEGER DEFAULT 0,"
    "devModel INTEGER,mark INTEGER DEFAULT 0,markName TEXT,respCode INTEGER DEFAULT -1,userName TEXT,"
    "raceType INTEGER,mapId INTEGER DEFAULT 0,dragType INTEGER DEFAULT -1,sName TEXT,unit INTEGER,"
    "timezone INTEGER,centerLat DOUBLE DEFAULT 0,centerLon DOUBLE DEFAULT 0,diffLat DOUBLE DEFAULT 0,"
    "diffLon DOUBLE DEFAULT 0,startDateTime TEXT,startTime INTEGER DEFAULT 0,strTotalTime TEXT,"
    "duration DOUBLE DEFAULT 0,distance DOUBLE DEFAULT 0,maxSpd DOUBLE DEFAULT 0,maxSpdLapNo INTEGER DEFAULT "
    "0,"
    "laps INTEGER DEFAULT 0,bestLapNo INTEGER DEFAULT 0,strBestLapTime TEXT,bestLapTime DOUBLE DEFAULT 0,"
    "videoNum INTEGER DEFAULT 0,folderName TEXT,desc TEXT,carWeight DOUBLE DEFAULT 0,"
    "racerWeight DOUBLE DEFAULT 0,comp1 INTEGER DEFAULT 0,comp2 INTEGER DEFAULT 0);";

// A connection of the test's own to the store's file, as another program part would hold.
class RawDb
{
public:
    // It waits for a lock as every program part does, so its own writes never lose a race that
    // the test does not mean to run.
    explicit RawDb(const std::string& file)
    {
        // sqlite3_open() creates the file when it does not exist, which the upgrade test relies on
        // to build an old list from nothing. The result is not looked at here; an open that failed
        // shows in the first exec().
        sqlite3_open(file.c_str(), &m_db);
        sqlite3_busy_timeout(m_db, 5000);
    }
    // sqlite3_close() refuses to close while a prepared statement is alive, so the methods below
    // finalize theirs before they return. A temporary such as RawDb(dbFile()).exec(...) closes at
    // the end of its line, and the store then meets no connection left over from it.
    ~RawDb() { sqlite3_close(m_db); }
    void exec(const std::string& sql)
    {
        // One call may hold several statements parted by semicolons; sqlite3_exec() stops at the
        // first that fails. The ASSERT leaves only this helper, not the test that called it, so
        // the test runs on after a failure that is already recorded.
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "") << sql;
    }
    std::vector<std::string> columns()
    {
        std::vector<std::string> names;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, "PRAGMA table_info(SessList)", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        sqlite3_finalize(stmt);
        return names;
    }
    std::string text(const std::string& sql)
    {
        // Answers with the first column of the first row. No row and a NULL value both come back
        // as an empty string, so a caller cannot tell the two apart.
        std::string out;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // The text pointer belongs to the statement and dies with it, so the copy into out has to
        // be made before this call.
        sqlite3_finalize(stmt);
        return out;
    }

private:
    // Owned by this object: opened in the constructor, closed in the destructor.
    sqlite3* m_db = nullptr;
};

// A session with every field set to a value of its own, as an import would fill it.
SessList_S sampleSession(int32_t seed)
{
    // The seed changes id, gid, uid and startTime alone; seed 3 gives 903, 3, 5 and 1600000003.
    // Records of different seeds are therefore told apart by those fields, while a test that needs
    // another difference sets it itself.
    SessList_S s;
    // Far from the small ids a fresh table hands out, so a store that wrote the caller's id
    // instead of a new one would be noticed.
    s.id = 900 + seed;
    s.gid = seed;
    s.uid = 2 + seed;
    s.devModel = 3;
    s.mark = 1;
    s.markName = L"Favourites";
    // insertSession() does not keep this value: the row gets -1, which the insert test checks on
    // its own.
    s.respCode = 200;
    s.userName = L"web-user";
    s.raceType = RACE_SPRINT;
    s.mapId = 41;
    s.dragType = -1;
    // Letters outside ASCII show that the name survives the way into the file and back.
    s.sName = L"Circuit \u00e9t\u00e9 \u6e2f";
    s.unit = 1;
    s.timezone = 480;
    s.centerLat = 22.3193;
    s.centerLon = 114.1694;
    s.diffLat = 0.0001;
    s.diffLon = -0.0002;
    // A text no clock could give. It shows which writers compute the start text (insertSession)
    // and which store the caller's (insertSessions, updateSession).
    s.startDateTime = L"caller's text";
    s.startTime = 1600000000 + seed;
    s.strTotalTime = L"0:10:00";
    s.duration = 600.5;
    s.distance = 12.25;
    s.maxSpd = 187.5;
    s.maxSpdLapNo = 4;
    s.laps = 7;
    s.bestLapNo = 3;
    s.strBestLapTime = L"01:23.457";
    s.bestLapTime = 83.4567;
    s.videoNum = 2;
    s.folderName = L"track.trk";
    // Both kinds of quote and a line break would damage the statement or the value if the text
    // were pasted into SQL unescaped.
    s.desc = L"line one\r\nline two 'quoted' \"double\"";
    s.carWeight = 1250.25;
    s.racerWeight = 80.5;
    s.comp1 = 11;
    s.comp2 = 12;
    s.driver = L"Ann O'Neil";
    s.minValidLapTime = 30;
    s.nHz = 25;
    return s;
}

// Every field but id (and the texts the store derives, which the caller compares on its own).
void expectSameFields(const SessList_S& a, const SessList_S& b)
{
    // Three fields are not compared: id, respCode and startDateTime, so a test that cares about
    // them checks them separately. The doubles are compared for exact equality, which a value sent
    // through rounded decimal text would fail.
    EXPECT_EQ(a.gid, b.gid);
    EXPECT_EQ(a.uid, b.uid);
    EXPECT_EQ(a.devModel, b.devModel);
    EXPECT_EQ(a.mark, b.mark);
    EXPECT_EQ(a.markName, b.markName);
    EXPECT_EQ(a.userName, b.userName);
    EXPECT_EQ(a.raceType, b.raceType);
    EXPECT_EQ(a.mapId, b.mapId);
    EXPECT_EQ(a.dragType, b.dragType);
    EXPECT_EQ(a.sName, b.sName);
    EXPECT_EQ(a.unit, b.unit);
    EXPECT_EQ(a.timezone, b.timezone);
    EXPECT_EQ(a.centerLat, b.centerLat);
    EXPECT_EQ(a.centerLon, b.centerLon);
    EXPECT_EQ(a.diffLat, b.diffLat);
    EXPECT_EQ(a.diffLon, b.diffLon);
    EXPECT_EQ(a.startTime, b.startTime);
    EXPECT_EQ(a.strTotalTime, b.strTotalTime);
    EXPECT_EQ(a.duration, b.duration);
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.maxSpd, b.maxSpd);
    EXPECT_EQ(a.maxSpdLapNo, b.maxSpdLapNo);
    EXPECT_EQ(a.laps, b.laps);
    EXPECT_EQ(a.bestLapNo, b.bestLapNo);
    EXPECT_EQ(a.strBestLapTime, b.strBestLapTime);
    EXPECT_EQ(a.bestLapTime, b.bestLapTime);
    EXPECT_EQ(a.videoNum, b.videoNum);
    EXPECT_EQ(a.folderName, b.folderName);
    EXPECT_EQ(a.desc, b.desc);
    EXPECT_EQ(a.carWeight, b.carWeight);
    EXPECT_EQ(a.racerWeight, b.racerWeight);
    EXPECT_EQ(a.comp1, b.comp1);
    EXPECT_EQ(a.comp2, b.comp2);
    EXPECT_EQ(a.driver, b.driver);
    EXPECT_EQ(a.minValidLapTime, b.minValidLapTime);
    EXPECT_EQ(a.nHz, b.nHz);
}

// Gives each test a workspace folder of its own around the one store of the process. The helpers
// keep three things in step: the workspace option, the store's open path and m_workspace, from
// which the tests build file names.
class SessListDbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the store opens the new folder, not after, so anything that start logs is
        // still there for a test to see.
        m_log.clear();
        reroot(testenv::makeTempDir("ws"));
    }
    void TearDown() override
    {
        testenv::testGuiServices().reset();
        // Drops the selection; otherwise the singleton would carry this workspace's current
        // session into the next test.
        store()->setCurSession(0);
    }

    static CSessListDb* store() { return CSessListDb::getInstance(); }

    // Points the workspace option at `workspace` and the store at its database.
    void reroot(const std::string& workspace)
    {
        // The option has to be set before initPath(), which takes no path and finds the workspace
        // through it. Setting m_workspace here as well keeps dbFile() naming the file the store
        // uses.
        m_workspace = workspace;
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(workspace)));
        store()->initPath();
    }
    std::string dbFile() const { return m_workspace + "/sessions/sessionList.db"; }

    // Taken by value because insertSession() writes the computed start text into the record it is
    // given. The copy leaves the caller's record alone and lets a temporary such as
    // sampleSession(0) be passed.
    int insert(SessList_S s) { return store()->insertSession(s); }
    SessList_S row(int id)
    {
        // A query that finds no row leaves the record as constructed, so row() of an unknown id
        // returns a record with id 0.
        SessList_S s;
        store()->querySessionById(id, &s);
        return s;
    }

    // Collects the store's debug log; tests clear it just before the step whose lines they
    // compare.
    testenv::DebugLogCapture m_log;
    std::string m_workspace;
};

// SetUp() has already opened the store on the empty folder, so the first checks look at what that
// start left behind.
TEST_F(SessListDbTest, FreshWorkspaceGetsTheTableWithItsColumnsInOrderAndLogsNothing)
{
    EXPECT_TRUE(std::filesystem::is_directory(m_workspace + "/sessions"));
    EXPECT_EQ(RawDb(dbFile()).columns(), kColumns);
    // SQLite keeps the CREATE text without its closing semicolon, so one is added before the
    // comparison. An exact match means a fresh table was made from this constant and not built up
    // by later ALTER statements.
    const std::string create = kSessListCreateSql;
    EXPECT_EQ(RawDb(dbFile()).text("SELECT sql FROM sqlite_master WHERE name='SessList';") + ";", create);
    // A start on the current file: the CREATE fails quietly and the upgrade finds every column.
    store()->initPath();
    EXPECT_EQ(m_log.text(), L"");
    EXPECT_EQ(store()->countAllSessions(), 0);
}

// Builds a list without the three late columns, lets the store upgrade it, and checks the columns,
// the moved names and the defaults that old rows receive.
TEST_F(SessListDbTest, LegacyFileGainsTheLateColumnsAndMovesTheDriverName)
{
    const std::string ws = testenv::makeTempDir("legacy");
    std::filesystem::create_directories(ws + "/sessions");
    {
        // The inner block closes this connection before the store opens the file, so the upgrade
        // does not compete with it for a lock.
        RawDb raw(ws + "/sessions/sessionList.db");
        raw.exec(kLegacyCreateSql);
        raw.exec("INSERT INTO SessList(gid,userName,sName) VALUES(0,'Ann','local');");
        raw.exec("INSERT INTO SessList(gid,userName,sName) VALUES(17,'webber','uploaded');");
        raw.exec("INSERT INTO SessList(gid,userName,sName) VALUES(-1,'Cy','odd');");
    }
    m_log.clear();
    reroot(ws);
    // The order of the lines matters as much as their text: ADD COLUMN appends at the end of the
    // table, so the upgraded file matches kColumns only when driver, minValidLapTime and nHz are
    // added in this order.
    EXPECT_EQ(m_log.text(), L"[CSessListDb::initDb] add column 'driver' ... [success]\n"
                            L"[CSessListDb::initDb] patch for driver ... [success]\n\n"
                            L"[CSessListDb::initDb] add column 'minValidLapTime' ... [success]\n\n"
                            L"[CSessListDb::initDb] add column 'nHz' ... [success]\n\n");
    EXPECT_EQ(RawDb(dbFile()).columns(), kColumns);

    // The rows differ by gid. With 17 the user name stays and is copied to driver; with 0 and -1
    // it moves to driver and "--" takes its place. So 'Ann' becomes "--" with driver "Ann", while
    // 'webber' ends up in both columns.
    const struct
    {
        int id;
        const wchar_t* userName;
        const wchar_t* driver;
    } rows[] = {{1, L"--", L"Ann"}, {2, L"webber", L"webber"}, {3, L"--", L"Cy"}};
    for (const auto& r : rows)
    {
        const SessList_S s = row(r.id);
        EXPECT_EQ(s.userName, r.userName) << r.id;
        EXPECT_EQ(s.driver, r.driver) << r.id;
        EXPECT_EQ(s.minValidLapTime, 0);
        // Rows written before the column existed read its default of 10, not 0.
        EXPECT_EQ(s.nHz, 10);
    }

    // Upgraded once: the next start finds nothing to do.
    m_log.clear();
    store()->initPath();
    EXPECT_EQ(m_log.text(), L"");
}

TEST_F(SessListDbTest, NullColumnsReadAsZeroOrEmptyAndDefaultsApplyOnlyToOmittedColumns)
{
    {
        RawDb raw(dbFile());
        // Row 1 leaves columns out, so their defaults apply: nHz reads 10 and respCode -1. Row 2
        // names its columns and gives NULL, which overrides a default, so the same two fields read
        // 0.
        raw.exec("INSERT INTO SessList(gid) VALUES(5);");
        raw.exec("INSERT INTO SessList(gid,respCode,dragType,nHz,sName,centerLat,driver) "
                 "VALUES(NULL,NULL,NULL,NULL,NULL,NULL,NULL);");
    }
    const SessList_S defaults = row(1);
    EXPECT_EQ(defaults.devModel, 0);
    EXPECT_EQ(defaults.raceType, 0);
    EXPECT_EQ(defaults.unit, 0);
    EXPECT_EQ(defaults.timezone, 0);
    EXPECT_EQ(defaults.respCode, -1);
    EXPECT_EQ(defaults.dragType, -1);
    EXPECT_EQ(defaults.nHz, 10);
    EXPECT_EQ(defaults.sName, L"");

    // Starts from a filled record, so a field that the query skipped on NULL would still show its
    // sample value.
    SessList_S nulls = sampleSession(1);
    store()->querySessionById(2, &nulls);
    EXPECT_EQ(nulls.id, 2);
    EXPECT_EQ(nulls.gid, 0);
    EXPECT_EQ(nulls.respCode, 0);
    EXPECT_EQ(nulls.dragType, 0);
    EXPECT_EQ(nulls.nHz, 0);
    EXPECT_EQ(nulls.centerLat, 0.0);
    EXPECT_EQ(nulls.sName, L"");
    EXPECT_EQ(nulls.driver, L"");
    // Every field is overwritten from the row, also those the caller had filled.
    EXPECT_EQ(nulls.markName, L"");
    EXPECT_EQ(nulls.desc, L"");
}

TEST_F(SessListDbTest, IntegersStayWithin32Bits)
{
    SessList_S s = sampleSession(0);
    s.startTime = INT32_MAX;
    s.timezone = INT32_MIN;
    s.mapId = -7;
    const int id = insert(s);
    ASSERT_GT(id, 0);
    const SessList_S back = row(id);
    EXPECT_EQ(back.startTime, INT32_MAX);
    EXPECT_EQ(back.timezone, INT32_MIN);
    EXPECT_EQ(back.mapId, -7);

    // A row id past 32 bits could not name its files: the insert that would get one is refused.
    RawDb(dbFile()).exec("INSERT INTO SessList(id,gid) VALUES(2147483647,0);");
    m_log.clear();
    // SQLite numbers the next row one above the highest id, here 2147483648, which is INT32_MAX
    // plus one. The count of 2 below, the first insert and the raw row, shows that the refused row
    // did not stay in the table.
    EXPECT_EQ(insert(sampleSession(1)), 0);
    EXPECT_EQ(store()->countAllSessions(), 2);
    EXPECT_NE(m_log.text().find(L"[CSessListDb::insertSession] err: "), std::wstring::npos);
}

TEST_F(SessListDbTest, ReadersOnAnEmptyTableLeaveTheRecordsAsTheyWere)
{
    // Starts filled for the opposite reason to the NULL test: with no row to read, each query must
    // leave the caller's record exactly as it got it.
    SessList_S s = sampleSession(3);
    store()->querySessionById(1, &s);
    store()->queryLastSession(s);
    store()->queryLatestSession(s);
    store()->queryAllSessions(&s, 1);
    expectSameFields(s, sampleSession(3));
    // Compared on their own because expectSameFields() passes over id and startDateTime.
    EXPECT_EQ(s.id, sampleSession(3).id);
    EXPECT_EQ(s.startDateTime, L"caller's text");
    EXPECT_EQ(store()->countAllSessions(), 0);
}

TEST_F(SessListDbTest, QueryAllSessionsKeepsToTheCallersBound)
{
    for (int i = 0; i < 5; ++i)
        insert(sampleSession(i));
    ASSERT_EQ(store()->countAllSessions(), 5);

    // Four entries for a bound of three: the last one carries a marker that a write past the bound
    // would wipe out.
    std::vector<SessList_S> three(4);
    three[3].driver = L"untouched";
    store()->queryAllSessions(three.data(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(three[i].id, i + 1);
    EXPECT_EQ(three[3].driver, L"untouched");

    std::vector<SessList_S> none(1);
    // A bound of zero, a negative bound and a null array are all accepted and write nothing.
    store()->queryAllSessions(none.data(), 0);
    store()->queryAllSessions(none.data(), -1);
    store()->queryAllSessions(nullptr, 5);
    EXPECT_EQ(none[0].id, 0);

    // With more room than rows, the five rows fill entries 0 to 4 and entry 5 stays as
    // constructed, so its id is 0. The caller learns the number of rows from countAllSessions(),
    // not from this query.
    std::vector<SessList_S> all(8);
    store()->queryAllSessions(all.data(), 8);
    EXPECT_EQ(all[4].id, 5);
    EXPECT_EQ(all[5].id, 0);
    SessList_S missing;
    for (int id : {0, -1, 6})
    {
        store()->querySessionById(id, &missing);
        EXPECT_EQ(missing.id, 0) << id;
    }
}

TEST_F(SessListDbTest, InsertReturnsTheNewIdAndStoresEveryFieldWithTheComputedStartText)
{
    SessList_S s = sampleSession(0);
    const int id = store()->insertSession(s);
    ASSERT_EQ(id, 1);
    // The record keeps the id the caller gave it; the row's id comes back only as the return
    // value. The start text, in contrast, is written into the record as well as into the row.
    EXPECT_EQ(s.id, 900);
    // 1600000000 seconds is 12:26:40 UTC on that day; the expected text lies eight hours later.
    EXPECT_EQ(s.startDateTime, L"2020/09/13 20:26:40");

    const SessList_S back = row(id);
    EXPECT_EQ(back.id, id);
    expectSameFields(back, s);
    EXPECT_EQ(back.startDateTime, L"2020/09/13 20:26:40");
    // The sample's 200 is not stored: a new row starts with -1.
    EXPECT_EQ(back.respCode, -1);

    SessList_S last;
    store()->queryLastSession(last);
    EXPECT_EQ(last.id, id);
    EXPECT_EQ(insert(sampleSession(1)), 2);
}

TEST_F(SessListDbTest, BatchInsertSkipsUnfilledEntriesAndKeepsTheirOwnStartText)
{
    std::vector<SessList_S> batch;
    for (int i = 0; i < 6; ++i)
    {
        // Entries 1, 3 and 5 get gid -1, which marks them as unfilled. Entries 0, 2 and 4 are
        // stored as ids 1, 2 and 3, so row id belongs to batch[(id - 1) * 2]; id 3 is entry 4.
        SessList_S s = sampleSession(i);
        s.startDateTime = CString(L"text ") + CString(std::to_wstring(i));
        if (i % 2)
            s.gid = -1;
        batch.push_back(s);
    }
    ASSERT_TRUE(store()->insertSessions(batch.data(), static_cast<int>(batch.size())));
    ASSERT_EQ(store()->countAllSessions(), 3);
    for (int id = 1; id <= 3; ++id)
    {
        const SessList_S back = row(id);
        expectSameFields(back, batch[(id - 1) * 2]);
        EXPECT_EQ(back.startDateTime, batch[(id - 1) * 2].startDateTime);
    }
    // An empty batch and a null one count as success, since there is nothing that could fail.
    EXPECT_TRUE(store()->insertSessions(batch.data(), 0));
    EXPECT_TRUE(store()->insertSessions(nullptr, 3));
    EXPECT_EQ(store()->countAllSessions(), 3);
}

TEST_F(SessListDbTest, AFailedWriteIsRolledBackLoggedAndReported)
{
    insert(sampleSession(0));
    // A copy, not the pointer: the checks at the end compare the live current record with this
    // earlier state.
    SessList_S cur = *store()->setCurSession(1);
    // RAISE(ABORT) takes back only the statement that fired the trigger and leaves its transaction
    // open. Undoing what the same transaction wrote earlier, and ending it, is up to the store.
    RawDb(dbFile()).exec("CREATE TRIGGER reject_ins BEFORE INSERT ON SessList WHEN NEW.sName='bad' "
                         "BEGIN SELECT RAISE(ABORT,'rejected'); END;"
                         "CREATE TRIGGER reject_upd BEFORE UPDATE ON SessList WHEN OLD.id=1 "
                         "BEGIN SELECT RAISE(ABORT,'rejected'); END;");
    m_log.clear();

    SessList_S bad = sampleSession(1);
    bad.sName = L"bad";
    EXPECT_EQ(insert(bad), 0);

    // The bad record sits in the middle, so the one before it has already been inserted when the
    // failure comes. The count of 1 shows that it was rolled back too. Rollback also returns the
    // ids that were handed out, which is why the last insert of this test gets 2.
    std::vector<SessList_S> batch = {sampleSession(2), bad, sampleSession(3)};
    EXPECT_FALSE(store()->insertSessions(batch.data(), 3));
    EXPECT_EQ(store()->countAllSessions(), 1);

    SessList_S changed = sampleSession(4);
    changed.id = 1;
    EXPECT_FALSE(store()->updateSession(&changed));
    SessSummary_S summary;
    summary.duration = 1;
    summary.laps = 99;
    EXPECT_FALSE(store()->updateSessionSummary(1, summary));
    BestLapInfo_S best;
    best.bestLapTime = 1;
    EXPECT_FALSE(store()->updateBestLap(1, best));

    // Checked in the file and in memory: a writer that refreshed the current record before its
    // write succeeded would pass the first comparison and fail the second.
    expectSameFields(row(1), cur);
    // The current session shows only what the file holds.
    expectSameFields(*store()->getCurSession(), cur);
    EXPECT_EQ(m_log.text(), L"[CSessListDb::insertSession] err: rejected\n"
                            L"[CSessListDb::insertSessions] err: rejected\n"
                            L"[CSessListDb::updateSession] err: rejected\n"
                            L"[CSessListDb::updateSessionSummary] err: rejected\n"
                            L"[CSessListDb::updateBestLap] err: rejected\n");

    // The store goes on working after the failures.
    EXPECT_EQ(insert(sampleSession(5)), 2);
}

TEST_F(SessListDbTest, FullUpdateRewritesEveryColumnButIdAndLeavesTheCurrentRecord)
{
    const int id = insert(sampleSession(0));
    insert(sampleSession(1));
    SessList_S* cur = store()->setCurSession(id);
    const SessList_S before = *cur;

    // Apart from the fields set here the record holds its initial values, so a column left out of
    // the UPDATE would keep the sample's value and fail the comparison.
    SessList_S other;
    other.id = id;
    other.respCode = 404;
    other.startDateTime = L"kept as given";
    other.driver = L"Zed";
    ASSERT_TRUE(store()->updateSession(&other));
    const SessList_S back = row(id);
    expectSameFields(back, other);
    EXPECT_EQ(back.respCode, 404);
    EXPECT_EQ(back.startDateTime, L"kept as given");
    // Unlike the two summary writers, a full update does not refresh the current record, even when
    // it is the same session. The change shows there after another setCurSession().
    expectSameFields(*store()->getCurSession(), before);
    // The second row guards the condition of the UPDATE: only the named id may change.
    expectSameFields(row(2), sampleSession(1));

    EXPECT_FALSE(store()->updateSession(nullptr));
}

TEST_F(SessListDbTest, SummaryWritersStoreTheirTextsAndRefreshOnlyTheCurrentSession)
{
    const int a = insert(sampleSession(0));
    const int b = insert(sampleSession(1));
    store()->setCurSession(a);

    SessSummary_S summary;
    // 3909 seconds is 1 hour, 5 minutes and 9 seconds, written as "1:05:09".
    summary.duration = 3909;
    summary.distance = 42.5;
    summary.maxSpd = 201.25;
    summary.maxSpdLapNo = 5;
    summary.laps = 9;
    summary.bestLapNo = 6;
    // Rounding to milliseconds gives 60.000 seconds, which has to carry into the minutes:
    // "01:00.000", not "00:60.000".
    summary.bestLapTime = 59.9996;
    summary.centerLat = 1.5;
    summary.centerLon = 2.5;
    // First a write to a session that is not current: its row changes and the current record does
    // not. The same summary then goes to the current one, where both must change alike.
    ASSERT_TRUE(store()->updateSessionSummary(b, summary));
    EXPECT_EQ(row(b).strTotalTime, L"1:05:09");
    EXPECT_EQ(row(b).strBestLapTime, L"01:00.000");
    EXPECT_EQ(row(b).laps, 9);
    EXPECT_EQ(store()->getCurSession()->laps, sampleSession(0).laps);

    ASSERT_TRUE(store()->updateSessionSummary(a, summary));
    const SessList_S* cur = store()->getCurSession();
    EXPECT_EQ(cur->strTotalTime, L"1:05:09");
    EXPECT_EQ(cur->strBestLapTime, L"01:00.000");
    EXPECT_EQ(cur->distance, 42.5);
    EXPECT_EQ(cur->maxSpdLapNo, 5);
    EXPECT_EQ(cur->centerLon, 2.5);
    expectSameFields(*cur, row(a));

    BestLapInfo_S best;
    best.maxSpdLapNo = 2;
    best.maxSpd = 150;
    best.bestLapNo = 3;
    // One day (86400), one hour, one minute and 1.001 seconds; from a day on, the text begins with
    // the day count, as in "1 01:01:01.001".
    best.bestLapTime = 90061.001;
    ASSERT_TRUE(store()->updateBestLap(a, best));
    EXPECT_EQ(cur->strBestLapTime, L"1 01:01:01.001");
    EXPECT_EQ(cur->maxSpd, 150);
    expectSameFields(*cur, row(a));

    // Id 0 writes nothing, not even into a current record that has no row yet.
    store()->setCurSession(0);
    // No row 77 exists, so the current record is empty and its id is 0. A refresh that merely
    // compared ids would take an update for id 0 as meant for it, so the writer has to turn id 0
    // away first.
    SessList_S* empty = store()->setCurSession(77);
    EXPECT_FALSE(store()->updateBestLap(0, best));
    EXPECT_EQ(empty->maxSpd, 0);
    EXPECT_EQ(row(a).bestLapNo, 3);
}

TEST_F(SessListDbTest, LastIsTheHighestIdAndLatestTheLatestStart)
{
    // The later start is inserted first, so the two orders disagree: id 1 starts at 2000 and id 2
    // at 1000. Had they agreed, the two queries could be swapped without notice.
    SessList_S late = sampleSession(0);
    late.startTime = 2000;
    SessList_S early = sampleSession(1);
    early.startTime = 1000;
    const int lateId = insert(late);
    const int earlyId = insert(early);
    SessList_S last;
    SessList_S latest;
    store()->queryLastSession(last);
    store()->queryLatestSession(latest);
    EXPECT_EQ(last.id, earlyId);
    EXPECT_EQ(latest.id, lateId);
}

TEST_F(SessListDbTest, CurrentSessionIsOneRecordRefilledInPlace)
{
    EXPECT_EQ(store()->setCurSession(0), nullptr);
    EXPECT_EQ(store()->getCurSession(), nullptr);

    // First selection of a missing row: an empty record, not null.
    SessList_S* first = store()->setCurSession(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, 0);

    // The same address must come back for every following selection, because code that holds the
    // pointer from getCurSession() goes on reading through it.
    const int a = insert(sampleSession(0));
    const int b = insert(sampleSession(1));
    EXPECT_EQ(store()->setCurSession(a), first);
    EXPECT_EQ(first->id, a);
    EXPECT_EQ(store()->setCurSession(b), first);
    EXPECT_EQ(first->uid, sampleSession(1).uid);
    // A missing row keeps the previous session.
    EXPECT_EQ(store()->setCurSession(99), first);
    EXPECT_EQ(first->id, b);

    // The same id reads the row again.
    RawDb(dbFile()).exec("UPDATE SessList SET driver='changed' WHERE id=2;");
    store()->setCurSession(b);
    EXPECT_EQ(first->driver, L"changed");

    // A negative id clears the selection just as 0 does, whereas an unknown positive id such as 99
    // keeps it.
    EXPECT_EQ(store()->setCurSession(-1), nullptr);
    EXPECT_EQ(store()->getCurSession(), nullptr);
}

// Another workspace's list is a fresh start: nothing of the list before is current in it, while
// opening the same list again keeps the selection.
TEST_F(SessListDbTest, ComparisonSummariesGoToTheSlotOfTheirSession)
{
    // comp1 and comp2 hold session ids: a summary for session 11 belongs in the first slot and one
    // for 12 in the second.
    SessList_S current;
    current.comp1 = 11;
    current.comp2 = 12;
    const auto info = [](int sessId, double best) {
        CompareSessInfo_S i;
        i.sessId = sessId;
        i.bestLapTime = best;
        return i;
    };
    const auto slots = []() {
        // Both pointers start at a value that is not null, so a slot that getCompareInfos() failed
        // to write cannot pass for an empty one. They are never followed while they hold it.
        CompareSessInfo_S* s1 = reinterpret_cast<CompareSessInfo_S*>(1);
        CompareSessInfo_S* s2 = reinterpret_cast<CompareSessInfo_S*>(1);
        store()->getCompareInfos(&s1, &s2);
        return std::make_pair(s1, s2);
    };

    EXPECT_EQ(slots().first, nullptr);
    EXPECT_EQ(slots().second, nullptr);
    CompareSessInfo_S i11 = info(11, 80.0);
    store()->setCompareInfo(&current, &i11);
    // Changing the caller's record afterwards must not reach the slot, so the store has to keep a
    // copy.
    i11.bestLapTime = 1;
    ASSERT_NE(slots().first, nullptr);
    EXPECT_EQ(slots().first->bestLapTime, 80.0);
    EXPECT_EQ(slots().second, nullptr);

    const CompareSessInfo_S i12 = info(12, 81.0);
    const CompareSessInfo_S i13 = info(13, 82.0);
    store()->setCompareInfo(&current, &i12);
    // Session 13 is in neither comparison field, so its summary is dropped. The two calls with a
    // null argument that follow are ignored as well, and both slots keep what they had.
    store()->setCompareInfo(&current, &i13);
    store()->setCompareInfo(nullptr, &i13);
    store()->setCompareInfo(&current, nullptr);
    EXPECT_EQ(slots().first->bestLapTime, 80.0);
    EXPECT_EQ(slots().second->bestLapTime, 81.0);

    // A second summary for a slot replaces the first.
    const CompareSessInfo_S again = info(11, 79.5);
    store()->setCompareInfo(&current, &again);
    EXPECT_EQ(slots().first->bestLapTime, 79.5);

    store()->clearCompareInfos();
    EXPECT_EQ(slots().first, nullptr);
    EXPECT_EQ(slots().second, nullptr);

    // One session in both slots fills the first only.
    current.comp2 = 11;
    store()->setCompareInfo(&current, &again);
    EXPECT_NE(slots().first, nullptr);
    EXPECT_EQ(slots().second, nullptr);

    // Any selection drops them, also of the session that is current already.
    const int id = insert(sampleSession(0));
    store()->setCurSession(id);
    store()->setCompareInfo(&current, &again);
    store()->setCurSession(id);
    EXPECT_EQ(slots().first, nullptr);
}

TEST_F(SessListDbTest, QuestionsByIdAnswerFromTheRowOrAnEmptyRecord)
{
    // The race type decides and the drag type alone does not: RACE_DATALOG with dragType 2 is no
    // drag session, while RACE_DRAG is one with dragType 0 as well as 2.
    const struct
    {
        int32_t raceType;
        int32_t dragType;
        bool circuit;
        bool drag;
    } kinds[] = {
        {RACE_ENDURANCE, -1, true, false}, {RACE_SPRINT, -1, true, false},
        {RACE_QUALIFY, -1, true, false},   {RACE_CIRCUIT_OTHER, -1, true, false},
        {RACE_DRAG, 0, false, true},       {RACE_DRAG, 2, false, true},
        {RACE_DATALOG, 2, false, false},   {RACE_RALLY, -1, false, false},
    };
    for (const auto& k : kinds)
    {
        SessList_S s = sampleSession(0);
        s.raceType = k.raceType;
        s.dragType = k.dragType;
        const int id = insert(s);
        // The circuit question is answered from the record in hand, the drag question from the
        // stored row, so the insert has to come before the second.
        EXPECT_EQ(isCircuitSession(&s), k.circuit) << k.raceType;
        EXPECT_EQ(store()->isDragSession(id), k.drag) << k.raceType;
    }
    EXPECT_FALSE(isCircuitSession(nullptr));

    const int id = insert(sampleSession(0));
    // Values that no row holds, so it shows whether the call wrote its outputs at all.
    double lat = 7;
    double lon = 8;
    store()->getSessionTraceShift(id, lat, lon);
    EXPECT_EQ(lat, 0.0001);
    EXPECT_EQ(lon, -0.0002);
    EXPECT_EQ(store()->getSessionNHz(id), 25);

    // No row: the empty record answers (no drag session, 0 Hz, no shift).
    EXPECT_FALSE(store()->isDragSession(500));
    // An unknown id and id 0 give different answers: a lookup that finds nothing yields 0 Hz and a
    // shift of 0, while id 0 yields 10 Hz and leaves the shift variables as they were.
    EXPECT_EQ(store()->getSessionNHz(500), 0);
    store()->getSessionTraceShift(500, lat, lon);
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(lon, 0);

    // Id 0: nothing asked of the file.
    lat = 7;
    lon = 8;
    store()->getSessionTraceShift(0, lat, lon);
    EXPECT_EQ(lat, 7);
    EXPECT_EQ(lon, 8);
    EXPECT_EQ(store()->getSessionNHz(0), 10);
    EXPECT_FALSE(store()->isDragSession(-3));
}

TEST_F(SessListDbTest, DuplicateTestMatchesTheStartAndAnExactCentre)
{
    SessList_S s = sampleSession(0);
    s.startTime = 1000;
    // Both centre values have an exact binary form, so the equality tested below does not hang on
    // rounding.
    s.centerLat = 22.5;
    s.centerLon = 114.125;
    insert(s);
    SessList_S atZero = sampleSession(1);
    atZero.startTime = 3000;
    atZero.centerLat = 0;
    atZero.centerLon = 0;
    insert(atZero);

    // A coordinate of 0 in the question means "not compared": (1000, 22.5, 0) matches on start and
    // latitude alone. Anything else must be equal, so 114.1250001 misses 114.125. A 0 in the
    // stored row has no such meaning: the session at 3000 is not found for centre (1, 2).
    const struct
    {
        int startTime;
        double lat;
        double lon;
        bool exists;
    } cases[] = {
        {1000, 0, 0, true},
        {1000, 22.5, 0, true},
        {1000, 0, 114.125, true},
        {1000, 22.5, 114.125, true},
        {1000, 22.5, 114.1250001, false},
        {1000, 22.4, 114.125, false},
        {1001, 0, 0, false},
        {1001, 22.5, 114.125, false},
        {3000, 0, 0, true},
        {3000, 1, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store()->existsSessionAtStartTime(c.startTime, c.lat, c.lon), c.exists)
            << c.startTime << " " << c.lat << " " << c.lon;
}

TEST_F(SessListDbTest, TwoThreadsInsertingAtOnceEachGetTheirOwnRow)
{
    constexpr int kPerThread = 150;
    // Holds each thread until both have arrived, so their inserts really overlap.
    std::latch start(2);
    std::vector<int> ids[2];
    const auto work = [&](int t) {
        start.arrive_and_wait();
        for (int n = 0; n < kPerThread; ++n)
        {
            SessList_S s = sampleSession(n);
            s.driver = CString(std::to_wstring(t) + L"/" + std::to_wstring(n));
            // Each thread appends to a vector of its own, so no lock is needed; the main thread
            // reads them only after both joins.
            ids[t].push_back(store()->insertSession(s));
        }
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    a.join();
    b.join();

    std::set<int> seen;
    for (int t = 0; t < 2; ++t)
        for (int n = 0; n < kPerThread; ++n)
        {
            const int id = ids[t][n];
            ASSERT_GT(id, 0);
            // insert() reports false for a value already in the set, so an id given to both
            // threads fails here. The driver text then shows that the row behind the id is the one
            // this thread wrote.
            EXPECT_TRUE(seen.insert(id).second) << id;
            EXPECT_EQ(row(id).driver, CString(std::to_wstring(t) + L"/" + std::to_wstring(n)));
        }
    EXPECT_EQ(store()->countAllSessions(), 2 * kPerThread);
}

TEST_F(SessListDbTest, AnInsertWaitsForAnotherConnectionsWriteAndKeepsItsOwnId)
{
    RawDb other(dbFile());
    // BEGIN IMMEDIATE takes the write lock at once, and the row inserted under it gets id 1. The
    // importer can therefore neither write before the COMMIT nor end up with that id.
    other.exec("BEGIN IMMEDIATE; INSERT INTO SessList(gid,driver) VALUES(0,'other');");
    // Set up before the thread starts, so the importer's first wait cannot be missed.
    testenv::CLockWaitProbe probe;
    int id = 0;
    std::thread importer([&]() { id = insert(sampleSession(0)); });
    // The other connection commits only once the import is waiting for its lock.
    EXPECT_TRUE(probe.waitUntilWaiting());
    // Reached even when no wait was seen, because the check above is an EXPECT. Leaving the test
    // there would destroy a thread not yet joined, which ends the program.
    other.exec("COMMIT;");
    other.exec("INSERT INTO SessList(gid,driver) VALUES(0,'after');");
    importer.join();
    // Whichever of the two later inserts came first, the importer's id names its own row.
    ASSERT_GT(id, 1);
    EXPECT_EQ(row(id).driver, sampleSession(0).driver);
    EXPECT_EQ(store()->countAllSessions(), 3);
}

TEST_F(SessListDbTest, TheNewIdIsTheInsertsOwnEvenWhenANewerRowFollowsAtOnce)
{
    // Every import is followed at once by a row of another writer, the newest of the table.
    RawDb(dbFile()).exec("CREATE TRIGGER follow AFTER INSERT ON SessList WHEN NEW.sName<>'follower' "
                         "BEGIN INSERT INTO SessList(gid,sName) VALUES(0,'follower'); END;");
    for (int n = 0; n < 3; ++n)
    {
        // Ids run 1, 3, 5 with followers at 2, 4, 6. Asking for the highest id would name the
        // follower, while SQLite's last insert id returns to the outer insert's row once the
        // trigger is done. The trigger's WHEN keeps a follower from drawing another.
        const int id = insert(sampleSession(n));
        EXPECT_EQ(row(id).startTime, sampleSession(n).startTime);
        EXPECT_EQ(row(id + 1).sName, L"follower");
    }
}

TEST_F(SessListDbTest, NestedOperationUsesTheOpenConnection)
{
    // Opens the store by hand, so the operations below run inside it on the same thread; closeDb()
    // has to balance this call.
    ASSERT_TRUE(store()->openDb());
    EXPECT_EQ(insert(sampleSession(0)), 1);
    EXPECT_EQ(store()->countAllSessions(), 1);
    // The inner operations left the outer one's connection open.
    EXPECT_TRUE(store()->columnExists(L"nHz"));
    // The name is compared with case, although SQLite itself ignores case in column names.
    EXPECT_FALSE(store()->columnExists(L"nhz"));
    // Has to come before the thread below starts its count: that thread would wait for this one,
    // and the join would wait for it in turn.
    store()->closeDb();

    // Another thread gets its turn once the outer operation has closed.
    int count = -1;
    std::thread t([&]() { count = store()->countAllSessions(); });
    t.join();
    EXPECT_EQ(count, 1);
}

TEST_F(SessListDbTest, AnotherThreadWaitsOutAnOpenScope)
{
    insert(sampleSession(0));
    int count = -1;
    std::thread reader;
    {
        CSessListDb::COpenScope scope(*store());
        // Asserted before the reader is started, so a failed open leaves the test with no thread
        // waiting to be joined.
        ASSERT_TRUE(scope);
        reader = std::thread([&]() { count = store()->countAllSessions(); });
        // Were the reader let in while the scope holds the connection, it could count 1.
        EXPECT_GT(insert(sampleSession(1)), 0);
    }
    // Joined after the block has ended: inside it, the reader would wait for the scope while the
    // scope waited for the reader.
    reader.join();
    EXPECT_EQ(count, 2);
}

TEST_F(SessListDbTest, WorkerRefreshOfTheCurrentSessionRunsOnTheGuiThread)
{
    const int id = insert(sampleSession(0));
    store()->setCurSession(id);
    testenv::FakeGuiServices& gui = testenv::testGuiServices();
    // Posted calls now stay queued until runPosted(), which makes the moment between the worker's
    // write and the refresh visible.
    gui.holdPosts(true);

    BestLapInfo_S best;
    best.bestLapTime = 61.5;
    std::thread worker([&]() { EXPECT_TRUE(store()->updateBestLap(id, best)); });
    worker.join();
    // The file already holds the new time here, but the shared record is still the old one: the
    // worker must not change what the GUI thread may be reading, so it posts the refresh.
    EXPECT_EQ(store()->getCurSession()->bestLapTime, sampleSession(0).bestLapTime);
    ASSERT_EQ(gui.postedCount(), 1u);
    gui.runPosted();
    EXPECT_EQ(store()->getCurSession()->strBestLapTime, L"01:01.500");

    // On the GUI thread itself the refresh happens at once.
    best.bestLapTime = 62.0;
    ASSERT_TRUE(store()->updateBestLap(id, best));
    EXPECT_EQ(store()->getCurSession()->strBestLapTime, L"01:02.000");
    EXPECT_EQ(gui.postedCount(), 0u);
}

TEST_F(SessListDbTest, UnreachableWorkspaceIsLoggedAndEveryOperationGivesItsEmptyResult)
{
    const int id = insert(sampleSession(0));
    SessList_S* cur = store()->setCurSession(id);

    m_log.clear();
    // The parent folder does not exist either. The store creates its sessions folder inside a
    // workspace but not the workspace itself, so the open fails and nothing appears on disk.
    reroot(m_workspace + "/missing/deeper");
    EXPECT_FALSE(std::filesystem::exists(m_workspace + "/sessions"));
    EXPECT_EQ(m_log.text(), L"[CSessListDb::openDb] err: unable to open database file\n");

    SessList_S s = sampleSession(1);
    EXPECT_EQ(store()->insertSession(s), 0);
    // The failure comes before the start text is computed, so the caller's record is unchanged.
    EXPECT_EQ(s.startDateTime, L"caller's text");
    EXPECT_EQ(store()->countAllSessions(), 0);
    EXPECT_FALSE(store()->existsSessionAtStartTime(sampleSession(0).startTime, 0, 0));
    // Selecting while the file cannot be read returns the same record with its old content, as
    // selecting an unknown id does.
    EXPECT_EQ(store()->setCurSession(id), cur);
    EXPECT_EQ(cur->id, id);

    // No workspace at all: nothing is written anywhere, not even a temporary database.
    m_log.clear();
    CRegistrySetting::g_SetWorkspaceLocation(L"");
    store()->initPath();
    EXPECT_EQ(store()->insertSession(s), 0);
    EXPECT_TRUE(m_log.endsWith(L"[CSessListDb::openDb] err: no workspace folder\n"));
}
} // namespace

// A program killed inside a write leaves the list with a hot journal. The next start must roll it
// back and go on with the committed rows, not take the list for damaged.
TEST_F(SessListDbTest, AWriterKilledInsideATransactionLeavesAListTheNextStartReads)
{
    insert(sampleSession(0));
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        // The child opens its own connection, since an SQLite connection must not be used across a
        // fork().
        sqlite3* db = nullptr;
        // The insert below writes 2000 rows with 400 characters of text each, about 800,000 bytes,
        // far more than a one-page cache can hold back.
        sqlite3_open(dbFile().c_str(), &db);
        // A cache of a few pages spills the change into the file before the commit, as a long
        // import does, so the file itself holds uncommitted pages.
        sqlite3_exec(db,
                     "PRAGMA cache_size=1; BEGIN IMMEDIATE;"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                     "INSERT INTO SessList(sName,desc) SELECT 'half', hex(randomblob(200)) FROM n;",
                     nullptr, nullptr, nullptr);
        // _exit() also skips destructors and exit handlers, which in the child would otherwise run
        // on the state copied from the test program.
        _exit(0); // no commit, no rollback, no close: as a kill
    }
    // Once the child is gone the system has released its file locks, so what is left is a journal
    // without an owner, and that is what SQLite rolls back on the next access.
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Without a journal there would be nothing to recover, and the checks below would pass without
    // testing it.
    ASSERT_TRUE(std::filesystem::exists(dbFile() + "-journal")) << "the child left no journal";

    m_log.clear();
    store()->initPath();
    EXPECT_FALSE(store()->isDamaged()) << plat::wideToUtf8(store()->unreadableReason().str());
    EXPECT_EQ(m_log.text(), L"");
    // Only the row committed before the fork counts. The insert after it gets id 2, as the ids
    // used by the 2000 undone rows were rolled back with them.
    EXPECT_EQ(store()->countAllSessions(), 1);
    EXPECT_EQ(insert(sampleSession(1)), 2);
}

// Another program inside a transaction on the list at start (a backup tool, a second copy of the
// program): a RESERVED hold lets the start read it at once; an EXCLUSIVE one is waited for and,
// held past the wait, is said as another program's hold, never as damage. The list is then
// neither written nor moved, and read once more after the hold ends it lists every session.
TEST_F(SessListDbTest, AListAnotherProgramHoldsIsWaitedForAndNeverTakenForDamaged)
{
    for (int i = 0; i < 16; ++i)
        ASSERT_GT(insert(sampleSession(i)), 0);
    // File content and folder listing are taken before any hold, as the reference for "neither
    // written nor moved".
    const std::string bytes = testenv::readAll(dbFile());
    const std::vector<std::string> folder = testenv::namesIn(m_workspace + "/sessions");
    // A RESERVED lock keeps out other writers but lets readers in, so all 16 sessions are listed
    // at once. An EXCLUSIVE lock keeps out readers too, so the start ends with faultBusy and lists
    // none.
    const struct
    {
        testenv::CStoreLock::Lock_E lock;
        WriteFault_E fault;
        int listed;
    } cases[] = {
        {testenv::CStoreLock::kReserved, faultNone, 16},
        {testenv::CStoreLock::kExclusive, faultBusy, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lock == testenv::CStoreLock::kReserved ? "RESERVED" : "EXCLUSIVE");
        {
            testenv::CStoreLock other(dbFile(), c.lock);
            ASSERT_TRUE(other.held());
            testenv::CLockWaitProbe probe(testenv::CLockWaitProbe::kHolderNeverLetsGo);
            store()->initPath();
            EXPECT_EQ(store()->readFault(), c.fault);
            EXPECT_FALSE(store()->isDamaged());
            // Works both ways: the exclusive hold must have been waited for, and the reserved one
            // must not have cost a wait.
            EXPECT_EQ(probe.waits() > 0, c.fault == faultBusy) << "waited for the hold";
            EXPECT_EQ(store()->countAllSessions(), c.listed);
            if (c.fault == faultBusy)
            {
                EXPECT_EQ(store()->unreadableReason(), langString(2907));
                SessList_S more = sampleSession(99);
                // An insert is refused for as long as the list counts as unreadable, so nothing is
                // added to a file whose content the store has not seen.
                EXPECT_EQ(insert(more), 0) << "written while it could not be read";
            }
        }
        // Done after the inner block, when the hold is released.
        EXPECT_EQ(testenv::readAll(dbFile()), bytes);
        EXPECT_EQ(testenv::namesIn(m_workspace + "/sessions"), folder) << "moved or made beside";
        // The fault is not permanent: another initPath() reads the file again and clears it.
        store()->initPath();
        EXPECT_EQ(store()->readFault(), faultNone);
        EXPECT_EQ(store()->countAllSessions(), 16);
    }
}

// A change the list cannot take while another program holds it (past the wait) is said as that
// program's hold, in the user's words, never as an input/output error; the row keeps what it had.
TEST_F(SessListDbTest, AChangeMetByAnotherProgramsHoldSaysSo)
{
    const int id = insert(sampleSession(1));
    ASSERT_GT(id, 0);
    store()->setCurSession(id);
    // A copy of the text, since the current record could change with the update below.
    const CString before = store()->getCurSession()->driver;
    {
        // A reserved hold is enough here: the list stays readable, but a write needs the very lock
        // the other connection has.
        testenv::CStoreLock other(dbFile(), testenv::CStoreLock::kReserved);
        ASSERT_TRUE(other.held());
        testenv::CLockWaitProbe probe(testenv::CLockWaitProbe::kHolderNeverLetsGo);
        EXPECT_FALSE(store()->updateDriver(L"Someone else", 0));
        EXPECT_GT(probe.waits(), 0) << "waited for the hold";
        // Reported as an errno value, not as an SQLite code; the message function below takes it
        // in that form.
        EXPECT_EQ(store()->lastWriteErrno(), EBUSY);
        // Text 2907 is the one the start shows for a held list, so reading and writing name the
        // same cause.
        const CString said = sessionListWriteFailureText(2908, store()->lastWriteErrno());
        EXPECT_NE(said.str().find(langString(2907).str()), std::wstring::npos) << plat::wideToUtf8(said.str());
    }
    // Read from the file after the hold has ended, not from the current record, so a change that
    // reached only the file would show. The local name hides the fixture's row(), hence the direct
    // query.
    SessList_S row;
    store()->querySessionById(id, &row);
    EXPECT_EQ(row.driver, before);
}
