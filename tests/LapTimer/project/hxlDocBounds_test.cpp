/*
 * These tests drive an open project document and its database store together, checking geographic
 * bounds, filtered object queries, setter writes and control point creation. The shared fixture
 * supplies the document, the store, a line type, the file path and helpers that build lines.
 * Objects are created and changed in memory, and the file is then read with plain SQL on its path,
 * so pending work has to be flushed before such a read. Query and bounds results come from the
 * document itself and need no flush here.
 */
#include "LapTimer/project/ProjectFixture.h"
#include "LapTimer/project/SqlRows.h"

#include "hxlControlPoint.h"
#include "hxlGpsLog.h"
#include "hxlLink.h"
#include "hxlMap.h"
#include "hxlPOI.h"
#include "hxlProp.h"
#include "hxlStyle.h"
#include "hxlTag.h"
#include "hxlValueDef.h"
#include "hxlViaPoint.h"

#include <functional>

namespace
{
using hxlDocBoundsTest = projtest::ProjectTest;

// Flattens a box to west, south, east, north, so one exact comparison covers four numbers and a
// failure prints them together.
std::vector<double> corners(const zqGeoBox_C& b)
{
    return {b.min.lon, b.min.lat, b.max.lon, b.max.lat};
}
} // namespace

TEST_F(hxlDocBoundsTest, ProjectBoundsTakeMapsLinesAndPointsOffTheZeroLines)
{
    zqGeoBox_C box;
    // An empty project has no extent.
    EXPECT_FALSE(doc->getBounds(box));
    hxlType_C* pm = hxlType_C::Create(doc.get(), L"pm", L"", nullptr, nullptr, 9, true);
    // On a zero line: no part of the bounds.
    ASSERT_TRUE(hxlCreatePOI(doc.get(), L"zero", pm, {0, 0}, {0.0, 50.0, 0}, nullptr, false));
    // These two points alone must span the box 7.0 to 7.5 by 46.0 to 46.5. Had the point at
    // longitude 0 and latitude 50 counted, the west edge would be 0 and the north edge 50.
    ASSERT_TRUE(hxlCreatePOI(doc.get(), L"a", pm, {0, 0}, {7.0, 46.0, 0}, nullptr, false));
    ASSERT_TRUE(hxlCreatePOI(doc.get(), L"b", pm, {0, 0}, {7.5, 46.5, 0}, nullptr, false));
    ASSERT_TRUE(doc->getBounds(box));
    EXPECT_EQ(corners(box), std::vector<double>({7.0, 46.0, 7.5, 46.5}));

    hxlLine_C* line = curvedLine(10);
    ASSERT_TRUE(doc->getBounds(box));
    // The points end at longitude 7.5, so an east edge of 8.0009 can only come from the line.
    EXPECT_DOUBLE_EQ(box.max.lon, 8.0009);

    hxlMap_C* image = db->createMap(HXL_MAP, L"image", L"a.png", nullptr, 0);
    // Longitude and latitude pairs running lower left, upper left, upper right, lower right.
    const double c[8] = {6.0, 45.0, 6.0, 45.5, 6.5, 45.5, 6.5, 45.0};
    image->setCorners(c, true);
    image->getExtent(box);
    // Corners alone give a map no extent; it appears once the calibrated flag is set below.
    EXPECT_FALSE(box.isValid());
    image->setCalibrated(1, true);
    image->getExtent(box);
    EXPECT_EQ(corners(box), std::vector<double>({6.0, 45.0, 6.5, 45.5}));
    doc->computeBounds();
    doc->getGlobalMap()->getExtent(box);
    // The points and the line start at 7.0, so a west edge of 6.0 shows that the image's extent
    // was taken into the global map.
    EXPECT_EQ(corners(box).front(), 6.0);
    EXPECT_EQ(doc->getGlobalMap()->m_nBeCal, 1);

    // Growing a line marks the root stale; the next read sees the new point.
    add(line, 9.0, 47.0);
    ASSERT_TRUE(doc->getBounds(box));
    EXPECT_EQ(box.max.lon, 9.0);

    // Opening the file again builds the same tree; GLOBAL's calibration flag stayed in memory.
    reopen();
    ASSERT_TRUE(doc->getBounds(box));
    // West and south come from the image and east from the added point. North is the curved line's
    // top, about 47.0009, which lies just above the added point's 47.0. The comparison is exact,
    // so coordinates must survive the file without rounding.
    EXPECT_EQ(corners(box), std::vector<double>({6.0, 45.0, 9.0, 47.0 + 0.01 * std::sin(0.09)}));
    EXPECT_EQ(doc->getRoot()->m_nChildCount, 1);
    EXPECT_EQ(sqlrows::query(path, "SELECT fBeCal FROM Map WHERE fMapGlobal=1;")[0][0], "0");
}

TEST_F(hxlDocBoundsTest, QueryObjectsByKindMapBoxNameAndLevel)
{
    hxlType_C* pm = hxlType_C::Create(doc.get(), L"pm", L"", nullptr, nullptr, 9, true);
    hxlMap_C* image = db->createMap(HXL_MAP, L"image", L"a.png", nullptr, 0);
    hxlLine_C* near = hxlCreateLine(doc.get(), L"Lap_1", type, nullptr, nullptr);
    // Five way points at longitudes 8.00 to 8.04, with latitude alternating between 47.00 and
    // 47.01. With the two of the other line this makes the seven expected below.
    for (int i = 0; i < 5; ++i)
        add(near, 8.0 + i * 0.01, 47.0 + (i % 2) * 0.01);
    hxlLine_C* far = hxlCreateLine(doc.get(), L"Lap 100%", type, nullptr, nullptr);
    add(far, 20.0, 50.0);
    add(far, 20.5, 50.5);
    hxlPOI_C* gate =
        hxlCreatePOI(doc.get(), L"gate", pm, {0, 0}, {8.01, 47.005, 0}, doc->getGlobalMap(), false);
    // This point and the control point after it lie inside the box used later but belong to the
    // image, so a query limited to the global map must leave both out.
    hxlCreatePOI(doc.get(), L"pit", pm, {0, 0}, {8.02, 47.002, 0}, image, false);
    db->createControlPoint(HXL_CP, L"cp", image, {1, 1}, {8.03, 47.004, 0});
    // Detail levels are computed before the queries that filter way points by level.
    near->computeDetailLevels(0);
    far->computeDetailLevels(0);

    // Runs one query and returns its hits in list order, which the ordering checks rely on. The
    // returned count must equal the number of objects put in the list.
    auto query = [&](std::initializer_list<int> codes, const hxlMap_C* map, const zqGeoBox_C& box,
                     const wchar_t* pattern, int level) {
        // Kind codes start at 1 and index this array less one, so a code passed in must lie
        // between 1 and 19.
        bool kinds[19] = {};
        for (int code : codes)
            kinds[code - 1] = true;
        utList_C list;
        const int n = doc->queryObjects(list, map, box, kinds, pattern, level);
        std::vector<hxlObject_C*> out;
        // getNext hands back the current object and moves the position on; the loop ends when the
        // position becomes null.
        for (utListNode_S* pos = list.headPosition(); pos;)
            out.push_back(static_cast<hxlObject_C*>(list.getNext(pos)));
        EXPECT_EQ(n, static_cast<int>(out.size()));
        return out;
    };
    // A box that was never given a range means no limit on place, so the distant line at 20, 50 is
    // found too.
    const zqGeoBox_C none;
    zqGeoBox_C box;
    box.setRange(7.9, 46.9, 8.1, 47.1);
    // Every line, as the sport layer asks.
    EXPECT_EQ(query({HXL_LINE}, nullptr, none, nullptr, -1).size(), 2u);
    EXPECT_EQ(query({HXL_LINE}, nullptr, box, nullptr, -1), (std::vector<hxlObject_C*>{near}));
    // The user's % and _ are plain characters.
    EXPECT_EQ(query({HXL_LINE}, nullptr, none, L"100%", -1), (std::vector<hxlObject_C*>{far}));
    // The pattern matches part of a name and ignores case. As a wildcard, the underscore would
    // also match the space in "Lap 100%" and bring back both lines.
    EXPECT_EQ(query({HXL_LINE}, nullptr, none, L"p_1", -1), (std::vector<hxlObject_C*>{near}));
    EXPECT_TRUE(query({HXL_LINE}, nullptr, none, L"p%1", -1).empty());
    // Lines first, then points of interest, then control points, then way points.
    const std::vector<hxlObject_C*> mixed =
        query({HXL_WP, HXL_CP, HXL_POI, HXL_LINE}, doc->getGlobalMap(), box, nullptr, -1);
    // One line, one point of interest, no control point and the five way points of the near line.
    // Stopping here on a wrong size protects the indexing below.
    ASSERT_EQ(mixed.size(), 1u + 1u + 0u + 5u);
    EXPECT_EQ(mixed[0], near);
    EXPECT_EQ(mixed[1], gate);
    EXPECT_EQ(mixed[2]->getTableCode(), HXL_WP);
    EXPECT_EQ(query({HXL_CP}, image, none, L"cp", -1).size(), 1u);
    // Levels: 25 keeps every way point, as -1 does; level 0 only the points shown at it.
    EXPECT_EQ(query({HXL_WP}, nullptr, none, nullptr, 25).size(), 7u);
    EXPECT_EQ(query({HXL_WP}, nullptr, none, nullptr, -1).size(), 7u);
    // The far line has only two points, so at least two of these four belong to the near line.
    EXPECT_EQ(query({HXL_WP}, nullptr, none, nullptr, 0).size(), 4u);

    // A document that was never opened answers with zero, false or null. The query helper is tied
    // to the open document, so the arguments are built by hand here.
    hxlDoc_C closed(&log);
    bool kinds[19] = {};
    kinds[HXL_LINE - 1] = true;
    utList_C list;
    EXPECT_EQ(closed.queryObjects(list, nullptr, none, kinds, nullptr, -1), 0);
    zqGeoBox_C b;
    EXPECT_FALSE(closed.getBounds(b));
    EXPECT_EQ(hxlCreateLine(&closed, L"x", type, nullptr, nullptr), nullptr);
}

// Each setter: the same value writes nothing (a row changed behind the store's back stays
// changed), a new one is written.
TEST_F(hxlDocBoundsTest, SettersWriteOnlyChanges)
{
    hxlLine_C* line = curvedLine(2);
    hxlWayPoint_C* wp = line->getFirstWayPoint();
    hxlMap_C* map = db->createMap(HXL_MAP, L"m", L"f.png", nullptr, 0);
    hxlStyle_C* style = hxlGetOwnStyle(doc.get(), line);
    hxlProp_C* prop = db->createPropInt(HXL_PROPINT, line, L"laps", 3, 0);
    hxlGpsLog_C* gps = db->createGpsLog(HXL_GPSLOG, 1, 2, 3, 0, 0, 0);
    auto* tag = db->createTagOrFile(HXL_TAGD, L"t", L"d", 0, L"u");
    hxlControlPoint_C* cp = db->createControlPoint(HXL_CP, L"cp", map, {1, 1}, {1, 1, 0});
    const double corners[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    map->setCorners(corners, true);
    // Table, column and id locate the stored row. The first action repeats the value the object
    // already holds, the second sets a new one, and the last field is that new value as SQL
    // returns it in text.
    struct Case_S
    {
        const char* table;
        const char* column;
        uint32_t id;
        std::function<void()> same;
        std::function<void()> changed;
        const char* written;
    };
    // The repeated values must match what the objects were created with above, for example 3 for
    // the property and for the speed. The control point row repeats its pixel but then changes its
    // name, so its marker sits in the name column.
    const Case_S cases[] = {
        {"Line", "fName", line->getId(), [&] { line->setName(L"track"); }, [&] { line->setName(L"lap"); },
         "lap"},
        {"WP", "fLatitude", wp->getId(), [&] { wp->setGeo(wp->m_dLongitude, wp->m_dLatitude, 0, true); },
         [&] { wp->setGeo(wp->m_dLongitude, 48.5, 0, true); }, "48.5"},
        {"Map", "fMapLBLong", map->getId(), [&] { map->setCorners(corners, true); },
         [&] {
             double c[8] = {1.5, 2, 3, 4, 5, 6, 7, 8};
             map->setCorners(c, true);
         },
         "1.5"},
        {"VStyle", "fVSFontName", style->getId(), [&] { style->setFontName(nullptr); },
         [&] { style->setFontName(L"Sans"); }, "Sans"},
        {"PropInt", "fValue", prop->getId(), [&] { prop->setIntValue(3, true); },
         [&] { prop->setIntValue(4, true); }, "4"},
        {"GPSLog", "fGPSSpeed", gps->getId(), [&] { gps->setSpeed(3, true); },
         [&] { gps->setSpeed(4.5, true); }, "4.5"},
        {"TagD", "fDescription", tag->getId(), [&] { tag->setDescription(L"d", true); },
         [&] { tag->setDescription(L"e", true); }, "e"},
        {"CP", "fName", cp->getId(), [&] { cp->setPixel(1, 1, true); }, [&] { cp->setName(L"cq", true); },
         "cq"},
    };
    for (const Case_S& c : cases)
    {
        // Writes pending from creation or from the previous case must land first, or they could
        // overwrite the marker placed next.
        ASSERT_TRUE(db->flush());
        const std::string where =
            std::string(" FROM ") + c.table + " WHERE fID=" + std::to_string(c.id) + ";";
        // The marker is text even in number columns such as fLatitude, so it cannot be confused
        // with a value from a setter.
        ASSERT_TRUE(sqlrows::exec(path, std::string("UPDATE ") + c.table + " SET " + c.column + "='outside'" +
                                            " WHERE fID=" + std::to_string(c.id) + ";"))
            << c.table;
        c.same();
        ASSERT_TRUE(db->flush());
        // The marker survives because the setter compares with the object in memory, not with the
        // row, which by now differs.
        EXPECT_EQ(sqlrows::query(path, std::string("SELECT ") + c.column + where)[0][0], "outside")
            << c.table;
        c.changed();
        ASSERT_TRUE(db->flush());
        EXPECT_EQ(sqlrows::query(path, std::string("SELECT ") + c.column + where)[0][0], c.written)
            << c.table;
    }
}

// A map's calibration point made through the document: stored with its map, pixel and position;
// nothing without an open document.
TEST_F(hxlDocBoundsTest, ControlPointsAreMadeOnlyInAnOpenDocument)
{
    hxlMap_C* map = db->createMap(HXL_MAP, L"scan", L"scan.png", nullptr, 0);
    // A negative pixel coordinate is accepted and must be stored unchanged.
    hxlControlPoint_C* cp = hxlCreateControlPoint(doc.get(), L"corner", map, {120, -7}, {8.25, 47.5, 0});
    ASSERT_NE(cp, nullptr);
    ASSERT_TRUE(db->flush());
    EXPECT_EQ(sqlrows::query(path, "SELECT fName, fParentID, fPosX, fPosY, fLongitude, fLatitude FROM CP WHERE fID=" +
                                       std::to_string(cp->getId()) + ";"),
              (std::vector<std::vector<std::string>>{
                  {"corner", std::to_string(map->getId()), "120", "-7", "8.25", "47.5"}}));

    // The map is valid in both calls, so the null result comes from the document, first absent and
    // then never opened.
    EXPECT_EQ(hxlCreateControlPoint(nullptr, L"corner", map, {1, 1}, {8, 47, 0}), nullptr);
    hxlDoc_C closed(&log);
    EXPECT_EQ(hxlCreateControlPoint(&closed, L"corner", map, {1, 1}, {8, 47, 0}), nullptr);
}
