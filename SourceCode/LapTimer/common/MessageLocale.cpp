#include "MessageLocale.h"

#include "LangString.h"

#include "DebugLog.h"

#include <unicode/uloc.h>

#include <clocale>
#include <cstdlib>
#include <libintl.h>
#include <string>

namespace
{
// What the process had before the first switch, to give back for English.
struct StartMessages_S
{
    std::string messages;
    bool hasLanguageList = false;
    std::string languageList;
};

const StartMessages_S& startMessages()
{
    static const StartMessages_S start = [] {
        StartMessages_S s;
        const char* messages = std::setlocale(LC_MESSAGES, nullptr);
        s.messages = messages ? messages : "C";
        const char* list = std::getenv("LANGUAGE");
        s.hasLanguageList = list && *list;
        if (s.hasLanguageList)
            s.languageList = list;
        return s;
    }();
    return start;
}

// "de_DE" for German, "zh_TW" for Traditional Chinese: the system locale's name (language and
// country, no script) of the language's Windows id.
std::string localeOf(WORD language)
{
    char full[ULOC_FULLNAME_CAPACITY] = "";
    char code[ULOC_LANG_CAPACITY] = "";
    char country[ULOC_COUNTRY_CAPACITY] = "";
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(language, full, sizeof full, &status);
    uloc_getLanguage(full, code, sizeof code, &status);
    uloc_getCountry(full, country, sizeof country, &status);
    if (U_FAILURE(status) || !*code || !*country)
        return {};
    return std::string(code) + "_" + country;
}

bool setMessages(const std::string& base)
{
    for (const char* codeSet : {".UTF-8", ".utf8"})
    {
        if (std::setlocale(LC_MESSAGES, (base + codeSet).c_str()))
            return true;
    }
    return false;
}
} // namespace

bool useMessageLocale(WORD language)
{
    const StartMessages_S& start = startMessages();
    // The C library's own messages (strerror) reach the user inside the program's messages,
    // which read them as UTF-8: they keep that code set whatever LC_CTYPE is.
    bind_textdomain_codeset("libc", "UTF-8");
    // Only the languages with a catalogue of their own speak in the toolkit's dialogs too.
    const std::string locale = literalCatalogueName(language) ? localeOf(language) : std::string();
    const bool set = !locale.empty() && setMessages(locale);
    if (!set)
        std::setlocale(LC_MESSAGES, start.messages.c_str());
    // Only a list the user's environment already holds is replaced (in place, so no other
    // thread's getenv meets a moved environment); with none, the locale alone decides.
    if (start.hasLanguageList)
        setenv("LANGUAGE", set ? locale.c_str() : start.languageList.c_str(), 1);
    if (!locale.empty() && !set)
    {
        writeDebugLog(CString(L"[useMessageLocale] no ") + CString(locale.c_str()) +
                      CString(L".UTF-8 locale on this system: the toolkit's dialogs stay English\n"));
    }
    return set || locale.empty();
}
