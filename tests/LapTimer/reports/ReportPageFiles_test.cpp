// Page files and the weight field's input rule.

#include "ReportPageFiles.h"
#include "WeightInput.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

// The order of the calls matters: removing the folder ends its life, and the next reportPageFolder
// call then makes one again.
TEST(ReportPageFiles, OnePrivateFolderPerRunWithUtf16Pages)
{
    const CString folder = reportPageFolder();
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_EQ(folder, reportPageFolder());
    const std::filesystem::path dir = plat::wideToUtf8(folder.str());
    // Masked to the permission bits, owner_all means that group and others have no access at all.
    EXPECT_EQ(std::filesystem::perms::owner_all,
              std::filesystem::status(dir).permissions() & std::filesystem::perms::all);

    const CString path = folder + L"/p.htm";
    ASSERT_TRUE(writeReportPageFile(path, L"<p>Z\u00fcrich</p>", L"unused\n"));
    // The explicit length keeps the embedded zero bytes, which would otherwise end the string: two
    // bytes of byte order mark, then five characters of two bytes each, low byte first.
    EXPECT_EQ(std::string("\xFF\xFE<\0p\0>\0Z\0\xFC\0", 12),
              testenv::readAll(plat::wideToUtf8(path.str())).substr(0, 12));

    removeReportPageFolder();
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_TRUE(std::filesystem::is_directory(plat::wideToUtf8(reportPageFolder().str())));

    testenv::DebugLogCapture log;
    // The subfolder was never created, so the write fails, and the third argument is what reaches
    // the log.
    EXPECT_FALSE(writeReportPageFile(folder + L"/gone/p.htm", L"x",
                                     L"[CLapInfoWeb::UpdateContent] Write analysis Html ... [fail]\n"));
    EXPECT_NE(log.text().find(L"[CLapInfoWeb::UpdateContent] Write analysis Html ... [fail]\n"),
              std::wstring::npos);
}

TEST(ReportPageFiles, NamesCycleThroughFive)
{
    CPageFileCounter counter;
    std::wstring names;
    // Six calls go one past the five names, so the last shows 4 wrapping to 0.
    for (int i = 0; i < 6; ++i)
        names += counter.nextName(L"LapInfoTempFile%d.htm").str() + L" ";
    EXPECT_EQ(L"LapInfoTempFile0.htm LapInfoTempFile1.htm LapInfoTempFile2.htm LapInfoTempFile3.htm "
              L"LapInfoTempFile4.htm LapInfoTempFile0.htm ",
              names);
}

TEST(WeightInput, FilterKeepsDigitsAndOnePoint)
{
    // A bad last character is dropped, but one further in stays, as in 1a2.
    const struct
    {
        const wchar_t* typed;
        const wchar_t* kept;
    } cases[] = {{L"12a", L"12"}, {L".5", L"0.5"}, {L".", L"0."},    {L"1.2.", L"1.2"}, {L"1.2", L"1.2"},
                 {L"", L""},      {L"a", L""},     {L"1a2", L"1a2"}, {L"12-", L"12"}};
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.kept), filterWeightText(c.typed)) << c.typed;

    // Starts at -1 so that the 0 stored for empty text is seen to come from the call.
    double w = -1;
    EXPECT_TRUE(parseWeight(L"", w));
    EXPECT_EQ(0.0, w);
    EXPECT_TRUE(parseWeight(L"1250.5", w));
    EXPECT_EQ(1250.5, w);
    // Refused, the weight kept: anything the whole-kilogram text of the power table cannot show.
    for (const wchar_t* refused : {L"-3", L"inf", L"-inf", L"nan", L"infinity", L"1e300", L"2147483648"})
    {
        EXPECT_FALSE(parseWeight(refused, w)) << refused;
        EXPECT_EQ(1250.5, w) << refused;
    }
    // Above the largest 32-bit integer, yet accepted because its whole part still fits; 2147483648
    // does not.
    EXPECT_TRUE(parseWeight(L"2147483647.5", w));
}
