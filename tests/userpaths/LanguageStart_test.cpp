// A first start in each display language on a machine whose system bus cannot be reached (a
// container, a minimal desktop): the real program comes up with its main window, asks its first
// question in that language and ends normally when asked to. The language is the one a user chose
// in an earlier run, as the options store keeps it.

#include "LangString.h"

#include "Platform/Utf.h"
#include "support/DisplayLanguageStore.h"
#include "support/KilledProgram.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
using testenv::CDeadline;
using testenv::CProgram;
using testenv::CUserHome;

// A text of the language's table as an xdotool title pattern: the whole title.
std::string titlePattern(WORD language, int id)
{
    const WORD was = getLangStringLanguage();
    setLangStringLanguage(language);
    const CString text = langString(id);
    setLangStringLanguage(was);
    return "^" + plat::wideToUtf8(text.str()) + "$";
}

// The program has ended (a zombie not yet reaped counts): nothing more will come up.
bool ended(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close == std::string::npos || line.compare(close + 1, 3, " Z ") == 0;
}

class LanguageStart : public testing::TestWithParam<WORD>
{};
} // namespace

TEST_P(LanguageStart, WithoutASystemBusTheMainWindowComesUpAndTheProgramEndsNormally)
{
    const WORD language = GetParam();
    CDeadline deadline;
    CUserHome home;
    home.set("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + home.path() + "/no-system-bus");
    testenv::storeDisplayLanguage(home, language);

    CProgram program(home, deadline);
    ASSERT_TRUE(deadline.until([&] { return !program.window(CProgram::kMainTitle).empty() || ended(program.pid()); },
                               "the main window"));
    ASSERT_FALSE(ended(program.pid())) << "the program ended:\n" << home.logUtf8();
    // The new workspace's question for the category names, in the chosen language, kept as offered.
    std::string question;
    ASSERT_TRUE(deadline.until(
        [&] { return !(question = program.window(titlePattern(language, 577))).empty() || ended(program.pid()); },
        "the first start's question"));
    ASSERT_FALSE(question.empty()) << "the program ended:\n" << home.logUtf8();
    ASSERT_TRUE(program.pressInto(question, {"Return"}));
    ASSERT_TRUE(program.waitNoWindow(titlePattern(language, 577)));
    EXPECT_EQ(program.stop(), 0) << home.logUtf8();
}

INSTANTIATE_TEST_SUITE_P(EveryDisplayLanguage, LanguageStart,
                         testing::Values(WORD(1033), WORD(1031), WORD(1036), WORD(1040), WORD(3082), WORD(1041),
                                         WORD(1028)),
                         [](const testing::TestParamInfo<WORD>& info) { return std::to_string(info.param); });
