/*
 * Serves the user interface's texts by language and number from arrays compiled into the program.
 * A lookup scans the tables for the language, then the entries for the number, cuts the text at
 * its first line feed and, if nothing usable was found, repeats the scan for English. The current
 * language is one atomic shared by all lookups; changing it also calls a single optional hook. A
 * separate short list maps some languages to catalogue names.
 */
#include "LangString.h"

#include <atomic>
#include <iterator>
#include <utility>

namespace
{
// Each table ends with a sentinel so an empty translation still compiles to an array.
const LangStringEntry_S kEnUS[] = {
#include "resources/strings/en-US.inc"
    {-1, nullptr}};
const LangStringEntry_S kZhTW[] = {
#include "resources/strings/zh-TW.inc"
    {-1, nullptr}};
const LangStringEntry_S kZhCN[] = {
#include "resources/strings/zh-CN.inc"
    {-1, nullptr}};
const LangStringEntry_S kJaJP[] = {
#include "resources/strings/ja-JP.inc"
    {-1, nullptr}};
const LangStringEntry_S kKoKR[] = {
#include "resources/strings/ko-KR.inc"
    {-1, nullptr}};
const LangStringEntry_S kDeDE[] = {
#include "resources/strings/de-DE.inc"
    {-1, nullptr}};
const LangStringEntry_S kFrFR[] = {
#include "resources/strings/fr-FR.inc"
    {-1, nullptr}};
const LangStringEntry_S kItIT[] = {
#include "resources/strings/it-IT.inc"
    {-1, nullptr}};
const LangStringEntry_S kEsES[] = {
#include "resources/strings/es-ES.inc"
    {-1, nullptr}};
const LangStringEntry_S kNlNL[] = {
#include "resources/strings/nl-NL.inc"
    {-1, nullptr}};
const LangStringEntry_S kCsCZ[] = {
#include "resources/strings/cs-CZ.inc"
    {-1, nullptr}};
const LangStringEntry_S kRuRU[] = {
#include "resources/strings/ru-RU.inc"
    {-1, nullptr}};
const LangStringEntry_S kEtEE[] = {
#include "resources/strings/et-EE.inc"
    {-1, nullptr}};

// The count leaves out the sentinel: two strings plus {-1, nullptr} give 2, and an empty
// translation gives 0. The argument must be the array itself, since std::size does not accept a
// pointer.
#define LANG_TABLE(lang, table)                                                                              \
    {                                                                                                        \
        lang, table, std::size(table) - 1                                                                    \
    }
const LangStringTable_S kTables[] = {
    LANG_TABLE(1033, kEnUS), LANG_TABLE(1028, kZhTW), LANG_TABLE(2052, kZhCN), LANG_TABLE(1041, kJaJP),
    LANG_TABLE(1042, kKoKR), LANG_TABLE(1031, kDeDE), LANG_TABLE(1036, kFrFR), LANG_TABLE(1040, kItIT),
    LANG_TABLE(3082, kEsES), LANG_TABLE(1043, kNlNL), LANG_TABLE(1029, kCsCZ), LANG_TABLE(1049, kRuRU),
    LANG_TABLE(1061, kEtEE),
};
#undef LANG_TABLE

std::atomic<WORD> g_language{kLangEnglishUS};

// A function-local static is built on first use, so the hook can be set even while other statics
// are still being initialised.
std::function<void(WORD)>& languageHook()
{
    static std::function<void(WORD)> hook;
    return hook;
}

struct LiteralCatalogue_S
{
    WORD language;
    const char* name;
};
const LiteralCatalogue_S kLiteralCatalogues[] = {
    {1031, "de"}, {1036, "fr"}, {1040, "it"}, {3082, "es"}, {1041, "ja"}, {1028, "zh_TW"},
};

// Null means no entry; otherwise the pointer leads into the table, which keeps ownership. With
// duplicate ids the first one wins.
const wchar_t* find(const LangStringTable_S* tables, size_t tableCount, WORD language, int id)
{
    for (size_t t = 0; t < tableCount; ++t)
    {
        if (tables[t].language != language)
            continue;
        for (size_t i = 0; i < tables[t].count; ++i)
        {
            if (tables[t].entries[i].id == id)
                return tables[t].entries[i].text;
        }
    }
    return nullptr;
}

// False leaves `out` untouched, which tells the caller to try the next language. "Start\nStop"
// gives "Start"; a text that begins with a line feed gives an empty string but still counts as
// found.
bool takeCut(const wchar_t* text, CString& out)
{
    if (!text || !*text)
        return false;
    out = text;
    const int lf = out.Find(L'\n');
    if (lf >= 0)
        out = out.Left(lf);
    return true;
}
} // namespace

void loadLangStringFrom(const LangStringTable_S* tables, size_t tableCount, WORD language, int id,
                        CString& out)
{
    // takeCut writes nothing on failure, so without this the caller's old text would survive when
    // both lookups fail.
    out.Empty();
    if (takeCut(find(tables, tableCount, language, id), out))
        return;
    takeCut(find(tables, tableCount, kLangEnglishUS, id), out);
}

void loadLangString(int id, CString& out)
{
    loadLangStringFrom(kTables, std::size(kTables), g_language, id, out);
}

CString langString(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

void setLangStringLanguage(WORD language)
{
    // Stored before the hook runs, so a hook that loads texts already gets the new language.
    g_language = language;
    if (languageHook())
        languageHook()(language);
}

void setLangStringLanguageHook(std::function<void(WORD)> hook)
{
    languageHook() = std::move(hook);
    // An empty function removes the hook; calling it untested would throw std::bad_function_call.
    if (languageHook())
        languageHook()(g_language);
}

const char* literalCatalogueName(WORD language)
{
    for (const LiteralCatalogue_S& catalogue : kLiteralCatalogues)
    {
        if (catalogue.language == language)
            return catalogue.name;
    }
    return nullptr;
}

WORD getLangStringLanguage()
{
    return g_language;
}

const LangStringTable_S* langStringTables(size_t& count)
{
    count = std::size(kTables);
    return kTables;
}
