#include "CircuitLapGear.h"
#include "LapTimer/laptiming/SyntheticSession.h"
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
    for (const auto& e : fs::directory_iterator(temp))
        EXPECT_NE(e.path().filename().string().rfind("KML", 0), 0u) << "left behind: " << e.path();
}

TEST(ShellHelpers, DiskUsedPercent)
{
    EXPECT_EQ(usedPercentOf(1000, 745), 26); // 25.5 %
    EXPECT_EQ(usedPercentOf(1000, 1000), 0);
    EXPECT_EQ(usedPercentOf(1000, 0), 100);
    EXPECT_EQ(usedPercentOf(0, 0), 0);

    const std::string home = testenv::tempHome();
    struct statvfs vfs
    {
    };
    ASSERT_EQ(statvfs(home.c_str(), &vfs), 0);
    const int expected =
        usedPercentOf(uint64_t(vfs.f_blocks) * vfs.f_frsize, uint64_t(vfs.f_bavail) * vfs.f_frsize);
    EXPECT_NEAR(getDiskUsedPercent(CString(home.c_str())), expected, 1);
    EXPECT_EQ(getDiskUsedPercent(L"/no/such/folder"), 0);
}

TEST(ShellHelpers, SplitCollectorKeepsTheFirstLapsSplitsOfAnEngineRun)
{
    // Two and a half laps of the synthetic circuit at 40 m/s, a start/finish line and two
    // split gates: the engine reports three splits a lap, the last at the line.
    const synth::Track track(300.0, 400.0, 60.0);
    const double sf = 50.0, v = 40.0;
    const double gateAt[] = {200.0, track.straightStart(2) + 100.0};
    const std::vector<Beacon_S> beacons{track.gate(0, sf), track.gate(3, gateAt[0]),
                                        track.gate(3, gateAt[1])};
    const synth::Motion motion = synth::Motion(0.0, v).hold((sf + 2.5 * track.length()) / v);

    getCollectedSplits().clear();
    CircuitLapGear gear(beacons.data(), static_cast<int>(beacons.size()), nullptr);
    gear.setCallbacks(nullptr, nullptr, collectSplitCallback, nullptr, nullptr, nullptr);
    gear.setMinLapTime(10);
    gear.start();
    for (const GpsLogPoint_S& sample : synth::sampleSession(track, motion, 10))
        gear.feed(&sample);
    gear.finish();

    const std::vector<SplitRecord_S>& kept = getCollectedSplits();
    ASSERT_EQ(kept.size(), 3u);
    const double ends[] = {gateAt[0], gateAt[1], sf + track.length()};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(kept[i].id, i + 1);
        EXPECT_EQ(kept[i].lap_id, 1);
        EXPECT_NEAR(kept[i].duration, (ends[i] - sf) / v, 1e-3);
    }
    getCollectedSplits().clear();
}
