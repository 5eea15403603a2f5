// The WiFi device window on a real window: a fake wireless service, the simulated WiFi logger on
// loopback behind the access point, and the password dialog answered by script.
#include "DlgWiFiConnect.h"

#include "DlgNewSession.h"
#include "DlgWiFiDevInfo.h"
#include "DlgWiFiSession.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "TcpSocketConnect.h"
#include "WiFiListCtrl.h"
#include "Platform/Utf.h"
#include "support/FakeGuiServices.h"
#include "support/ManualDevClock.h"
#include "support/SimLogger.h"
#include "support/SimWifiLogger.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <mutex>

namespace
{
CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

// The wireless service as the window sees it: access points in range, connections it keeps,
// whether a join works, and what was asked of it.
class FakeWlan : public plat::wlanBackend_V
{
public:
    bool isOpen() override { return true; }
    bool scan(std::vector<plat::WlanNetwork_S>& networks) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        networks = m_networks;
        return true;
    }
    bool hasSavedConnection(const std::wstring& ssid) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::find(m_saved.begin(), m_saved.end(), ssid) != m_saved.end();
    }
    bool writePskConnection(const std::wstring& ssid, const std::wstring& passPhrase) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_written.push_back(ssid + L":" + passPhrase);
        return true;
    }
    bool activate(const std::wstring&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bConnected = m_bJoinWorks;
        return true;
    }
    bool deactivate() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nDeactivations;
        m_bConnected = false;
        return true;
    }
    bool isConnected() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bConnected;
    }

    std::mutex m_mutex;
    std::vector<plat::WlanNetwork_S> m_networks;
    std::vector<std::wstring> m_saved;
    std::vector<std::wstring> m_written;
    bool m_bJoinWorks = true;
    bool m_bConnected = false;
    int m_nDeactivations = 0;
};

class WiFiWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string workspace = testenv::makeTempDir("workspace");
        CRegistrySetting::g_SetWorkspaceLocation(CString(std::wstring(workspace.begin(), workspace.end())));
        CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
        CRegistrySetting::g_SetWifiPort(m_sim.port());
        m_sim.setInfoStrings({"1.0", "0.03.56", "x", "9", "x", "1.00.01", "2026/12/01", "KELVRA8000001",
                              "VX-5200RR", "40"});
        m_sim.setNameFile(std::string("\xFF\xFE" "K\0i\0m\0", 8));
        for (const char* name : {"24060101", "24060102"})
            m_sim.addSession(2, {name, 3, 61.5f, std::string("bin"), std::string("dat")});
        auto backend = std::make_unique<FakeWlan>();
        m_pWlanService = backend.get();
        m_pWlanService->m_networks = {{L"KELVRA8000001", 80}, {L"KELVRA8000002", 60}};
        m_pWlan = std::make_unique<CWlanManager>(std::move(backend), m_clock);
        m_pClient = std::make_unique<CTcpSocketConnect>(m_clock);
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "main");
        m_pFrame->Show();
        // The scan's answer comes back as posted work, as it does through the program's services.
        m_gui.holdPosts(true);
    }
    void TearDown() override
    {
        // At once: the pages use the client, which goes with the fixture.
        delete m_pFrame;
        CRegistrySetting::g_SetWorkspaceLocation(L"");
    }

    std::unique_ptr<CDlgWiFiConnect> open(wifiSessionImport_V* importer = nullptr)
    {
        auto window = std::make_unique<CDlgWiFiConnect>(m_pFrame, *m_pWlan, *m_pClient, importer,
                                                        CString(L"/nonexistent/bcns"));
        window->Show();
        EXPECT_TRUE(scanned(*window));
        return window;
    }
    // The scan running now has been answered on the GUI thread.
    bool scanned(CDlgWiFiConnect& window)
    {
        return testenv::pumpUntil([&] { return m_gui.runPosted(), !window.scanBusy(); }, std::chrono::seconds(20));
    }
    bool settled(CDlgWiFiConnect& window)
    {
        return testenv::pumpUntil([&] { return m_gui.runPosted(), !window.linkBusy(); }, std::chrono::seconds(20));
    }
    // Connect on row with the pass phrase typed into the scripted password dialog.
    void connectWithPassword(CDlgWiFiConnect& window, int row, const char* passPhrase)
    {
        testenv::ModalScript script;
        script.interact("Wi-Fi", [passPhrase](wxDialog& shown) {
            auto* field = static_cast<wxTextCtrl*>(shown.FindWindow(1540));
            EXPECT_TRUE(field->HasFlag(wxTE_PASSWORD));
            field->SetValue(passPhrase);
            EXPECT_TRUE(testenv::pressButton(shown, wxID_OK));
        });
        ASSERT_TRUE(window.connectRow(row));
        ASSERT_TRUE(settled(window));
        ASSERT_TRUE(testenv::pumpUntil([&script] { return script.pending() == 0; }));
        ASSERT_TRUE(settled(window));
    }
    wxString status(CDlgWiFiConnect& window, long row) const
    {
        return window.deviceList()->GetItemText(row, 1);
    }
    // Connected through the kept connection, on the tab `index`.
    wxWindow* connectedOnTab(CDlgWiFiConnect& window, size_t index)
    {
        m_pWlanService->m_saved = {L"KELVRA8000001"};
        if (!window.connectRow(0) || !settled(window) || !window.tabs()->IsEnabled())
            return nullptr;
        window.tabs()->SetSelection(index);
        wxWindow* page = window.tabs()->GetPage(index);
        return testenv::pumpUntil([page] { return page->IsShownOnScreen(); }, std::chrono::seconds(10)) ? page
                                                                                                        : nullptr;
    }

    CManualDevClock m_clock;
    testenv::FakeGuiServices m_gui;
    testenv::CScopedGuiServices m_guiScope{m_gui};
    testenv::SimWifiLogger m_sim;
    FakeWlan* m_pWlanService = nullptr;
    std::unique_ptr<CWlanManager> m_pWlan;
    std::unique_ptr<CTcpSocketConnect> m_pClient;
    wxFrame* m_pFrame = nullptr;
};

TEST_F(WiFiWindowTest, ConnectJoinsReadsTheDeviceAndMarksItsRow)
{
    auto window = open();
    EXPECT_FALSE(window->tabs()->IsEnabled());
    ASSERT_EQ(2, window->deviceList()->GetItemCount());

    connectWithPassword(*window, 0, "12345678");
    EXPECT_EQ(std::vector<std::wstring>{L"KELVRA8000001:12345678"}, m_pWlanService->m_written);
    EXPECT_EQ(CString(L"KELVRA8000001"), window->connectedSsid());
    EXPECT_EQ(wxString(lang(1058).GetString()), status(*window, 0));
    EXPECT_EQ("", status(*window, 1));
    EXPECT_TRUE(window->tabs()->IsEnabled());
    EXPECT_EQ(2, window->sessionPage()->list()->GetItemCount());
    EXPECT_EQ("Kim", window->infoPage()->FindWindow(CDlgWiFiDevInfo::IDC_CURRENT_NAME)->GetLabel());
    EXPECT_TRUE(m_gui.messages().empty());

    // The connected row offers nothing; another row's Connect ends the old link even when its
    // password dialog is cancelled, and the mark stays.
    EXPECT_FALSE(window->offersConnect(0));
    EXPECT_TRUE(window->offersConnect(1));
    m_sim.clearRequests();
    testenv::ModalScript script;
    script.answer("Wi-Fi", wxID_CANCEL);
    ASSERT_TRUE(window->connectRow(1));
    ASSERT_TRUE(settled(*window));
    ASSERT_TRUE(testenv::pumpUntil([&script] { return script.pending() == 0; }));
    const std::vector<std::string> commands = m_sim.commands();
    EXPECT_NE(commands.end(), std::find(commands.begin(), commands.end(), "FA 03"));
    EXPECT_EQ(CString(L"KELVRA8000001"), window->connectedSsid());

    // Closing leaves the connected device's network.
    window.reset();
    EXPECT_EQ(1, m_pWlanService->m_nDeactivations);
}

TEST_F(WiFiWindowTest, AnOldFirmwareIsNotAskedItsNameAndCannotBeRenamed)
{
    m_sim.setInfoStrings({"1.0", "0.03.49", "x", "9", "x", "1.00.01", "2026/12/01", "KELVRA8000001", "VX-5200RR"});
    m_pWlanService->m_saved = {L"KELVRA8000001"};
    auto window = open();
    ASSERT_TRUE(window->connectRow(0));
    ASSERT_TRUE(settled(*window));
    ASSERT_TRUE(settled(*window));
    EXPECT_EQ(CString(L"KELVRA8000001"), window->connectedSsid());
    const std::vector<std::string> commands = m_sim.commands();
    EXPECT_EQ(commands.end(), std::find(commands.begin(), commands.end(), "FC 05"));
    EXPECT_FALSE(window->infoPage()->FindWindow(CDlgWiFiDevInfo::IDC_RENAME)->IsEnabled());
    EXPECT_EQ("", window->infoPage()->FindWindow(CDlgWiFiDevInfo::IDC_CURRENT_NAME)->GetLabel());
}

TEST_F(WiFiWindowTest, NothingFoundOrAFailedJoinIsToldAndLeavesNoNetwork)
{
    m_pWlanService->m_networks.clear();
    auto window = open();
    EXPECT_TRUE(m_gui.messages().empty()) << "the opening rescan stays silent";
    EXPECT_FALSE(window->offersConnect(0));
    ASSERT_TRUE(scanned(*window));
    EXPECT_EQ(std::vector<CString>{lang(1077)}, m_gui.messages());

    m_gui.reset();
    m_gui.holdPosts(true);
    m_pWlanService->m_networks = {{L"KELVRA8000001", 80}};
    m_pWlanService->m_bJoinWorks = false;
    window->rescanDevices(false);
    ASSERT_TRUE(scanned(*window));
    connectWithPassword(*window, 0, "1111");
    EXPECT_EQ(std::vector<CString>{lang(1064) + L"\n\n" + lang(2671)}, m_gui.messages());
    EXPECT_TRUE(window->connectedSsid().IsEmpty());
    EXPECT_FALSE(window->tabs()->IsEnabled());
    const int before = m_pWlanService->m_nDeactivations;
    window.reset();
    EXPECT_EQ(before, m_pWlanService->m_nDeactivations);
}

// A logger that stops answering in the middle of a transfer: the window is grey while the page
// waits and back the moment the wait ends; the row no longer says "connected" but that the
// logger does not answer, the pages wait for a new Connect, and the message says what to do.
TEST_F(WiFiWindowTest, ALoggerThatStopsAnsweringIsShownGoneUntilConnectedAgain)
{
    auto window = open();
    auto* info = dynamic_cast<CDlgWiFiDevInfo*>(connectedOnTab(*window, 3));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(wxString(lang(1058).GetString()), status(*window, 0));
    static_cast<wxTextCtrl*>(info->FindWindow(CDlgWiFiDevInfo::IDC_NEW_NAME))->SetValue("Kart 8");
    // The logger takes the name file but never answers its move.
    m_sim.setFault(0xFD, 0x01, testenv::SimWifiFault::Silent);
    ASSERT_TRUE(testenv::pressButton(*info, CDlgWiFiDevInfo::IDC_RENAME));
    ASSERT_TRUE(testenv::pumpUntil([&] { return info->busy() && !window->IsEnabled(); }, std::chrono::seconds(20)))
        << "the window is not grey while its page works";
    // The reply's wait runs out.
    ASSERT_TRUE(testenv::pumpUntil(
        [&] {
            m_clock.advanceMs(1000);
            m_gui.runPosted();
            return !info->busy();
        },
        std::chrono::seconds(20)));
    EXPECT_TRUE(window->IsEnabled()) << "the window is not back when its page's work ended";

    CString told;
    told.Format(plat::runtimeFormat(lang(2524).GetString()), L"Kart 8", L"Kim");
    EXPECT_EQ(std::vector<CString>{told + L"\n\n" + lang(2672)}, m_gui.messages());
    EXPECT_EQ(wxString(lang(2674).GetString()), status(*window, 0));
    EXPECT_EQ("", status(*window, 1));
    EXPECT_TRUE(window->connectedSsid().IsEmpty());
    EXPECT_FALSE(window->tabs()->IsEnabled());
    EXPECT_TRUE(window->offersConnect(0));

    // Connected again, the logger is marked connected and its pages are open.
    m_sim.setFault(0xFD, 0x01, testenv::SimWifiFault::None);
    ASSERT_TRUE(window->connectRow(0));
    ASSERT_TRUE(settled(*window));
    EXPECT_EQ(wxString(lang(1058).GetString()), status(*window, 0));
    EXPECT_TRUE(window->tabs()->IsEnabled());
}

// Closing the window after its logger stopped answering still leaves the logger's network.
TEST_F(WiFiWindowTest, ClosingAfterTheLoggerWentLeavesItsNetwork)
{
    auto window = open();
    auto* info = dynamic_cast<CDlgWiFiDevInfo*>(connectedOnTab(*window, 3));
    ASSERT_NE(info, nullptr);
    static_cast<wxTextCtrl*>(info->FindWindow(CDlgWiFiDevInfo::IDC_NEW_NAME))->SetValue("Kart 8");
    m_sim.setFault(0xFD, 0x01, testenv::SimWifiFault::Disconnect);
    ASSERT_TRUE(testenv::pressButton(*info, CDlgWiFiDevInfo::IDC_RENAME));
    ASSERT_TRUE(testenv::pumpUntil([&] { return m_gui.runPosted(), !info->busy(); }, std::chrono::seconds(20)));
    ASSERT_EQ(wxString(lang(2674).GetString()), status(*window, 0));
    window.reset();
    EXPECT_EQ(1, m_pWlanService->m_nDeactivations);
}

namespace
{
class CountingImport : public wifiSessionImport_V
{
public:
    void startReadLog(int, int, const std::vector<CString>* files, const std::vector<CString>*,
                      const std::vector<CString>*) override
    {
        ++m_nCalls;
        m_files = *files;
    }
    int m_nCalls = 0;
    std::vector<CString> m_files;
};
} // namespace

// One Download, one chooser: what it takes goes to the import once.
TEST_F(WiFiWindowTest, ADownloadAsksTheChooserOnce)
{
    CountingImport import;
    auto window = open(&import);
    auto* sessions = dynamic_cast<CDlgWiFiSession*>(connectedOnTab(*window, 0));
    ASSERT_NE(sessions, nullptr);
    int choosers = 0;
    testenv::ModalScript script;
    script.interact("", [&choosers](wxDialog& shown) {
        ++choosers;
        auto& chooser = static_cast<CDlgNewSession&>(shown);
        ASSERT_EQ(1u, chooser.rowCount());
        chooser.clickRow(0, true);
        chooser.clickSave();
    });
    sessions->list()->CheckItem(0, true);
    ASSERT_TRUE(testenv::pressButton(*sessions, CDlgWiFiSession::IDC_DOWNLOAD));
    // Every answer the workers posted has run, and the window is back.
    ASSERT_TRUE(testenv::pumpUntil(
        [&] { return m_gui.runPosted() == 0 && !sessions->busy() && script.pending() == 0 && window->IsEnabled(); },
        std::chrono::seconds(30)));
    EXPECT_EQ(1, choosers);
    EXPECT_EQ(1, import.m_nCalls);
    EXPECT_EQ(1u, import.m_files.size());
}
} // namespace
