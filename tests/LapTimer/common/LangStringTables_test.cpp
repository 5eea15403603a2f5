#include "LangString.h"

#include "support/Translations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testenv::acceleratorCount;
using testenv::formatSpecifiers;

namespace
{
// A language's text for `id` from its own table only, through the program's lookup: with no
// English table beside it, a number the language lacks comes back empty instead of in English.
std::wstring ownText(const LangStringTable_S& table, int id)
{
    CString text;
    loadLangStringFrom(&table, 1, table.language, id, text);
    return text.str();
}

const LangStringTable_S* tableOf(WORD language)
{
    size_t count = 0;
    const LangStringTable_S* tables = langStringTables(count);
    for (size_t t = 0; t < count; ++t)
    {
        if (tables[t].language == language)
            return &tables[t];
    }
    return nullptr;
}
} // namespace

TEST(LangStringTables, EveryEnglishNumberHasItsOwnTextWithTheSameSpecifiersAndAccelerators)
{
    const LangStringTable_S* english = tableOf(kLangEnglishUS);
    ASSERT_NE(english, nullptr);
    ASSERT_GT(english->count, 0u);
    for (WORD language : testenv::kTranslatedLanguages)
    {
        SCOPED_TRACE(language);
        const LangStringTable_S* table = tableOf(language);
        ASSERT_NE(table, nullptr);
        for (size_t e = 0; e < english->count; ++e)
        {
            const int id = english->entries[e].id;
            const std::wstring source = ownText(*english, id);
            const std::wstring text = ownText(*table, id);
            if (text.empty())
            {
                ADD_FAILURE() << "no text for " << id;
                continue;
            }
            EXPECT_EQ(formatSpecifiers(text), formatSpecifiers(source)) << "specifiers of " << id;
            EXPECT_EQ(acceleratorCount(text), acceleratorCount(source)) << "accelerators of " << id;
        }
    }
}

TEST(LangStringTables, GermanTextsKeepTheirUmlauts)
{
    // The tables are UTF-8 source: a wrong source charset would turn these into byte soup.
    const LangStringTable_S* german = tableOf(1031);
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(ownText(*german, 57664), L"\u00DCber...");
    EXPECT_EQ(ownText(*german, 601), L"Schlie\u00DFen");
    EXPECT_EQ(ownText(*german, 193), L"H\u00F6he");
}
