// The account windows' decisions without a window: the sign-up checks and country list, the
// account picture's file and scale, the password page's address.

#include "AccountForms.h"

#include "zqJsonReader.h"
#include "zqJsonValue.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <memory>

namespace
{
// The caller owns the parsed tree, which outlives the local reader that built it.
std::unique_ptr<zqJsonValue_C> parse(const wchar_t* text)
{
    zqJsonReader_C reader;
    return std::unique_ptr<zqJsonValue_C>(reader.parseText(text, wcslen(text)));
}
} // namespace

TEST(AccountForms, CountryListFollowsTheNumberedKeys)
{
    // The keys are written from "12" down to "1", so a list that kept the text's order would start
    // with c12, and one sorted as text would put "10" before "2". Both would fail the comparison
    // below.
    std::wstring twelve = L"{";
    for (int i = 12; i >= 1; --i)
        twelve += L"\"" + std::to_wstring(i) + L"\":{\"code\":\"c" + std::to_wstring(i) + L"\",\"DE\":\"n" +
                  std::to_wstring(i) + L"\"}" + (i > 1 ? L"," : L"}");
    const auto numbered = parse(twelve.c_str());
    const std::vector<CountryItem_S> items = countryItems(numbered.get(), L"DE");
    ASSERT_EQ(12u, items.size());
    // Entry i belongs to key i + 1: items[0] must hold c1 and n1, items[9] must hold c10 and n10.
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(CString((L"c" + std::to_wstring(i + 1)).c_str()), items[i].code);
        EXPECT_EQ(CString((L"n" + std::to_wstring(i + 1)).c_str()), items[i].name);
    }

    // Two members "1" and "3": the second entry is the missing "2"; "3" is never reached. A name
    // that is not text is empty.
    const auto gap =
        parse(L"{\"1\":{\"code\":\"49\",\"EN\":\"Germany\"},\"3\":{\"code\":\"81\",\"EN\":\"Japan\"}}");
    const std::vector<CountryItem_S> two = countryItems(gap.get(), L"EN");
    // Stops the test on a wrong size, because two[1] is read right after.
    ASSERT_EQ(2u, two.size());
    EXPECT_EQ(CString(L"Germany"), two[0].name);
    EXPECT_EQ(CString(), two[1].code);
    EXPECT_EQ(CString(), two[1].name);
    // The code 886 is a JSON number, not a string. The entry still exists, but its code comes out
    // empty instead of "886".
    const auto number = parse(L"{\"1\":{\"code\":886,\"EN\":\"Taiwan\"}}");
    EXPECT_EQ(CString(), countryItems(number.get(), L"EN")[0].code);

    EXPECT_TRUE(countryItems(nullptr, L"EN").empty());
    // The array has two elements but no keys, so it gives no entries, as null does. The temporary
    // from parse lives until the end of the full expression, so the raw pointer stays valid during
    // the call.
    EXPECT_TRUE(countryItems(parse(L"[1,2]").get(), L"EN").empty());
}

TEST(AccountForms, SignUpChecksInTheirOrder)
{
    const struct
    {
        const wchar_t* email;
        const wchar_t* password;
        const wchar_t* name;
        bool country;
        // 0 accepts the form. 1023 stands for an empty field or no country, 935 for an e-mail
        // without exactly one @ between two non-empty parts, 936 for a password outside 5 to 16
        // characters or with anything but ASCII letters and digits. The rows sit on the borders: 5
        // and 16 characters pass, 4 and 17 fail.
        int error;
    } cases[] = {
        {L"a@b", L"abcde", L"N", true, 0},
        {L"a@b", L"1234567890123456", L"N", true, 0},
        {L"a@b", L"ABCde12", L"N", true, 0},
        // An empty field beats a bad e-mail.
        {L"@a", L"abcde", L"", true, 1023},
        {L"", L"abcde", L"N", true, 1023},
        {L"a@b", L"", L"N", true, 1023},
        {L"a@b", L"abcde", L"N", false, 1023},
        {L"@a", L"abcde", L"N", true, 935},
        {L"a@", L"abcde", L"N", true, 935},
        {L"a@@b", L"abcde", L"N", true, 935},
        {L"ab", L"abcde", L"N", true, 935},
        {L"a@b", L"abcd", L"N", true, 936},
        {L"a@b", L"abcdefghijklmnopq", L"N", true, 936},
        {L"a@b", L"abc de", L"N", true, 936},
        {L"a@b", L"abc-de", L"N", true, 936},
        {L"a@b", L"abc\u00E9de", L"N", true, 936},
        {L"a@b", L"\uFF41bcde", L"N", true, 936}, // a full-width letter is no ASCII letter
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error, signUpFormError(c.email, c.password, c.name, c.country))
            << plat::wideToUtf8(c.email) << " " << plat::wideToUtf8(c.password);
}

TEST(AccountForms, PictureIsFoundByExtensionOnly)
{
    // The folder's own name holds "png": only the file's extension is tried.
    const std::string folder = testenv::makeTempDir("png") + "/png.jpg";
    std::filesystem::create_directories(folder);
    // The folder exists but holds no picture yet, and the answer is an empty path.
    EXPECT_EQ("", findAccountPicture(folder, 57));
    // Files are added from the least to the most preferred extension and the earlier ones stay, so
    // each new result shows that .jpg beats .jpeg and .png beats both. Writing 57.png first would
    // hide the other two steps.
    testenv::writeFile(folder + "/57.jpeg", "x");
    EXPECT_EQ(folder + "/57.jpeg", findAccountPicture(folder, 57));
    testenv::writeFile(folder + "/57.jpg", "x");
    EXPECT_EQ(folder + "/57.jpg", findAccountPicture(folder, 57));
    testenv::writeFile(folder + "/57.png", "x");
    EXPECT_EQ(folder + "/57.png", findAccountPicture(folder, 57));
    // The number must match the whole file name before the extension: 5 does not pick up 57.png.
    EXPECT_EQ("", findAccountPicture(folder, 5));
}

TEST(AccountForms, PictureScale)
{
    const struct
    {
        // The box's longer side decides which side is fitted, and the other follows the picture's
        // ratio, even past the box. A 130x100 box fits the width: 400x200 gives 200 * 130 / 400 =
        // 65 high, and 100x300 gives 390. A 100x130 box fits the height: 200x100 becomes 260 wide.
        // A square box is filled as it is, so 300x50 becomes 100x100.
        int boxW, boxH, w, h;
        bool ok;
        int outW, outH;
    } cases[] = {
        {130, 100, 400, 200, true, 130, 65},  {130, 100, 100, 300, true, 130, 390},
        {100, 130, 200, 100, true, 260, 130}, {100, 100, 300, 50, true, 100, 100},
        {130, 100, 0, 0, false, 0, 0},        {0, 0, 10, 10, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        int w = 0;
        int h = 0;
        EXPECT_EQ(c.ok, accountPictureSize(c.boxW, c.boxH, c.w, c.h, w, h)) << c.boxW << "x" << c.boxH;
        // For a refused size only the return value counts; the zeros in those rows are not
        // compared.
        if (c.ok)
        {
            EXPECT_EQ(c.outW, w);
            EXPECT_EQ(c.outH, h);
        }
    }
}

TEST(AccountForms, PasswordPageOnlyUnderAWebAddress)
{
    EXPECT_EQ(CString(L"https://svc.example/v2/d/dashboard/forgetPW.php"),
              passwordResetAddress(L"https://svc.example/"));
    EXPECT_EQ(CString(L"HTTP://h/v2/d/dashboard/forgetPW.php"), passwordResetAddress(L"HTTP://h"));
    for (const wchar_t* address : {L"", L"file:///etc", L"javascript:alert(1)", L"https://"})
        EXPECT_EQ(CString(), passwordResetAddress(address)) << plat::wideToUtf8(address);
}
