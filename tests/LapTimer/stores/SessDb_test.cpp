/*
 * Checks the per-session database: creation of the file with its schema and info rows, way points,
 * the boundary box, the frequency and the marks. Each test works in its own temp workspace, where
 * a session id leads to sessions/sess_<id>.db. Data goes in through CSessDb and is read back
 * either through its queries or through run() and rows(), which open a separate connection to see
 * or change what is really in the file. Way points are computed from their id, so a test can
 * rebuild the expected record at any time. Other tests cover failed batches, a competing writer
 * and a workspace that does not exist.
 */
#include "SessDb.h"

#include "RegistrySetting.h"

#include "Platform/registry/Registry.h"
#include "support/DebugLogCapture.h"
#include "support/LockWaitProbe.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
class SessDbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The registry store moves to a new temp file first, so whatever the workspace setter
        // saves there stays within this test.
        plat::reg::setStoreFile(testenv::makeTempDir("opt") + "/registry.db");
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(CString(m_workspace.c_str()));
    }

    std::string fileOf(int id) const { return m_workspace + "/sessions/sess_" + std::to_string(id) + ".db"; }

    // Runs SQL on the file through a connection of the test's own.
    static void run(const std::string& path, const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Every value comes back as text, whatever its column type, so numbers are compared as strings
    // such as "1".
    static std::vector<std::vector<std::string>> rows(const std::string& path, const std::string& sql)
    {
        std::vector<std::vector<std::string>> out;
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(stmt) == SQLITE_ROW)
        {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            {
                const auto* text = sqlite3_column_text(stmt, c);
                // SQLite returns a null pointer for an SQL NULL. The marker keeps it apart from an
                // empty text and avoids building a string from null.
                row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
            }
            out.push_back(row);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }

    // Builds a point whose fields all follow from the id, apart from a few constants. Time
    // advances as with 25 points a second, 40 ms apart: id 30 gives one second past the base and 5
    // * 40 = 200 ms.
    static WayPoint_S point(int id)
    {
        WayPoint_S p{};
        p.id = id;
        std::strcpy(p.rcr, "T");
        p.time = 1700000000 + id / 25;
        p.ms = (id % 25) * 40;
        p.lat = 24.0 + id * 1e-5;
        p.lon = 121.0 - id * 1e-5;
        p.altitude = 100.5 + id;
        p.heading = id % 360;
        p.speed = 80.25 + id;
        p.Gx = 0.1 * id;
        p.Gy = -0.2 * id;
        p.Gz = 1.0;
        p.distance = 0.01 * id;
        p.AccDec = 0.5;
        p.Inclination = -0.5;
        return p;
    }

    // Both ends are included, so points(4, 8) holds five points, with id 4 at index 0.
    static std::vector<WayPoint_S> points(int first, int last)
    {
        std::vector<WayPoint_S> v;
        for (int i = first; i <= last; ++i)
            v.push_back(point(i));
        return v;
    }

    static void expectSame(const WayPoint_S& a, const WayPoint_S& b)
    {
        EXPECT_EQ(a.id, b.id);
        EXPECT_STREQ(a.rcr, b.rcr);
        EXPECT_EQ(a.time, b.time);
        EXPECT_EQ(a.ms, b.ms);
        // The doubles are compared exactly, without a tolerance. That works because an SQLite REAL
        // holds the full 8-byte value, so a detour through rounded text would show up here.
        const double da[] = {a.lat, a.lon, a.altitude, a.heading, a.speed,      a.Gx,
                             a.Gy,  a.Gz,  a.distance, a.AccDec,  a.Inclination};
        const double db[] = {b.lat, b.lon, b.altitude, b.heading, b.speed,      b.Gx,
                             b.Gy,  b.Gz,  b.distance, b.AccDec,  b.Inclination};
        for (size_t i = 0; i < std::size(da); ++i)
            EXPECT_EQ(da[i], db[i]) << "double field " << i << " of point " << a.id;
    }

    std::string m_workspace;
};

TEST_F(SessDbTest, NewFileHasTheSchemaAndInfoRowsAndKeepsItsFirstModel)
{
    // The sessions folder is not there yet, so the constructor has to create it along with the
    // file.
    ASSERT_FALSE(std::filesystem::exists(m_workspace + "/sessions"));
    {
        // The inner scope destroys the object before the file is inspected.
        CSessDb db(7, L"K-5200");
    }
    ASSERT_TRUE(std::filesystem::exists(fileOf(7)));

    // SQLite adds sqlite_sequence by itself for AUTOINCREMENT tables, so it is left out. The
    // stored CREATE text is compared character by character, which means that even a change of
    // spacing in the schema fails here.
    const auto tables = rows(fileOf(7), "SELECT name, sql FROM sqlite_master WHERE type='table' AND name!="
                                        "'sqlite_sequence' ORDER BY name;");
    const std::vector<std::vector<std::string>> expectedTables = {
        {"POI", "CREATE TABLE POI (id integer PRIMARY KEY AUTOINCREMENT, name text, wp_id int)"},
        {"WayPoints",
         "CREATE TABLE WayPoints(id INTEGER PRIMARY KEY AUTOINCREMENT,rcr char(1),time INTEGER,ms "
         "INTEGER,lat REAL,lon REAL,altitude REAL,heading REAL,speed REAL,Gx REAL,Gy REAL,Gz "
         "REAL,distance REAL,AccDec REAL,Inclination REAL)"},
        {"info", "CREATE TABLE info (name text PRIMARY KEY NOT NULL, value text)"},
    };
    EXPECT_EQ(tables, expectedTables);

    const std::vector<std::vector<std::string>> expectedInfo = {
        {"version", "1.0"}, {"type", "kdbSession"},    {"serial", ""},
        {"frequency", ""},  {"CreateBy", "LapmiraPC"}, {"model", "K-5200"},
    };
    // Ordering by rowid gives the order of insertion, so the sequence of the info rows is checked
    // too.
    EXPECT_EQ(rows(fileOf(7), "SELECT name, value FROM info ORDER BY rowid;"), expectedInfo);

    // Another model on an existing file changes nothing.
    CSessDb again(7, L"Other");
    EXPECT_EQ(rows(fileOf(7), "SELECT name, value FROM info ORDER BY rowid;"), expectedInfo);
}

TEST_F(SessDbTest, ModelIsStoredAsDataAndAnOlderFileGetsItsModelRow)
{
    // An apostrophe or SQL in the model is text, never statements.
    const wchar_t* model = L"X'); DROP TABLE WayPoints; --";
    {
        CSessDb db(3, model);
    }
    EXPECT_EQ(rows(fileOf(3), "SELECT value FROM info WHERE name='model';"),
              (std::vector<std::vector<std::string>>{{"X'); DROP TABLE WayPoints; --"}}));
    EXPECT_EQ(rows(fileOf(3), "SELECT COUNT(*) FROM sqlite_master WHERE name='WayPoints';")[0][0], "1");

    // Removing the row imitates a file written without a model. Opening it again must add the
    // missing row, whereas an existing one is left alone as the test above shows.
    run(fileOf(3), "DELETE FROM info WHERE name='model';");
    CSessDb older(3, L"K-2700");
    EXPECT_EQ(rows(fileOf(3), "SELECT value FROM info WHERE name='model';")[0][0], "K-2700");
}

TEST_F(SessDbTest, PathConstructorUsesTheFileAsGiven)
{
    const std::string path = testenv::makeTempDir("dl") + "/downloaded.db";
    CSessDb db(CString(plat::utf8ToWide(path)));
    EXPECT_EQ(rows(path, "SELECT value FROM info WHERE name='model';")[0][0], "");
    // The temporary vector lives until the end of the full expression, so its data pointer stays
    // valid during the call.
    EXPECT_TRUE(db.insertWayPoints(points(1, 3).data(), 3));
    EXPECT_EQ(db.countWayPoints(), 3);
}

TEST_F(SessDbTest, PointsRoundTripThroughEveryQuery)
{
    CSessDb db(1, L"K-5200");
    const auto all = points(1, 10);
    ASSERT_TRUE(db.insertWayPoints(all.data(), 10));
    ASSERT_EQ(db.countWayPoints(), 10);

    std::vector<WayPoint_S> out(10);
    ASSERT_EQ(db.queryAllWayPoints(out.data(), 10), 10);
    for (int i = 0; i < 10; ++i)
        expectSame(out[static_cast<size_t>(i)], all[static_cast<size_t>(i)]);
    // The array bound holds even when the table has more rows than the caller counted.
    EXPECT_EQ(db.queryAllWayPoints(out.data(), 4), 4);

    // Both bounds are included, and the call takes no array size. The caller must therefore
    // provide room for the whole id range, here 7 - 5 + 1 = 3 points.
    std::vector<WayPoint_S> range(3);
    ASSERT_EQ(db.queryWayPointsBetween(5, 7, range.data()), 3);
    // Id 5 is at index 4 of the full list because the ids start at 1.
    for (int i = 0; i < 3; ++i)
        expectSame(range[static_cast<size_t>(i)], all[static_cast<size_t>(4 + i)]);
    EXPECT_EQ(db.queryWayPointsBetween(20, 30, range.data()), 0);

    WayPoint_S one{};
    ASSERT_TRUE(db.queryWayPointById(6, &one));
    expectSame(one, all[5]);
    ASSERT_TRUE(db.queryFirstWayPoint(&one));
    expectSame(one, all[0]);
    ASSERT_TRUE(db.queryLastWayPoint(&one));
    expectSame(one, all[9]);

    // A missing point and an empty table leave the record as it was.
    WayPoint_S untouched = point(99);
    EXPECT_FALSE(db.queryWayPointById(42, &untouched));
    ASSERT_TRUE(db.deleteAllWayPoints());
    EXPECT_EQ(db.countWayPoints(), 0);
    EXPECT_FALSE(db.queryFirstWayPoint(&untouched));
    EXPECT_FALSE(db.queryLastWayPoint(&untouched));
    expectSame(untouched, point(99));
}

TEST_F(SessDbTest, RecordCodesOfEarlierWritersReadAsTimedPoints)
{
    CSessDb db(2, L"");
    // The codes 48 and 2 must come back as T, while D and T stay as they are. The other columns
    // are left NULL, and such rows still have to be returned, which is why six are expected.
    run(fileOf(2), "INSERT INTO WayPoints(id,rcr) VALUES(1,'48'),(2,'2'),(3,'D'),(4,''),(5,NULL),(6,'T');");
    std::vector<WayPoint_S> out(6);
    ASSERT_EQ(db.queryAllWayPoints(out.data(), 6), 6);
    const char* expected[] = {"T", "T", "D", "", "", "T"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(out[static_cast<size_t>(i)].rcr, expected[i]) << "row " << i + 1;
}

TEST_F(SessDbTest, EmptyOrNullBatchesDoNotTouchTheFile)
{
    CSessDb db(4, L"K-5200");
    // Comparing the whole file also catches a write that would leave the visible rows unchanged.
    const std::string before = testenv::readAll(fileOf(4));
    const auto pts = points(1, 2);
    EXPECT_FALSE(db.insertWayPoints(nullptr, 5));
    EXPECT_FALSE(db.insertWayPoints(pts.data(), 0));
    EXPECT_FALSE(db.updateHeadings(pts.data(), -1));
    EXPECT_EQ(testenv::readAll(fileOf(4)), before);
}

TEST_F(SessDbTest, FailedBulkInsertKeepsWhatTheFileHad)
{
    testenv::DebugLogCapture log;
    CSessDb db(5, L"K-5200");
    ASSERT_TRUE(db.insertWayPoints(points(1, 3).data(), 3));

    // Point 5 collides with itself half way through: none of the batch may stay.
    auto batch = points(4, 8);
    // The batch holds ids 4 to 8, so index 3 was point 7. As a second 5 it breaks the primary key
    // on the fourth row, after three rows have already been accepted.
    batch[3].id = 5;
    EXPECT_FALSE(db.insertWayPoints(batch.data(), static_cast<int>(batch.size())));
    EXPECT_EQ(db.countWayPoints(), 3);
    WayPoint_S last{};
    ASSERT_TRUE(db.queryLastWayPoint(&last));
    EXPECT_EQ(last.id, 3);
    EXPECT_NE(log.text().find(L"[CSessDb::insertWayPoints] err: "), std::wstring::npos);
}

TEST_F(SessDbTest, InsertWaitsForAnotherWriterInsteadOfFailing)
{
    CSessDb db(6, L"K-5200");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(fileOf(6).c_str(), &other), SQLITE_OK);
    // Its commit waits out the moment the waiting side holds a read lock while it retries.
    sqlite3_busy_timeout(other, 5000);
    // BEGIN IMMEDIATE takes the write lock without changing anything, so the insert has to wait
    // until the commit below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    testenv::CLockWaitProbe probe;
    const std::vector<WayPoint_S> batch = points(1, 50);
    // Written by the thread and read only after join, so it needs no lock of its own.
    bool inserted = false;
    std::thread inserter([&] { inserted = db.insertWayPoints(batch.data(), 50); });
    // The other writer lets go only once the insert is waiting for it.
    const bool waited = probe.waitUntilWaiting();
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr));
    inserter.join();
    sqlite3_close(other);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(db.countWayPoints(), 50);
}

TEST_F(SessDbTest, HeadingsAreRewrittenAndZeroHeadingsCounted)
{
    CSessDb db(8, L"");
    auto pts = points(1, 6);
    // point() gives these ids a heading other than zero, so the headings are cleared first. With
    // 45 put back on one of the six, five zeros remain.
    for (auto& p : pts)
        p.heading = 0;
    pts[2].heading = 45;
    ASSERT_TRUE(db.insertWayPoints(pts.data(), 6));
    EXPECT_EQ(db.countZeroHeadings(), 5);
    for (auto& p : pts)
        p.heading = 90 + p.id;
    ASSERT_TRUE(db.updateHeadings(pts.data(), 6));
    EXPECT_EQ(db.countZeroHeadings(), 0);
    // The update finds its rows by id, so point 4 must now hold 90 + 4 = 94.
    WayPoint_S p{};
    ASSERT_TRUE(db.queryWayPointById(4, &p));
    EXPECT_EQ(p.heading, 94);
}

TEST_F(SessDbTest, BoundaryIsOneJsonRowHoldingTheLastBox)
{
    CSessDb db(9, L"");
    // No boundary is stored yet, so the call must leave these four marker values as they are.
    double maxLat = 1, minLat = 2, maxLon = 3, minLon = 4;
    db.getBoundary(&maxLat, &minLat, &maxLon, &minLon);
    EXPECT_EQ(std::vector<double>({maxLat, minLat, maxLon, minLon}), std::vector<double>({1, 2, 3, 4}));

    // The arguments are the highest and lowest latitude, then the highest and lowest longitude.
    // The second call must replace the first box, not add another row.
    ASSERT_TRUE(db.setBoundary(1, 0, 1, 0));
    ASSERT_TRUE(db.setBoundary(25.5, 24.25, 121.75, 120.5));
    EXPECT_EQ(rows(fileOf(9), "SELECT value FROM info WHERE name='boundary';"),
              (std::vector<std::vector<std::string>>{
                  {" { \"LBLat\" : 24.2500000000000000 , \"LBLon\" : 120.5000000000000000 , \"RTLat\" : "
                   "25.5000000000000000 , \"RTLon\" : 121.7500000000000000 } "}}));

    db.getBoundary(&maxLat, &minLat, &maxLon, &minLon);
    EXPECT_EQ(std::vector<double>({maxLat, minLat, maxLon, minLon}),
              std::vector<double>({25.5, 24.25, 121.75, 120.5}));
    double nw[2] = {}, se[2] = {};
    // The north-west corner pairs the highest latitude with the lowest longitude, and the
    // south-east corner does the opposite.
    db.getBoundaryCorners(nw, se);
    EXPECT_EQ(std::vector<double>({nw[0], nw[1], se[0], se[1]}),
              std::vector<double>({25.5, 120.5, 24.25, 121.75}));

    // RTLon is missing from this text. It must read as 0 and not keep the 121.75 left in maxLon by
    // the previous call, while the other three values are still taken from the row.
    run(fileOf(9), "UPDATE info SET value='{\"LBLat\":1,\"LBLon\":2,\"RTLat\":3}' WHERE name='boundary';");
    db.getBoundary(&maxLat, &minLat, &maxLon, &minLon);
    EXPECT_EQ(std::vector<double>({maxLat, minLat, maxLon, minLon}), std::vector<double>({3, 1, 0, 2}));
}

TEST_F(SessDbTest, FrequencyIsStoredAsDecimalText)
{
    CSessDb db(10, L"");
    // The info table has a text value column, so the number 25 is expected back as the string
    // "25".
    ASSERT_TRUE(db.setFrequency(25));
    EXPECT_EQ(rows(fileOf(10), "SELECT value FROM info WHERE name='frequency';")[0][0], "25");
}

TEST_F(SessDbTest, MarksAreAddressedByTheirPoint)
{
    CSessDb db(11, L"");
    // The first argument is the id of a way point, not of the mark, and one point may carry
    // several marks.
    ASSERT_TRUE(db.insertPoi(5, L"red"));
    ASSERT_TRUE(db.insertPoi(5, L"green"));
    ASSERT_TRUE(db.insertPoi(9, L"white"));
    ASSERT_EQ(db.countPois(), 3);

    // The rename reaches both marks of point 5. The third mark was already white, so all three
    // read the same afterwards.
    ASSERT_TRUE(db.updatePoiName(5, L"white"));
    std::vector<Poi_S> marks(3);
    ASSERT_EQ(db.queryAllPois(marks.data(), 3), 3);
    EXPECT_EQ(std::vector<int>({marks[0].id, marks[1].id, marks[2].id}), std::vector<int>({1, 2, 3}));
    for (const auto& m : marks)
        EXPECT_EQ(m.name, L"white");
    EXPECT_EQ(marks[2].wp_id, 9);

    // Deleting by point removes both marks of point 5 and leaves the one at point 9.
    ASSERT_TRUE(db.deletePoi(5));
    ASSERT_EQ(db.queryAllPois(marks.data(), 3), 1);
    EXPECT_EQ(marks[0].wp_id, 9);
}

TEST_F(SessDbTest, MissingWorkspaceGivesEmptyResults)
{
    // Neither this folder nor its parent exists. The constructor creates the sessions folder
    // inside an existing workspace, but it must not create the workspace itself.
    CRegistrySetting::g_SetWorkspaceLocation(CString((m_workspace + "/missing/deeper").c_str()));
    CSessDb db(12, L"K-5200");
    EXPECT_FALSE(std::filesystem::exists(m_workspace + "/missing"));
    // Without a file each call must still return normally: false for an insert or a failed query,
    // 0 for a count, and the caller's record unchanged.
    EXPECT_FALSE(db.insertWayPoints(points(1, 2).data(), 2));
    EXPECT_EQ(db.countWayPoints(), 0);
    EXPECT_EQ(db.countPois(), 0);
    WayPoint_S p = point(3);
    EXPECT_FALSE(db.queryFirstWayPoint(&p));
    EXPECT_EQ(p.id, 3);
}
} // namespace
