/*
 * Checks the texts of the About box and the choice of the users' manual, both of which depend on
 * values under the bundle's registry key. Each test first points the registry at a new store file,
 * so that it starts without that key and sees only what it writes itself. Missing values must
 * leave the matching texts empty, while the version, dates and button remain.
 */
#include "AboutBoxText.h"
#include "AppStartup.h"
#include "Registry.h"
#include "RegistrySetting.h"
#include "support/DebugLogCapture.h"
#include "support/TestEnv.h"

#include "Platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
// Stores a string value with its terminating null, as REG_SZ data expects. The size is in bytes:
// "Dealer Ltd" has 10 characters and is stored as 11 * sizeof(wchar_t).
void setMachineText(const wchar_t* name, const std::wstring& text)
{
    plat::reg::setMachineValue(kBundleKey, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

TEST(StartupAbout, WithoutTheBrandingKeyShowsVersionBuildDateAndTrackMapDateOnly)
{
    plat::reg::setStoreFile(testenv::makeTempDir("about") + "/registry.db");
    // The date is UTC whatever the local zone.
    const char* savedTz = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned; afterwards the
    // pointer only tells whether TZ was set.
    const std::string saved = savedTz ? savedTz : "";
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    // 1700000000 is 22:13:20 UTC on 14 November 2023. In Tokyo it is already 07:13 on the 15th, so
    // a local-time conversion would show in the text.
    const AboutBoxText_S text = makeAboutBoxText("Jan  2 2024", 1700000000);
    if (savedTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    EXPECT_EQ(text.caption, L"About");
    EXPECT_EQ(text.version, L"Kelvra - Lapmira Version 3.99.830");
    EXPECT_EQ(text.buildDate, L"Build Date: Jan  2 2024");
    EXPECT_EQ(text.trackMap, L"Trackmap: 2023/11/14 22:13");
    EXPECT_EQ(text.okButton, L"OK");
    EXPECT_TRUE(text.logoFile.IsEmpty());
    EXPECT_TRUE(text.companyName.IsEmpty());
    EXPECT_TRUE(text.companyUrl.IsEmpty());
}

TEST(StartupAbout, TakesLogoCompanyAndLinkFromTheBrandingKey)
{
    plat::reg::setStoreFile(testenv::makeTempDir("about") + "/registry.db");
    setMachineText(L"LogoFileName", L"/opt/logo.bmp");
    setMachineText(L"CompanyName", L"Dealer Ltd");
    setMachineText(L"CompanyURL", L"https://dealer.example");
    const AboutBoxText_S text = makeAboutBoxText("Jan  2 2024", 0);
    EXPECT_EQ(text.logoFile, L"/opt/logo.bmp");
    EXPECT_EQ(text.companyName, L"Dealer Ltd");
    EXPECT_EQ(text.companyUrl, L"https://dealer.example");
    // No catalogue has no update date: the box says none is installed, not 1970.
    EXPECT_EQ(text.trackMap, L"Trackmap: none installed");
}

TEST(StartupUsersManual, PicksTheManualOfTheDisplayLanguage)
{
    plat::reg::setStoreFile(testenv::makeTempDir("manual") + "/registry.db");
    {
        // The key does not exist yet, so the lookup gives an empty path and logs this one line.
        testenv::DebugLogCapture log;
        EXPECT_TRUE(getUsersManualPath().IsEmpty());
        EXPECT_EQ(log.text(), L"_getUsersManualByLang : Open Registry Failed\r\n");
    }
    {
        CRegistry key(CRegistry::kCreateKey);
        ASSERT_TRUE(key.open(kBundleKey));
        key[L"SP_UsersManual_TC"].setString(L"/doc/tc.pdf");
        key[L"SP_UsersManual_Japanese"].setString(L"/doc/ja.pdf");
        key[L"SP_UsersManual_EN"].setString(L"/doc/en.pdf");
    }
    // 1031 (German) has no manual of its own and falls back to the English one.
    const struct
    {
        WORD language;
        const wchar_t* path;
    } cases[] = {
        {1028, L"/doc/tc.pdf"}, {1041, L"/doc/ja.pdf"}, {1033, L"/doc/en.pdf"}, {1031, L"/doc/en.pdf"}};
    for (const auto& c : cases)
    {
        CRegistrySetting::g_SetDisplayLanguage(c.language);
        EXPECT_EQ(getUsersManualPath(), c.path) << c.language;
    }
}
} // namespace
