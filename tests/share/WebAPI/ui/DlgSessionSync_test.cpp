// "Download all sessions..." under Xvfb against a scripted loopback HTTPS service that serves
// pages of real stores: the pages the worker asks for, its end, closing mid-run, and the
// restart question.

#include "DlgSessionSync.h"

#include "AccountDialogTest.h"

#include "RegistrySetting.h"
#include "Restart.h"
#include "ShellHelpers.h"

#include "support/FakeGuiServices.h"
#include "support/Files.h"
#include "support/FrameStores.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

using testenv::AccountDialogTest;
using testenv::ModalScript;
using testenv::pumpUntil;
namespace fs = std::filesystem;

namespace
{
// Every test gets its own temporary stores and a stored user with a token. It then chooses with
// serveSessions() what the service holds, and drives one dialog whose worker leaves its trace in
// m_offsets, in job() and in the target folder.
class DlgSessionSyncTest : public AccountDialogTest
{
protected:
    DlgSessionSyncTest()
    {
        const std::string dir = testenv::makeTempDir("syncdlg");
        // The stores are moved before the workspace location is read and the user is stored, so
        // both belong to this test's folder.
        testenv::rerootFrameStores(dir + "/ws", dir + "/data");
        m_strOldWorkspace = CRegistrySetting::g_GetWorkspaceLocation();
        // The folder the user chose; the dialog makes SYNC_WORKSPACE in it.
        fs::create_directories(dir + "/target");
        m_target = dir + "/target/SYNC_WORKSPACE";
        UserInfo_S user = stored();
        user.uid = 44;
        user.token = L"tok";
        user.name = L"Ann";
        store(user);
        serveSessionStores(dir);
    }
    // The restart flag outlives the dialog and the fixture. Without this reset the request made by
    // one test would still be set when another expects none.
    ~DlgSessionSyncTest() override { setRestartRequested(false); }

    // perPage is what the service hands out for one request, independent of the step of 50 by
    // which the worker advances its offset. Each requested offset is recorded in order.
    void serveSessions(int total, int perPage)
    {
        m_service.serveSessionPages(total, perPage, [this](int offset) { m_offsets.push_back(offset); });
    }
    // Returns without waiting for the worker, so callers either pump events until the dialog ends
    // or cancel it.
    static void start(CDlgSessionSync& dialog, const std::string& folder)
    {
        type(dialog, CDlgSessionSync::IDC_FOLDER, wxString::FromUTF8(folder));
        click(dialog, CDlgSessionSync::IDC_DOWNLOAD);
    }
    // rfind with position 0 matches only at the start of the name, so only entries beginning with
    // sess_ count. The iterator throws when the sessions folder is absent, so a result of 0 also
    // means that the folder was made.
    int rowsInTarget()
    {
        return static_cast<int>(
            std::count_if(fs::directory_iterator(m_target + "/sessions"), fs::directory_iterator(),
                          [](const fs::directory_entry& e) { return e.path().filename().string().rfind("sess_", 0) == 0; }));
    }

    testenv::FakeGuiServices m_gui;
    CString m_strOldWorkspace;
    std::string m_target;
    std::vector<int> m_offsets; // written under the service's lock, read after the worker ended
};
} // namespace

TEST_F(DlgSessionSyncTest, AllSessionsComeInPagesOfFiftyAndOkRestartsOnTheNewWorkspace)
{
    testenv::CScopedGuiServices gui(m_gui);
    serveSessions(120, 50);
    ModalScript script;
    std::vector<int> positions;
    bool downloadWasOff = false;
    script.drive("", [&](wxDialog& d) {
        auto& dialog = static_cast<CDlgSessionSync&>(d);
        start(dialog, m_target);
        // Read before any events are pumped, while the run cannot yet have ended the dialog.
        downloadWasOff = !dialog.FindWindow(CDlgSessionSync::IDC_DOWNLOAD)->IsEnabled();
        EXPECT_TRUE(pumpUntil([&] {
            // The condition doubles as a sampler: each poll notes the gauge before testing for the
            // end. The last sample is therefore taken in the poll that finds the dialog closed,
            // and should be 100.
            positions.push_back(control<wxGauge>(dialog, CDlgSessionSync::IDC_PROGRESS)->GetValue());
            return !dialog.IsModal();
        }, std::chrono::seconds(120)));
    });
    script.answer(testenv::langText(1078), wxID_OK);
    CDlgSessionSync dialog(nullptr, m_client, documentsDataFolder());
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(downloadWasOff);
    // 120 sessions in steps of 50 need three requests, the last of which brings 20.
    EXPECT_EQ(m_offsets, (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(dialog.job().done(), 120);
    EXPECT_EQ(rowsInTarget(), 120);
    // Asserted, because back() on an empty vector is undefined.
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 100);
    EXPECT_EQ(CRegistrySetting::g_GetWorkspaceLocation(), CString(plat::utf8ToWide(m_target)));
    EXPECT_TRUE(isRestartRequested());
    EXPECT_EQ(m_gui.quits(), 1);
    // Accepting the switch changed the stored location, so the one read by the constructor is put
    // back.
    CRegistrySetting::g_SetWorkspaceLocation(m_strOldWorkspace);
}

TEST_F(DlgSessionSyncTest, ShortPagesEndTheWorkerAsAFailureThatKeepsTheWorkspace)
{
    testenv::CScopedGuiServices gui(m_gui);
    serveSessions(120, 10);
    ModalScript script;
    script.drive("", [&](wxDialog& d) {
        auto& dialog = static_cast<CDlgSessionSync&>(d);
        start(dialog, m_target);
        EXPECT_TRUE(pumpUntil([&] { return !dialog.IsModal(); }, std::chrono::seconds(60)));
    });
    // 30 of the 120 counted arrived: a failure, not the offer to switch to the new workspace.
    script.answer(testenv::langText(2224), wxID_OK);
    CDlgSessionSync dialog(nullptr, m_client, documentsDataFolder());
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    // The limit is 120 / 50 + 2 = 4 requests in whole numbers. Offsets 0, 50 and 100 bring 10
    // sessions each, and 150 lies past the last session and brings none, which gives the 30
    // checked below.
    EXPECT_EQ(m_offsets, (std::vector<int>{0, 50, 100, 150})) << "at most total / 50 + 2 pages";
    EXPECT_EQ(dialog.job().done(), 30) << "the page after the last session is empty";
    EXPECT_EQ(CRegistrySetting::g_GetWorkspaceLocation(), m_strOldWorkspace);
    EXPECT_FALSE(isRestartRequested());
    EXPECT_EQ(m_gui.quits(), 0);
}

TEST_F(DlgSessionSyncTest, AnEmptyFolderStartsNothingAndClosingMidRunStopsTheWorker)
{
    serveSessions(120, 50);
    ModalScript script;
    script.drive("", [&](wxDialog& d) {
        auto& dialog = static_cast<CDlgSessionSync&>(d);
        // A refused start must leave the button enabled, since the same dialog is started again
        // below with a real folder.
        start(dialog, "");
        EXPECT_FALSE(dialog.job().started());
        EXPECT_TRUE(dialog.FindWindow(CDlgSessionSync::IDC_DOWNLOAD)->IsEnabled());

        // The service holds the first page until the window has asked the worker to stop.
        m_service.hold("GetUserSession");
        start(dialog, m_target);
        // The release needs its own thread: the click on Cancel waits for the worker, and the
        // worker waits for the held page, so a release placed after the click would never be
        // reached. Waiting for stopRequested() keeps the page from arriving before the stop.
        std::thread releaser([&] {
            while (!dialog.job().stopRequested())
                std::this_thread::yield();
            m_service.release();
        });
        click(dialog, CDlgSessionSync::IDC_CANCEL);
        // The thread uses the dialog and the service by reference and must end before this
        // callback does. Destroying a std::thread that is still joinable would terminate the
        // program.
        releaser.join();
        EXPECT_FALSE(dialog.job().started()) << "joined";
    });
    CDlgSessionSync dialog(nullptr, m_client, documentsDataFolder());
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    // The held page is let go only after the stop, so its sessions must be neither counted nor
    // stored.
    EXPECT_EQ(dialog.job().done(), 0);
    EXPECT_EQ(rowsInTarget(), 0);
}

// Return in the folder field ends the dialog as a standard dialog does; nothing is fetched.
TEST_F(DlgSessionSyncTest, ReturnInTheFolderEndsTheDialogWithoutADownload)
{
    // Sessions are on offer, so a download started by mistake would show in m_offsets.
    serveSessions(120, 50);
    ModalScript script;
    script.drive("", [&](wxDialog& d) {
        wxWindow* folder = d.FindWindow(CDlgSessionSync::IDC_FOLDER);
        type(d, CDlgSessionSync::IDC_FOLDER, wxString::FromUTF8(m_target));
        d.Raise();
        folder->SetFocus();
        // The simulated key goes to whichever window has the focus, so it is sent only once the
        // field really has it. A failed assertion leaves just this callback, not the test.
        ASSERT_TRUE(pumpUntil([folder] { return wxWindow::FindFocus() == folder; }));
        wxUIActionSimulator().Char(WXK_RETURN);
        EXPECT_TRUE(pumpUntil([&d] { return !d.IsModal(); })) << "Return left the dialog open";
    });
    CDlgSessionSync dialog(nullptr, m_client, documentsDataFolder());
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_FALSE(dialog.job().started());
    EXPECT_TRUE(m_offsets.empty());
}
