/*
 * Drives lines, way points, GPS records, via points and styles through the live objects of an open
 * document, and checks the objects as well as the rows they are saved as. Each test makes its own
 * lines from the fixture's document and type. Objects refer to one another by id, so links are
 * compared as ids. Where saved rows matter, the test first resets the document and then queries
 * the SQLite file; from there on its object pointers must not be used.
 */
#include "LapTimer/project/ProjectFixture.h"
#include "LapTimer/project/SqlRows.h"

#include "hxlGpsLog.h"
#include "hxlLink.h"
#include "hxlMap.h"
#include "hxlPOI.h"
#include "hxlStyle.h"
#include "hxlViaPoint.h"

using projtest::chain;

namespace
{
using hxlWayPointTest = projtest::ProjectTest;

// Follows the chain of points, so comparing the result checks order and membership at once.
std::vector<uint32_t> ids(const hxlLine_C* line)
{
    std::vector<uint32_t> out;
    for (hxlWayPoint_C* p : chain(line))
        out.push_back(p->getId());
    return out;
}
} // namespace

TEST_F(hxlWayPointTest, InsertKeepsTheChainAndTheLinesEnds)
{
    hxlLine_C* line = hxlCreateLine(doc.get(), L"route", type, nullptr, nullptr);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->m_nMapId, doc->getGlobalMap()->getId());
    EXPECT_EQ(line->getType(), type);
    // A type is required: without one no line is made.
    EXPECT_EQ(hxlCreateLine(doc.get(), L"untyped", nullptr, nullptr, nullptr), nullptr);

    // Into an empty line: first and last, and the line is saved.
    hxlWayPoint_C* a = hxlInsertWayPoint(doc.get(), line, {1, 2}, {8.0, 47.0, 400}, nullptr, nullptr, 21.5,
                                         1013, 120, 80, 7, 1, 405, 33);
    ASSERT_TRUE(a);
    EXPECT_EQ(line->getFirstWayPoint(), a);
    EXPECT_EQ(line->getLastWayPoint(), a);
    EXPECT_EQ(a->getLevel(), 0);
    // The 7 comes from the call and 0x10000 is added on top, so the stored order is 65543.
    EXPECT_EQ(a->m_nOrder, 7 + 0x10000);
    EXPECT_EQ(a->getLine(), line);
    // After the last point: the new last, linked from the old one.
    hxlWayPoint_C* c = add(line, 8.2, 47.2, a);
    EXPECT_EQ(a->m_nNextId, c->getId());
    EXPECT_EQ(line->getLastWayPoint(), c);
    // After a middle point: between it and its old successor, ends unchanged.
    hxlWayPoint_C* b = add(line, 8.1, 47.1, a);
    // The order follows the links and not the ids, which run 1, 3, 2 here because b was made after
    // c.
    EXPECT_EQ(ids(line), (std::vector<uint32_t>{a->getId(), b->getId(), c->getId()}));
    EXPECT_EQ(line->getFirstWayPoint(), a);
    EXPECT_EQ(line->getLastWayPoint(), c);
    // Without after: behind the last point.
    hxlWayPoint_C* d = add(line, 8.3, 47.3);
    EXPECT_EQ(line->getLastWayPoint(), d);
    // In front of the first point, the order stored negated.
    hxlWayPoint_C* z = hxlPrependWayPoint(doc.get(), line, {0, 0}, {7.9, 46.9, 0}, nullptr, 5, 1, {});
    ASSERT_TRUE(z);
    EXPECT_EQ(z->m_nOrder, -(5 + 0x10000));
    EXPECT_EQ(ids(line), (std::vector<uint32_t>{z->getId(), a->getId(), b->getId(), c->getId(), d->getId()}));
    EXPECT_EQ(projtest::checkedChunks(line), (std::vector<std::pair<int, int>>{{1, 5}}));

    // Latitude 91 is accepted on a map, refused without one.
    hxlMap_C* image = db->createMap(HXL_MAP, L"image", L"a.png", nullptr, 0);
    EXPECT_TRUE(
        hxlInsertWayPoint(doc.get(), line, {5, 5}, {8.0, 91.0, 0}, image, nullptr, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(
        hxlInsertWayPoint(doc.get(), line, {5, 5}, {8.0, 91.0, 0}, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0),
        nullptr);
    // Only points on the line's own map: the last one, on the image, ends the walk untaken.
    utList_C list;
    EXPECT_EQ(line->getWayPoints(list, true, -1), 5);
    // Emptied so that the second walk does not add to the points of the first.
    list.removeAll();
    EXPECT_EQ(line->getWayPoints(list, false, -1), 6);
    // A point of another line is no place to insert after.
    hxlLine_C* other = hxlCreateLine(doc.get(), L"other", type, nullptr, nullptr);
    EXPECT_EQ(add(other, 8.0, 47.0, a), nullptr);
    EXPECT_EQ(hxlInsertWayPoint(nullptr, line, {0, 0}, {8, 47, 0}, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0),
              nullptr);

    // Closes the document before its file is read. Ids follow creation: a 1, c 2, b 3, d 4, z 5,
    // the image point 6. The line therefore runs 5, 1, 3, 2, 4, 6, and the last next id is 0. The
    // WP query lists the whole table, so it also shows that refused points left no row.
    doc.reset();
    EXPECT_EQ(sqlrows::query(path, "SELECT fID, f1stWPID, fLstWPID FROM Line WHERE fID=1;"),
              (sqlrows::Rows{{"1", "5", "6"}}));
    EXPECT_EQ(sqlrows::query(path, "SELECT fID, fNextID FROM WP ORDER BY fID;"),
              (sqlrows::Rows{{"1", "3"}, {"2", "4"}, {"3", "2"}, {"4", "6"}, {"5", "1"}, {"6", "0"}}));
}

TEST_F(hxlWayPointTest, GpsRecordsAndPlaneDistances)
{
    hxlLine_C* line = hxlCreateLine(doc.get(), L"l", type, nullptr, nullptr);
    hxlWayPoint_C* plain = add(line, 8.0, 47.0);
    hxlWayPoint_C* logged =
        hxlInsertWayPointWithGps(doc.get(), line, {0, 0}, {8.0, 47.0003, 0}, nullptr, nullptr, false, 0, 0,
                                 {}, 0x01DA1234u, 0x89ABCDEFu, 88.5, 0, 0.25, 0);
    ASSERT_TRUE(logged);
    uint32_t high = 0, low = 0;
    double speed = 0;
    EXPECT_FALSE(plain->getGpsLog(&high, &low, &speed));
    ASSERT_TRUE(logged->getGpsLog(&high, &low, &speed));
    // A double holds a 32-bit integer exactly, so one comparison serves all three values. The low
    // half has its top bit set and would turn negative if it passed through a signed type.
    EXPECT_EQ(std::vector<double>({double(high), double(low), speed}),
              std::vector<double>({double(0x01DA1234u), double(0x89ABCDEFu), 88.5}));
    // Preset so that a failed call can be seen to leave x as it was.
    double x = 9, y = 9, z = 9;
    EXPECT_FALSE(plain->getGSensor(&x, &y, &z));
    EXPECT_EQ(x, 9.0);
    EXPECT_TRUE(logged->getGSensor(&x, &y, &z));
    EXPECT_EQ(y, 0.25);
    // Removing the point takes its GPS record along.
    const uint32_t gpsId = logged->m_nGpsLogId;
    ASSERT_TRUE(hxlRemoveWayPoint(logged));
    EXPECT_TRUE(db->getRecord(HXL_GPSLOG, gpsId)->isDeleted());

    hxlLine_C* geo = hxlCreateLine(doc.get(), L"geo", type, nullptr, nullptr);
    hxlWayPoint_C* a = add(geo, 0, 0);
    hxlWayPoint_C* b = add(geo, 3, 0);
    hxlWayPoint_C* p = add(geo, 5, 4);
    // Longitude and latitude act as plain x and y, with A at (0, 0) and B at (3, 0). From (5, 4)
    // the nearest place is B, 2 across and 4 up, hence the root of 20. From (-3, 4) it is A, at
    // the distance 5 of a 3-4-5 triangle.
    const struct
    {
        double lon, lat, expected;
    } cases[] = {
        {1, 2, 2.0},             // above the segment
        {5, 4, std::sqrt(20.0)}, // beyond B
        {-3, 4, 5.0},            // before A
    };
    for (const auto& c : cases)
    {
        p->setGeo(c.lon, c.lat, 0, false);
        // The caller hands in the squared length of the segment, 9 here; it must belong to the
        // same two points.
        EXPECT_DOUBLE_EQ(p->distanceToSegment(*a, *b, a->squaredDistance(*b)), c.expected) << c.lon;
    }
    p->setGeo(3, 4, 0, false);
    // A and B at one place: the distance to A.
    EXPECT_DOUBLE_EQ(p->distanceToSegment(*a, *a, 0), 5.0);
    EXPECT_DOUBLE_EQ(p->squaredDistance(*a), 25.0);
}

TEST_F(hxlWayPointTest, ViaPointsReferToOneThing)
{
    hxlLine_C* line = hxlCreateLine(doc.get(), L"l", type, nullptr, nullptr);
    hxlWayPoint_C* wp = add(line, 8.0, 47.0);
    hxlType_C* poiType = hxlType_C::Create(doc.get(), L"pm", L"", nullptr, nullptr, 9, true);
    hxlPOI_C* poi = hxlCreatePOI(doc.get(), L"gate", poiType, {0, 0}, {8, 47, 0}, nullptr, false);
    hxlViaPoint_C* first = hxlInsertViaPoint(doc.get(), line, L"v1", nullptr, wp, nullptr, 1);
    hxlViaPoint_C* second = hxlInsertViaPoint(doc.get(), line, L"v2", poi, nullptr, first, 2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getWayPoint(), wp);
    EXPECT_EQ(line->m_nVPId, first->getId());
    EXPECT_EQ(first->m_nNextId, second->getId());
    // The second argument decides about the other reference: with false the way point id stays,
    // with true it is cleared to 0.
    first->setPOIId(poi->getId(), false, true);
    EXPECT_EQ(first->m_nWPId, wp->getId());
    first->setPOIId(poi->getId(), true, true);
    EXPECT_EQ(first->m_nWPId, 0u);
    EXPECT_EQ(first->getWayPoint(), nullptr);
    first->setWayPointId(wp->getId(), true, true);
    EXPECT_EQ(std::vector<uint32_t>({first->m_nPOIId, first->m_nWPId}),
              std::vector<uint32_t>({0, wp->getId()}));
    // Moves first behind second, so the line now starts at second.
    ASSERT_TRUE(hxlMoveViaPoint(first, second));
    EXPECT_EQ(line->m_nVPId, second->getId());
    EXPECT_EQ(second->m_nNextId, first->getId());
    ASSERT_TRUE(hxlRemoveViaPoint(second));
    EXPECT_EQ(line->m_nVPId, first->getId());
}

TEST_F(hxlWayPointTest, OwnStylesReplaceSharedOnes)
{
    hxlLine_C* l1 = hxlCreateLine(doc.get(), L"a", type, nullptr, nullptr);
    hxlLine_C* l2 = hxlCreateLine(doc.get(), L"b", type, nullptr, nullptr);
    hxlStyle_C* shared = hxlGetOwnStyle(doc.get(), nullptr);
    ASSERT_TRUE(shared);
    EXPECT_STREQ(shared->getName(), L"system");
    EXPECT_EQ(shared->m_nDefineType, 0);
    db->createLink(HXL_VSTAG, l1, shared);
    db->createLink(HXL_VSTAG, l2, shared);
    EXPECT_EQ(l1->getStyle(), shared);

    // The new style is named after the line's id and l2's link moves to it; the shared one stays
    // because l1 still uses it.
    hxlStyle_C* own = hxlGetOwnStyle(doc.get(), l2);
    ASSERT_TRUE(own);
    EXPECT_EQ(std::wstring(own->getName()), L"Line_" + std::to_wstring(l2->getId()));
    EXPECT_EQ(own->m_nDefineType, HXL_LINE);
    EXPECT_EQ(l2->getStyle(), own);
    EXPECT_EQ(l1->getStyle(), shared);
    EXPECT_FALSE(shared->isDeleted());
    // Its only user leaving takes the shared style with it (the rows below).
    hxlStyle_C* own1 = hxlGetOwnStyle(doc.get(), l1);
    EXPECT_EQ(l1->getStyle(), own1);
    EXPECT_STREQ(own1->getName(), L"Line_1");

    own1->setFillColor(10, 20, 30, 40);
    int r = 0, g = 0, b = 0, a = 0;
    own1->getFillColor(&r, &g, &b, &a);
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({10, 20, 30, 255}));
    // The alpha of 40 is kept in the top byte, giving 0x281E140A, although the fill getter reports
    // 255. The border getter below returns alpha as it was set.
    EXPECT_EQ(own1->m_nFColor, 10u | 20u << 8 | 30u << 16 | 40u << 24);
    own1->setBorderColor(1, 2, 3, 4);
    own1->getBorderColor(&r, &g, &b, &a);
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({1, 2, 3, 4}));
    doc.reset();
    // Line_1 was made after Line_2 and still has id 1: the number the shared style gave up is used
    // again.
    EXPECT_EQ(sqlrows::query(path, "SELECT fName FROM VStyle WHERE fZero=0 ORDER BY fID;"),
              (sqlrows::Rows{{"Line_1"}, {"Line_2"}}));
    EXPECT_EQ(sqlrows::query(path, "SELECT fStartID, fEndID FROM VSTag WHERE fZero=0 ORDER BY fStartID;"),
              (sqlrows::Rows{{"1", "1"}, {"2", "2"}}));
}
