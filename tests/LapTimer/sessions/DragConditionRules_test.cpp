// The drag condition rules on a real condition store and real session files.

#include "DragConditionRules.h"

#include "ConditionDb.h"
#include "LapTimer/reports/ReportFixture.h"

#include <gtest/gtest.h>

namespace
{
// The condition store is a single shared instance, so SetUp points it at a temp folder of its own;
// the row counts compared below then do not depend on other tests.
class DragConditionRulesTest : public reportfix::Workspace
{
protected:
    void SetUp() override
    {
        reportfix::Workspace::SetUp();
        db()->reRoot(CString(plat::utf8ToWide(testenv::makeTempDir("env"))));
    }
    static CConditionDb* db() { return CConditionDb::getInstance(); }
};
} // namespace

TEST_F(DragConditionRulesTest, CreationChecksAndNames)
{
    // A textId of 0 marks accepted input. Otherwise the name stays empty, and value holds the
    // limit that was broken, or 0 where the fault is not a single limit.
    struct Case
    {
        int kind, a, b, unit;
        const wchar_t* name;
        int textId, value;
    };
    // Kind 0 is a speed range: a gap of 5 is refused, one of 10 passes, and a falling range such
    // as 100-0 is allowed. Kind 1 is a distance, where 5 is answered with the lower limit 10 and
    // 10000 with the upper limit 9999. Kind 2 goes up from 0 and back, and 991 and 9 are answered
    // with 990 and 10.
    const Case cases[] = {
        {0, 100, 105, 0, L"", 1015, 0},     {0, 100, 110, 0, L"100-110 km/h", 0, 0},
        {0, 1000, 100, 0, L"", 1025, 990},  {0, 0, 990, 0, L"0-990 km/h", 0, 0},
        {0, 100, 0, 1, L"100-0 mph", 0, 0}, {1, 5, 0, 0, L"", 1024, 10},
        {1, 10000, 0, 0, L"", 1025, 9999},  {1, 9999, 0, 1, L"9999 ft", 0, 0},
        {2, 60, 0, 1, L"0-60-0 mph", 0, 0}, {2, 991, 0, 0, L"", 1025, 990},
        {2, 9, 0, 0, L"", 1024, 10},
    };
    for (const Case& c : cases)
    {
        CString name;
        ConditionInputError_S error;
        EXPECT_EQ(c.textId == 0, makeConditionName(c.kind, c.a, c.b, c.unit, name, error)) << c.a;
        EXPECT_EQ(CString(c.name), name) << c.a;
        EXPECT_EQ(c.textId, error.textId) << c.a;
        EXPECT_EQ(c.value, error.value) << c.a;
    }

    // Stored through the name: feet become metres, mph km/h; an existing name stays as it is.
    ASSERT_TRUE(addConditionNamed(L"9999 ft"));
    Condition_S c;
    ASSERT_TRUE(db()->queryConditionByName(L"9999 ft", &c));
    // 9999 ft / 3.2808399 is about 3047.7 m.
    EXPECT_NEAR(3047.7, c.v2, 0.05);
    EXPECT_EQ(1, c.type);
    ASSERT_TRUE(addConditionNamed(L"0-60-0 mph"));
    ASSERT_TRUE(db()->queryConditionByName(L"0-60-0 mph", &c));
    EXPECT_EQ(2, c.type);
    EXPECT_EQ(1, c.unit);
    EXPECT_NEAR(96.56, c.v2, 0.01);
    const int rows = db()->countConditions();
    ASSERT_TRUE(addConditionNamed(L"0-60-0 mph"));
    EXPECT_EQ(rows, db()->countConditions());
}

TEST_F(DragConditionRulesTest, UserDefinedConditions)
{
    Condition_S preset;
    ASSERT_TRUE(db()->queryConditionByName(L"1/4 mile (1320 ft)", &preset));
    const int rows = db()->countConditions();
    // 1320 with unit 1 leads to the name of the preset quarter mile, so its id comes back and no
    // row is added.
    EXPECT_EQ(preset.id, defineUserCondition(true, L"1320", L"", L"", 1));
    EXPECT_EQ(rows, db()->countConditions());

    // Noted before the call because the store may already hold this name; the final count allows
    // for one new row only if it did not.
    const bool existed = db()->existsConditionName(L"0-100 mph");
    const int id = defineUserCondition(false, L"", L"0", L"100", 1);
    ASSERT_GT(id, 0);
    Condition_S c;
    ASSERT_TRUE(db()->queryConditionByName(L"0-100 mph", &c));
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(0.0, c.v1);
    EXPECT_NEAR(160.93, c.v2, 0.01);

    // An equal pair, a falling pair and a zero distance each return 0 and store nothing.
    EXPECT_EQ(0, defineUserCondition(false, L"", L"60", L"60", 0));
    EXPECT_EQ(0, defineUserCondition(false, L"", L"60", L"0", 0));
    EXPECT_EQ(0, defineUserCondition(true, L"0", L"", L"", 0));
    EXPECT_EQ(rows + (existed ? 0 : 1), db()->countConditions());
}

TEST_F(DragConditionRulesTest, ChosenConditionsMakeADragSession)
{
    const int id = reportfix::addRow(L"Ring", L"Me", 0, 0);
    reportfix::select(id);
    Condition_S chosen[2];
    chosen[0].type = 0;
    chosen[0].unit = 0;
    chosen[0].name = L"0-130 km/h";
    chosen[0].v2 = 130;
    chosen[1].type = 0;
    chosen[1].name = L"0-60 km/h";
    chosen[1].v2 = 60;
    std::vector<int> reanalysed;
    // The callback receives the id of the selected session, once for both conditions. The session
    // takes its name from the first condition, and the analysis file keeps the order of the array.
    ASSERT_TRUE(applyChosenConditions(0, chosen, 2, [&](int s) { reanalysed.push_back(s); }));
    EXPECT_EQ((std::vector<int>{id}), reanalysed);
    EXPECT_TRUE(db()->existsConditionName(L"0-130 km/h"));

    SessList_S row;
    CSessListDb::getInstance()->querySessionById(id, &row);
    EXPECT_EQ(RACE_DRAG, row.raceType);
    EXPECT_EQ(1, row.dragType); // speed range -> 1
    EXPECT_EQ(CString(L"0-130 km/h"), row.sName);
    CSessAnaDb store(id, 0);
    ASSERT_EQ(2, store.countConditions());
    DragCondition_S stored[2];
    store.queryConditions(stored, 2);
    EXPECT_STREQ("0-60 km/h", stored[1].name);
    EXPECT_EQ(60.0, stored[1].v2);

    // Kinds 0 and 1 swap their numbers on the way to a drag type, 2 and 3 keep theirs, and the
    // others tried become 255.
    const std::pair<int, int> kinds[] = {{0, 1}, {1, 0}, {2, 2}, {3, 3}, {4, 255}, {-1, 255}, {255, 255}};
    for (const auto& [kind, dragType] : kinds)
        EXPECT_EQ(dragType, dragTypeOfConditionKind(kind)) << "kind " << kind;
    EXPECT_FALSE(applyChosenConditions(0, chosen, 0, nullptr));
}
