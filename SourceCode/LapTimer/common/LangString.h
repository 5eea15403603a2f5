#pragma once
// Texts of the user interface by number, from the string tables compiled into the program
// (resources/strings), in the display language with English as the fallback.

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

#include <cstddef>
#include <functional>

constexpr WORD kLangEnglishUS = 1033;

// out = text `id` in the display language, cut at its first line feed; English when that
// language has no text for it; empty when neither has.
void loadLangString(int id, CString& out);
// The same text returned, for where a value reads better than an out parameter.
CString langString(int id);

// The language loadLangString serves (set at start-up and by the options dialog).
void setLangStringLanguage(WORD language);
WORD getLangStringLanguage();
// Told of every display language set above, and of the current one when it is set: the windows'
// literal captions, which come from a catalogue of the toolkit rather than from these tables,
// follow the same switch. The application sets it; none by default.
void setLangStringLanguageHook(std::function<void(WORD)> hook);
// The name of a display language's catalogue of literal captions (po/<name>.po, installed as
// locale/<name>/LC_MESSAGES/lapmira.mo); null for English and for a language that has none, whose
// captions stay the English literals.
const char* literalCatalogueName(WORD language);

struct LangStringEntry_S
{
    int id;
    const wchar_t* text;
};

struct LangStringTable_S
{
    WORD language;
    const LangStringEntry_S* entries;
    size_t count;
};

// The lookup over given tables, as loadLangString does it over the compiled ones.
void loadLangStringFrom(const LangStringTable_S* tables, size_t tableCount, WORD language, int id,
                        CString& out);
// The compiled tables (English first).
const LangStringTable_S* langStringTables(size_t& count);
