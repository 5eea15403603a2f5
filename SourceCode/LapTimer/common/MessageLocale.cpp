#include "MessageLocale.h"

#include "Platform/Utf.h"

#include "LangString.h"

#include "DebugLog.h"

#include <unicode/uloc.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <libintl.h>
#include <locale.h>
#include <atomic>
#include <map>
#include <string>

namespace
{
bool isUtf8CharacterType()
{
    const char* codeSet = nl_langinfo(CODESET);
    return codeSet && (std::strcmp(codeSet, "UTF-8") == 0 || std::strcmp(codeSet, "utf8") == 0);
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

// The process's locale with the language's messages, made once per language and kept for the
// run: a thread may still have an earlier one installed (a scope that switched to "C" gives back
// the locale it found), so none is ever freed. Null when the system has no such locale.
locale_t messagesLocale(const std::string& base)
{
    static std::map<std::string, locale_t> made;
    if (auto it = made.find(base); it != made.end())
        return it->second;
    locale_t result = static_cast<locale_t>(nullptr);
    for (const char* codeSet : {".UTF-8", ".utf8"})
    {
        locale_t process = duplocale(LC_GLOBAL_LOCALE);
        if (!process)
            break;
        result = newlocale(LC_MESSAGES_MASK, (base + codeSet).c_str(), process);
        if (result)
            break;
        freelocale(process);
    }
    made.emplace(base, result);
    return result;
}
// The display language's messages for every thread's system texts; set on the GUI thread, read
// anywhere (the locale objects are never freed).
std::atomic<locale_t> g_displayMessages{static_cast<locale_t>(nullptr)};
} // namespace

CString systemErrorText(int err)
{
    const locale_t messages = g_displayMessages.load();
    return CString(plat::utf8ToWide(strerror_l(err, messages ? messages : LC_GLOBAL_LOCALE)));
}

void prepareProcessLocale()
{
    if (!std::setlocale(LC_CTYPE, "") || !isUtf8CharacterType())
    {
        if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
            std::setlocale(LC_CTYPE, "C.utf8");
    }
    unsetenv("LANGUAGE");
}

bool useMessageLocale(WORD language)
{
    // The C library's own messages (strerror) reach the user inside the program's messages,
    // which read them as UTF-8: they keep that code set whatever LC_CTYPE is.
    bind_textdomain_codeset("libc", "UTF-8");
    // Only the languages with a catalogue of their own speak in the toolkit's dialogs too.
    const std::string locale = literalCatalogueName(language) ? localeOf(language) : std::string();
    const locale_t messages = locale.empty() ? static_cast<locale_t>(nullptr) : messagesLocale(locale);
    uselocale(messages ? messages : LC_GLOBAL_LOCALE);
    g_displayMessages.store(messages);
    if (!locale.empty() && !messages)
    {
        writeDebugLog(CString(L"[useMessageLocale] no ") + CString(locale.c_str()) +
                      CString(L".UTF-8 locale on this system: the toolkit's dialogs stay English\n"));
    }
    return messages || locale.empty();
}
