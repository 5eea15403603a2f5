// The tracks page on a real window against the simulated WiFi logger: official maps from a
// test-made package, user tracks from a real local track store, made into beacon files.
#include "DlgWiFiTrack.h"

#include "LocalTrackDb.h"
#include "WiFiModelVerDb.h"
#include "WriteFailure.h"
#include "WxText.h"
#include "Platform/Utf.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/RawZip.h"
#include "support/TestEnv.h"
#include "support/ui/UiPump.h"
#include "support/ui/WifiPageFixture.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <cerrno>
#include <filesystem>

namespace
{
// Plays a user of the track page, then looks at what reached the logger. SetUp points the
// program's databases at fresh directories and connects a client to the simulated logger; a test
// then prepares files on both sides, opens the page and calls the Update or Upload handler
// directly. The work can still be running when the handler returns, so idle() pumps events before
// results are read. The outcome is checked in the logger's files, the messages kept by m_gui and
// the page's own controls.
CString wide(const std::string& text)
{
    // Widens char by char without decoding, so it suits ASCII only: paths, version numbers, beacon
    // names.
    return CString(std::wstring(text.begin(), text.end()));
}

class WiFiTrackPageTest : public testenv::WifiPageFixture
{
protected:
    // The base fixture comes first because the rest builds on it; both databases are singletons,
    // so they are re-rooted before a page can read them.
    void SetUp() override
    {
        WifiPageFixture::SetUp();
        m_strWork = testenv::makeTempDir("wifiwork");
        m_strData = testenv::makeTempDir("data");
        reachLogger(m_strWork);
        CWiFiModelVerDb::getInstance()->reRoot(wide(testenv::makeTempDir("env")));
        WiFiModelVer_S row;
        // Must equal the model openPage() reports. The row's 1.00.02 is above openPage()'s default
        // 1.00.01, which is what makes the maps count as outdated.
        row.model = L"VX-5200RR";
        row.track = L"1.00.02";
        CWiFiModelVerDb::getInstance()->insertModelVersion(&row);
        CLocalTrackDb::getInstance().rootAt(wide(m_strData));
        ASSERT_EQ(1, connectClient());
    }

    // deviceMaps is the map version the page believes the logger holds until an update replaces
    // it.
    CDlgWiFiTrack* openPage(const char* deviceMaps = "1.00.01")
    {
        auto* page = new CDlgWiFiTrack(m_pFrame, *m_pClient, wide(m_strData + "/maps/bcns"));
        page->setDeviceInfo({L"1.0", L"0.03.56", L"", L"9", L"", wide(deviceMaps), L"", L"KELVRA8000001",
                             L"VX-5200RR"});
        return page;
    }
    // Gives up after 20 seconds and returns false, so callers assert on it before reading results.
    bool idle(CDlgWiFiTrack& page)
    {
        return testenv::pumpUntil([&page] { return !page.busy(); }, std::chrono::seconds(20));
    }
    // The id handed out by the store names the gate file: id 7 goes with maps/bcns/7.bcns. Returns
    // nothing because ASSERT_GT needs a void function.
    void addUserTrack(const wchar_t* name, const std::string& gates)
    {
        LocalTrack_S track;
        track.trackType = 2;
        track.type = L"CT";
        track.fName = name;
        const int id = CLocalTrackDb::getInstance().addTrack(&track);
        ASSERT_GT(id, 0);
        std::filesystem::create_directories(m_strData + "/maps/bcns");
        testenv::writeFile(m_strData + "/maps/bcns/" + std::to_string(id) + ".bcns", gates);
    }

    // Where the tests put TrackMap.zip, the package the update reads.
    std::string m_strWork;
    // Root of the local track store; gate files and the beacon files made from them live in
    // maps/bcns below it.
    std::string m_strData;
};

TEST_F(WiFiTrackPageTest, OutdatedMapsGoFirstThenTheTables)
{
    testenv::writeRawZip(m_strWork + "/TrackMap.zip",
                         {{"TrackMap/UpdateList.csv", "A,3\r\nB,5\r\nC,1\r\n"},
                          {"TrackMap/B.bin", "Bbin"},
                          {"TrackMap/B.map", "Bmap"},
                          {"TrackMap/C.bin", "Cbin"},
                          {"TrackMap/C.map", "Cmap"},
                          {"TrackMap/table.tbl", "table"},
                          {"TrackMap/Release.txt", "release"}});
    // Against the package's list, A is equal (3 and 3), B is behind (4 against 5) and C is absent,
    // so B and C are due and A is not.
    m_sim.setFile("/C_BEACON/TRACKMAP/UpdateList.csv", "A,3\r\nB,4\r\n");
    CDlgWiFiTrack* page = openPage();
    ASSERT_TRUE(page->FindWindow(CDlgWiFiTrack::IDC_UPDATE)->IsEnabled());
    page->OnBnClickedUpdate();
    ASSERT_TRUE(idle(*page));

    EXPECT_EQ(std::vector<CString>{langString(959) + L" " + langString(793)}, m_gui.messages());
    // The table and the release text stand in no list, yet go along with the maps. A file that
    // never arrived reads as "none" in the failure text.
    for (const auto& [path, content] : std::map<std::string, std::string>{{"B.bin", "Bbin"},
                                                                          {"C.map", "Cmap"},
                                                                          {"table.tbl", "table"},
                                                                          {"Release.txt", "release"}})
        EXPECT_EQ(content, m_sim.file("/C_BEACON/TRACKMAP/" + path).value_or("none")) << path;
    EXPECT_FALSE(m_sim.file("/C_BEACON/TRACKMAP/A.bin").has_value());
    // The whole sequence is compared, so an extra or a lost progress step fails too.
    EXPECT_EQ((std::vector<int>{0, 0, 100}), m_bar.m_positions);
    EXPECT_EQ("1.00.02", page->FindWindow(CDlgWiFiTrack::IDC_DEVICE_VERSION)->GetLabel());
    EXPECT_FALSE(page->FindWindow(CDlgWiFiTrack::IDC_UPDATE)->IsEnabled());
    EXPECT_TRUE(page->IsEnabled());
}

TEST_F(WiFiTrackPageTest, NothingNewerAsksTheDeviceAgainAndSaysSo)
{
    // The list is present but empty, which means nothing newer; a package without the list is a
    // read failure instead.
    testenv::writeRawZip(m_strWork + "/TrackMap.zip", {{"TrackMap/UpdateList.csv", ""}});
    m_sim.setFile("/C_BEACON/TRACKMAP/UpdateList.csv", "A,3\r\n");
    m_sim.setInfoStrings({"1.0", "0.03.56", "", "9", "", "1.00.02", "", "KELVRA8000001", "VX-5200RR"});
    CDlgWiFiTrack* page = openPage();
    page->OnBnClickedUpdate();
    ASSERT_TRUE(idle(*page));
    EXPECT_EQ(std::vector<CString>{langString(829)}, m_gui.messages());
    EXPECT_EQ("1.00.02", page->FindWindow(CDlgWiFiTrack::IDC_DEVICE_VERSION)->GetLabel());
    EXPECT_FALSE(page->FindWindow(CDlgWiFiTrack::IDC_UPDATE)->IsEnabled());

    // Without the device's list the link is reported as failed.
    m_gui.reset();
    m_sim.setFault(0xFB, 0x09, testenv::SimWifiFault::WrongStatus);
    // The button is off by now, but calling the handler directly gets past that.
    page->OnBnClickedUpdate();
    ASSERT_TRUE(idle(*page));
    EXPECT_EQ(std::vector<CString>{langString(1064) + L"\n\n" + langString(2673)}, m_gui.messages());
}

// Track lists that cannot be read (the package's list missing, or the logger's): nothing is sent,
// and the user is told why instead of hearing nothing.
TEST_F(WiFiTrackPageTest, TrackListsThatCannotBeReadAreSaidAndNothingIsSent)
{
    testenv::writeRawZip(m_strWork + "/TrackMap.zip", {{"TrackMap/B.bin", "Bbin"}});
    m_sim.setFile("/C_BEACON/TRACKMAP/UpdateList.csv", "B,4\r\n");
    CDlgWiFiTrack* page = openPage();
    page->OnBnClickedUpdate();
    ASSERT_TRUE(idle(*page));
    EXPECT_EQ(std::vector<CString>{langString(2740)}, m_gui.messages());
    // B.bin is in the package, so its absence here shows that no map goes out without a list to
    // compare.
    EXPECT_FALSE(m_sim.file("/C_BEACON/TRACKMAP/B.bin").has_value());
    EXPECT_TRUE(page->IsEnabled());
    // The logger's maps are still outdated, so the user can try again.
    EXPECT_TRUE(page->FindWindow(CDlgWiFiTrack::IDC_UPDATE)->IsEnabled());
}

TEST_F(WiFiTrackPageTest, TickedUserTracksGoAsDistinctBeaconFilesAndLeaveNothingBehind)
{
    addUserTrack(L"*Home", "0, 50.0, 8.0, 50.0, 8.002, 90\r\n");
    addUserTrack(L"*Away", "0, 51.0, 7.0, 51.0, 7.002, 180\r\n3, 51.01\r\n");
    CDlgWiFiTrack* page = openPage();
    // Item 0 is the track added first, and names sit in column 1.
    ASSERT_EQ(2, page->userList()->GetItemCount());
    EXPECT_EQ("*Home", page->userList()->GetItemText(0, 1));
    page->userList()->CheckItem(0, true);
    page->userList()->CheckItem(1, true);
    page->OnBnClickedUpload();
    ASSERT_TRUE(idle(*page));

    std::vector<std::string> shared;
    // The test does not know the numbers chosen for the files, so it searches for them. Stopping
    // at three rather than two lets a surplus file fail the count below.
    for (int n = 0; n < 100000 && shared.size() < 3; ++n)
    {
        if (m_sim.file("/C_BEACON/SHARED/BCN" + std::to_string(n) + ".BIN"))
            shared.push_back("BCN" + std::to_string(n));
    }
    ASSERT_EQ(2u, shared.size());
    const std::vector<CString> messages = m_gui.messages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_NE(-1, messages[0].Find((L"\n" + wide(shared[0]) + L" ... ").GetString()));
    EXPECT_NE(-1, messages[0].Find((L"\n" + wide(shared[1]) + L" ... ").GetString()));
    EXPECT_NE(-1, messages[0].Find(L"*Away"));
    // Position 0: the general text opens the message and the lines for the single files follow.
    EXPECT_EQ(0, messages[0].Find(langString(959).GetString()));
    EXPECT_FALSE(std::filesystem::exists(m_strData + "/maps/bcns/" + shared[0] + ".BIN"));
}

// A ticked track whose beacon file cannot be made whole (a file-size limit, as a full disk cuts
// it): the user hears which track and the system's cause, and nothing reaches the logger.
TEST_F(WiFiTrackPageTest, ATrackWhoseFileCannotBeMadeIsSaidAndNothingIsSent)
{
    addUserTrack(L"*Home", "0, 50.0, 8.0, 50.0, 8.002, 90\r\n");
    CDlgWiFiTrack* page = openPage();
    page->userList()->CheckItem(0, true);
    {
        // The limit lives only in this block, so the beacon file has to be made within the click
        // itself for the write to fail.
        testenv::FileSizeLimit limit(16);
        page->OnBnClickedUpload();
    }
    ASSERT_TRUE(idle(*page));
    CString expected;
    // EFBIG is the error a write gets when it passes the file-size limit; the message takes the
    // track's name, then that cause.
    expected.Format(plat::runtimeFormat(langString(2559).GetString()), L"*Home",
                    writeFailureReason(EFBIG).GetString());
    const std::vector<CString> messages = m_gui.messages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(plat::wideToUtf8(expected.str()), plat::wideToUtf8(messages[0].str()));
    for (int n = 0; n < 100000; ++n)
        ASSERT_FALSE(m_sim.file("/C_BEACON/SHARED/BCN" + std::to_string(n) + ".BIN").has_value()) << n;
    EXPECT_TRUE(page->FindWindow(CDlgWiFiTrack::IDC_UPLOAD)->IsEnabled());
}
} // namespace
