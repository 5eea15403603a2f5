/*
 * These tests check the project database from its file format up to its records. Most follow one
 * pattern: open a file, create or change records through hxlDb_C, close or flush, then read the
 * file with a separate SQLite connection or open it again. Others first alter the file with plain
 * SQL to produce old, damaged or odd contents and check that opening upgrades or refuses it. The
 * last three test the record store and the handle registry alone, without a file.
 */
#include "hxlDb.h"
#include "hxlDbRegistry.h"
#include "hxlGpsLog.h"
#include "hxlLine.h"
#include "hxlMap.h"
#include "hxlPOI.h"
#include "hxlProp.h"
#include "hxlRecordStore.h"
#include "hxlSchema.h"
#include "hxlStyle.h"
#include "hxlTableSet.h"
#include "hxlType.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"

#include "utList.h"
#include "zqGeoBox.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqIntRect.h"

#include "LapTimer/project/ExpectedProjectSchema.h"
#include "LapTimer/project/SqlRows.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// Ordered by table code, which starts at 1, so the name of code n is at n - 1: Map is at index 11
// and has code 12, the fUserType used in the SQL below.
const char* const kTableNames[] = {"TypeD",    "TagD", "FileD",  "ValD",   "NTag", "FTag",    "Val",
                                   "CP",       "POI",  "WP",     "Line",   "Map",  "PropInt", "PropDouble",
                                   "PropText", "VP",   "GPSLog", "VStyle", "VSTag"};

// Gives each test its own folder and an unopened database. The path may be changed by a test, and
// openDb and rows then follow it.
struct hxlDbTest : ::testing::Test
{
    void SetUp() override { path = testenv::makeTempDir("hxldb") + "/p.poi"; }
    std::wstring wpath() const { return plat::utf8ToWide(path); }
    // Works on the same db member each time, so a test can close and reopen, or try again after a
    // failed open.
    bool openDb() { return db.open(hxlGetSchema(), wpath().c_str(), nullptr); }
    // Reads through a second connection, which sees committed data only; tests therefore close or
    // flush before they call it.
    sqlrows::Rows rows(const std::string& sql) const { return sqlrows::query(path, sql); }

    std::string path;
    hxlDb_C db;
};
} // namespace

TEST_F(hxlDbTest, NewFileHasTheExactSchemaAndSummaryRows)
{
    ASSERT_TRUE(openDb());
    EXPECT_EQ(db.getState(), hxlDb_C::stateOpen);
    // Zero means no database, so an open one must have another handle, and the global lookup must
    // lead back to this object.
    EXPECT_NE(db.getHandle(), 0);
    EXPECT_EQ(hxlGetDb(db.getHandle()), &db);
    db.close();
    EXPECT_EQ(db.getState(), hxlDb_C::stateClosed);

    // Keyed by table name, so the comparison does not depend on the order in which the tables were
    // created.
    std::map<std::string, std::string> actual;
    for (const auto& row : sqlrows::schema(path))
        actual[row[0]] = row[1];
    EXPECT_EQ(actual, kExpectedSchema);

    const auto summary = rows("SELECT * FROM OB_HXLLib;");
    // One row for the file itself and one for each of the 19 tables.
    ASSERT_EQ(summary.size(), 20u);
    // Row 0 keeps the file version, 16, in fDBType; in the other rows that column holds the
    // table's layout number.
    EXPECT_EQ(summary[0], (std::vector<std::string>{"0", "16", "0", "0", "<null>"}));
    // Layout numbers by table code. Tables of the same shape share one: TagD and FileD both have
    // 2, and NTag, FTag and VSTag all have 4.
    const int layouts[] = {1, 2, 2, 3, 4, 4, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 21, 22, 4};
    for (int code = 1; code <= 19; ++code)
    {
        EXPECT_EQ(summary[code],
                  (std::vector<std::string>{std::to_string(code), std::to_string(layouts[code - 1]), "0", "0",
                                            kTableNames[code - 1]}));
    }
}

TEST_F(hxlDbTest, SecondOpenReadsTheSameFileBackWithoutChangingIt)
{
    ASSERT_TRUE(openDb());
    db.close();
    // Taken after the first close, so any table added or altered by the second open would show as
    // a difference.
    const auto before = sqlrows::schema(path);
    ASSERT_TRUE(openDb());
    EXPECT_EQ(db.getTableName(HXL_POI), std::wstring(L"POI"));
    db.close();
    EXPECT_EQ(sqlrows::schema(path), before);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM OB_HXLLib;")[0][0], "20");
}

TEST_F(hxlDbTest, RecordsWrittenThroughAreReadBackAfterReopen)
{
    ASSERT_TRUE(openDb());
    hxlMap_C* map = db.createMap(HXL_MAP, L"GLOBAL", nullptr, nullptr, 1);
    hxlType_C* type = db.createType(HXL_TYPED, L"Place Mark", L"pin.png", nullptr, 0x89);
    ASSERT_TRUE(map && type);
    // More digits than a short text form would keep; the exact comparisons after the reopen fail
    // if a coordinate loses precision on its way through the file.
    const double lon = 121.123456789012345, lat = -33.987654321098765;
    hxlPOI_C* poi = db.createPOI(HXL_POI, L"Turn 1 \u00e9", {12, 34}, {lon, lat, 17.5}, type, map, 0x80);
    ASSERT_TRUE(poi);
    EXPECT_EQ(poi->getId(), 1u);
    hxlValueDef_C* first = db.createValueDef(HXL_VALD, L"a", type, 1, nullptr, 0);
    // Passing the first definition as predecessor links the two: after the reopen, a names 2 as
    // its next and b names 1 as its previous.
    hxlValueDef_C* second = db.createValueDef(HXL_VALD, L"b", type, 1, first, 0);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(db.createValue(HXL_VAL, poi, second, L"v"));
    ASSERT_TRUE(db.createPropInt(HXL_PROPINT, poi, L"t1", -5, 0));
    // A property needs an owner; without one nothing is created.
    EXPECT_EQ(db.createPropInt(HXL_PROPINT, nullptr, L"t1", 1, 0), nullptr);
    // A layout that does not match the table creates nothing.
    EXPECT_EQ(db.createPOI(HXL_MAP, L"x", {0, 0}, {0, 0, 0}, type, map, 0), nullptr);
    db.close();

    // In the POI table these two columns hold the pixel position, not the geographic one: {12, 34}
    // is stored as 12.0 and 34.0. The real coordinates are checked through the record below.
    EXPECT_EQ(rows("SELECT fLongitude, fLatitude FROM POI;")[0], (std::vector<std::string>{"12.0", "34.0"}));
    ASSERT_TRUE(openDb());
    auto* p = static_cast<hxlPOI_C*>(db.getRecord(HXL_POI, 1));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_nPosX, 12);
    EXPECT_EQ(p->m_nPosY, 34);
    EXPECT_EQ(p->getLongitude(), lon);
    EXPECT_EQ(p->getLatitude(), lat);
    EXPECT_EQ(p->getAltitude(), 17.5);
    EXPECT_STREQ(p->getName(), L"Turn 1 \u00e9");
    // Compares pointers, not text: names loaded from the file are interned, so equal strings of
    // one database share one address.
    EXPECT_EQ(p->getName(), db.internString(L"Turn 1 \u00e9"));
    auto* t = static_cast<hxlType_C*>(db.getRecord(HXL_TYPED, 1));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getUserFlag(), 0x89);
    // The kind comes from the user flag: 0x89 without its 0x80 bit is 9.
    EXPECT_EQ(t->getKind(), 9);
    // The type refers to the first of its value definitions; the second is reached through the
    // chain.
    EXPECT_EQ(t->m_nValId, 1u);
    auto* a = static_cast<hxlValueDef_C*>(db.getRecord(HXL_VALD, 1));
    auto* b = static_cast<hxlValueDef_C*>(db.getRecord(HXL_VALD, 2));
    EXPECT_EQ(a->m_nNextId, 2u);
    EXPECT_EQ(b->m_nPrevId, 1u);
    EXPECT_EQ(b->m_nParentId, 1u);
    auto* v = static_cast<hxlValue_C*>(db.getRecord(HXL_VAL, 1));
    // A value joins two records: it starts at the object that has it, here the POI, and ends at
    // the definition it fills in, here number 2.
    EXPECT_EQ(v->m_nStartType, HXL_POI);
    EXPECT_EQ(v->m_nEndType, HXL_VALD);
    EXPECT_EQ(v->m_nEndId, 2u);
    EXPECT_STREQ(v->getText(), L"v");
    auto* prop = static_cast<hxlProp_C*>(db.getRecord(HXL_PROPINT, 1));
    EXPECT_EQ(prop->m_nIntValue, -5);
    EXPECT_EQ(prop->m_nObjType, HXL_POI);
    // Ids start at 1, so 0 finds nothing, and neither does 2, one past the single POI.
    EXPECT_EQ(db.getRecord(HXL_POI, 0), nullptr);
    EXPECT_EQ(db.getRecord(HXL_POI, 2), nullptr);
}

TEST_F(hxlDbTest, DeletedRowsStayAndTheirIdsAreReusedLastFreedFirst)
{
    ASSERT_TRUE(openDb());
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(db.createMap(HXL_MAP, (L"m" + std::to_wstring(i)).c_str(), L"f.png", nullptr, 0));
    hxlObject_C* three = db.getRecord(HXL_MAP, 3);
    // Record 3 is freed before 5, and the ids come back in reverse: first 5, then 3, then the new
    // id 6.
    db.deleteRecord(three, false);
    db.deleteRecord(db.getRecord(HXL_MAP, 5), false);
    // A deleted record is still found by id but skipped by every walk and list.
    EXPECT_EQ(db.getRecord(HXL_MAP, 3), three);
    EXPECT_TRUE(three->isDeleted());
    int walked = 0;
    for (hxlObject_C* r = db.firstRecord(HXL_MAP); r; r = db.nextRecord(r))
        ++walked;
    EXPECT_EQ(walked, 3);
    utList_C list;
    EXPECT_EQ(db.listRecords(HXL_MAP, list), 3);
    // The deletions must be committed before the second connection can see them.
    db.flush();
    // Deleting keeps the row, sets fZero to 1 and clears its texts. Keeping it leaves the ids in
    // the table without gaps.
    EXPECT_EQ(rows("SELECT fZero, fName, fFile FROM Map WHERE fID=3;")[0],
              (std::vector<std::string>{"1", "<null>", "<null>"}));
    // fObjNo counts all rows, the two deleted ones included, and fObjFreeNo tells how many of them
    // are free: 5 and 2.
    EXPECT_EQ(rows("SELECT fObjNo, fObjFreeNo FROM OB_HXLLib WHERE fUserType=12;")[0],
              (std::vector<std::string>{"5", "2"}));

    hxlMap_C* again = db.createMap(HXL_MAP, L"new", nullptr, nullptr, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getId(), 5u);
    EXPECT_EQ(db.createMap(HXL_MAP, L"new2", nullptr, nullptr, 0)->getId(), 3u);
    EXPECT_EQ(db.createMap(HXL_MAP, L"new3", nullptr, nullptr, 0)->getId(), 6u);
    db.close();
    // The reused ids overwrote their old rows, so there are six rows for eight creations and none
    // is marked deleted.
    EXPECT_EQ(rows("SELECT fID, fZero, fName FROM Map;"), (sqlrows::Rows{{"1", "0", "m1"},
                                                                         {"2", "0", "m2"},
                                                                         {"3", "0", "new2"},
                                                                         {"4", "0", "m4"},
                                                                         {"5", "0", "new"},
                                                                         {"6", "0", "new3"}}));
}

TEST_F(hxlDbTest, DeletedRowsReloadAsFreeIds)
{
    ASSERT_TRUE(openDb());
    for (int i = 0; i < 3; ++i)
        db.createType(HXL_TYPED, L"t", L"i", nullptr, 0x80);
    db.deleteRecord(db.getRecord(HXL_TYPED, 2), false);
    db.close();
    ASSERT_TRUE(openDb());
    // The deleted row is loaded as a deleted record, which puts its id back on the free list: the
    // next type gets 2 and the one after it 4.
    EXPECT_TRUE(db.getRecord(HXL_TYPED, 2)->isDeleted());
    EXPECT_EQ(db.createType(HXL_TYPED, L"u", L"i", nullptr, 0x80)->getId(), 2u);
    EXPECT_EQ(db.createType(HXL_TYPED, L"w", L"i", nullptr, 0x80)->getId(), 4u);
}

TEST_F(hxlDbTest, SavingEditsWritesTheRowAndStopsOnceClosed)
{
    ASSERT_TRUE(openDb());
    hxlPOI_C* poi = db.createPOI(HXL_POI, L"a", {0, 0}, {1.0, 2.0, 0}, nullptr, nullptr, 0);
    ASSERT_TRUE(poi);
    // Changing the field alters memory only; save writes the row. The name must come from
    // internString, since the record holds a pointer and not a copy.
    poi->m_pName = db.internString(L"renamed");
    EXPECT_TRUE(poi->save());
    db.flush();
    EXPECT_EQ(rows("SELECT fName FROM POI;")[0][0], "renamed");
    db.close();
    // The record's memory went with the database; a fresh record of a closed handle cannot save.
    hxlObject_C orphan{};
    // A handle in the valid range under which no database is open, so save has nowhere to write
    // and must return false.
    orphan.m_nDb = 200;
    orphan.m_nTable = HXL_POI;
    EXPECT_FALSE(orphan.save());
}

TEST_F(hxlDbTest, QueriesFilterByRelationAndBindTheirValues)
{
    ASSERT_TRUE(openDb());
    hxlMap_C* global = db.createMap(HXL_MAP, L"GLOBAL", nullptr, nullptr, 1);
    hxlMap_C* img = db.createMap(HXL_MAP, L"My Track 2", nullptr, global, 0);
    db.createMap(HXL_MAP, L"MYTRACK", nullptr, global, 0);
    db.createMap(HXL_MAP, L"O'Brien's", nullptr, nullptr, 0);
    utList_C list;
    // With 2 as the third argument the query returns just GLOBAL, the one map created with a final
    // 1.
    EXPECT_EQ(db.queryMaps(list, HXL_MAP, 2, 0, 0, nullptr), 1);
    EXPECT_EQ(list.headPosition()->item, global);
    // Emptied between queries so that headPosition shows the first hit of the query under test.
    list.removeAll();
    // The text may stand anywhere in the name and case is ignored: "Track" matches both "My Track
    // 2" and "MYTRACK".
    EXPECT_EQ(db.queryMaps(list, HXL_MAP, 1, 0, 0, L"Track"), 2);
    list.removeAll();
    // The apostrophe would end a string literal if the text were pasted into the SQL; as a bound
    // value it is matched like any other character.
    EXPECT_EQ(db.queryMaps(list, HXL_MAP, 0, 0, 0, L"O'Brien"), 1);
    list.removeAll();
    // Finds the maps whose parent is GLOBAL, so the map without a parent is left out.
    EXPECT_EQ(db.queryRecords(list, HXL_MAP, HXL_MAP, global->getId()), 2);
    EXPECT_EQ(list.headPosition()->item, img);
    list.removeAll();
    // Way points are related to maps, not to lines, in this query.
    EXPECT_EQ(db.queryRecords(list, HXL_WP, HXL_LINE, 1), 0);
    // The POI table does not have the layout of a map table, so a map query on it finds nothing.
    EXPECT_EQ(db.queryMaps(list, HXL_POI, 0, 0, 0, nullptr), 0);
}

TEST_F(hxlDbTest, TableQueriesApplyOnlyTheFiltersGiven)
{
    ASSERT_TRUE(openDb());
    hxlMap_C* map = db.createMap(HXL_MAP, L"GLOBAL", nullptr, nullptr, 1);
    hxlPOI_C* inside = db.createPOI(HXL_POI, L"Pit In", {10, 10}, {8.5, 47.25, 0}, nullptr, map, 0);
    hxlPOI_C* border = db.createPOI(HXL_POI, L"pit out", {20, 20}, {9.0, 47.0, 0}, nullptr, map, 0);
    hxlPOI_C* away = db.createPOI(HXL_POI, L"Hotel", {500, 500}, {12.0, 50.0, 0}, nullptr, nullptr, 0);
    ASSERT_TRUE(inside && border && away);
    // A default rectangle and a default box mean no filter, as do a zero id and a null name; the
    // first query therefore returns all three points.
    const zqIntRect_C noRect;
    const zqGeoBox_C noBox;
    utList_C list;
    EXPECT_EQ(db.queryPOIs(list, HXL_POI, 0, nullptr, noRect, noBox), 3);
    list.removeAll();
    EXPECT_EQ(db.queryPOIs(list, HXL_POI, map->getId(), nullptr, noRect, noBox), 2);
    list.removeAll();
    EXPECT_EQ(db.queryPOIs(list, HXL_POI, 0, L"PIT", noRect, noBox), 2);
    list.removeAll();
    // Corners given in any order; a point on the border is inside.
    EXPECT_EQ(db.queryPOIs(list, HXL_POI, 0, nullptr, zqIntRect_C(20, 20, 0, 0), noBox), 2);
    list.removeAll();
    zqGeoBox_C box;
    // Both hits lie exactly on an edge: "Pit In" on the upper latitude 47.25 and "pit out" on the
    // right longitude 9.0.
    box.setRange(8.0, 46.0, 9.0, 47.25);
    EXPECT_EQ(db.queryPOIs(list, HXL_POI, 0, nullptr, noRect, box), 2);
    list.removeAll();
    // A rectangle without area filters nothing.
    EXPECT_EQ(db.queryPOIs(list, HXL_POI, 0, nullptr, zqIntRect_C(5, 5, 5, 600), noBox), 3);
    list.removeAll();

    hxlLine_C* group = db.createLine(HXL_LINE, L"Group", nullptr, nullptr, nullptr, map, 1);
    hxlLine_C* line = db.createLine(HXL_LINE, L"Lap", nullptr, group, nullptr, map, 0);
    EXPECT_EQ(db.queryLines(list, HXL_LINE, 0, 0, 0, true, nullptr), 1);
    list.removeAll();
    // Asking by parent gives the child line alone; the group does not count as its own member.
    EXPECT_EQ(db.queryLines(list, HXL_LINE, group->getId(), 0, 0, false, nullptr), 1);
    EXPECT_EQ(list.headPosition()->item, line);
    list.removeAll();
    // Created in falling order, so ids 1 to 5 get orders 5 to 1. For the range 2 to 4, sorting by
    // id would put order 4 first, while sorting by fOrder puts 2 first.
    for (int order = 5; order >= 1; --order)
        ASSERT_TRUE(db.createWayPoint(HXL_WP, line, {order, order}, {8.0 + order, 47.0, 0}, map, nullptr,
                                      nullptr, order, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(db.queryWayPoints(list, HXL_WP, line->getId(), 0, noRect, noBox, 2, 4), 3);
    // Ordered by fOrder, not by id.
    EXPECT_EQ(static_cast<hxlWayPoint_C*>(list.headPosition()->item)->m_nOrder, 2);
    list.removeAll();
    // A lower bound of 0 switches the range off as a whole: the point with order 5 is returned
    // although the upper bound is 4.
    EXPECT_EQ(db.queryWayPoints(list, HXL_WP, line->getId(), 0, noRect, noBox, 0, 4), 5);
    list.removeAll();
    ASSERT_TRUE(db.createViaPoint(HXL_VP, L"start", nullptr, line, inside, nullptr, nullptr, 1));
    EXPECT_EQ(db.queryViaPoints(list, HXL_VP, 0, inside->getId(), 0, nullptr), 1);
    list.removeAll();
    // The general relation query must find the same via point as the specific query above.
    EXPECT_EQ(db.queryRecords(list, HXL_VP, HXL_POI, inside->getId()), 1);
}

TEST_F(hxlDbTest, LinksAndPropertiesAreFoundByWalkingLiveRecords)
{
    ASSERT_TRUE(openDb());
    hxlMap_C* map = db.createMap(HXL_MAP, L"GLOBAL", nullptr, nullptr, 1);
    hxlPOI_C* poi = db.createPOI(HXL_POI, L"p", {0, 0}, {1, 1, 0}, nullptr, map, 0);
    hxlObject_C* style = db.createStyle(HXL_VSTYLE, L"system", 0, 1, 0, 2, 0, 0xFF0000FFu, 0, 0, 9, L"Sans",
                                        nullptr, L"flag.png");
    ASSERT_TRUE(poi && style);
    hxlObject_C* link = db.createLink(HXL_VSTAG, poi, style);
    ASSERT_TRUE(link);
    // A second link to the same style from another object; the query for the POI's links must
    // leave it out.
    db.createLink(HXL_VSTAG, map, style);
    utList_C list;
    // Zeros for the end table and end id accept a link to anything.
    EXPECT_EQ(db.listLinks(list, HXL_VSTAG, HXL_POI, poi->getId(), 0, 0), 1);
    EXPECT_EQ(list.headPosition()->item, link);
    list.removeAll();
    // The start matches but the end id belongs to no style, so both ends have to be compared.
    EXPECT_EQ(db.listLinks(list, HXL_VSTAG, HXL_POI, poi->getId(), HXL_VSTYLE, style->getId() + 1), 0);
    db.deleteRecord(link, false);
    EXPECT_EQ(db.listLinks(list, HXL_VSTAG, HXL_POI, poi->getId(), 0, 0), 0);

    hxlProp_C* t1 = db.createPropInt(HXL_PROPINT, poi, L"t1", 7, 0);
    // Same name on a different owner, so a search that compared names alone could return the wrong
    // property.
    db.createPropInt(HXL_PROPINT, map, L"t1", 8, 0);
    EXPECT_EQ(db.findPropertyByScan(HXL_PROPINT, poi, L"t1"), t1);
    EXPECT_EQ(db.findPropertyByScan(HXL_PROPINT, poi, L"t2"), nullptr);
    EXPECT_EQ(db.findPropertyByScan(HXL_PROPINT, nullptr, L"t1"), nullptr);
    db.close();
    // Colours are stored as signed 32-bit numbers: 0xFF0000FF appears in the file as -16776961.
    // Texts that were not given are stored as NULL.
    EXPECT_EQ(rows("SELECT fVSFColor, fVSFontName, fVSPatternName, fVSIconName FROM VStyle;")[0],
              (std::vector<std::string>{std::to_string(static_cast<int32_t>(0xFF0000FFu)), "Sans", "<null>",
                                        "flag.png"}));
}

TEST_F(hxlDbTest, IdOfAFailedInsertIsReusedWithARealRow)
{
    {
        // The inner scope creates the tables and closes the file before the trigger is added from
        // outside.
        hxlDb_C fresh;
        ASSERT_TRUE(fresh.open(hxlGetSchema(), wpath().c_str(), nullptr));
    }
    // Makes SQLite refuse one particular INSERT, which gives a failed write in the middle of
    // otherwise normal work.
    ASSERT_TRUE(sqlrows::exec(path, "CREATE TRIGGER refuse BEFORE INSERT ON Map WHEN NEW.fName = 'refused' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    ASSERT_TRUE(openDb());
    ASSERT_TRUE(db.createMap(HXL_MAP, L"first", nullptr, nullptr, 0));
    hxlMap_C* other = db.createMap(HXL_MAP, L"second", nullptr, nullptr, 0);
    db.deleteRecord(other, false);
    // Takes id 2 by UPDATE; the INSERT of id 3 is refused, so id 3 is freed without a row.
    ASSERT_TRUE(db.createMap(HXL_MAP, L"again", nullptr, nullptr, 0));
    EXPECT_EQ(db.createMap(HXL_MAP, L"refused", nullptr, nullptr, 0), nullptr);
    // Id 3 is free but has no row, unlike the id of a deleted record. It needs an INSERT; an
    // UPDATE would match no row and the record would be lost without an error.
    hxlMap_C* kept = db.createMap(HXL_MAP, L"kept", nullptr, nullptr, 0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getId(), 3u);
    ASSERT_TRUE(db.createMap(HXL_MAP, L"last", nullptr, nullptr, 0));
    db.close();
    EXPECT_EQ(rows("SELECT fID, fName FROM Map ORDER BY fID;"),
              (sqlrows::Rows{{"1", "first"}, {"2", "again"}, {"3", "kept"}, {"4", "last"}}));
    // Loading expects the ids in order without gaps, so a missing row 3 would show here at the
    // latest.
    ASSERT_TRUE(openDb());
    ASSERT_TRUE(db.getRecord(HXL_MAP, 4));
    EXPECT_STREQ(static_cast<hxlMap_C*>(db.getRecord(HXL_MAP, 3))->getName(), L"kept");
}

TEST_F(hxlDbTest, FlushMakesCountsDurableAndKeepsWorking)
{
    ASSERT_TRUE(openDb());
    db.createMap(HXL_MAP, L"GLOBAL", nullptr, nullptr, 1);
    // The database stays open, so what the second connection sees next comes from the flush and
    // not from closing.
    ASSERT_TRUE(db.flush());
    // After the commit another connection sees the row and the count.
    EXPECT_EQ(rows("SELECT fObjNo FROM OB_HXLLib WHERE fUserType=12;")[0][0], "1");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM Map;")[0][0], "1");
    // Writing must still work after the commit.
    EXPECT_TRUE(db.createMap(HXL_MAP, L"second", nullptr, nullptr, 0));
}

TEST_F(hxlDbTest, OpenFailuresLeaveStateFailedAndEveryOperationEmpty)
{
    // One way to spoil a new file: a label for the failure message and the SQL that does it.
    struct Case
    {
        const char* what;
        std::string setup;
    };
    // Versions 9 to 16 are accepted, so 8 and 17 lie just outside. In the id case the count asks
    // for three maps, but the third row has id 4 where 3 is due. In the last case the upgrade from
    // 15 tries to add a column that a new file already has.
    const Case cases[] = {
        {"version above 16", "UPDATE OB_HXLLib SET fDBType=17 WHERE fUserType=0;"},
        {"version below 9", "UPDATE OB_HXLLib SET fDBType=8 WHERE fUserType=0;"},
        {"summary row of another table", "UPDATE OB_HXLLib SET fTypeName='Other' WHERE fUserType=3;"},
        {"id out of order",
         "INSERT INTO Map (fID, fZero) VALUES (1, 0); INSERT INTO Map (fID, fZero) VALUES (2, 0);"
         "INSERT INTO Map (fID, fZero) VALUES (4, 0); UPDATE OB_HXLLib SET fObjNo=3 WHERE fUserType=12;"},
        {"column already there for its version", "UPDATE OB_HXLLib SET fDBType=15 WHERE fUserType=0;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so no damage carries over to the next one.
        path = testenv::makeTempDir("hxldbfail") + "/p.poi";
        {
            hxlDb_C fresh;
            ASSERT_TRUE(fresh.open(hxlGetSchema(), wpath().c_str(), nullptr));
        }
        ASSERT_TRUE(sqlrows::exec(path, c.setup));
        EXPECT_FALSE(openDb());
        // A failed open also gives up its handle, and later calls return null or 0 instead of
        // reaching a half-open file.
        EXPECT_EQ(db.getState(), hxlDb_C::stateFailed);
        EXPECT_EQ(db.getHandle(), 0);
        EXPECT_EQ(db.createMap(HXL_MAP, L"x", nullptr, nullptr, 1), nullptr);
        EXPECT_EQ(db.getRecord(HXL_MAP, 1), nullptr);
        utList_C list;
        EXPECT_EQ(db.listRecords(HXL_MAP, list), 0);
    }
    hxlDb_C other;
    EXPECT_FALSE(other.open(hxlGetSchema(), nullptr, nullptr));
    // The assignment inside the call also redirects openDb to the new file, whose 4096 letters are
    // not an SQLite database.
    testenv::writeFile(path = testenv::makeTempDir("hxldbfail") + "/junk.poi", std::string(4096, 'x'));
    EXPECT_FALSE(openDb());
}

TEST_F(hxlDbTest, UpgradeFailingHalfWayLeavesTheFileAsItWas)
{
    {
        hxlDb_C fresh;
        ASSERT_TRUE(fresh.open(hxlGetSchema(), wpath().c_str(), nullptr));
        fresh.createMap(HXL_MAP, L"GLOBAL", nullptr, nullptr, 1);
    }
    // Turns a new file into one that claims version 11 and has one way point, with the count
    // matching so that the row itself is no reason to fail.
    ASSERT_TRUE(sqlrows::exec(path, "INSERT INTO WP (fID, fZero) VALUES (1, 0);"
                                    "UPDATE OB_HXLLib SET fObjNo=1 WHERE fUserType=10;"
                                    "UPDATE OB_HXLLib SET fDBType=11 WHERE fUserType=0;"));
    const auto schemaBefore = sqlrows::schema(path);
    const auto summaryBefore = rows("SELECT * FROM OB_HXLLib;");
    // The step to 12 drops the way points first and fails later on a column that exists.
    EXPECT_FALSE(openDb());
    // The tables, the summary and the way point must all be back, which requires the whole upgrade
    // to be undone as one and not just its failing step.
    EXPECT_EQ(sqlrows::schema(path), schemaBefore);
    EXPECT_EQ(rows("SELECT * FROM OB_HXLLib;"), summaryBefore);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM WP;")[0][0], "1");
}

TEST_F(hxlDbTest, SummaryCountBoundsTheRowsLoaded)
{
    {
        hxlDb_C fresh;
        ASSERT_TRUE(fresh.open(hxlGetSchema(), wpath().c_str(), nullptr));
    }
    // Almost the rows of the failing id case above, but here the count is 2, so loading stops
    // before the row with id 4 and the open succeeds.
    ASSERT_TRUE(sqlrows::exec(path, "INSERT INTO Map (fID, fZero, fName) VALUES (1, 0, 'a');"
                                    "INSERT INTO Map (fID, fZero, fName) VALUES (2, 0, 'b');"
                                    "INSERT INTO Map (fID, fZero, fName) VALUES (4, 0, 'd');"
                                    "UPDATE OB_HXLLib SET fObjNo=2 WHERE fUserType=12;"));
    ASSERT_TRUE(openDb());
    EXPECT_TRUE(db.getRecord(HXL_MAP, 2));
    // Neither the missing id 3 nor the row beyond the count becomes a record.
    EXPECT_EQ(db.getRecord(HXL_MAP, 3), nullptr);
    EXPECT_EQ(db.getRecord(HXL_MAP, 4), nullptr);
}

TEST_F(hxlDbTest, VersionNineFileIsUpgradedToTheCurrentColumns)
{
    // A file as the oldest readable version wrote it: twelve tables, their leading columns.
    const std::string v9 =
        "CREATE TABLE OB_HXLLib (fUserType INT, fDBType INT, fObjNo INT, fObjFreeNo INT, fTypeName "
        "VARCHAR(128));"
        "INSERT INTO OB_HXLLib VALUES (0, 0, 0, 0, NULL);"
        "INSERT INTO OB_HXLLib VALUES (1, 1, 1, 0, 'TypeD'); INSERT INTO OB_HXLLib VALUES (2, 2, 0, 0, "
        "'TagD');"
        "INSERT INTO OB_HXLLib VALUES (3, 2, 0, 0, 'FileD'); INSERT INTO OB_HXLLib VALUES (4, 3, 0, 0, "
        "'ValD');"
        "INSERT INTO OB_HXLLib VALUES (5, 4, 0, 0, 'NTag'); INSERT INTO OB_HXLLib VALUES (6, 4, 0, 0, "
        "'FTag');"
        "INSERT INTO OB_HXLLib VALUES (7, 5, 0, 0, 'Val'); INSERT INTO OB_HXLLib VALUES (8, 6, 0, 0, 'CP');"
        "INSERT INTO OB_HXLLib VALUES (9, 7, 1, 0, 'POI'); INSERT INTO OB_HXLLib VALUES (10, 8, 2, 0, 'WP');"
        "INSERT INTO OB_HXLLib VALUES (11, 9, 1, 0, 'Line'); INSERT INTO OB_HXLLib VALUES (12, 16, 1, 0, "
        "'Map');"
        "CREATE TABLE TypeD (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fIcon VARCHAR(256), "
        "fParentID INT, fValID INT);"
        "CREATE TABLE TagD (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fObjType INT);"
        "CREATE TABLE FileD (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fObjType INT);"
        "CREATE TABLE ValD (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fParentID INT, fObjType INT, "
        "fNextID INT, fPrevID INT);"
        "CREATE TABLE NTag (fID INT PRIMARY KEY, fZero INT, fStartType INT, fStartID INT, fEndType INT, "
        "fEndID INT);"
        "CREATE TABLE FTag (fID INT PRIMARY KEY, fZero INT, fStartType INT, fStartID INT, fEndType INT, "
        "fEndID INT);"
        "CREATE TABLE Val (fID INT PRIMARY KEY, fZero INT, fStartType INT, fStartID INT, fEndType INT, "
        "fEndID INT, "
        "fValue TEXT);"
        "CREATE TABLE CP (fID INT PRIMARY KEY, fZero INT, fParentID INT, fPosX INT, fPosY INT, fLongitude "
        "DOUBLE, "
        "fLatitude DOUBLE);"
        "CREATE TABLE POI (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(128), fTypeID INT, fMapID INT, "
        "fLongitude DOUBLE, fLatitude DOUBLE);"
        "CREATE TABLE WP (fID INT PRIMARY KEY, fZero INT, fParentID INT);"
        "INSERT INTO WP VALUES (1, 0, 1); INSERT INTO WP VALUES (2, 0, 1);"
        "CREATE TABLE Line (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256));"
        "INSERT INTO Line VALUES (1, 0, 'old');"
        "CREATE TABLE Map (fID INT PRIMARY KEY, fZero INT, fName VARCHAR(256), fFile VARCHAR(256), fParentID "
        "INT, "
        "fBeCal INT);"
        "INSERT INTO TypeD VALUES (1, 0, 'Place', 'p.png', 0, 0);"
        "INSERT INTO POI VALUES (1, 0, 'Gate', 1, 1, 5, 6);"
        "INSERT INTO Map VALUES (1, 0, 'GLOBAL', NULL, 0, 0);";
    // Row 0 of this file holds 0 in fDBType and not 9, and the file is still accepted, while an 8
    // there is refused.
    ASSERT_TRUE(sqlrows::exec(path, v9));
    ASSERT_TRUE(openDb());
    auto* poi = static_cast<hxlPOI_C*>(db.getRecord(HXL_POI, 1));
    ASSERT_TRUE(poi);
    EXPECT_STREQ(poi->getName(), L"Gate");
    // Old files already kept the pixel position in fLongitude, so the stored 5 becomes the x
    // position.
    EXPECT_EQ(poi->m_nPosX, 5);
    auto* type = static_cast<hxlType_C*>(db.getRecord(HXL_TYPED, 1));
    ASSERT_TRUE(type);
    // Types of older files become point-of-interest types.
    EXPECT_EQ(type->getKind(), 9);
    EXPECT_TRUE(db.getRecord(HXL_MAP, 1));
    // The file had two way points and a line; the upgrade drops them, whereas types, points of
    // interest and maps are kept.
    EXPECT_EQ(db.getRecord(HXL_WP, 1), nullptr);
    EXPECT_EQ(db.getRecord(HXL_LINE, 1), nullptr);
    // The old file had no table for GPS records, so this works only if the upgrade created it.
    EXPECT_EQ(db.createGpsLog(HXL_GPSLOG, 1, 2, 3.5, 0, 0, 0)->getId(), 1u);
    db.close();

    const auto summary = rows("SELECT fUserType, fDBType, fTypeName FROM OB_HXLLib;");
    // The old summary had 13 rows, for the file and twelve tables; the upgrade adds the seven
    // missing tables.
    ASSERT_EQ(summary.size(), 20u);
    EXPECT_EQ(summary[0][1], "16");
    for (int code = 1; code <= 19; ++code)
    {
        EXPECT_EQ(summary[code][0], std::to_string(code));
        EXPECT_EQ(summary[code][2], kTableNames[code - 1]);
    }
    const std::string fresh = testenv::makeTempDir("hxldbfresh") + "/p.poi";
    {
        hxlDb_C other;
        ASSERT_TRUE(other.open(hxlGetSchema(), plat::utf8ToWide(fresh).c_str(), nullptr));
    }
    // Compares names and order with a newly created file, so an upgraded table may not have its
    // columns in a different sequence.
    for (const char* table : kTableNames)
        EXPECT_EQ(sqlrows::columns(path, table), sqlrows::columns(fresh, table)) << table;
}

TEST_F(hxlDbTest, VersionFifteenFileOnlyGainsTheLastColumn)
{
    {
        hxlDb_C fresh;
        ASSERT_TRUE(fresh.open(hxlGetSchema(), wpath().c_str(), nullptr));
    }
    const auto before = sqlrows::columns(path, "WP");
    // Builds a version 15 file by taking away the column that the step to 16 adds.
    ASSERT_TRUE(sqlrows::exec(path, "ALTER TABLE WP DROP COLUMN fRPMSpeed;"
                                    "UPDATE OB_HXLLib SET fDBType=15 WHERE fUserType=0;"));
    ASSERT_TRUE(openDb());
    db.close();
    // Equal lists mean the column returned to its old place at the end and no other was added.
    EXPECT_EQ(sqlrows::columns(path, "WP"), before);
    EXPECT_EQ(rows("SELECT fDBType FROM OB_HXLLib WHERE fUserType=0;")[0][0], "16");
}

TEST(hxlRecordStore, ReusesIdsLastFreedFirstAndFindsDeletedRecords)
{
    hxlRecordStore_C store(7, HXL_WP, sizeof(hxlWayPoint_C));
    store.init(0);
    // Starts as true so that the first check proves allocRecord writes the flag even when the id
    // is new.
    bool reused = true;
    for (uint32_t id = 1; id <= 6; ++id)
    {
        hxlObject_C* r = store.allocRecord(&reused);
        ASSERT_TRUE(r);
        EXPECT_FALSE(reused);
        EXPECT_EQ(r->getId(), id);
        EXPECT_EQ(r->m_nDb, 7);
        EXPECT_EQ(r->getTableCode(), HXL_WP);
    }
    hxlObject_C* three = store.find(3);
    hxlObject_C* five = store.find(5);
    store.freeRecord(three);
    store.freeRecord(five);
    // With true the count leaves out the two freed records: 6 - 2 = 4. They can still be found by
    // id.
    EXPECT_EQ(store.count(true), 4u);
    EXPECT_EQ(store.find(3), three);
    EXPECT_EQ(store.find(0), nullptr);
    EXPECT_EQ(store.find(7), nullptr);
    // Reuse returns the very same record in memory, so an old pointer to a freed record may later
    // point at a new one with the same id.
    EXPECT_EQ(store.allocRecord(&reused), five);
    EXPECT_TRUE(reused);
    EXPECT_EQ(five->getId(), 5u);
    EXPECT_EQ(store.allocRecord(&reused), three);
    EXPECT_EQ(three->getId(), 3u);
    EXPECT_EQ(store.allocRecord(&reused)->getId(), 7u);
    EXPECT_FALSE(reused);
}

TEST(hxlRecordStore, ManyIdsAreAllFoundAndReusedWithTheirOwnIds)
{
    hxlRecordStore_C store(1, HXL_WP, sizeof(hxlWayPoint_C));
    store.init(0);
    for (int i = 0; i < 30000; ++i)
        ASSERT_TRUE(store.allocRecord(nullptr));
    // Checks each id after all allocations, so growth of the store must not have moved or
    // renumbered earlier records.
    for (uint32_t id = 1; id <= 30000; ++id)
        ASSERT_EQ(store.find(id)->getId(), id);
    // Two ids far apart are freed, 7 first, so 20487 has to come back first, each with its own
    // number.
    store.freeRecord(store.find(7));
    store.freeRecord(store.find(20487));
    EXPECT_EQ(store.allocRecord(nullptr)->getId(), 20487u);
    EXPECT_EQ(store.allocRecord(nullptr)->getId(), 7u);
    EXPECT_EQ(store.find(7)->getId(), 7u);
}

TEST(hxlDbRegistry, HandsOutHandlesOneTo254AndReusesTheLowestFree)
{
    hxlDbRegistry_C registry;
    // No database is opened: any non-null address will do, because the registry has to keep the
    // pointer without following it.
    auto* fake = reinterpret_cast<hxlDb_C*>(&registry);
    for (int h = 1; h <= 254; ++h)
        ASSERT_EQ(registry.registerDb(fake), h);
    // All 254 handles are taken, and 0 reports that none is left.
    EXPECT_EQ(registry.registerDb(fake), 0);
    registry.unregister(17);
    EXPECT_EQ(registry.lookup(17), nullptr);
    EXPECT_EQ(registry.registerDb(fake), 17);
    // Handles 0 and 255 are outside the range and must be ignored; the count stays at 254.
    registry.unregister(0);
    registry.unregister(255);
    EXPECT_EQ(registry.count(), 254);
    EXPECT_EQ(registry.lookup(255), nullptr);
    EXPECT_EQ(hxlGetDb(0), nullptr);
}
