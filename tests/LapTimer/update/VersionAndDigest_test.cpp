/*
 * Checks how version texts are compared and turned into numbers, and how a file's MD5 is computed
 * and matched against a given checksum. The version tests are tables without shared state. The
 * digest tests share a fixture that writes a file with a known sentence; one of them then removes
 * and rewrites that file to reach the missing, empty and large cases.
 */
#include "FileDigest.h"
#include "VersionText.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// The first differing character decides: "3.100.0" is not newer than "3.99.830" because '1' sorts
// before '9'. When one text is the start of the other, the longer one is newer, as with
// "3.99.8300".
TEST(VersionText, NewerIsTextOrderNotNumberOrder)
{
    struct Case
    {
        const wchar_t* online;
        const wchar_t* own;
        bool newer;
    } cases[] = {
        {L"3.99.9", L"3.99.830", true},
        {L"4.0", L"3.99.830", true},
        {L"3.100.0", L"3.99.830", false},
        {L"3.99.830", L"3.99.830", false},
        {L"", L"3.99.830", false},
        {L"3.99.8300", L"3.99.830", true},
        {L"1.10", L"1.9", false},
        {L"1.9", L"", true},
        // U+FF21 against U+1F600: UTF-16 puts the surrogate pair first.
        {L"\xFF21", L"\U0001F600", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionIsNewer(c.online, c.own), c.newer)
            << plat::wideToUtf8(c.online) << " vs " << plat::wideToUtf8(c.own);
}

// The three parts weigh 100000, 1000 and 1: "3.99.830" gives 300000 + 99000 + 830. A text without
// a dot gets the middle weight, so "99" gives 99000. A part that starts with a letter counts 0,
// trailing letters are dropped, a fourth part is ignored, and a number too large stops at the top
// of the int range.
TEST(VersionText, NumberOfAVersion)
{
    struct Case
    {
        const wchar_t* text;
        int number;
    } cases[] = {
        {L"3.99.830", 399830}, {L"3.99", 399000},   {L"99", 99000},          {L"", 0},
        {L" 3.x9.7b", 300007}, {L"-1.2.3", -97997}, {L"3.99.830.5", 399830}, {L"9999999999.0.0", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionToNumber(c.text), c.number) << plat::wideToUtf8(c.text);
}

class FileDigestTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_path = testenv::makeTempDir("digest") + "/file.bin";
        testenv::writeFile(m_path, "The quick brown fox jumps over the lazy dog");
    }
    std::wstring path() const { return plat::utf8ToWide(m_path); }
    std::string m_path;
};

TEST_F(FileDigestTest, ChecksumMatchesInEitherCaseAndNothingElse)
{
    // The digest comes out in upper case; the check below accepts either case, even mixed.
    EXPECT_EQ(fileMd5Hex(path()), L"9E107D9D372BB6826BD81D3542A419D6");
    EXPECT_TRUE(checkFileMd5(path(), L"9e107d9d372bb6826bd81d3542a419d6"));
    EXPECT_TRUE(checkFileMd5(path(), L"9E107D9D372bb6826bd81d3542a419d6"));
    for (const wchar_t* wrong :
         {L" 9e107d9d372bb6826bd81d3542a419d6", L"9e107d9d372bb6826bd81d3542a419d6 ",
          L"9e107d9d372bb6826bd81d3542a419d", L"9e107d9d372bb6826bd81d3542a419d60",
          L"9e107d9d-372bb6826bd81d3542a419d6", L"", L"d41d8cd98f00b204e9800998ecf8427e"})
        EXPECT_FALSE(checkFileMd5(path(), wrong)) << plat::wideToUtf8(wrong);
}

TEST_F(FileDigestTest, MissingFileAndLargeFiles)
{
    std::filesystem::remove(m_path);
    // This is the MD5 of no bytes at all. A missing file must not match it, while the empty file
    // written next must.
    EXPECT_FALSE(checkFileMd5(path(), L"d41d8cd98f00b204e9800998ecf8427e"));
    testenv::writeFile(m_path, "");
    EXPECT_TRUE(checkFileMd5(path(), L"d41d8cd98f00b204e9800998ecf8427e"));
    // Across block boundaries: 64 KB + 1 bytes of 'a'.
    testenv::writeFile(m_path, std::string(65537, 'a'));
    EXPECT_EQ(fileMd5Hex(path()), L"B3C6FC238E908636E53AABD5AD830CF7");
}
} // namespace
