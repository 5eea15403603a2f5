/*
 * Checks how boundary lines are stored and read back per track and lap, against a database in a
 * fresh folder for each test. Lines go in either as plain points, as way point records, or by
 * copying the way points of two laps out of a session's own database file. Latitudes are chosen to
 * be unique within a line, so comparing them alone shows which points arrived and in what order.
 * The guard and failure tests count rows afterwards, because a refused call must leave the table
 * as it was.
 */
#include "TrackBoundaryDb.h"

#include "EnvDbFixture.h"

#include "Platform/Utf.h"
#include "RegistrySetting.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{
class TrackBoundaryDbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = testenv::makeTempDir("bound");
        m_pDb = CTrackBoundaryDb::getInstance();
        // The store is one shared instance, so it is pointed at the new folder before each test;
        // otherwise rows from an earlier test would be counted here.
        m_pDb->reRoot(CString(plat::utf8ToWide(m_folder)));
    }
    std::vector<BoundaryPoint_S> lane(const wchar_t* track, int lapId)
    {
        // The count sizes the buffer and the query fills it; the vector is then cut to the number
        // actually returned, so a query that gives fewer points than the count shows up as a
        // shorter lane instead of trailing zero points.
        std::vector<BoundaryPoint_S> points(static_cast<size_t>(m_pDb->countLanePoints(track, lapId)));
        points.resize(static_cast<size_t>(
            m_pDb->queryLanePoints(track, lapId, points.data(), static_cast<int>(points.size()))));
        return points;
    }
    static std::vector<double> lats(const std::vector<BoundaryPoint_S>& points)
    {
        std::vector<double> out;
        for (const BoundaryPoint_S& p : points)
            out.push_back(p.lat);
        return out;
    }
    std::string m_folder;
    CTrackBoundaryDb* m_pDb = nullptr;
};

// A session's point file as the point store lays it out, with way points 1..10 but no 6.
void writeSessionFile(const std::string& workspace, int sessId)
{
    std::filesystem::create_directories(workspace + "/sessions");
    envtest::RawDb raw(workspace + "/sessions/sess_" + std::to_string(sessId) + ".db");
    raw.exec(
        "CREATE TABLE POI (id integer PRIMARY KEY AUTOINCREMENT, name text, wp_id int);"
        "CREATE TABLE WayPoints(id INTEGER PRIMARY KEY AUTOINCREMENT,rcr char(1),time INTEGER,ms INTEGER,"
        "lat REAL,lon REAL,altitude REAL,heading REAL,speed REAL,Gx REAL,Gy REAL,Gz REAL,distance REAL,"
        "AccDec REAL,Inclination REAL);");
    // Latitude is the id plus a half and longitude is 100 plus the id, so way point 2 becomes 2.5
    // and 102 and can be recognised in a lane.
    for (int id = 10; id >= 1; --id) // stored out of order: the lanes must still follow the ids
        if (id != 6)
            raw.exec("INSERT INTO WayPoints VALUES(" + std::to_string(id) + ",'T',0,0," + std::to_string(id) +
                     ".5," + std::to_string(100 + id) + ",0,0,0,0,0,0,0,0,0);");
}
} // namespace

TEST_F(TrackBoundaryDbTest, LanePointsComeBackInInsertionOrder)
{
    const BoundaryPoint_S a[] = {{3, 30}, {1, 10}, {2, 20}};
    const BoundaryPoint_S b[] = {{9, 90}, {8, 80}};
    ASSERT_TRUE(m_pDb->insertBoundaryPoints(L"Ring", 1, a, 3));
    ASSERT_TRUE(m_pDb->insertBoundaryPoints(L"Other", 1, b, 2));
    ASSERT_TRUE(m_pDb->insertBoundaryPoints(L"Ring", 2, b, 2));
    // A second insert for the same track and lap adds to the line instead of replacing it: 3, 1, 2
    // is followed by 9.
    ASSERT_TRUE(m_pDb->insertBoundaryPoints(L"Ring", 1, b, 1));
    EXPECT_EQ((std::vector<double>{3, 1, 2, 9}), lats(lane(L"Ring", 1)));
    EXPECT_EQ((std::vector<double>{9, 8}), lats(lane(L"Ring", 2)));
    EXPECT_EQ(30.0, lane(L"Ring", 1)[0].lon);

    // The lane holds four points by now, so the result of 2 shows that the query stops at the size
    // of the buffer.
    BoundaryPoint_S two[2];
    EXPECT_EQ(2, m_pDb->queryLane1Points(L"Ring", two, 2));
    EXPECT_EQ(2, m_pDb->countLane2Points(L"Ring"));

    // Deleting by track clears both laps of Ring but leaves the other track's two points.
    EXPECT_TRUE(m_pDb->deleteBoundaryOfTrack(L"Ring"));
    EXPECT_EQ(0, m_pDb->countLane1Points(L"Ring") + m_pDb->countLane2Points(L"Ring"));
    EXPECT_EQ(2, m_pDb->countLanePoints(L"Other", 1));
}

TEST_F(TrackBoundaryDbTest, GuardsRefuseWithoutTouchingTheTable)
{
    const BoundaryPoint_S a[] = {{1, 1}};
    EXPECT_FALSE(m_pDb->insertBoundaryPoints(L"Ring", 0, a, 1));
    EXPECT_FALSE(m_pDb->insertBoundaryPoints(L"Ring", 1, nullptr, 1));
    EXPECT_FALSE(m_pDb->insertBoundaryPoints(L"Ring", 1, a, 0));
    // One valid point is stored so that the zero counts below come from the refused arguments and
    // not from an empty table.
    m_pDb->insertBoundaryPoints(L"Ring", 1, a, 1);
    EXPECT_EQ(0, m_pDb->countLanePoints(L"Ring", 0));
    EXPECT_EQ(0, m_pDb->countLanePoints(L"", 1));
    EXPECT_FALSE(m_pDb->deleteBoundaryOfTrack(L""));
    // Still one point: the delete with an empty track name removed nothing.
    EXPECT_EQ(1, m_pDb->countLane1Points(L"Ring"));
}

TEST_F(TrackBoundaryDbTest, FailedPointRollsTheWholeLineBack)
{
    {
        // The trigger goes in through a separate connection and needs an existing TrackBoundary
        // table, so SetUp must have led to its creation already. ABORT undoes only the failing
        // statement; removing the earlier points is left to the store's own rollback.
        envtest::RawDb raw(m_folder + "/local_env.db");
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON TrackBoundary WHEN NEW.lat = 999 "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    // Two points are accepted before 999 is refused, so a count of 0 means that those two were
    // undone as well.
    const BoundaryPoint_S line[] = {{1, 1}, {2, 2}, {999, 3}, {4, 4}};
    EXPECT_FALSE(m_pDb->insertBoundaryPoints(L"Ring", 1, line, 4));
    EXPECT_EQ(0, m_pDb->countLane1Points(L"Ring"));
}

TEST_F(TrackBoundaryDbTest, LanesFromTwoLapsOfASessionFile)
{
    const std::string workspace = testenv::makeTempDir("ws");
    CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(workspace)));
    writeSessionFile(workspace, 7);

    // Both ends of a lap belong to its lane. Lap 1 spans ids 2 to 7 and gives five points because
    // 6 is absent; a gap in the ids is skipped, not treated as an error. Lap 2 gives 8, 9 and 10.
    LapRecord_S lap1{};
    lap1.start_wp = 2;
    lap1.finish_wp = 7;
    LapRecord_S lap2{};
    lap2.start_wp = 8;
    lap2.finish_wp = 10;
    ASSERT_TRUE(m_pDb->setLanesFromLaps(7, L"Ring", &lap1, &lap2));
    EXPECT_EQ((std::vector<double>{2.5, 3.5, 4.5, 5.5, 7.5}), lats(lane(L"Ring", 1)));
    EXPECT_EQ((std::vector<double>{8.5, 9.5, 10.5}), lats(lane(L"Ring", 2)));
    EXPECT_EQ(102.0, lane(L"Ring", 1)[0].lon);

    // Session 0 and a missing second lap are refused outright; the lap 1 given with them must not
    // be stored on its own.
    EXPECT_FALSE(m_pDb->setLanesFromLaps(0, L"Other", &lap1, &lap2));
    EXPECT_FALSE(m_pDb->setLanesFromLaps(7, L"Other", &lap1, nullptr));
    // A session without a point file stores nothing and creates no file.
    EXPECT_FALSE(m_pDb->setLanesFromLaps(8, L"Other", &lap1, &lap2));
    EXPECT_EQ(0, m_pDb->countLane1Points(L"Other"));
    EXPECT_FALSE(std::filesystem::exists(workspace + "/sessions/sess_8.db"));
}

TEST_F(TrackBoundaryDbTest, WayPointRecordsGiveTheirPositions)
{
    // The type is local to this test and has extra members around the position, so the insert has
    // to work from the caller's own record layout and not from a fixed struct.
    struct Point
    {
        int id;
        double lat;
        double lon;
        double speed;
    };
    const Point points[] = {{1, 5, 50, 0}, {2, 6, 60, 0}};
    ASSERT_TRUE(m_pDb->insertBoundaryWayPoints(L"Ring", 2, points, 2));
    EXPECT_EQ((std::vector<double>{5, 6}), lats(lane(L"Ring", 2)));
}
