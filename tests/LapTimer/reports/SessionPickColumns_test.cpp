// The cells of the session selection dialog's grid, read against a real category name file.

#include "SessionPickColumns.h"

#include "CategoryNames.h"
#include "LapTimer/reports/ReportFixture.h"

#include <gtest/gtest.h>

using SessionPickColumnsTest = reportfix::Workspace;

TEST_F(SessionPickColumnsTest, TypeColumnShowsTheUsersCategoryNames)
{
    // Category 3 left unset: its default stands in.
    ASSERT_TRUE(saveCategoryNames({L"All", L"Club", L"Trackday", L"", L"Endurance"}));
    std::vector<CString> names;
    loadCategoryNames(&names);
    const struct
    {
        int raceType;
        const wchar_t* shown;
    } cases[] = {{0, L"Category 3"},          {1, L"Trackday"}, {2, L"Club"}, {3, L"Endurance"},
                 {RACE_DRAG, L"Drag Racing"}, {5, L""},         {-1, L""}};
    SessList_S row;
    for (const auto& c : cases)
    {
        row.raceType = c.raceType;
        EXPECT_EQ(CString(c.shown), sessionPickCell(row, 2, names)) << c.raceType;
    }
    // A list shorter than the file's five names still gives every category a name.
    row.raceType = 3;
    EXPECT_EQ(CString(L"Category 4"), sessionPickCell(row, 2, {}));
}
