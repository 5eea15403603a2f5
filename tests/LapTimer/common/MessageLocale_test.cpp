// The process's message locale follows the display language, so the toolkit's native dialogs
// (which translate through gettext) speak it; numbers keep their format, and English, or a system
// without the language's locale, keeps the messages the process started with. Each case runs in a
// process of its own: the start's messages are taken once per process.

#include "LangString.h"
#include "MessageLocale.h"

#include "support/OwnProcess.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
std::string messages()
{
    const char* now = std::setlocale(LC_MESSAGES, nullptr);
    return now ? now : "";
}

std::string oneAndAHalf()
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return text;
}

std::string languageList()
{
    const char* list = std::getenv("LANGUAGE");
    return list ? list : "(unset)";
}
} // namespace

TEST(MessageLocale, FollowsEachCatalogueLanguageAndGivesTheStartBackForEnglish)
{
    testenv::inOwnProcess([] {
        // The user's own list, which gettext would otherwise prefer to the locale.
        setenv("LANGUAGE", "fr:en", 1);
        const std::string start = messages();
        struct Case_S
        {
            WORD language;
            const char* locale;
        };
        for (const Case_S& c : {Case_S{1031, "de_DE"}, {1036, "fr_FR"}, {1040, "it_IT"}, {3082, "es_ES"},
                                {1041, "ja_JP"}, {1028, "zh_TW"}})
        {
            SCOPED_TRACE(c.locale);
            EXPECT_TRUE(useMessageLocale(c.language));
            EXPECT_EQ(messages().rfind(c.locale, 0), 0u) << messages();
            EXPECT_EQ(languageList(), c.locale);
            EXPECT_EQ(oneAndAHalf(), "1.5");
        }
        // The C library's own messages, as the program shows them inside its own: translated,
        // and in UTF-8 whatever LC_CTYPE is.
        ASSERT_TRUE(useMessageLocale(1031));
        EXPECT_STREQ(std::strerror(ENOENT), "Datei oder Verzeichnis nicht gefunden");
        // English, and Dutch (a string table but no catalogue): the start's messages and list.
        for (const WORD language : {kLangEnglishUS, WORD(1043)})
        {
            SCOPED_TRACE(language);
            ASSERT_TRUE(useMessageLocale(1041));
            EXPECT_TRUE(useMessageLocale(language));
            EXPECT_EQ(messages(), start);
            EXPECT_EQ(languageList(), "fr:en");
            EXPECT_STREQ(std::strerror(ENOENT), "No such file or directory");
        }
    });
}

TEST(MessageLocale, WithoutTheLanguagesLocaleTheStartsMessagesStay)
{
    testenv::inOwnProcess([] {
        // A system with none of the languages' locales.
        const std::filesystem::path none = testenv::tempHome() + "/no-locales";
        std::filesystem::create_directories(none);
        setenv("LOCPATH", none.c_str(), 1);
        unsetenv("LANGUAGE");
        const std::string start = messages();
        EXPECT_FALSE(useMessageLocale(1031));
        EXPECT_EQ(messages(), start);
        EXPECT_EQ(languageList(), "(unset)");
        EXPECT_STREQ(std::strerror(ENOENT), "No such file or directory");
        // English needs no locale of its own.
        EXPECT_TRUE(useMessageLocale(kLangEnglishUS));
    });
}
