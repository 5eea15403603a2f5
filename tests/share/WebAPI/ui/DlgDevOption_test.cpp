// The developer window under Xvfb against a scripted loopback HTTPS service: the administrator
// login in front of it, the session download by id into the real session list, the track
// download and the export's hand-over.

#include "DlgAdminLogin.h"
#include "DlgDevOption.h"

#include "AccountDialogTest.h"

#include "LapTimer/sessions/SessionsFixture.h"
#include "LocalTrackDb.h"
#include "SessListDb.h"

#include "support/FakeGuiServices.h"
#include "support/Files.h"
#include "support/FrameStores.h"

#include <wx/choice.h>

using testenv::AccountDialogTest;
using testenv::ModalScript;
using testenv::pumpUntil;

namespace
{
// The privilege is a string that holds JSON of its own, so its quotes are escaped and the client
// has to parse it separately.
const char* const kAdmin =
    R"({"code":0,"access_token":"admtok","user_id":"7","privilege":"{\"admin\":true}"})";

// Prepares the answers that the window's downloads need: a session whose two files are served
// locally, and a track with its gate file. The hooks made in unlocked() write to m_downloaded and
// m_exported through this, so a dialog must not outlive its fixture.
class DlgDevOptionTest : public AccountDialogTest
{
protected:
    DlgDevOptionTest()
    {
        const std::string dir = testenv::makeTempDir("devopt");
        m_data = dir + "/data";
        // Has to come before a test opens the session or track list, so that downloads land in
        // this temp folder.
        testenv::rerootFrameStores(dir + "/ws", m_data);
        serveSessionStores(dir);
        // The answer only names the two files by address, so a session download goes on to fetch
        // them from the same service.
        m_service.answer("Session", R"({"code":0,"data":{"1":{"id":"901","uid":"3","track_name":"Other","SessFile":")" +
                                        m_service.fileUrl("s.db") + R"(","AnaFile":")" + m_service.fileUrl("a.db") +
                                        "\"}}}");
        const std::string bcnx = dir + "/t.bcnx";
        sessionstest::writeBcnx(bcnx, 25.0, 121.0);
        m_service.serveFile("t.bcnx", testenv::readAll(bcnx));
        m_service.answer("TrackList", R"({"code":0,"data":{"1":{"id":"77","Label":"ring","Name":"{\"EN\":\"Ring\"}",)"
                                      R"("type":"CT","lat":"25.0","lon":"121.0","BCNXFile":")" +
                                          m_service.fileUrl("t.bcnx") + "\"}}}");
    }

    // A window unlocked by a login that the test's hook grants.
    std::unique_ptr<CDlgDevOption> unlocked()
    {
        CDlgDevOption::Hooks_S hooks;
        hooks.dataFolder = CString(plat::utf8ToWide(m_data));
        // Stands in for the login dialog. The id and token it fills in are the ones that the
        // session requests later carry as UserID and Access_Token.
        hooks.adminLogin = [](wxWindow*, CString& id, CString& token) {
            id = L"7";
            token = L"admtok";
            return true;
        };
        hooks.sessionDownloaded = [this](int id) { m_downloaded.push_back(id); };
        // Notes the number of gates per call, so a test can tell both that an export ran and how
        // much it handed over.
        hooks.exportGates = [this](const std::vector<Beacon_S>& gates) {
            m_exported.push_back(static_cast<int>(gates.size()));
            return CString(L"BCN1");
        };
        auto dialog = std::make_unique<CDlgDevOption>(nullptr, m_client, std::move(hooks));
        // Runs the timer's handler directly; no event loop is running here to fire it. The hook
        // returns true, so the window is unlocked once the call returns.
        dialog->onLoginTimer();
        EXPECT_TRUE(dialog->unlocked());
        return dialog;
    }

    testenv::FakeGuiServices m_gui;
    std::string m_data;
    std::vector<int> m_downloaded;
    std::vector<int> m_exported;
};
} // namespace

TEST_F(DlgDevOptionTest, SessionsDownloadByIdIntoTheWorkspaceWithTheChosenRaceType)
{
    testenv::CScopedGuiServices gui(m_gui);
    auto dialog = unlocked();
    // Nothing waits after a click: the checks below rely on the download having ended before the
    // click returns. The first round types "12abc", of which only the leading 12 is sent.
    for (int position = 0; position < 5; ++position)
    {
        control<wxChoice>(*dialog, CDlgDevOption::IDC_RACE_TYPE)->SetSelection(position);
        type(*dialog, CDlgDevOption::IDC_SESSION_ID, position == 0 ? "12abc" : "12");
        click(*dialog, CDlgDevOption::IDC_DOWNLOAD_SESSION);
    }
    const auto requests = m_service.takeRequests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].field("SessID"), "12");
    EXPECT_EQ(requests[0].field("UserID"), "7");
    EXPECT_EQ(requests[0].field("Access_Token"), "admtok");
    ASSERT_EQ(m_downloaded.size(), 5u);
    // The positions of the choice are not the stored race types: the first three run backwards (0
    // gives 2, 1 gives 1, 2 gives 0), while 3 and 4 match. Reordering the choice would need the
    // mapping changed too.
    const int expected[] = {2, 1, 0, 3, 4};
    for (size_t i = 0; i < 5; ++i)
    {
        SessList_S row;
        CSessListDb::getInstance()->querySessionById(m_downloaded[i], &row);
        EXPECT_EQ(row.raceType, expected[i]) << i;
        EXPECT_EQ(row.mark, 1);
        EXPECT_EQ(row.markName, CString(L"Dev. Option"));
        // The service's id is kept in the driver field while gid stays 0, so the copy does not
        // count as linked to an uploaded session.
        EXPECT_EQ(row.driver, CString(L"901"));
        EXPECT_EQ(row.gid, 0);
    }
    EXPECT_EQ(m_gui.messages().back(), CString(L"Download ... [success]"));

    // An id that does not read as a positive number sends no request.
    for (const char* text : {"0", "-1", "abc", ""})
    {
        type(*dialog, CDlgDevOption::IDC_SESSION_ID, text);
        click(*dialog, CDlgDevOption::IDC_DOWNLOAD_SESSION);
    }
    EXPECT_TRUE(m_service.takeRequests().empty());
}

TEST_F(DlgDevOptionTest, ATrackDownloadedTwiceIsNamedAsPresentAndExportHandsOverItsGates)
{
    testenv::CScopedGuiServices gui(m_gui);
    auto dialog = unlocked();
    type(*dialog, CDlgDevOption::IDC_TRACK_ID, "77");
    type(*dialog, CDlgDevOption::IDC_TRACK_NAME, "Mine");
    // The first click stores the track under the typed name with a "*" in front. The second finds
    // id 77 in the list and reports the stored name without adding another.
    click(*dialog, CDlgDevOption::IDC_DOWNLOAD_TRACK);
    click(*dialog, CDlgDevOption::IDC_DOWNLOAD_TRACK);
    EXPECT_EQ(m_gui.messages(), (std::vector<CString>{L"Download ... [success]",
                                                      L"Track [77] already exists ==> \"*Mine\""}));
    LocalTrack_S track;
    EXPECT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"*Mine", &track));

    m_gui.reset();
    type(*dialog, CDlgDevOption::IDC_TRACK_NAME, "");
    // Export works although track 77 is already present, and with an empty name field. The served
    // file yields one gate.
    click(*dialog, CDlgDevOption::IDC_EXPORT_TO_DEVICE);
    EXPECT_EQ(m_exported, std::vector<int>{1});
    EXPECT_EQ(m_gui.messages(), std::vector<CString>{L"Download ... [success]"});

    // With no track in the answer the hook is not called, so the count of exports stays at one.
    m_service.answer("TrackList", R"({"code":0,"data":{}})");
    m_gui.reset();
    click(*dialog, CDlgDevOption::IDC_EXPORT_TO_DEVICE);
    EXPECT_EQ(m_exported.size(), 1u);
    EXPECT_EQ(m_gui.messages(), std::vector<CString>{L"Download ... [fail]"});
}

TEST_F(DlgDevOptionTest, TheActionsWaitForTheAdministratorLoginAndCancellingItClosesTheWindow)
{
    testenv::CScopedGuiServices gui(m_gui);
    m_service.answer("admlogin", R"({"code":0,"access_token":"t","user_id":"7","privilege":"{\"admin\":false}"})");
    CDlgDevOption::Hooks_S hooks;
    // Opens the real login dialog from within the window's own modal loop. It writes the id and
    // token through the references, and any result but wxID_OK counts as refused.
    hooks.adminLogin = [this](wxWindow* owner, CString& id, CString& token) {
        CDlgAdminLogin login(owner, m_client, id, token);
        return login.ShowModal() == wxID_OK;
    };
    ModalScript script;
    bool lockedAtFirst = false;
    // Both handlers are set up before ShowModal, which blocks until the window closes. This one
    // notes the button states first, then keeps events running so that the login can appear and be
    // worked.
    script.drive("Lapmira Dev. Options", [&](wxDialog& d) {
        lockedAtFirst = !d.FindWindow(CDlgDevOption::IDC_DOWNLOAD_SESSION)->IsEnabled() &&
                        !d.FindWindow(CDlgDevOption::IDC_EXPORT_TO_DEVICE)->IsEnabled();
        EXPECT_TRUE(pumpUntil([&] { return !d.IsModal(); }, std::chrono::seconds(20)));
    });
    // The service accepts the login itself with code 0, but the privilege says admin false, so the
    // dialog reports a failure and stays open. Cancel then makes the hook return false, which
    // closes the window behind it with wxID_CANCEL.
    script.interact("", [&](wxDialog& login) {
        type(login, CDlgAdminLogin::IDC_ACCOUNT, "root");
        type(login, CDlgAdminLogin::IDC_PASSWORD, "pw");
        click(login, CDlgAdminLogin::IDC_LOGIN);
        EXPECT_EQ(m_gui.messages(), std::vector<CString>{L"Admin login ... [fail]"}) << "not an administrator";
        EXPECT_TRUE(login.IsModal());
        click(login, CDlgAdminLogin::IDC_CANCEL);
    });
    CDlgDevOption dialog(nullptr, m_client, std::move(hooks));
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(lockedAtFirst);
    EXPECT_FALSE(dialog.unlocked());
}

TEST_F(DlgDevOptionTest, AnAcceptedAdministratorUnlocksTheWindow)
{
    testenv::CScopedGuiServices gui(m_gui);
    m_service.answer("admlogin", kAdmin);
    // The dialog fills these through references, so they are declared before it and live longer.
    CString id;
    CString token;
    ModalScript script;
    script.interact("", [&](wxDialog& login) {
        type(login, CDlgAdminLogin::IDC_ACCOUNT, "root");
        type(login, CDlgAdminLogin::IDC_PASSWORD, "pw");
        click(login, CDlgAdminLogin::IDC_LOGIN);
    });
    CDlgAdminLogin login(nullptr, m_client, id, token);
    EXPECT_EQ(login.ShowModal(), wxID_OK);
    EXPECT_EQ(id, CString(L"7"));
    EXPECT_EQ(token, CString(L"admtok"));
    EXPECT_EQ(m_gui.messages(), std::vector<CString>{L"Admin login ... [success]"});
}
