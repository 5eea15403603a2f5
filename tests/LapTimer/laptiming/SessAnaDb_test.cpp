// The session-analysis database on real files in temp folders, read back both through the store
// and through the sqlite3 tool.

#include "SessAnaDb.h"

#include "RegistrySetting.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/Files.h"
#include "support/LockWaitProbe.h"
#include "support/Process.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Runs as a separate process with its own connection, so it sees only what has been committed. A
// nonzero exit code marks the test failed, but the output is still returned for the caller's
// comparison.
std::string sqliteTool(const std::string& file, const std::string& command)
{
    const testenv::ProcessResult r = testenv::runProcess({"sqlite3", file, command});
    EXPECT_EQ(0, r.exitCode) << r.output;
    return r.output;
}

// Asks for a temp folder on every call, so a test that needs the same file again must keep the
// returned path.
CString tempFile(const char* name)
{
    return CString(plat::utf8ToWide(testenv::makeTempDir("sana") + "/" + name));
}

std::string narrow(const CString& s)
{
    return plat::wideToUtf8(s.str());
}

// Way points and coordinates are offset by the id, so a row read back shows which lap it came
// from. The distance is a hundredth of the duration: 88.0 gives 0.88. Fields not set here stay
// zero.
LapRecord_S lap(int id, double duration, int failed = 0, double maxSpd = 100.0)
{
    LapRecord_S r{};
    r.id = id;
    r.bFailed = failed;
    r.start_wp = 1000000000000LL + id; // 64-bit way-point indexes survive
    r.finish_wp = 2000000000000LL + id;
    r.start_inter_lat = 48.1 + id;
    r.finish_inter_lon = 11.2 + id;
    r.duration = duration;
    r.distance = duration / 100.0;
    r.MaxSpd = maxSpd;
    r.MinSpd = 20.0;
    r.AvgG = 0.25;
    return r;
}

// 88.5 and 0.125 are exact in binary, so they can be compared with plain equality after a trip
// through a REAL column.
SplitRecord_S split(int id, int lapId, double duration)
{
    SplitRecord_S r{};
    r.id = id;
    r.lap_id = lapId;
    r.start_wp = 7;
    r.finish_wp = 9;
    r.duration = duration;
    r.distance = duration / 50.0;
    r.MaxSpd = 88.5;
    r.MinG = 0.125;
    return r;
}
} // namespace

// The schema is compared as one string, so a changed column, type, space or table order fails the
// test.
TEST(SessAnaDbTest, NewFileHoldsExactlyTheTablesAndVersionRow)
{
    const CString path = tempFile("sana_1.db");
    CSessAnaDb db(path);
    ASSERT_TRUE(db.isUsable());
    ASSERT_TRUE(db.createChristmasTreeTable());
    ASSERT_TRUE(db.createDragTables(3));

    // Unlike in the lap table, id is no primary key here: split ids start again at 1 for each lap,
    // so only lap and id together name a row.
    const std::string splitCols =
        "(id INTEGER,lap_id INTEGER,name TEXT,bFailed boolean,start_wp INTEGER,start_inter_lat REAL,"
        "start_inter_lon REAL,finish_wp INTEGER,finish_inter_lat REAL,finish_inter_lon REAL,duration REAL,"
        "distance REAL,MaxSpd REAL,MinSpd REAL,AvgSpd REAL,MaxG REAL,MinG REAL,AvgG REAL);";
    const std::string lapCols =
        "(id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT,bFailed boolean,start_wp INTEGER,start_inter_lat "
        "REAL,"
        "start_inter_lon REAL,finish_wp INTEGER,finish_inter_lat REAL,finish_inter_lon REAL,duration REAL,"
        "distance REAL,MaxSpd REAL,MinSpd REAL,AvgSpd REAL,MaxG REAL,MinG REAL,AvgG REAL);";
    // sqlite_sequence is not created by the store: SQLite adds it by itself for the AUTOINCREMENT
    // key of the lap table.
    std::string expected =
        "CREATE TABLE beacon(name TEXT, type INTEGER, lat REAL, lon REAL, heading REAL, width INTEGER, color "
        "INTEGER);\n"
        "CREATE TABLE condition(name TEXT, type INTEGER, unit INTEGER, bOfficial INTEGER, condi_1 REAL, "
        "condi_2 "
        "REAL, condi_3 REAL);\n"
        "CREATE TABLE info (name text PRIMARY KEY NOT NULL, value text);\n"
        "CREATE TABLE lap" +
        lapCols +
        "\nCREATE TABLE sqlite_sequence(name,seq);\n"
        "CREATE TABLE sector" +
        splitCols + "\nCREATE TABLE split" + splitCols +
        "\n"
        "CREATE TABLE christmasTreeSplit" +
        splitCols + "\n";
    // createDragTables(3) makes one lap and split pair for each number from 1 to 3, in this
    // interleaved order.
    for (int i = 1; i <= 3; ++i)
    {
        expected += "CREATE TABLE lap" + std::to_string(i) + lapCols + "\n";
        expected += "CREATE TABLE split" + std::to_string(i) + splitCols + "\n";
    }
    EXPECT_EQ(expected, sqliteTool(narrow(path), ".schema"));
    EXPECT_EQ("version|1.0\n", sqliteTool(narrow(path), "SELECT * FROM info;"));
    // No sector1..sector3: those indexes find no table.
    EXPECT_FALSE(db.insertSector(split(1, 1, 2.0), 1));
}

TEST(SessAnaDbTest, FileNamesInTheWorkspaceAndExistingFilesKept)
{
    const std::string workspace = testenv::makeTempDir("ws");
    // The workspace is given with a trailing slash, yet the expected paths below hold just one
    // before "sessions".
    CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(workspace + "/")));
    {
        CSessAnaDb own(12, 12); // a variant equal to the id is no variant
        EXPECT_EQ(workspace + "/sessions/sana_12.db", narrow(own.getPath()));
        ASSERT_TRUE(own.insertLap(lap(1, 60.0), 0));
        CSessAnaDb variant(12, 30);
        EXPECT_EQ(workspace + "/sessions/sana_12_30.db", narrow(variant.getPath()));
        EXPECT_TRUE(std::filesystem::exists(workspace + "/sessions/sana_12_30.db"));
    }
    // Has to be opened before the workspace is cleared on the next line; an open store keeps the
    // path it was built with.
    CSessAnaDb again(12, 0);
    CRegistrySetting::g_SetWorkspaceLocation(CString());
    CSessAnaDb nowhere(12, 0); // no workspace: no file anywhere
    EXPECT_FALSE(nowhere.isUsable());
    EXPECT_TRUE(nowhere.getPath().IsEmpty());
    EXPECT_FALSE(nowhere.insertLap(lap(2, 1.0), 0));
    ASSERT_TRUE(again.isUsable());
    // The lap written by the first store is still there, so opening an existing file does not
    // recreate its tables.
    EXPECT_EQ(1, again.countLaps());
    // Opening the file again must not add a second version row either.
    EXPECT_EQ("version|1.0\n", sqliteTool(workspace + "/sessions/sana_12.db", "SELECT * FROM info;"));
}

TEST(SessAnaDbTest, LapQueriesAndFailureRules)
{
    CSessAnaDb db(tempFile("laps.db"));
    // After the replacement below, laps 1 (95 s) and 3 (88 s) are valid and laps 2 (80 s, the top
    // speed) and 4 (120 s) are failed. The expected values down to the failure rules follow from
    // these four rows.
    ASSERT_TRUE(db.insertLap(lap(1, 95.0), 0));
    ASSERT_TRUE(db.insertLap(lap(2, 80.0, 1, 130.0), 0));
    ASSERT_TRUE(db.insertLap(lap(3, 90.0), 0));
    ASSERT_TRUE(db.insertLap(lap(4, 120.0, 1), 0));
    ASSERT_TRUE(db.insertLap(lap(3, 88.0), 0)); // replaces lap 3
    EXPECT_EQ(4, db.countLaps());
    EXPECT_EQ(2, db.countValidLaps());

    LapRecord_S r{};
    ASSERT_TRUE(db.queryLapById(3, &r));
    EXPECT_EQ(88.0, r.duration);
    EXPECT_EQ(2000000000003LL, r.finish_wp);
    // The flag says whether failed laps compete: without them lap 3 wins with 88, with them lap 2
    // with 80.
    EXPECT_TRUE(db.queryFastestLap(&r, false));
    EXPECT_EQ(3, r.id);
    EXPECT_TRUE(db.queryFastestLap(&r, true));
    EXPECT_EQ(2, r.id);
    EXPECT_TRUE(db.querySlowestLap(&r, false));
    EXPECT_EQ(1, r.id);
    EXPECT_TRUE(db.querySlowestLap(&r, true));
    EXPECT_EQ(4, r.id);
    EXPECT_TRUE(db.queryMaxSpeedLap(&r, true));
    EXPECT_EQ(2, r.id);
    // Failed laps are left out of the sums: 95 + 88 = 183 seconds and 1.83 of distance.
    EXPECT_DOUBLE_EQ(95.0 + 88.0, db.sumValidDuration());
    EXPECT_DOUBLE_EQ((95.0 + 88.0) / 100.0, db.sumValidDistance());
    // This is lap 3's distance, 88 / 100; the quicker lap 2 is failed and would have given 0.8.
    EXPECT_DOUBLE_EQ(0.88, db.getBestLapDistance());

    // The array is smaller than the table, so the second argument has to cap the rows written. The
    // first query goes by id and includes failed laps; the second takes valid laps only, shortest
    // first.
    LapRecord_S two[2];
    ASSERT_EQ(2, db.queryAllLaps(two, 2));
    EXPECT_EQ(1, two[0].id);
    EXPECT_EQ(2, two[1].id);
    ASSERT_EQ(2, db.queryValidLapsByDuration(two, 2));
    EXPECT_EQ(3, two[0].id);

    // The last valid lap can never be marked failed.
    EXPECT_TRUE(db.setLapFailed(1, true));
    EXPECT_FALSE(db.setLapFailed(3, true));
    EXPECT_EQ(1, db.countValidLaps());

    // A bound above every lap leaves the last lap valid; 0 makes all valid.
    ASSERT_TRUE(db.applyMinLapTime(500));
    EXPECT_EQ(1, db.countValidLaps());
    ASSERT_TRUE(db.queryFastestLap(&r, false));
    // Lap 4 was failed until now. The bound sets the flags anew from the durations and can make a
    // failed lap valid again, so marks set by hand are lost.
    EXPECT_EQ(4, r.id);
    // Leaves 95 and 120 valid, including lap 1, which was marked failed by hand above.
    ASSERT_TRUE(db.applyMinLapTime(90));
    EXPECT_EQ(2, db.countValidLaps()); // 80 and 88 fail
    ASSERT_TRUE(db.applyMinLapTime(0));
    EXPECT_EQ(4, db.countValidLaps());
    ASSERT_TRUE(db.setLapFailed(2, true));
    ASSERT_TRUE(db.clearLapFailed());
    EXPECT_EQ(4, db.countValidLaps());

    // An empty table: no row, untouched record, sums of 0.
    CSessAnaDb empty(tempFile("empty.db"));
    LapRecord_S untouched{};
    untouched.id = 77;
    EXPECT_FALSE(empty.queryFastestLap(&untouched, true));
    EXPECT_EQ(77, untouched.id);
    EXPECT_EQ(0.0, empty.sumValidDuration());
    // A file without a stored lap gear version reads as 0.
    EXPECT_EQ(0, empty.getLapGearVersion());
}

TEST(SessAnaDbTest, NamesAreBoundAndComeBackIntact)
{
    const CString path = tempFile("names.db");
    CSessAnaDb db(path);
    Beacon_S b{};
    std::strcpy(b.name, "O'Brien's \xE9pingle"); // the record's 8-bit text: Windows-1252 e acute
    b.type = 3;
    b.lat = 48.5;
    b.lon = -11.25;
    b.heading = 271.5;
    b.width = 25;
    b.color = 0xFF00FF;
    ASSERT_TRUE(db.insertBeacons(&b, 1));
    DragCondition_S c{};
    // If this name were pasted into the statement text, its quote would end the literal and the
    // rest would run as SQL. As a bound value it has to come back as plain text.
    std::strcpy(c.name, "'); DROP TABLE lap; --");
    c.type = 2;
    c.unit = 1;
    c.v1 = 20.0;
    c.v2 = 150.0;
    c.v3 = 30.0;
    ASSERT_TRUE(db.insertCondition(&c));
    SessAnaInfo_S info;
    info.name = L"Circuit d'Ang\u00e8le";
    info.id = L"42";
    info.uDate = L"0";
    info.raceType = L"Circuit";
    info.type = L"CT";
    info.bOfficial = true;
    ASSERT_TRUE(db.writeInfo(info));
    // writeInfo stores the version row along with the fields of the record, so no separate call is
    // needed.
    EXPECT_EQ(CSessAnaDb::kLapGearVersion, db.getLapGearVersion());

    Beacon_S back{};
    db.getBeaconAt(0, &back);
    EXPECT_STREQ(b.name, back.name);
    EXPECT_EQ(b.type, back.type);
    EXPECT_EQ(b.lat, back.lat);
    EXPECT_EQ(b.lon, back.lon);
    EXPECT_EQ(b.heading, back.heading);
    EXPECT_EQ(b.width, back.width);
    EXPECT_EQ(b.color, back.color);
    Beacon_S outside{};
    outside.width = -9;
    db.getBeaconAt(1, &outside); // index == count: untouched
    EXPECT_EQ(-9, outside.width);

    DragCondition_S cb{};
    ASSERT_EQ(1, db.queryConditions(&cb, 4));
    EXPECT_STREQ(c.name, cb.name);
    EXPECT_EQ(150.0, cb.v2);
    EXPECT_EQ(30.0, cb.v3);
    ASSERT_TRUE(db.deleteConditions());
    EXPECT_EQ(0, db.countConditions());

    // The file holds Unicode text, as another reader sees it.
    EXPECT_EQ("O'Brien's \xC3\xA9pingle\n", sqliteTool(narrow(path), "SELECT name FROM beacon;"));
    // The seven rows that writeInfo adds; with the version row the table holds eight.
    EXPECT_EQ("C/B_bOfficial|1\nC/B_id|42\nC/B_name|Circuit d'Ang\xC3\xA8le\nC/B_uDate|0\nRaceType|Circuit\n"
              "C/B_type|CT\nLapGearVer|1693288270\n",
              sqliteTool(narrow(path), "SELECT name, value FROM info WHERE name <> 'version';"));
    // info names are keys: a second set of rows is refused whole.
    EXPECT_FALSE(db.writeInfo(info));
    // Still eight rows, so the refused second call left nothing behind.
    EXPECT_EQ("8\n", sqliteTool(narrow(path), "SELECT COUNT(*) FROM info;"));
}

TEST(SessAnaDbTest, SplitsDragTablesAndTreePoints)
{
    CSessAnaDb db(tempFile("drag.db"));
    ASSERT_TRUE(db.createDragTables(2));
    // Table 0 gets splits 1 to 3 for both laps, with durations 2, 4, 6 and 3, 6, 9. Table 2 gets
    // 4, 8, 12 for lap 1. The ids repeat on purpose, so a query by id alone would hit the wrong
    // rows.
    for (int i = 1; i <= 3; ++i)
    {
        ASSERT_TRUE(db.insertSplit(split(i, 1, i * 2.0), 0));
        ASSERT_TRUE(db.insertSplit(split(i, 2, i * 3.0), 0));
        ASSERT_TRUE(db.insertSplit(split(i, 1, i * 4.0), 2));
    }
    ASSERT_TRUE(db.insertSplit(split(1, 2, 1.0), 2));
    ASSERT_TRUE(db.insertLap(lap(1, 10.0), 1));
    EXPECT_EQ(3, db.countSplitsOfLap(2));
    SplitRecord_S s{};
    // The lap id comes first, then the split id: split 3 of lap 2 lasts 3 * 3.0 = 9.
    ASSERT_TRUE(db.querySplit(2, 3, &s));
    EXPECT_EQ(9.0, s.duration);
    EXPECT_EQ(0.125, s.MinG);
    // Removes lap 1's splits from table 0 only: lap 2's three remain there, and drag table 2 keeps
    // all four of its rows.
    ASSERT_TRUE(db.deleteSplitsOfLap(1, 0));
    SplitRecord_S all[8];
    EXPECT_EQ(3, db.queryAllSplits(all, 8));
    EXPECT_EQ(3, db.countDragSplits(2)); // rows of run 1 only
    EXPECT_EQ(4, db.queryDragSplits(2, all, 8));
    LapRecord_S laps[2];
    EXPECT_EQ(1, db.queryDragLaps(1, laps, 2));
    EXPECT_EQ(0, db.queryDragLaps(0, laps, 2)); // table 0 is not a drag table
    // The lap id comes first, then the table number.
    ASSERT_TRUE(db.deleteLap(1, 1));
    EXPECT_EQ(0, db.queryDragLaps(1, laps, 2));

    ASSERT_TRUE(db.createChristmasTreeTable());
    ASSERT_TRUE(db.insertChristmasTreeSplit(split(1, 1, 1.5)));
    ASSERT_TRUE(db.insertChristmasTreeSplit(split(1, 2, 1.6)));
    // Both rows have split id 1 and differ in their lap id, so the 1.6 row survives only if the
    // deletion goes by lap.
    ASSERT_TRUE(db.deleteChristmasTreeSplits(1));
    EXPECT_EQ(1, db.countChristmasTreeSplits());
    ASSERT_EQ(1, db.queryChristmasTreeSplits(all, 8));
    EXPECT_EQ(1.6, all[0].duration);

    ASSERT_TRUE(db.insertSector(split(1, 1, 2.5), 0));
    ASSERT_TRUE(db.deleteSectorsOfLap(1, 0));
}

TEST(SessAnaDbTest, FailedWritesAreReportedAndLogged)
{
    // Set up before the store, so that messages from the failing writes below are captured.
    testenv::DebugLogCapture log;
    CSessAnaDb db(tempFile("errors.db"));
    // Table numbers run from 0 to 3; these are the nearest values outside on either side.
    for (int table : {-1, 4})
    {
        EXPECT_FALSE(db.insertLap(lap(1, 1.0), table));
        EXPECT_FALSE(db.insertSplit(split(1, 1, 1.0), table));
        EXPECT_FALSE(db.deleteLap(1, table));
        EXPECT_FALSE(db.deleteSplitsOfLap(1, table));
    }
    // A refused table number must not fall back to the main lap table.
    EXPECT_EQ(0, db.countLaps());
    // No lap3 table yet (a single-condition session), no tree table.
    EXPECT_FALSE(db.insertLap(lap(1, 1.0), 3));
    EXPECT_FALSE(db.insertChristmasTreeSplit(split(1, 1, 1.0)));
    // The log has to name both the method that failed and SQLite's own reason.
    EXPECT_NE(std::wstring::npos, log.text().find(L"CSessAnaDb::insertLap failed"));
    EXPECT_NE(std::wstring::npos, log.text().find(L"no such table: lap3"));

    // A file that is not a database: nothing is made of it and writes fail.
    const std::string junk = testenv::makeTempDir("junk") + "/sana_9.db";
    // sqlite3_open does not read the file's header, so junk like this shows up only when the first
    // statement runs.
    testenv::writeFile(junk, std::string(4096, 'x'));
    CSessAnaDb bad{CString(plat::utf8ToWide(junk))};
    EXPECT_FALSE(bad.isUsable());
    EXPECT_FALSE(bad.insertLap(lap(1, 1.0), 0));
    EXPECT_EQ(0, bad.countLaps());
    // A folder that does not exist.
    CSessAnaDb missing{CString(L"/nonexistent-folder/sana_1.db")};
    EXPECT_FALSE(missing.isUsable());
    EXPECT_FALSE(missing.insertBeacon(Beacon_S{}));
}

TEST(SessAnaDbTest, WriteWaitsForAnotherWriter)
{
    const CString path = tempFile("busy.db");
    CSessAnaDb db(path);
    sqlite3* other = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(narrow(path).c_str(), &other));
    // Its commit waits out the moment the waiting side holds a read lock while it retries.
    sqlite3_busy_timeout(other, 5000);
    // IMMEDIATE takes the write lock at once, without waiting for a first write, so the store's
    // insert is certain to meet it.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr));
    testenv::CLockWaitProbe probe;
    // Written by the writer thread and read only after join(), which makes a plain bool
    // sufficient.
    bool inserted = false;
    std::thread writer([&] { inserted = db.insertLap(lap(1, 60.0), 0); });
    // The other writer lets go only once the store is waiting for it.
    const bool waited = probe.waitUntilWaiting();
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr));
    writer.join();
    sqlite3_close(other);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(inserted); // waited for the other writer instead of failing
    EXPECT_EQ(1, db.countLaps());
}

// Writes between beginRun and endRun form one transaction. The main table holds one lap after the
// first run, and that count must stay at 1 through the two runs that fail.
TEST(SessAnaDbTest, RunCommitsOnceOrRollsBackWhole)
{
    const CString path = tempFile("run.db");
    CSessAnaDb db(path);
    ASSERT_TRUE(db.beginRun());
    ASSERT_TRUE(db.insertLap(lap(1, 60.0), 0));
    ASSERT_TRUE(db.insertSplit(split(1, 1, 30.0), 0));
    EXPECT_EQ(1, db.countLaps()); // the run's own connection sees its rows
    // Another reader sees nothing until the run ends.
    EXPECT_EQ("0\n", sqliteTool(narrow(path), "SELECT COUNT(*) FROM lap;"));
    // True asks for a commit; the return value tells whether the rows were really kept.
    ASSERT_TRUE(db.endRun(true));
    EXPECT_EQ("1\n", sqliteTool(narrow(path), "SELECT COUNT(*) FROM lap;"));

    // One failed write fails the run: none of its rows stay.
    ASSERT_TRUE(db.beginRun());
    ASSERT_TRUE(db.insertLap(lap(2, 61.0), 0));
    EXPECT_FALSE(db.insertLap(lap(1, 1.0), 2)); // no lap2 table
    EXPECT_TRUE(db.runFailed());
    // This lap would be fine by itself, but after one failed write the run refuses all later ones.
    EXPECT_FALSE(db.insertLap(lap(3, 62.0), 0));
    // Asking for a commit does not help a failed run: it is rolled back, and lap 2, whose insert
    // had succeeded, goes with it.
    EXPECT_FALSE(db.endRun(true));
    EXPECT_EQ(1, db.countLaps());
    LapRecord_S r{};
    ASSERT_TRUE(db.queryLapById(1, &r));
    // The failed write also used id 1, with a duration of 1.0; the committed lap must be
    // unchanged.
    EXPECT_EQ(60.0, r.duration);

    // A run given up by its host leaves nothing either.
    ASSERT_TRUE(db.beginRun());
    ASSERT_TRUE(db.insertLap(lap(5, 61.0), 0));
    // Returns false although the rollback was asked for: true is kept for rows that were
    // committed.
    EXPECT_FALSE(db.endRun(false));
    EXPECT_EQ(1, db.countLaps());
}
