// The windows' literal captions follow the display language as the program switches it (the
// test main installs the catalogue as the program's start does): each language's translated
// captions come from the catalogue built beside the program, and English, or a language the
// program has no catalogue for, gives the literals again.

#include "LangString.h"

#include "support/Translations.h"

#include <gtest/gtest.h>
#include <wx/translation.h>

#include <string>
#include <vector>

namespace
{
const std::string kPoFolder = std::string(LAPMIRA_SOURCE_DIR) + "/po/";
constexpr WORD kLangGerman = 1031;
// Dutch has a string table but no captions' catalogue.
constexpr WORD kLangDutch = 1043;

struct EnglishAfterwards
{
    ~EnglishAfterwards() { setLangStringLanguage(kLangEnglishUS); }
};

// The captions a language's catalogue translates (fuzzy guesses are left out of the built one).
std::vector<testenv::PoEntry_S> translatedCaptions(WORD language)
{
    std::vector<testenv::PoEntry_S> entries, translated;
    const char* name = literalCatalogueName(language);
    if (!name || !testenv::readPoEntries(kPoFolder + name + ".po", entries))
        return translated;
    for (const testenv::PoEntry_S& entry : entries)
    {
        if (!entry.fuzzy && !entry.msgstr.empty())
            translated.push_back(entry);
    }
    return translated;
}

wxString caption(const std::string& literal)
{
    return wxGetTranslation(wxString::FromUTF8(literal));
}
} // namespace

TEST(LiteralCatalogue, CaptionsFollowTheDisplayLanguageSwitch)
{
    EnglishAfterwards english;
    const std::vector<testenv::PoEntry_S> german = translatedCaptions(kLangGerman);
    ASSERT_FALSE(german.empty()) << "de.po translates no caption";
    for (WORD language : testenv::kTranslatedLanguages)
    {
        SCOPED_TRACE(language);
        setLangStringLanguage(language);
        for (const testenv::PoEntry_S& entry : translatedCaptions(language))
            EXPECT_EQ(caption(entry.msgid), wxString::FromUTF8(entry.msgstr)) << entry.msgid;
    }
    for (WORD language : {kLangEnglishUS, kLangDutch, kLangGerman, kLangEnglishUS})
    {
        SCOPED_TRACE(language);
        setLangStringLanguage(language);
        for (const testenv::PoEntry_S& entry : german)
        {
            const std::string& expected = language == kLangGerman ? entry.msgstr : entry.msgid;
            EXPECT_EQ(caption(entry.msgid), wxString::FromUTF8(expected)) << entry.msgid;
        }
    }
}
