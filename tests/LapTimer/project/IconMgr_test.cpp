/*
 * These tests drive two icon managers over real folders and check the disk as well as the return
 * values. The project manager is set up with a working and a saved folder and hides a removed icon
 * while the saved file stays. The pool manager works on one folder and does delete the file. Both
 * are reached through global getters, so each test points its manager at fresh temp folders before
 * asking anything of it.
 */
#include "ProjectIconMgr.h"
#include "SystemPoolIconMgr.h"
#include "hxlNameList.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
CString wide(const std::string& s)
{
    return CString(plat::utf8ToWide(s));
}

TEST(IconMgr, ProjectRemovalHidesTheIconButKeepsItsFile)
{
    const std::string saved = testenv::makeTempDir("saved");
    const std::string working = testenv::makeTempDir("working");
    fs::create_directories(saved + "/icon");
    testenv::writeFile(saved + "/icon/Flag.png", "flag");
    testenv::writeFile(saved + "/icon/Pin.png", "pin");

    ProjectIconMgr& mgr = getProjectIconMgr();
    mgr.setup(wide(working), wide(saved));
    EXPECT_FALSE(mgr.isModified());
    EXPECT_EQ(mgr.getFolder(), wide(working + "/icon/"));
    // The working folder has no icons yet, so the path leads to the saved copy, while getFolder
    // above already names the working one.
    EXPECT_EQ(mgr.getIconPath(L"Flag.png"), wide(saved + "/icon/Flag.png"));
    // Whole file names only: the entry is Flag.png.
    EXPECT_EQ(mgr.getIconPath(L"Flag"), L"");

    EXPECT_EQ(mgr.removeIcon(L"Flag.png"), 0);
    EXPECT_TRUE(mgr.isModified());
    hxlNameList_C list;
    ASSERT_EQ(mgr.listIcons(list), 1);
    EXPECT_EQ(list.getName(0), L"Pin.png");
    EXPECT_EQ(list.getValue(0), L".png");
    EXPECT_EQ(mgr.getIconPath(L"Flag.png"), L"");
    // Removal touches the manager's list alone: the name no longer resolves, yet the saved file
    // must survive.
    EXPECT_TRUE(fs::exists(saved + "/icon/Flag.png"));

    // A new setup lists the saved icons afresh.
    mgr.setup(wide(working), wide(saved));
    EXPECT_EQ(mgr.listIcons(list), 2);
}

TEST(IconMgr, PoolFindsAnIconWithOrWithoutExtensionAndDeletesOnlyWhatItHolds)
{
    const std::string root = testenv::makeTempDir("program");
    fs::create_directories(root + "/icon");
    testenv::writeFile(root + "/icon/Flag.png", "flag");
    testenv::writeFile(root + "/outside.png", "keep");

    SystemPoolIconMgr& pool = getSystemPoolIconMgr();
    pool.setFolder(wide(root + "/icon"));
    // The folder was given without a final slash; getFolder returns it with one.
    EXPECT_EQ(pool.getFolder(), wide(root + "/icon/"));
    EXPECT_EQ(pool.getIconPath(L"Flag"), wide(root + "/icon/Flag.png"));
    EXPECT_EQ(pool.getIconPath(L"Flag.png"), wide(root + "/icon/Flag.png"));
    hxlNameList_C list;
    EXPECT_EQ(pool.listIcons(list), 1);

    EXPECT_EQ(pool.removeIcon(L"Missing"), 5);
    // This path leads to a file that does exist, one level above the pool, so the refusal cannot
    // come from a missing file. It gives the same code 5 as an unknown name.
    EXPECT_EQ(pool.removeIcon(L"../outside.png"), 5);
    EXPECT_TRUE(fs::exists(root + "/outside.png"));
    EXPECT_EQ(pool.removeIcon(L"Flag"), 0);
    EXPECT_FALSE(fs::exists(root + "/icon/Flag.png"));
    EXPECT_EQ(pool.listIcons(list), 0);
}
} // namespace
