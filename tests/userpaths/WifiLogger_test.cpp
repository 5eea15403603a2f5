// A WiFi logger: the user opens Tools > the WiFi device window, joins the logger's access point
// (nmcli is a stand-in on PATH), and downloads, chooses and
// stores its sessions, which are timed on the logger's own gate. A refused join and a device
// that answers no query are told as failures, and the window stays open for another try.
#include "DevClock.h"
#include "DlgNewSession.h"
#include "DlgWiFiConnect.h"
#include "DlgWiFiDevInfo.h"
#include "DlgWiFiSession.h"
#include "FrameCommandTable.h"
#include "FrameCommands.h"
#include "LangString.h"
#include "MainFrame.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "WiFiListCtrl.h"

#include "LapTimer/laptiming/SyntheticSession.h"
#include "LapTimer/sessions/DeviceFixtures.h"
#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/ManualDevClock.h"
#include "support/NmcliStandIn.h"
#include "support/SimLogger.h"
#include "support/SimWifiLogger.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserPathFixture.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>

namespace
{
std::string text(const testenv::LeBytes& bytes)
{
    return std::string(bytes.bytes().begin(), bytes.bytes().end());
}

wxString lang(int id)
{
    CString s;
    loadLangString(id, s);
    return wxString(s.GetString());
}

class WifiLogger : public testenv::UserPathFixture
{
protected:
    void SetUp() override
    {
        UserPathFixture::SetUp();
        m_nmcli = testenv::makeTempDir("nmcli");
        testenv::writeNmcliStandIn(m_nmcli, "KELVRA8000001");
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        setenv("PATH", (m_nmcli + ":" + m_oldPath).c_str(), 1);
        // The program's settings name where the logger is reached once its network is joined.
        CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
        CRegistrySetting::g_SetWifiPort(m_sim.port());
        CRegistrySetting::g_SetWifiWorkFolder(CString(plat::utf8ToWide(testenv::makeTempDir("wifiwork"))));
    }
    void TearDown() override
    {
        UserPathFixture::TearDown();
        setenv("PATH", m_oldPath.c_str(), 1);
    }

    // The logger: its information, its name, and two circuit runs round the loop whose headers
    // name the logger's own start/finish gate.
    void fillLogger()
    {
        m_sim.setInfoStrings({"1.0", "0.03.56", "x", "9", "x", "1.00.01", "2026/12/01", "KELVRA8000001",
                              "VX-5200RR", "40"});
        m_sim.setNameFile(std::string("\xFF\xFE" "K\0i\0m\0", 8));
        const Beacon_S gate = m_track.gate(0, 170.0);
        const sessionstest::DevGate deviceGate{static_cast<float>(gate.lat), static_cast<float>(gate.lon),
                                               static_cast<float>(gate.heading)};
        const std::string header = text(sessionstest::k5200CircuitHeader("", 1, gate.width, "SMP", deviceGate));
        m_sim.addSession(2, {"23051201", 3, 70.0f,
                             text(devlog::binLog(devlog::loopSamples(m_track, {20, 20, 20, 20}, 1683878400))),
                             header});
        m_sim.addSession(2, {"23051202", 3, 78.0f,
                             text(devlog::binLog(devlog::loopSamples(m_track, {18, 18, 18, 18}, 1683882000))),
                             header});
    }

    bool nmcliCalled(const std::string& line) const
    {
        const std::string calls = testenv::readAll(m_nmcli + "/calls");
        return calls.find(line + "\n") != std::string::npos;
    }

    bool importDone()
    {
        return !m_pFrame->deviceImport().isImportRunning() && m_pFrame->IsEnabled() &&
               !m_pFrame->isTimerRunning(kTimerImport);
    }

    CManualDevClock m_clock;
    CDevClockScope m_clockScope{&m_clock};
    testenv::SimWifiLogger m_sim;
    synth::Track m_track{400.0, 300.0, 40.0, 48.0, 11.0};
    std::string m_nmcli;
    std::string m_oldPath;
};
} // namespace

TEST_F(WifiLogger, SessionsAreDownloadedChosenAndStoredAndFailuresKeepTheWindow)
{
    fillLogger();
    ASSERT_TRUE(createFrame());
    ASSERT_TRUE(commandEnabled(kCmdWiFiDevice)) << "the wireless service answers";
    wxMenuItem* item = m_pFrame->GetMenuBar()->FindItem(frameMenuItemId(kCmdWiFiDevice));
    ASSERT_NE(item, nullptr);

    testenv::ModalScript script;
    script.interact("Lapmira Wi-Fi", [&](wxDialog& shown) {
        auto& window = static_cast<CDlgWiFiConnect&>(shown);
        auto settled = [&window] {
            return testenv::pumpUntil([&window] { return !window.linkBusy() && !window.scanBusy(); },
                                      std::chrono::seconds(30));
        };
        ASSERT_TRUE(settled());
        ASSERT_EQ(window.deviceList()->GetItemCount(), 1) << "only the logger's access point";
        EXPECT_EQ(window.deviceList()->GetItemText(0, 0), "KELVRA8000001");

        // A refused join: told, and the window stays, with nothing marked connected.
        testenv::writeFile(m_nmcli + "/refuse", "");
        script.interact("Wi-Fi", [](wxDialog& password) {
            static_cast<wxTextCtrl*>(password.FindWindow(1540))->SetValue("12345678");
            EXPECT_TRUE(testenv::pressButton(password, wxID_OK));
        });
        script.answer(lang(1064), wxID_OK);
        ASSERT_TRUE(window.connectRow(0));
        ASSERT_TRUE(testenv::pumpUntil([&] { return script.pending() == 1; }, std::chrono::seconds(30)));
        ASSERT_TRUE(settled());
        ASSERT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; }, std::chrono::seconds(10)));
        EXPECT_TRUE(nmcliCalled("--wait 20 connection up id KELVRA8000001 passwd-file /dev/stdin"));
        EXPECT_TRUE(window.IsShown() && window.IsModal());
        EXPECT_TRUE(window.connectedSsid().IsEmpty());
        EXPECT_FALSE(window.tabs()->IsEnabled());

        // Joined with the kept connection, but the logger answers no query: told, not shown as
        // a connected logger without data.
        std::filesystem::remove(m_nmcli + "/refuse");
        m_sim.setFault(0xFC, 0x01, testenv::SimWifiFault::Disconnect);
        script.answer(lang(1064), wxID_OK);
        ASSERT_TRUE(window.connectRow(0));
        ASSERT_TRUE(settled());
        ASSERT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; }, std::chrono::seconds(10)));
        EXPECT_TRUE(nmcliCalled("--wait 0 connection up id KELVRA8000001"));
        EXPECT_TRUE(window.IsShown() && window.IsModal());
        EXPECT_TRUE(window.connectedSsid().IsEmpty());
        EXPECT_FALSE(window.tabs()->IsEnabled());

        // The logger answers: its sessions, newest first, and its name.
        m_sim.setFault(0xFC, 0x01, testenv::SimWifiFault::None);
        ASSERT_TRUE(window.connectRow(0));
        ASSERT_TRUE(settled());
        EXPECT_EQ(window.connectedSsid(), CString(L"KELVRA8000001"));
        EXPECT_EQ(window.deviceList()->GetItemText(0, 1), lang(1058));
        ASSERT_TRUE(window.tabs()->IsEnabled());
        EXPECT_EQ(window.infoPage()->FindWindow(CDlgWiFiDevInfo::IDC_CURRENT_NAME)->GetLabel(), "Kim");
        CDlgWiFiSession& sessions = *window.sessionPage();
        ASSERT_EQ(sessions.list()->GetItemCount(), 2);

        // Both ticked and downloaded; the chooser takes both; the frame stores them.
        script.interact("", [](wxDialog& chooserShown) {
            auto& chooser = static_cast<CDlgNewSession&>(chooserShown);
            ASSERT_EQ(chooser.rowCount(), 2u);
            EXPECT_EQ(chooser.racerEdit(0)->GetValue(), "Kim");
            chooser.clickRow(0, true);
            chooser.clickRow(1, true);
            chooser.clickSave();
        });
        sessions.list()->CheckItem(0, true);
        sessions.list()->CheckItem(1, true);
        sessions.OnBnClickedDownload();
        ASSERT_TRUE(testenv::pumpUntil(
            [&] {
                // The window is modal: the frame stays disabled under it until it closes.
                return !sessions.busy() && script.pending() == 0 && m_pFrame->deviceImport().lastSessionId() > 0 &&
                       !m_pFrame->deviceImport().isImportRunning() && !m_pFrame->isTimerRunning(kTimerImport);
            },
            std::chrono::seconds(90)));
        window.EndModal(wxID_CANCEL);
    });
    wxCommandEvent choose(wxEVT_MENU, item->GetId());
    choose.SetEventObject(m_pFrame);
    m_pFrame->ProcessWindowEvent(choose);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(importDone());
    // Closing the window left the logger's network.
    EXPECT_TRUE(nmcliCalled("device disconnect wlan0"));

    // Two circuit sessions of the drive logger, each timed on the logger's gate.
    CSessListDb* db = CSessListDb::getInstance();
    ASSERT_EQ(db->countAllSessions(), 2);
    const int last = m_pFrame->deviceImport().lastSessionId();
    for (int id : {last - 1, last})
    {
        SessList_S row;
        db->querySessionById(id, &row);
        EXPECT_EQ(row.devModel, 4) << id;
        EXPECT_EQ(row.driver, CString(L"Kim")) << id;
        EXPECT_GE(row.laps, 3) << id;
    }
    ASSERT_NE(db->getCurSession(), nullptr);
    EXPECT_EQ(db->getCurSession()->id, last);
}
