/*
 * Maps a display language, or failing that the user's UI language, to an index into one language
 * table, and fills JSON values with icon descriptors for sport types. The index is computed first
 * and then used to read the language parameter or script name. An index or sport type outside its
 * table falls back to a fixed entry instead of reading past the end.
 */
#include "MapLanguage.h"

#include "RegistrySetting.h"
#include "UserUiLanguage.h"

#include "zqJsonValue.h"

#include <utility>

namespace
{
struct MapLanguage_S
{
    int langId;
    const wchar_t* param;
    const wchar_t* scriptName;
};

// The position of a row is the language index itself, so the rows must keep their order; row 0 is
// also the fallback.
const MapLanguage_S kLanguages[] = {
    {1033, L"&hl=en", L"EN"},
    {2052, L"&hl=zh-CN", L"SimplifiedChinese"},
    {1028, L"&hl=zh-TW", L"TraditionalChinese"},
    {1043, L"&hl=nl", L"Dutch"},
    {1036, L"&hl=fr", L"French"},
    {1031, L"&hl=de", L"German"},
    {1040, L"&hl=it", L"Italian"},
    {1041, L"&hl=ja", L"Japanese"},
    {1046, L"&hl=pt", L"Portuguese"},
    {1049, L"&hl=ru", L"Russian"},
    {3082, L"&hl=es", L"Spanish"},
    {1042, L"&hl=ko", L"Korean"},
};
constexpr int kLanguageCount = static_cast<int>(std::size(kLanguages));

// The full language the pages take for a primary language of the user's UI language.
int languageOfPrimary(int primary)
{
    static const std::pair<int, int> kPrimary[] = {{4, 1028},  {7, 1031},  {10, 3082}, {12, 1036}, {16, 1040},
                                                   {17, 1041}, {18, 1042}, {19, 1043}, {25, 1049}, {30, 1054}};
    for (const auto& [p, lang] : kPrimary)
        if (p == primary)
            return lang;
    return 1033;
}

const wchar_t* const kPoiIcons[] = {L"POI_cycling.png",      L"POI_runing.png",    L"POI_hiking.png",
                                    L"POI_moto-cycling.png", L"POI_rowling.png",   L"POI_skiing.png",
                                    L"POI_multi-sport.png",  L"POI_car-racing.png", L"POI_other.png"};
constexpr int kOtherSport = 8;
} // namespace

int mapLanguageIndexFor(int displayLanguage, int userUiLanguage)
{
    // The low ten bits of a Windows language id are the primary language: a UI language of 2052
    // gives 4, then 1028 and index 2, whereas 2052 as display language gives index 1.
    const int language = displayLanguage == 0 ? languageOfPrimary(userUiLanguage & 0x3ff) : displayLanguage;
    // Row 0 is not searched because a miss returns 0 anyway.
    for (int i = 1; i < kLanguageCount; ++i)
        if (kLanguages[i].langId == language)
            return i;
    return 0;
}

int getMapLanguageIndex()
{
    return mapLanguageIndexFor(CRegistrySetting::g_GetDisplayLanguage(), getUserDefaultUiLanguage());
}

CString getMapLanguageParam()
{
    const int index = getMapLanguageIndex();
    return kLanguages[index >= 0 && index < kLanguageCount ? index : 0].param;
}

const wchar_t* mapScriptLanguageName(int index)
{
    return kLanguages[index >= 0 && index < kLanguageCount ? index : 0].scriptName;
}

CString mapLanguageFile(int index)
{
    return CString(mapScriptLanguageName(index)) + L".js";
}

void makeIconDescriptor(zqJsonValue_C& value, const wchar_t* relPath, const wchar_t* fileName, int width,
                        int height, int anchorX, int anchorY)
{
    value.setObject();
    value.addMember(L"relPath", jsonNew(relPath));
    value.addMember(L"fileName", jsonNew(fileName));
    value.addMember(L"width", jsonNew(width));
    value.addMember(L"height", jsonNew(height));
    value.addMember(L"anchorX", jsonNew(anchorX));
    value.addMember(L"anchorY", jsonNew(anchorY));
}

void getPoiIconDescriptor(zqJsonValue_C& value, const wchar_t* relPath, int sportType)
{
    // A type of -1 or 9 becomes 8, so the index stays inside kPoiIcons.
    const int type = sportType >= 0 && sportType < kOtherSport ? sportType : kOtherSport;
    // The anchor is the middle of the bottom pixel row of the 48 by 48 image.
    makeIconDescriptor(value, relPath, kPoiIcons[type], 48, 48, 24, 47);
}

void buildPoiIconArray(zqJsonValue_C& array, const wchar_t* relPath)
{
    array.setArray();
    // Type 7 is skipped, so array position and sport type agree only up to 6; position 7 holds the
    // icon of type 8.
    for (int type : {0, 1, 2, 3, 4, 5, 6, kOtherSport})
    {
        auto icon = jsonNew();
        getPoiIconDescriptor(*icon, relPath, type);
        array.append(std::move(icon));
    }
}
