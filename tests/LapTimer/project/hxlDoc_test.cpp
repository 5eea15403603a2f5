#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlMap.h"

#include "LapTimer/project/SqlRows.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"
#include "zqString.h"

#include <gtest/gtest.h>

TEST(hxlDoc, OpenCreatesOneGlobalMapAndFindsItAgain)
{
    const std::string path = testenv::makeTempDir("hxldoc") + "/obuser.poi";
    const std::wstring wpath = plat::utf8ToWide(path);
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
    EXPECT_EQ(sqlrows::query(path, "SELECT COUNT(*) FROM Map;")[0][0], "1");
}

TEST(hxlDoc, FailedOpenLeavesStateFailed)
{
    zqString_C log;
    hxlDoc_C doc(&log);
    EXPECT_FALSE(doc.openDb(nullptr));
    EXPECT_EQ(doc.getState(), hxlDoc_C::stateNone);
    const std::wstring bad = plat::utf8ToWide(testenv::makeTempDir("hxldoc") + "/missing/obuser.poi");
    EXPECT_FALSE(doc.openDb(bad.c_str()));
    EXPECT_EQ(doc.getState(), hxlDoc_C::stateFailed);
    EXPECT_FALSE(doc.isOpen());
    EXPECT_FALSE(doc.getDb()->isOpen());
}
