/*
 * Tests the small text file that holds the roadbook name of a session: a key line followed by the
 * name. Saving is checked byte by byte, and reading falls back to the session's own name when the
 * file gives none. The last test adds the notice that tells the session list about a saved name.
 * All files lie in the folder from getRallyFolder(), which the fixture empties before each test.
 */
#include "RoadbookNameFile.h"

#include "SessPackageFormat.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
class RoadbookNameFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_rally = plat::wideToUtf8(getRallyFolder().str());
        // The folder is not a new temporary one, so files left by an earlier test have to go
        // first. This deletes everything in it.
        fs::remove_all(m_rally);
        fs::create_directories(m_rally);
    }
    std::string file(const std::string& name) const { return m_rally + "/" + name; }

    std::string m_rally;
};

// Counts the notices sent while body runs. A lambda passed as a plain function pointer cannot
// capture, so the counter is static and must be reset on each call.
int countSessionListNotices(void (*body)())
{
    static int s_count;
    s_count = 0;
    const int id = getAppNotifyRegistry().subscribe(
        [](int, unsigned code, void*, void*) {
            if (code == NOTIFY_SESSION_LIST_CHANGED)
                ++s_count;
            return 0;
        },
        nullptr);
    body();
    getAppNotifyRegistry().unsubscribe(id);
    return s_count;
}
} // namespace

TEST_F(RoadbookNameFileTest, SavedNamesAreExactBytesAndReadBack)
{
    struct Case
    {
        const wchar_t* name;
        std::string bytes;
        const wchar_t* readBack;
    };
    for (const Case& c : {Case{L"Stage 3", "roadbook_name\r\nStage 3", L"Stage 3"},
                          Case{L"", "roadbook_name\r\n", L"20260101_101010_001"},
                          Case{L"\u00C9tape \u2713", "roadbook_name\r\n\xC9tape ?", L"\u00C9tape ?"}})
    {
        SCOPED_TRACE(plat::wideToUtf8(c.name));
        ASSERT_TRUE(saveRoadbookName(L"20260101_101010_001", c.name));
        EXPECT_EQ(c.bytes, testenv::readAll(file("20260101_101010_001.txt")));
        EXPECT_EQ(c.readBack, getRoadbookName(L"20260101_101010_001").str());
    }
    EXPECT_FALSE(fs::exists(file("20260101_101010_001.txt.new")));
}

TEST_F(RoadbookNameFileTest, OnlyTheExactKeyLineCounts)
{
    // The key differs only in letter case, yet the name below it is not used.
    testenv::writeFile(file("R1.txt"), "Roadbook_Name\r\nIgnored");
    EXPECT_EQ(L"R1", getRoadbookName(L"R1").str());
    EXPECT_EQ(L"R2", getRoadbookName(L"R2").str()); // no file at all
}

TEST_F(RoadbookNameFileTest, NameThatIsNoPlainFileNameTouchesNoFile)
{
    for (const wchar_t* sName : {L"../x", L"a/b", L"..", L""})
    {
        EXPECT_TRUE(roadbookNamePath(sName).IsEmpty()) << plat::wideToUtf8(sName);
        EXPECT_FALSE(saveRoadbookName(sName, L"Escaped"));
        // The fallback returns the session name as it is, even when it cannot serve as a file
        // name.
        EXPECT_EQ(sName, getRoadbookName(sName).str());
    }
    // This is where "../x" would have put its file.
    EXPECT_FALSE(fs::exists(fs::path(m_rally).parent_path() / "x.txt"));
    EXPECT_TRUE(fs::is_empty(m_rally));
}

TEST_F(RoadbookNameFileTest, FailedWriteKeepsTheOldName)
{
    ASSERT_TRUE(saveRoadbookName(L"R1", L"Old stage"));
    // The replacement's write fails after its first bytes, as a full disk cuts it.
    {
        testenv::FileSizeLimit diskFull(8);
        EXPECT_FALSE(saveRoadbookName(L"R1", L"New stage"));
    }
    // Read after the limit has ended; the old name must still be complete.
    EXPECT_EQ(L"Old stage", getRoadbookName(L"R1").str());
}

TEST_F(RoadbookNameFileTest, ApplyingTellsTheSessionListOnceAndOnlyWhenSaved)
{
    EXPECT_EQ(1, countSessionListNotices([] {
                  SessList_S s;
                  s.sName = L"R1";
                  EXPECT_TRUE(applyRoadbookName(s, L"Stage 3"));
              }));
    EXPECT_EQ(L"Stage 3", getRoadbookName(L"R1").str());
    // "../R1" gives no path, so saving fails and the list must hear nothing.
    EXPECT_EQ(0, countSessionListNotices([] {
                  SessList_S s;
                  s.sName = L"../R1";
                  EXPECT_FALSE(applyRoadbookName(s, L"Stage 4"));
              }));
}
