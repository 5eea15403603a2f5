// The literal captions' catalogues (po/) against their template: every translated language has
// its own text for every caption, keeping its format specifiers and mnemonics.

#include "LangString.h"

#include "Platform/Utf.h"
#include "support/Translations.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
const std::string kPoFolder = std::string(LAPMIRA_SOURCE_DIR) + "/po/";
} // namespace

TEST(LiteralCatalogues, EveryCaptionHasItsOwnTextWithTheSameSpecifiersAndAccelerators)
{
    std::vector<testenv::PoEntry_S> captions;
    ASSERT_TRUE(testenv::readPoEntries(kPoFolder + "lapmira.pot", captions));
    ASSERT_FALSE(captions.empty());
    for (WORD language : testenv::kTranslatedLanguages)
    {
        SCOPED_TRACE(language);
        const char* name = literalCatalogueName(language);
        ASSERT_NE(name, nullptr);
        std::vector<testenv::PoEntry_S> entries;
        ASSERT_TRUE(testenv::readPoEntries(kPoFolder + name + ".po", entries)) << name << ".po";
        std::map<std::string, testenv::PoEntry_S> byCaption;
        for (const testenv::PoEntry_S& entry : entries)
            byCaption[entry.msgid] = entry;
        for (const testenv::PoEntry_S& caption : captions)
        {
            SCOPED_TRACE(caption.msgid);
            const auto found = byCaption.find(caption.msgid);
            if (found == byCaption.end())
            {
                ADD_FAILURE() << name << ".po lacks the caption: run scripts/update-catalogue.sh";
                continue;
            }
            // A fuzzy entry is a guess of the merge that msgfmt leaves out of the catalogue.
            EXPECT_FALSE(found->second.fuzzy) << "fuzzy in " << name << ".po";
            if (found->second.msgstr.empty())
            {
                ADD_FAILURE() << "no text in " << name << ".po";
                continue;
            }
            const std::wstring source = plat::utf8ToWide(caption.msgid);
            const std::wstring text = plat::utf8ToWide(found->second.msgstr);
            EXPECT_EQ(testenv::formatSpecifiers(text), testenv::formatSpecifiers(source)) << name << ".po";
            EXPECT_EQ(testenv::acceleratorCount(text), testenv::acceleratorCount(source)) << name << ".po";
        }
    }
}
