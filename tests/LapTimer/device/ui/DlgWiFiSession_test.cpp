// The sessions page on a real window: lists from the device, a download from the simulated
// WiFi logger into a real workspace, the scripted chooser and the frame's import.
#include "DlgWiFiSession.h"
#include "WifiSessionDownload.h"

#include "DlgNewSession.h"
#include "WxText.h"
#include "WriteFailure.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/WifiPageFixture.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>

#include <cerrno>
#include <filesystem>

namespace
{
// Follows a download from the page's list to the import. The fixture connects the client and fills
// the page with three sessions; a test checks rows, calls the Download handler and pumps events
// until busy() clears. Meanwhile files arrive in the workspace's wifidownload folder, the chooser
// opens as a dialog, and what it saves reaches this recorder, which stands in for the frame's
// import. The chooser opens during the pumping, so its scripted answer must be registered before
// the click.
class RecordingImport : public wifiSessionImport_V
{
public:
    // The list is copied because only a pointer to it is passed in. m_files holds the last call's
    // files, so m_nCalls is needed to notice a second call.
    void startReadLog(int deviceType, int raceType, const std::vector<CString>* files,
                      const std::vector<CString>*, const std::vector<CString>*) override
    {
        m_nDeviceType = deviceType;
        m_nRaceType = raceType;
        m_files = *files;
        ++m_nCalls;
    }
    int m_nCalls = 0;
    int m_nDeviceType = -2;
    int m_nRaceType = -2;
    std::vector<CString> m_files;
};

class WiFiSessionPageTest : public testenv::WifiPageFixture
{
protected:
    // The order matters: the base fixture first, then the workspace and the logger, then the
    // connection, and the page last because it is built on the connected client.
    void SetUp() override
    {
        WifiPageFixture::SetUp();
        useWorkspace();
        reachLogger(testenv::makeTempDir("wifi"));
        addSessions(2000);
        ASSERT_EQ(1, connectClient(L"0.03.56"));

        m_pPage = new CDlgWiFiSession(m_pFrame, *m_pClient, &m_import);
        m_pPage->setDeviceInfo({L"1.0", L"0.03.56", L"", L"9", L"", L"", L"", L"KELVRA8000001", L"VX-5200RR"});
        m_pPage->setDeviceName(L"Kim");
        WifiSessionLists_S lists;
        // Index 1 is the kind the page shows at first. Names and summaries pair up by position,
        // and the three summaries cover a time with a lap, a lap alone and the placeholder.
        lists.names[1] = {L"24060101", L"24060102", L"24060103"};
        lists.summaries[1] = {L"1:01.500@Lap3", L"Lap2", L"----@Lap--"};
        m_pPage->setSessionLists(lists);
    }

    wxString cell(long row, int column) const { return m_pPage->list()->GetItemText(row, column); }
    // True once the page is idle, whether the download succeeded, failed or was cancelled; the
    // tests tell these apart by messages and import calls.
    bool downloaded()
    {
        return testenv::pumpUntil([this] { return !m_pPage->busy(); }, std::chrono::seconds(20));
    }
    std::string folder() const { return m_strWorkspace + "/wifidownload"; }

    RecordingImport m_import;
    CDlgWiFiSession* m_pPage = nullptr;
};

// Rows run opposite to the device's order: the third name, 24060103, becomes row 0 as "2024-06-01
// Run03". A summary is split before its "@", so "1:01.500@Lap3" gives "1:01.500" and "@Lap3",
// while "Lap2" has no "@" and goes whole into the lap column.
TEST_F(WiFiSessionPageTest, TheLastSessionComesFirstWithItsSummary)
{
    ASSERT_EQ(3, m_pPage->list()->GetItemCount());
    EXPECT_EQ("2024-06-01 Run03", cell(0, 0));
    EXPECT_EQ("----", cell(0, 1));
    EXPECT_EQ("@Lap--", cell(0, 2));
    EXPECT_EQ("", cell(1, 1));
    EXPECT_EQ("Lap2", cell(1, 2));
    EXPECT_EQ("1:01.500", cell(2, 1));
    EXPECT_EQ("@Lap3", cell(2, 2));

    // A kind without sessions: one tip row, no boxes, and Download does nothing.
    static_cast<wxRadioButton*>(m_pPage->FindWindow(CDlgWiFiSession::IDC_DRAG))->SetValue(true);
    // Called by hand because setting a radio button's value from code sends no event.
    m_pPage->refreshSessionList();
    ASSERT_EQ(1, m_pPage->list()->GetItemCount());
    EXPECT_EQ(wxString(langString(134).GetString()), cell(0, 0));
    EXPECT_FALSE(m_pPage->list()->HasCheckBoxes());
    m_sim.clearRequests();
    m_pPage->OnBnClickedDownload();
    EXPECT_FALSE(m_pPage->busy());
    EXPECT_TRUE(m_sim.requests().empty());
}

TEST_F(WiFiSessionPageTest, TheTopRowDownloadsTheLastSessionIntoTheChooserAndTheImport)
{
    testenv::ModalScript script;
    // Runs while the chooser is open, which is when the downloaded file can be seen; by the end of
    // the test the folder is gone.
    script.interact("", [this](wxDialog& shown) {
        auto& chooser = static_cast<CDlgNewSession&>(shown);
        EXPECT_TRUE(m_pPage->chooserOpen());
        ASSERT_EQ(1u, chooser.rowCount());
        EXPECT_TRUE(std::filesystem::exists(folder() + "/24060103.BIN"));
        chooser.clickRow(0, true);
        chooser.clickSave();
    });
    m_pPage->list()->CheckItem(0, true);
    m_pPage->OnBnClickedDownload();
    EXPECT_TRUE(m_bar.m_bShown);
    ASSERT_TRUE(downloaded());
    // Without this, a chooser that never opened would go unnoticed here, since the checks inside
    // the script would simply not run.
    EXPECT_EQ(0u, script.pending());
    EXPECT_FALSE(m_pPage->chooserOpen());
    EXPECT_EQ(1, m_import.m_nCalls);
    ASSERT_EQ(1u, m_import.m_files.size());
    EXPECT_EQ(100, m_bar.m_positions.back());
    EXPECT_FALSE(m_bar.m_bShown);
    // The folder goes once the import has its copies.
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(WiFiSessionPageTest, ACancelledChooserOrAFailedDownloadLeavesNothing)
{
    testenv::ModalScript script;
    script.answer("", wxID_CANCEL);
    // These boxes are checked once and serve all three downloads below, so the checks have to
    // survive a cancelled chooser and a failed download.
    for (long row : {0, 2})
        m_pPage->list()->CheckItem(row, true);
    m_pPage->OnBnClickedDownload();
    ASSERT_TRUE(downloaded());
    EXPECT_EQ(0u, script.pending());
    EXPECT_EQ(0, m_import.m_nCalls);
    EXPECT_FALSE(std::filesystem::exists(folder()));
    EXPECT_TRUE(m_gui.messages().empty());

    // The device drops the link: the download fails, naming the session it was sending and
    // telling the user to connect again, and the page comes back.
    m_sim.setFault(0xFB, 0x02, testenv::SimWifiFault::Disconnect);
    m_sim.setFault(0xFB, 0x08, testenv::SimWifiFault::Disconnect);
    // The message names the session as the list shows it, "2024-06-01 Run03", not by its file
    // name.
    const CString first(m_pPage->list()->GetItemText(0).ToStdWstring());
    m_pPage->OnBnClickedDownload();
    ASSERT_TRUE(downloaded());
    CString said;
    said.Format(plat::runtimeFormat(langString(2523).GetString()), first);
    said += L"\n\n" + langString(2672);
    ASSERT_EQ(m_gui.messages().size(), 1u);
    // Compared as UTF-8 so that a mismatch prints as readable text.
    EXPECT_EQ(plat::wideToUtf8(said.str()), plat::wideToUtf8(m_gui.messages()[0].str()));
    EXPECT_TRUE(m_pPage->FindWindow(CDlgWiFiSession::IDC_DOWNLOAD)->IsEnabled());

    // A file where the download folder goes: the folder is named.
    m_gui.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
    // A plain file under this name keeps the folder from being created. The link has not been
    // connected again since it dropped, yet the one message expected is about the folder, so that
    // problem is met first.
    testenv::writeFile(folder(), "in the way");
    m_pPage->OnBnClickedDownload();
    ASSERT_TRUE(downloaded());
    said.Format(plat::runtimeFormat(langString(2525).GetString()), CWifiSessionDownload::folderPath());
    ASSERT_EQ(m_gui.messages().size(), 1u);
    EXPECT_EQ(plat::wideToUtf8(said.str()), plat::wideToUtf8(m_gui.messages()[0].str()));
    EXPECT_TRUE(m_pPage->FindWindow(CDlgWiFiSession::IDC_DOWNLOAD)->IsEnabled());
}

// This computer's disk is full (the session's working file leads to /dev/full, where every write
// fails with ENOSPC): the disk is said, not the logger, and nothing of the session stays.
TEST_F(WiFiSessionPageTest, ADownloadOntoAFullDiskSaysTheDisk)
{
    const std::string full = testenv::makeTempDir("fulldisk");
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
    // The download folder becomes a link to a folder prepared by the test. The old one has to go
    // first, as a link cannot be created over an existing name.
    std::filesystem::create_symlink(full, folder());
    // The name must be the one the download writes to: row 0, checked below, is session 24060103,
    // and its data goes to a ".part" file first.
    std::filesystem::create_symlink("/dev/full", full + "/24060103.BIN.part");
    m_pPage->list()->CheckItem(0, true);
    const CString first(m_pPage->list()->GetItemText(0).ToStdWstring());
    m_pPage->OnBnClickedDownload();
    ASSERT_TRUE(downloaded());
    CString said;
    said.Format(plat::runtimeFormat(langString(2490).GetString()), first, CWifiSessionDownload::folderPath(),
                writeFailureReason(ENOSPC));
    ASSERT_EQ(m_gui.messages().size(), 1u);
    EXPECT_EQ(plat::wideToUtf8(said.str()), plat::wideToUtf8(m_gui.messages()[0].str()));
    // exists() follows links and /dev/full is there, so false means that the link itself was
    // removed.
    EXPECT_FALSE(std::filesystem::exists(full + "/24060103.BIN.part", ec)) << "the working file goes";
    EXPECT_EQ(0, m_import.m_nCalls);
    EXPECT_TRUE(m_pPage->FindWindow(CDlgWiFiSession::IDC_DOWNLOAD)->IsEnabled());
    // Removes the link, not the folder it leads to; the error code keeps a link that is already
    // gone from throwing.
    std::filesystem::remove(folder(), ec);
}
} // namespace
