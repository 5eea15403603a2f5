/*
 * Checks the session grid's column layouts from storage to screen. A layout is two parallel comma
 * lists per group, column types and widths, kept in stored options that outlive a single test.
 * upgradeStoredLayouts fills or resets those options, readFromOptions loads them, and
 * gridColumnsOf pairs the lists into column specs. The chooser model starts from the same two
 * lists, and its commit writes the edited pair back for its group.
 */
#include "SessionGridLayout.h"

#include "RegistrySetting.h"

#include "BrowserFixture.h"

using namespace sessionstest;

namespace
{
std::vector<int> typesOf(const std::vector<GridColumnSpec_S>& columns)
{
    std::vector<int> t;
    for (const auto& c : columns)
        t.push_back(c.type);
    return t;
}

std::vector<std::pair<int, bool>> entriesOf(const CColumnChooserModel& m)
{
    std::vector<std::pair<int, bool>> out;
    for (const auto& e : m.entries())
        out.emplace_back(e.type, e.shown);
    return out;
}

// Layouts and app version sit in stored options, so both are blanked before each test. An empty
// order is what makes upgradeStoredLayouts write defaults, so a test begins like a first start and
// no strings leak in from the test before.
class GridLayoutTest : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        CRegistrySetting::g_SetAppVer(L"");
        for (int g = 0; g < kLayoutGroupCount; ++g)
            CGridLayouts::storeOrderAndWidths(g, L"", L"");
    }
};
} // namespace

// A comma ends an entry instead of separating two, so "0,11,4," gives three parts with no empty
// one behind them. A last entry without its comma still counts, an empty entry in the middle is
// kept, and an empty text gives one empty part rather than none.
TEST(SplitCommaList, EveryEntryBeforeAComma)
{
    const struct
    {
        const wchar_t* text;
        std::vector<std::wstring> parts;
    } cases[] = {
        {L"0,11,4,", {L"0", L"11", L"4"}}, {L"", {L""}},           {L"24", {L"24"}},
        {L"1,,2,", {L"1", L"", L"2"}},     {L"1,2", {L"1", L"2"}},
    };
    for (const auto& c : cases)
    {
        std::vector<CString> out;
        splitCommaList(c.text, out);
        ASSERT_EQ(out.size(), c.parts.size()) << narrow(c.text);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i].str(), c.parts[i]) << narrow(c.text);
    }
}

TEST_F(GridLayoutTest, FirstStartWritesEveryGroupsDefaultsAndTheCircuitOrderIsTheKnownOne)
{
    CGridLayouts::upgradeStoredLayouts();
    CGridLayouts layouts;
    layouts.readFromOptions();
    for (int g = 0; g < kLayoutGroupCount; ++g)
    {
        EXPECT_EQ(layouts[g].order, defaultColumnOrder(g)) << g;
        EXPECT_EQ(layouts[g].widths, defaultColumnWidths(g)) << g;
        EXPECT_EQ(layouts[g].sortedColumn, kColDate) << g;
        EXPECT_FALSE(layouts[g].ascending) << g;
    }
    const std::vector<int> circuit =
        typesOf(gridColumnsOf(layouts[kGroupCircuit].order, layouts[kGroupCircuit].widths, 32));
    EXPECT_EQ(circuit,
              (std::vector<int>{kColMark, kColRacer, kColDate, kColFastestLap, kColMaxSpeed, kColFieldName,
                                kColTotalTime, kColNote, kColType, kColUpload, kColAccount}));
    std::vector<CString> headers;
    for (int t : circuit)
        headers.push_back(columnHeaderText(t, 0));
    EXPECT_EQ(headers[1], L"Racer");
    EXPECT_EQ(headers[4], L"Max Speed (km/h)");
    EXPECT_EQ(headers[10], L"PMJ Account");
    EXPECT_EQ(columnHeaderText(kColMaxSpeed, 1), L"Max Speed (mph)");
}

TEST_F(GridLayoutTest, AnAppVerBelow3_99_201ResetsAllFourLayouts)
{
    // The limit itself, 3.99.201, already keeps the stored layout; only the version below it is
    // reset.
    for (const wchar_t* version : {L"3.99.200", L"3.99.201", L"3.99.830"})
    {
        // Stored again for each version, since the reset round leaves the defaults behind.
        for (int g = 0; g < kLayoutGroupCount; ++g)
            CGridLayouts::storeOrderAndWidths(g, L"0,4,", L"24,");
        CRegistrySetting::g_SetAppVer(version);
        CGridLayouts::upgradeStoredLayouts();
        const bool reset = CString(version) == L"3.99.200";
        for (int g = 0; g < kLayoutGroupCount; ++g)
        {
            EXPECT_EQ(CGridLayouts::storedOrder(g), reset ? defaultColumnOrder(g) : L"0,4,")
                << narrow(version);
            EXPECT_EQ(CGridLayouts::storedWidths(g), reset ? defaultColumnWidths(g) : L"24,")
                << narrow(version);
        }
    }
    // A group whose order is empty gets its defaults whatever the version.
    CGridLayouts::storeOrderAndWidths(kGroupDrag, L"", L"");
    // Only the group with the empty order is refilled; Circuit still holds what the last round
    // stored.
    CGridLayouts::upgradeStoredLayouts();
    EXPECT_EQ(CGridLayouts::storedOrder(kGroupDrag), defaultColumnOrder(kGroupDrag));
    EXPECT_EQ(CGridLayouts::storedOrder(kGroupCircuit), L"0,4,");
}

TEST(GridColumns, AMissingWidthIs160AndTheMarkColumnTakesTheRowHeight)
{
    // Type 0 is the mark column: its stored 24 gives way to the row height 46. Type 4 has no entry
    // in the widths and falls back to 160.
    const std::vector<GridColumnSpec_S> c = gridColumnsOf(L"0,4,", L"24,", 46);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].width, 46);
    EXPECT_EQ(c[1].width, 160);
    // An empty order reads as the mark column alone.
    EXPECT_EQ(typesOf(gridColumnsOf(L"", L"", 32)), std::vector<int>{kColMark});
    // The Upload column stays between 35 and 100.
    EXPECT_EQ(gridColumnsOf(L"10,", L"300,", 32)[0].width, 100);
    EXPECT_EQ(gridColumnsOf(L"10,", L"5,", 32)[0].width, 35);
}

TEST(GridRowHeight, ByFontLevelAndScreenResolution)
{
    // Heights grow with the resolution and lose the fraction: level 1 is 46 at 96 dpi, so 120 dpi
    // gives 46 * 120 / 96 = 57.5, expected as 57. Level 3 gives the same 64 as level 2.
    const struct
    {
        int level, dpi, height;
    } cases[] = {{0, 96, 32}, {1, 96, 46}, {2, 96, 64}, {2, 144, 96}, {1, 120, 57}, {3, 96, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(gridRowHeight(c.level, c.dpi), c.height) << c.level << " at " << c.dpi;
}

TEST(ColumnChooser, OpensWithTheShownColumnsFirstAndTheGroupsOthersAfter)
{
    CColumnChooserModel circuit(0, defaultColumnOrder(kGroupCircuit), defaultColumnWidths(kGroupCircuit));
    ASSERT_EQ(circuit.entries().size(), 11u);
    for (const auto& e : circuit.entries())
        EXPECT_TRUE(e.shown);
    EXPECT_EQ(columnChooserName(circuit.entries()[0].type), L"Star");

    // The three stored columns keep their stored order and come ticked; the group's other eight
    // follow by rising type number, unticked.
    CColumnChooserModel three(2, L"0,11,4,", L"24,130,140,");
    EXPECT_EQ(entriesOf(three), (std::vector<std::pair<int, bool>>{{0, true},
                                                                   {11, true},
                                                                   {4, true},
                                                                   {1, false},
                                                                   {2, false},
                                                                   {5, false},
                                                                   {6, false},
                                                                   {7, false},
                                                                   {8, false},
                                                                   {9, false},
                                                                   {10, false}}));
    // setShown takes a row, not a column type. Row 3 holds type 1, so ticking it appends "1," to
    // the order. The widths passed in have no entry for it, yet the result still supplies one,
    // 130.
    three.setShown(3, true);
    CString order;
    CString widths;
    ASSERT_TRUE(three.result(order, widths));
    EXPECT_EQ(order, L"0,11,4,1,");
    EXPECT_EQ(widths, L"24,130,140,130,");

    CColumnChooserModel dataLog(6, L"0,", L"24,");
    dataLog.restoreDefault();
    std::vector<CString> names;
    for (const auto& e : dataLog.entries())
    {
        EXPECT_TRUE(e.shown);
        names.push_back(columnChooserName(e.type));
    }
    EXPECT_EQ(names, (std::vector<CString>{L"Star", L"Racer", L"PMJ Account", L"Type", L"Date", L"Total Time",
                                           L"Note"}));
}

TEST_F(GridLayoutTest, ChooserMovesAndStoresOnlyAChangedNonEmptyOrder)
{
    CColumnChooserModel m(5, defaultColumnOrder(kGroupDrag), defaultColumnWidths(kGroupDrag));
    const auto before = entriesOf(m);
    m.select(0);
    m.moveUp();
    EXPECT_EQ(entriesOf(m), before) << "Up on the first row";
    m.select(static_cast<int>(before.size()) - 1);
    m.moveDown();
    EXPECT_EQ(entriesOf(m), before) << "Down on the last row";
    // Both moves ran into an edge, so the order equals the one the model opened with and commit
    // has nothing to store; the option still holds the empty text from SetUp.
    EXPECT_FALSE(m.commit()) << "unchanged order";
    EXPECT_EQ(CGridLayouts::storedOrder(kGroupDrag), L"");

    // Row 1 trades places with row 2 and the selection follows it. The width moves along with its
    // column: 70 now stands third in the widths, as type 10 does in the order.
    m.select(1);
    m.moveDown(); // Upload after Racer
    EXPECT_EQ(m.selected(), 2);
    ASSERT_TRUE(m.commit());
    EXPECT_EQ(CGridLayouts::storedOrder(kGroupDrag), L"0,11,10,1,2,3,4,5,9,8,");
    EXPECT_EQ(CGridLayouts::storedWidths(kGroupDrag), L"24,130,70,130,100,130,140,140,110,400,");

    // An order without columns is refused, so the layout committed above stays in place.
    CColumnChooserModel none(5, L"0,11,", L"24,130,");
    none.setShown(0, false);
    none.setShown(1, false);
    EXPECT_FALSE(none.commit()) << "no box ticked stores nothing";
    EXPECT_EQ(CGridLayouts::storedOrder(kGroupDrag), L"0,11,10,1,2,3,4,5,9,8,");
}
