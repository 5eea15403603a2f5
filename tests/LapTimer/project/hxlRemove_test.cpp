// Removing lines and points of interest from a real project store: what goes, what stays, what
// the reopened file holds, and that a record reusing a removed id inherits nothing.
#include "LapTimer/project/ProjectFixture.h"

#include "MoveWayPointUndo.h"
#include "UndoObj.h"
#include "hxlGpsLog.h"
#include "hxlLink.h"
#include "hxlPOI.h"
#include "hxlProp.h"
#include "hxlStyle.h"
#include "hxlTag.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "hxlViaPoint.h"

#include <array>
#include <map>

using projtest::chain;
using projtest::positions;

namespace
{
using Counts_T = std::array<int, 20>;

struct RemoveTest : projtest::ProjectTest
{
    void SetUp() override
    {
        ProjectTest::SetUp();
        poiType = hxlType_C::Create(doc.get(), L"Mark", L"", nullptr, nullptr, 9, true);
        field = hxlValueDef_C::Create(doc.get(), L"note", poiType, 1, nullptr, false);
        ASSERT_TRUE(poiType && field);
    }

    // Live records of every table, read from the store's own iteration.
    Counts_T live()
    {
        Counts_T n{};
        for (int code = 1; code <= 19; ++code)
            for (hxlObject_C* r = db->firstRecord(code); r; r = db->nextRecord(r))
                ++n[code];
        return n;
    }
    hxlWayPoint_C* addGps(hxlLine_C* line, double lon, double lat, uint32_t t)
    {
        return hxlInsertWayPointWithGps(doc.get(), line, {0, 0}, {lon, lat, 0}, nullptr, nullptr, false, 0, 0,
                                        {}, 0x01DA0000u, t, 50.0, 0, 0, 0);
    }
    // A point of interest with everything that can hang on it: its own style, a value, a name
    // tag, a property.
    hxlPOI_C* richPoi(const wchar_t* name, double lon, double lat)
    {
        hxlPOI_C* poi = hxlCreatePOI(doc.get(), name, poiType, {0, 0}, {lon, lat, 0}, nullptr, false);
        EXPECT_TRUE(poi);
        hxlGetOwnStyle(doc.get(), poi)->setIconName(L"flag.png");
        EXPECT_TRUE(hxlCreateValue(doc.get(), L"v", poi, field));
        db->createLink(HXL_NTAG, poi, tag);
        db->createPropInt(HXL_PROPINT, poi, L"t1", 7, 0);
        return poi;
    }
    // A line of n points with GPS records, its own style, start time, a value and a name tag.
    hxlLine_C* richLine(const wchar_t* name, int n, double lon0, hxlLine_C* parent = nullptr)
    {
        hxlLine_C* line = hxlCreateLine(doc.get(), name, type, nullptr, parent);
        EXPECT_TRUE(line);
        for (int i = 0; i < n; ++i)
            addGps(line, lon0 + i * 1e-4, 47.0 + 0.01 * std::sin(i * 0.01), static_cast<uint32_t>(i));
        hxlGetOwnStyle(doc.get(), line)->setFillColor(1, 2, 3, 255);
        line->setTimeRange(0x01DA0000u, 0);
        EXPECT_TRUE(hxlCreateValue(doc.get(), L"lv", line, field));
        db->createLink(HXL_NTAG, line, tag);
        return line;
    }

    hxlType_C* poiType = nullptr;
    hxlValueDef_C* field = nullptr;
    hxlTag_C* tag = nullptr;
};

std::vector<uint32_t> viaChain(hxlDb_C* db, const hxlLine_C* line)
{
    std::vector<uint32_t> ids;
    for (auto* v = static_cast<hxlViaPoint_C*>(db->getRecord(HXL_VP, line->m_nVPId)); v && !v->isDeleted();
         v = static_cast<hxlViaPoint_C*>(db->getRecord(HXL_VP, v->m_nNextId)))
        ids.push_back(v->getId());
    return ids;
}
} // namespace

// A line with a sub-line, via points to points of interest (one also on a kept line) and to its
// own way points, and more than one chunk, removed with flag 0 and with flag 1. What stays is
// counted table by table before the removable objects are made.
TEST_F(RemoveTest, LineGoesWithEverythingOnItAndOnlyThat)
{
    struct Case_S
    {
        int flag;
        bool poisGo;
    };
    for (const Case_S c : {Case_S{0, false}, Case_S{1, true}})
    {
        SCOPED_TRACE(c.flag);
        SetUp();
        tag = static_cast<hxlTag_C*>(db->createTagOrFile(HXL_TAGD, L"tag", L"", 0, nullptr));
        ASSERT_TRUE(tag);

        // Kept: line B with a via point on its own way point, a shared style, a point of interest.
        hxlLine_C* kept = richLine(L"B", 20, 9.0);
        hxlInsertViaPoint(doc.get(), kept, L"onB", nullptr, chain(kept)[3], nullptr, 0);
        hxlStyle_C* shared = hxlGetOwnStyle(doc.get(), nullptr);
        hxlPOI_C* other = hxlCreatePOI(doc.get(), L"other", poiType, {0, 0}, {9.5, 47.5, 0}, nullptr, false);
        db->createLink(HXL_VSTAG, other, shared);
        const Counts_T withoutPois = live();

        // The points of interest the removed line's via points refer to; P2 is also on line B.
        hxlPOI_C* p1 = richPoi(L"P1", 8.01, 47.0);
        hxlPOI_C* p2 = richPoi(L"P2", 8.02, 47.0);
        hxlPOI_C* p3 = richPoi(L"P3", 8.03, 47.0);
        hxlViaPoint_C* keptVia = hxlInsertViaPoint(doc.get(), kept, L"B-P2", p2, nullptr, nullptr, 0);
        const Counts_T withPois = live();
        const std::vector<uint32_t> poiIds = {p1->getId(), p2->getId(), p3->getId()};

        // Removed: line A (700 points: two chunks) with sub-line S.
        hxlLine_C* line = richLine(L"A", 700, 8.0);
        hxlLine_C* sub = richLine(L"S", 5, 8.5, line);
        ASSERT_EQ(projtest::checkedChunks(line).size(), 2u);
        hxlInsertViaPoint(doc.get(), line, L"A-P1", p1, nullptr, nullptr, 0);
        hxlInsertViaPoint(doc.get(), line, L"A-P2", p2, nullptr, nullptr, 0);
        hxlInsertViaPoint(doc.get(), line, L"A-wp", nullptr, chain(line)[100], nullptr, 0);
        hxlInsertViaPoint(doc.get(), sub, L"S-P3", p3, nullptr, nullptr, 0);
        const uint32_t lineId = line->getId();
        const uint32_t subId = sub->getId();

        ASSERT_TRUE(line->remove(c.flag));
        EXPECT_FALSE(line->remove(c.flag)); // already gone

        // In memory: nothing of A or S is reachable, B and the rest are whole.
        Counts_T expected = c.poisGo ? withoutPois : withPois;
        EXPECT_EQ(live(), expected);
        EXPECT_TRUE(line->isDeleted());
        EXPECT_TRUE(sub->isDeleted());
        EXPECT_EQ(line->getBoundsNode(), nullptr);
        EXPECT_EQ(doc->getRoot()->m_nChildCount, 1);
        EXPECT_EQ(doc->getRoot()->m_pFirstChild, kept->getBoundsNode());
        utList_C lines;
        EXPECT_EQ(doc->listLines(lines, nullptr, true), 1);
        EXPECT_EQ(lines.headPosition()->item, kept);
        utList_C vias;
        EXPECT_EQ(db->queryViaPoints(vias, HXL_VP, lineId, 0, 0, nullptr), 0);
        EXPECT_EQ(db->queryViaPoints(vias, HXL_VP, subId, 0, 0, nullptr), 0);
        utList_C points;
        EXPECT_EQ(db->queryWayPoints(points, HXL_WP, lineId, 0, {}, {}, 0, -1), 0);
        EXPECT_EQ(viaChain(db, kept).size(), c.poisGo ? 1u : 2u);
        EXPECT_EQ(keptVia->isDeleted(), c.poisGo);
        for (uint32_t id : poiIds)
            EXPECT_EQ(db->getRecord(HXL_POI, id)->isDeleted(), c.poisGo) << id;
        EXPECT_EQ(kept->getStyle()->m_nFColor, 1u | 2u << 8 | 3u << 16 | 255u << 24);
        EXPECT_FALSE(shared->isDeleted());
        // The project's extent no longer reaches the removed line (it lay west of everything kept).
        zqGeoBox_C box;
        ASSERT_TRUE(doc->getBounds(box));
        EXPECT_DOUBLE_EQ(box.min.lon, c.poisGo ? 9.0 : 8.01);

        // The reopened store holds the same.
        const auto keptPositions = positions(kept);
        const uint32_t keptId = kept->getId();
        ASSERT_TRUE(db->flush());
        reopen();
        EXPECT_EQ(live(), expected);
        kept = lineById(keptId);
        EXPECT_EQ(positions(kept), keptPositions);
        EXPECT_EQ(projtest::checkedChunks(kept).size(), 1u);
        EXPECT_EQ(viaChain(db, kept).size(), c.poisGo ? 1u : 2u);
        EXPECT_EQ(doc->getRoot()->m_nChildCount, 1);
    }
}

// A new line and a new point of interest take the removed ones' ids and start empty: no time,
// style, value, tag, property, via point or way point of the old ones.
TEST_F(RemoveTest, RecordsReusingRemovedIdsInheritNothing)
{
    tag = static_cast<hxlTag_C*>(db->createTagOrFile(HXL_TAGD, L"tag", L"", 0, nullptr));
    hxlLine_C* line = richLine(L"A", 10, 8.0);
    hxlPOI_C* poi = richPoi(L"P", 8.0, 47.0);
    hxlInsertViaPoint(doc.get(), line, L"A-P", poi, nullptr, nullptr, 0);
    const uint32_t lineId = line->getId();
    const uint32_t poiId = poi->getId();
    ASSERT_TRUE(line->remove(1));
    EXPECT_TRUE(poi->isDeleted());

    hxlLine_C* fresh = hxlCreateLine(doc.get(), L"new", type, nullptr, nullptr);
    hxlPOI_C* freshPoi = hxlCreatePOI(doc.get(), L"newP", poiType, {0, 0}, {8, 47, 0}, nullptr, false);
    ASSERT_EQ(fresh->getId(), lineId);
    ASSERT_EQ(freshPoi->getId(), poiId);
    uint32_t t1 = 0, t2 = 0;
    EXPECT_FALSE(fresh->getTimeRange(&t1, &t2));
    EXPECT_EQ(fresh->getStyle(), nullptr);
    EXPECT_EQ(field->findValueOfLine(fresh), nullptr);
    EXPECT_EQ(fresh->getFirstWayPoint(), nullptr);
    EXPECT_EQ(viaChain(db, fresh).size(), 0u);
    EXPECT_EQ(hxlFindStyle(freshPoi), nullptr);
    EXPECT_EQ(field->findValueOfPOI(freshPoi), nullptr);
    EXPECT_EQ(db->findPropertyByScan(HXL_PROPINT, freshPoi, L"t1"), nullptr);
    utList_C links, refs;
    EXPECT_EQ(db->listLinks(links, HXL_NTAG, HXL_LINE, lineId, 0, 0), 0);
    EXPECT_EQ(db->listLinks(links, HXL_NTAG, HXL_POI, poiId, 0, 0), 0);
    EXPECT_EQ(freshPoi->listReferringViaPoints(refs), 0);
    // The new line's chunks start from nothing.
    add(fresh, 8.0, 47.0);
    add(fresh, 8.001, 47.001);
    EXPECT_EQ(projtest::checkedChunks(fresh), (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_NEAR(fresh->getLength(), projtest::bruteLength(chain(fresh), 1), 1e-12);
}

// A point of interest goes with the via points on every line that refer to it; the lines' via
// chains stay whole around the gap.
TEST_F(RemoveTest, DeletingAPointOfInterestTakesItsViaPointsOffEveryLine)
{
    tag = static_cast<hxlTag_C*>(db->createTagOrFile(HXL_TAGD, L"tag", L"", 0, nullptr));
    const Counts_T before = live();
    hxlPOI_C* poi = richPoi(L"P", 8.0, 47.0);
    const Counts_T withPoi = live();
    hxlLine_C* a = curvedLine(5, L"a");
    hxlLine_C* b = curvedLine(5, L"b");
    hxlViaPoint_C* a1 = hxlInsertViaPoint(doc.get(), a, L"a1", nullptr, chain(a)[1], nullptr, 0);
    hxlInsertViaPoint(doc.get(), a, L"aP", poi, nullptr, a1, 0);
    hxlViaPoint_C* a3 = hxlInsertViaPoint(doc.get(), a, L"a3", nullptr, chain(a)[3], nullptr, 0);
    hxlInsertViaPoint(doc.get(), b, L"bP", poi, nullptr, nullptr, 0);
    const Counts_T withLines = live();

    ASSERT_TRUE(hxlDeleteObject(poi));
    EXPECT_FALSE(hxlDeleteObject(poi));
    EXPECT_FALSE(hxlDeleteObject(nullptr));
    Counts_T expected = withLines;
    for (int code = 1; code <= 19; ++code)
        expected[code] -= withPoi[code] - before[code];
    expected[HXL_VP] -= 2;
    EXPECT_EQ(live(), expected);
    EXPECT_EQ(viaChain(db, a), (std::vector<uint32_t>{a3->getId(), a1->getId()}));
    EXPECT_EQ(viaChain(db, b).size(), 0u);
    EXPECT_EQ(b->m_nVPId, 0u);
    ASSERT_TRUE(db->flush());
    reopen();
    EXPECT_EQ(live(), expected);
}

// An undo entry of a way-point move on a removed line is dropped: it does not touch the line
// that takes over the removed line's id.
TEST_F(RemoveTest, UndoOfAMoveOnARemovedLineTouchesNothing)
{
    clearUndoHistory();
    hxlLine_C* line = curvedLine(10, L"a");
    ASSERT_TRUE(moveWayPointWithUndo(chain(line)[4], zqGeoPoint_C(8.0004, 47.01, 0), doc.get()));
    ASSERT_EQ(undoHistorySize(), 1);
    const uint32_t lineId = line->getId();
    ASSERT_TRUE(line->remove(0));
    hxlLine_C* fresh = curvedLine(10, L"b");
    ASSERT_EQ(fresh->getId(), lineId);
    const auto before = positions(fresh);
    EXPECT_EQ(undoLastAction()->code, 0);
    EXPECT_EQ(positions(fresh), before);
    projtest::checkedChunks(fresh);
    clearUndoHistory();
}
