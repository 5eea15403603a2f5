/*
 * Checks CMyBeaconSets against real files, then two sets of free functions: the catalogue paths
 * and the picture scaling. Each beacon set test writes descriptors into TrackMap/MyBeacon under a
 * temporary data folder, calls rename or remove, and reads the folder back. sets() builds a new
 * object on every call, so nothing can carry over from one call to the next except what is on
 * disk. The catalogue and picture tests work on plain values and write no files.
 */
#include "MyBeaconSets.h"

#include "CatalogueFiles.h"
#include "Platform/Utf.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using testenv::readAll;
using testenv::writeFile;

namespace
{
// The bytes of UTF-16LE text with its byte-order mark, for ASCII text.
std::string utf16Bytes(const std::string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char c : text)
    {
        bytes += c;
        // The zero high byte is right for ASCII alone, so 'n' becomes 6E 00. It has to be appended
        // as a char, because appending the literal "\0" would add nothing.
        bytes += '\0';
    }
    return bytes;
}

class MyBeaconSetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_data = testenv::makeTempDir("mybcn");
        m_folder = m_data + "/TrackMap/MyBeacon";
        fs::create_directories(m_folder);
    }

    std::string file(const std::string& name) const { return m_folder + "/" + name; }
    CMyBeaconSets sets() const { return CMyBeaconSets(CString(plat::utf8ToWide(m_data))); }

    std::string m_data;
    std::string m_folder;
};
}

// b.txt and c.txt both hold *Old, and b.txt alone may change. It starts as narrow text and must
// end as UTF-16 with its track-map name kept.
TEST_F(MyBeaconSetsTest, RenameRewritesOnlyTheFirstMatchingDescriptorAsUtf16)
{
    // a.txt names the set on its second line but does not start with "name": not a descriptor.
    const std::string notDescriptor = "title\r\n*Old\r\n";
    writeFile(file("a.txt"), notDescriptor);
    writeFile(file("b.txt"), "name\r\n*Old\r\ntrackMapName\r\nRing West\r\n");
    const std::string second = utf16Bytes("name\r\n*Old\r\n");
    writeFile(file("c.txt"), second);
    // This file shares its stem with the renamed descriptor; a rename changes the text inside the
    // descriptor and must leave the .bcn alone.
    writeFile(file("b.bcn"), "0, 1\r\n");

    ASSERT_TRUE(sets().rename(L"*Old", L"*New"));

    EXPECT_EQ(readAll(file("b.txt")), utf16Bytes("name\r\n*New\r\ntrackMapName\r\nRing West\r\n"));
    EXPECT_EQ(readAll(file("a.txt")), notDescriptor);
    EXPECT_EQ(readAll(file("c.txt")), second);
    EXPECT_EQ(readAll(file("b.bcn")), "0, 1\r\n");
    EXPECT_FALSE(fs::exists(file("b.txt.new")));
}

// A rewritten descriptor has four lines even if the old one had two or three. In the first case
// "Ring West" stands where the key should be, so it is dropped and the fourth line is empty. The
// last two cases show that letter case and the leading star both count in a match.
TEST_F(MyBeaconSetsTest, RenameKeepsFourLinesAndMatchesExactly)
{
    struct Case
    {
        const char* stored;
        const wchar_t* oldName;
        bool renamed;
        const char* expected;
    };
    const Case cases[] = {
        // A third line other than "trackMapName" carries no track-map name.
        {"name\r\n*Old\r\nRing West\r\n", L"*Old", true, "name\r\n*New\r\ntrackMapName\r\n\r\n"},
        {"name\r\n*Old\r\n", L"*Old", true, "name\r\n*New\r\ntrackMapName\r\n\r\n"},
        {"name\r\n*Old\r\ntrackMapName\r\n", L"*Old", true, "name\r\n*New\r\ntrackMapName\r\n\r\n"},
        {"name\r\n*Old\r\n", L"*old", false, nullptr},
        {"name\r\n*Old\r\n", L"Old", false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // Every case overwrites the same file, so the folder holds a single descriptor and the
        // first match is never in doubt.
        writeFile(file("s.txt"), c.stored);
        EXPECT_EQ(sets().rename(c.oldName, L"*New"), c.renamed);
        // A refused rename must leave the narrow bytes as they were, without converting them to
        // UTF-16. The null expected text is not touched in that branch.
        EXPECT_EQ(readAll(file("s.txt")), c.renamed ? utf16Bytes(c.expected) : std::string(c.stored));
    }
}

TEST_F(MyBeaconSetsTest, FailedRewriteKeepsTheOldDescriptor)
{
    const std::string stored = "name\r\n*Old\r\ntrackMapName\r\nRing West\r\n";
    writeFile(file("s.txt"), stored);
    // The replacement's write fails after its first bytes, as a full disk cuts it.
    {
        // The inner block ends the limit's lifetime before the descriptor is read back.
        testenv::FileSizeLimit diskFull(8);
        EXPECT_FALSE(sets().rename(L"*Old", L"*New"));
    }
    EXPECT_EQ(readAll(file("s.txt")), stored);
}

TEST_F(MyBeaconSetsTest, RemoveDeletesTheFirstMatchingPairOnly)
{
    writeFile(file("a.txt"), "name\r\n*Keep\r\n");
    writeFile(file("a.bcn"), "0, 1\r\n");
    writeFile(file("b.txt"), utf16Bytes("name\r\n*Gone\r\ntrackMapName\r\n\r\n"));
    writeFile(file("b.bcn"), "0, 1\r\n");
    writeFile(file("c.txt"), "name\r\n*Gone\r\n");

    // A name that matches nothing reports false; the checks at the end would also show if this
    // call had taken a.txt, a.bcn or c.txt.
    EXPECT_FALSE(sets().remove(L"*Missing"));
    ASSERT_TRUE(sets().remove(L"*Gone"));

    EXPECT_FALSE(fs::exists(file("b.txt")));
    EXPECT_FALSE(fs::exists(file("b.bcn")));
    EXPECT_TRUE(fs::exists(file("a.txt")));
    EXPECT_TRUE(fs::exists(file("a.bcn")));
    EXPECT_TRUE(fs::exists(file("c.txt")));
}

TEST(CatalogueFiles, OnlyPlainNamesBecomePaths)
{
    EXPECT_EQ(catalogueBcnxPath(L"/d", L"Ring", 12), CString(L"/d/maps/bcnx/Ring_12.bcnx"));
    EXPECT_EQ(cataloguePngPath(L"/d", L"Ring", 12), CString(L"/d/maps/png/Ring_12.png"));
    // Separators of either kind, a parent reference and an empty name all give an empty path, so
    // callers can test IsEmpty instead of handling an error.
    for (const wchar_t* name : {L"../x", L"a/b", L"a\\b", L"..", L""})
    {
        SCOPED_TRACE(CString(name).GetString());
        EXPECT_TRUE(catalogueBcnxPath(L"/d", name, 12).IsEmpty());
        EXPECT_TRUE(cataloguePngPath(L"/d", name, 12).IsEmpty());
    }
}

TEST(CataloguePictureTest, TheLargerSideBecomesTheTarget)
{
    struct Case
    {
        int width, height, side;
        int shownWidth, shownHeight;
    };
    // The smaller side is scaled by target over larger side: 1024x768 at 300 gives 768 * 300 /
    // 1024 = 225, and 7x3 gives 128.57, cut to 128. If either side is 0, both results are 0, as
    // 100x0 shows.
    const Case cases[] = {
        {600, 300, 300, 300, 150}, {200, 400, 300, 150, 300}, {1024, 768, 300, 300, 225},
        {7, 3, 300, 300, 128}, // truncated, not rounded
        {0, 0, 300, 0, 0},     // nothing loaded: no size
        {100, 0, 300, 0, 0},
    };
    for (const Case& c : cases)
    {
        const PictureSize_S size = scaledPictureSize(c.width, c.height, c.side);
        EXPECT_EQ(size.width, c.shownWidth) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.shownHeight) << c.width << "x" << c.height;
    }
}
