// The roadbook name dialog behind the frame's command, and the export of the printable page
// down to the browser that shows it.

#include "DlgRoadbooName.h"
#include "RoadbookExport.h"

#include "RegistrySetting.h"
#include "RoadbookDb.h"
#include "SessPackageFormat.h"
#include "WriteFailure.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"
#include "support/FakeGuiServices.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace
{
// Counts session list notifications for as long as it lives. The registry holds its address, so an
// instance must stay where it was built, and the destructor unsubscribes before that address goes
// stale.
struct SessionListListener
{
    SessionListListener() { id = getAppNotifyRegistry().subscribe(&SessionListListener::onNotify, this); }
    ~SessionListListener() { getAppNotifyRegistry().unsubscribe(id); }
    // Static because the registry calls a plain function; the object comes back through the user
    // pointer handed to subscribe.
    static int onNotify(int, unsigned code, void*, void* user)
    {
        if (code == NOTIFY_SESSION_LIST_CHANGED)
            ++static_cast<SessionListListener*>(user)->count;
        return 0;
    }
    int id = 0;
    int count = 0;
};

class RoadbookNameDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_rally = plat::wideToUtf8(getRallyFolder().str());
        // The rally folder is not created afresh for each test. A name file left by an earlier
        // test would replace the sName the dialog is expected to show, and the folder one test
        // puts at that path would block saving.
        fs::remove_all(m_rally);
        fs::create_directories(m_rally);
        m_session.id = 4;
        m_session.raceType = RACE_RALLY;
        m_session.sName = L"20260101_101010_004";
    }
    // As the frame's command opens it (the user-path and frame tests walk the command itself).
    void openDialog()
    {
        // ShowModal returns only once the dialog is closed, so the script steps must be queued
        // before this helper is called. Each call builds a new dialog, which therefore has to load
        // the name again.
        CDlgRoadbooName dlg(&m_session, nullptr);
        dlg.ShowModal();
    }
    // Repeats the sName from SetUp as the file's stem; the two must be changed together.
    std::string nameFile() const { return m_rally + "/20260101_101010_004.txt"; }

    std::string m_rally;
    SessList_S m_session;
};

// Builds one roadbook row for session 6, the id RoadbookExportTest uses for its session. Only
// type, split distance and name vary; the position is the same for all rows.
Roadbook_S row(int type, double split, const wchar_t* name)
{
    Roadbook_S r;
    r.sessId = 6;
    r.beaconType = type;
    r.splitDist = split;
    r.sectorDist = 1;
    r.lat = 24;
    r.lon = 121;
    r.name = name;
    return r;
}
} // namespace

TEST_F(RoadbookNameDialogTest, OkSavesTheNameAndTellsTheSessionListOnce)
{
    SessionListListener listener;
    testenv::ModalScript script;
    script.interact("Field Name", [](wxDialog& dlg) {
        auto* name = dynamic_cast<wxTextCtrl*>(dlg.FindWindow(CDlgRoadbooName::kIdName));
        ASSERT_TRUE(name);
        EXPECT_EQ("20260101_101010_004", name->GetValue()); // no file yet: the sName
        name->SetValue("Stage 3");
        EXPECT_TRUE(testenv::pressButton(dlg, wxID_OK));
    });
    openDialog();
    EXPECT_EQ(0u, script.pending());
    // The file is a heading line, CRLF and the name, with no line end after the name.
    EXPECT_EQ("roadbook_name\r\nStage 3", testenv::readAll(nameFile()));
    EXPECT_EQ(1, listener.count);

    // Opened again it shows the saved name; Cancel leaves the file alone.
    script.interact("Field Name", [](wxDialog& dlg) {
        auto* name = dynamic_cast<wxTextCtrl*>(dlg.FindWindow(CDlgRoadbooName::kIdName));
        EXPECT_EQ("Stage 3", name->GetValue());
        name->SetValue("Other");
        EXPECT_TRUE(testenv::pressButton(dlg, wxID_CANCEL));
    });
    openDialog();
    EXPECT_EQ("roadbook_name\r\nStage 3", testenv::readAll(nameFile()));
    // The count is still the one from the first OK, so Cancel sent no notification.
    EXPECT_EQ(1, listener.count);
}

TEST_F(RoadbookNameDialogTest, UnsafeSessionNameClosesWithoutWritingOrTelling)
{
    SessionListListener listener;
    // The session name becomes part of the file path, so this one would resolve to escape.txt in
    // the rally folder's parent. That is why the parent is checked below as well as the rally
    // folder itself.
    m_session.sName = L"../escape";
    testenv::ModalScript script;
    script.interact("Field Name", [](wxDialog& dlg) {
        auto* name = dynamic_cast<wxTextCtrl*>(dlg.FindWindow(CDlgRoadbooName::kIdName));
        // The dialog still shows the name as it stands; the refusal comes only with OK.
        EXPECT_EQ("../escape", name->GetValue());
        EXPECT_TRUE(testenv::pressButton(dlg, wxID_OK));
    });
    openDialog();
    EXPECT_EQ(0u, script.pending());
    EXPECT_EQ(0, listener.count);
    EXPECT_TRUE(fs::is_empty(m_rally));
    EXPECT_FALSE(fs::exists(fs::path(m_rally).parent_path() / "escape.txt"));
}

// A name the file cannot take (a folder stands at its path): the user hears the file and the
// cause, the dialog closes, and nothing else is written or told.
TEST_F(RoadbookNameDialogTest, ANameThatCannotBeSavedIsSaidWithItsCause)
{
    SessionListListener listener;
    // Opening a directory for writing fails with EISDIR, the cause expected in the message below.
    // Unlike a permission bit, this also stops a privileged user.
    fs::create_directory(nameFile());
    testenv::ModalScript script;
    script.interact("Field Name", [](wxDialog& dlg) {
        auto* name = dynamic_cast<wxTextCtrl*>(dlg.FindWindow(CDlgRoadbooName::kIdName));
        name->SetValue("Stage 3");
        EXPECT_TRUE(testenv::pressButton(dlg, wxID_OK));
    });
    // The failure box comes up in response to OK in the name dialog, so its answer is queued after
    // that step.
    script.answer("", wxID_OK);
    openDialog();
    EXPECT_EQ(0u, script.pending());
    ASSERT_EQ(script.messages().size(), 1u);
    // The expected text is built with fileWriteFailureText, so the test pins the path and the
    // cause but not the wording.
    EXPECT_EQ(script.messages()[0].utf8_string(),
              plat::wideToUtf8(fileWriteFailureText(CString(plat::utf8ToWide(nameFile())), EISDIR).str()));
    EXPECT_EQ(0, listener.count);
    EXPECT_TRUE(fs::is_directory(nameFile()));
    // The blocking folder is still the only entry, so no temporary or partial file was left beside
    // it.
    EXPECT_EQ(testenv::namesIn(m_rally), std::vector<std::string>{"20260101_101010_004.txt"});
}

class RoadbookExportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("rbexp");
        fs::create_directories(m_workspace + "/sessions");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
        CRoadbookDb::getInstance()->reRoot(CString(plat::utf8ToWide(m_workspace)));
        m_session.id = 6;
        m_session.raceType = RACE_RALLY;
        m_session.sName = L"R6";
        // Six rows from Start to Finish with splits 0 to 5, enough for the page to need its second
        // data table. The browser test counts exactly these rows, so adding one here changes its
        // expected number.
        const std::vector<Roadbook_S> rows = {row(1, 0, L"Start"), row(3, 1, L"A"), row(3, 2, L"B"),
                                              row(3, 3, L"C"),     row(3, 4, L"D"), row(2, 5, L"Finish")};
        // A fatal failure in SetUp keeps the test body from running, so no test exports an empty
        // roadbook.
        ASSERT_TRUE(CRoadbookDb::getInstance()->insertRoadbook(rows.data(), 6));
    }

    // Plays the part of the save dialog: it notes the proposed name in m_proposed, answers with
    // the given path and returns true for "chosen". The lambda keeps its own copy of the path but
    // points at the fixture, so it must not outlive it.
    RoadbookPathChooser_F chooser(const std::string& path)
    {
        return [this, path](const CString& proposed, CString& out) {
            m_proposed = proposed;
            out = CString(plat::utf8ToWide(path));
            return true;
        };
    }

    std::string m_workspace;
    SessList_S m_session;
    CString m_proposed;
    testenv::FakeGuiServices m_gui;
};

TEST_F(RoadbookExportTest, WrittenPageIsOpenedAndLoadsInTheBrowser)
{
    // While this scope lives, messages and opened files go to m_gui, where the test can read them.
    testenv::CScopedGuiServices scope(m_gui);
    const std::string path = m_workspace + "/R6.html";
    ASSERT_TRUE(exportRoadbookHtml(&m_session, chooser(path)));
    // The proposal is the session name plus the extension, R6 giving R6.html, without a folder.
    EXPECT_EQ(L"R6.html", m_proposed.str());
    ASSERT_EQ(1u, m_gui.opened().size());
    EXPECT_EQ(plat::utf8ToWide(path), m_gui.opened()[0].str());

    // The page as a browser reads it: four top-level tables (two title and two data tables)
    // and six data rows.
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        GTEST_SKIP() << "no web view backend";
    // Allocated with new because a wxFrame is released through Destroy; the view is its child and
    // goes with it.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "page", wxDefaultPosition, wxSize(800, 600));
    wxWebView* view = wxWebView::New(frame, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    // The path has to be absolute, so that its leading slash completes the file URL.
    view->LoadURL("file://" + path);
    // The view's first document (its blank page) is complete at once: wait for the page's own.
    ASSERT_TRUE(testenv::pumpUntil(
        [view] {
            wxString state;
            // A script that cannot run yet returns false and simply counts as not ready, so
            // pumpUntil tries again until the 30 seconds are up.
            return view->RunScript("document.URL.indexOf('file:') == 0 && document.readyState == 'complete' "
                                   "? 'ready' : 'loading'",
                                   &state) &&
                   state == "ready";
        },
        30s));
    wxString tables, rows;
    // The child selector leaves out tables nested inside others, which would otherwise raise the
    // count.
    EXPECT_TRUE(view->RunScript("document.querySelectorAll('body > table').length", &tables));
    // Data rows are recognised by their height attribute alone, so a new row height in the
    // exported page must be followed here.
    EXPECT_TRUE(view->RunScript("document.querySelectorAll(\"tr[height='160']\").length", &rows));
    EXPECT_EQ("4", tables);
    EXPECT_EQ("6", rows);
    // Destroy on a top-level window only schedules the deletion; the short pump afterwards gives
    // the event loop time to carry it out before the test ends.
    frame->Destroy();
    testenv::pumpFor(50ms);
}

TEST_F(RoadbookExportTest, PageThatCannotBeWrittenIsReportedAndNotOpened)
{
    testenv::CScopedGuiServices scope(m_gui);
    // A folder already stands at the chosen path, so the chooser succeeds and only the write
    // fails.
    fs::create_directory(m_workspace + "/taken.html");
    EXPECT_FALSE(exportRoadbookHtml(&m_session, chooser(m_workspace + "/taken.html")));
    ASSERT_EQ(1u, m_gui.messages().size());
    EXPECT_NE(std::wstring::npos, m_gui.messages()[0].str().find(L"could not be written"));
    EXPECT_TRUE(m_gui.opened().empty());

    // Cancel and no session do nothing at all.
    EXPECT_FALSE(exportRoadbookHtml(&m_session, [](const CString&, CString&) { return false; }));
    bool asked = false;
    // The assignment both records the call and returns true, so the refusal cannot come from this
    // chooser; the missing session has to stop the export before a path is asked for.
    EXPECT_FALSE(exportRoadbookHtml(nullptr, [&asked](const CString&, CString&) { return asked = true; }));
    EXPECT_FALSE(asked);
    // The one message is still that of the failed write; neither the cancelled export nor the one
    // without a session added another.
    EXPECT_EQ(1u, m_gui.messages().size());
    EXPECT_TRUE(m_gui.opened().empty());
}
