/*
 * Checks the reference beacon store: inserting, looking up by exact position, counting and reading
 * within a box, and moving or deleting by id. The store is a single shared instance, so SetUp
 * points it at a new temp folder before each test; without that, rows and ids would carry over
 * from one test to the next. Results are read back through the class itself and, for the stored
 * columns, through a raw connection to local_env.db.
 */
#include "RefBeaconDb.h"

#include "EnvDbFixture.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
class RefBeaconDbTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = testenv::makeTempDir("refbcn");
        m_pDb = CRefBeaconDb::getInstance();
        m_pDb->reRoot(CString(plat::utf8ToWide(m_folder)));
    }
    static Beacon_S reference(double lat, double lon)
    {
        Beacon_S b{};
        b.type = 6;
        b.lat = lat;
        b.lon = lon;
        b.width = 30;
        return b;
    }
    std::string m_folder;
    CRefBeaconDb* m_pDb = nullptr;
};
} // namespace

TEST_F(RefBeaconDbTest, StoresReferencePointsWithTheirFields)
{
    Beacon_S b = reference(24.5, 121.25);
    b.heading = 12.5;
    b.color = 0xff00;
    ASSERT_TRUE(m_pDb->insertBeacon(&b));
    EXPECT_FALSE(m_pDb->insertBeacon(nullptr));
    EXPECT_TRUE(m_pDb->existsBeaconAt(24.5, 121.25));
    // The lookup compares coordinates exactly: a difference of one millionth of a degree is
    // already another place.
    EXPECT_FALSE(m_pDb->existsBeaconAt(24.5, 121.250001));

    // Duplicates are the caller's business.
    ASSERT_TRUE(m_pDb->insertBeacon(&b));
    envtest::RawDb raw(m_folder + "/local_env.db");
    // The colour 0xff00 is printed in decimal as 65280.
    EXPECT_EQ("1||6|24.5|121.25|12.5|30|65280\n2||6|24.5|121.25|12.5|30|65280\n",
              raw.rows("SELECT * FROM RefBeacon;"));
}

TEST_F(RefBeaconDbTest, BoxCountsOnlyPointsStrictlyInside)
{
    const double box[4] = {25.0, 121.0, 24.0, 122.0}; // top, left, bottom, right
    // Only the first two points lie inside. The next four sit on the top, bottom, left and right
    // edge in turn, and the last is above the box.
    const double points[][2] = {{24.5, 121.5}, {24.9, 121.1}, {25.0, 121.5}, {24.0, 121.5},
                                {24.5, 121.0}, {24.5, 122.0}, {26.0, 121.5}};
    for (const auto& p : points)
    {
        const Beacon_S b = reference(p[0], p[1]);
        m_pDb->insertBeacon(&b);
    }
    ASSERT_EQ(2, m_pDb->countBeaconsInBox(box));

    RefBeaconEntry_S out[3];
    ASSERT_EQ(2, m_pDb->queryBeaconsInBox(box, out, 3));
    EXPECT_EQ(1, out[0].id);
    EXPECT_EQ(2, out[1].id);
    EXPECT_EQ(24.9, out[1].beacon.lat);
    EXPECT_EQ(121.1, out[1].beacon.lon);
    EXPECT_EQ(6, out[1].beacon.type);
    EXPECT_EQ(30, out[1].beacon.width);

    RefBeaconEntry_S one[1];
    // The last argument caps how many entries are written, so two matches with room for one give
    // 1.
    EXPECT_EQ(1, m_pDb->queryBeaconsInBox(box, one, 1));
    EXPECT_EQ(0, m_pDb->queryBeaconsInBox(box, out, 0));
}

TEST_F(RefBeaconDbTest, MoveAndDeleteByIdOnly)
{
    const Beacon_S b = reference(1, 2);
    m_pDb->insertBeacon(&b);
    // Both rows share one position, so a move or delete that matched by position instead of id
    // would hit the two of them. Moving row 2 must leave row 1 at (1, 2).
    m_pDb->insertBeacon(&b);
    EXPECT_TRUE(m_pDb->updateBeaconPosition(2, 3, 4));
    EXPECT_FALSE(m_pDb->updateBeaconPosition(0, 5, 6));
    EXPECT_TRUE(m_pDb->existsBeaconAt(3, 4));
    EXPECT_TRUE(m_pDb->existsBeaconAt(1, 2));
    EXPECT_FALSE(m_pDb->deleteBeacon(-1));
    EXPECT_TRUE(m_pDb->deleteBeacon(1));
    EXPECT_FALSE(m_pDb->existsBeaconAt(1, 2));
    // The order is top, left, bottom, right, as in the box test. Only the moved row is left to
    // count.
    const double world[4] = {90, -180, -90, 180};
    EXPECT_EQ(1, m_pDb->countBeaconsInBox(world));
}
