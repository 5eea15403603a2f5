/*
 * Checks the shell helpers against fixed tables and the real file system. Device types map to
 * model names, work folders take the lowest free number, and disk use comes out as a rounded
 * percentage. Progress positions go to a callback that stays installed until it is replaced, so
 * its test takes it out again.
 */
#include "ShellHelpers.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(ShellHelpers, DeviceModelTables)
{
    // The position in the table is the device type: 1 to 5 count as race loggers, 0 and 6 do not.
    const wchar_t* names[] = {L"WN-K2700MZ", L"VX-K3100", L"VX-K3100P2", L"HB-7500RR",
                              L"VX-5200RR",  L"VX-5200P", L"HB-742RR"};
    for (int type = 0; type < 7; ++type)
    {
        EXPECT_EQ(getDeviceModelName(type), names[type]);
        EXPECT_EQ(isRaceLoggerType(type), type >= 1 && type <= 5);
        EXPECT_EQ(isType5200RR(type), type == 4);
    }
    EXPECT_TRUE(getDeviceModelName(7).IsEmpty());
    EXPECT_TRUE(getDeviceModelName(-1).IsEmpty());

    EXPECT_TRUE(isK2700MZModelName(L"WN-K2700MZ2"));
    // Not a plain prefix test: the ending 2 passes, 3 does not, and case counts.
    EXPECT_FALSE(isK2700MZModelName(L"WN-K2700MZ3"));
    EXPECT_FALSE(isK2700MZModelName(L"wn-k2700mz"));
    EXPECT_TRUE(isMainModelName(L"VX-K3100P"));
    EXPECT_FALSE(isMainModelName(L"HB-742RR"));
    EXPECT_TRUE(isK3100OrK5200ModelName(L"VX-5200RR"));
    EXPECT_FALSE(isK3100OrK5200ModelName(L"VX-K3100"));
}

TEST(ShellHelpers, TempWorkFolderTakesTheFirstFreeNumber)
{
    const fs::path temp = plat::tempFolder();
    fs::create_directories(temp);
    fs::create_directory(temp / "1");
    std::ofstream(temp / "2") << "a file takes the name too";
    const CString folder = makeTempWorkFolder();
    EXPECT_EQ(folder.str(), plat::utf8ToWide((temp / "3").string()));
    EXPECT_TRUE(fs::is_directory(temp / "3"));
    EXPECT_TRUE(fs::is_empty(temp / "3"));
    EXPECT_EQ(makeTempWorkFolder().str(), plat::utf8ToWide((temp / "4").string()));
    // With start 0, rfind can only match at the very beginning, so 0 means the name starts with
    // KML.
    for (const auto& e : fs::directory_iterator(temp))
        EXPECT_NE(e.path().filename().string().rfind("KML", 0), 0u) << "left behind: " << e.path();
}

TEST(ShellHelpers, DiskUsedPercent)
{
    EXPECT_EQ(usedPercentOf(1000, 745), 26); // 25.5 %
    EXPECT_EQ(usedPercentOf(1000, 1000), 0);
    EXPECT_EQ(usedPercentOf(1000, 0), 100);
    // A total of 0 must give 0, not a division by zero.
    EXPECT_EQ(usedPercentOf(0, 0), 0);

    const std::string home = testenv::tempHome();
    struct statvfs vfs
    {
    };
    ASSERT_EQ(statvfs(home.c_str(), &vfs), 0);
    const int expected =
        usedPercentOf(uint64_t(vfs.f_blocks) * vfs.f_frsize, uint64_t(vfs.f_bavail) * vfs.f_frsize);
    // Disk use can change between the two readings, hence the tolerance of one point.
    EXPECT_NEAR(getDiskUsedPercent(CString(home.c_str())), expected, 1);
    EXPECT_EQ(getDiskUsedPercent(L"/no/such/folder"), 0);
}

TEST(ShellHelpers, ProgressGoesToTheInstalledHandler)
{
    EXPECT_TRUE(setMainProgressPos(5));
    int seen = -1;
    setMainProgressHandler([&seen](int pos) { seen = pos; });
    EXPECT_TRUE(setMainProgressPos(42));
    EXPECT_EQ(seen, 42);
    // The handler refers to the local variable seen, so it must go before the test returns.
    setMainProgressHandler(nullptr);
}
