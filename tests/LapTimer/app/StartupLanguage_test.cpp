/*
 * Checks how the display language is chosen: a stored language is kept if it is supported, and
 * with none stored the locale of the user decides. The first two tests look at the steps alone,
 * reading the locale and resolving a stored id; the last runs them together through
 * setupDisplayLanguage() and checks the registry and the string table. Locale variables and the
 * string language belong to the whole process, so the tests put them back.
 */
#include "AppStartup.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "support/TestEnv.h"

#include "Platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Sets the locale variables for one test and puts the old values back afterwards.
class LocaleEnv
{
public:
    // Clears all three variables even when lang is null, so that nothing from the outer
    // environment can outrank LANG.
    explicit LocaleEnv(const char* lang)
    {
        for (const char* name : kNames)
        {
            const char* v = std::getenv(name);
            // The value is copied before unsetenv; nullopt keeps "not set" apart from "set to
            // empty".
            m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        if (lang)
            setenv("LANG", lang, 1);
    }
    ~LocaleEnv()
    {
        for (const auto& [name, value] : m_saved)
        {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

TEST(StartupLanguage, TakesTheLocalesLanguageAsItsWindowsId)
{
    // A bare language name works as well, and a locale that is unknown, neutral or unset gives
    // 1033, US English.
    const struct
    {
        const char* lang;
        WORD id;
    } cases[] = {
        {"de_DE.UTF-8", 1031}, {"ru_RU.UTF-8", 1049}, {"zh_TW.UTF-8", 1028}, {"ja_JP.UTF-8", 1041},
        {"en_GB.UTF-8", 2057}, {"de", 1031},          {"C", 1033},           {"POSIX", 1033},
        {"C.UTF-8", 1033},     {"xx_YY", 1033},       {nullptr, 1033},
    };
    for (const auto& c : cases)
    {
        LocaleEnv env(c.lang);
        EXPECT_EQ(getUserDefaultUiLanguage(), c.id) << (c.lang ? c.lang : "(unset)");
    }
    // LC_ALL wins over LANG.
    LocaleEnv env("de_DE.UTF-8");
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(getUserDefaultUiLanguage(), 1041);
}

TEST(StartupLanguage, ResolvesTheStoredLanguage)
{
    // 0 means nothing is stored and takes the user's 1031. The other rows with store set hold
    // languages that are replaced by 1033, and the new value has to be written back.
    const struct
    {
        WORD stored;
        WORD used;
        bool store;
    } cases[] = {
        {0, 1031, true},     {1029, 1033, true},  {1042, 1033, true},  {1043, 1033, true},
        {1049, 1033, true},  {1054, 1033, true},  {1033, 1033, false}, {1028, 1028, false},
        {1061, 1061, false}, {1031, 1031, false},
    };
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // it untouched.
        bool store = !c.store;
        EXPECT_EQ(resolveDisplayLanguage(c.stored, 1031, store), c.used) << c.stored;
        EXPECT_EQ(store, c.store) << c.stored;
    }
}

TEST(StartupLanguage, StoresAndUsesTheChosenLanguage)
{
    plat::reg::setStoreFile(testenv::makeTempDir("lang") + "/registry.db");
    const WORD before = getLangStringLanguage();
    LocaleEnv env("de_DE.UTF-8");
    CAppStartup startup;

    CRegistrySetting::g_SetDisplayLanguage(0);
    EXPECT_EQ(startup.setupDisplayLanguage(), 1031);
    EXPECT_EQ(CRegistrySetting::g_GetDisplayLanguage(), 1031);
    EXPECT_EQ(getLangStringLanguage(), 1031);

    // A replaced language is written back: 1049 becomes 1033 in the registry too.
    CRegistrySetting::g_SetDisplayLanguage(1049);
    EXPECT_EQ(startup.setupDisplayLanguage(), 1033);
    EXPECT_EQ(CRegistrySetting::g_GetDisplayLanguage(), 1033);

    CRegistrySetting::g_SetDisplayLanguage(1041);
    EXPECT_EQ(startup.setupDisplayLanguage(), 1041);
    EXPECT_EQ(CRegistrySetting::g_GetDisplayLanguage(), 1041);
    setLangStringLanguage(before);
}
} // namespace
