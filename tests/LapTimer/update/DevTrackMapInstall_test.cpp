#include "DevTrackMapInstall.h"

#include "DeviceUpdateKit.h"

#include "support/FakeGuiServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace devkit;

namespace
{
class RecordingShared : public sharedProgress_V
{
public:
    void showProgress() override { m_events.push_back(L"show"); }
    void setProgress(int position, const CString& text) override
    {
        m_events.push_back(std::to_wstring(position) + L" " + text.str());
    }
    void hideProgress() override { m_events.push_back(L"hide"); }
    std::vector<std::wstring> m_events;
};

class DevTrackMapInstallTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testenv::testGuiServices().reset();
        m_dir = testenv::makeTempDir();
        m_drive = m_dir + "/drive/";
        m_maps = m_drive + "C_BEACON/TRACKMAP/";
        fs::create_directories(m_maps);
        m_env.zipPath = wide(m_dir + "/tmpTrackMap.zip");
        m_env.workFolder = wide(m_dir + "/data/DevAutoMap");
        m_env.deviceRoot = wide(m_drive);
        m_env.shared = &m_shared;
    }

    // A package with the given list and, for each named track, its two files.
    void package(const std::string& list, const std::vector<std::string>& tracks,
                 std::map<std::string, std::string> extra = {})
    {
        extra["TrackMap/UpdateList.csv"] = list;
        extra["TrackMap/table.tbl"] = "table-new";
        extra["TrackMap/Release.txt"] = "20240131\r\n";
        extra["3100PNewTracks.pdf"] = "%PDF";
        for (const std::string& t : tracks)
        {
            extra["TrackMap/" + t + ".bin"] = t + "-bin-new";
            extra["TrackMap/" + t + ".map"] = t + "-map-new";
        }
        writeZip(m_dir + "/tmpTrackMap.zip", extra);
    }

    std::string device(const std::string& name) { return testenv::readAll(m_maps + name); }

    std::string m_dir;
    std::string m_drive;
    std::string m_maps;
    RecordingShared m_shared;
    TrackMapInstallEnv_S m_env;
};
} // namespace

TEST(UpdateTrackListTest, FiveNamesALinePaddedToEight)
{
    EXPECT_EQ(formatUpdateTrackList({L"A", L"B", L"C", L"D", L"E", L"F", L"G"}),
              "A       ,B       ,C       ,D       ,E       ,\r\nF       ,G       ");
    EXPECT_EQ(formatUpdateTrackList({L"A", L"B", L"C", L"D", L"E"}), "A       ,B       ,C       ,D       ,E       ,\r\n");
    EXPECT_EQ(formatUpdateTrackList({L"LONGERNAME", L""}), "LONGERNAME,        ");
    EXPECT_EQ(formatUpdateTrackList({}), "");
}

TEST_F(DevTrackMapInstallTest, ComparisonReplacesOnlyNewerTracksAndTheListLast)
{
    package("ABC,12\r\nNEW,3\r\n\r\n..\\x,5\r\nSAME,4\r\nabc,1\r\n", {"ABC", "NEW", "SAME", "abc"});
    put(m_maps + "UpdateList.csv", "ABC,9\r\nSAME,4\r\nONLYDEV,2\r\nabc,1\r\n");
    put(m_maps + "ABC.BIN", "old"); // the device spells its names as it likes
    put(m_maps + "SAME.bin", "same-old");
    put(m_maps + "ONLYDEV.bin", "kept");
    put(m_maps + "table.tbl", "table-old");

    const TrackMapInstallResult_S result = installDevTrackMaps(m_env);

    ASSERT_EQ(result.outcome, kInstallDone);
    EXPECT_FALSE(result.fullCopy);
    // The empty name is counted and touches nothing; "..\x" is no file name and is skipped.
    EXPECT_EQ(result.changed, (std::vector<std::wstring>{L"", L"ABC", L"NEW"}));
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(device("ABC.bin"), "ABC-bin-new");
    EXPECT_FALSE(fs::exists(m_maps + "ABC.BIN"));
    EXPECT_EQ(device("NEW.map"), "NEW-map-new");
    EXPECT_EQ(device("SAME.bin"), "same-old");
    EXPECT_EQ(device("ONLYDEV.bin"), "kept");
    EXPECT_FALSE(fs::exists(m_maps + "abc.bin")) << "abc,1 is current: no copy";
    EXPECT_EQ(device("table.tbl"), "table-new");
    EXPECT_EQ(device("Release.txt"), "20240131\r\n");
    EXPECT_EQ(device("UpdateList.csv"), "ABC,12\r\nNEW,3\r\n\r\n..\\x,5\r\nSAME,4\r\nabc,1\r\n");
    EXPECT_FALSE(fs::exists(m_dir + "/drive/x.bin"));
    EXPECT_FALSE(fs::exists(m_maps + "UpdateTrackList.txt")) << "the menu flow writes no track list";
    EXPECT_EQ(m_shared.m_events.front(), L"show");
    EXPECT_EQ(m_shared.m_events.back(), L"hide");
    EXPECT_EQ(m_shared.m_events[2], L"33 Copy ... (1 / 3)");
    EXPECT_EQ(m_shared.m_events[4], L"100 Copy ... (3 / 3)");
}

// A track whose file cannot be put on the device (here a folder of the device's own holds its
// name) ends the install as failed, said with 906, and the device keeps its old list, so the
// next comparison still finds the track out of date.
TEST_F(DevTrackMapInstallTest, ComparisonATrackThatCannotBeCopiedFailsAndKeepsTheDevicesList)
{
    package("ABC,12\r\nNEW,3\r\n", {"ABC", "NEW"});
    put(m_maps + "UpdateList.csv", "ABC,9\r\n");
    put(m_maps + "table.tbl", "table-old");
    fs::create_directories(m_maps + "NEW.map");
    put(m_maps + "NEW.map/inside", "x");

    const TrackMapInstallResult_S result = installDevTrackMaps(m_env);

    EXPECT_EQ(result.outcome, kInstallCopyFailed);
    EXPECT_EQ(device("UpdateList.csv"), "ABC,9\r\n");
    EXPECT_EQ(device("table.tbl"), "table-old");
}

TEST_F(DevTrackMapInstallTest, CheckFlowWritesTheTrackListAndShowsItsCount)
{
    RecordingWindow window;
    RecordingQuestion question;
    int waited = 0;
    m_env.checkFlow = true;
    m_env.window = &window;
    m_env.question = &question;
    m_env.wait = [&waited](int ms) { waited += ms; };

    // All current: nothing is touched but the three fixed files; the list is written empty.
    package("ABC,12\r\n", {"ABC"});
    put(m_maps + "UpdateList.csv", "ABC,12\r\n");
    put(m_maps + "ABC.bin", "current");
    TrackMapInstallResult_S result = installDevTrackMaps(m_env);
    ASSERT_EQ(result.outcome, kInstallDone);
    reportCheckInstall(result, m_env);
    EXPECT_EQ(device("ABC.bin"), "current");
    EXPECT_EQ(device("table.tbl"), "table-new");
    EXPECT_EQ(device("UpdateTrackList.txt"), "");
    EXPECT_EQ(question.m_confirmed, (std::vector<std::wstring>{L"Total track updated: 0"}));
    EXPECT_EQ(question.m_details, (std::vector<std::wstring>{wide(m_maps + "UpdateTrackList.txt")}));
    EXPECT_TRUE(m_shared.m_events.empty()) << "the check reports in its own window";

    // 30 changed tracks: half a second each would be 15 s; the install pauses 10 s at most.
    std::string list;
    std::vector<std::string> tracks;
    for (int i = 0; i < 30; ++i)
    {
        tracks.push_back("T" + std::to_string(i));
        list += tracks.back() + ",2\r\n";
    }
    package(list, tracks);
    waited = 0;
    result = installDevTrackMaps(m_env);
    ASSERT_EQ(result.count, 30);
    EXPECT_EQ(waited, kInstallPauseBudgetMs);
    EXPECT_EQ(window.m_ranges.back(), 30);
    EXPECT_EQ(window.m_positions.back(), 30);
    EXPECT_EQ(device("UpdateTrackList.txt").substr(0, 11), "T0      ,T1");

    // While the window is hidden nobody sees the steps: no pauses.
    waited = 0;
    window.m_bShown = false;
    put(m_maps + "UpdateList.csv", "");
    installDevTrackMaps(m_env);
    EXPECT_EQ(waited, 0);
}

TEST_F(DevTrackMapInstallTest, FullCopyEmptiesTheFolderAndCountsTracksByFiles)
{
    std::vector<std::string> tracks;
    for (int i = 0; i < 20; ++i)
        tracks.push_back("K" + std::to_string(100 + i));
    package("", tracks); // 3 fixed files and 40 track files: M = 43
    put(m_maps + "UpdateTrackList.txt", "old list");
    put(m_maps + "STALE.bin", "stale");

    const TrackMapInstallResult_S result = installDevTrackMaps(m_env);

    ASSERT_EQ(result.outcome, kInstallDone);
    EXPECT_TRUE(result.fullCopy);
    EXPECT_EQ(result.count, 20);
    EXPECT_EQ(listing(m_maps).size(), 43u);
    EXPECT_FALSE(fs::exists(m_maps + "STALE.bin"));
    EXPECT_FALSE(fs::exists(m_maps + "UpdateTrackList.txt"));
    EXPECT_EQ(device("K119.map"), "K119-map-new");
    EXPECT_EQ(m_shared.m_events[2], L"50 Delete ... (50%)");
    EXPECT_EQ(m_shared.m_events[m_shared.m_events.size() - 2], L"100 Copy ... (100%)");

    // The check flow opens the package's PDF after a full copy.
    fs::remove(m_maps + "UpdateList.csv");
    m_env.checkFlow = true;
    const TrackMapInstallResult_S again = installDevTrackMaps(m_env);
    reportCheckInstall(again, m_env);
    EXPECT_EQ(testenv::testGuiServices().opened(),
              (std::vector<CString>{CString(wide(m_dir + "/data/DevAutoMap/3100PNewTracks.pdf"))}));
}

TEST_F(DevTrackMapInstallTest, FullCopyFailures)
{
    // A subfolder of the device folder stops the deletions at its place in the order.
    package("", {"B"});
    put(m_maps + "A.bin", "a");
    fs::create_directory(m_maps + "M-folder");
    put(m_maps + "Z.bin", "z");
    TrackMapInstallResult_S result = installDevTrackMaps(m_env);
    EXPECT_EQ(result.outcome, kInstallDeleteFailed);
    EXPECT_EQ(listing(m_maps), (std::vector<std::string>{"M-folder", "Z.bin"}));

    // A package file that cannot be copied: nothing on the device is deleted first.
    fs::remove(m_maps + "M-folder");
    package("", {"B"}, {{"TrackMap/sub/inner.bin", "x"}});
    result = installDevTrackMaps(m_env);
    EXPECT_EQ(result.outcome, kInstallCopyFailed);
    EXPECT_EQ(listing(m_maps), (std::vector<std::string>{"Z.bin"}));

    // The check flow tells both with 906 in its Confirm box.
    RecordingQuestion question;
    m_env.checkFlow = true;
    m_env.question = &question;
    reportCheckInstall(result, m_env);
    ASSERT_EQ(question.m_confirmed.size(), 1u);
    EXPECT_EQ(question.m_confirmed[0].substr(0, 26), L"Failed to update the file,");
}

TEST_F(DevTrackMapInstallTest, PackagesThatCannotBeInstalledLeaveTheDeviceAlone)
{
    put(m_maps + "UpdateList.csv", "ABC,1\r\n");
    put(m_maps + "ABC.bin", "old");

    // Entries that would leave the working folder refuse the whole package.
    package("ABC,5\r\n", {"ABC"}, {{"../evil", "x"}, {"TrackMap/../../x", "y"}});
    EXPECT_EQ(installDevTrackMaps(m_env).outcome, kInstallRefused);
    EXPECT_FALSE(fs::exists(m_dir + "/data/evil"));
    EXPECT_FALSE(fs::exists(m_dir + "/data/x"));
    EXPECT_FALSE(fs::exists(m_dir + "/evil"));

    // No list in the package (a stale one from an earlier run does not count).
    writeZip(m_dir + "/tmpTrackMap.zip", {{"TrackMap/ABC.bin", "new"}});
    EXPECT_EQ(installDevTrackMaps(m_env).outcome, kInstallNoPackageList);

    // A device list that is there but cannot be read.
    package("ABC,5\r\n", {"ABC"});
    fs::remove(m_maps + "UpdateList.csv");
    fs::create_directory(m_maps + "UpdateList.csv");
    EXPECT_EQ(installDevTrackMaps(m_env).outcome, kInstallDeviceListUnreadable);
    EXPECT_EQ(device("ABC.bin"), "old");

    m_env.checkFlow = true;
    reportCheckInstall(installDevTrackMaps(m_env), m_env);
    EXPECT_EQ(testenv::testGuiServices().messages(),
              (std::vector<CString>{CString(L"Download failed,check network status or disable antivirus software ")}));
}

TEST_F(DevTrackMapInstallTest, DeviceWithoutTrackMapFolderGetsEverything)
{
    fs::remove_all(m_maps);
    package("ABC,5\r\n", {"ABC"});
    const TrackMapInstallResult_S result = installDevTrackMaps(m_env);
    ASSERT_EQ(result.outcome, kInstallDone);
    EXPECT_TRUE(result.fullCopy);
    EXPECT_EQ(listing(m_maps),
              (std::vector<std::string>{"ABC.bin", "ABC.map", "Release.txt", "UpdateList.csv", "table.tbl"}));
    EXPECT_EQ(result.count, 1);
}
