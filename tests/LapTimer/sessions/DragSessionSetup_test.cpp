/*
 * Feeds drag headers of three device models to the set-up and checks the three places it writes
 * to: the condition store, the session's analysis file and the session row. A header's kind, range
 * and unit give a condition name; the store's condition of that name is used, or added if there is
 * none, and its values go into the analysis file. The row receives a name, a unit and a drag type.
 * The models differ in how they hold numbers and units, so each has its own table of cases, while
 * the helpers that write headers and compare results are shared.
 */
#include "DragSessionSetup.h"

#include "ConditionDb.h"
#include "DeviceFixtures.h"
#include "SessAnaDb.h"
#include "StorePath.h"
#include "UnitSetting.h"

#include <filesystem>

using namespace sessionstest;
using testenv::LeBytes;

namespace
{
// v1 and v2 are km/h for speeds and metres for distances whatever the unit; unit 1 only marks mph
// or feet. So "0-62 mph" can stand beside a v2 of 100.
struct Expected
{
    std::string name;
    int type;
    int unit;
    double v1;
    double v2;
};

class DragSessionSetupTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        // A store of its own lets the tests compare condition counts before and after a set-up.
        CConditionDb::getInstance()->reRoot(wide(testenv::makeTempDir("env")));
        m_readlog = testenv::makeTempDir("readlog");
    }

    int newSession()
    {
        SessList_S s;
        s.raceType = 4;
        // The name "before", unit 0 and drag type -1 are the marks of an untouched row, which the
        // tests for refused headers look for afterwards.
        s.sName = L"before";
        return addSession(s, {}); // dragType -1
    }

    CString header(const LeBytes& bytes)
    {
        const std::string path = m_readlog + "/D" + std::to_string(++m_headers) + ".DAT";
        bytes.writeTo(path);
        return wide(path);
    }

    static std::vector<DragCondition_S> analysisConditions(int sessId)
    {
        CSessAnaDb db(sessId, 0);
        std::vector<DragCondition_S> out(8);
        // The query returns the number of rows it filled. A negative result is raised to 0, since
        // cast to size_t it would ask for a huge vector.
        out.resize(static_cast<size_t>(std::max(0, db.queryConditions(out.data(), 8))));
        return out;
    }

    bool hasAnalysisFile(int sessId) const
    {
        // Looks at the disk itself, which tells a session without an analysis file from one whose
        // file merely holds no conditions.
        return std::filesystem::exists(narrow(sanaDbPath(wide(m_workspace), sessId)));
    }

    // The session's one analysis condition and the store's condition of that name.
    static void expectCondition(int sessId, const Expected& e)
    {
        const std::vector<DragCondition_S> conditions = analysisConditions(sessId);
        // Fatal because conditions[0] is read next. It ends this helper only; the calling test
        // goes on.
        ASSERT_EQ(conditions.size(), 1u);
        expectDrag(conditions[0], e);
        Condition_S stored;
        // The same values are checked in the store, so the analysis file and the store cannot
        // drift apart unnoticed.
        ASSERT_TRUE(CConditionDb::getInstance()->queryConditionByName(wide(e.name), &stored));
        EXPECT_EQ(stored.type, e.type);
        EXPECT_EQ(stored.unit, e.unit);
        EXPECT_NEAR(stored.v1, e.v1, 1e-6);
        EXPECT_NEAR(stored.v2, e.v2, 1e-6);
    }

    static void expectDrag(const DragCondition_S& c, const Expected& e)
    {
        EXPECT_EQ(std::string(c.name), e.name);
        EXPECT_EQ(c.type, e.type);
        EXPECT_EQ(c.unit, e.unit);
        EXPECT_NEAR(c.v1, e.v1, 1e-6);
        EXPECT_NEAR(c.v2, e.v2, 1e-6);
        EXPECT_EQ(c.v3, 0);
    }

    void expectRow(int sessId, const std::string& name, int unit, int dragType)
    {
        const SessList_S r = row(sessId);
        EXPECT_EQ(narrow(r.sName), name);
        EXPECT_EQ(r.unit, unit);
        EXPECT_EQ(r.dragType, dragType);
    }

    std::string m_readlog;
    int m_headers = 0;
};

// One fixture per value of the header's kind byte: the byte, the condition it becomes and the
// session row's drag type and unit.
TEST_F(DragSessionSetupTest, HeaderKindByteTable)
{
    struct Case
    {
        int byte;
        Expected condition;
        int rowUnit;
        int rowDragType;
    };
    // The header's unit is 0 in each case, yet the rows for bytes 2 and 3 get unit 1. For byte 2
    // that differs from the condition, which stays in km/h. Byte 3 ignores the slot's 100 and
    // gives a fixed 402.336 m.
    const Case cases[] = {
        {0, {"0-100 km/h", 0, 0, 0, 100}, 0, 1},
        {1, {"100 m", 1, 0, 0, 100}, 0, 0},
        {2, {"0-100-0 km/h", 2, 0, 0, 100}, 1, 2},
        {3, {"Christmas Tree", 3, 1, 0, 402.336}, 1, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.byte);
        const int sessId = newSession();
        // A slot is written as index, start, end, so {0, 0, 100} is slot 0 running from 0 to 100.
        CDragSessionSetup::setupDragSession5200RR(sessId, header(k5200DragHeader(c.byte, 0, {{0, 0, 100}})));
        expectCondition(sessId, c.condition);
        expectRow(sessId, c.condition.name, c.rowUnit, c.rowDragType);
        ASSERT_NE(CDragSessionSetup::kindOfHeaderValue(c.byte), nullptr);
        EXPECT_EQ(CDragSessionSetup::kindOfHeaderValue(c.byte)->kind, c.condition.type);
    }
    // A byte the table does not hold changes nothing.
    const int before = CConditionDb::getInstance()->countConditions();
    const int sessId = newSession();
    CDragSessionSetup::setupDragSession5200RR(sessId, header(k5200DragHeader(4, 0, {{0, 0, 100}})));
    // The lookup returns null for a byte without an entry, so a caller has to test the pointer
    // before reading kind.
    EXPECT_EQ(CDragSessionSetup::kindOfHeaderValue(4), nullptr);
    EXPECT_FALSE(hasAnalysisFile(sessId));
    EXPECT_EQ(CConditionDb::getInstance()->countConditions(), before);
    expectRow(sessId, "before", 0, -1);
}

TEST_F(DragSessionSetupTest, K3100ConditionsFromFloatValues)
{
    struct Case
    {
        int kind;
        float start;
        float end;
        int unitFlag;
        Expected condition;
        int rowDragType;
    };
    // This header's floats are metric even when the unit flag is set; the flag affects the name
    // and the unit. Flag 2 still gives feet, but the quarter mile's own name needs exactly 1:
    // 402.34 m is 1320.01 ft, cut to 1320, and only then matches the preset.
    const Case cases[] = {
        {0, 0, 100, 0, {"0-100 km/h", 0, 0, 0, 100}, 1},
        // Imperial speeds are named in whole mph, cut: 100 km/h is 62.1 mph.
        {0, 0, 100, 1, {"0-62 mph", 0, 1, 0, 100}, 1},
        // Feet are cut, not rounded: the float 402.336 is 1319.99... ft.
        {1, 0, 402.336f, 1, {"1319 ft", 1, 1, 0, 402.336f}, 0},
        // The store's condition of the name is the one analysed: its quarter mile is exact.
        {1, 0, 402.34f, 1, {"1/4 mile (1320 ft)", 1, 1, 0, 402.336}, 0},
        // A named distance needs the unit flag exactly 1.
        {1, 0, 402.34f, 2, {"1320 ft", 1, 1, 0, 402.34f}, 0},
        // Any kind but 0 is a distance.
        {7, 0, 350.9f, 0, {"350 m", 1, 0, 0, 350.9f}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.condition.name);
        const int sessId = newSession();
        CDragSessionSetup::setupDragSessionK3100(sessId,
                                                 header(k3100DragHeader(c.kind, c.start, c.end, c.unitFlag)));
        expectCondition(sessId, c.condition);
        expectRow(sessId, c.condition.name, c.condition.unit, c.rowDragType);
    }
}

TEST_F(DragSessionSetupTest, K3100PConditionsFromWholeNumbers)
{
    struct Case
    {
        int kind;
        int start;
        int end;
        int unitFlag;
        Expected condition;
        int rowDragType;
    };
    // Here the whole numbers are in the header's own unit, so the flag also converts them: 1320
    // with flag 1 is stored as about 402.336 m, and 50 as about 80.47 km/h.
    const Case cases[] = {
        {1, 0, 1320, 1, {"1/4 mile (1320 ft)", 1, 1, 0, CUnitSetting::feetToMetres(1320)}, 0},
        {1, 0, 1000, 1, {"1000 ft", 1, 1, 0, CUnitSetting::feetToMetres(1000)}, 0},
        {1, 0, 201, 0, {"201 m", 1, 0, 0, 201}, 0},
        {0, 0, 50, 1, {"0-50 mph", 0, 1, 0, CUnitSetting::milesToKm(50)}, 1},
        {0, 100, 200, 0, {"100-200 km/h", 0, 0, 100, 200}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.condition.name);
        const int sessId = newSession();
        CDragSessionSetup::setupDragSessionK3100P(
            sessId, header(k3100pDragHeader(c.kind, c.start, c.end, c.unitFlag)));
        expectCondition(sessId, c.condition);
        expectRow(sessId, c.condition.name, c.condition.unit, c.rowDragType);
    }

    // A kind this model does not know: no nameless condition is stored.
    const int before = CConditionDb::getInstance()->countConditions();
    const int sessId = newSession();
    CDragSessionSetup::setupDragSessionK3100P(sessId, header(k3100pDragHeader(2, 0, 100, 0)));
    EXPECT_EQ(CConditionDb::getInstance()->countConditions(), before);
    EXPECT_FALSE(CConditionDb::getInstance()->existsConditionName(L""));
    EXPECT_FALSE(hasAnalysisFile(sessId));
    // Unlike an unreadable header, an unknown kind does clear the session's name; the unit and the
    // drag type keep their old values.
    expectRow(sessId, "", 0, -1);
}

TEST_F(DragSessionSetupTest, TheStoredConditionOfTheNameIsTheOneAnalysed)
{
    Condition_S mine;
    mine.type = 1;
    mine.unit = 0;
    mine.name = L"555 m";
    // Half a metre away from the header's 555, so the result shows whose value was used. The name
    // "555 m" matches, and the stored 555.5 wins.
    mine.v2 = 555.5;
    ASSERT_TRUE(CConditionDb::getInstance()->insertCondition(&mine));
    const int sessId = newSession();
    CDragSessionSetup::setupDragSessionK3100P(sessId, header(k3100pDragHeader(1, 0, 555, 0)));
    const std::vector<DragCondition_S> conditions = analysisConditions(sessId);
    ASSERT_EQ(conditions.size(), 1u);
    EXPECT_DOUBLE_EQ(conditions[0].v2, 555.5);
}

TEST_F(DragSessionSetupTest, K5200ImperialDistanceNamesTheConditionAndTheSessionApart)
{
    const int sessId = newSession();
    // The condition goes by the preset's name in the store and the analysis file, while the row
    // keeps the plain "1320 ft".
    CDragSessionSetup::setupDragSession5200RR(sessId, header(k5200DragHeader(1, 1, {{0, 0, 1320}})));
    expectCondition(sessId, {"1/4 mile (1320 ft)", 1, 1, 0, 1320 / 3.2808399});
    expectRow(sessId, "1320 ft", 1, 0);
}

TEST_F(DragSessionSetupTest, K5200UsedSlotsEachGiveACondition)
{
    const int sessId = newSession();
    // Slots 0 and 2 are used, and the gap at slot 1 is skipped without leaving an empty condition.
    // The unit applies to both slots: 60 mph becomes 60 / 0.621371192, about 96.56 km/h. The
    // session is named after slot 0.
    CDragSessionSetup::setupDragSession5200RR(sessId,
                                              header(k5200DragHeader(0, 1, {{0, 0, 60}, {2, 30, 90}})));
    const std::vector<DragCondition_S> conditions = analysisConditions(sessId);
    ASSERT_EQ(conditions.size(), 2u);
    expectDrag(conditions[0], {"0-60 mph", 0, 1, 0, 60 / 0.621371192});
    expectDrag(conditions[1], {"30-90 mph", 0, 1, 30 / 0.621371192, 90 / 0.621371192});
    expectRow(sessId, "0-60 mph", 1, 1);
    EXPECT_TRUE(CConditionDb::getInstance()->existsConditionName(L"30-90 mph"));

    // Without slot 0 the session takes the first used slot's name, so it is still analysed.
    const int other = newSession();
    CDragSessionSetup::setupDragSession5200RR(other,
                                              header(k5200DragHeader(1, 0, {{1, 0, 250}, {3, 0, 500}})));
    ASSERT_EQ(analysisConditions(other).size(), 2u);
    expectRow(other, "250 m", 0, 0);

    // A second set-up replaces the analysis file's conditions.
    CDragSessionSetup::setupDragSession5200RR(sessId, header(k5200DragHeader(3, 0, {{0, 0, 0}})));
    // The file held two conditions from the first set-up, so a count of 1 shows they were
    // replaced, not added to. Kind 3 also needs no range: a slot of 0 to 0 still counts as used.
    ASSERT_EQ(analysisConditions(sessId).size(), 1u);
    EXPECT_EQ(std::string(analysisConditions(sessId)[0].name), "Christmas Tree");
}

TEST_F(DragSessionSetupTest, ASecondImportAddsNoCondition)
{
    CConditionDb* store = CConditionDb::getInstance();
    const int before = store->countConditions();
    // The first round adds three conditions and the second finds them by name, so the count is the
    // same after both rounds even though each call gets a new session.
    for (int i = 0; i < 2; ++i)
    {
        CDragSessionSetup::setupDragSessionK3100P(newSession(), header(k3100pDragHeader(1, 0, 777, 0)));
        CDragSessionSetup::setupDragSessionK3100(newSession(), header(k3100DragHeader(0, 10, 130, 0)));
        CDragSessionSetup::setupDragSession5200RR(newSession(), header(k5200DragHeader(2, 0, {{0, 0, 123}})));
        EXPECT_EQ(store->countConditions(), before + 3) << i;
    }
}

TEST_F(DragSessionSetupTest, UnreadableHeadersChangeNothing)
{
    const int before = CConditionDb::getInstance()->countConditions();
    const int sessId = newSession();
    const CString missing = wide(m_readlog + "/missing.DAT");
    CDragSessionSetup::setupDragSessionK3100(sessId, missing);
    CDragSessionSetup::setupDragSessionK3100P(sessId, missing);
    CDragSessionSetup::setupDragSession5200RR(sessId, missing);
    // An empty file and a header without a used slot are refused just as a missing file is.
    CDragSessionSetup::setupDragSessionK3100(sessId, header(LeBytes()));
    CDragSessionSetup::setupDragSession5200RR(sessId, header(k5200DragHeader(0, 0, {})));
    const CString good = header(k3100pDragHeader(1, 0, 301, 0));
    // The header is readable this time, but session 0 and an id with no row are not valid targets.
    // The unchanged count below shows that "301 m" is not stored for them either.
    CDragSessionSetup::setupDragSessionK3100P(0, good);
    CDragSessionSetup::setupDragSessionK3100P(sessId + 50, good);
    EXPECT_FALSE(hasAnalysisFile(sessId));
    EXPECT_EQ(CConditionDb::getInstance()->countConditions(), before);
    expectRow(sessId, "before", 0, -1);

    // A path cut at its first NUL, as the newest model's set-up takes it.
    const CString withNul =
        header(k5200DragHeader(0, 0, {{0, 0, 80}})) + CString(std::wstring(1, L'\0')) + L"junk";
    // The path carries a real NUL followed by more text. The header is found only if the rest is
    // dropped, and the new row name proves that it was read.
    CDragSessionSetup::setupDragSession5200RR(sessId, withNul);
    expectRow(sessId, "0-80 km/h", 0, 1);
}
} // namespace
