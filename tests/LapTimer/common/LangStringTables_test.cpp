#include "LangString.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
// The languages whose tables are complete: each must have its own text for every English number.
const WORD kCompleteLanguages[] = {1031, 1036, 1040, 3082, 1041, 1028};

// A language's text for `id` from its own table only, through the program's lookup: with no
// English table beside it, a number the language lacks comes back empty instead of in English.
std::wstring ownText(const LangStringTable_S& table, int id)
{
    CString text;
    loadLangStringFrom(&table, 1, table.language, id, text);
    return text.str();
}

// The printf conversions in order, each as written (flags, width, precision and length
// included), so "%d" where the English has "%s", or "%d" where it has "%02d", shows.
std::vector<std::wstring> formatSpecifiers(const std::wstring& text)
{
    static const std::wregex kSpec(
        LR"(%(%|[-+#0]*(\*|\d+)?(\.(\*|\d+))?(hh|h|ll|l|L|z|j|t|I64)?[diouxXeEfFgGaAcCsSp]))");
    std::vector<std::wstring> found;
    for (std::wsregex_iterator it(text.begin(), text.end(), kSpec), end; it != end; ++it)
        found.push_back(it->str());
    return found;
}

// Menu and label mnemonics: an "&" before a character other than a space or "&" ("&&" is a
// literal ampersand, and "& " is plain text).
int acceleratorCount(const std::wstring& text)
{
    int count = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != L'&')
            continue;
        if (text[i + 1] == L'&')
            ++i;
        else if (text[i + 1] != L' ')
            ++count;
    }
    return count;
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
    for (WORD language : kCompleteLanguages)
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
