/*
 * Checks the lookup of texts by number, first through the compiled tables under a set display
 * language, then through small tables built here. English steps in where the language has no table
 * or an empty text, and a text ends at its first line feed.
 */
#include "LangString.h"

#include <gtest/gtest.h>

#include <set>

TEST(LangString, CompiledTablesServeTheDisplayLanguageWithEnglishFallback)
{
    // Starts non-empty so that a lookup finding nothing must be seen to clear the old text.
    CString text = L"stale";
    setLangStringLanguage(1033);
    loadLangString(567, text);
    EXPECT_EQ(text, L"Select Folder:");
    loadLangString(950, text);
    EXPECT_EQ(text, L"The following tracks are updated:\r"); // cut at the line feed only
    loadLangString(999999, text);
    EXPECT_TRUE(text.IsEmpty());

    setLangStringLanguage(1061);
    loadLangString(567, text);
    EXPECT_EQ(text, L"Select Folder:");
    // The chosen language outlasts the call, so English is set again for what follows.
    setLangStringLanguage(1033);

    size_t count = 0;
    const LangStringTable_S* tables = langStringTables(count);
    std::set<WORD> languages;
    for (size_t i = 0; i < count; ++i)
        languages.insert(tables[i].language);
    EXPECT_EQ(languages,
              (std::set<WORD>{1028, 1029, 1031, 1033, 1036, 1040, 1041, 1042, 1043, 1049, 1061, 2052, 3082}));
    std::set<int> ids;
    for (size_t i = 0; i < tables[0].count; ++i)
    {
        EXPECT_TRUE(ids.insert(tables[0].entries[i].id).second)
            << "number twice: " << tables[0].entries[i].id;
        EXPECT_NE(tables[0].entries[i].text[0], L'\0') << tables[0].entries[i].id;
    }
}

TEST(LangString, TranslationsCutAtLineFeedAndFallBackWhenEmpty)
{
    const LangStringEntry_S english[] = {{1, L"One"}, {2, L"Two\nsecond line"}, {3, L"Three"}};
    const LangStringEntry_S german[] = {{1, L"Eins"}, {2, L""}, {3, L"\nDrei"}};
    const LangStringTable_S tables[] = {{1033, english, 3}, {1031, german, 3}};
    struct Case
    {
        WORD language;
        int id;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {1031, 1, L"Eins"}, {1031, 2, L"Two"}, {1031, 3, L""},
        {1031, 4, L""},     {2052, 1, L"One"}, {1033, 2, L"Two"},
    };
    // German 2 is empty and falls back to "Two", but German 3 is "\nDrei": it counts as present
    // and is cut to nothing, so "Three" does not appear.
    for (const auto& c : cases)
    {
        CString out = L"stale";
        loadLangStringFrom(tables, 2, c.language, c.id, out);
        EXPECT_EQ(out, c.expected) << c.language << " " << c.id;
    }
}
