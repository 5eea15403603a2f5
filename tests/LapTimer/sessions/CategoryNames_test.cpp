/*
 * Pins how five category names are kept in one comma-separated UTF-16 line and how categories map
 * to race types. The file tests load the names through names() and compare them, and mostly the
 * raw bytes on disk too, so a change of the stored form shows even when the names still come out
 * right. The base fixture gives fresh folders, so the file is absent until a test or a load makes
 * it.
 */
#include "CategoryNames.h"

#include "BrowserFixture.h"

#include "support/Files.h"

#include <filesystem>

using namespace sessionstest;

namespace
{
class CategoryNamesTest : public BrowserTest
{
protected:
    std::string file() const { return m_workspace + "/sessions/category_name.txt"; }
    std::vector<CString> names()
    {
        std::vector<CString> out;
        loadCategoryNames(&out);
        return out;
    }
};
} // namespace

TEST_F(CategoryNamesTest, AMissingFileIsCreatedUnsetAndGivesTheDefaults)
{
    ASSERT_FALSE(std::filesystem::exists(file()));
    const std::vector<CString> n = names();
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[0], L"Data Analysis");
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(n[i], CString(L"Category ") + std::to_wstring(i).c_str());
    EXPECT_EQ(testenv::readAll(file()), utf16File(L",,,,,"));
    // The raw line still says unset: the defaults are filled in while loading and are not stored.
    CString line;
    ASSERT_TRUE(readCategoryNameLine(line));
    EXPECT_EQ(line, kCategoryNamesUnset);
}

TEST_F(CategoryNamesTest, TheEditorsLineRoundTripsByteForByte)
{
    // The editor drops the leading blank of the first name; empty names stay empty fields.
    ASSERT_TRUE(saveCategoryNames({L" first", L"", L"third", L"", L""}));
    // Each name is followed by a comma, the last one too, so five names give five commas.
    EXPECT_EQ(testenv::readAll(file()), utf16File(L"first,,third,,,"));
    const std::vector<CString> n = names();
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[0], L"first");
    // A default goes by the position of the empty field, not by how many were empty before it:
    // field 3 gives "Category 3".
    EXPECT_EQ(n[1], L"Category 1");
    EXPECT_EQ(n[2], L"third");
    EXPECT_EQ(n[3], L"Category 3");
    EXPECT_EQ(n[4], L"Category 4");
    // Reading never rewrites an existing file.
    EXPECT_EQ(testenv::readAll(file()), utf16File(L"first,,third,,,"));
}

TEST_F(CategoryNamesTest, AHandEditedLineWithFewerFieldsTakesDefaultsAndACommaIsRefused)
{
    // Missing fields take the default of their position, fields past the fifth are dropped, and
    // loading keeps blanks as they are: " x " stays " x ".
    const struct
    {
        std::wstring line;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"", {L"Data Analysis", L"Category 1", L"Category 2", L"Category 3", L"Category 4"}},
        {L"A,B", {L"A", L"B", L"Category 2", L"Category 3", L"Category 4"}},
        {L"A,B,C,D,E,F,G", {L"A", L"B", L"C", L"D", L"E"}},
        {L" x ,,,,,", {L" x ", L"Category 1", L"Category 2", L"Category 3", L"Category 4"}},
    };
    for (const auto& c : cases)
    {
        testenv::writeFile(file(), utf16File(c.line));
        const std::vector<CString> n = names();
        ASSERT_EQ(n.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(n[i].str(), c.expected[i])
                << "line \"" << narrow(CString(c.line.c_str())) << "\" name " << i;
    }
    testenv::writeFile(file(), utf16File(L"keep,,,,,"));
    // A comma inside a name would shift every later name at the next load, so the whole save is
    // refused and the old line stays.
    EXPECT_FALSE(saveCategoryNames({L"a,b", L"", L"", L"", L""}));
    EXPECT_EQ(testenv::readAll(file()), utf16File(L"keep,,,,,"));
}

TEST(CategoryOfRaceType, CategoriesHoldRaceTypesTwoOneZeroThree)
{
    const int raceTypes[] = {2, 1, 0, 3};
    for (int c = 1; c <= 4; ++c)
    {
        EXPECT_EQ(raceTypeOfCategory(c), raceTypes[c - 1]);
        EXPECT_EQ(categoryOfRaceType(raceTypes[c - 1]), c);
    }
    // Both directions answer -1 where there is no counterpart.
    EXPECT_EQ(categoryOfRaceType(4), -1);
    EXPECT_EQ(raceTypeOfCategory(0), -1);
}
