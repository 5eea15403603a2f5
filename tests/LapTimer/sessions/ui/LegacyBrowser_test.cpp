// The tree panel and the record list while the frame's legacy conversion is still to run: both
// show the old sport documents of a real sport project instead of the session store.

#include "DlgLapTimerControl.h"
#include "DlgRecordList.h"
#include "RacingEdit.h"
#include "RecordListGrid.h"

#include "BrowserUiFixture.h"
#include "LapTimer/sessions/LegacyDocs.h"

#include <wx/choice.h>

using namespace sessionstest;

namespace
{
// Six documents under two users: two circuit runs for Ann, three drag runs and a data log for Bo.
// The start times differ, which fixes the order in the list and makes Drag3, at 6000, the newest.
// The tests' expected counts follow from this set, so a document added here changes them.
class LegacyBrowserTest : public BrowserUiTest
{
protected:
    void SetUp() override
    {
        BrowserUiTest::SetUp();
        // The sort state is shared between grids and outlives a test. It is reset, like the stored
        // column layouts below, so that each test starts with the default order and columns.
        CRecordListGrid::uploadSortState() = -1;
        CRegistrySetting::g_SetAppVer(L"");
        for (int g = 0; g < kLayoutGroupCount; ++g)
            CGridLayouts::storeOrderAndWidths(g, L"", L"");
        m_docs.open();
        // This state makes the panels read the sport documents instead of the session store. It is
        // set before a test creates its panels.
        m_frame.convertState = 1;
        CSportUser* ann = LegacyDocs::user(L"Ann");
        CSportUser* bo = LegacyDocs::user(L"Bo");
        LegacyDocs::track(ann, L"SprintAlpha", doc(L"Sprint", 1000, true, L"Fast", L"Alpha"));
        LegacyDocs::track(ann, L"EnduBravo", doc(L"Endurance", 2000, true, L"Fast", L"Bravo"));
        LegacyDocs::track(bo, L"Drag1", doc(L"DragRacing", 4000, true, L"Launch"));
        LegacyDocs::track(bo, L"Drag2", doc(L"DragRacing", 5000, true, L"Fast"));
        LegacyDocs::track(bo, L"Drag3", doc(L"DragRacing", 6000));
        LegacyDocs::track(bo, L"Log", doc(L"DataLog", 3000));
    }
    // The base class is torn down while the documents are still open; the project is closed only
    // after that.
    void TearDown() override
    {
        BrowserUiTest::TearDown();
        m_docs.close();
    }

    // The fields as the old documents store them, all as text, with the mark as "1" or "0".
    // Without the optional arguments a document is unmarked and has no mark name or track.
    static DocFields doc(const wchar_t* racing, int64_t start, bool marked = false,
                         const wchar_t* markName = L"", const wchar_t* usedBcn = L"")
    {
        return {{L"RacingType", racing},
                {L"FieldStartTime", storedStartTime(start)},
                {L"MarkedTrack", marked ? L"1" : L"0"},
                {L"MarkedTrackName", markName},
                {L"UsedBcn", usedBcn}};
    }

    // The labels of the direct children, in tree order; deeper levels need a call of their own.
    std::vector<wxString> children(wxTreeCtrl* tree, const wxTreeItemId& parent)
    {
        std::vector<wxString> out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = tree->GetFirstChild(parent, cookie); i.IsOk();
             i = tree->GetNextChild(parent, cookie))
            out.push_back(tree->GetItemText(i));
        return out;
    }

    // Sends the notification that the tree sends for a selected node, so the list can be tested
    // without a tree. `sel` exists only during this call, so receivers must not keep the pointer.
    void showGroup(int kind, const wchar_t* markName = L"", bool marked = false)
    {
        TreeSelection_S sel;
        sel.listKind = kind;
        sel.marked = marked;
        sel.markName = markName;
        broadcast(NOTIFY_TREE_NODE_SELECTED, &sel);
    }

    LegacyDocs m_docs;
};
} // namespace

TEST_F(LegacyBrowserTest, TheTreeCountsTheDocumentsAndTheirMarkedGroups)
{
    addRow(RACE_SPRINT); // the store is not what the tree counts now
    CDlgLapTimerControl* p = show(new CDlgLapTimerControl(m_pHost, m_frame));
    wxTreeCtrl* tree = p->tree();
    // The first drag node counts all three drag runs, the later one only the two marked ones,
    // Drag1 and Drag2. A group without documents carries no number, as with Roadbook.
    EXPECT_EQ(children(tree, tree->GetRootItem()),
              (std::vector<wxString>{"Data Analysis (2)", "Drag Racing (3)", "Data Log (1)", "Roadbook", "",
                                     "Drag Racing (2)", "Data Analysis (2)", "", "", ""}));
    EXPECT_EQ(children(tree, p->analysisNode()),
              (std::vector<wxString>{"Category 1", "Category 2 (1)", "Category 3 (1)", "Category 4"}));
    EXPECT_EQ(children(tree, p->markedGroupNode(kMarkedDrag)),
              (std::vector<wxString>{"Launch (1)", "Fast (1)"}));
    // Both of Ann's runs are marked "Fast" and share one node. Bo's "Fast" is a drag run and is
    // counted under the drag node, so equal names do not mix across kinds.
    EXPECT_EQ(children(tree, p->markedGroupNode(kMarkedCircuit)), (std::vector<wxString>{"Fast (2)"}));

    // The newest document is a drag run: its group is the first one shown.
    NotifyRecorder& r = record();
    p->selectInitialGroup();
    const auto sent = r.of(NOTIFY_TREE_NODE_SELECTED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].tree.listKind, 5);
    EXPECT_EQ(tree->GetSelection(), p->groupNodeOfRaceType(RACE_DRAG));
}

TEST_F(LegacyBrowserTest, TheTrackFilterNarrowsTheMarkNameCountsOnly)
{
    SessList_S s;
    s.raceType = RACE_SPRINT;
    s.mapId = 1;
    s.sName = L"Alpha";
    // The filter offers the tracks of sessions in the store, not those of the documents, so one
    // stored session on Alpha is needed to get an entry to select.
    const int onAlpha = sessions()->insertSession(s);
    CDlgLapTimerControl* p = show(new CDlgLapTimerControl(m_pHost, m_frame));
    selectSession(onAlpha); // fills the track filter
    ASSERT_EQ(p->trackCombo()->GetCount(), 2u);
    p->trackCombo()->SetSelection(1);
    // SetSelection changes a wxChoice without sending an event, so the event a user's choice would
    // cause is sent by hand.
    wxCommandEvent change(wxEVT_CHOICE, p->trackCombo()->GetId());
    change.SetEventObject(p->trackCombo());
    p->trackCombo()->ProcessWindowEvent(change);
    wxTreeCtrl* tree = p->tree();
    EXPECT_EQ(tree->GetItemText(p->markedGroupNode(kMarkedCircuit)), "Data Analysis (2)");
    // Only SprintAlpha was driven on Alpha, so "Fast" falls from 2 to 1 while its parent still
    // says 2. The drag runs name no track and fall to 0, but their nodes remain.
    EXPECT_EQ(children(tree, p->markedGroupNode(kMarkedCircuit)), (std::vector<wxString>{"Fast (1)"}));
    EXPECT_EQ(children(tree, p->markedGroupNode(kMarkedDrag)),
              (std::vector<wxString>{"Launch (0)", "Fast (0)"}));
}

TEST_F(LegacyBrowserTest, TheListShowsTheDocumentsAndFocusesNoRow)
{
    // A current session in the store, to show that listing and clicking documents leaves it alone.
    const int current = addRow(RACE_SPRINT, L"Cy", 100);
    sessions()->setCurSession(current);
    CDlgRecordList* panel = show(new CDlgRecordList(m_pHost, m_frame));
    CRecordListGrid* g = panel->grid();
    NotifyRecorder& r = record();
    showGroup(5);
    ASSERT_TRUE(g->isLegacyMode());
    ASSERT_EQ(g->GetNumberRows(), 3);
    // Newest first by the Date column, as every list starts.
    const int date = g->columnOfType(kColDate);
    ASSERT_GE(date, 0);
    // Start times are seconds from 1970: 6000 is 01:40:00 for Drag3 on top, and 4000 is 01:06:40
    // for Drag1 at the bottom.
    EXPECT_EQ(g->GetTable()->GetValue(0, date), "1970/01/01 01:40:00");
    EXPECT_EQ(g->GetTable()->GetValue(2, date), "1970/01/01 01:06:40");
    EXPECT_EQ(g->GetTable()->GetValue(0, g->columnOfType(kColAccount)), "Bo");
    // Row 0 is Drag3, which is unmarked, and row 1 is the marked Drag2, so the two cells must
    // differ.
    EXPECT_EQ(g->GetTable()->GetValue(0, g->columnOfType(kColMark)), "736");
    EXPECT_EQ(g->GetTable()->GetValue(1, g->columnOfType(kColMark)), "735");
    // Documents have no session id. The 0 keeps them from being taken for a session in the store.
    for (const auto& row : g->rows())
        EXPECT_EQ(row.session.id, 0);
    EXPECT_TRUE(g->GetSelectedRows().empty()) << "no row is focused";
    EXPECT_EQ(r.count(NOTIFY_SESSION_SELECTED), 0u);
    ASSERT_TRUE(sessions()->getCurSession());
    EXPECT_EQ(sessions()->getCurSession()->id, current) << "the current session stays";

    // A click on a document's row selects no session; its ids are none.
    g->SelectRow(0);
    g->onRowLeftClick(0, g->columnOfType(kColAccount));
    std::vector<CString> ids;
    EXPECT_EQ(g->getSelectedSessionIds(ids), 0);
    EXPECT_EQ(r.count(NOTIFY_SESSION_SELECTED), 0u);
    EXPECT_EQ(sessions()->getCurSession()->id, current);

    // An empty list clears the current session; the views holding it are told.
    showGroup(5, L"Nothing", true);
    EXPECT_EQ(g->GetNumberRows(), 0);
    EXPECT_EQ(sessions()->getCurSession(), nullptr);
    const auto sent = r.of(NOTIFY_SESSION_SELECTED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sessionId, 0);
    EXPECT_EQ(panel->racerEdit()->GetValue(), "");
    showGroup(5, L"Still nothing", true);
    EXPECT_EQ(r.count(NOTIFY_SESSION_SELECTED), 1u) << "nothing changed the second time";
}
