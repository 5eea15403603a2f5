// User path 11, the web service: first with the default settings (no service set), then against
// a loopback HTTPS service whose certificate is checked: login, the download of every session,
// logout; the upload of sessions read from a lap timer; a service that trickles its answers; a
// login answer without its token; a plain http address typed into the settings, refused with its
// reason before anything is sent. Driven through the frame's menu commands, the session list and
// the dialogs they open.

#include "DlgLogin.h"
#include "DlgRecordList.h"
#include "RecordListGrid.h"
#include "SessionGridLayout.h"
#include "DlgSessionSync.h"
#include "FrameCommands.h"
#include "HttpMethod.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "StorePath.h"
#include "TokenKeyring.h"
#include "TokenVault.h"
#include "UserInfoDb.h"

#include "Platform/Utf.h"
#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"
#include "LapTimer/stores/CatalogueFixture.h"
#include "support/Files.h"
#include "support/ScopedOptionsStore.h"
#include "support/ScriptedWebService.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserEvents.h"
#include "support/ui/UserPathFixture.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testenv::ModalScript;
using testenv::pumpFor;
using testenv::pumpUntil;

namespace
{
const char* const kAccepted = R"({"code":0,"access_token":"TOKEN-1","user_id":"42","VerifyAcc":"1"})";
const char* const kDetails = R"({"code":0,"data":{"1":{"gender":"1","Account":"ann@b.c","Name":"Ann",)"
                             R"("locate":"49","language":"EN","icon":""}}})";

wxString text(int id)
{
    CString t;
    loadLangString(id, t);
    return wxString(t.GetString());
}

std::wstring wide(const std::string& s)
{
    return plat::utf8ToWide(s);
}

UserInfo_S storedUser()
{
    UserInfo_S user;
    CUserInfoDb::getInstance()->getLastUser(&user);
    return user;
}

// Every place the token could rest: the owner-only file and, where one answers, the keyring.
bool tokenLeftAnywhere(int uid)
{
    if (fs::exists(CTokenFile().path()))
        return true;
    return CTokenKeyring::available() && !CTokenKeyring().load(uid).empty();
}

class WebServicePath : public testenv::DrivePathFixture
{
protected:
    void TearDown() override
    {
        DrivePathFixture::TearDown();
        setHttpAnswerSeconds(30);
    }

    // The service, when the test sets one: it outlives the frame, whose loops go on asking it
    // until the frame has closed.
    std::optional<testenv::ScriptedWebService> m_service;

    // The service's two stores of a session, made by the store classes as the service keeps them.
    void serveSessionStores(testenv::ScriptedWebService& service)
    {
        const std::string sess = service.folder() + "/s.db";
        {
            CSessDb db(wide(sess));
            db.setBoundary(30.2, 30.0, 120.4, 120.0);
        }
        const std::string ana = service.folder() + "/a.db";
        {
            CSessAnaDb db(wide(ana));
            Beacon_S gate{};
            gate.lat = 30.1;
            gate.lon = 120.2;
            gate.heading = 90;
            gate.width = 20;
            db.insertBeacon(gate);
        }
        service.serveFile("s.db", testenv::readAll(sess));
        service.serveFile("a.db", testenv::readAll(ana));
    }

    // The frame as the program starts it; with a service set and nobody logged in, it asks for a
    // login once the network answered, and once the start-up update check has ended it offers
    // the official track pictures: the user closes the one and declines the other.
    void startFrame(bool withService)
    {
        ModalScript script;
        if (withService)
            script.answer("", wxID_CANCEL);
        expectFirstStartQuestion(script);
        if (withService)
            script.answer(text(957), wxID_CANCEL);
        ASSERT_TRUE(createFrame());
        EXPECT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 30s)) << "no login prompt, question or offer";
        if (!withService)
            pumpFor(1500ms);
    }

    // Login through the menu command and the login window.
    void logIn(ModalScript& script)
    {
        script.drive("", [](wxDialog& d) {
            static_cast<wxTextCtrl*>(d.FindWindow(CDlgLogin::IDC_EMAIL))->ChangeValue("ann@b.c");
            static_cast<wxTextCtrl*>(d.FindWindow(CDlgLogin::IDC_PASSWORD))->ChangeValue("pw");
            EXPECT_TRUE(testenv::pressButton(d, CDlgLogin::IDC_LOGIN));
            EXPECT_TRUE(pumpUntil([&d] { return !d.IsModal(); }, 30s));
        });
        ASSERT_TRUE(commandEnabled(kCmdLogin));
        sendCommand(kCmdLogin);
        EXPECT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 30s));
    }

    CDlgRecordList* sessionList() const
    {
        return dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
    }

    // Every row of the session list chosen (the last one with a control-click), and its Upload
    // button clicked if it can be: the click returns once the command has ended.
    bool chooseAllAndUpload(const std::function<void()>& beforeClick = {})
    {
        CDlgRecordList* list = sessionList();
        if (!list)
            return false;
        CRecordListGrid* grid = list->grid();
        const int column = grid->columnOfType(kColFastestLap);
        const int rows = grid->GetNumberRows();
        for (int row = 0; row < rows; ++row)
        {
            if (!testenv::clickGridCell(*grid, row, column, row > 0))
                return false;
        }
        pumpFor(200ms);
        wxButton* button = list->uploadButton();
        if (!button->IsEnabled())
            return false;
        if (beforeClick)
            beforeClick();
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        return true;
    }

    // The sync window: a folder typed in, Download pressed; `then` works the running window,
    // whose end asks `endBox` when given (answered Cancel).
    void startSync(ModalScript& script, const std::string& folder, std::function<void(wxDialog&)> then,
                   const wxString& endBox = wxString())
    {
        script.drive("", [folder, then](wxDialog& d) {
            static_cast<wxTextCtrl*>(d.FindWindow(CDlgSessionSync::IDC_FOLDER))->ChangeValue(folder);
            EXPECT_TRUE(testenv::pressButton(d, CDlgSessionSync::IDC_DOWNLOAD));
            then(d);
        });
        if (!endBox.empty())
            script.answer(endBox, wxID_CANCEL);
        ASSERT_TRUE(commandEnabled(kCmdDownloadAllSessions));
        sendCommand(kCmdDownloadAllSessions);
    }
};
// The service address typed by hand into the settings file, as the program's messages tell the
// user to; the file is this test's own, so the address stays out of later tests.
class WebServiceAddressPath : public WebServicePath
{
protected:
    testenv::ScopedOptionsStore m_options;
    // A plain-HTTP service that counts what reaches it.
    testenv::CountingPlainServer m_plain;

    void typeServiceAddress(const std::wstring& address)
    {
        testenv::ScopedOptionsStore::putText(L"WebServiceUrl", address);
    }
    wxString refusal() { return wxString::Format(text(2500), wxString(m_plain.web().url(""))); }
};
} // namespace

TEST_F(WebServicePath, WithNoServiceSetEveryWebCommandSaysSoAndNoneIsSilent)
{
    startFrame(false);
    ModalScript script;
    for (const int id : {kCmdLogin, kCmdNews, kCmdCheckUpdate, kCmdUpdateApplication, kCmdUpdateTrackMaps,
                         kCmdTermsAndPrivacy})
    {
        SCOPED_TRACE(id);
        // Check update has no menu item and Terms is the Help menu's: no enable rule to ask.
        if (id != kCmdCheckUpdate && id != kCmdTermsAndPrivacy)
        {
            EXPECT_TRUE(commandEnabled(id));
        }
        script.answer(text(2220), wxID_OK);
        sendCommand(id);
        // Said at once: nothing was asked of a network.
        EXPECT_EQ(script.pending(), 0u);
    }
    for (const wchar_t* option : {L"WebSiteAddress", L"SocialPageAddress"})
        script.answer(wxString::Format(text(2221), wxString(option)), wxID_OK);
    sendCommand(kCmdGoWebSite);
    sendCommand(kCmdGoSocialPage);
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.messages().size(), 8u);
    for (const wxString& message : script.messages())
    {
        EXPECT_NE(message, text(905));
        EXPECT_NE(message, text(931));
    }
}

TEST_F(WebServicePath, LoginSyncAndLogoutAgainstTheService)
{
    testenv::ScriptedWebService& service = m_service.emplace();
    service.answer("login", kAccepted);
    service.answer("Info", kDetails);
    service.serveSessionPages(2, 50);
    serveSessionStores(service);
    startFrame(true);

    ModalScript script;
    logIn(script);
    const UserInfo_S user = storedUser();
    EXPECT_EQ(user.uid, 42);
    EXPECT_EQ(user.token, CString(L"TOKEN-1"));
    EXPECT_EQ(user.name, CString(L"Ann"));
    EXPECT_TRUE(commandEnabled(kCmdLogout));
    // The token rests only in its vault: the owner-only file here, never in the user store.
    if (!CTokenKeyring::available())
    {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(CTokenFile().path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(testenv::readAll(CTokenFile().path()), "42\nTOKEN-1");
    }
    {
        CSqliteDb db;
        ASSERT_TRUE(db.open(plat::wideToUtf8(localEnvDbPath().str()), CSqliteDb::modeReadOnly));
        CSqliteStmt st(db, "SELECT token FROM UserInfo WHERE uid = 42;");
        ASSERT_TRUE(st.stepRow());
        EXPECT_EQ(st.columnTextA(0), "");
    }

    // Every session of the account into a new workspace; the offer to switch to it is declined.
    const std::string folder = testenv::makeTempDir("sync") + "/SYNC_WORKSPACE";
    startSync(
        script, folder, [](wxDialog& d) { EXPECT_TRUE(pumpUntil([&d] { return !d.IsModal(); }, 60s)); },
        text(1078));
    EXPECT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 60s));
    {
        CSqliteDb db;
        ASSERT_TRUE(db.open(folder + "/sessions/sessionList.db", CSqliteDb::modeReadOnly));
        CSqliteStmt st(db, "SELECT COUNT(*) FROM SessList;");
        ASSERT_TRUE(st.stepRow());
        EXPECT_EQ(st.columnInt(0), 2);
    }
    EXPECT_TRUE(fs::exists(folder + "/sessions/sess_1.db"));
    EXPECT_TRUE(fs::exists(folder + "/sessions/sana_2.db"));

    // Logout: the service is told, and no token is left in any store.
    service.takeScripts();
    sendCommand(kCmdLogout);
    EXPECT_TRUE(pumpUntil([] { return storedUser().token.IsEmpty(); }, 30s));
    EXPECT_TRUE(pumpUntil([this] { return commandEnabled(kCmdLogin); }, 10s));
    const auto scripts = service.takeScripts();
    EXPECT_NE(std::find(scripts.begin(), scripts.end(), "logout"), scripts.end());
    EXPECT_FALSE(tokenLeftAnywhere(42));
    EXPECT_FALSE(commandEnabled(kCmdLogout));
}

TEST_F(WebServicePath, ALoginAnswerWithoutItsTokenStoresNothingAndSaysLoginFailed)
{
    testenv::ScriptedWebService& service = m_service.emplace();
    service.answer("login", R"({"code":0,"user_id":"42","VerifyAcc":"1"})");
    service.answer("Info", kDetails);
    startFrame(true);

    ModalScript script;
    script.drive("", [&script](wxDialog& d) {
        static_cast<wxTextCtrl*>(d.FindWindow(CDlgLogin::IDC_EMAIL))->ChangeValue("ann@b.c");
        static_cast<wxTextCtrl*>(d.FindWindow(CDlgLogin::IDC_PASSWORD))->ChangeValue("pw");
        EXPECT_TRUE(testenv::pressButton(d, CDlgLogin::IDC_LOGIN));
        // The failure is shown and the window stays for another try; the user then closes it.
        EXPECT_TRUE(pumpUntil([&] { return !script.messages().empty(); }, 30s));
        EXPECT_TRUE(d.IsModal());
    });
    script.answer(text(931), wxID_OK);
    sendCommand(kCmdLogin);
    EXPECT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 30s));
    EXPECT_EQ(storedUser().uid, 0);
    EXPECT_TRUE(storedUser().token.IsEmpty());
    EXPECT_FALSE(tokenLeftAnywhere(42));
    EXPECT_TRUE(commandEnabled(kCmdLogin));
    EXPECT_FALSE(commandEnabled(kCmdLogout));
}

TEST_F(WebServicePath, ATricklingServiceNeverFreezesAWindowAndStopEndsTheSyncAtOnce)
{
    testenv::ScriptedWebService& service = m_service.emplace();
    service.answer("login", kAccepted);
    service.answer("Info", kDetails);
    startFrame(true);
    ModalScript script;
    logIn(script);
    ASSERT_EQ(storedUser().uid, 42);

    // News against a service that sends 2 bytes a second, with the answer limit shortened: the
    // command returns at once, the window keeps answering, and the request ends at its limit.
    const long limit = 2;
    setHttpAnswerSeconds(limit);
    service.trickle("queryNewsCnt");
    script.answer(text(1027), wxID_OK);
    const auto asked = std::chrono::steady_clock::now();
    sendCommand(kCmdNews);
    // Back before the request could end: the message of its end is still to come.
    EXPECT_EQ(script.pending(), 1u) << "the command waited for the service";
    // A call posted now is served before the request's end, whose message is queued after it.
    bool served = false;
    bool servedWhileAsking = false;
    wxTheApp->CallAfter([&] {
        served = true;
        servedWhileAsking = script.pending() == 1;
    });
    EXPECT_TRUE(pumpUntil([&] { return served; }, 30s)) << "waited for the window to serve a posted call";
    EXPECT_TRUE(servedWhileAsking) << "the window did not answer while the service was asked";
    EXPECT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 20s));
    const auto took = std::chrono::steady_clock::now() - asked;
    // Ended by its limit: the answer never went out whole (the message says no answer came).
    EXPECT_GE(took, std::chrono::seconds(limit) - 100ms);
    EXPECT_EQ(service.tricklesDone("queryNewsCnt"), 0) << "the request outlived its limit";

    // The sync against a trickling count, with the usual limit: Stop ends it at once and
    // switches nothing.
    setHttpAnswerSeconds(30);
    service.trickle("GetUserSessionCnt");
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    const std::string folder = testenv::makeTempDir("sync") + "/SYNC_WORKSPACE";
    int tricklesDoneAtStop = -1;
    service.takeScripts();
    startSync(script, folder, [&tricklesDoneAtStop, &service](wxDialog& d) {
        bool asked = false;
        EXPECT_TRUE(pumpUntil(
            [&] {
                for (const std::string& name : service.takeScripts())
                    asked = asked || name == "GetUserSessionCnt";
                return asked;
            },
            30s))
            << "waited for the sync to ask for the count";
        bool answered = false;
        bool answeredWhileAsking = false;
        wxTheApp->CallAfter([&] {
            answered = true;
            answeredWhileAsking = service.tricklesDone("GetUserSessionCnt") == 0 && d.IsModal();
        });
        EXPECT_TRUE(pumpUntil([&] { return answered; }, 20s)) << "waited for the sync window to serve a posted call";
        EXPECT_TRUE(answeredWhileAsking) << "the sync window did not answer while the count trickled";
        EXPECT_TRUE(testenv::pressButton(d, CDlgSessionSync::IDC_CANCEL));
        EXPECT_TRUE(pumpUntil([&d] { return !d.IsModal(); }, 30s));
        tricklesDoneAtStop = service.tricklesDone("GetUserSessionCnt");
    });
    EXPECT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 40s));
    EXPECT_EQ(tricklesDoneAtStop, 0) << "Stop waited for the transfer";
    EXPECT_EQ(CRegistrySetting::g_GetWorkspaceLocation(), workspace);
    EXPECT_FALSE(fs::exists(folder + "/sessions/sess_1.db"));
}

TEST_F(WebServicePath, TheChosenSessionsOfALapTimerAreUploadedAndASlowServiceLeavesTheListAnswering)
{
    testenv::ScriptedWebService& service = m_service.emplace();
    service.answer("login", kAccepted);
    service.answer("Info", kDetails);
    // Shared with the service's answers, which outlive this body.
    const auto slow = std::make_shared<std::atomic<bool>>(false);
    const auto nextId = std::make_shared<int>(700);
    service.respond("UploadSession", [nextId](const testenv::WebRequest_S&) {
        return R"({"code":0,"data":{"id":")" + std::to_string(++*nextId) + "\"}}";
    });
    // The network probe's answer, long enough that at 2 bytes a second it outlasts the probe.
    service.answer("queryProdUpdate", R"({"code":0,"application":{"ver":"1.0.0","chksum":"0123456789"}})");
    service.trickle("queryProdUpdate", [slow](const testenv::WebRequest_S&) { return slow->load(); });
    // Only sessions on a track of the official catalogue can go up. The installation brings the
    // catalogue's store; the service's list, fetched at start, holds the loop with its
    // start/finish gate.
    testcat::writeCatalogue(m_dataFolder, {});
    testenv::LapTimerDrive drive;
    const Beacon_S gate = drive.track().gate(0, 170.0);
    testenv::LeBytes bcnx(180);
    bcnx.put<int32_t>(176, 1);
    bcnx.put<int32_t>(180, 0).put<double>(180 + 36, gate.lat).put<double>(180 + 44, gate.lon);
    bcnx.put<float>(180 + 52, static_cast<float>(gate.heading)).put<int32_t>(180 + 56, 20);
    bcnx.resize(180 + 64);
    service.serveFile("LoopRing.bcnx", std::string(bcnx.bytes().begin(), bcnx.bytes().end()));
    char box[200];
    std::snprintf(box, sizeof box, R"({\"LBLat\":%.7f,\"LBLon\":%.7f,\"RTLat\":%.7f,\"RTLon\":%.7f})",
                  gate.lat - 0.01, gate.lon - 0.01, gate.lat + 0.01, gate.lon + 0.01);
    service.answer("TrackList", R"({"code":0,"data":{"1":{"id":"5","uid":"0","shared":"0","status":"1","type":"CT",)"
                                R"("CountryCode":"TWN","timezone":"480","Label":"LoopRing","Name":"Loop Ring","lat":")" +
                                    std::to_string(gate.lat) + R"(","lon":")" + std::to_string(gate.lon) +
                                    R"(","BCNXFile":")" + service.fileUrl("LoopRing.bcnx") + R"(","boundary":")" +
                                    box + R"(","description":"","uDate":"20240101","expire":"0","cDate":"1"}}})");
    startFrame(true);
    {
        ModalScript login;
        logIn(login);
    }
    ASSERT_EQ(storedUser().uid, 42);

    // Two runs on that track, read from the lap timer the user plugs in.
    drive.writeConfig();
    const std::string circuit = drive.root() + "/SESSION/CIRCUIT";
    int32_t start = 1683878400;
    for (const char* base : {"23051201", "23051202"})
    {
        devlog::writeRun(circuit, base, devlog::binLog(devlog::loopSamples(drive.track(), {20, 19, 18, 19}, start)),
                         "");
        sessionstest::writeDeviceFile(circuit, std::string(base) + ".DAT",
                                      sessionstest::k5200CircuitHeader("LoopRing", 1, 20));
        start += 3600;
    }
    ASSERT_TRUE(pumpUntil([this] { return m_pFrame->deviceWatcher().passesDone() > 0; }, 30s));
    importFromDrive(drive, [](ModalScript& s) { chooseAll(s); });
    CSessListDb* db = CSessListDb::getInstance();
    ASSERT_EQ(db->countAllSessions(), 2);
    ASSERT_TRUE(pumpUntil([this] { return sessionList()->grid()->GetNumberRows() == 2; }, 10s));
    std::vector<int> ids;
    for (const auto& row : sessionList()->grid()->rows())
        ids.push_back(row.session.id);

    // A service whose probe answers trickle: the list keeps answering while it is asked, and
    // once the probe's limit has passed the user is told that the service cannot be reached.
    // The login-status loop probes too, and a failed probe of its own would log the user out:
    // it is held meanwhile in its token check, which the service answers after the step.
    ModalScript script;
    service.hold("checkToken");
    ASSERT_TRUE(pumpUntil([&] { return service.held() == 1; }, 30s)) << "the login was never checked";
    *slow = true;
    service.takeScripts();
    script.answer(text(905), wxID_OK);
    bool served = false;
    bool servedWhileAsking = false;
    ASSERT_TRUE(chooseAllAndUpload([&] {
        wxTheApp->CallAfter([&] {
            served = true;
            servedWhileAsking = script.pending() == 1;
        });
    }));
    EXPECT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 20s));
    ASSERT_TRUE(served);
    // The message that no answer came is the probe's end at its limit.
    EXPECT_TRUE(servedWhileAsking) << "the window waited for the service";
    for (const std::string& name : service.takeScripts())
        EXPECT_NE(name, "UploadSession");
    *slow = false;
    service.release();

    // The service answers: the terms are accepted, both sessions go up with their stores, and
    // each row keeps the service's id and its owner.
    script.answer(text(981), wxID_OK).answer(text(982), wxID_OK);
    ASSERT_TRUE(chooseAllAndUpload());
    EXPECT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 30s));
    std::vector<testenv::WebRequest_S> uploads;
    for (const testenv::WebRequest_S& r : service.takeRequests())
        if (r.script == "UploadSession")
            uploads.push_back(r);
    ASSERT_EQ(uploads.size(), 2u);
    std::set<int> webIds;
    for (const testenv::WebRequest_S& r : uploads)
    {
        EXPECT_EQ(r.field("qSana").rfind("SQLite format 3", 0), 0u);
        bool matched = false;
        for (int sessId : ids)
            matched = matched || r.field("qSess") == testenv::readAll(plat::wideToUtf8(
                                                         sessDbPath(CString(wide(m_workspace)), sessId).str()));
        EXPECT_TRUE(matched) << "the session's own store was sent";
    }
    for (int sessId : ids)
    {
        SessList_S row;
        db->querySessionById(sessId, &row);
        EXPECT_EQ(row.uid, 42) << sessId;
        webIds.insert(row.gid);
    }
    EXPECT_EQ(webIds, (std::set<int>{701, 702}));
    EXPECT_FALSE(sessionList()->uploadButton()->IsEnabled()) << "uploaded by this user";
}

TEST_F(WebServiceAddressPath, AnHttpAddressTypedIntoTheSettingsIsRefusedAndNothingIsSent)
{
    // No service yet: the login names the option and the settings file its address goes into.
    startFrame(false);
    {
        ModalScript script;
        script.answer(text(2220), wxID_OK);
        sendCommand(kCmdLogin);
        EXPECT_EQ(script.pending(), 0u);
    }
    ASSERT_NE(text(2220).Find("WebServiceUrl"), wxNOT_FOUND);
    ASSERT_NE(text(2220).Find("registry.db"), wxNOT_FOUND);

    // The program ends, the user types a plain http address there and starts it again: the start
    // asks nothing of it, the login is refused with the reason, and without a login no sync is
    // offered.
    destroyFrame();
    typeServiceAddress(m_plain.web().url(""));
    ASSERT_TRUE(createFrame());
    ModalScript script;
    ASSERT_TRUE(commandEnabled(kCmdLogin));
    script.answer(refusal(), wxID_OK);
    sendCommand(kCmdLogin);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_FALSE(commandEnabled(kCmdDownloadAllSessions));
    EXPECT_FALSE(commandEnabled(kCmdLogout));
    EXPECT_EQ(m_plain.arrived(), 0);
}

TEST_F(WebServiceAddressPath, AnHttpAddressTypedInWhileLoggedInStopsTheSyncAndTheTokenCheck)
{
    testenv::ScriptedWebService& service = m_service.emplace();
    service.answer("login", kAccepted);
    service.answer("Info", kDetails);
    startFrame(true);
    ModalScript script;
    logIn(script);
    ASSERT_EQ(storedUser().uid, 42);

    // The login loop waits in a token check of the https service while the user types the plain
    // address, so the sync is asked of a program that is logged in.
    service.hold("checkToken");
    // Let go on any way out, or the frame's end would wait for the held check.
    struct Release
    {
        testenv::ScriptedWebService& held;
        ~Release() { held.release(); }
    } releaseAtEnd{service};
    ASSERT_TRUE(pumpUntil([&] { return service.held() == 1; }, 30s)) << "waited for the login loop's token check";
    typeServiceAddress(m_plain.web().url(""));
    ASSERT_TRUE(commandEnabled(kCmdDownloadAllSessions));
    script.answer(refusal(), wxID_OK);
    sendCommand(kCmdDownloadAllSessions);
    EXPECT_EQ(script.pending(), 0u);
    service.release();
    if (HasFailure())
        return;

    // The loop's next check (5 s on) may not go out: the user is logged out and told; a new login
    // is refused with the reason.
    script.answer(text(1039), wxID_OK);
    ASSERT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 30s)) << "waited for the login loop's next check";
    EXPECT_TRUE(storedUser().token.IsEmpty());
    ASSERT_TRUE(pumpUntil([this] { return commandEnabled(kCmdLogin); }, 10s)) << "waited for the login to be offered";
    script.answer(refusal(), wxID_OK);
    sendCommand(kCmdLogin);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(m_plain.arrived(), 0);
}
