/*
 * Checks how startup decides whether a workspace conversion has to run, and what it hands to the
 * main frame. Each table row sets up a sessions folder with or without its marker files, then
 * calls prepareConversion() and handOverConversion() in that order. A replaced openProject service
 * records the folders it is given and returns the row's result, so no real project is opened.
 * Further tests cover the log of a failed open and the choice and creation of the default
 * workspace.
 */
#include "AppStartup.h"
#include "RegistrySetting.h"
#include "support/DebugLogCapture.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace
{
// One row of the table: the files on disk and the result of opening a project, then the outcome
// expected from them.
struct HandoverCase
{
    // Becomes part of the test's name, so only letters, digits and underscores will do.
    const char* name;
    bool sessionsFolder;
    std::optional<std::string> continueText; // none: no continue file
    bool doneFile;
    // 0 lets the open succeed; any other value is its error code.
    int openResult;
    // expected
    int state;
    // Compared only when state is 1, the state in which the conversion runs.
    int step;
    bool openedOnWorkspace;
};

class StartupConversion : public testing::TestWithParam<HandoverCase>
{
};

TEST_P(StartupConversion, HandsTheConversionStateToTheFrame)
{
    const HandoverCase& c = GetParam();
    plat::reg::setStoreFile(testenv::makeTempDir("reg") + "/registry.db");
    const std::string ws = testenv::makeTempDir("ws") + "/Lapmira_Workspace";
    const std::string sessions = ws + "/sessions";
    fs::create_directories(ws);
    if (c.sessionsFolder)
        fs::create_directories(sessions);
    if (c.continueText)
        testenv::writeFile(sessions + "/conversion_continue.txt", *c.continueText);
    // The file is empty: its presence alone makes the difference between state 5 and state 0.
    if (c.doneFile)
        testenv::writeFile(sessions + "/conversion_done.txt", "");
    CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(ws)));

    std::vector<std::string> opened;
    CAppStartup startup;
    // The lambda refers to opened, which is declared before startup and so outlives it.
    startup.services().openProject = [&](const CString& folder) {
        opened.push_back(plat::wideToUtf8(folder.str()));
        return c.openResult;
    };
    startup.prepareConversion(CString(plat::utf8ToWide(ws)));
    const ConversionHandover_S handover = startup.handOverConversion();

    EXPECT_EQ(handover.dbConvertState, c.state);
    if (c.state == 1)
    {
        EXPECT_EQ(handover.convertStep, c.step);
    }
    EXPECT_TRUE(fs::is_directory(sessions)) << "the sessions folder is there afterwards";
    // Kept until the conversion ends: a stop before it leaves the next start to carry on.
    EXPECT_EQ(fs::exists(sessions + "/conversion_continue.txt"),
              !c.sessionsFolder || c.continueText.has_value());
    // The done file is only read (and removed) when the conversion does not run.
    EXPECT_EQ(fs::exists(sessions + "/conversion_done.txt"), c.doneFile && c.state == 1);

    ASSERT_FALSE(opened.empty());
    // The workspace is opened first only if there is something to convert; otherwise it is never
    // the first folder.
    EXPECT_EQ(opened.front() == ws, c.openedOnWorkspace);
    if (c.state != 1)
    {
        // The project manager ends on an empty throw-away folder, never the workspace.
        const std::string last = opened.back();
        // After a failed open this is a second call: the workspace was tried first, then the
        // throw-away folder took its place.
        EXPECT_NE(last, ws);
        EXPECT_TRUE(fs::is_directory(last));
        EXPECT_TRUE(fs::is_empty(last));
    }
    else
    {
        EXPECT_EQ(opened.size(), 1u);
    }
}

// Text that is not a number means step 0. The UTF-16 row needs its explicit length of 8 (2 bytes
// of byte order mark and 3 characters of 2 bytes), since the zero bytes would otherwise end the
// string; the literal is split so that the 7 is not read as part of the hex escape. If the open
// fails, the state falls back to 5 or 0, depending on the done file.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupConversion,
    testing::Values(HandoverCase{"NoSessionsFolder", false, std::nullopt, false, 0, 1, 0, true},
                    HandoverCase{"ContinueThree", true, std::string("3\r\n"), false, 0, 1, 3, true},
                    HandoverCase{"ContinueNotANumber", true, std::string("abc\r\n"), false, 0, 1, 0, true},
                    HandoverCase{"ContinueUtf16", true,
                                 std::string("\xFF\xFE"
                                             "7\0\r\0\n\0",
                                             8),
                                 false, 0, 1, 7, true},
                    HandoverCase{"NothingToContinue", true, std::nullopt, false, 0, 0, 0, false},
                    HandoverCase{"ConversionDoneLastRun", true, std::nullopt, true, 0, 5, 0, false},
                    HandoverCase{"ContinueButOpenFails", true, std::string("3"), true, 12, 5, 0, true},
                    HandoverCase{"NoSessionsAndOpenFails", false, std::nullopt, false, 12, 0, 0, true}),
    [](const testing::TestParamInfo<HandoverCase>& info) { return std::string(info.param.name); });

TEST(StartupConversionLog, LogsAFailedProjectOpenWithItsCode)
{
    plat::reg::setStoreFile(testenv::makeTempDir("reg") + "/registry.db");
    const std::string ws = testenv::makeTempDir("ws");
    CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(ws)));
    testenv::DebugLogCapture log;
    CAppStartup startup;
    startup.services().openProject = [](const CString&) { return 12; };
    startup.initPrjMgr(CString());
    EXPECT_FALSE(startup.prjMgrOpened());
    // The whole log is compared: the closing line is written after a failure too.
    EXPECT_EQ(log.text(),
              L"InitPrjMgr ... [Start]\nInit ProjMgr Failed, error code = 12 \nInitPrjMgr ... [Done]\n\n");
}

TEST(StartupWorkspace, DefaultsToTheDocumentsFolderOrElseHomeAndStoresIt)
{
    plat::reg::setStoreFile(testenv::makeTempDir("reg") + "/registry.db");
    const std::string home = testenv::tempHome();
    // The documents folder named by user-dirs.dirs, present or not.
    const std::string savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string config = testenv::makeTempDir("config");
    // Only the parent exists so far, so the first lookup finds no documents folder and has to use
    // the home folder.
    const std::string docs = testenv::makeTempDir("docs") + "/MyDocuments";
    testenv::writeFile(config + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + docs + "\"\n");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    CRegistrySetting::g_SetWorkspaceLocation(CString());
    EXPECT_EQ(plat::wideToUtf8(getDefaultWorkspace().str()), home + "/Lapmira_Workspace");
    EXPECT_EQ(plat::wideToUtf8(CRegistrySetting::g_GetWorkspaceLocation().str()),
              home + "/Lapmira_Workspace");

    fs::create_directories(docs);
    // Cleared again because the lookup above stored its answer, which would otherwise be returned
    // unchanged.
    CRegistrySetting::g_SetWorkspaceLocation(CString());
    EXPECT_EQ(plat::wideToUtf8(getDefaultWorkspace().str()), docs + "/Lapmira_Workspace");
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);

    // A stored workspace is kept as it is.
    CRegistrySetting::g_SetWorkspaceLocation(L"/somewhere/else");
    EXPECT_EQ(getDefaultWorkspace(), L"/somewhere/else");

    // A missing workspace is made with its sessions folder.
    const std::string ws = testenv::makeTempDir("new") + "/WS";
    CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(ws)));
    CAppStartup::prepareWorkspace();
    EXPECT_TRUE(fs::is_directory(ws + "/sessions"));
}
} // namespace
