/*
 * Runs single passes and the repeating loop of the Wi-Fi model download against a test storage
 * server. The fixture serves a track map package, three firmware parts and an assisted-GPS file,
 * and answers the version queries from its own members. A test changes a member, runs pass() and
 * looks at the paths requested, the files in the folder and the row in the version database.
 * Versions stored by one pass decide what the next one fetches, so the passes within a test build
 * on each other.
 */
#include "WifiModelDownloads.h"

#include "DeviceUpdateKit.h"
#include "WiFiModelVerDb.h"

#include "Platform/KnownFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace devkit;

namespace
{
class WifiModelDownloadsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string root = testenv::makeTempDir("wifimodel");
        m_folder = root + "/Lapmira";
        // The version database is a shared instance, so it is moved to the temp folder here and
        // back to the user's data folder in TearDown.
        CWiFiModelVerDb::getInstance()->reRoot(CString(wide(m_folder)));
        writeZip(root + "/pkg.zip", {{"TrackMap/UpdateList.csv", "T1,1\r\n"}});
        // The package is kept as bytes because the served body, its MD5 and the comparison with
        // the saved file all have to use the same content.
        m_package = testenv::readAll(root + "/pkg.zip");
        m_storage.serve("DevTrackMap/TrackMap.zip", {m_package});
        m_storage.serve("VX-5200RR/firmware/5200RR.pbl", {"bl"});
        m_storage.serve("VX-5200RR/firmware/5200RR.plv", {"ap"});
        m_storage.serve("VX-5200RR/firmware/FONT.PLV", {"font"});
        m_storage.serve("AGPS/UBX/mgaoffline.ubx", {"ubx"});
        // Filled by position: five versions, then their five checksums in the same order. The bl,
        // ap and font versions are first, second and fourth, their checksums sixth, seventh and
        // ninth. The empty places lead to no download.
        m_parts = {L"1.0", L"2.0", L"", L"7", L"", md5Of("bl"), md5Of("ap"), L"", md5Of("font"), L""};

        m_env.folder = wide(m_folder);
        m_env.device.storage = m_storage.storage();
        m_env.device.now = [] { return std::time_t(1700000000); };
        m_env.versions = CWiFiModelVerDb::getInstance();
        // The callbacks read the members when they are called, so a test can change an answer
        // between two passes without wiring the environment again.
        m_env.networkUp = [this] { return m_bNetwork; };
        m_env.queryTrackMap = [this](std::wstring& release, std::wstring& checksum) {
            release = m_strRelease;
            checksum = m_strPackageSum.empty() ? md5Of(m_package) : m_strPackageSum;
            return true;
        };
        m_env.queryFirmware = [this](DevFwUpdateInfo& parts) {
            parts = m_parts;
            return true;
        };
    }
    void TearDown() override
    {
        CWiFiModelVerDb::getInstance()->reRoot(CString(plat::utf8ToWide(plat::localAppDataFolder() + "/Lapmira")));
    }

    // The storage paths one pass asked for, without their "rand".
    std::vector<std::string> pass()
    {
        downloadWiFiModelPass(m_env);
        std::vector<std::string> paths;
        // Taking the requests also clears them, so each call returns the paths of its own pass
        // only.
        for (const std::string& r : m_storage.takeRequests())
            paths.push_back(r.substr(0, r.find('?')));
        return paths;
    }
    // Needs a pass that has stored the model's row; without one the expectation fails.
    WiFiModelVer_S row()
    {
        WiFiModelVer_S r;
        EXPECT_TRUE(CWiFiModelVerDb::getInstance()->queryModelVersion(L"VX-5200RR", &r));
        return r;
    }

    StorageServer m_storage;
    std::string m_folder;
    std::string m_package;
    WifiModelEnv_S m_env;
    bool m_bNetwork = true;
    std::wstring m_strRelease = L"20240131";
    // Empty means the true MD5 of the package; any other text is sent as it is, to make the
    // package fail its check.
    std::wstring m_strPackageSum;
    DevFwUpdateInfo m_parts;
};
} // namespace

TEST_F(WifiModelDownloadsTest, FirstPassFetchesEverythingThenOnlyWhatChanged)
{
    EXPECT_EQ(pass(), (std::vector<std::string>{"DevTrackMap/TrackMap.zip", "VX-5200RR/firmware/5200RR.pbl",
                                                 "VX-5200RR/firmware/5200RR.plv", "VX-5200RR/firmware/FONT.PLV",
                                                 "AGPS/UBX/mgaoffline.ubx"}));
    const WiFiModelVer_S stored = row();
    EXPECT_EQ(stored.track, CString(L"20240131"));
    EXPECT_EQ(stored.bl, CString(L"1.0"));
    EXPECT_EQ(stored.ap, CString(L"2.0"));
    EXPECT_EQ(stored.font, 7);
    EXPECT_EQ(testenv::readAll(m_folder + "/TrackMap.zip"), m_package);
    EXPECT_EQ(testenv::readAll(m_folder + "/VX-5200RR/5200RR.pbl"), "bl");
    EXPECT_EQ(testenv::readAll(m_folder + "/mgaoffline.ubx"), "ubx");

    // Unchanged answers: only the assisted-GPS file.
    EXPECT_EQ(pass(), (std::vector<std::string>{"AGPS/UBX/mgaoffline.ubx"}));

    // A font of 12 against the stored 7 is newer as a number; bl and ap as text are not. The
    // parts go as newer against an empty device, so all three come again.
    m_parts.fontVersion = L"12";
    // Three firmware parts and the assisted-GPS file; the track map release has not changed.
    EXPECT_EQ(pass().size(), 4u);
    EXPECT_EQ(row().font, 12);

    // Without network nothing is tried.
    m_bNetwork = false;
    EXPECT_TRUE(pass().empty());
}

TEST_F(WifiModelDownloadsTest, AFailedDownloadIsTriedAgainNextPass)
{
    // The download itself succeeds, but the bytes do not have this checksum.
    m_strPackageSum = md5Of("another package");
    pass();
    WiFiModelVer_S stored = row(); // the firmware step made the row
    EXPECT_EQ(stored.track, CString(L"")) << "the package did not prove itself: its version is not stored";
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/TrackMap.zip"));

    m_strPackageSum.clear();
    // The track map comes first in a pass, and with no stored version it is requested again.
    EXPECT_EQ(pass().front(), "DevTrackMap/TrackMap.zip");
    EXPECT_EQ(row().track, CString(L"20240131"));
}

TEST_F(WifiModelDownloadsTest, TheLoopEndsWhenItsSleepIsCut)
{
    int sleeps = 0;
    m_env.sleep = [&sleeps](int ms) {
        EXPECT_EQ(ms, 3600 * 1000);
        // The return value tells the loop whether to go on: the first sleep gives true and allows
        // a second pass, the second gives false and ends the loop.
        return ++sleeps < 2;
    };
    downloadWiFiModelFiles(m_env);
    EXPECT_EQ(sleeps, 2);
    // Five files in the first pass, then only the assisted-GPS file, since the versions are stored
    // by then.
    EXPECT_EQ(m_storage.takeRequests().size(), 5u + 1u) << "two passes";
}
