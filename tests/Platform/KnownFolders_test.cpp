/*
 * Checks which folders result from the environment variables and from user-dirs.dirs in the
 * configuration folder. Scoped objects change the variables for one block, and expected paths are
 * built from the test home. The folders are asked for again after each change, so an answer kept
 * from an earlier call would fail here.
 */
#include "Platform/KnownFolders.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace
{
using testenv::ScopedEnv;
}

TEST(KnownFolders, AllLieInsideTheTestHome)
{
    const std::string& home = testenv::tempHome();
    // A match at position 0 means that the path starts with the home folder.
    for (const std::string& f : {plat::documentsFolder(), plat::configFolder(), plat::localAppDataFolder(),
                                 plat::tempFolder(), plat::runtimeFolder()})
        EXPECT_EQ(f.rfind(home, 0), 0u) << f;
}

TEST(KnownFolders, FollowXdgVariablesAndFallBackWhenAbsent)
{
    const std::string home = testenv::tempHome();
    {
        ScopedEnv a("XDG_CONFIG_HOME", nullptr), b("XDG_DATA_HOME", nullptr), c("XDG_RUNTIME_DIR", nullptr),
            d("TMPDIR", nullptr);
        EXPECT_EQ(plat::configFolder(), home + "/.config");
        EXPECT_EQ(plat::localAppDataFolder(), home + "/.local/share");
        EXPECT_EQ(plat::tempFolder(), "/tmp");
        EXPECT_EQ(plat::runtimeFolder(), "/tmp");
    }
    {
        // Relative values are invalid and ignored.
        ScopedEnv a("XDG_DATA_HOME", "relative/path"), b("XDG_CONFIG_HOME", (home + "/cfg/").c_str());
        EXPECT_EQ(plat::localAppDataFolder(), home + "/.local/share");
        // The slash at the end of the variable's value is dropped.
        EXPECT_EQ(plat::configFolder(), home + "/cfg");
    }
}

TEST(KnownFolders, DocumentsComeFromUserDirs)
{
    const std::string cfg = testenv::makeTempDir("cfg");
    ScopedEnv env("XDG_CONFIG_HOME", cfg.c_str());
    // Nothing has written user-dirs.dirs yet, so the default name is expected.
    EXPECT_EQ(plat::documentsFolder(), testenv::tempHome() + "/Documents");
    struct Case
    {
        const char* line;
        std::string expected;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", testenv::tempHome() + "/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"", "/srv/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", testenv::tempHome() + "/Documents"},  // switched off
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"", testenv::tempHome() + "/Documents"},
    };
    for (const auto& c : cases)
    {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the folder is asked for. Opening it again empties the file for the next case.
        std::ofstream(cfg + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n" << c.line << "\n";
        EXPECT_EQ(plat::documentsFolder(), c.expected) << c.line;
    }
}
