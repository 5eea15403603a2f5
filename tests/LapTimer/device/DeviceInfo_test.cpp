/*
 * Checks the device record, its rule and schedule lists and the time window through three shared
 * helpers: one states what an unset record looks like, one fills a record, and one verifies that
 * same filling. The record tests chain these helpers around reset, copying and assignment, so a
 * value changed in the filler has to change in the verifier too. The list tests work on the lists
 * directly, feeding rule texts to the parser and adding schedules past their limits. The window
 * test pins a time zone first, because the expected file times depend on the local offset.
 */
#include "DeviceInfo.h"

#include "support/ZoneScope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
// Spells out the unset state field by field: -1 for most integers, 0xFF for the option bytes, and
// 0 or empty for the rest. It serves both a new record and one after reset, so it leaves out
// schedules.enabled, which reset does not touch.
void expectReset(const CDeviceInfo& d)
{
    const int notSetInts[] = {d.modelId,      d.comPort,          d.memoryUsedPercent, d.reserved3[0],
                              d.reserved3[1], d.reserved3[2],     d.memoryUsedBytes,   d.reserved4[0],
                              d.reserved4[1], d.reserved4[2],     d.reserved4[3],      d.logTimeExtra,
                              d.logSeconds,   d.logDistanceExtra, d.logMetres,         d.logSpeedExtra,
                              d.logSpeedKmh,  d.lowSpeedKmh,      d.highSpeedKmh,      d.logFormatMask,
                              d.recordSize,   d.flashId,          d.recordCount};
    // A failure prints the value but not the field, so the position in the array has to be found
    // by hand.
    for (int v : notSetInts)
        EXPECT_EQ(v, -1);
    // These three integers start at 0 instead of -1, which is why they stand apart from the array
    // above.
    EXPECT_EQ(d.reservedInt, 0);
    EXPECT_EQ(d.alarmSpeedKmh, 0);
    EXPECT_EQ(d.alarmSeconds, 0);
    for (const K2800Value_S& v : d.k2800Values)
    {
        EXPECT_EQ(v.value, 0.0);
        EXPECT_EQ(v.count, 0);
    }
    const uint8_t options[] = {
        d.loggingActive,    d.overwriteWhenFull, d.logsHeight,        d.logsSpeed,
        d.logsRecordReason, d.deviceNameRead,    d.speedDependentLog, d.vendor10Option8,
        d.reservedBytes[0], d.reservedBytes[1],  d.vibrationDetector, d.buzzer,
        d.buzzerExtra,      d.option5,           d.fiveHzLog,         d.option770,
        d.switchAtFiveHz,   d.speedAlarm,        d.k2800Option3,      d.k2800ValueSet[0],
        d.k2800ValueSet[1], d.k2800ValueSet[2],  d.k2800ValueSet[3]};
    for (uint8_t v : options)
        EXPECT_EQ(v, 0xFF);
    // This option is the exception among the option bytes: its unset value is 0 and not 0xFF.
    EXPECT_EQ(d.vendor10Option11, 0);
    // Lengths cannot be negative, so a sum of 0 proves that each of the five texts is empty.
    EXPECT_EQ(d.identText.length() + d.firmwareText.length() + d.loggerVersionText.length() +
                  d.deviceName.length() + d.modelName.length(),
              0);
    EXPECT_EQ(d.logRules.count(), 0);
    EXPECT_TRUE(d.logRules.rules().empty());
    EXPECT_EQ(d.schedules.datedCount(), 0);
    EXPECT_EQ(d.schedules.weeklyCount(), 0);
    EXPECT_EQ(d.agpsValidity.days, 0);
}

// A record with something in every kind of field.
void fill(CDeviceInfo& d)
{
    d.identText = "ident";
    d.modelId = 10;
    d.firmwareText = "1.0,2";
    d.modelName = L"NKV_671";
    d.deviceName = "bike";
    d.comPort = 7;
    d.reserved4[2] = 42;
    d.logSeconds = 5;
    d.buzzer = 1;
    d.vendor10Option11 = 1;
    d.k2800ValueSet[3] = 1;
    d.k2800Values[3] = {2.5, 9};
    d.logFormatMask = 0x3F;
    // Each parse call appends one rule, so the two calls give the count of 2 that expectFilled
    // demands, in this order.
    d.logRules.parse("T5D0S0A0");
    d.logRules.parse("A1L10H60LT30MT15HT5");
    d.logRules.rulesRead = 1;
    d.schedules.enabled = 1;
    // Three dated and 21 weekly entries fill both lists to their limits, so the copy tests run on
    // full lists.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(d.schedules.addDated(DevTime_S{1700000000 + i}, 60 + i));
    // The day bit cycles through 1, 2, 4 up to 64 and starts again at i = 7. Hour and duration
    // both carry i, so an entry that is lost or moved shows up in expectFilled.
    for (int i = 0; i < 21; ++i)
        EXPECT_TRUE(
            d.schedules.addWeekly(static_cast<uint8_t>(1 << (i % 7)), static_cast<uint8_t>(i), 30, i));
    d.agpsValidity.set(7, DevTime_S{1000}, DevTime_S{2000});
}

// Mirrors the values set by fill. A failing ASSERT leaves only this helper, so the calling test
// goes on after it.
void expectFilled(const CDeviceInfo& d)
{
    EXPECT_STREQ(d.identText.c_str(), "ident");
    EXPECT_EQ(d.modelId, 10);
    EXPECT_STREQ(d.firmwareText.c_str(), "1.0,2");
    EXPECT_STREQ(d.modelName.c_str(), L"NKV_671");
    EXPECT_STREQ(d.deviceName.c_str(), "bike");
    EXPECT_EQ(d.reserved4[2], 42);
    EXPECT_EQ(d.buzzer, 1);
    EXPECT_EQ(d.vendor10Option11, 1);
    EXPECT_EQ(d.k2800Values[3].value, 2.5);
    EXPECT_EQ(d.k2800Values[3].count, 9);
    // Has to stop here on a wrong count, because rules()[0] and rules()[1] are indexed below.
    ASSERT_EQ(d.logRules.count(), 2);
    EXPECT_EQ(d.logRules.rulesRead, 1);
    EXPECT_EQ(d.logRules.rules()[0].timeSeconds, 5);
    // The text said H60; speed limits are stored times ten, hence 600.
    EXPECT_EQ(d.logRules.rules()[1].highSpeed, 600);
    EXPECT_EQ(d.schedules.enabled, 1);
    ASSERT_EQ(d.schedules.datedCount(), 3);
    ASSERT_EQ(d.schedules.weeklyCount(), 21);
    int i = 0;
    for (const DatedSchedule_S& s : d.schedules.dated())
    {
        EXPECT_EQ(s.start.seconds, 1700000000 + i);
        EXPECT_EQ(s.duration, 60 + i);
        ++i;
    }
    i = 0;
    for (const WeeklySchedule_S& w : d.schedules.weekly())
    {
        EXPECT_EQ(w.hour, i);
        EXPECT_EQ(w.duration, i);
        ++i;
    }
    // The count alone could be right while the walk ends early, so the number of entries visited
    // is checked as well.
    EXPECT_EQ(i, 21);
    EXPECT_EQ(d.agpsValidity.days, 7);
    EXPECT_EQ(d.agpsValidity.end.seconds, 2000);
}


// Joins the two halves into one 64-bit count. The cast must come before the shift, since shifting
// a 32-bit value by 32 is undefined.
uint64_t ticks(const FILETIME& ft)
{
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
} // namespace

TEST(DeviceInfo, StartsAndResetsToNotSet)
{
    CDeviceInfo d;
    expectReset(d);
    fill(d);
    d.reset();
    expectReset(d);
    // The schedules keep whether they are in use.
    EXPECT_EQ(d.schedules.enabled, 1);
}

// The source is deleted before the copies are read, so a copy that still pointed into its storage
// would not pass unnoticed.
TEST(DeviceInfo, CopiesAreDeepAndIndependent)
{
    auto* original = new CDeviceInfo;
    fill(*original);
    CDeviceInfo copied(*original);
    CDeviceInfo assigned;
    // The target starts with contents of its own. If assignment appended instead of replacing,
    // expectFilled would find three rules instead of two.
    assigned.logRules.parse("T1");
    assigned.schedules.addDated(DevTime_S{1}, 1);
    assigned = *original;
    delete original;
    expectFilled(copied);
    expectFilled(assigned);
    // Emptying one copy must leave the other whole, which shows that the two copies do not share
    // lists either.
    copied.logRules.clear();
    copied.schedules.clear();
    expectFilled(assigned);
}

// An assignment that clears its target before reading the source would lose everything here. The
// lists are tried on their own as well, since they can be assigned without the record.
TEST(DeviceInfo, AssigningToItselfKeepsEverything)
{
    CDeviceInfo d;
    fill(d);
    CDeviceInfo& same = d;
    d = same;
    expectFilled(d);
    d.logRules = same.logRules;
    d.schedules = same.schedules;
    expectFilled(d);
}

TEST(LogRuleList, ParsesRuleTexts)
{
    struct Case
    {
        const char* text;
        // -1 marks a value the text did not set. The order must match the got array below.
        int values[8]; // T S D L H LT MT HT
        // Flags A, B and V in that order; 0 also stands for a flag that the text never mentions.
        int flags[3];
    };
    // L and H are stored times ten, so L10 gives 100. Letters that are no key are skipped without
    // ending the number: in S10M5 the M drops out and the digits join to 105. A run of seven
    // digits is still taken, one of eight is refused and leaves -1.
    const Case cases[] = {
        {"T5D0S0A0", {5, 0, 0, -1, -1, -1, -1, -1}, {0, 0, 0}},
        {"A1L10H60LT30MT15HT5", {-1, -1, -1, 100, 600, 30, 15, 5}, {1, 0, 0}},
        {"L10H60", {-1, -1, -1, 100, 600, -1, -1, -1}, {0, 0, 0}},
        {"LT30", {-1, -1, -1, -1, -1, 30, -1, -1}, {0, 0, 0}},
        {"A1B0V1", {-1, -1, -1, -1, -1, -1, -1, -1}, {1, 0, 1}},
        {"T5A", {5, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0}}, // A at the end: no flag
        {"S10M5", {-1, 105, -1, -1, -1, -1, -1, -1}, {0, 0, 0}},
        {"T1C2", {12, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0}},
        {"T1x,2Z3", {123, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0}},
        {"T1A15", {1, -1, -1, -1, -1, -1, -1, -1}, {1, 0, 0}}, // digits after a flag belong to nothing
        {"AX", {-1, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0}},
        {"42", {-1, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0}},
        {"H0", {-1, -1, -1, -1, 0, -1, -1, -1}, {0, 0, 0}},
        // Digit runs longer than any setting are refused, the values after them still read.
        {"T9999999S5", {9999999, 5, -1, -1, -1, -1, -1, -1}, {0, 0, 0}},
        {"T10000000S5", {-1, 5, -1, -1, -1, -1, -1, -1}, {0, 0, 0}},
        {"T99999999999999999999999S5", {-1, 5, -1, -1, -1, -1, -1, -1}, {0, 0, 0}},
        {"H9999999", {-1, -1, -1, -1, 99999990, -1, -1, -1}, {0, 0, 0}},
        {"L4294967296", {-1, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        CLogRuleList list;
        list.parse(c.text);
        // Any non-empty text makes exactly one rule, even 42, which sets nothing in it.
        ASSERT_EQ(list.count(), 1) << c.text;
        const LogRule_S* r = &list.rules().front();
        const int got[8] = {r->timeSeconds, r->speedKmh,     r->distanceMetres, r->lowSpeed,
                            r->highSpeed,   r->lowSpeedTime, r->midSpeedTime,   r->highSpeedTime};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(got[i], c.values[i]) << c.text << " value " << i;
        EXPECT_EQ(r->flagA, c.flags[0]) << c.text;
        EXPECT_EQ(r->flagB, c.flags[1]) << c.text;
        EXPECT_EQ(r->flagV, c.flags[2]) << c.text;
    }
}

// Null and empty text both add no rule, unlike a text without a known key. The second half shows
// which of the two list flags travels with assign and that clear resets both.
TEST(LogRuleList, EmptyTextAddsNothingAndRulesKeepTheirOrder)
{
    CLogRuleList list;
    list.parse("");
    list.parse(nullptr);
    EXPECT_EQ(list.count(), 0);
    list.parse("T1");
    list.parse("T2");
    list.parse("T3");
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.rules()[2].timeSeconds, 3);
    list.rulesRead = 1;
    list.spareFlag = 1;
    CLogRuleList copy;
    copy.assign(list);
    EXPECT_EQ(copy.rulesRead, 1);
    EXPECT_EQ(copy.spareFlag, 0); // never copied
    list.clear();
    EXPECT_EQ(list.rulesRead, 0);
    EXPECT_EQ(list.spareFlag, 0);
    // Clearing the source after the copy leaves the copy's three rules in place.
    EXPECT_EQ(copy.count(), 3);
}

TEST(DevScheduleList, RefusesEntriesBeyondTheLimits)
{
    CDevScheduleList s;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(s.addDated(DevTime_S{i}, i));
    // The fourth dated entry is refused by the return value. The 99 marks it, so the loop below
    // can tell if it got in after all.
    EXPECT_FALSE(s.addDated(DevTime_S{99}, 99));
    for (int i = 0; i < 21; ++i)
        EXPECT_TRUE(s.addWeekly(1, 1, 1, i));
    EXPECT_FALSE(s.addWeekly(1, 1, 1, 99));
    EXPECT_EQ(s.datedCount(), 3);
    EXPECT_EQ(s.weeklyCount(), 21);
    int n = 0;
    for (const DatedSchedule_S& d : s.dated())
    {
        EXPECT_NE(d.duration, 99);
        ++n;
    }
    EXPECT_EQ(n, 3);
    s.enabled = 1;
    // Clearing drops the entries but keeps the enabled flag, and it makes room again, as the last
    // addDated shows.
    s.clear();
    EXPECT_EQ(s.datedCount() + s.weeklyCount(), 0);
    EXPECT_EQ(s.enabled, 1);
    EXPECT_TRUE(s.addDated(DevTime_S{5}, 5));
}

TEST(AgpsWindow, ShowsLocalWallClockAsFileTime)
{
    // In this POSIX notation the number is what must be added to local time to reach UTC, so zones
    // east of it carry a minus sign.
    testenv::ZoneScope zone("XYZ-2"); // two hours east of UTC, no daylight saving
    AgpsWindow_S w;
    // Recognisable filler values: a refused conversion must return false and leave the caller's
    // FILETIME untouched.
    FILETIME ft{0xAAAA, 0xBBBB};
    EXPECT_FALSE(w.startAsFileTime(ft));
    EXPECT_FALSE(w.endAsFileTime(ft));
    EXPECT_EQ(ft.dwLowDateTime, 0xAAAAu);
    EXPECT_EQ(ft.dwHighDateTime, 0xBBBBu);
    DevTime_S t;
    EXPECT_FALSE(w.endTime(t));

    // 2024-03-01 10:00:00 UTC reads 12:00 local; the FILETIME holds 12:00 as it reads.
    const int64_t utc = 1709287200;
    w.set(7, DevTime_S{utc}, DevTime_S{utc + 7 * 86400});
    ASSERT_TRUE(w.startAsFileTime(ft));
    // The 100-nanosecond ticks between 1601, where FILETIME starts counting, and 1970.
    const uint64_t epoch1970 = 116444736000000000ULL;
    // The added 7200 seconds are the zone's two hours; without them the file time would read
    // 10:00.
    EXPECT_EQ(ticks(ft), epoch1970 + static_cast<uint64_t>(utc + 7200) * 10000000ULL);
    ASSERT_TRUE(w.endAsFileTime(ft));
    EXPECT_EQ(ticks(ft), epoch1970 + static_cast<uint64_t>(utc + 7 * 86400 + 7200) * 10000000ULL);
    // Unlike the FILETIME getters, this one returns the plain UTC seconds with no zone offset
    // added.
    ASSERT_TRUE(w.endTime(t));
    EXPECT_EQ(t.seconds, utc + 7 * 86400);

    DevTime_S local;
    // The opposite direction: 12:00 on the local clock must lead back to 10:00 UTC.
    ASSERT_TRUE(DevTime_S::fromLocal(2024, 3, 1, 12, 0, 0, local));
    EXPECT_EQ(local.seconds, utc);

    w.clear();
    EXPECT_FALSE(w.startAsFileTime(ft));
    EXPECT_EQ(w.start.seconds, utc); // the times stay
}
