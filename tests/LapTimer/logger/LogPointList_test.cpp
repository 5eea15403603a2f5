/*
 * Checks how a point list filters, stores and reads back points, and how a single point keeps its
 * type, flag and texts. A list built with true compares validity, position and time with limits
 * before storing. One built with false takes what it is given, so the growth tests can use small
 * times as index labels. Reading back by index after the adds also shows that growing the room
 * kept the earlier points intact.
 */
#include "LogPointList.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{
LogPoint_S goodPoint(int64_t time)
{
    LogPoint_S p;
    p.valid = 1;
    p.lat = 45.0;
    p.lon = 7.0;
    p.time = time;
    return p;
}

TEST(LogPointListTest, FilteredListKeepsOnlyPlausiblePoints)
{
    CLogPointList list(true);
    const int64_t start = list.getWindowStart();
    const int64_t now = std::time(nullptr);
    std::tm tm = {};
    // tm_year counts from 1900, so 100 with month 0 and day 1 is local midnight on 1 January 2000;
    // the -1 below lets mktime work out daylight saving itself.
    tm.tm_year = 100;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    EXPECT_EQ(start, static_cast<int64_t>(std::mktime(&tm)));
    // 864000 is ten days in seconds. The slack of five covers the clock moving on between building
    // the list and reading now.
    EXPECT_GE(list.getWindowEnd(), now + 864000 - 5);
    EXPECT_LE(list.getWindowEnd(), now + 864000 + 5);

    // The time limits are exclusive and the position limits inclusive: start is dropped and start
    // + 1 kept, yet latitude 90 and longitude -180 pass.
    struct Case
    {
        const char* what;
        int valid;
        double lat, lon;
        int64_t time;
        bool kept;
    } cases[] = {
        {"ordinary", 1, 45.0, 7.0, now, true},
        {"no fix", 0, 45.0, 7.0, now, false},
        {"lat 90.0001", 1, 90.0001, 7.0, now, false},
        {"lon -180.5", 1, 45.0, -180.5, now, false},
        {"lat 90 exactly", 1, 90.0, 7.0, now, true},
        {"lon -180 exactly", 1, -90.0, -180.0, now, true},
        {"at the window start", 1, 45.0, 7.0, start, false},
        {"just after the start", 1, 45.0, 7.0, start + 1, true},
        {"0xFFFFFFFF", 1, 45.0, 7.0, 4294967295LL, false},
        {"ten days ahead", 1, 45.0, 7.0, list.getWindowEnd(), false},
        {"just before the end", 1, 45.0, 7.0, list.getWindowEnd() - 1, true},
    };
    int expected = 0;
    for (const auto& c : cases)
    {
        LogPoint_S p = goodPoint(c.time);
        p.valid = c.valid;
        p.lat = c.lat;
        p.lon = c.lon;
        list.add(p, false, false, false);
        expected += c.kept ? 1 : 0;
        // Checked after each add, because a total at the end would let a point wrongly kept cancel
        // out one wrongly dropped.
        EXPECT_EQ(list.getCount(), expected) << c.what;
    }
}

TEST(LogPointListTest, UnfilteredListKeepsEverythingAndGrows)
{
    CLogPointList list(false);
    EXPECT_EQ(list.getWindowEnd(), 0);
    LogPoint_S bad; // no fix, zero time, zero position
    list.add(bad, false, false, false);
    EXPECT_EQ(list.getCount(), 1);

    // The empty point holds index 0, so goodPoint(i) lands at index i, and 1 + 8191 points fill
    // the first 8192 places exactly. The next add has to double the room.
    for (int i = 1; i < 8192; ++i)
    {
        LogPoint_S p = goodPoint(i);
        p.ms = static_cast<int16_t>(i % 1000);
        list.addFiltered(p);
    }
    EXPECT_EQ(list.getCapacity(), 8192);
    list.addFiltered(goodPoint(99999));
    EXPECT_EQ(list.getCount(), 8193);
    EXPECT_EQ(list.getCapacity(), 16384);
    for (int i = 1; i < 8192; ++i)
    {
        ASSERT_EQ(list.at(i).time, i);
        ASSERT_EQ(list.at(i).ms, i % 1000);
    }
    EXPECT_EQ(list.at(8192).time, 99999);
    // Out of range gives the first point.
    EXPECT_EQ(&list.at(8193), &list.at(0));
    EXPECT_EQ(&list.at(-1), &list.at(0));
    list.clear();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.at(0).time, 0);
}

TEST(LogPointListTest, RoomDoublesAndKeepsEveryPoint)
{
    CLogPointList list(false);
    EXPECT_EQ(list.at(0).time, 0); // an empty list reads as an empty point
    EXPECT_EQ(list.at(0).name, nullptr);
    // 70000 lies between 65536 and 131072, so the fourth doubling happens during the run.
    constexpr int kPoints = 70000;
    for (int i = 0; i < kPoints; ++i)
    {
        LogPoint_S p = goodPoint(1000 + i);
        // The remainder keeps the value inside int16_t, whose limit is 32767.
        p.gx = static_cast<int16_t>(i % 30000);
        list.addFiltered(p);
    }
    EXPECT_EQ(list.getCount(), kPoints);
    EXPECT_EQ(list.getCapacity(), 131072); // 8192 doubled four times
    for (int i = 0; i < kPoints; ++i)
    {
        ASSERT_EQ(list.at(i).time, 1000 + i);
        ASSERT_EQ(list.at(i).gx, i % 30000);
    }
}

TEST(LogPointListTest, MarksFlagsAndTexts)
{
    CLogPointList list(false);
    const LogPoint_S p = goodPoint(100);
    // The last three arguments set the mark, the second mark and the flag, in that order. The flag
    // does not depend on the type, as the third point shows.
    list.add(p, true, false, false);
    list.add(p, true, true, true);
    list.add(p, false, false, true);
    EXPECT_EQ(list.at(0).type, LogPoint_S::TYPE_MARKED);
    EXPECT_EQ(list.at(1).type, LogPoint_S::TYPE_SECOND_MARK); // mark2 wins
    EXPECT_EQ(list.at(1).flag, 1);
    EXPECT_EQ(list.at(2).type, LogPoint_S::TYPE_POINT);
    EXPECT_EQ(list.at(2).flag, 1);

    LogPoint_S a;
    a.setName(L"Pit entry");
    a.setName(nullptr); // no change
    LogPoint_S b;
    // The temporary string has its own buffer, gone after this statement, so the equal pointers
    // below cannot come from the caller's memory.
    b.setName(std::wstring(L"Pit entry").c_str());
    EXPECT_STREQ(a.name, L"Pit entry");
    EXPECT_EQ(a.name, b.name); // one interned copy
    LogPoint_S c;
    c.assign(a);
    c.assign(c);
    EXPECT_EQ(c.name, a.name);

    LogPoint_S w;
    w.initWayPoint(L"WP1", 1.5, 2.5, 100.0f, 7, 1234, L"note");
    EXPECT_EQ(w.type, LogPoint_S::TYPE_SECOND_MARK);
    EXPECT_EQ(w.extra, 7);
    EXPECT_STREQ(w.text3, L"note");
    w.initFlagText2(L"second", 0);
    EXPECT_EQ(w.flag, 1);
    EXPECT_STREQ(w.text2, L"second");
    // Reusing w shows that a null name clears WP1 here, whereas setName(nullptr) keeps the old
    // name.
    w.initTrackPoint(55, 1.0, 2.0, 3.0f, 4.0f, true, nullptr, nullptr);
    EXPECT_EQ(w.type, LogPoint_S::TYPE_MARKED);
    EXPECT_FLOAT_EQ(w.speed, 4.0f);
    EXPECT_EQ(w.name, nullptr);
}
} // namespace
