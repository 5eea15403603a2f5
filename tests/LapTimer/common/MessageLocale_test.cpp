// The toolkit's native dialogs (which translate through gettext) speak the display language: the
// GUI thread's messages follow it, while the process's locale, which other threads read, is set
// once at the start and never changes. Numbers keep their format; English, or a system without
// the language's locale, keeps the process's messages. Each case runs in a process of its own, as
// the start's preparation is once per process.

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
#include <langinfo.h>
#include <string>
#include <thread>

#include "Platform/Utf.h"

namespace
{
std::string processMessages()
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

// The C library's text for a missing file, as another thread reads it now.
std::string missingFileElsewhere()
{
    std::string text;
    std::thread([&] { text = std::strerror(ENOENT); }).join();
    return text;
}

constexpr const char* kEnglish = "No such file or directory";
} // namespace

TEST(MessageLocale, TheGuiThreadFollowsEachCatalogueLanguageWhileTheProcessKeepsItsLocale)
{
    testenv::inOwnProcess([] {
        // The user's own list, which gettext would otherwise prefer to the chosen language.
        setenv("LANGUAGE", "fr:en", 1);
        prepareProcessLocale();
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
        EXPECT_EQ(std::getenv("LANGUAGE"), nullptr);
        const std::string start = processMessages();
        struct Case_S
        {
            WORD language;
            const char* missingFile;
        };
        for (const Case_S& c : {Case_S{1031, "Datei oder Verzeichnis nicht gefunden"},
                                {1036, "Aucun fichier ou dossier de ce type"},
                                {1040, "File o directory non esistente"},
                                {3082, "No existe el fichero o el directorio"},
                                {1041, "そのようなファイルやディレクトリはありません"},
                                {1028, "沒有此一檔案或目錄"}})
        {
            SCOPED_TRACE(c.language);
            EXPECT_TRUE(useMessageLocale(c.language));
            EXPECT_STREQ(std::strerror(ENOENT), c.missingFile);
            EXPECT_EQ(missingFileElsewhere(), kEnglish);
            // A worker's failure is told in the display language all the same.
            CString told;
            std::thread([&] { told = systemErrorText(ENOENT); }).join();
            EXPECT_EQ(plat::wideToUtf8(told.str()), c.missingFile);
            EXPECT_EQ(processMessages(), start);
            EXPECT_EQ(oneAndAHalf(), "1.5");
        }
        // English, and Dutch (a string table but no catalogue): the process's messages.
        for (const WORD language : {kLangEnglishUS, WORD(1043)})
        {
            SCOPED_TRACE(language);
            ASSERT_TRUE(useMessageLocale(1041));
            EXPECT_TRUE(useMessageLocale(language));
            EXPECT_STREQ(std::strerror(ENOENT), kEnglish);
            EXPECT_EQ(plat::wideToUtf8(systemErrorText(ENOENT).str()), kEnglish);
        }
    });
}

TEST(MessageLocale, AUserCharacterTypeThatIsNotUtf8GivesWayToUtf8)
{
    testenv::inOwnProcess([] {
        setenv("LC_ALL", "C", 1);
        prepareProcessLocale();
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
        EXPECT_EQ(oneAndAHalf(), "1.5");
    });
}

TEST(MessageLocale, WithoutTheLanguagesLocaleTheProcessMessagesStay)
{
    testenv::inOwnProcess([] {
        // A system with none of the languages' locales.
        const std::filesystem::path none = testenv::tempHome() + "/no-locales";
        std::filesystem::create_directories(none);
        setenv("LOCPATH", none.c_str(), 1);
        EXPECT_FALSE(useMessageLocale(1031));
        EXPECT_STREQ(std::strerror(ENOENT), kEnglish);
        // English needs no locale of its own.
        EXPECT_TRUE(useMessageLocale(kLangEnglishUS));
    });
}
