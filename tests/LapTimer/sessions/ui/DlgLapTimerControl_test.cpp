// The session tree panel on a real session list: the group texts and counts, the marked groups,
// what a click, the track filter and a selected session send, and the device node.

#include "DlgLapTimerControl.h"

#include "BrowserUiFixture.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <thread>

using namespace sessionstest;

namespace
{
class TreePanelTest : public BrowserUiTest
{
protected:
    CDlgLapTimerControl* makePanel() { return show(new CDlgLapTimerControl(m_pHost, m_frame)); }
    wxString text(CDlgLapTimerControl* p, const wxTreeItemId& item) { return p->tree()->GetItemText(item); }
    // The root items in order, by text.
    std::vector<wxString> rootTexts(CDlgLapTimerControl* p)
    {
        std::vector<wxString> out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = p->tree()->GetFirstChild(p->tree()->GetRootItem(), cookie); i.IsOk();
             i = p->tree()->GetNextChild(p->tree()->GetRootItem(), cookie))
            out.push_back(text(p, i));
        return out;
    }
    std::vector<wxString> childTexts(CDlgLapTimerControl* p, const wxTreeItemId& parent)
    {
        std::vector<wxString> out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = p->tree()->GetFirstChild(parent, cookie); i.IsOk();
             i = p->tree()->GetNextChild(parent, cookie))
            out.push_back(text(p, i));
        return out;
    }
    int addMarked(int raceType, const wchar_t* markName, int startTime)
    {
        const int id = addRow(raceType, L"Ann", startTime);
        sessions()->updateMark(true, markName, id);
        return id;
    }
};
} // namespace

TEST_F(TreePanelTest, AnEmptyStoreShowsBareNamesAndSelectsCategoryThree)
{
    CDlgLapTimerControl* p = makePanel();
    EXPECT_EQ(rootTexts(p), (std::vector<wxString>{"Data Analysis", "Drag Racing", "Data Log", "Roadbook", "",
                                                   "", "", ""}));
    EXPECT_EQ(childTexts(p, p->analysisNode()),
              (std::vector<wxString>{"Category 1", "Category 2", "Category 3", "Category 4"}));
    EXPECT_FALSE(p->isReady());
    NotifyRecorder& r = record();
    p->selectInitialGroup();
    EXPECT_TRUE(p->isReady());
    const auto sent = r.of(NOTIFY_TREE_NODE_SELECTED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sender, p->notifyId());
    EXPECT_EQ(sent[0].tree.kind, 0);
    EXPECT_EQ(sent[0].tree.listKind, 1);
    EXPECT_FALSE(sent[0].tree.marked);
    EXPECT_EQ(sent[0].tree.markName, L"");
    EXPECT_EQ(sent[0].tree.usedPercent, 0);
    EXPECT_EQ(sent[0].tree.trackFilter, 0);
    EXPECT_EQ(p->tree()->GetSelection(), p->categoryNode(3));
}

TEST_F(TreePanelTest, MarkedGroupsComeAfterTheFirstSeparatorDragBeforeCircuit)
{
    addMarked(RACE_DRAG, L"Fast", 100);
    addMarked(RACE_DRAG, L"Slow", 200);
    addMarked(RACE_SPRINT, L"Fast", 300);
    CDlgLapTimerControl* p = makePanel();
    EXPECT_EQ(rootTexts(p),
              (std::vector<wxString>{"Data Analysis (1)", "Drag Racing (2)", "Data Log", "Roadbook", "",
                                     "Drag Racing (2)", "Data Analysis (1)", "", "", ""}));
    EXPECT_EQ(childTexts(p, p->markedGroupNode(kMarkedDrag)),
              (std::vector<wxString>{"Fast (1)", "Slow (1)"}));
    EXPECT_EQ(childTexts(p, p->markedGroupNode(kMarkedCircuit)), (std::vector<wxString>{"Fast (1)"}));
    EXPECT_EQ(text(p, p->categoryNode(2)), "Category 2 (1)");

    // Clicking a mark-name node sends its group's list kind, marked, with the name.
    wxTreeItemIdValue cookie;
    p->tree()->GetFirstChild(p->markedGroupNode(kMarkedDrag), cookie);
    const wxTreeItemId slow = p->tree()->GetNextChild(p->markedGroupNode(kMarkedDrag), cookie);
    NotifyRecorder& r = record();
    p->clickItem(slow);
    auto sent = r.of(NOTIFY_TREE_NODE_SELECTED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].tree.listKind, 5);
    EXPECT_TRUE(sent[0].tree.marked);
    EXPECT_EQ(sent[0].tree.markName, L"Slow");
    EXPECT_EQ(m_frame.batchStarts, 1) << "a click starts a pending batch";

    // Unmarking the circuit session (320) rebuilds the marked groups only.
    sessions()->updateMark(false, L"", 3);
    broadcast(NOTIFY_SESSION_MARK_CHANGED, nullptr);
    EXPECT_FALSE(p->markedGroupNode(kMarkedCircuit).IsOk());
    EXPECT_TRUE(p->markedGroupNode(kMarkedDrag).IsOk());
}

TEST_F(TreePanelTest, TheTrackFilterKeepsTheCountsAndSendsAnEmptyMarkName)
{
    SessList_S s;
    s.raceType = RACE_SPRINT;
    s.mapId = 2;
    s.sName = L"Bravo";
    s.startTime = 100;
    const int onBravo = sessions()->insertSession(s);
    addMarked(RACE_SPRINT, L"Fast", 200);
    sessions()->updateMark(true, L"Fast", onBravo);
    CDlgLapTimerControl* p = makePanel();
    selectSession(onBravo); // fills the track filter
    ASSERT_EQ(p->trackCombo()->GetCount(), 2u);
    EXPECT_EQ(p->trackCombo()->GetString(1), "Bravo");
    EXPECT_EQ(p->trackNameLabel()->GetLabel(), "Bravo");

    wxTreeItemIdValue cookie;
    const wxTreeItemId fast = p->tree()->GetFirstChild(p->markedGroupNode(kMarkedCircuit), cookie);
    p->clickItem(fast);
    const std::vector<wxString> before = rootTexts(p);
    NotifyRecorder& r = record();
    p->trackCombo()->SetSelection(1);
    wxCommandEvent change(wxEVT_CHOICE, p->trackCombo()->GetId());
    change.SetEventObject(p->trackCombo());
    p->trackCombo()->ProcessWindowEvent(change);
    EXPECT_EQ(rootTexts(p), before) << "the counts never depend on the filter";
    const auto sent = r.of(NOTIFY_TREE_NODE_SELECTED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].tree.kind, 0);
    EXPECT_EQ(sent[0].tree.listKind, 0);
    EXPECT_TRUE(sent[0].tree.marked);
    EXPECT_EQ(sent[0].tree.markName, L"") << "even after a mark-name node";
    EXPECT_EQ(sent[0].tree.trackFilter, 2);
}

TEST_F(TreePanelTest, SeparatorsAndTheCurrentSessionNodeSendNothing)
{
    const int id = addRow(RACE_SPRINT);
    CDlgLapTimerControl* p = makePanel();
    selectSession(id);
    EXPECT_EQ(text(p, p->currentSessionNode()).Left(6), "Ann - ");
    NotifyRecorder& r = record();
    for (const wxTreeItemId& item :
         {p->separator(0), p->separator(1), p->separator(2), p->currentSessionNode()})
    {
        p->clickItem(item);
        // A real click: the tree leaves no selection on them.
        wxRect rect;
        p->tree()->GetBoundingRect(item, rect, false);
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(rect.GetPosition() + wxPoint(2, rect.height / 2));
        p->tree()->ProcessWindowEvent(down);
    }
    testenv::pumpFor(std::chrono::milliseconds(30));
    EXPECT_EQ(r.count(NOTIFY_TREE_NODE_SELECTED), 0u);
    EXPECT_EQ(m_frame.batchStarts, 0);
    const wxTreeItemId sel = p->tree()->GetSelection();
    EXPECT_TRUE(!sel.IsOk() || (sel != p->currentSessionNode() && sel != p->separator(0)));
}

TEST_F(TreePanelTest, ADragSessionHidesTheTrackControlsAndResetsTheRotation)
{
    const int circuit = addRow(RACE_SPRINT);
    const int drag = addRow(RACE_DRAG);
    CDlgLapTimerControl* p = makePanel();
    selectSession(circuit);
    EXPECT_TRUE(p->trackNameLabel()->IsShown());
    EXPECT_TRUE(p->changeTrackButton()->IsEnabled());
    NotifyRecorder& r = record();
    selectSession(drag);
    EXPECT_FALSE(p->trackNameLabel()->IsShown());
    EXPECT_FALSE(p->rotationBar()->IsShown());
    EXPECT_FALSE(p->rotateButton()->IsShown());
    EXPECT_FALSE(p->changeTrackButton()->IsEnabled());
    const auto sent = r.of(NOTIFY_TRACK_ROTATION_CHANGED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rotation.heading, 0);
    EXPECT_FALSE(sent[0].rotation.fromUser);
    EXPECT_EQ(sent[0].sender, -1);
    EXPECT_TRUE(text(p, p->currentSessionNode()).EndsWith("(Drag Racing)"));
}

TEST_F(TreePanelTest, TheDeviceNodeFollowsAttachAndRemoval)
{
    CDlgLapTimerControl* p = makePanel();
    DeviceStateInfo_S info;
    info.devModel = 3;
    info.modelName = L"HB-7500RR";
    info.drivePath = L"/media/x";
    info.attached = true;
    // The watcher broadcasts from its own thread.
    std::thread watcher([&info] { getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_STATE, &info); });
    watcher.join();
    ASSERT_TRUE(testenv::pumpUntil([p] { return p->deviceNode().IsOk(); }));
    EXPECT_EQ(p->tree()->GetItemText(p->deviceNode()), "HB-7500RR");
    p->setDeviceName(L"Blue");
    EXPECT_EQ(p->tree()->GetItemText(p->deviceNode()), "HB-7500RR Blue");
    EXPECT_EQ(p->nodeData(p->deviceNode())->kind, 1);

    TreeSelection_S show;
    show.kind = 1;
    broadcast(NOTIFY_TREE_NODE_SELECTED, &show);
    EXPECT_EQ(p->tree()->GetSelection(), p->deviceNode());

    info.attached = false;
    broadcast(NOTIFY_DEVICE_STATE, &info);
    EXPECT_FALSE(p->deviceNode().IsOk());
}

TEST_F(TreePanelTest, ImportedSessionsSelectTheirGroup)
{
    CDlgLapTimerControl* p = makePanel();
    addRow(RACE_DATALOG);
    NotifyRecorder& r = record();
    int raceType = RACE_DATALOG;
    broadcast(NOTIFY_SESSIONS_IMPORTED, &raceType);
    EXPECT_EQ(p->tree()->GetItemText(p->groupNodeOfRaceType(RACE_DATALOG)), "Data Log (1)");
    auto sent = r.of(NOTIFY_TREE_NODE_SELECTED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].tree.listKind, 6);
    r.clear();
    raceType = 9;
    broadcast(NOTIFY_SESSIONS_IMPORTED, &raceType);
    EXPECT_EQ(r.count(NOTIFY_TREE_NODE_SELECTED), 0u);
}
