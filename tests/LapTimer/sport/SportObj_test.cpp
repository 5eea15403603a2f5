/*
 * Checks how the sport module's time ranges split into clock and calendar parts, and how an object
 * backed by a point in the hxl index stores its field texts. The time tests are plain arithmetic
 * and need no database. The object tests create a point in the fixture's index, wrap it in a small
 * test class that registers itself, and then follow it through writing, unregistering and the
 * reuse of its id. The last test closes the project first and does without the fixture.
 */
#include "SportObj.h"
#include "SportValueObj.h"

#include "LapTimer/sport/SportFixture.h"
#include "hxlDb.h"
#include "hxlPOI.h"
#include "hxlProp.h"
#include "hxlStyle.h"

#include <gtest/gtest.h>

#include <cmath>

using sporttest::fileTime;

TEST(SportTime, DurationsSplitAndHoursCountWholeSeconds)
{
    struct Case
    {
        int64_t count;
        int h, m, s, ms;
    };
    // Counts are in units of 100 ns, so 10000 make a millisecond. The 49999 left after the first
    // case's hour is 4.9999 ms and becomes 5; 4999 is 0.4999 ms and becomes 0, while 5000 is
    // exactly half and becomes 1. The last case shows that hours run past 24 instead of wrapping
    // into days.
    const Case cases[] = {
        {36000049999LL, 1, 0, 0, 5}, // 5.0 ms rounds half up
        {4999, 0, 0, 0, 0},
        {5000, 0, 0, 0, 1},
        {(3600LL * 25 + 61) * 10000000 + 9990000, 25, 1, 1, 999},
    };
    for (const Case& c : cases)
    {
        // Starting at -1 makes an output that is never written fail even where 0 is expected.
        int h = -1, m = -1, s = -1, ms = -1;
        splitDuration(c.count, &h, &m, &s, &ms);
        EXPECT_EQ(h, c.h) << c.count;
        EXPECT_EQ(m, c.m) << c.count;
        EXPECT_EQ(s, c.s) << c.count;
        EXPECT_EQ(ms, c.ms) << c.count;
    }
    EXPECT_DOUBLE_EQ((TimeRange_S{0, 5400LL * 10000000}.getDurationHours()), 1.5);
    // 0.9 s is cut to 0 whole seconds before the division, so the result is exactly 0.
    EXPECT_DOUBLE_EQ((TimeRange_S{0, 9000000}.getDurationHours()), 0.0);
    EXPECT_EQ((TimeRange_S{100, 350}.getDuration()), 250);
}

TEST(SportTime, StartPartsShiftByBiasAndDaylight)
{
    // 2023-03-04 23:30:00 UTC
    const TimeRange_S range{fileTime(1677972600), 0};
    int y, mo, d, h, mi, s;
    // The bias is in minutes and is subtracted from UTC: -60 turns 23:30 into 00:30 of the next
    // day, and the daylight flag below adds one more hour.
    range.getStartParts(-60, false, &y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{2023, 3, 5, 0, 30, 0}));
    range.getStartParts(-60, true, &y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ((std::vector<int>{d, h, mi}), (std::vector<int>{5, 1, 30}));
    // A positive bias lies west of UTC: 23:30 less 300 minutes is 18:30 on the same day.
    range.getStartParts(300, false, &y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ((std::vector<int>{d, h, mi}), (std::vector<int>{4, 18, 30}));
}

namespace
{
struct TestValueObj : CSportValueObj
{
    // Registering on construction is what lets findValueObjById return the object in the tests
    // below.
    TestValueObj(hxlPOI_C* poi) : CSportValueObj(L"LapPointTypeName", poi) { registerObject(); }
    int getTypeId() const override { return SPORT_LAP_POINT; }
};
} // namespace

struct SportValueObjTest : sporttest::SportTest
{
    hxlPOI_C* newPOI()
    {
        hxlType_C* type = getHxlLib().findOrCreateType(hxlLib_C::kindPOI, L"LapPointTypeName");
        return hxlCreatePOI(m_index, L"gate", type, zqIntPoint_C(0, 0), zqGeoPoint_C(8, 47, 0), nullptr,
                            false);
    }
};

TEST_F(SportValueObjTest, FieldPairsReadAsWrittenAndTolerateShortTexts)
{
    hxlPOI_C* poi = newPOI();
    ASSERT_TRUE(poi);
    TestValueObj obj(poi);

    double a = -7, b = -7;
    obj.getFieldPair(L"Pos", a, b); // empty: untouched
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, -7);

    struct Case
    {
        const wchar_t* text;
        double a, b;
    };
    // A lone number fills the second value, and a part that is no number reads as 0. Since a and b
    // keep the previous case's results, the 0 for "11.456" has to overwrite 48.123 to pass.
    for (const Case& c : {Case{L"48.123 11.456", 48.123, 11.456}, Case{L"11.456", 0, 11.456},
                          Case{L"x 2", 0, 2}, Case{L"3.5 y", 3.5, 0}})
    {
        obj.setFieldText(L"Pos", c.text);
        obj.getFieldPair(L"Pos", a, b);
        EXPECT_DOUBLE_EQ(a, c.a) << c.text;
        EXPECT_DOUBLE_EQ(b, c.b) << c.text;
    }

    obj.setFieldPair(L"Pos", 48.125, -11.5);
    // Both numbers are exact in binary, so the fifteen decimals carry no rounding noise.
    EXPECT_EQ(obj.getFieldText(L"Pos"), L"48.125000000000000 -11.500000000000000");
    obj.getFieldPair(L"Pos", a, b);
    EXPECT_DOUBLE_EQ(a, 48.125);
    EXPECT_DOUBLE_EQ(b, -11.5);
}

TEST_F(SportValueObjTest, UnregisterLeavesTheMapAndDeletesThePOIWithItsValues)
{
    hxlPOI_C* poi = newPOI();
    ASSERT_TRUE(poi);
    const int id = static_cast<int>(poi->getId());
    TestValueObj obj(poi);
    obj.setFieldText(L"LapPointFieldLapType", L"2");
    ASSERT_EQ(findValueObjById(id), &obj);

    // Fetched before unregistering, so the definition can still be asked directly whether it holds
    // a value for the deleted point.
    hxlValueDef_C* def = obj.getFieldDef(L"LapPointFieldLapType");
    obj.unregister();
    EXPECT_EQ(findValueObjById(id), nullptr);
    EXPECT_TRUE(poi->isDeleted());
    EXPECT_EQ(def->findValueOfPOI(poi), nullptr);
    EXPECT_EQ(findValueObjById(12345), nullptr);
}

// The store hands a removed point's id to the next point: that point, and a reopened store,
// must show nothing of the removed one (its style, properties, values).
TEST_F(SportValueObjTest, PointTakingAnUnregisteredIdInheritsNothing)
{
    hxlPOI_C* poi = newPOI();
    ASSERT_TRUE(poi);
    const uint32_t id = poi->getId();
    hxlDb_C* db = m_index->getDb();
    auto obj = std::make_unique<TestValueObj>(poi);
    obj->setFieldText(L"LapPointFieldLapType", L"2");
    hxlGetOwnStyle(m_index, poi)->setIconName(L"gate.png");
    ASSERT_TRUE(db->createPropInt(HXL_PROPINT, poi, L"t1", 7, 0));
    obj->unregister();

    hxlPOI_C* next = newPOI();
    ASSERT_TRUE(next);
    // Without the same id the checks below would pass without testing any inheritance, so the test
    // stops here if the store hands out another one.
    ASSERT_EQ(next->getId(), id);
    EXPECT_EQ(hxlFindStyle(next), nullptr);
    EXPECT_EQ(db->findPropertyByScan(HXL_PROPINT, next, L"t1"), nullptr);
    TestValueObj successor(next);
    EXPECT_EQ(successor.getFieldText(L"LapPointFieldLapType"), L"");
    EXPECT_EQ(findValueObjById(static_cast<int>(id)), &successor);

    // The copy is opened from the index folder, so changes still in memory must be written out
    // first.
    ASSERT_TRUE(db->flush());
    auto copy = sporttest::openedCopy(sporttest::indexFolder());
    ASSERT_TRUE(copy->getDoc());
    hxlDb_C* stored = copy->getDoc()->getDb();
    auto* again = static_cast<hxlPOI_C*>(stored->getRecord(HXL_POI, id));
    ASSERT_TRUE(again && !again->isDeleted());
    EXPECT_EQ(hxlFindStyle(again), nullptr);
    EXPECT_EQ(stored->findPropertyByScan(HXL_PROPINT, again, L"t1"), nullptr);
    // The removed point held the only value written, so the stored database must have no value
    // record at all.
    EXPECT_EQ(stored->firstRecord(HXL_VAL), nullptr);
    successor.unregister();
}

TEST(SportValueObjNoProject, FieldsReadEmptyAndWritesAreDropped)
{
    // With no project open and a null point there is nowhere to keep a field, so the write must
    // vanish quietly and the read give an empty text.
    getHxlLib().CloseActiveProject(true);
    TestValueObj obj(nullptr);
    obj.setFieldText(L"Any", L"1");
    EXPECT_EQ(obj.getFieldText(L"Any"), L"");
    EXPECT_EQ(obj.getValueType(), nullptr);
}
