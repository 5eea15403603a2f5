/*
 * Checks how the session tree's groups are counted and labelled. Rows go into the fixture's
 * session store, countTreeGroups reads them into one SessionTreeCounts_S, and the tests compare
 * its tables by race type, marked group and mark name. Node texts and images are checked from a
 * session struct filled by hand, so they need no rows.
 */
#include "SessionTreeModel.h"

#include "CategoryNames.h"

#include "BrowserFixture.h"

using namespace sessionstest;

namespace
{
class TreeModelTest : public BrowserTest
{
protected:
    int addMarked(int raceType, const wchar_t* markName, int startTime)
    {
        const int id = addRow(raceType, L"Ann", startTime);
        EXPECT_TRUE(sessions()->updateMark(true, markName, id));
        return id;
    }
};
} // namespace

TEST_F(TreeModelTest, AnEmptyStoreCountsNothingAndItsNewestRaceTypeIsZero)
{
    SessionTreeCounts_S c;
    // Starts non-zero, so that the 0 expected below shows countTreeGroups resets the field even
    // when it finds no row.
    c.newestRaceType = 4;
    ASSERT_TRUE(countTreeGroups(*sessions(), c));
    for (int n : c.perRaceType)
        EXPECT_EQ(n, 0);
    for (int g = 0; g < kMarkedGroupCount; ++g)
    {
        EXPECT_EQ(c.marked[g], 0);
        EXPECT_TRUE(c.markNames[g].empty());
    }
    EXPECT_EQ(c.newestRaceType, 0);
    EXPECT_EQ(groupListKindOfRaceType(c.newestRaceType), 1);
    EXPECT_EQ(groupNodeText(L"Drag Racing", 0), L"Drag Racing");
}

TEST_F(TreeModelTest, MarkedGroupsCountPerMarkName)
{
    addMarked(RACE_DRAG, L"Fast", 100);
    addMarked(RACE_DRAG, L"Slow", 200);
    addMarked(RACE_SPRINT, L"Fast", 300);
    // Left unmarked and given the latest start time: it sets the newest race type, yet
    // marked[kMarkedDataLog] stays 0.
    addRow(RACE_DATALOG, L"Bo", 400);
    SessionTreeCounts_S c;
    ASSERT_TRUE(countTreeGroups(*sessions(), c));
    EXPECT_EQ(c.perRaceType[RACE_DRAG], 2);
    EXPECT_EQ(c.perRaceType[RACE_SPRINT], 1);
    EXPECT_EQ(c.circuitTotal(), 1);
    EXPECT_EQ(c.marked[kMarkedDrag], 2);
    EXPECT_EQ(c.marked[kMarkedCircuit], 1);
    EXPECT_EQ(c.marked[kMarkedDataLog], 0);
    // Names and counts run in parallel, entry i of one belonging to entry i of the other. "Fast"
    // marks a drag and a sprint session but counts 1 in each group, because names are tallied per
    // group.
    EXPECT_EQ(c.markNames[kMarkedDrag], (std::vector<CString>{L"Fast", L"Slow"}));
    EXPECT_EQ(c.markNameCounts[kMarkedDrag], (std::vector<int>{1, 1}));
    EXPECT_EQ(c.markNames[kMarkedCircuit], (std::vector<CString>{L"Fast"}));
    EXPECT_EQ(c.markNameCounts[kMarkedCircuit], (std::vector<int>{1}));
    EXPECT_EQ(c.newestRaceType, RACE_DATALOG);
}

TEST_F(TreeModelTest, CurrentSessionNodeNamesItsGroup)
{
    std::vector<CString> names;
    loadCategoryNames(&names);
    SessList_S s;
    s.driver = L"Ann";
    s.startDateTime = L"2024/05/01 10:00:00";
    const struct
    {
        int raceType;
        const wchar_t* group;
        int image;
    } cases[] = {{0, L"Category 3", 1},  {1, L"Category 2", 1}, {2, L"Category 1", 1}, {3, L"Category 4", 1},
                 {4, L"Drag Racing", 2}, {5, L"Data Log", 3},   {6, L"Roadbook", 7}};
    for (const auto& c : cases)
    {
        s.raceType = c.raceType;
        EXPECT_EQ(currentSessionNodeText(&s, names),
                  CString(L"Ann - 2024/05/01 10:00:00 (") + c.group + L")");
        EXPECT_EQ(raceTypeImage(&s), c.image);
    }
    EXPECT_EQ(currentSessionNodeText(nullptr, names), L"");
    EXPECT_EQ(raceTypeImage(nullptr), 5);
}
