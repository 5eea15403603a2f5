/*
 * Derives a Windows language identifier from the locale environment variables, using ICU for the
 * mapping. The first non-empty variable decides, and whatever cannot be mapped ends as US English.
 */
#include "UserUiLanguage.h"

#include "LangString.h"

#include <unicode/uloc.h>

#include <cstdint>
#include <cstdlib>
#include <string>

WORD getUserDefaultUiLanguage()
{
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* v = std::getenv(name);
        if (v && *v)
        {
            locale = v;
            break;
        }
    }
    // "de_DE.UTF-8@euro" -> "de_DE"
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return kLangEnglishUS;
    uint32_t id = uloc_getLCID(locale.c_str());
    // The low ten bits hold the language and the bits above them the country, so a smaller value
    // lacks a country. "de" expands to "de_Latn_DE", and "de_DE" then gives 0x0407.
    if (id < 0x400)
    {
        // A language without its country: the country it is most likely spoken in.
        char full[ULOC_FULLNAME_CAPACITY];
        UErrorCode status = U_ZERO_ERROR;
        uloc_addLikelySubtags(locale.c_str(), full, sizeof full, &status);
        if (U_SUCCESS(status))
        {
            char lang[ULOC_LANG_CAPACITY];
            char country[ULOC_COUNTRY_CAPACITY];
            UErrorCode s1 = U_ZERO_ERROR;
            UErrorCode s2 = U_ZERO_ERROR;
            uloc_getLanguage(full, lang, sizeof lang, &s1);
            uloc_getCountry(full, country, sizeof country, &s2);
            if (U_SUCCESS(s1) && U_SUCCESS(s2))
                id = uloc_getLCID((std::string(lang) + "_" + country).c_str());
        }
    }
    // Also catches 0 from an unknown locale and values too large for a WORD.
    return id >= 0x400 && id <= 0xFFFF ? static_cast<WORD>(id) : kLangEnglishUS;
}
