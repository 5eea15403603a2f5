// A WiFi logger: the user opens Tools > the WiFi device window, clicks the logger's access point
// and chooses "Connect" (nmcli is a stand-in on PATH), and downloads, chooses and stores its
// sessions, which are timed on the logger's own gate and start when the logger's runs did. A
// refused join and a device that answers no query are told as failures, and the window stays
// open for another try. The tracks page sends the user's track to the logger and the firmware
// page shows the logger's versions. The pointer, the keys and the controls' events are the
// user's; the window works in the program's own folder.
#include "DevBcnFile.h"
#include "DevClock.h"
#include "DlgNewSession.h"
#include "DlgWiFiConnect.h"
#include "DlgWiFiDevInfo.h"
#include "DlgWiFiFirmware.h"
#include "DlgWiFiSession.h"
#include "DlgWiFiTrack.h"
#include "FrameCommandTable.h"
#include "FrameCommands.h"
#include "LangString.h"
#include "MainFrame.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "TcpSocketConnect.h"
#include "VersionText.h"
#include "WiFiListCtrl.h"
#include "WiFiModelVerDb.h"
#include "WifiSessionDownload.h"
#include "WlanManager.h"
#include "WriteFailure.h"

#include "LapTimer/laptiming/SyntheticSession.h"
#include "LapTimer/sessions/DeviceFixtures.h"
#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/KilledProgram.h"
#include "support/ManualDevClock.h"
#include "support/NmcliStandIn.h"
#include "support/Process.h"
#include "support/RawZip.h"
#include "support/ScopedMount.h"
#include "support/ScriptedWebService.h"
#include "support/SimLogger.h"
#include "support/SimWifiLogger.h"
#include "support/TestEnv.h"
#include "support/ZoneScope.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserPathFixture.h"
#include "userpaths/StoredStart.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace
{
using namespace std::chrono_literals;

std::string text(const testenv::LeBytes& bytes)
{
    return std::string(bytes.bytes().begin(), bytes.bytes().end());
}

// For its life, the program's WLAN manager and TCP client (the ones the frame's window gets)
// wait on the clock; the system clock comes back at the end.
class CWifiClockScope
{
public:
    explicit CWifiClockScope(devClock_V& clock)
    {
        CWlanManager::getInstance().setClock(clock);
        CTcpSocketConnect::getInstance().setClock(clock);
    }
    ~CWifiClockScope()
    {
        CWlanManager::getInstance().setClock(systemDevClock());
        CTcpSocketConnect::getInstance().setClock(systemDevClock());
    }
    CWifiClockScope(const CWifiClockScope&) = delete;
    CWifiClockScope& operator=(const CWifiClockScope&) = delete;
};

wxString lang(int id)
{
    CString s;
    loadLangString(id, s);
    return wxString(s.GetString());
}

wxString labelOf(wxWindow& page, int id)
{
    wxWindow* label = page.FindWindow(id);
    return label ? label->GetLabel() : wxString("(missing)");
}

// Chooses the first item of every menu that pops up while it lives, with the keys a user
// presses (Down, Return) once the menu is open. The toolkit may tell of one opening twice: the
// keys go once.
class PopupMenuAnswer : public wxEventFilter
{
public:
    PopupMenuAnswer() { wxEvtHandler::AddFilter(this); }
    ~PopupMenuAnswer() override { wxEvtHandler::RemoveFilter(this); }
    PopupMenuAnswer(const PopupMenuAnswer&) = delete;
    PopupMenuAnswer& operator=(const PopupMenuAnswer&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU_CLOSE && m_bOpen)
        {
            m_bOpen = false;
            ++m_nClosed;
        }
        if (event.GetEventType() != wxEVT_MENU_OPEN || m_bOpen)
            return Event_Skip;
        m_bOpen = true;
        wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
        if (menu && menu->GetMenuItemCount() > 0)
            m_items.push_back(menu->FindItemByPosition(0)->GetItemLabelText());
        wxTheApp->CallAfter([] {
            wxUIActionSimulator keys;
            keys.Char(WXK_DOWN);
            keys.Char(WXK_RETURN);
        });
        return Event_Skip;
    }

    int closed() const { return m_nClosed; }
    // The first item of each menu that opened.
    const std::vector<wxString>& items() const { return m_items; }

private:
    bool m_bOpen = false;
    int m_nClosed = 0;
    std::vector<wxString> m_items;
};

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
        // Once the stand-in is on the path: the manager asks the service on first use.
        m_clockScope.emplace(m_clock);
        // The program's settings name where the logger is reached once its network is joined.
        CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
        CRegistrySetting::g_SetWifiPort(m_sim.port());
    }
    void TearDown() override
    {
        UserPathFixture::TearDown();
        m_clockScope.reset();
        setenv("PATH", m_oldPath.c_str(), 1);
    }

    // The logger: its information, its name, and two circuit runs round the loop whose headers
    // name the logger's own start/finish gate.
    void fillLogger()
    {
        m_sim.setInfoStrings(
            {"1.0", "0.03.56", "x", "9", "x", "1.00.01", "2026/12/01", "KELVRA8000001", "VX-5200RR", "40"});
        m_sim.setNameFile(std::string("\xFF\xFE"
                                      "K\0i\0m\0",
                                      8));
        const Beacon_S gate = m_track.gate(0, kGateAt);
        const sessionstest::DevGate deviceGate{static_cast<float>(gate.lat), static_cast<float>(gate.lon),
                                               static_cast<float>(gate.heading)};
        const std::string header =
            text(sessionstest::k5200CircuitHeader("", 1, gate.width, "SMP", deviceGate));
        m_sim.addSession(
            2, {"23051201", 3, 70.0f,
                text(devlog::binLog(devlog::loopSamples(m_track, {20, 20, 20, 20}, kFirstStart))), header});
        m_sim.addSession(
            2, {"23051202", 3, 78.0f,
                text(devlog::binLog(devlog::loopSamples(m_track, {18, 18, 18, 18}, kSecondStart))), header});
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

    // Tools > the WiFi device window; `work` runs in it, answering what it brings up with the
    // script, and closes it.
    void openWifiWindow(const std::function<void(CDlgWiFiConnect&, testenv::ModalScript&)>& work)
    {
        wxMenuItem* item = m_pFrame->GetMenuBar()->FindItem(frameMenuItemId(kCmdWiFiDevice));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->IsEnabled()) << "the wireless service answers";
        testenv::ModalScript script;
        script.drive("Lapmira Wi-Fi",
                     [&](wxDialog& shown) { work(static_cast<CDlgWiFiConnect&>(shown), script); });
        wxCommandEvent choose(wxEVT_MENU, item->GetId());
        choose.SetEventObject(m_pFrame);
        m_pFrame->ProcessWindowEvent(choose);
        EXPECT_EQ(script.pending(), 0u);
    }

    // Neither joining nor scanning.
    static bool settled(CDlgWiFiConnect& window)
    {
        return testenv::pumpUntil([&window] { return !window.linkBusy() && !window.scanBusy(); }, 30s);
    }

    // The user points at the access point on `row`, clicks, and chooses "Connect" in the menu
    // that pops up; returns once the menu has gone.
    static bool clickConnect(CDlgWiFiConnect& window, long row)
    {
        CWiFiListCtrl* list = window.deviceList();
        if (!testenv::pumpUntil([&] { return window.IsShownOnScreen() && list->GetItemCount() > row; }, 10s))
            return false;
        wxRect rect;
        if (!list->GetItemRect(row, rect))
            return false;
        PopupMenuAnswer answer;
        wxUIActionSimulator mouse;
        mouse.MouseMove(list->ClientToScreen(wxPoint(rect.x + rect.width / 4, rect.y + rect.height / 2)));
        mouse.MouseClick();
        const bool closed = testenv::pumpUntil([&] { return answer.closed() > 0; }, 10s);
        EXPECT_EQ(answer.items(), std::vector<wxString>{lang(1057)}) << "the menu offers Connect";
        return closed;
    }

    // Waits until the page's work has ended and its result was told; true once the window is
    // back for the user. The window comes back with the end of the work itself: grey at any
    // moment after it (until its next rescan, say) fails the test.
    template <class Page>
    static bool backAfterWork(CDlgWiFiConnect& window, Page& page, testenv::ModalScript& script)
    {
        bool greyAfterEnd = false;
        const bool back = testenv::pumpUntil(
            [&] {
                if (page.busy())
                    return false;
                greyAfterEnd = greyAfterEnd || !window.IsEnabled();
                return script.pending() == 0 && window.IsEnabled();
            },
            30s);
        EXPECT_FALSE(greyAfterEnd) << "the window stayed grey after its page's work had ended";
        return back;
    }

    // The user clicks the window's tab `index`; its page shows.
    static wxWindow* showTab(CDlgWiFiConnect& window, size_t index)
    {
        window.tabs()->SetSelection(index);
        wxWindow* page = window.tabs()->GetPage(index);
        return testenv::pumpUntil([page] { return page->IsShownOnScreen(); }, 10s) ? page : nullptr;
    }

    // Joined to the logger and read: the pages are open to the user. Without a kept connection
    // the user types the logger's pass phrase.
    // Download pressed on the sessions page; true once the download, the chooser (scripted by
    // the caller) and the frame's import have all ended.
    bool downloadTicked(CDlgWiFiSession& sessions, testenv::ModalScript& script)
    {
        if (!testenv::pressButton(sessions, CDlgWiFiSession::IDC_DOWNLOAD))
            return false;
        return testenv::pumpUntil(
            [&] {
                // The window is modal: the frame stays disabled under it until it closes.
                return !sessions.busy() && script.pending() == 0 &&
                       m_pFrame->deviceImport().lastSessionId() > 0 &&
                       !m_pFrame->deviceImport().isImportRunning() && !m_pFrame->isTimerRunning(kTimerImport);
            },
            90s);
    }

    void connectToLogger(CDlgWiFiConnect& window, testenv::ModalScript& script, bool typePassPhrase)
    {
        if (typePassPhrase)
            script.drive("Wi-Fi", [](wxDialog& password) {
                auto* field = dynamic_cast<wxTextCtrl*>(password.FindWindow(1540));
                ASSERT_NE(field, nullptr);
                field->SetValue("12345678");
                EXPECT_TRUE(testenv::pressButton(password, wxID_OK));
            });
        ASSERT_TRUE(settled(window));
        ASSERT_TRUE(clickConnect(window, 0));
        ASSERT_TRUE(settled(window));
        EXPECT_EQ(window.connectedSsid(), CString(L"KELVRA8000001"));
        EXPECT_EQ(window.deviceList()->GetItemText(0, 1), lang(1058));
        ASSERT_TRUE(window.tabs()->IsEnabled());
    }

    static constexpr double kGateAt = 170.0;
    // When the logger's runs took their first fix (UTC): 2023-05-12 08:00 and 09:00.
    static constexpr int32_t kFirstStart = 1683878400;
    static constexpr int32_t kSecondStart = 1683882000;

    CManualDevClock m_clock;
    std::optional<CWifiClockScope> m_clockScope;
    testenv::SimWifiLogger m_sim;
    synth::Track m_track{400.0, 300.0, 40.0, 48.0, 11.0};
    std::string m_nmcli;
    std::string m_oldPath;
};
} // namespace

TEST_F(WifiLogger, SessionsAreDownloadedChosenAndStoredAndFailuresKeepTheWindow)
{
    const testenv::ZoneScope zone(userpaths::kStoredStartZone);
    ASSERT_TRUE(userpaths::storedStartZoneInForce());
    fillLogger();
    ASSERT_TRUE(createFrame());
    openWifiWindow([&](CDlgWiFiConnect& window, testenv::ModalScript& script) {
        ASSERT_TRUE(settled(window));
        ASSERT_EQ(window.deviceList()->GetItemCount(), 1) << "only the logger's access point";
        EXPECT_EQ(window.deviceList()->GetItemText(0, 0), "KELVRA8000001");

        // A refused join: told, and the window stays, with nothing marked connected.
        testenv::writeFile(m_nmcli + "/refuse", "");
        script.drive("Wi-Fi", [](wxDialog& password) {
            auto* field = dynamic_cast<wxTextCtrl*>(password.FindWindow(1540));
            ASSERT_NE(field, nullptr);
            field->SetValue("12345678");
            EXPECT_TRUE(testenv::pressButton(password, wxID_OK));
        });
        script.answer(lang(1064), wxID_OK);
        ASSERT_TRUE(clickConnect(window, 0));
        ASSERT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0 && !window.linkBusy(); }, 30s));
        EXPECT_TRUE(nmcliCalled("--wait 20 connection up id KELVRA8000001 passwd-file /dev/stdin"));
        EXPECT_TRUE(window.IsShown() && window.IsModal());
        EXPECT_TRUE(window.connectedSsid().IsEmpty());
        EXPECT_FALSE(window.tabs()->IsEnabled());

        // Joined with the kept connection, but the logger answers no query: told, not shown as
        // a connected logger without data.
        std::filesystem::remove(m_nmcli + "/refuse");
        m_sim.setFault(0xFC, 0x01, testenv::SimWifiFault::Disconnect);
        script.answer(lang(1064), wxID_OK);
        ASSERT_TRUE(clickConnect(window, 0));
        ASSERT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0 && !window.linkBusy(); }, 30s));
        EXPECT_TRUE(nmcliCalled("--wait 0 connection up id KELVRA8000001"));
        EXPECT_TRUE(window.IsShown() && window.IsModal());
        EXPECT_TRUE(window.connectedSsid().IsEmpty());
        EXPECT_FALSE(window.tabs()->IsEnabled());

        // The logger answers: its sessions, newest first, and its name.
        m_sim.setFault(0xFC, 0x01, testenv::SimWifiFault::None);
        connectToLogger(window, script, false);
        EXPECT_EQ(labelOf(*window.infoPage(), CDlgWiFiDevInfo::IDC_CURRENT_NAME), "Kim");
        CDlgWiFiSession& sessions = *window.sessionPage();
        ASSERT_TRUE(sessions.IsShownOnScreen());
        ASSERT_EQ(sessions.list()->GetItemCount(), 2);
        EXPECT_EQ(sessions.list()->GetItemText(0, 0), "2023-05-12 Run02");
        EXPECT_EQ(sessions.list()->GetItemText(1, 0), "2023-05-12 Run01");

        // Both ticked and downloaded; the chooser takes both; the frame stores them.
        script.drive("", [](wxDialog& chooserShown) {
            auto& chooser = static_cast<CDlgNewSession&>(chooserShown);
            ASSERT_EQ(chooser.rowCount(), 2u);
            EXPECT_EQ(chooser.racerEdit(0)->GetValue(), "Kim");
            chooser.clickRow(0, true);
            chooser.clickRow(1, true);
            ASSERT_TRUE(testenv::pressButton(chooser, CDlgNewSession::IDC_SAVE));
        });
        sessions.list()->CheckItem(0, true);
        sessions.list()->CheckItem(1, true);
        ASSERT_TRUE(downloadTicked(sessions, script));
        EXPECT_TRUE(window.Close());
    });
    EXPECT_TRUE(importDone());
    // Closing the window left the logger's network.
    EXPECT_TRUE(nmcliCalled("device disconnect wlan0"));

    // Two circuit sessions of the drive logger, each timed on the logger's gate, each starting
    // when the logger's run did, in the store and on the session list. The chooser listed the
    // newest first.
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
    CRecordListGrid* list = userpaths::sessionListOf(*m_pFrame);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testenv::pumpUntil([&] { return list->rows().size() == 2; }, 10s));
    userpaths::expectStoredStart(last - 1, kSecondStart, *list);
    userpaths::expectStoredStart(last, kFirstStart, *list);
}

// The download folder on a disk too small for a session (a tmpfs of one page): the failed write
// is said as this computer's disk, in the system's words, not as a logger that stopped sending;
// nothing is stored and nothing is left in the folder.
TEST_F(WifiLogger, ADownloadOntoAFullDiskSaysTheDiskAndStoresNothing)
{
    LAPMIRA_NEEDS_KERNEL_HELD_KILLS();
    fillLogger();
    ASSERT_TRUE(createFrame());
    const std::string folder = plat::wideToUtf8(CWifiSessionDownload::folderPath().str());
    std::filesystem::create_directories(folder);
    ASSERT_EQ(mount("lapmira-wifi", folder.c_str(), "tmpfs", 0, "size=4k"), 0) << std::strerror(errno);
    const testenv::ScopedUnmount unmount(folder);
    openWifiWindow([&](CDlgWiFiConnect& window, testenv::ModalScript& script) {
        connectToLogger(window, script, true);
        CDlgWiFiSession& sessions = *window.sessionPage();
        ASSERT_EQ(sessions.list()->GetItemCount(), 2);
        CString said;
        said.Format(plat::runtimeFormat(lang(2490).wc_str()), sessions.list()->GetItemText(0, 0).wc_str(),
                    CWifiSessionDownload::folderPath().GetString(), writeFailureReason(ENOSPC).GetString());
        script.answer(wxString(said.str()), wxID_OK);
        sessions.list()->CheckItem(0, true);
        ASSERT_TRUE(testenv::pressButton(sessions, CDlgWiFiSession::IDC_DOWNLOAD));
        ASSERT_TRUE(backAfterWork(window, sessions, script));
        EXPECT_EQ(script.messages(), std::vector<wxString>{wxString(said.str())});
        EXPECT_TRUE(window.Close());
    });
    EXPECT_TRUE(importDone());
    EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 0);
    EXPECT_EQ(testenv::namesIn(folder), std::vector<std::string>{});
}

TEST_F(WifiLogger, TheTracksPageSendsTheUsersTrackAndTheFirmwarePageShowsTheLoggersVersions)
{
    fillLogger();
    ASSERT_TRUE(createFrame());
    // The logger's runs read in: their track, made from the logger's gate, is the user's.
    openWifiWindow([&](CDlgWiFiConnect& window, testenv::ModalScript& script) {
        connectToLogger(window, script, true);
        CDlgWiFiSession& sessions = *window.sessionPage();
        script.drive("", [](wxDialog& chooserShown) {
            auto& chooser = static_cast<CDlgNewSession&>(chooserShown);
            chooser.clickRow(0, true);
            ASSERT_TRUE(testenv::pressButton(chooser, CDlgNewSession::IDC_SAVE));
        });
        sessions.list()->CheckItem(0, true);
        ASSERT_TRUE(downloadTicked(sessions, script));
        EXPECT_TRUE(window.Close());
    });
    ASSERT_TRUE(importDone());
    SessList_S session;
    CSessListDb::getInstance()->querySessionById(m_pFrame->deviceImport().lastSessionId(), &session);
    ASSERT_FALSE(session.sName.IsEmpty());
    const wxString trackName(session.sName.GetString());

    openWifiWindow([&](CDlgWiFiConnect& window, testenv::ModalScript& script) {
        connectToLogger(window, script, false);

        // The tracks page: the logger's model, network and map version; no newer maps known.
        auto* tracks = dynamic_cast<CDlgWiFiTrack*>(showTab(window, 1));
        ASSERT_NE(tracks, nullptr);
        EXPECT_EQ(labelOf(*tracks, CDlgWiFiTrack::IDC_MODEL), "VX-5200RR");
        EXPECT_EQ(labelOf(*tracks, CDlgWiFiTrack::IDC_SSID), "KELVRA8000001");
        EXPECT_EQ(labelOf(*tracks, CDlgWiFiTrack::IDC_DEVICE_VERSION), "1.00.01");
        EXPECT_FALSE(tracks->FindWindow(CDlgWiFiTrack::IDC_UPDATE)->IsEnabled());
        // The user's track is listed; ticked and sent, it lands in the logger's shared tracks as
        // a beacon file holding its gate.
        wxListCtrl* list = tracks->userList();
        long row = -1;
        for (long r = 0; r < list->GetItemCount(); ++r)
            if (list->GetItemText(r, 1) == trackName)
                row = r;
        ASSERT_GE(row, 0) << trackName;
        list->CheckItem(row, true);
        script.answer(lang(959), wxID_OK);
        ASSERT_TRUE(testenv::pressButton(*tracks, CDlgWiFiTrack::IDC_UPLOAD));
        ASSERT_TRUE(backAfterWork(window, *tracks, script));
        ASSERT_FALSE(script.messages().empty());
        const wxString told = script.messages().back();
        const int at = told.Find("BCN");
        ASSERT_NE(at, wxNOT_FOUND) << told;
        const wxString deviceName = told.Mid(at).BeforeFirst(' ');
        EXPECT_TRUE(told.EndsWith(deviceName + " ... " + trackName)) << told;
        const std::optional<std::string> sent =
            m_sim.file("/C_BEACON/SHARED/" + deviceName.utf8_string() + ".BIN");
        ASSERT_TRUE(sent.has_value()) << deviceName;
        const std::string copy = testenv::makeTempDir("sent") + "/track.BIN";
        testenv::writeFile(copy, *sent);
        CDevBcnFile gates;
        ASSERT_TRUE(gates.load(plat::utf8ToWide(copy).c_str()));
        ASSERT_EQ(gates.getCount(), 1);
        const Beacon_S gate = m_track.gate(0, kGateAt);
        EXPECT_NEAR(gates.getEntry(0).lat, gate.lat, 1e-5);
        EXPECT_NEAR(gates.getEntry(0).lon, gate.lon, 1e-5);
        EXPECT_TRUE(tracks->IsEnabled());

        // The firmware page: each part's version on the logger and its date of assisted-GPS
        // data; with no newer part known, nothing to send.
        auto* firmware = dynamic_cast<CDlgWiFiFirmware*>(showTab(window, 2));
        ASSERT_NE(firmware, nullptr);
        EXPECT_EQ(labelOf(*firmware, CDlgWiFiFirmware::IDC_MODEL), "VX-5200RR");
        EXPECT_EQ(labelOf(*firmware, CDlgWiFiFirmware::IDC_AP_DEVICE), "0.03.56");
        EXPECT_EQ(labelOf(*firmware, CDlgWiFiFirmware::IDC_BL_DEVICE), "1.0");
        EXPECT_EQ(labelOf(*firmware, CDlgWiFiFirmware::IDC_FONT_DEVICE), "9");
        EXPECT_EQ(labelOf(*firmware, CDlgWiFiFirmware::IDC_AGPS_VALID), "2026/12/01");
        EXPECT_FALSE(firmware->FindWindow(CDlgWiFiFirmware::IDC_UPDATE)->IsEnabled());
        EXPECT_TRUE(window.Close());
    });
}

namespace
{
// The MD5 of some bytes as the service names them, worked out by md5sum.
std::string md5Of(const std::string& bytes)
{
    const std::string path = testenv::makeTempDir("md5") + "/bytes";
    testenv::writeFile(path, bytes);
    const testenv::ProcessResult sum = testenv::runProcess({"md5sum", path});
    EXPECT_EQ(sum.exitCode, 0) << sum.output;
    return sum.output.substr(0, 32);
}

// The program with a web service set: the newest track maps, firmware parts and assisted-GPS
// data of the logger's model, which the program fetches by itself once it runs.
class WifiLoggerWithService : public WifiLogger
{
protected:
    void SetUp() override
    {
        WifiLogger::SetUp();
        const std::string zip = testenv::makeTempDir("pkg") + "/TrackMap.zip";
        testenv::writeRawZip(zip, {{"TrackMap/UpdateList.csv", "T1,5\r\nT2,3\r\n"},
                                   {"TrackMap/T1.bin", "T1 bin"},
                                   {"TrackMap/T1.map", "T1 map"},
                                   {"TrackMap/T2.bin", "T2 bin"},
                                   {"TrackMap/T2.map", "T2 map"},
                                   {"TrackMap/table.tbl", "table"},
                                   {"TrackMap/Release.txt", "1.00.02\r\n"}});
        const std::string package = testenv::readAll(zip);
        m_service.serveStorage("DevTrackMap/TrackMap.zip", package);
        m_service.serveStorage("VX-5200RR/firmware/5200RR.pbl", kBootLoader);
        m_service.serveStorage("VX-5200RR/firmware/5200RR.plv", kApplication);
        m_service.serveStorage("VX-5200RR/firmware/FONT.PLV", kFont);
        m_service.serveStorage("AGPS/UBX/mgaoffline.ubx", kAgps);
        const std::string packageSum = md5Of(package);
        const std::string parts = R"({"BL_Ver":"1.1","AP_Ver":"0.03.60","FONT_Ver":"12","BL_Chk":")" +
                                  md5Of(kBootLoader) + R"(","AP_Chk":")" + md5Of(kApplication) +
                                  R"(","FONT_Chk":")" + md5Of(kFont) + "\"}";
        m_service.respond("queryProdUpdate", [packageSum, parts](const testenv::WebRequest_S& r) {
            const std::string product = r.field("prod");
            if (product == "LMPC")
                return R"({"application":{"ver":")" + plat::wideToUtf8(kProgramVersion) +
                       R"(","chksum":""}})";
            if (product == "DevModel")
                return parts;
            if (product == "DevTrackMap")
                return R"({"trackmap":"1.00.02","trackmap_Chk":")" + packageSum + "\"}";
            return std::string("{\"code\":0}");
        });
        // The logger's own maps: T1 older than the package's, T2 the same.
        m_sim.setFile("/C_BEACON/TRACKMAP/UpdateList.csv", "T1,4\r\nT2,3\r\n");
    }

    // Started with the service set: the login it asks for and the track maps it offers are
    // declined; it then fetches the logger model's files by itself.
    void startProgram()
    {
        {
            testenv::ModalScript script;
            script.answer("", wxID_CANCEL);
            expectFirstStartQuestion(script);
            script.answer(lang(957), wxID_CANCEL);
            ASSERT_TRUE(createFrame());
            ASSERT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; }, 30s))
                << "no login or no offer";
        }
        const std::string work = plat::localAppDataFolder() + "/Lapmira";
        ASSERT_TRUE(testenv::pumpUntil(
            [&] {
                WiFiModelVer_S row;
                return CWiFiModelVerDb::getInstance()->queryModelVersion(L"VX-5200RR", &row) &&
                       row.track == CString(L"1.00.02") && row.ap == CString(L"0.03.60") &&
                       testenv::readAll(work + "/mgaoffline.ubx") == kAgps;
            },
            60s))
            << "the program did not fetch the logger model's files";
    }

    static constexpr const char* kBootLoader = "boot loader 1.1";
    static constexpr const char* kApplication = "application 0.03.60";
    static constexpr const char* kFont = "font 12";
    static constexpr const char* kAgps = "assisted GPS data";
    // Last: it goes first, while what its answers read still lives.
    testenv::ScriptedWebService m_service;
};
} // namespace

TEST_F(WifiLoggerWithService, TheNewerMapsAndFirmwareTheProgramFetchedAreShownAndSent)
{
    fillLogger();
    startProgram();
    if (HasFatalFailure())
        return;
    openWifiWindow([&](CDlgWiFiConnect& window, testenv::ModalScript& script) {
        connectToLogger(window, script, true);

        // The tracks page: the logger's maps against the newest the program keeps.
        auto* tracks = dynamic_cast<CDlgWiFiTrack*>(showTab(window, 1));
        ASSERT_NE(tracks, nullptr);
        EXPECT_EQ(labelOf(*tracks, CDlgWiFiTrack::IDC_DEVICE_VERSION), "1.00.01");
        EXPECT_EQ(labelOf(*tracks, CDlgWiFiTrack::IDC_NEWEST_VERSION), "1.00.02");
        ASSERT_TRUE(tracks->FindWindow(CDlgWiFiTrack::IDC_UPDATE)->IsEnabled());
        // The logger's list of maps cannot be read: told, and the window stays.
        m_sim.setFault(0xFB, 0x09, testenv::SimWifiFault::WrongStatus);
        script.answer(lang(1064), wxID_OK);
        ASSERT_TRUE(testenv::pressButton(*tracks, CDlgWiFiTrack::IDC_UPDATE));
        ASSERT_TRUE(backAfterWork(window, *tracks, script));
        EXPECT_TRUE(window.IsShown() && window.IsModal());
        EXPECT_TRUE(tracks->FindWindow(CDlgWiFiTrack::IDC_UPDATE)->IsEnabled());
        // Read: only the outdated map goes, then the package's tables; the logger then holds the
        // newest version.
        m_sim.setFault(0xFB, 0x09, testenv::SimWifiFault::None);
        script.answer(lang(959) + " " + lang(793), wxID_OK);
        ASSERT_TRUE(testenv::pressButton(*tracks, CDlgWiFiTrack::IDC_UPDATE));
        ASSERT_TRUE(backAfterWork(window, *tracks, script));
        EXPECT_EQ(m_sim.file("/C_BEACON/TRACKMAP/T1.bin").value_or("none"), "T1 bin");
        EXPECT_EQ(m_sim.file("/C_BEACON/TRACKMAP/T1.map").value_or("none"), "T1 map");
        EXPECT_FALSE(m_sim.file("/C_BEACON/TRACKMAP/T2.bin").has_value());
        EXPECT_EQ(m_sim.file("/C_BEACON/TRACKMAP/table.tbl").value_or("none"), "table");
        EXPECT_EQ(m_sim.file("/C_BEACON/TRACKMAP/Release.txt").value_or("none"), "1.00.02\r\n");
        EXPECT_EQ(labelOf(*tracks, CDlgWiFiTrack::IDC_DEVICE_VERSION), "1.00.02");
        EXPECT_FALSE(tracks->FindWindow(CDlgWiFiTrack::IDC_UPDATE)->IsEnabled());

        // The firmware page: each part on the logger against the newest; all three are sent as
        // fetched, and the user is told to restart the logger.
        auto* firmware = dynamic_cast<CDlgWiFiFirmware*>(showTab(window, 2));
        ASSERT_NE(firmware, nullptr);
        EXPECT_EQ(labelOf(*firmware, CDlgWiFiFirmware::IDC_AP_DEVICE), "0.03.56");
        EXPECT_EQ(labelOf(*firmware, CDlgWiFiFirmware::IDC_AP_NEWEST), "0.03.60");
        EXPECT_EQ(labelOf(*firmware, CDlgWiFiFirmware::IDC_BL_DEVICE), "1.0");
        EXPECT_EQ(labelOf(*firmware, CDlgWiFiFirmware::IDC_BL_NEWEST), "1.1");
        EXPECT_EQ(labelOf(*firmware, CDlgWiFiFirmware::IDC_FONT_DEVICE), "9");
        EXPECT_EQ(labelOf(*firmware, CDlgWiFiFirmware::IDC_FONT_NEWEST), "12");
        m_sim.clearUploads();
        script.answer(lang(1075), wxID_OK);
        ASSERT_TRUE(testenv::pressButton(*firmware, CDlgWiFiFirmware::IDC_UPDATE));
        ASSERT_TRUE(backAfterWork(window, *firmware, script));
        std::map<int, std::string> sent;
        for (const testenv::SimWifiLogger::Upload_S& upload : m_sim.uploads())
            sent[upload.kind] = upload.content;
        EXPECT_EQ(sent, (std::map<int, std::string>{{1, kApplication}, {4, kBootLoader}, {5, kFont}}));

        // The assisted-GPS data: sent, and the logger's new validity shown once it has taken it.
        m_sim.setInfoStrings(
            {"1.0", "0.03.56", "x", "9", "x", "1.00.02", "2026/12/31", "KELVRA8000001", "VX-5200RR", "40"});
        m_sim.clearUploads();
        script.answer(lang(959), wxID_OK);
        ASSERT_TRUE(testenv::pressButton(*firmware, CDlgWiFiFirmware::IDC_AGPS_UPDATE));
        ASSERT_TRUE(backAfterWork(window, *firmware, script));
        ASSERT_EQ(m_sim.uploads().size(), 1u);
        EXPECT_EQ(m_sim.uploads()[0].kind, 3);
        EXPECT_EQ(m_sim.uploads()[0].content, kAgps);
        EXPECT_EQ(labelOf(*firmware, CDlgWiFiFirmware::IDC_AGPS_VALID), "2026/12/31");
        EXPECT_TRUE(window.IsShown() && window.IsModal());
        EXPECT_TRUE(window.Close());
    });
}
