/*
 * Runs the device track-map update end to end: a package is downloaded from a loopback storage,
 * checked against its MD5 and installed on a drive that is just a temp folder. The fixture gives
 * that drive an older list and release than the package, so its tests begin with one track out of
 * date. They then call either the check flow, which takes its inputs from m_ctx and talks through
 * the recording window and question, or the menu flow, which returns its result as text. Both are
 * judged by the requests the storage saw and the files left on the drive.
 */
#include "DevTrackMapFlow.h"

#include "DeviceUpdateKit.h"

#include "support/FakeGuiServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace devkit;

namespace
{
class DevTrackMapFlowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testenv::testGuiServices().reset();
        m_dir = testenv::makeTempDir("flow");
        m_drive = m_dir + "/drive/";
        m_maps = m_drive + "C_BEACON/TRACKMAP/";
        put(m_maps + "UpdateList.csv", "ABC,1\r\n");
        put(m_maps + "Release.txt", "20230101\r\n");
        put(m_maps + "ABC.bin", "old");
        // ABC goes from 1 on the device to 2 here, so an install counts exactly one track.
        writeZip(m_dir + "/pkg.zip", {{"TrackMap/UpdateList.csv", "ABC,2\r\n"},
                                      {"TrackMap/ABC.bin", "new"},
                                      {"TrackMap/ABC.map", "new map"},
                                      {"TrackMap/table.tbl", "t"},
                                      {"TrackMap/Release.txt", "20240131\r\n"}});
        m_package = testenv::readAll(m_dir + "/pkg.zip");
        m_env.storage = m_storage.storage();
        m_env.dataFolder = wide(m_dir + "/data");
        // The clock value ends up in the download's query, so a fixed one lets the tests compare
        // the whole request, rand=1700000000.
        m_env.now = [] { return std::time_t(1700000000); };
        m_ctx.m_nSeries = 5;
        m_ctx.m_strDeviceRoot = wide(m_drive);
        m_ctx.m_strDevTrackMapRelease = L"20230101";
        m_ctx.m_strOnlineTrackMapVersion = L"20240131";
        // Taken over the same bytes the tests serve; a body such as "corrupt" fails the
        // comparison.
        m_ctx.m_strOnlineTrackMapChecksum = md5Of(m_package);
        m_ctx.m_pProgress = &m_window;
        m_ctx.m_pQuestion = &m_question;
    }

    std::vector<CString> messages() const { return testenv::testGuiServices().messages(); }

    StorageServer m_storage;
    std::string m_dir;
    std::string m_drive;
    std::string m_maps;
    std::string m_package;
    DeviceUpdateEnv_S m_env;
    UpdateCheckContext m_ctx;
    RecordingWindow m_window;
    RecordingQuestion m_question;
};
} // namespace

TEST(DevTrackMapFlowNames, PackagesAndTheQuestionsDate)
{
    EXPECT_EQ(trackMapPackageBySeries(3), L"3100P2/TrackMap3KP.zip");
    EXPECT_EQ(trackMapPackageByModel(L"VX-K3100P"), L"3100P/TrackMap3KP.zip");
    EXPECT_EQ(trackMapPackageByModel(L"VX-5200RR"), L"DevTrackMap/TrackMap.zip");
    // Missing digits show as zeros: "2024" has no month or day and becomes 2024/00/00, and an
    // empty release still gives the full date pattern.
    const std::pair<std::wstring, std::wstring> dates[] = {
        {L"20240131", L"(2024/01/31)"}, {L"20241205", L"(2024/12/05)"}, {L"2024", L"(2024/00/00)"}, {L"", L"(0000/00/00)"}};
    for (const auto& [release, shown] : dates)
        EXPECT_NE(trackMapQuestion(release).str().find(shown), std::wstring::npos) << release;
}

TEST_F(DevTrackMapFlowTest, CheckFlowAsksDownloadsProvesAndInstalls)
{
    m_storage.serve("DevTrackMap/TrackMap.zip", {m_package});
    m_question.m_answers.push_back(true);
    int disabled = 0;
    m_ctx.m_fnDisableOwner = [&disabled] { ++disabled; };

    doDevTrackMapCheck(m_ctx, m_env);
    EXPECT_EQ(m_question.m_asked.size(), 1u);
    EXPECT_EQ(disabled, 1) << "the main window is held for the install";

    EXPECT_EQ(m_storage.takeRequests(), (std::vector<std::string>{"DevTrackMap/TrackMap.zip?rand=1700000000"}));
    EXPECT_EQ(testenv::readAll(m_maps + "ABC.bin"), "new");
    EXPECT_EQ(testenv::readAll(m_maps + "UpdateTrackList.txt"), "ABC     ");
    EXPECT_EQ(m_question.m_confirmed, (std::vector<std::wstring>{L"Total track updated: 1"}));
    EXPECT_TRUE(messages().empty());

    // Installed now: equal releases are not offered again.
    testenv::testGuiServices().reset();
    m_ctx.m_strDevTrackMapRelease = L"20240131";
    doDevTrackMapCheck(m_ctx, m_env);
    // The question recorder was not cleared, so an unchanged count of 1 means no second question.
    EXPECT_EQ(m_question.m_asked.size(), 1u);
    EXPECT_EQ(disabled, 1);
    EXPECT_EQ(m_window.m_messages.back(), L"A new version of auto detect map is already installed");
    EXPECT_TRUE(m_storage.takeRequests().empty());
}

TEST_F(DevTrackMapFlowTest, CorruptPackageIsAskedAboutAndNeverInstalled)
{
    // The good package stands third, so a third request would install it and ABC.bin would read
    // "new".
    m_storage.serve("DevTrackMap/TrackMap.zip", {"corrupt", "corrupt", m_package});
    // Yes retries (still corrupt), No gives up: the download is deleted, the device untouched.
    m_question.m_answers = {true, false};
    updateDevTrackMaps(m_ctx, m_env);
    EXPECT_EQ(m_storage.takeRequests().size(), 2u);
    EXPECT_EQ(m_question.m_asked.size(), 2u);
    EXPECT_EQ(testenv::readAll(m_maps + "ABC.bin"), "old");
    EXPECT_TRUE(messages().empty());

    // No checksum: the check flow ends without a word, the menu flow says 876.
    m_ctx.m_strOnlineTrackMapChecksum.clear();
    // Two bodies are used up, so the next request would get the good package; the missing checksum
    // alone keeps ABC.bin old.
    updateDevTrackMaps(m_ctx, m_env);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(testenv::readAll(m_maps + "ABC.bin"), "old");
    EXPECT_EQ(updateDeviceTracks(L"VX-5200RR", wide(m_drive), L"", m_env, nullptr),
              CString(L"Download failed,check network status or disable antivirus software "));

    // A download that fails: 876 in the check flow too.
    m_storage.serve("DevTrackMap/TrackMap.zip", {});
    // Put back so the flow gets past the empty-checksum exit and reaches the download, which the
    // empty body list answers with 404.
    m_ctx.m_strOnlineTrackMapChecksum = md5Of(m_package);
    updateDevTrackMaps(m_ctx, m_env);
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(DevTrackMapFlowTest, MenuFlowInstallsAndCountsByModel)
{
    m_storage.serve("3100P/TrackMap3KP.zip", {m_package});
    EXPECT_EQ(updateDeviceTracks(L"VX-K3100P", wide(m_drive), md5Of(m_package), m_env, nullptr),
              CString(L"Total track updated: 1"));
    EXPECT_EQ(m_storage.takeRequests(), (std::vector<std::string>{"3100P/TrackMap3KP.zip?rand=1700000000"}));
    EXPECT_EQ(testenv::readAll(m_maps + "ABC.map"), "new map");
    EXPECT_FALSE(std::filesystem::exists(m_maps + "UpdateTrackList.txt"));
}
