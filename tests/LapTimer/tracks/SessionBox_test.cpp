/*
 * Checks how a session's bounding box is read, worked out from its way points and kept in the
 * session store. Each test gets a new store path from SetUp, puts points in with insertWayPoints,
 * lets ensureSessionBoundary supply the box, and uses readSessionBoundary to see what was stored.
 */
#include "SessionBox.h"

#include "SessDb.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace
{
WayPoint_S point(int id, double lat, double lon)
{
    WayPoint_S p{};
    p.id = id;
    p.rcr[0] = 'T';
    p.lat = lat;
    p.lon = lon;
    return p;
}

class SessionBoxTest : public ::testing::Test
{
protected:
    void SetUp() override { m_path = CString(plat::utf8ToWide(testenv::makeTempDir("box") + "/sess_1.db")); }

    CString m_path;
};

// The order is maxLat, minLat, maxLon, minLon, the same as the arguments the tests give to
// setBoundary.
void expectBox(const SessionBox_S& box, double maxLat, double minLat, double maxLon, double minLon)
{
    EXPECT_DOUBLE_EQ(box.maxLat, maxLat);
    EXPECT_DOUBLE_EQ(box.minLat, minLat);
    EXPECT_DOUBLE_EQ(box.maxLon, maxLon);
    EXPECT_DOUBLE_EQ(box.minLon, minLon);
}
}

TEST_F(SessionBoxTest, MissingBoundaryIsTakenFromThePointsAndStored)
{
    const std::vector<WayPoint_S> points = {point(1, 50.2, 6.9), point(2, 50.4, 6.7), point(3, 50.3, 7.1)};
    {
        CSessDb db(m_path);
        ASSERT_TRUE(db.insertWayPoints(points.data(), static_cast<int>(points.size())));
        // Zeros on all sides are what a store without a boundary reads as. The computed box then
        // takes each side on its own: 50.4 and 6.7 come from point 2, 7.1 from point 3 and 50.2
        // from point 1.
        expectBox(readSessionBoundary(db), 0, 0, 0, 0);
        expectBox(ensureSessionBoundary(db), 50.4, 50.2, 7.1, 6.7);
    }
    // The first store object is gone by now, so the box can only come from the file.
    CSessDb reopened(m_path);
    expectBox(readSessionBoundary(reopened), 50.4, 50.2, 7.1, 6.7);

    double query[4];
    // The query box has another order: minLat, minLon, maxLat, maxLon.
    ensureSessionBoundary(reopened).toQueryBox(query);
    EXPECT_DOUBLE_EQ(query[0], 50.2);
    EXPECT_DOUBLE_EQ(query[1], 6.7);
    EXPECT_DOUBLE_EQ(query[2], 50.4);
    EXPECT_DOUBLE_EQ(query[3], 7.1);
}

TEST_F(SessionBoxTest, StoredBoundaryWinsOverThePoints)
{
    CSessDb db(m_path);
    // This point lies outside the stored box, so a recomputed box would be 10 on every side.
    const WayPoint_S far = point(1, 10, 10);
    ASSERT_TRUE(db.insertWayPoints(&far, 1));
    ASSERT_TRUE(db.setBoundary(50.4, 50.2, 7.1, 6.7));
    expectBox(ensureSessionBoundary(db), 50.4, 50.2, 7.1, 6.7);
}

TEST_F(SessionBoxTest, SessionWithoutPointsGetsAnEmptyBoxThatIsNotStored)
{
    CSessDb db(m_path);
    // The empty box is inverted, with each max at -999 and each min at 999. Storing it would make
    // the next read differ from zeros.
    expectBox(ensureSessionBoundary(db), -999, 999, -999, 999);
    expectBox(readSessionBoundary(db), 0, 0, 0, 0);
}

TEST_F(SessionBoxTest, APointWithoutCoordinatesCountsAsThePointReaderReadsIt)
{
    const std::vector<WayPoint_S> points = {point(1, 50.2, 6.9), point(2, 50.4, 6.7)};
    CSessDb db(m_path);
    ASSERT_TRUE(db.insertWayPoints(points.data(), static_cast<int>(points.size())));
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(plat::wideToUtf8(m_path.GetString()).c_str(), &raw), SQLITE_OK);
        // The row needs raw SQL because WayPoint_S cannot carry a NULL or a text coordinate.
        // SQLite's MIN would skip the NULL and give 50.2, whereas the box must use 0, as the point
        // reader does.
        ASSERT_EQ(sqlite3_exec(raw, "INSERT INTO WayPoints(rcr,time,lat,lon) VALUES('T',0,NULL,'7.5');", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    std::vector<WayPoint_S> read(3);
    ASSERT_EQ(db.queryAllWayPoints(read.data(), 3), 3);
    EXPECT_DOUBLE_EQ(read[2].lat, 0);
    EXPECT_DOUBLE_EQ(read[2].lon, 7.5);
    expectBox(ensureSessionBoundary(db), 50.4, 0, 7.5, 6.7);
}
