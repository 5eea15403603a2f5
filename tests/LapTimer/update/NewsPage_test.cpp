// The news page's address from the user's locale and display language, and which navigations
// stay in the news window.

#include "NewsPage.h"

#include "WebAccountController.h"

#include <gtest/gtest.h>

// The two parameters are independent: locate comes from the locale, lang from the display
// language's number. A French user gets "Other" with FR, while a German one gets DE with EN,
// because 1031 has no news language of its own.
TEST(NewsPage, AddressFromTheLocaleAndTheDisplayLanguage)
{
    const struct
    {
        const char* locale;
        WORD language;
        const wchar_t* locate;
        const wchar_t* lang;
    } cases[] = {
        {"de_DE.UTF-8", 1031, L"DE", L"EN"},
        {"ja_JP.UTF-8", 1041, L"JP", L"JP"},
        {"fr_FR.UTF-8", 1036, L"Other", L"FR"},
        {"zh_TW", 1028, L"TW", L"zh_TW"},
        {"C", 0, L"Other", L"EN"},
        {"ru_RU", 1049, L"Other", L"RU"},
        {"cs_CZ", 1029, L"Other", L"CS"},
        {"mn_MN", 1104, L"Other", L"MN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CString(L"https://site.example/ftp_folder/Lapmira/ShowPushNews_new.php?locate=") +
                      c.locate + L"&lang=" + c.lang + L"&platform=PC&appVer=3.99.830",
                  newsPageAddress(L"https://site.example/", newsLocationOfLocale(c.locale), c.language,
                                  L"3.99.830"))
            << c.locale;
    // Without a site there is no address at all, not a relative one.
    EXPECT_EQ(CString(), newsPageAddress(L"", L"DE", 1033, L"3.99.830"));
}

TEST(NewsPage, OnlyTheNewsPagesOwnLoadsStayInTheWindow)
{
    const std::wstring home = L"https://site.example/news.php?x=1";
    const struct
    {
        // Until the page has loaded, web addresses in the main frame stay, which lets redirects
        // through. Afterwards only the home address stays there and other web links go to the
        // browser. Frames may load from other hosts. Schemes other than http and https are dropped
        // in each state, and case does not matter.
        bool requested, loaded, mainFrame;
        const wchar_t* url;
        NewsNavigation_E what;
    } cases[] = {
        {false, false, true, L"https://site.example/news.php?x=1", kNewsNavigationLoad},
        {true, false, true, L"https://site.example/moved.php", kNewsNavigationLoad},   // its redirect
        {true, true, true, L"https://site.example/news.php?x=1", kNewsNavigationLoad}, // a reload
        {true, true, false, L"https://ads.example/frame", kNewsNavigationLoad},
        {true, true, false, L"file:///etc/passwd", kNewsNavigationDrop},
        {true, true, true, L"https://other.example/", kNewsNavigationOpenInBrowser},
        {true, true, true, L"HTTP://other.example/", kNewsNavigationOpenInBrowser},
        {true, true, true, L"file:///etc/passwd", kNewsNavigationDrop},
        {true, true, true, L"cmd:goToMap:1", kNewsNavigationDrop},
        {true, true, true, L"javascript:alert(1)", kNewsNavigationDrop},
        {true, false, true, L"cmd:x", kNewsNavigationDrop},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.what, newsNavigation(c.requested, c.loaded, c.mainFrame, c.url, home)) << (&c - cases);
}
