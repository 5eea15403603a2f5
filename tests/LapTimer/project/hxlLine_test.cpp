#include "LapTimer/project/ProjectFixture.h"
#include "LapTimer/project/SqlRows.h"

#include "hxlFileTime.h"
#include "hxlGpsLog.h"
#include "hxlProp.h"

using projtest::chain;
using projtest::checkedChunks;
using Chunks = std::vector<std::pair<int, int>>;

namespace
{
struct hxlLineTest : projtest::ProjectTest
{
    // Length, bounds and distances of the line against a walk of its chain.
    void expectMeasuresMatchChain(hxlLine_C* line)
    {
        const std::vector<hxlWayPoint_C*> points = chain(line);
        ASSERT_FALSE(points.empty());
        EXPECT_NEAR(line->getLength(), projtest::bruteLength(points, points.size()), 1e-9);
        zqGeoBox_C box;
        ASSERT_TRUE(line->getBounds(box));
        double minLon = 1e9, minLat = 1e9, maxLon = -1e9, maxLat = -1e9;
        for (hxlWayPoint_C* p : points)
        {
            minLon = std::min(minLon, p->m_dLongitude);
            maxLon = std::max(maxLon, p->m_dLongitude);
            minLat = std::min(minLat, p->m_dLatitude);
            maxLat = std::max(maxLat, p->m_dLatitude);
        }
        EXPECT_EQ(std::vector<double>({box.min.lon, box.min.lat, box.max.lon, box.max.lat}),
                  std::vector<double>({minLon, minLat, maxLon, maxLat}));
        EXPECT_EQ(line->getDistanceTo(points.front()), 0.0);
        EXPECT_DOUBLE_EQ(line->getDistanceTo(points.back()), line->getLength());
        for (size_t i : {size_t(1), points.size() / 3, points.size() / 2, points.size() - 2})
        {
            if (i < points.size() - 1)
            {
                EXPECT_NEAR(line->getDistanceTo(points[i]), projtest::bruteLength(points, i), 1e-9) << i;
            }
        }
    }
};
} // namespace

TEST_F(hxlLineTest, ChunksHoldAtMost512PointsAndShareTheirBoundaries)
{
    const struct
    {
        int points;
        Chunks chunks;
    } cases[] = {
        {1, {{1, 1}}},
        {512, {{1, 512}}},
        {513, {{1, 512}, {512, 513}}},
        {1000, {{1, 512}, {512, 1000}}},
        {1100, {{1, 512}, {512, 1023}, {1023, 1100}}},
    };
    std::vector<uint32_t> ids;
    for (const auto& c : cases)
    {
        hxlLine_C* line = curvedLine(c.points);
        ids.push_back(line->getId());
        EXPECT_EQ(checkedChunks(line), c.chunks) << c.points;
        if (c.points > 1)
        {
            expectMeasuresMatchChain(line);
        }
    }
    // Opening the file again builds the same chunks from the stored chains.
    reopen();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        hxlLine_C* line = lineById(ids[i]);
        EXPECT_EQ(checkedChunks(line), cases[i].chunks) << cases[i].points;
        if (cases[i].points > 1)
        {
            expectMeasuresMatchChain(line);
        }
    }
}

TEST_F(hxlLineTest, InsertingIntoAFullChunkSplitsIt259And254)
{
    hxlLine_C* line = curvedLine(1000);
    std::vector<hxlWayPoint_C*> points = chain(line);
    // Point 100 lies in the full first chunk, which has a chunk after it.
    hxlWayPoint_C* added = add(line, points[99]->m_dLongitude + 5e-5, 47.001, points[99]);
    ASSERT_TRUE(added);
    // The old chunk keeps points 1-259, the new one 259-512; the new point then joins the first.
    EXPECT_EQ(checkedChunks(line), (Chunks{{1, 260}, {260, 513}, {513, 1001}}));
    EXPECT_EQ(line->getBoundsNode()->m_pFirstChild->m_pNext->m_nPointCount, 254);
    expectMeasuresMatchChain(line);

    // A full last chunk is split too when the point goes inside it.
    hxlLine_C* single = curvedLine(512, L"single");
    points = chain(single);
    ASSERT_TRUE(add(single, points[9]->m_dLongitude + 5e-5, 47.002, points[9]));
    EXPECT_EQ(checkedChunks(single), (Chunks{{1, 260}, {260, 513}}));
    expectMeasuresMatchChain(single);
}

TEST_F(hxlLineTest, InsertAndDeleteAcrossAChunkBoundary)
{
    hxlLine_C* line = curvedLine(600);
    std::vector<hxlWayPoint_C*> points = chain(line);
    hxlWayPoint_C* boundary = points[511];
    ASSERT_EQ(boundary->m_pChunk, line->getBoundsNode()->m_pLastChild);
    // Behind the shared point: inside the later chunk.
    ASSERT_TRUE(add(line, boundary->m_dLongitude + 5e-5, 47.01, boundary));
    EXPECT_EQ(checkedChunks(line), (Chunks{{1, 512}, {512, 601}}));
    expectMeasuresMatchChain(line);

    // Removing the shared point makes the point before it the new shared one.
    ASSERT_TRUE(hxlRemoveWayPoint(boundary));
    EXPECT_EQ(checkedChunks(line), (Chunks{{1, 511}, {511, 600}}));
    expectMeasuresMatchChain(line);

    points = chain(line);
    ASSERT_TRUE(hxlRemoveWayPoint(points.front()));
    ASSERT_TRUE(hxlRemoveWayPoint(points.back()));
    EXPECT_EQ(line->m_n1stWPId, points[1]->getId());
    EXPECT_EQ(line->m_nLstWPId, points[points.size() - 2]->getId());
    EXPECT_EQ(checkedChunks(line), (Chunks{{1, 510}, {510, 598}}));
    expectMeasuresMatchChain(line);

    // A point moved behind another crosses the boundary the other way.
    points = chain(line);
    ASSERT_TRUE(hxlMoveWayPointBehind(points[5], points[550]));
    EXPECT_EQ(checkedChunks(line), (Chunks{{1, 509}, {509, 598}}));
    expectMeasuresMatchChain(line);

    // Moving a shared point re-measures both of its chunks.
    points = chain(line);
    ASSERT_TRUE(hxlMoveWayPoint(points[508], zqGeoPoint_C(8.3, 46.9, 0)));
    checkedChunks(line);
    expectMeasuresMatchChain(line);

    // Down to one point and back.
    for (hxlWayPoint_C* p : chain(line))
    {
        if (p != line->getLastWayPoint())
        {
            ASSERT_TRUE(hxlRemoveWayPoint(p));
        }
    }
    EXPECT_EQ(checkedChunks(line), (Chunks{{1, 1}}));
    EXPECT_EQ(line->getLength(), 0.0);
    ASSERT_TRUE(hxlRemoveWayPoint(line->getLastWayPoint()));
    EXPECT_EQ(line->m_n1stWPId, 0u);
    EXPECT_EQ(line->getBoundsNode()->m_nChildCount, 0);
    ASSERT_TRUE(add(line, 8.0, 47.0));
    EXPECT_EQ(checkedChunks(line), (Chunks{{1, 1}}));
}

TEST_F(hxlLineTest, DetailLevelsFollowTheDeviationFromTheChord)
{
    const double* t = hxlLevelThresholds();
    hxlLine_C* bent = hxlCreateLine(doc.get(), L"bent", type, nullptr, nullptr);
    add(bent, 8.0, 47.0);
    hxlWayPoint_C* middle = add(bent, 8.001, 47.0001);
    add(bent, 8.002, 47.0);
    bent->computeDetailLevels(0);
    // 1e-4 degrees off the chord: above it lie T[0]..T[15].
    EXPECT_EQ(middle->getLevel(), 16);
    EXPECT_DOUBLE_EQ(t[0], 5.24288);
    EXPECT_DOUBLE_EQ(t[17], 4e-5);
    // Another kind later keeps the thresholds of the first.
    bent->computeDetailLevels(2);
    EXPECT_DOUBLE_EQ(t[17], 4e-5);

    // Collinear points: ends and chunk starts 0, every other point -1.
    hxlLine_C* straight = hxlCreateLine(doc.get(), L"straight", type, nullptr, nullptr);
    for (int i = 0; i < 600; ++i)
        add(straight, 8.0 + i * 1e-4, 47.0 + i * 1e-4);
    straight->computeDetailLevels(0);
    std::vector<hxlWayPoint_C*> points = chain(straight);
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(points[i]->getLevel(), i == 0 || i == 511 || i == 599 ? 0 : -1) << i;

    // Listing at a level: first and last always, hidden points never, levels outside 0..17 all.
    utList_C list;
    EXPECT_EQ(straight->getWayPoints(list, false, 5), 3);
    for (int level : {-1, 18, 25})
    {
        list.removeAll();
        EXPECT_EQ(straight->getWayPoints(list, false, level), 600) << level;
    }
    // Navigation at a level skips the hidden points.
    EXPECT_EQ(points[0]->getNext(5), points[511]);
    EXPECT_EQ(points[0]->getNext(18), points[1]);
    EXPECT_EQ(points[0]->getNext(-5), points[1]);
    EXPECT_EQ(points[300]->getPrev(3), points[0]);
    EXPECT_EQ(points[520]->getPrev(3), points[511]);
    EXPECT_EQ(points[520]->getPrev(-1), points[519]);
    EXPECT_EQ(points[512]->getPrev(-1), points[511]);
    EXPECT_EQ(points[511]->getPrev(-1), points[510]);
    EXPECT_EQ(points[0]->getPrev(3), nullptr);
    EXPECT_EQ(points[599]->getNext(3), nullptr);

    // A first point followed directly by the last keeps the levels as they are.
    hxlLine_C* two = hxlCreateLine(doc.get(), L"two", type, nullptr, nullptr);
    hxlWayPoint_C* a = add(two, 8.0, 47.0);
    hxlWayPoint_C* b = add(two, 8.1, 47.1);
    a->setLevel(7);
    b->setLevel(-1);
    two->computeDetailLevels(0);
    EXPECT_EQ(a->getLevel(), 7);
    EXPECT_EQ(b->getLevel(), -1);
}

TEST_F(hxlLineTest, ALineAtOnePlaceHasNoLengthNoBoundsAndHiddenInnerPoints)
{
    hxlLine_C* line = hxlCreateLine(doc.get(), L"parked", type, nullptr, nullptr);
    for (int i = 0; i < 700; ++i)
        add(line, 8.5, 47.5);
    line->computeDetailLevels(0);
    const std::vector<hxlWayPoint_C*> points = chain(line);
    EXPECT_EQ(line->getLength(), 0.0);
    EXPECT_EQ(line->getDistanceTo(points[400]), 0.0);
    zqGeoBox_C box;
    EXPECT_FALSE(line->getBounds(box));
    EXPECT_EQ(points[300]->getLevel(), -1);
    EXPECT_EQ(points[511]->getLevel(), 0);

    // A chunk of one longitude adds nothing to the line's box; a later chunk with area does.
    hxlLine_C* lineOfOneLon = hxlCreateLine(doc.get(), L"north", type, nullptr, nullptr);
    for (int i = 0; i < 512; ++i)
        add(lineOfOneLon, 9.0, 47.0 + i * 1e-4);
    EXPECT_FALSE(lineOfOneLon->getBounds(box));
    add(lineOfOneLon, 9.01, 47.06);
    ASSERT_TRUE(lineOfOneLon->getBounds(box));
    EXPECT_EQ(std::vector<double>({box.min.lon, box.max.lon}), std::vector<double>({9.0, 9.01}));
    EXPECT_DOUBLE_EQ(box.min.lat, 47.0 + 511 * 1e-4);
}

TEST_F(hxlLineTest, TimeRangeLivesInTwoPropertiesAndFollowsTheFirstGpsRecord)
{
    hxlLine_C* line = curvedLine(3);
    uint32_t t1 = 0, t2 = 0;
    EXPECT_FALSE(line->getTimeRange(&t1, &t2));
    ASSERT_TRUE(line->setTimeRange(0x01DA0000u, 0x80000001u));
    ASSERT_TRUE(line->getTimeRange(&t1, &t2));
    EXPECT_EQ(std::vector<uint32_t>({t1, t2}), std::vector<uint32_t>({0x01DA0000u, 0x80000001u}));
    EXPECT_FALSE(line->getEndGpsTimes(&t1, &t2));

    hxlFileTime_S start{};
    start.setUnixTime(1700000000, 250);
    hxlGpsLog_C* gps = db->createGpsLog(HXL_GPSLOG, start.high, start.low, 12.5, 0, 0, 0);
    line->getFirstWayPoint()->setGpsLogId(gps->getId(), true);
    line->getLastWayPoint()->setGpsLogId(gps->getId(), true);
    ASSERT_TRUE(line->getTimeRange(&t1, &t2));
    EXPECT_EQ(std::vector<uint32_t>({t1, t2}), std::vector<uint32_t>({start.high, start.low}));
    ASSERT_TRUE(line->getEndGpsTimes(&t1, &t2));
    EXPECT_EQ(t2, start.low);
    doc.reset();
    // The properties were brought in line with the GPS record and saved.
    EXPECT_EQ(sqlrows::query(path, "SELECT fName, fValue FROM PropInt ORDER BY fName;"),
              (sqlrows::Rows{{"t1", std::to_string(static_cast<int32_t>(start.high))},
                             {"t2", std::to_string(static_cast<int32_t>(start.low))}}));
}
