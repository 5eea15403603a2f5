#pragma once
// Texts of the user interface by number, from the string tables compiled into the program
// (resources/strings), in the display language with English as the fallback.

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

#include <cstddef>

constexpr WORD kLangEnglishUS = 1033;

// out = text `id` in the display language, cut at its first line feed; English when that
// language has no text for it; empty when neither has.
void loadLangString(int id, CString& out);

// The language loadLangString serves (set at start-up and by the options dialog).
void setLangStringLanguage(WORD language);
WORD getLangStringLanguage();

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
