#include "UpdateListCsv.h"

#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
CString wide(const std::string& path)
{
    return CString(std::wstring(path.begin(), path.end()));
}

CUpdateListCsv listOf(std::initializer_list<const wchar_t*> lines)
{
    CUpdateListCsv list;
    for (const wchar_t* line : lines)
        list.addLine(line);
    return list;
}
} // namespace

TEST(UpdateListCsvTest, ReadsNameAndNumberOfEachLine)
{
    const struct
    {
        const wchar_t* line;
        const wchar_t* name;
        int64_t number;
    } cases[] = {
        {L"ABC,12", L"ABC", 12},
        {L" ABC ,12", L" ABC ", 12},             // the name is taken exactly
        {L"ABC,  +7", L"ABC", 7},                // leading blanks and a sign
        {L"ABC,-3", L"ABC", -3},
        {L"ABC,12abc,5", L"ABC", 12},            // digits up to the first other character
        {L"ABC,x12", L"ABC", 0},
        {L"ABC,", L"ABC", 0},
        {L"42", L"", 42},                        // no comma: the whole line is the number
        {L"", L"", 0},
        {L"ABC,99999999999999999999", L"ABC", INT64_MAX}, // beyond 64 bits: the largest value
    };
    for (const auto& c : cases)
    {
        const CUpdateListCsv list = listOf({c.line});
        ASSERT_EQ(list.entries().size(), 1u) << c.line;
        EXPECT_EQ(list.entries().begin()->first, c.name) << c.line;
        EXPECT_EQ(list.entries().begin()->second, c.number) << c.line;
    }
}

TEST(UpdateListCsvTest, ReadsBothTextFormsAndTellsMissingFromUnreadable)
{
    const std::string dir = testenv::makeTempDir();
    // Code-page text, mixed line ends, a later duplicate and a last line without its end.
    testenv::writeFile(dir + "/ansi.csv", "ABC,9\r\nabc,3\nS\xE9ville,4\r\nABC,11\r\nLAST,5");
    CUpdateListCsv ansi;
    ASSERT_EQ(ansi.read(wide(dir + "/ansi.csv")), CUpdateListCsv::ReadResult::Read);
    const std::map<std::wstring, int64_t> expected = {
        {L"ABC", 11}, {L"abc", 3}, {L"S\u00E9ville", 4}, {L"LAST", 5}};
    EXPECT_EQ(ansi.entries(), expected);

    // UTF-16LE after the mark: the first line is an entry too.
    const std::u16string text = u"T1,20240131\r\nT2,7\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text)
    {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    testenv::writeFile(dir + "/wide.csv", bytes);
    CUpdateListCsv utf16;
    ASSERT_EQ(utf16.read(wide(dir + "/wide.csv")), CUpdateListCsv::ReadResult::Read);
    EXPECT_EQ(utf16.version(L"T1"), 20240131);
    EXPECT_EQ(utf16.version(L"T2"), 7);
    EXPECT_EQ(utf16.version(L"T3"), 0);

    EXPECT_EQ(utf16.read(wide(dir + "/none.csv")), CUpdateListCsv::ReadResult::Missing);
    EXPECT_TRUE(utf16.entries().empty()) << "a failed read leaves no stale table";
    std::filesystem::create_directory(dir + "/folder.csv");
    EXPECT_EQ(utf16.read(wide(dir + "/folder.csv")), CUpdateListCsv::ReadResult::Unreadable);
    if (geteuid() != 0)
    {
        chmod((dir + "/ansi.csv").c_str(), 0);
        EXPECT_EQ(ansi.read(wide(dir + "/ansi.csv")), CUpdateListCsv::ReadResult::Unreadable);
    }
}

TEST(UpdateListCsvTest, ChangedTracksAgainstTheDeviceList)
{
    // ABC,12 in the package against each device state.
    const struct
    {
        std::initializer_list<const wchar_t*> device;
        bool changed;
    } cases[] = {
        {{L"ABC,9"}, true}, {{L"ABC,12"}, false}, {{L"ABC,15"}, false},
        {{L"ABC,0"}, true}, {{}, true},          {{L"abc,50"}, true}, // names compare exactly
    };
    for (const auto& c : cases)
    {
        const auto changed = CUpdateListCsv::changedTracks(listOf({L"ABC,12"}), listOf(c.device));
        EXPECT_EQ(!changed.empty(), c.changed) << (c.device.size() ? *c.device.begin() : L"(absent)");
    }

    // 0 on both sides is changed every time; an empty line is an entry of its own; a number
    // below zero is a very large unsigned one; tracks only the device has are left out.
    const CUpdateListCsv package = listOf({L"ZERO,0", L"", L"NEG,-1", L"OLD,3", L"B,2", L"A,1", L"B,5"});
    const CUpdateListCsv device = listOf({L"ZERO,0", L"NEG,9", L"OLD,3", L"B,4", L"ONLYDEV,8", L"A,1"});
    EXPECT_EQ(CUpdateListCsv::changedTracks(package, device),
              (std::vector<std::wstring>{L"", L"B", L"NEG", L"ZERO"}));
}
