/*
 * Runs the commands behind the frame's tools and menus against fakes: device settings and AGPS,
 * account and news, web pages, session cutting, the Google Earth view and the rules that enable
 * them. A test fills the services in m_program, makes a core from them, calls a controller's
 * command and checks the message boxes, opened addresses, dialog calls and notifications it
 * caused. The order in which services and core are set up matters, so the tests prepare the
 * services first. Device notices and AGPS refreshes share one list, which makes their order
 * checkable. The Google Earth tests run a writer on a worker and keep step with it through its
 * progress value.
 */
#include "FrameToolCommands.h"

#include "DeviceCommandUi.h"
#include "DeviceInfo.h"
#include "ExchangeImport.h"
#include "LangString.h"
#include "LoggerLink.h"
#include "MainFrameCore.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "ShellHelpers.h"
#include "StorePath.h"
#include "SportProjMgr.h"
#include "StatusWindows.h"
#include "UpdateController.h"
#include "WebAccountController.h"
#include "hxlNotifyRegistry.h"

#include "Platform/FormatW.h"
#include "Platform/Utf.h"
#include "support/CircuitSessionRow.h"
#include "support/DebugLogCapture.h"
#include "support/FakeFrameUi.h"
#include "support/FakeWebService.h"
#include "support/Files.h"
#include "support/FrameControllerProbe.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

std::string narrow(const CString& text)
{
    return plat::wideToUtf8(text.str());
}

// Expected texts are looked up by id, so the tests do not depend on the wording.
CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

// The web client with the account commands' part counted.
class AccountWeb : public testenv::FakeWebService
{
public:
    // Counts the call and also ends the login, so that a test can tell a logout sent to the
    // service from one done locally, where the counter stays 0.
    void logout() override
    {
        ++m_nLogouts;
        m_nLoginState = 0;
    }
    void runSessionSyncDialog() override { ++m_nSyncDialogs; }
    void runNewsDialog() override { ++m_nNewsDialogs; }
    CString serviceAddress() override { return m_strAddress; }

    int m_nLogouts = 0;
    int m_nSyncDialogs = 0;
    int m_nNewsDialogs = 0;
    CString m_strAddress = L"https://svc.example";
};

// Each chooser answers false, as if it had been cancelled, so no test can go on past a dialog it
// did not expect. Serial work runs at once on the calling thread, so its results are there when
// the command returns.
class SerialDialogs : public deviceCommandUi_V
{
public:
    bool chooseDeviceSessions(const CString&, int, const CString&, bool, std::vector<CString>&,
                              std::vector<CString>&, std::vector<CString>&, int&) override
    {
        return false;
    }
    bool chooseRaceType(bool, int&) override { return false; }
    bool editSessionNote(CString&, CString&) override { return false; }
    bool chooseFilesToClear(const CString&, int, std::vector<CString>&) override { return false; }
    // The work's own result is passed on, so a failing read reaches the command unchanged.
    int runSerialWork(const std::function<int()>& work) override
    {
        ++serialRuns;
        return work();
    }
    int serialRuns = 0;
};

// A serial receiver whose model and read result a test can change between two commands. Only
// readDeviceConfig fills anything in; the other operations return 0 without doing any work.
class ReceiverLink : public loggerLink_V
{
public:
    int downloadLog(CLogPointList*, const LogDownloadProgress_F&) override { return 0; }
    // The fields are filled whatever readResult says. The 37 used here turns up again in the 314
    // and 308 lines the tests expect.
    int readDeviceConfig(CDeviceInfo* out, const LogDownloadProgress_F&) override
    {
        out->modelName = model.c_str();
        out->firmwareText = "AXN_3.80,1234";
        out->memoryUsedPercent = 37;
        return readResult;
    }
    int eraseLog(const LogDownloadProgress_F&) override { return 0; }
    int reconfigureLogFormat(const LogDownloadProgress_F&) override { return 0; }
    std::wstring model = L"WN-K2700MZ";
    int readResult = 0;
};

// The device announcements and the AGPS refreshes in the order they came.
class Announcements
{
public:
    // Subscribes with its own address and unsubscribes in the destructor, so the object must not
    // move in between.
    Announcements() { m_id = getAppNotifyRegistry().subscribe(&Announcements::onNotify, this); }
    ~Announcements() { getAppNotifyRegistry().unsubscribe(m_id); }
    std::vector<std::string> seen;

private:
    // Writes each known notice as one line: its code, then the fields that matter. An empty drive
    // path leaves two spaces in a row, as in "308 0  37". Other codes are passed over without a
    // trace.
    static int onNotify(int, unsigned code, void* data, void* user)
    {
        auto* self = static_cast<Announcements*>(user);
        if (code == NOTIFY_DEVICE_STATE)
        {
            const auto* s = static_cast<const DeviceStateInfo_S*>(data);
            self->seen.push_back("308 " + std::to_string(s->devModel) + " " + narrow(s->drivePath) + " " +
                                 std::to_string(s->usedPercent));
        }
        else if (code == NOTIFY_TREE_NODE_SELECTED)
        {
            const auto* t = static_cast<const TreeSelection_S*>(data);
            self->seen.push_back("305 " + std::to_string(t->kind));
        }
        else if (code == NOTIFY_DEVICE_DATA_CHANGED)
        {
            self->seen.push_back("314 " +
                                 std::to_string(static_cast<const CDeviceInfo*>(data)->memoryUsedPercent));
        }
        return 0;
    }
    int m_id = 0;
};

// Records the bar's positions and its last visibility. Texts are dropped, since the tests that use
// it look only at the bar.
class StatusBarProbe : public progressBar_V, public statusLabel_V
{
public:
    void setPos(int position) override { positions.push_back(position); }
    void show(bool visible) override { shown = visible; }
    void setText(const CString&) override {}
    std::vector<int> positions;
    bool shown = false;
};

class FrameToolCommandsTest : public testing::Test
{
protected:
    // Moves the stores to a new temporary root and installs the services that the device tests
    // share. A test adds its own to m_program before it makes its core.
    void SetUp() override
    {
        const std::string root = testenv::makeTempDir("toolcmds");
        testenv::rerootFrameStores(root + "/ws", root + "/data");
        m_root = root;
        m_program.frame.loggerLink = &m_link;
        // Writes into the same list as the notices, so a test can check that the refresh came
        // before the announcement and not just that both happened.
        m_program.frame.refreshDeviceAgps = [this](const CString& firmware, const CString& model,
                                                   const CString& drive) {
            m_announced.seen.push_back("agps [" + narrow(firmware) + "] " + narrow(model) + " " +
                                       narrow(drive));
        };
        g_bAppClosing = false;
    }
    // The bars are locals of the test bodies and already gone when this runs, so CSportProjMgr
    // must not keep their addresses. The current session is taken back because the session list is
    // a singleton.
    void TearDown() override
    {
        CSessListDb::getInstance()->setCurSession(0);
        CSportProjMgr::getInstance()->m_pProgressBar = nullptr;
        CSportProjMgr::getInstance()->m_pStatusLabel = nullptr;
    }

    // Feeds a device state to the import controller just as if a device had been found. The type
    // may also be -1; attached is true in either case.
    void attach(CMainFrameCore& core, int type, const std::string& drive = "", const wchar_t* model = L"")
    {
        DeviceStateInfo_S state;
        state.devModel = type;
        state.modelName = model;
        state.drivePath = wide(drive);
        state.attached = true;
        core.deviceImport().applyDeviceState(state);
    }

    // A drive with CONFIG/Device.sys holding these lines (UTF-8, CR LF).
    std::string driveWith(const std::vector<std::string>& lines)
    {
        // The path ends in a slash because the folder name is appended to it directly, and the
        // expected lines repeat it in that form.
        const std::string drive = testenv::makeTempDir("drive") + "/";
        std::filesystem::create_directories(drive + "CONFIG");
        // Binary mode keeps the CR LF pairs as they are written. The stream is closed when the
        // function returns, so the caller finds the complete file.
        std::ofstream out(drive + "CONFIG/Device.sys", std::ios::binary);
        for (const std::string& l : lines)
            out << l << "\r\n";
        return drive;
    }

    std::string m_root;
    // The test's own services, handed to every core it makes.
    ProgramServices_S m_program;
    testenv::FakeFrameUi m_ui;
    ReceiverLink m_link;
    SerialDialogs m_dialogs;
    Announcements m_announced;
};
} // namespace

// Each device type looks for its own key: 1 and 2 for "Version:", 3 for "VersionAP:" with the FWS
// before the number dropped, 4 and 5 for "AP Version: ". The first matching line wins, so 1.0.9 is
// taken and the later 2.0 is not. The types 0, 6 and -1 have no key and give an empty version.
TEST(FrameToolCommandsTables, FirmwareVersionByDeviceType)
{
    const std::vector<CString> lines = {L"VX-K3100 for identification", L"Serial:77",        L"Version:1.0.9",
                                        L"VersionAP:FWS2.31",           L"AP Version: 5.02", L"Version:2.0"};
    const struct
    {
        int type;
        const wchar_t* version;
    } cases[] = {{1, L"1.0.9"}, {2, L"1.0.9"}, {3, L"2.31"}, {4, L"5.02"},
                 {5, L"5.02"},  {0, L""},      {6, L""},     {-1, L""}};
    for (const auto& c : cases)
        EXPECT_EQ(deviceSysFirmwareVersion(c.type, lines), CString(c.version)) << c.type;
    // A key must start the line; a missing line gives an empty version.
    EXPECT_EQ(deviceSysFirmwareVersion(1, {L" Version:1", L"FW Version:2"}), CString());
    // The key for type 4 ends in a space, so a line without it does not match and the version
    // stays empty.
    EXPECT_EQ(deviceSysFirmwareVersion(4, {L"AP Version:5"}), CString());
}

// Only 1028, 1031 and 1041 have a page of their own. Every other id tried here, 2052 and 0
// included, falls back to EN.
TEST(FrameToolCommandsTables, TermsPageByDisplayLanguage)
{
    const struct
    {
        WORD language;
        const wchar_t* code;
    } cases[] = {{1028, L"ZH_TW"}, {1031, L"DE"}, {1041, L"JA"}, {1036, L"EN"},
                 {1033, L"EN"},    {2052, L"EN"}, {0, L"EN"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(termsPageLanguageCode(c.language), CString(c.code)) << c.language;
        EXPECT_EQ(termsPageAddress(L"https://svc.example", c.language),
                  CString(L"https://svc.example/v2/d/docs/UsageTerms.php?lang=") + c.code);
    }
    // A slash at the end of the service address must not be doubled in the page address.
    EXPECT_EQ(termsPageAddress(L"https://svc.example/", 1031),
              CString(L"https://svc.example/v2/d/docs/UsageTerms.php?lang=DE"));
    // Without a service address there is no page address at all, rather than a path without a
    // host.
    EXPECT_EQ(termsPageAddress(CString(), 1031), CString());
}

// One row per combination of client, windows, login state, wireless service and current session,
// checked against the functions that tell which commands are offered.
TEST_F(FrameToolCommandsTest, EnableRules)
{
    AccountWeb web;
    bool wlan = false;
    CSessListDb* db = CSessListDb::getInstance();
    SessList_S row = testenv::circuitSessionRow(L"Track");
    const int id = db->insertSession(row);
    const struct
    {
        bool webClient;
        // Matters only with a client. When it is false, Login, the news, the sync and the
        // developer options go, but a user who is logged in can still log out.
        bool windows; // the client has its windows
        int loginState;
        // Without the service function Wi-Fi is not offered, even if an interface would be found:
        // the fourth row has wlanFound true and still expects false.
        bool hasWlanService;
        bool wlanFound;
        int currentSession;
        bool login, logout, downloadAll, news, devOptions, session, wifi;
    } cases[] = {
        // client, windows, state, wlan service, found, current |
        //     Login, Logout, Download all, News, developer options, session, Wi-Fi
        {false, false, 0, false, false, 0, true, false, false, true, false, false, false},
        {true, true, 0, true, false, id, true, false, false, true, true, true, false},
        {true, true, 1, true, true, id, false, true, true, true, true, true, true},
        {true, true, 1, false, true, 0, false, true, true, true, true, false, false},
        // A client without its windows never offers a command that would open one.
        {true, false, 0, false, false, 0, false, false, false, false, false, false, false},
        {true, false, 1, false, false, 0, false, true, false, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        // Without a client Login and News stay offered. The commands then say what is missing,
        // which WebCommandsWithoutWebClientOrServiceSaySoNotTheNetwork checks.
        m_program.frame.webService = c.webClient ? &web : nullptr;
        m_program.frame.hasWlanInterface = nullptr;
        if (c.hasWlanService)
            m_program.frame.hasWlanInterface = [&wlan] { return wlan; };
        wlan = c.wlanFound;
        web.m_nLoginState = c.loginState;
        web.m_bWindows = c.windows;
        db->setCurSession(c.currentSession);
        CMainFrameCore core(&m_ui, m_program);
        // c is a reference into the array, so the difference of the addresses is the row's index;
        // a copy of the row would break this.
        const size_t at = &c - cases;
        EXPECT_EQ(core.webAccount().canLogin(), c.login) << at;
        EXPECT_EQ(core.webAccount().isLoggedIn(), c.logout) << at;
        EXPECT_EQ(core.webAccount().canDownloadAllSessions(), c.downloadAll) << at;
        EXPECT_EQ(core.webAccount().canShowNews(), c.news) << at;
        EXPECT_EQ(core.webAccount().canOpenDevOptions(), c.devOptions) << at;
        EXPECT_EQ(core.hasCurrentSession(), c.session) << at;
        EXPECT_EQ(core.deviceImport().hasWlanInterface(), c.wifi) << at;
    }
}

// With type -1 or 6 the command ends at message 135: no serial work is started, no AGPS refresh is
// asked for and nothing is announced.
TEST_F(FrameToolCommandsTest, ConfigDeviceWithoutACompatibleDeviceShows135)
{
    for (int type : {-1, 6})
    {
        CMainFrameCore core(&m_ui, m_program);
        attach(core, type);
        // Drops whatever attaching may have shown, so that the single box counted below comes from
        // the command.
        m_ui.m_boxes.clear();
        core.deviceImport().configDevice(m_dialogs);
        ASSERT_EQ(m_ui.m_boxes.size(), 1u) << type;
        EXPECT_EQ(m_ui.m_boxes[0].text, lang(135));
        EXPECT_EQ(m_ui.m_boxes[0].caption, CString(L"Lapmira"));
        EXPECT_TRUE(m_announced.seen.empty()) << type;
        EXPECT_EQ(m_dialogs.serialRuns, 0);
    }
}

// For a device with a drive the settings come from its Device.sys, without serial work. The AGPS
// refresh goes out first, then the device state, then the selection in the tree.
TEST_F(FrameToolCommandsTest, ConfigDeviceOnALapTimerRefreshesAgpsThenAnnouncesIt)
{
    // Two lines match the key. The expected 3.10.2 shows that the first one counts and that its
    // FWS is cut off.
    const std::string withVersion =
        driveWith({"HB-7500RR for identification", "VersionAP:FWS3.10.2", "VersionAP:FWS9.9"});
    // Has no version line for type 4, so the refresh is expected with an empty version instead of
    // being left out.
    const std::string withoutVersion = driveWith({"VX-5200RR for identification", "Serial: 12"});
    const struct
    {
        int type;
        const wchar_t* model;
        std::string drive;
        std::string version;
    } cases[] = {{3, L"HB-7500RR", withVersion, "3.10.2"}, {4, L"VX-5200RR", withoutVersion, ""}};
    for (const auto& c : cases)
    {
        CMainFrameCore core(&m_ui, m_program);
        attach(core, c.type, c.drive, c.model);
        m_announced.seen.clear();
        core.deviceImport().configDevice(m_dialogs);
        // Worked out from the same folder with the program's own function, since the fill of the
        // disk differs from machine to machine.
        const std::string percent = std::to_string(getDiskUsedPercent(wide(c.drive)));
        EXPECT_EQ(m_announced.seen,
                  (std::vector<std::string>{"agps [" + c.version + "] " + narrow(c.model) + " " + c.drive,
                                            "308 " + std::to_string(c.type) + " " + c.drive + " " + percent,
                                            "305 1"}))
            << c.type;
        EXPECT_TRUE(m_ui.m_boxes.empty());
        EXPECT_EQ(m_dialogs.serialRuns, 0);
    }
}

// Type 0 has no drive, so its settings are read through runSerialWork. The percentage in the 308
// line is the memory use the receiver reported, not that of a disk, and the empty drive path
// explains the spaces in the expected lines.
TEST_F(FrameToolCommandsTest, ConfigDeviceOnTheReceiverReadsItsSettings)
{
    CMainFrameCore core(&m_ui, m_program);
    attach(core, 0);
    core.deviceImport().configDevice(m_dialogs);
    EXPECT_EQ(m_dialogs.serialRuns, 1);
    EXPECT_EQ(m_announced.seen,
              (std::vector<std::string>{"agps [AXN_3.80,1234] WN-K2700MZ ", "314 37", "308 0  37", "305 1"}));
    EXPECT_TRUE(m_ui.m_boxes.empty());

    // Another serial model: its settings go out, then 135.
    m_link.model = L"HB-742RR";
    m_announced.seen.clear();
    core.deviceImport().configDevice(m_dialogs);
    // The read itself worked, so the refresh and the 314 go out as before. Only the device state
    // and the tree selection are missing, and message 135 takes their place.
    EXPECT_EQ(m_announced.seen, (std::vector<std::string>{"agps [AXN_3.80,1234] HB-742RR ", "314 37"}));
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(m_ui.m_boxes[0].text, lang(135));

    // A logger that does not answer: no announcement, no message.
    m_link.readResult = 5;
    m_announced.seen.clear();
    m_ui.m_boxes.clear();
    core.deviceImport().configDevice(m_dialogs);
    EXPECT_EQ(m_announced.seen.size(), 2u);
    EXPECT_TRUE(m_ui.m_boxes.empty());
}

// Checks that each command hands over the right frame and arguments to a dialog that another part
// supplies, and that session cutting opens only for a readable point file.
TEST_F(FrameToolCommandsTest, DownloadAgpsAndWindowsOfOtherSubsystems)
{
    std::vector<std::string> calls;
    // The dialogs are handed the frame that runs the command.
    const frameDialogHost_V* host = nullptr;
    m_program.frame.runAgpsDialog = [&calls, &host](frameDialogHost_V& frame, bool onDrive,
                                                    const CString& drive) {
        calls.push_back(std::string(&frame == host ? "" : "another frame, ") + (onDrive ? "drive " : "serial ") +
                        narrow(drive));
    };
    m_program.frame.runWiFiDeviceDialog = [&calls, &host](frameDialogHost_V& frame) {
        calls.push_back(&frame == host ? "wifi" : "wifi, another frame");
    };
    m_program.frame.runCutSessionDialog = [&calls, &host](frameDialogHost_V& frame, SessList_S& s) {
        calls.push_back((&frame == host ? "cut " : "cut, another frame ") + std::to_string(s.id));
    };
    CMainFrameCore core(&m_ui, m_program);
    // The services have to be filled before the core exists, so the lambdas hold this variable by
    // reference and get the address only now. A call with any other frame adds "another frame" to
    // its line and fails the comparison.
    host = &core;
    // Type 2 opens the dialog for its drive. The types 0 and -1 both open the serial form with an
    // empty path.
    attach(core, 2, "/media/K3100/");
    core.deviceImport().downloadAgps(core);
    attach(core, 0);
    core.deviceImport().downloadAgps(core);
    attach(core, -1);
    core.deviceImport().downloadAgps(core);
    core.deviceImport().runWiFiDevice(core);
    // There is no current session yet, so this call must leave nothing in the list: the expected
    // calls go from "wifi" straight to the one "cut".
    core.editSession();
    CSessListDb* db = CSessListDb::getInstance();
    SessList_S row = testenv::circuitSessionRow(L"Track");
    const int id = db->insertSession(row);
    // Enough points to take the file past the 4096 bytes asserted below, so that half of it is a
    // damaged file and not an almost empty one.
    std::vector<WayPoint_S> points(300);
    for (size_t i = 0; i < points.size(); ++i)
    {
        points[i].id = static_cast<int>(i) + 1;
        points[i].time = 1700000000 + static_cast<int>(i);
        points[i].lat = 25.0 + 0.0001 * static_cast<double>(i);
        points[i].lon = 121.0;
    }
    // The database object is a temporary and is gone at the end of this statement, before the file
    // behind it is read and cut.
    ASSERT_TRUE(CSessDb(id, L"").insertWayPoints(points.data(), static_cast<int>(points.size())));
    db->setCurSession(id);
    core.editSession();
    EXPECT_EQ(calls, (std::vector<std::string>{"drive /media/K3100/", "serial ", "serial ", "wifi",
                                               "cut " + std::to_string(id)}));

    // A point file cut in half: no cutting window over what could be read of it; the file is said.
    const std::string file = plat::wideToUtf8(sessDbPath(CRegistrySetting::g_GetWorkspaceLocation(), id).str());
    std::string cut = testenv::readAll(file);
    ASSERT_GT(cut.size(), 4096u);
    cut.resize(cut.size() / 2);
    testenv::writeFile(file, cut);
    calls.clear();
    m_ui.m_boxes.clear();
    core.editSession();
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    CString format;
    loadLangString(2481, format);
    // Only the wording before the first placeholder is compared. What is filled in after it is
    // checked just for the file's path, so the rest of the message may vary.
    EXPECT_EQ(m_ui.m_boxes[0].text.Left(format.Find(L'%')), format.Left(format.Find(L'%')));
    EXPECT_NE(m_ui.m_boxes[0].text.Find(CString(plat::utf8ToWide(file))), -1);
    // The failed command must leave the damaged file byte for byte as it was.
    EXPECT_EQ(testenv::readAll(file), cut);
}

// Runs login, news, logout and sync first without a network, then with one, then while the program
// closes. The label and dialog counters are never reset, so the expected values grow from step to
// step.
TEST_F(FrameToolCommandsTest, AccountCommandsOnlineAndOffline)
{
    AccountWeb web;
    m_program.frame.webService = &web;
    CMainFrameCore core(&m_ui, m_program);
    // Takes the command as a member pointer, so that each one goes through the same helper. The
    // checks read the results right after run returns, so the command has to be complete by then.
    const auto run = [&](void (CWebAccountController::*command)()) {
        testenv::runWebCommand(m_ui, testenv::testGuiServices(), [&] { (core.webAccount().*command)(); });
    };

    // Offline: Login and News say 905; Logout clears the stored token.
    web.m_bNetwork = false;
    web.m_nLoginState = 1;
    // The uid is set as well, to show that an offline logout empties the token but keeps the uid.
    web.setUser(WebUser_S{7, L"secret-token", L"Kim"});
    run(&CWebAccountController::login);
    run(&CWebAccountController::showNews);
    run(&CWebAccountController::logout);
    ASSERT_EQ(m_ui.m_boxes.size(), 2u);
    EXPECT_EQ(m_ui.m_boxes[0].text, lang(905));
    EXPECT_EQ(m_ui.m_boxes[1].text, lang(905));
    EXPECT_EQ(web.m_nLoginDialogs, 0);
    // The service's logout was not called, yet the login state is 0 below: offline, the command
    // ends the login on its own.
    EXPECT_EQ(web.m_nLogouts, 0);
    EXPECT_EQ(web.m_nLoginState, 0);
    EXPECT_EQ(web.user().token, CString());
    EXPECT_EQ(web.user().uid, 7);
    EXPECT_EQ(m_ui.userLabels(), 1);

    // Online: the login window, the service's logout, the news by count.
    web.m_bNetwork = true;
    m_ui.m_boxes.clear();
    run(&CWebAccountController::login);
    EXPECT_EQ(web.m_nLoginDialogs, 1);
    EXPECT_EQ(m_ui.userLabels(), 2);
    // The logout before left the state at 0 and the token empty, so both are set again to give
    // this one something to end.
    web.m_nLoginState = 1;
    web.setUser(WebUser_S{7, L"secret-token", L"Kim"});
    run(&CWebAccountController::logout);
    EXPECT_EQ(web.m_nLogouts, 1);
    EXPECT_EQ(m_ui.userLabels(), 3);
    EXPECT_EQ(web.user().token, CString()) << "the stored token goes whatever the service answered";
    // The count decides what News does: 0 shows message 1027, and anything to read opens the
    // dialog, as the 2 below does.
    web.m_nNews = 0;
    run(&CWebAccountController::showNews);
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(m_ui.m_boxes[0].text, lang(1027));
    web.m_nNews = 2;
    run(&CWebAccountController::showNews);
    EXPECT_EQ(web.m_nNewsDialogs, 1);
    core.webAccount().downloadAllSessions();
    EXPECT_EQ(web.m_nSyncDialogs, 1);
    EXPECT_EQ(m_ui.m_boxes.size(), 1u);

    // While closing nothing reaches the service.
    g_bAppClosing = true;
    m_ui.m_boxes.clear();
    // The network is still on, so message 905 here comes from the closing flag alone. The dialog
    // count stays at the 1 from before.
    run(&CWebAccountController::login);
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(m_ui.m_boxes[0].text, lang(905));
    EXPECT_EQ(web.m_nLoginDialogs, 1);
    g_bAppClosing = false;
}

// Gives seven commands first no client at all and then a client whose address is empty. Each must
// answer with its own box, 2100 in the first case and 2220 in the second, without trying the
// network.
TEST_F(FrameToolCommandsTest, WebCommandsWithoutWebClientOrServiceSaySoNotTheNetwork)
{
    // No web client, then a client with no service address set (the default settings): each
    // command says which, at once, and asks nothing.
    AccountWeb web;
    web.m_strAddress = CString();
    web.m_nLoginState = 1; // so that Logout and the sync are offered
    for (const bool client : {false, true})
    {
        SCOPED_TRACE(client ? "no service" : "no client");
        m_program.frame.webService = client ? &web : nullptr;
        m_ui.m_boxes.clear();
        CMainFrameCore core(&m_ui, m_program);
        // Called directly and not through the helper for web commands, because each has to answer
        // before it hands any work to a worker.
        core.webAccount().login();
        core.webAccount().showNews();
        core.webAccount().downloadAllSessions();
        core.webAccount().openTermsAndPrivacy();
        core.updates().checkUpdate();
        core.updates().updateApplication();
        core.updates().updateTrackMaps();
        ASSERT_EQ(m_ui.m_boxes.size(), 7u);
        for (const auto& box : m_ui.m_boxes)
            EXPECT_EQ(box.text, lang(client ? 2220 : 2100));
        EXPECT_EQ(m_ui.busyJobs(), 0) << "nothing was started";
    }
    // The counters cover both passes, and the sum is 0 only if no request of the four kinds was
    // made in either.
    EXPECT_EQ(web.m_nNetworkChecks + web.m_nNewsQueries + web.m_nLoginDialogs + web.m_nSyncDialogs, 0);
    EXPECT_TRUE(m_ui.m_opened.empty());
}

// A chosen file with the wrong ending is refused with a message that names the file and the ending
// .lqzx. The same file coming through importExchangeFile is refused as well, but without a box.
TEST_F(FrameToolCommandsTest, ImportSessionsRefusesAnotherKindOfFileByName)
{
    struct NoUi : exchangeImportUi_V
    {
        void withPackageChooser(const std::function<void(sessionChooser_V&)>&) override { ++calls; }
        // The comma counts the call and then returns false, so any chooser that was opened shows
        // up in calls.
        bool chooseRaceType(int&) override { return ++calls, false; }
        void setBusy(bool) override {}
        void setProgress(int) override {}
        int calls = 0;
    } ui;
    CMainFrameCore core(&m_ui, m_program);
    const std::string folder = testenv::makeTempDir("chosen");
    testenv::writeFile(folder + "/laps.csv", "x");
    const CString path(plat::utf8ToWide(folder + "/laps.csv"));
    EXPECT_FALSE(core.importChosenExchangeFile(path, ui));
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_NE(m_ui.m_boxes[0].text.Find(path), -1) << plat::wideToUtf8(m_ui.m_boxes[0].text.str());
    EXPECT_NE(m_ui.m_boxes[0].text.Find(L".lqzx"), -1);
    // The refusal has to come before any question to the user, so none of the choosers may have
    // run.
    EXPECT_EQ(ui.calls, 0);
    // A dropped file of that kind stays a silent no.
    EXPECT_FALSE(core.importExchangeFile(path, ui));
    EXPECT_EQ(m_ui.m_boxes.size(), 1u);
}

// First leaves the addresses empty and expects a message for each page, then sets them and checks
// what is opened. The site and social pages have settings of their own, while the terms page is
// built from the service address.
TEST_F(FrameToolCommandsTest, PagesOpenOnlyWebAddresses)
{
    AccountWeb web;
    m_program.frame.webService = &web;
    CMainFrameCore core(&m_ui, m_program);
    testenv::DebugLogCapture log;

    // Nothing configured: nothing opened, and each says which setting is missing.
    CRegistrySetting::g_SetWebSiteAddress(CString());
    CRegistrySetting::g_SetSocialPageAddress(CString());
    web.m_strAddress = CString();
    core.webAccount().goWebSite();
    core.webAccount().goSocialPage();
    core.webAccount().openTermsAndPrivacy();
    EXPECT_TRUE(m_ui.m_opened.empty());
    ASSERT_EQ(m_ui.m_boxes.size(), 3u);
    CString site;
    // Message 2221 is a format that takes the name of the missing setting, so the two boxes differ
    // only in that name.
    site.Format(plat::runtimeFormat(lang(2221).GetString()), L"WebSiteAddress");
    CString social;
    social.Format(plat::runtimeFormat(lang(2221).GetString()), L"SocialPageAddress");
    EXPECT_EQ(m_ui.m_boxes[0].text, site);
    EXPECT_EQ(m_ui.m_boxes[1].text, social);
    EXPECT_EQ(m_ui.m_boxes[2].text, lang(2220));

    CRegistrySetting::g_SetWebSiteAddress(L"https://lapmira.example/");
    // Not an http address, so the page must not be opened and the refusal has to appear in the
    // log. The bare path tried afterwards is refused too.
    CRegistrySetting::g_SetSocialPageAddress(L"file:///etc/passwd");
    web.m_strAddress = L"https://svc.example";
    CRegistrySetting::g_SetDisplayLanguage(1041);
    core.webAccount().goWebSite();
    core.webAccount().goSocialPage();
    core.webAccount().openTermsAndPrivacy();
    CRegistrySetting::g_SetSocialPageAddress(L"/etc/passwd");
    core.webAccount().goSocialPage();
    // Four calls were made and two addresses opened: neither form of the social page address is
    // among them. The display language 1041 gives the JA at the end.
    EXPECT_EQ(m_ui.m_opened, (std::vector<CString>{L"https://lapmira.example/",
                                                   L"https://svc.example/v2/d/docs/UsageTerms.php?lang=JA"}));
    EXPECT_NE(log.text().find(L"[CMainFrame::OnGoSocialPage] not a web address: file:///etc/passwd"),
              std::wstring::npos);
    // Back to 1033, so that the Japanese setting does not stay behind for other tests.
    CRegistrySetting::g_SetDisplayLanguage(1033);
}

// The writer runs on a worker and reports through an atomic progress value. The timer copies that
// value to the bar, and at 100 it stops, hides the bar and opens the file whose path the writer
// returned.
TEST_F(FrameToolCommandsTest, GoogleEarthIsFollowedByTimerSixAndOpened)
{
    StatusBarProbe bar;
    CSportProjMgr::getInstance()->m_pProgressBar = &bar;
    CSportProjMgr::getInstance()->m_pStatusLabel = &bar;
    // Holds the writer at 40, so the test can tick and ask for a second view while the first is
    // certain to be unfinished. Like writes, it is declared before the core because the worker
    // uses it by reference.
    std::atomic<bool> release{false};
    int writes = 0;
    m_program.frame.writeSessionKml = [&](int, std::atomic<int>* progress) {
        ++writes;
        progress->store(40);
        while (!release)
            std::this_thread::yield();
        progress->store(100);
        return CString(L"/tmp/view/t.kml");
    };
    CSessListDb* db = CSessListDb::getInstance();
    SessList_S row = testenv::circuitSessionRow(L"Track");
    db->setCurSession(db->insertSession(row));
    CMainFrameCore core(&m_ui, m_program);
    CFrameControllerProbe::kmlProgress(core) = 100; // an earlier view's: not taken for this one
    core.captureExport().viewInGoogleEarth();
    EXPECT_EQ(m_ui.m_timers[kTimerGoogleEarth], 500);
    EXPECT_TRUE(bar.shown);
    // Waits until the worker has stored its 40; a tick before that could still show another value.
    while (core.captureExport().kmlProgress() != 40)
        std::this_thread::yield();
    core.onTimer(kTimerGoogleEarth);
    EXPECT_EQ(bar.positions.back(), 40);
    // A second view while this one is written is refused.
    core.captureExport().viewInGoogleEarth();
    EXPECT_TRUE(m_ui.m_opened.empty());
    release = true;
    // The tick must not come before the writer has reported its end, or it would show progress
    // instead of opening the file.
    while (core.captureExport().kmlProgress() != 100)
        std::this_thread::yield();
    core.onTimer(kTimerGoogleEarth);
    EXPECT_EQ(m_ui.m_timers.count(kTimerGoogleEarth), 0u);
    EXPECT_FALSE(bar.shown);
    EXPECT_EQ(m_ui.m_opened, std::vector<CString>{L"/tmp/view/t.kml"});
    // The second request made while the writer was held did not reach it.
    EXPECT_EQ(writes, 1);

    // No current session: the worker says -1, nothing is opened, the bar stays.
    db->setCurSession(0);
    core.captureExport().viewInGoogleEarth();
    while (core.captureExport().kmlProgress() != -1)
        std::this_thread::yield();
    core.onTimer(kTimerGoogleEarth);
    EXPECT_EQ(m_ui.m_timers.count(kTimerGoogleEarth), 0u);
    EXPECT_TRUE(bar.shown);
    EXPECT_EQ(m_ui.m_opened.size(), 1u);
    // Still 1: without a session the writer is not called at all, and the -1 comes from the worker
    // itself.
    EXPECT_EQ(writes, 1);
}

// An exception from the writer must not escape from the worker. It ends the view with -1, just as
// a missing session does, and leaves the way open for the next one.
TEST_F(FrameToolCommandsTest, AGoogleEarthWriterThatThrowsEndsTheViewAndTheNextOneStarts)
{
    StatusBarProbe bar;
    CSportProjMgr::getInstance()->m_pProgressBar = &bar;
    CSportProjMgr::getInstance()->m_pStatusLabel = &bar;
    int writes = 0;
    m_program.frame.writeSessionKml = [&](int, std::atomic<int>* progress) -> CString {
        if (++writes == 1)
        {
            // Fails in the middle of the work, so the progress has to go from 30 to -1 and must
            // not stay at the last value, where the timer would go on for good.
            progress->store(30);
            throw std::runtime_error("disk full");
        }
        progress->store(100);
        return CString(L"/tmp/view/t.kml");
    };
    CSessListDb* db = CSessListDb::getInstance();
    SessList_S row = testenv::circuitSessionRow(L"Track");
    db->setCurSession(db->insertSession(row));
    CMainFrameCore core(&m_ui, m_program);
    core.captureExport().viewInGoogleEarth();
    while (core.captureExport().kmlProgress() != -1)
        std::this_thread::yield();
    core.onTimer(kTimerGoogleEarth);
    EXPECT_EQ(m_ui.m_timers.count(kTimerGoogleEarth), 0u);
    EXPECT_TRUE(m_ui.m_opened.empty());

    // This request would be refused if the failed one still counted as being written. It runs
    // through, so writes reaches 2 and exactly one file is opened.
    core.captureExport().viewInGoogleEarth();
    while (core.captureExport().kmlProgress() != 100)
        std::this_thread::yield();
    core.onTimer(kTimerGoogleEarth);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(m_ui.m_opened, std::vector<CString>{L"/tmp/view/t.kml"});
}

// isDataWorkRunning is true during an import phase other than 0 and during conversion states 1 to
// 4. It does not look at a batch that is only pending.
TEST_F(FrameToolCommandsTest, DataWorkThatHoldsTheWorkspace)
{
    CMainFrameCore core(&m_ui, m_program);
    EXPECT_FALSE(core.isDataWorkRunning());
    CFrameControllerProbe::importPhase(core) = 2;
    EXPECT_TRUE(core.isDataWorkRunning());
    CFrameControllerProbe::importPhase(core) = 0;
    // The conversion holds it from its start (1) until the frame closes for the restart (3, 4);
    // 5 only reports the previous run's.
    for (int state : {1, 2, 3, 4, 5, 0})
    {
        // Ends with 0 after 5, so the last pass also checks that the answer goes back to false
        // when the conversion is over.
        core.dbConversion().setState(state);
        EXPECT_EQ(core.isDataWorkRunning(), state >= 1 && state <= 4) << state;
    }
    // A batch waiting to start is not running.
    CFrameControllerProbe::batchCalcPending(core) = true;
    EXPECT_FALSE(core.isDataWorkRunning());
    CFrameControllerProbe::batchCalcPending(core) = false;
}
