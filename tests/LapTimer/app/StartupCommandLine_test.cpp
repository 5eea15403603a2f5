/*
 * Checks how the arguments of the program become one command line and what startup reads from it:
 * the restart switch and the places of the command journal and the dump file. joinCommandLine()
 * must quote arguments with spaces in such a way that commandJournalPaths() gets each path back
 * whole. The last test opens a real journal to see that the files appear where the switches say.
 */
#include "AppStartup.h"
#include "RegistrySetting.h"
#include "Restart.h"
#include "support/Files.h"
#include "support/OwnProcess.h"
#include "support/TestEnv.h"

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
TEST(StartupCommandLine, FindsTheRestartSwitchAnywhere)
{
    EXPECT_TRUE(isRestartLaunch(L"--Restart"));
    EXPECT_TRUE(isRestartLaunch(L"-log:/tmp/j.cmd --Restart"));
    // The switch is found as a plain, case-sensitive piece of text, even inside another word.
    EXPECT_TRUE(isRestartLaunch(L"x--Restartx"));
    EXPECT_FALSE(isRestartLaunch(L""));
    EXPECT_FALSE(isRestartLaunch(L"--restart"));
    EXPECT_TRUE(isRestartLaunch(joinCommandLine({"a", "b--Restart"})));
}

TEST(StartupCommandLine, JoinsArgumentsSoTheSwitchParserSeesThemWhole)
{
    EXPECT_EQ(joinCommandLine({}), L"");
    EXPECT_EQ(joinCommandLine({"-log:/tmp/a.cmd", "--Restart"}), L"-log:/tmp/a.cmd --Restart");
    // The quotes go around the value after the colon, so the switch name stays readable; text
    // without a switch is quoted whole.
    EXPECT_EQ(joinCommandLine({"-log:/tmp/my dir/a.cmd"}), L"-log:\"/tmp/my dir/a.cmd\"");
    EXPECT_EQ(joinCommandLine({"two words"}), L"\"two words\"");
    // The bytes C3 A9 are UTF-8 for the single character U+00E9.
    EXPECT_EQ(joinCommandLine({"-dump:/tmp/d\xc3\xa9.log"}), L"-dump:/tmp/d\u00e9.log");
}

TEST(StartupCommandLine, JournalPathsFollowTheLogAndDumpSwitches)
{
    CommandJournalPaths_S p = commandJournalPaths(L"/ws", L"");
    EXPECT_EQ(p.journal, L"/ws/cmdLog.cmd");
    EXPECT_EQ(p.dump, L"/ws/dump.log");

    // Switch names ignore case, the quotes are gone from the path, and the workspace's trailing
    // slash is not doubled.
    p = commandJournalPaths(L"/ws/", joinCommandLine({"-LOG:/tmp/my dir/j.cmd"}));
    EXPECT_EQ(p.journal, L"/tmp/my dir/j.cmd");
    EXPECT_EQ(p.dump, L"/ws/dump.log");

    p = commandJournalPaths(L"/ws", L"--Restart -dump:/tmp/d.log -log:/tmp/j.cmd");
    EXPECT_EQ(p.journal, L"/tmp/j.cmd");
    EXPECT_EQ(p.dump, L"/tmp/d.log");
}

TEST(StartupCommandLine, TheLogSwitchMovesTheJournal)
{
    // Opening the journal makes the one program-information record: a process of its own.
    testenv::inOwnProcess([] {
        plat::reg::setStoreFile(testenv::makeTempDir("reg") + "/registry.db");
        const std::string ws = testenv::makeTempDir("ws");
        const std::string other = testenv::makeTempDir("elsewhere") + "/journal.cmd";
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(ws)));
        CAppStartup startup;
        startup.initCommandJournal(joinCommandLine({"-log:" + other}));
        EXPECT_TRUE(std::filesystem::exists(other));
        EXPECT_FALSE(std::filesystem::exists(ws + "/cmdLog.cmd"));
        // Only the journal moves; without a dump switch the dump stays in the workspace.
        EXPECT_TRUE(std::filesystem::exists(ws + "/dump.log"));
    });
}
} // namespace
