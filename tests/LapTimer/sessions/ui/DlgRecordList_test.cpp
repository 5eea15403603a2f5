// The record list panel and its grid on a real session list: columns and their layout, which
// session becomes current and what is sent, the search box, removing and uploading sessions, and
// the grid's cell and header actions.

#include "DlgRecordList.h"

#include "ColumnConfig.h"
#include "RacingEdit.h"
#include "RecordListGrid.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"

#include "BrowserUiFixture.h"
#include "support/DiskFullText.h"
#include "support/FullDiskVfs.h"
#include "support/ui/ModalScript.h"

#include "SessAnaInfo.h"
#include "WriteFailure.h"

#include <sqlite3.h>
#include <wx/button.h>
#include "LangString.h"
#include "support/ui/GridHeadings.h"

#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cerrno>
#include <filesystem>

using namespace sessionstest;

namespace
{
// Drives the record list panel over a session store that the tests fill with addRow, and checks
// what comes back in three places: the grid's rows, the stored rows and the notifications caught
// by the recorder. A test adds its sessions, builds the panel, loads the grid with reloadRecords
// or a tree click, and then calls the panel's or grid's handlers directly. Where the recorder is
// started matters: before the first load it also counts the selection that the load itself makes,
// after it just the later actions. Dialogs and services are answered by scripts and by functions
// set on the fake frame.
class RecordListTest : public BrowserUiTest
{
protected:
    void SetUp() override
    {
        BrowserUiTest::SetUp();
        // The sort state is static and outlives the panel, so a header click in one test would
        // order the rows of the next. -1 is the value a click on another header also leaves.
        CRecordListGrid::uploadSortState() = -1;
        // The version and the column layouts are stored settings. They are emptied before a panel
        // exists, so a test sees the first-start columns unless it stores its own layout before
        // makePanel.
        CRegistrySetting::g_SetAppVer(L"");
        for (int g = 0; g < kLayoutGroupCount; ++g)
            CGridLayouts::storeOrderAndWidths(g, L"", L"");
    }

    CDlgRecordList* makePanel() { return show(new CDlgRecordList(m_pHost, m_frame)); }

    // Shows the group of list kind `kind` as a tree click does.
    void showGroup(int kind, const wchar_t* markName = L"", bool marked = false)
    {
        // The selection is a local passed by address, and callers read the grid as soon as this
        // returns, so listeners have to handle the broadcast before it comes back.
        TreeSelection_S sel;
        sel.listKind = kind;
        sel.marked = marked;
        sel.markName = markName;
        broadcast(NOTIFY_TREE_NODE_SELECTED, &sel);
    }

    // Reads the labels from left to right, so one comparison checks the headings and the column
    // order together.
    static std::vector<wxString> headers(CRecordListGrid* g)
    {
        std::vector<wxString> out;
        for (int c = 0; c < g->GetNumberCols(); ++c)
            out.push_back(g->GetColLabelValue(c));
        return out;
    }
    // Takes the ids from the grid's row records instead of its cells, so a check of the row order
    // depends on neither the visible columns nor their texts.
    static std::vector<int> rowIds(CRecordListGrid* g)
    {
        std::vector<int> out;
        for (const auto& r : g->rows())
            out.push_back(r.session.id);
        return out;
    }
    static void setLapGearVersion(int sessId, int version)
    {
        CSessAnaDb ana(sessId, 0);
        // The UPDATE below changes an existing row and inserts none, so the tables and a default
        // info record have to be written first. The version is then replaced over a second, plain
        // SQLite connection to the same file.
        ana.createTables();
        SessAnaInfo_S info;
        ana.writeInfo(info);
        sqlite3* db = nullptr;
        sqlite3_open(narrow(ana.getPath()).c_str(), &db);
        sqlite3_exec(
            db, ("UPDATE info SET value='" + std::to_string(version) + "' WHERE name='LapGearVer';").c_str(),
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // A column's position depends on the stored layout, so the header is looked up by its column
    // type.
    static void clickHeader(CRecordListGrid* g, int type) { g->onHeaderClick(g->columnOfType(type)); }
};
} // namespace

TEST_F(RecordListTest, TheFirstStartCircuitListHasTheKnownColumns)
{
    addRow(RACE_SPRINT);
    CDlgRecordList* p = makePanel();
    p->reloadRecords();
    EXPECT_EQ(headers(p->grid()),
              (std::vector<wxString>{"", "Racer", "Date", "Fastest Lap", "Max Speed (km/h)", "Field Name",
                                     "Total Time", "Note", "Type", "Upload", "PMJ Account"}));
    EXPECT_EQ(p->grid()->GetColSize(0), p->grid()->rowHeight())
        << "the mark column is as wide as a row is high";
    // SetUp stored an empty order for this group and its list was not shown here, yet its order
    // reads back as the default one.
    EXPECT_EQ(CGridLayouts::storedOrder(kGroupDrag), defaultColumnOrder(kGroupDrag));
}

// Every heading shows whole in its column, in every language's own words; a heading shorter than
// its column leaves the column as wide as it was.
TEST_F(RecordListTest, EveryHeadingFitsItsColumnInEachLanguage)
{
    // The language outlives the test, and a failing ASSERT returns from the middle of the loop.
    // The destructor puts English back on that path too.
    struct Restore
    {
        ~Restore() { setLangStringLanguage(kLangEnglishUS); }
    } restore;
    addRow(RACE_SPRINT);
    addRow(RACE_DRAG);
    CDlgRecordList* p = makePanel();
    for (WORD language : {kLangEnglishUS, WORD(1031), WORD(1041), WORD(1036)})
    {
        setLangStringLanguage(language);
        // List 0 shows the sprint row and list 5 the drag row, so neither grid is empty when its
        // columns are measured.
        for (int kind : {0, 5})
        {
            showGroup(kind);
            p->reloadRecords();
            CRecordListGrid* g = p->grid();
            // A grid without columns would have no cut headings either and would pass the next
            // check for nothing.
            ASSERT_GT(g->GetNumberCols(), 5);
            EXPECT_EQ(testenv::cutHeadings(*g), std::vector<std::string>()) << language << " list " << kind;
            EXPECT_EQ(g->GetColSize(0), g->rowHeight()) << "the mark column keeps its width";
        }
    }
}

// A list narrower than its columns: they share its width, the widest texts (Note, Field Name)
// narrowed first, every heading and value whole; the stored widths stay the wanted ones, and a
// wider list gives the columns their widths back.
TEST_F(RecordListTest, ColumnsShareANarrowListAndKeepTheirStoredWidths)
{
    addRow(RACE_SPRINT);
    CDlgRecordList* p = makePanel();
    p->reloadRecords();
    CRecordListGrid* g = p->grid();
    // Note and Field Name are left out, since they are the ones that give up width. The columns
    // are found by type because the layout decides their positions.
    const std::vector<int> values = {g->columnOfType(kColDate), g->columnOfType(kColFastestLap),
                                     g->columnOfType(kColMaxSpeed), g->columnOfType(kColTotalTime),
                                     g->columnOfType(kColType)};
    const auto fits = [&] { return testenv::columnsPastTheEdge(*g).empty(); };
    // The columns may be fitted during later events, so the test pumps until they are. The message
    // is evaluated on failure alone, when the vector has an entry; front() on an empty one would
    // be undefined.
    EXPECT_TRUE(testenv::pumpUntil(fits)) << testenv::columnsPastTheEdge(*g).front();
    EXPECT_EQ(testenv::cutHeadings(*g), std::vector<std::string>());
    EXPECT_EQ(testenv::cutValues(*g, values), std::vector<std::string>());
    // 400 and 320 are the wanted widths of these two columns, the same numbers they return to in
    // the wide list below.
    EXPECT_LT(g->GetColSize(g->columnOfType(kColNote)), 400);
    EXPECT_LT(g->GetColSize(g->columnOfType(kColFieldName)), 320);
    EXPECT_EQ(g->GetColSize(0), g->rowHeight());

    // Saving while the columns are squeezed is the risky moment: storing the widths on screen
    // would make the narrowing permanent.
    g->saveColumnWidths(true);
    // The expected text is the default widths with the first one replaced by the row height.
    // Mid(3) drops two digits and a comma: with a row height of 27, "24,130," would become
    // "27,130,".
    const CString wanted = CString(wxString::Format("%d,", g->rowHeight()).wc_str()) +
                           CString(defaultColumnWidths(kGroupCircuit)).Mid(3);
    EXPECT_EQ(CGridLayouts::storedWidths(kGroupCircuit), wanted);

    // The host is made wide enough for all wanted widths at once, so Note gets its 400 back with
    // no reload.
    m_pHost->SetSize(wxSize(1900, 700));
    EXPECT_TRUE(testenv::pumpUntil([&] { return g->GetColSize(g->columnOfType(kColNote)) == 400; }));
    EXPECT_EQ(g->GetColSize(g->columnOfType(kColFieldName)), 320);
    EXPECT_TRUE(fits());
}

TEST_F(RecordListTest, TheLastRowBecomesCurrentOnceAndAnEmptyListClearsIt)
{
    const int a = addRow(RACE_SPRINT, L"Ann", 100);
    const int b = addRow(RACE_SPRINT, L"Bo", 200);
    // Both analyses carry the engine version that counts as current, so selecting a session starts
    // no new analysis and the reanalysed list stays empty.
    setLapGearVersion(a, 1693288270);
    setLapGearVersion(b, 1693288270);
    CDlgRecordList* p = makePanel();
    // Recording starts before the first load, because the selection that this load makes is what
    // gets counted.
    NotifyRecorder& r = record();
    p->reloadRecords();
    // Sorted by date, newest first: the last row is the older session.
    EXPECT_EQ(rowIds(p->grid()), (std::vector<int>{b, a}));
    auto sent = r.of(NOTIFY_SESSION_SELECTED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sessionId, a);
    EXPECT_EQ(sessions()->getCurSession()->id, a);
    EXPECT_EQ(p->racerEdit()->GetValue(), "Ann");
    EXPECT_TRUE(m_frame.reanalysed.empty());
    EXPECT_EQ(m_frame.compareRebuilds, 1);

    p->reloadRecords();
    EXPECT_EQ(r.count(NOTIFY_SESSION_SELECTED), 1u) << "the current session's row is still there";

    r.clear();
    showGroup(5); // no drag sessions
    // An empty list still sends one selection, with session id 0, so listeners drop the old
    // session instead of keeping it on display.
    sent = r.of(NOTIFY_SESSION_SELECTED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sessionId, 0);
    EXPECT_EQ(sessions()->getCurSession(), nullptr);
    EXPECT_EQ(p->racerEdit()->GetValue(), "");
}

TEST_F(RecordListTest, AnAnalysisOfAnOlderEngineIsRedoneBeforeTheSessionIsSelected)
{
    const int old = addRow(RACE_SPRINT, L"Ann", 100);
    const int fresh = addRow(RACE_SPRINT, L"Bo", 200);
    // The two versions lie on either side of the limit: 1693288269 is one too old and gets redone,
    // 1693288270 is left alone.
    setLapGearVersion(old, 1693288269);
    setLapGearVersion(fresh, 1693288270);
    CDlgRecordList* p = makePanel();
    p->reloadRecords(); // makes `old` (the last row) current
    EXPECT_EQ(m_frame.reanalysed, std::vector<int>{old});
    // Row 0 is the newer session, and column 1 is an ordinary cell, so the click selects and does
    // not toggle a mark.
    p->grid()->onRowLeftClick(0, 1);
    EXPECT_EQ(sessions()->getCurSession()->id, fresh);
    EXPECT_EQ(m_frame.reanalysed, std::vector<int>{old}) << "1693288270 is current";
    // The recorder starts after the first click, so the count of 0 covers just the repeated one.
    NotifyRecorder& r = record();
    p->grid()->onRowLeftClick(0, 1);
    EXPECT_EQ(r.count(NOTIFY_SESSION_SELECTED), 0u) << "the current session's row again";
}

// The list by keys as a user types them: the arrows move a visible row selection, Return and
// space make the selected row's session the current one as a click does. (Tab out of the list:
// the SessionListKeys path.)
TEST_F(RecordListTest, ArrowsSelectAndReturnChooses)
{
    const int a = addRow(RACE_SPRINT, L"Ann", 100);
    const int b = addRow(RACE_SPRINT, L"Bo", 200);
    const int c = addRow(RACE_SPRINT, L"Cy", 300);
    // With current versions on all three, choosing a row does not bring an analysis into the test.
    for (int id : {a, b, c})
        setLapGearVersion(id, 1693288270);
    CDlgRecordList* p = makePanel();
    p->reloadRecords(); // newest first: c, b, a; a (the last row) current
    CRecordListGrid* g = p->grid();
    ASSERT_EQ(rowIds(g), (std::vector<int>{c, b, a}));
    NotifyRecorder& r = record();
    // Simulated keys go to whichever window has the focus, so the window is raised and the test
    // waits for the focus. It may land on a child window of the grid, which inList accepts as
    // well.
    p->GetParent()->Raise();
    g->SetFocus();
    auto inList = [g] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == g || g->IsDescendant(focus));
    };
    ASSERT_TRUE(testenv::pumpUntil(inList));
    wxUIActionSimulator keys;
    // The key arrives as an event, so the loop has to run for a moment before the result can be
    // checked.
    auto press = [&keys](int key) {
        keys.Char(key);
        testenv::pumpFor(std::chrono::milliseconds(50));
    };

    press(WXK_UP);
    // wxArrayInt(1, 1) is one entry with the value 1, so row 1 alone is selected. The cursor
    // starts on row 2, the current session's row. The next Up reaches row 0, written wxArrayInt(1,
    // 0), and a third has nowhere to go.
    EXPECT_EQ(g->GetSelectedRows(), wxArrayInt(1, 1)) << "the row above is selected, and only it";
    EXPECT_EQ(sessions()->getCurSession()->id, a) << "an arrow alone chooses nothing";
    press(WXK_UP);
    press(WXK_UP); // stays on the first row
    EXPECT_EQ(g->GetSelectedRows(), wxArrayInt(1, 0));
    EXPECT_EQ(r.count(NOTIFY_SESSION_SELECTED), 0u);

    press(WXK_RETURN);
    EXPECT_EQ(sessions()->getCurSession()->id, c);
    const auto sent = r.of(NOTIFY_SESSION_SELECTED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sessionId, c);
    EXPECT_EQ(p->racerEdit()->GetValue(), "Cy");
    EXPECT_EQ(g->GetSelectedRows(), wxArrayInt(1, 0)) << "the chosen row stays selected";

    // Down moves from row 0 to row 1, which is b, and space then chooses it. That is the second
    // selection sent since recording began.
    press(WXK_DOWN);
    press(WXK_SPACE);
    EXPECT_EQ(sessions()->getCurSession()->id, b);
    EXPECT_EQ(r.count(NOTIFY_SESSION_SELECTED), 2u);
}

TEST_F(RecordListTest, QueuedSessionsShowRedCalculating)
{
    const int id = addRow(RACE_SPRINT);
    // Queued before the load, because the cells get their text and colour when the rows are built.
    m_frame.queued = {id};
    CDlgRecordList* p = makePanel();
    p->reloadRecords();
    CRecordListGrid* g = p->grid();
    const int col = g->columnOfType(kColFastestLap);
    EXPECT_EQ(g->GetCellValue(0, col), "Calculating...");
    EXPECT_EQ(g->GetCellTextColour(0, col), wxColour(255, 0, 0));
    EXPECT_EQ(g->GetCellValue(0, g->columnOfType(kColMaxSpeed)), "Calculating...");
    // The date does not depend on the analysis, so it keeps the ordinary white while the lap time
    // is red.
    EXPECT_EQ(g->GetCellTextColour(0, g->columnOfType(kColDate)), *wxWHITE);
    EXPECT_EQ(g->GetCellBackgroundColour(0, col), *wxBLACK);
}

TEST_F(RecordListTest, TheSearchRebuildsOnceForANewTextAndATreeClickEmptiesIt)
{
    addRow(RACE_SPRINT, L"abby");
    addRow(RACE_SPRINT, L"bob");
    CDlgRecordList* p = makePanel();
    p->reloadRecords();
    CRecordListGrid* g = p->grid();
    // The panel has already rebuilt the grid while loading, so the checks compare with this count
    // and not with a fixed number.
    const int before = g->rebuildCount();
    // ChangeValue sends no text event, so the new text reaches the grid through the timer handler
    // called next. "ab" matches abby and not bob, which leaves one row.
    p->searchEdit()->ChangeValue("ab");
    p->OnTimer();
    EXPECT_EQ(g->rebuildCount(), before + 1);
    EXPECT_EQ(g->searchText(), L"ab");
    EXPECT_EQ(g->rows().size(), 1u);
    p->OnTimer();
    EXPECT_EQ(g->rebuildCount(), before + 1) << "unchanged text";
    // The panel's own timer applies it as well.
    p->searchEdit()->ChangeValue("bob");
    EXPECT_TRUE(testenv::pumpUntil([g] { return g->searchText() == L"bob"; }));

    showGroup(0);
    EXPECT_EQ(p->searchEdit()->GetValue(), "");
    // The edit is empty at once, but the grid may take over the empty text on a later timer tick,
    // so this waits before counting the rows.
    EXPECT_TRUE(testenv::pumpUntil([g] { return g->searchText().IsEmpty(); }));
    EXPECT_EQ(g->rows().size(), 2u);
}

TEST_F(RecordListTest, RemovingARoadbookSessionSendsOne322AndOne313)
{
    const int rally = addRow(RACE_RALLY);
    // One roadbook entry belongs to the session, so the removal has to clear a second store
    // besides the session list.
    Roadbook_S rb{};
    rb.sessId = rally;
    ASSERT_TRUE(CRoadbookDb::getInstance()->insertRoadbook(&rb, 1));
    CDlgRecordList* p = makePanel();
    showGroup(7);
    ASSERT_EQ(p->grid()->rows().size(), 1u);
    NotifyRecorder& r = record();
    {
        // The question is modal and blocks the call below until it is answered, so the answer has
        // to be queued first and the script has to live through the call.
        testenv::ModalScript script;
        script.answer("Are you sure to delete this session?", wxID_YES);
        p->OnBnClickedBtnRemoveSession();
    }
    EXPECT_EQ(CRoadbookDb::getInstance()->countRoadbookOfSession(rally), 0);
    EXPECT_EQ(countSessions(), 0);
    // Two stores change, but listeners hear each notification once.
    EXPECT_EQ(r.count(NOTIFY_SESSION_LIST_CHANGED), 1u);
    EXPECT_EQ(r.count(NOTIFY_SESSIONS_REMOVED), 1u);
    EXPECT_TRUE(p->grid()->rows().empty()) << "the grid rebuilt on 322";
}

// Every write of the list refused as a disk without a free block refuses it: the removal says
// the disk is full, not an input/output error, and the session stays listed.
TEST_F(RecordListTest, RemovingOnAFullDiskSaysTheDiskIsFull)
{
    const int a = addRow(RACE_SPRINT);
    CDlgRecordList* p = makePanel();
    p->reloadRecords();
    ASSERT_EQ(rowIds(p->grid()), std::vector<int>{a});
    // The expected text is built before the disk is made full, so nothing done for it can be
    // refused.
    const CString said = testenv::diskFullText(2456);
    {
        testenv::ModalScript script;
        script.answer("Are you sure to delete this session?", wxID_YES);
        script.answer(wxString(said.str()), wxID_OK);
        // Created after the panel has loaded, so reading the list is not affected, and gone at the
        // end of the block, before countSessions reads the store again.
        testenv::FullDiskVfs full(sessionsDir());
        p->OnBnClickedBtnRemoveSession();
        // Nothing pending means both boxes came up: the question and then the disk-full message.
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(countSessions(), 1);
}

TEST_F(RecordListTest, RacerAndNoteEditsWriteTheStoreButProgramTextDoesNot)
{
    const int id = addRow(RACE_SPRINT, L"");
    CDlgRecordList* p = makePanel();
    // Recording starts before the load, so an edit notification caused by the panel filling its
    // own fields would be counted.
    NotifyRecorder& r = record();
    p->reloadRecords();
    EXPECT_EQ(p->racerEdit()->GetValue(), "--");
    EXPECT_EQ(p->noteEdit()->GetValue(), "Please edit the note of this track here...");
    EXPECT_EQ(row(id).driver, L"") << "the shown \"--\" is not written";
    EXPECT_EQ(r.count(kNotifyDriverEdited), 0u);

    // SetValue sends the text event that typing sends, unlike ChangeValue, and so runs the handler
    // that writes to the store.
    p->racerEdit()->SetValue("Cy"); // as typed
    EXPECT_EQ(row(id).driver, L"Cy");
    EXPECT_EQ(r.count(kNotifyDriverEdited), 1u);
    CRecordListGrid* g = p->grid();
    // The cell shows the new name without a reload, so the edit handler updates the row in place.
    EXPECT_EQ(g->GetCellValue(0, g->columnOfType(kColRacer)), "Cy");
    // Entering the field removes the prompt text. Otherwise typed words would join the prompt and
    // be stored with it as the note.
    p->OnEnSetfocusEditNote();
    EXPECT_EQ(p->noteEdit()->GetValue(), "");
    p->noteEdit()->SetValue("wet");
    EXPECT_EQ(row(id).desc, L"wet");
    EXPECT_EQ(g->GetCellValue(0, g->columnOfType(kColNote)), "wet");
}

TEST_F(RecordListTest, UploadStaysDisabledWithoutTheWebUpload)
{
    SessList_S s;
    s.raceType = RACE_SPRINT;
    s.mapId = 3;
    s.laps = 3;
    s.startTime = 100;
    CSessDb(sessions()->insertSession(s), L"");
    // A user as the upload needs one, but no upload installed: the button could only do nothing.
    BrowserWebUser_S user;
    user.uid = 44;
    user.hasToken = true;
    // The function returns a copy of the local user at each call, so the user has to outlive the
    // panel's calls.
    m_frame.browser.lastUser = [&user] { return user; };
    CDlgRecordList* p = makePanel();
    // Checked before any session is loaded, then again with a session loaded and the button
    // explicitly updated.
    EXPECT_FALSE(p->uploadButton()->IsEnabled());
    p->reloadRecords();
    p->updateUploadButton();
    EXPECT_FALSE(p->uploadButton()->IsEnabled());
}

TEST_F(RecordListTest, UploadThroughThePanel)
{
    SessList_S s;
    s.raceType = RACE_SPRINT;
    s.mapId = 3;
    s.laps = 3;
    s.bestLapNo = 2;
    s.startTime = 100;
    const int id = sessions()->insertSession(s);
    CSessDb(id, L"");
    BrowserWebUser_S user;
    user.uid = 44;
    user.name = L"ann_web";
    user.hasToken = true;
    BrowserServices_S& web = m_frame.browser;
    web.webClientPresent = [] { return true; };
    web.userLoginEnabled = [] { return true; };
    // The user is captured by reference and copied at each call, so changing its uid further down
    // is enough to act as another user.
    web.lastUser = [&user] { return user; };
    int http = 200;
    // Stands in for the server: status 200 gives the session the id 77, any other status gives -1.
    // http is captured by reference so that the last part can make the same upload fail.
    web.uploadSession = [&http](const SessList_S&, int& answer, int& status) {
        answer = 1;
        status = http;
        return http == 200 ? 77 : -1;
    };
    CDlgRecordList* p = makePanel();
    p->reloadRecords();
    // The Upload cell holds a number as text: 860 before the upload and 859 once this user has
    // uploaded the session.
    EXPECT_EQ(p->grid()->GetCellValue(0, p->grid()->columnOfType(kColUpload)), "860");
    EXPECT_TRUE(p->uploadButton()->IsEnabled());
    NotifyRecorder& r = record();
    {
        testenv::ModalScript script;
        script.answer("The uploaded session", wxID_OK).answer("Upload success", wxID_OK);
        p->OnBnClickedBtnUploadSession();
    }
    EXPECT_EQ(row(id).gid, 77);
    EXPECT_EQ(row(id).userName, L"ann_web");
    EXPECT_EQ(r.count(NOTIFY_SESSION_LIST_CHANGED), 1u);
    // The analysis file made for the upload must not be left behind once the upload is done.
    EXPECT_FALSE(std::filesystem::exists(narrow(FakeBrowserFrame::uploadAnalysisPathOf(id))));
    EXPECT_EQ(p->grid()->GetCellValue(0, p->grid()->columnOfType(kColUpload)), "859");
    EXPECT_FALSE(p->uploadButton()->IsEnabled()) << "uploaded by this user";

    // Clicking the row's Upload cell still runs the command, which skips the session quietly.
    r.clear();
    {
        // No answer is queued, because the skipped upload is expected to open no dialog.
        testenv::ModalScript none;
        p->grid()->onRowLeftClick(0, p->grid()->columnOfType(kColUpload));
    }
    EXPECT_EQ(r.count(NOTIFY_SESSION_LIST_CHANGED), 0u);

    // The session was uploaded by user 44, so for user 45 it can be uploaded again and the command
    // gets as far as the server, which now answers 413.
    user.uid = 45;
    http = 413;
    {
        testenv::ModalScript script;
        script.answer("The uploaded session", wxID_OK).answer("(http err = 413)", wxID_OK);
        p->OnBnClickedBtnUploadSession();
    }
    // The failed upload returned -1, which must not overwrite the id from the first one.
    EXPECT_EQ(row(id).gid, 77);
}

TEST_F(RecordListTest, TheUploadHeaderTogglesItsSortAndAnotherHeaderResetsIt)
{
    // The last two arguments are the start time and the upload id. By date, newest first, the ids
    // read 0, 7, 3, which differs from both upload orders, so a click that did nothing would show.
    const int g0 = addRow(RACE_SPRINT, L"a", 300, 0);
    const int g7 = addRow(RACE_SPRINT, L"b", 200, 7);
    const int g3 = addRow(RACE_SPRINT, L"c", 100, 3);
    CDlgRecordList* p = makePanel();
    p->reloadRecords();
    CRecordListGrid* g = p->grid();
    // The first click moves the state from -1 to 1 and puts the highest upload id first: 7, 3, 0.
    // The second click reverses that and the third brings it back.
    clickHeader(g, kColUpload);
    EXPECT_EQ(CRecordListGrid::uploadSortState(), 1);
    EXPECT_EQ(rowIds(g), (std::vector<int>{g7, g3, g0}));
    clickHeader(g, kColUpload);
    EXPECT_EQ(rowIds(g), (std::vector<int>{g0, g3, g7}));
    clickHeader(g, kColUpload);
    EXPECT_EQ(rowIds(g), (std::vector<int>{g7, g3, g0}));
    clickHeader(g, kColRacer);
    EXPECT_EQ(CRecordListGrid::uploadSortState(), -1);
    p->reloadRecords();
    EXPECT_EQ(rowIds(g), (std::vector<int>{g0, g7, g3})) << "the Racer sort the header click chose";
}

TEST_F(RecordListTest, DragToCategoryOneOpensTheTrackDialogAndCancelLeavesItUnanalysed)
{
    const int id = addRow(RACE_DRAG);
    std::vector<bool> trackDialogs; // each one's forced flag
    // The comma expression records the flag and then returns false, which is how the dialog
    // reports a cancel.
    m_frame.browser.selectTrack = [&trackDialogs](browserFrame_V&, int, bool forced) {
        return trackDialogs.push_back(forced), false;
    };
    CDlgRecordList* p = makePanel();
    showGroup(5);
    const size_t analysed = m_frame.reanalysed.size(); // selecting it analysed it once
    NotifyRecorder& r = record();
    p->grid()->changeRaceType(0, RACE_QUALIFY); // category 1
    // The new type is stored although the track dialog was cancelled; what the cancel prevents is
    // the analysis.
    EXPECT_EQ(row(id).raceType, RACE_QUALIFY);
    EXPECT_EQ(trackDialogs, std::vector<bool>{true}) << "the user must choose a track";
    EXPECT_EQ(m_frame.reanalysed.size(), analysed);
    EXPECT_EQ(r.count(NOTIFY_SESSIONS_REMOVED), 1u);
    EXPECT_TRUE(p->grid()->rows().empty()) << "the drag list no longer holds it";

    // Roadbook to data log: no track dialog.
    const int rally = addRow(RACE_RALLY);
    // List 7 holds just the rally session, so row 0 is that one.
    showGroup(7);
    p->grid()->changeRaceType(0, RACE_DATALOG);
    EXPECT_EQ(row(rally).raceType, RACE_DATALOG);
    EXPECT_EQ(trackDialogs.size(), 1u);
}

TEST_F(RecordListTest, CircuitToDragCancelledRestoresTheCellAndWithConditionsStoresThem)
{
    const int id = addRow(RACE_SPRINT);
    std::vector<DragCondition_S> offered;
    bool ok = false;
    // ok and offered are captured by reference, so one function plays both the cancel and the
    // later acceptance. On a cancel the caller's conditions stay untouched.
    m_frame.browser.chooseDragConditions = [&](std::vector<DragCondition_S>& c) {
        if (!ok)
            return false;
        c = offered;
        return true;
    };
    CDlgRecordList* p = makePanel();
    p->reloadRecords();
    m_frame.reanalysed.clear(); // the selection's own analysis
    CRecordListGrid* g = p->grid();
    const int col = g->columnOfType(kColType);
    ASSERT_EQ(g->GetCellValue(0, col), "Category 2");
    // The cell editor has already put the new text into the cell when changeRaceType runs, so a
    // cancel has to write the old text back.
    g->GetTable()->SetValue(0, col, "Drag Racing"); // the combo's choice
    g->changeRaceType(0, RACE_DRAG);
    EXPECT_EQ(g->GetCellValue(0, col), "Category 2");
    EXPECT_EQ(row(id).raceType, RACE_SPRINT);

    ok = true;
    DragCondition_S c{};
    c.type = 1;
    c.unit = 0;
    std::snprintf(c.name, sizeof c.name, "400 m");
    c.v1 = 400;
    offered = {c};
    // An accepted condition lands in three places, checked in turn: the session's row, the shared
    // condition list and the session's own analysis file.
    g->changeRaceType(0, RACE_DRAG);
    EXPECT_EQ(row(id).raceType, RACE_DRAG);
    EXPECT_EQ(row(id).dragType, 0);
    EXPECT_EQ(row(id).sName, L"400 m");
    EXPECT_TRUE(CConditionDb::getInstance()->existsConditionName(L"400 m"));
    CSessAnaDb ana(id, 0);
    DragCondition_S stored{};
    ASSERT_EQ(ana.queryConditions(&stored, 1), 1);
    EXPECT_STREQ(stored.name, "400 m");
    // The list was cleared after the first selection, so this shows one analysis for the accepted
    // change and none for the cancelled one.
    EXPECT_EQ(m_frame.reanalysed, std::vector<int>{id});
}

TEST_F(RecordListTest, ClicksDoubleClicksAndMarks)
{
    const int a = addRow(RACE_SPRINT, L"Ann", 100);
    const int log = addRow(RACE_DATALOG, L"Bo", 200);
    CDlgRecordList* p = makePanel();
    p->reloadRecords();
    CRecordListGrid* g = p->grid();
    NotifyRecorder& r = record();

    // Two rows selected: nothing changes.
    const int current = sessions()->getCurSession()->id;
    // The older session becomes the last row, but the current session is still listed and so stays
    // current after the reload.
    addRow(RACE_SPRINT, L"Cy", 50);
    p->reloadRecords();
    g->SelectRow(0);
    // true adds row 1 to the selection instead of replacing row 0, which gives the two selected
    // rows this case needs.
    g->SelectRow(1, true);
    g->onRowLeftClick(0, 1);
    EXPECT_EQ(sessions()->getCurSession()->id, current);
    EXPECT_EQ(r.count(NOTIFY_SESSION_SELECTED), 0u);
    g->ClearSelection();

    g->onRowDoubleClick(0);
    // List 6 shows the data log. A double click asks for page 0 on a circuit session and for page
    // 2 here, and it also makes the session current.
    showGroup(6);
    g->onRowDoubleClick(0);
    auto pages = r.of(NOTIFY_SESSION_PAGE_TOGGLE);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].page, 0);
    EXPECT_EQ(pages[1].page, 2);
    EXPECT_EQ(sessions()->getCurSession()->id, log);

    // The mark cell: a name asked for an unmarked session, a marked one unmarked at once.
    showGroup(0);
    r.clear();
    int asked = 0;
    // Counts its calls, so the second click can be shown to unmark without asking for a name
    // again.
    m_frame.browser.askMarkName = [&asked](int, CString& name) {
        ++asked;
        name = L"Best";
        return true;
    };
    const int row0 = g->rows()[0].session.id;
    g->onRowLeftClick(0, g->columnOfType(kColMark));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(row(row0).mark, 1);
    EXPECT_EQ(row(row0).markName, L"Best");
    // The mark cell holds a number as text, 735 for a marked session and 736 for an unmarked one.
    EXPECT_EQ(g->GetCellValue(0, g->columnOfType(kColMark)), "735");
    g->onRowLeftClick(0, g->columnOfType(kColMark));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(row(row0).mark, 0);
    EXPECT_EQ(g->GetCellValue(0, g->columnOfType(kColMark)), "736");
    auto marks = r.of(NOTIFY_SESSION_MARK_CHANGED);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].sender, -1);
    (void)a;
}

TEST_F(RecordListTest, TheColumnChooserAddsAColumnAndTheGridRebuildsFromTheStore)
{
    // Order and widths are parallel lists with a comma after each entry: column types 0, 11 and 4
    // are the mark, Racer and Date. They are stored before makePanel, since the grid takes its
    // columns from the store.
    CGridLayouts::storeOrderAndWidths(kGroupCircuit, L"0,11,4,", L"24,130,140,");
    CRegistrySetting::g_SetAppVer(L"3.99.830");
    addRow(RACE_SPRINT);
    CDlgRecordList* p = makePanel();
    p->reloadRecords();
    CRecordListGrid* g = p->grid();
    EXPECT_EQ(headers(g), (std::vector<wxString>{"", "Racer", "Date"}));
    // Takes the place of the on-screen menu, which would wait for a user; the returned number is
    // the choice made in it.
    g->popupMenu = [](wxMenu& menu, const wxPoint&) {
        EXPECT_EQ(menu.GetMenuItemCount(), 1u);
        EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabelText(), "Edit Item Info");
        return 1;
    };
    testenv::ModalScript script;
    script.interact("Edit Item Info", [](wxDialog& d) {
        auto& dlg = static_cast<CColumnConfig&>(d);
        // A failing ASSERT leaves just this function, not the whole test. Rows 0 to 2 are the
        // columns already shown, so row 3 is the first hidden one, with an empty cell in column 0.
        ASSERT_EQ(dlg.list()->GetNumberRows(), 11);
        EXPECT_EQ(dlg.list()->GetCellValue(3, 1), "PMJ Account");
        EXPECT_EQ(dlg.list()->GetCellValue(3, 0), "");
        dlg.setShown(3, true);
        dlg.onOk();
    });
    g->onHeaderRightClick(wxPoint(5, 5));
    // The chosen column, type 1, goes to the end with a width of 130. The stored 24 for the mark
    // column is replaced by the row height.
    EXPECT_EQ(CGridLayouts::storedOrder(kGroupCircuit), L"0,11,4,1,");
    EXPECT_EQ(CGridLayouts::storedWidths(kGroupCircuit),
              wxString::Format("%d,130,140,130,", g->rowHeight()).wc_str());
    EXPECT_EQ(headers(g), (std::vector<wxString>{"", "Racer", "Date", "PMJ Account"}));
}
