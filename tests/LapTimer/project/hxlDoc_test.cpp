/*
 * These tests open a document on a database file in a fresh temporary directory and check its
 * state, its global map and its listing calls. One test closes and reopens the same file to show
 * that the global map is reused, reading the rows by SQL in between. The others cover list filters
 * and the states left by failed opens.
 */
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlMap.h"
#include "hxlPOI.h"

#include "utList.h"
#include "zqGeoBox.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"

#include "LapTimer/project/SqlRows.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"
#include "zqString.h"

#include <gtest/gtest.h>

TEST(hxlDoc, OpenCreatesOneGlobalMapAndFindsItAgain)
{
    const std::string path = testenv::makeTempDir("hxldoc") + "/obuser.poi";
    const std::wstring wpath = plat::utf8ToWide(path);
    // Declared outside the inner blocks so that it outlives both documents, which are given its
    // address.
    zqString_C log;
    {
        hxlDoc_C doc(&log);
        EXPECT_FALSE(doc.isOpen());
        EXPECT_FALSE(doc.checkRecord(1));
        ASSERT_TRUE(doc.openDb(wpath.c_str()));
        EXPECT_TRUE(doc.isOpen());
        ASSERT_TRUE(doc.getGlobalMap());
        EXPECT_STREQ(doc.getGlobalMap()->getName(), L"GLOBAL");
        EXPECT_TRUE(doc.getGlobalMap()->isGlobal());
        // The record check is kept for its callers and answers no.
        EXPECT_FALSE(doc.checkRecord(0));
        EXPECT_FALSE(doc.checkRecord(1));
    }
    // The destructor committed the map.
    EXPECT_EQ(sqlrows::query(path, "SELECT fID, fName, fMapGlobal FROM Map;"),
              (sqlrows::Rows{{"1", "GLOBAL", "1"}}));
    {
        hxlDoc_C doc(&log);
        ASSERT_TRUE(doc.openDb(wpath.c_str()));
        EXPECT_EQ(doc.getGlobalMap()->getId(), 1u);
    }
    // The id check alone would miss a second map added on reopening; the row count catches it.
    EXPECT_EQ(sqlrows::query(path, "SELECT COUNT(*) FROM Map;")[0][0], "1");
}

TEST(hxlDoc, ListsLinesAndPointsOfInterest)
{
    const std::string path = testenv::makeTempDir("hxldoc") + "/obuser.poi";
    zqString_C log;
    hxlDoc_C doc(&log);
    ASSERT_TRUE(doc.openDb(plat::utf8ToWide(path).c_str()));
    hxlDb_C* db = doc.getDb();
    hxlMap_C* image = db->createMap(HXL_MAP, L"image", L"a.png", nullptr, 0);
    // The two lines differ in name and in the last argument, 1 against 0. Listing with true counts
    // both, with false only one.
    db->createLine(HXL_LINE, L"All laps", nullptr, nullptr, nullptr, nullptr, 1);
    db->createLine(HXL_LINE, L"Lap 1", nullptr, nullptr, nullptr, nullptr, 0);
    utList_C list;
    EXPECT_EQ(doc.listLines(list, nullptr, true), 2);
    // The list is reused, so it is emptied between calls to keep earlier results out of the next
    // one.
    list.removeAll();
    EXPECT_EQ(doc.listLines(list, nullptr, false), 1);
    list.removeAll();
    // Name matching ignores case, and "All laps" does not contain the pattern.
    EXPECT_EQ(doc.listLines(list, L"lap 1", true), 1);
    list.removeAll();

    // This point sits exactly on the upper right corner of the box below and belongs to the image,
    // while the other two belong to the global map.
    db->createPOI(HXL_POI, L"corner", {0, 0}, {9.0, 47.0, 0}, nullptr, image, 0);
    db->createPOI(HXL_POI, L"inside", {0, 0}, {8.5, 46.5, 0}, nullptr, doc.getGlobalMap(), 0);
    db->createPOI(HXL_POI, L"outside", {0, 0}, {9.5, 46.5, 0}, nullptr, doc.getGlobalMap(), 0);
    zqGeoBox_C box;
    box.setRange(8.0, 46.0, 9.0, 47.0);
    // A null map and a box without a range set no limits, so all three points count.
    EXPECT_EQ(doc.listPOIs(list, nullptr, zqGeoBox_C()), 3);
    list.removeAll();
    // A point exactly on the border is kept.
    EXPECT_EQ(doc.listPOIs(list, nullptr, box), 2);
    list.removeAll();
    // Both filters apply together: the map drops the corner point and the box drops the one at
    // 9.5, leaving one.
    EXPECT_EQ(doc.listPOIs(list, doc.getGlobalMap(), box), 1);

    hxlDoc_C closed(&log);
    EXPECT_EQ(closed.listLines(list, nullptr, true), 0);
    EXPECT_EQ(closed.listPOIs(list, nullptr, box), 0);
}

TEST(hxlDoc, FailedOpenLeavesStateFailed)
{
    zqString_C log;
    hxlDoc_C doc(&log);
    // A null path is refused without marking the document as failed, so this check has to come
    // before the real failure.
    EXPECT_FALSE(doc.openDb(nullptr));
    EXPECT_EQ(doc.getState(), hxlDoc_C::stateNone);
    // Only the temporary directory is created, not the "missing" folder under it, so the database
    // file cannot be made there.
    const std::wstring bad = plat::utf8ToWide(testenv::makeTempDir("hxldoc") + "/missing/obuser.poi");
    EXPECT_FALSE(doc.openDb(bad.c_str()));
    EXPECT_EQ(doc.getState(), hxlDoc_C::stateFailed);
    EXPECT_FALSE(doc.isOpen());
    // The store object still exists after a failed open and can be asked for its state.
    EXPECT_FALSE(doc.getDb()->isOpen());
}
