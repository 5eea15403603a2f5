/*
 * Gathers the texts of the About box and finds and opens the user manual. Labels come from the
 * language string table, the build date is rewritten by ICU for the display language, and the
 * branding details come from the registry. Whatever cannot be converted or read falls back to the
 * given text or stays empty, so the box can always be filled. Opening the manual first looks up
 * its path, then hands it to the GUI services as a web address or a file.
 */
#include "AboutBoxText.h"

#include "AppStartup.h"
#include "DebugLog.h"
#include "GuiServices.h"
#include "LangString.h"
#include "Registry.h"
#include "RegistrySetting.h"

#include "Platform/Utf.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstring>
#include <ctime>

const wchar_t* const kBundleKey = L"Software\\Kelvra Applications\\Lapmira\\Bundle";

CString buildDateInLanguage(const char* compilerDate, WORD language)
{
    // Every failure below returns this unchanged text; a null date gives an empty one.
    const CString asGiven(compilerDate ? compilerDate : "");
    if (!compilerDate || language == kLangEnglishUS)
        return asGiven;
    char monthName[4] = "";
    int day = 0;
    int year = 0;
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* month = nullptr;
    // The month is found by its offset in kMonths: "Mar" lies at 6, and 6 / 3 gives month 2,
    // counted from 0. The remainder test rejects matches across two names, such as "anF" at 1, and
    // the length test rejects a short "J".
    if (std::sscanf(compilerDate, "%3s %d %d", monthName, &day, &year) != 3 || std::strlen(monthName) != 3 ||
        !(month = std::strstr(kMonths, monthName)) || (month - kMonths) % 3 != 0 || day < 1 || day > 31)
        return asGiven;
    std::tm noon{};
    noon.tm_year = year - 1900;
    noon.tm_mon = static_cast<int>((month - kMonths) / 3);
    noon.tm_mday = day;
    noon.tm_hour = 12;
    // timegm reads the fields as UTC, matching the formatter's zone. "Jan  2 2024" at noon gives
    // 1704196800 seconds, multiplied by 1000 below because ICU counts milliseconds.
    const time_t seconds = timegm(&noon);

    char locale[ULOC_FULLNAME_CAPACITY] = "";
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(language, locale, sizeof locale, &status);
    if (U_FAILURE(status) || !*locale)
        return asGiven;
    // The date alone, in UTC, so no zone moves it to another day.
    static const UChar kUtc[] = {u'U', u'T', u'C', 0};
    UDateFormat* format = udat_open(UDAT_NONE, UDAT_LONG, locale, kUtc, -1, nullptr, 0, &status);
    UChar text[128];
    const int32_t length = U_SUCCESS(status)
                               ? udat_format(format, static_cast<UDate>(seconds) * 1000.0, text, 128, nullptr, &status)
                               : 0;
    if (format)
        udat_close(format);
    wchar_t wide[128];
    int32_t wideLength = 0;
    // ICU delivers UTF-16, while wchar_t may be wider, so the text is converted rather than
    // copied.
    if (U_SUCCESS(status) && length > 0)
        u_strToWCS(wide, 128, &wideLength, text, length, &status);
    // ICU reports a text that exactly fills the buffer with a mere warning, hence the separate
    // test for 128.
    if (U_FAILURE(status) || wideLength <= 0 || wideLength >= 128)
        return asGiven;
    return CString(std::wstring(wide, static_cast<size_t>(wideLength)));
}

AboutBoxText_S makeAboutBoxText(const char* buildDate, int64_t trackMapUpdate)
{
    AboutBoxText_S text;
    loadLangString(157, text.caption);
    loadLangString(90, text.okButton);
    text.version = kAppTitle;
    loadLangString(158, text.buildDate);
    // The date is appended, so the label has to be loaded before it.
    text.buildDate += buildDateInLanguage(buildDate, getLangStringLanguage());

    const time_t seconds = static_cast<time_t>(trackMapUpdate);
    std::tm utc{};
    char date[32] = "";
    CString shown;
    // No catalogue (no update date) is said as such, not as the first day of 1970.
    if (trackMapUpdate <= 0)
        loadLangString(2105, shown);
    else if (gmtime_r(&seconds, &utc) && std::strftime(date, sizeof date, "%Y/%m/%d %H:%M", &utc) > 0)
        shown = CString(date);
    text.trackMap = CString(L"Trackmap: ") + shown;

    CRegistry key(0);
    // When the key does not open, the three branding fields keep their empty defaults.
    if (key.open(kBundleKey, HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE | KEY_SET_VALUE))
    {
        text.logoFile = key[L"LogoFileName"].getString();
        text.companyName = key[L"CompanyName"].getString();
        text.companyUrl = key[L"CompanyURL"].getString();
    }
    return text;
}

namespace
{
// "No users manual is installed ..."
const int kStrNoManual = 2222;
} // namespace

CString getUsersManualPath()
{
    CRegistry key(0);
    // The manual is looked up under the current user, whereas the About box reads the same key
    // path under the local machine.
    if (!key.open(kBundleKey, HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE))
    {
        writeDebugLog(L"_getUsersManualByLang : Open Registry Failed\r\n");
        return CString();
    }
    const WORD language = CRegistrySetting::g_GetDisplayLanguage();
    // Two languages have a value of their own; all others use the English one. The choice depends
    // on the language alone, with no second lookup if the chosen value is empty.
    const wchar_t* value = language == 1028   ? L"SP_UsersManual_TC"
                           : language == 1041 ? L"SP_UsersManual_Japanese"
                                              : L"SP_UsersManual_EN";
    return CString(key[value].getString());
}

bool openUsersManual()
{
    const CString path = getUsersManualPath();
    CString line;
    line.Format(L"UsersManual Path at %s\r\n", path.GetString());
    // Logged before the empty test, so a failed lookup leaves its trace too.
    writeDebugLog(line);
    if (path.IsEmpty())
    {
        // Only the program's own installer writes the key: say so rather than do nothing.
        CString text;
        loadLangString(kStrNoManual, text);
        guiServices().messageBox(text, kGuiMessageInformation);
        return false;
    }
    // A branding key may name the manual on the web as well as on the disk.
    return isWebAddress(path) ? guiServices().openWebAddress(path) : guiServices().openFile(path);
}
