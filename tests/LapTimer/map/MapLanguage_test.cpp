/*
 * Checks how a map language index is chosen from a display-language number with the user's
 * language as fallback, and how numeric indexes turn into script file names and POI icon
 * descriptors. The functions are called directly, without a fixture, and values outside the known
 * range are tried beside valid ones. The state shared with the rest of the process is the LC_ALL
 * variable, which the first test changes and puts back.
 */
#include "AppStartup.h"
#include "MapLanguage.h"

#include "zqJsonValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(MapLanguage, IndexFromDisplayLanguageOrTheUsersLanguage)
{
    // A non-zero display language settles the result alone: {1033, 2052} gives 0 although 2052 as
    // the user's language gives 2. With display 0, 0x0407 and 0x0807 share the low part 0x07 and
    // so both give 5.
    struct Case
    {
        int display;
        int ui;
        int index;
    } cases[] = {
        {2052, 1033, 1}, {1028, 1033, 2}, {1046, 1033, 8}, {3082, 1033, 10}, {1042, 1033, 11},
        {1033, 2052, 0}, {1054, 1033, 0}, {9999, 1033, 0},
        // Display language 0: the primary language decides, every Chinese one as Traditional,
        // Portuguese and Thai as English.
        {0, 2052, 2}, {0, 1028, 2}, {0, 0x0407, 5}, {0, 0x0807, 5}, {0, 2070, 0}, {0, 1054, 0}, {0, 0x0419, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapLanguageIndexFor(c.display, c.ui), c.index) << c.display << " " << c.ui;

    // The user's language as the program reads it from the environment.
    for (const auto& [lang, index] : {std::pair{"zh_CN.UTF-8", 2}, {"th_TH.UTF-8", 0}, {"de_AT.UTF-8", 5}})
    {
        const char* saved = std::getenv("LC_ALL");
        // The value is copied before setenv, which may invalidate the pointer from getenv. After
        // that, the pointer is just tested for null, to tell an unset variable from an empty one.
        const std::string keep = saved ? saved : "";
        setenv("LC_ALL", lang, 1);
        EXPECT_EQ(mapLanguageIndexFor(0, getUserDefaultUiLanguage()), index) << lang;
        if (saved)
            setenv("LC_ALL", keep.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
}

TEST(MapLanguage, FilesAndIconsFallBackForUnknownValues)
{
    EXPECT_EQ(mapLanguageFile(11), L"Korean.js");
    EXPECT_EQ(mapLanguageFile(12), L"EN.js");
    EXPECT_EQ(mapLanguageFile(-1), L"EN.js");

    for (const auto& [type, name] : {std::pair{7, L"POI_car-racing.png"}, {0, L"POI_cycling.png"},
                                     {8, L"POI_other.png"}, {9, L"POI_other.png"}, {-1, L"POI_other.png"}})
    {
        zqJsonValue_C icon;
        getPoiIconDescriptor(icon, L"web/", type);
        EXPECT_EQ(icon.toString(true), L" { \"anchorX\" : 24 , \"anchorY\" : 47 , \"fileName\" : \"" +
                                           std::wstring(name) +
                                           L"\" , \"height\" : 48 , \"relPath\" : \"web/\" , \"width\" : 48 } ")
            << type;
    }
    // The project pages' eight: no car racing.
    zqJsonValue_C all;
    // The array is built apart from the single descriptors above, so type 7 can have an icon there
    // and still be absent here.
    buildPoiIconArray(all, L"r/");
    ASSERT_EQ(all.getArray()->size(), 8u);
    EXPECT_EQ(std::wstring(all.getArray()->back()->member(L"fileName")->getString()), L"POI_other.png");
    EXPECT_EQ(all.toString(true).find(L"car-racing"), std::wstring::npos);
}
