// The session tree panel on a real session list: the group texts and counts, the marked groups,
// what a click, the track filter and a selected session send, and the device node.

#include "DlgLapTimerControl.h"

#include "BrowserUiFixture.h"
#include "support/ui/UiPump.h"
#include "support/ui/ModalScript.h"
#include "CategoryNames.h"
#include "LangString.h"

#include "RacingTraceWnd.h"
#include "TraceRecordingCanvas.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <thread>

using namespace sessionstest;

namespace
{
// Drives the tree panel inside the fixture's host window, with the fake frame in place of the main
// frame. Tests add their sessions before makePanel when they want them counted from the start, and
// call record() after it when the notifications of the setup must stay out of the count.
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
        // The loop starts at the children of the root item, so the root's own text is not in the
        // result. Separators are items too and come out as empty strings.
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
        // The row is inserted first because updateMark needs its id. The mark is checked with
        // EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
        const int id = addRow(raceType, L"Ann", startTime);
        EXPECT_TRUE(sessions()->updateMark(true, markName, id));
        return id;
    }
};
} // namespace

TEST_F(TreePanelTest, AnEmptyStoreShowsBareNamesAndSelectsCategoryThree)
{
    CDlgLapTimerControl* p = makePanel();
    // A group without sessions shows its bare name, with no "(0)". The empty texts at the end are
    // items without a caption.
    EXPECT_EQ(rootTexts(p), (std::vector<wxString>{"Data Analysis", "Drag Racing", "Data Log", "Roadbook", "",
                                                   "", "", ""}));
    EXPECT_EQ(childTexts(p, p->analysisNode()),
              (std::vector<wxString>{"Category 1", "Category 2", "Category 3", "Category 4"}));
    // Building the panel selects nothing yet. The panel becomes ready with selectInitialGroup,
    // which has to wait until the panels that listen for the selection exist.
    EXPECT_FALSE(p->isReady());
    NotifyRecorder& r = record();
    p->selectInitialGroup();
    EXPECT_TRUE(p->isReady());
    const auto sent = r.of(NOTIFY_TREE_NODE_SELECTED);
    ASSERT_EQ(sent.size(), 1u);
    // The notification carries the panel's own id as its sender, unlike the broadcasts of this
    // fixture, which use -1.
    EXPECT_EQ(sent[0].sender, p->notifyId());
    EXPECT_EQ(sent[0].tree.kind, 0);
    EXPECT_EQ(sent[0].tree.listKind, 1);
    EXPECT_FALSE(sent[0].tree.marked);
    EXPECT_EQ(sent[0].tree.markName, L"");
    EXPECT_EQ(sent[0].tree.usedPercent, 0);
    EXPECT_EQ(sent[0].tree.trackFilter, 0);
    // With no session to go by, the third category is taken. A store whose newest session is a
    // drag one leads to the drag group instead.
    EXPECT_EQ(p->tree()->GetSelection(), p->categoryNode(3));
}

TEST_F(TreePanelTest, MarkedGroupsComeAfterTheFirstSeparatorDragBeforeCircuit)
{
    // The name "Fast" is used for a drag and for a sprint session. Each marked group must count
    // its own, so "Fast (1)" is expected in both rather than one "Fast (2)".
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
    // This call is needed for its cookie, which GetNextChild continues from; the item it returns
    // is "Fast (1)", and the next one is "Slow (1)".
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
    ASSERT_TRUE(sessions()->updateMark(false, L"", 3));
    // Session 3 is the sprint row, the third one inserted into the empty store. The tree follows
    // the notice, not the store, so the broadcast has to come after the update.
    broadcast(NOTIFY_SESSION_MARK_CHANGED, nullptr);
    // The circuit group held that one session, so its node goes away altogether instead of staying
    // with no count. The drag group still has its two.
    EXPECT_FALSE(p->markedGroupNode(kMarkedCircuit).IsOk());
    EXPECT_TRUE(p->markedGroupNode(kMarkedDrag).IsOk());
}

TEST_F(TreePanelTest, TheTrackFilterKeepsTheCountsAndSendsAnEmptyMarkName)
{
    SessList_S s;
    s.raceType = RACE_SPRINT;
    // This id is what the filter is expected to send later, so 2 in trackFilter is the track's map
    // id and not the position in the combo box, which is 1.
    s.mapId = 2;
    s.sName = L"Bravo";
    s.startTime = 100;
    const int onBravo = sessions()->insertSession(s);
    addMarked(RACE_SPRINT, L"Fast", 200);
    ASSERT_TRUE(sessions()->updateMark(true, L"Fast", onBravo));
    CDlgLapTimerControl* p = makePanel();
    selectSession(onBravo); // fills the track filter
    ASSERT_EQ(p->trackCombo()->GetCount(), 2u);
    EXPECT_EQ(p->trackCombo()->GetString(1), "Bravo");
    EXPECT_EQ(p->trackNameLabel()->GetLabel(), "Bravo");

    wxTreeItemIdValue cookie;
    const wxTreeItemId fast = p->tree()->GetFirstChild(p->markedGroupNode(kMarkedCircuit), cookie);
    // Selects a mark name first, so that the empty name expected after the filter change shows it
    // was dropped and was not simply unset all along.
    p->clickItem(fast);
    const std::vector<wxString> before = rootTexts(p);
    NotifyRecorder& r = record();
    p->trackCombo()->SetSelection(1);
    // SetSelection does not send wxEVT_CHOICE, so the change is sent by hand, as a user's choice
    // would.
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
    // Each item is tried in two ways: through clickItem, which the panel's own handling uses, and
    // through a mouse press on the tree, which would otherwise move the selection.
    for (const wxTreeItemId& item :
         {p->separator(0), p->separator(1), p->separator(2), p->currentSessionNode()})
    {
        p->clickItem(item);
        // A real click: the tree leaves no selection on them.
        wxRect rect;
        p->tree()->GetBoundingRect(item, rect, false);
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        // Two pixels from the left edge and half way down the item's rectangle, so the press falls
        // on this row and not on a neighbour.
        down.SetPosition(rect.GetPosition() + wxPoint(2, rect.height / 2));
        p->tree()->ProcessWindowEvent(down);
    }
    // Lets queued events run first; a count of zero taken at once could miss a notification that
    // is still on its way.
    testenv::pumpFor(std::chrono::milliseconds(30));
    EXPECT_EQ(r.count(NOTIFY_TREE_NODE_SELECTED), 0u);
    EXPECT_EQ(m_frame.batchStarts, 0);
    const wxTreeItemId sel = p->tree()->GetSelection();
    // No selection at all is accepted, and so is one on an ordinary item.
    EXPECT_TRUE(!sel.IsOk() || (sel != p->currentSessionNode() && sel != p->separator(0)));
}

TEST_F(TreePanelTest, ADragSessionHidesTheTrackControlsAndResetsTheRotation)
{
    const int circuit = addRow(RACE_SPRINT);
    const int drag = addRow(RACE_DRAG);
    CDlgLapTimerControl* p = makePanel();
    // Without a track selector installed the button would do nothing: it is disabled.
    selectSession(circuit);
    EXPECT_FALSE(p->changeTrackButton()->IsEnabled());
    // Installing a selector does not enable the button by itself in this test: the sessions are
    // selected again so that the panel works out the button's state anew.
    m_frame.browser.selectTrack = [](browserFrame_V&, int, bool) { return false; };
    selectSession(drag);
    selectSession(circuit);
    EXPECT_TRUE(p->trackNameLabel()->IsShown());
    EXPECT_TRUE(p->changeTrackButton()->IsEnabled());
    // Recording starts with the circuit session current, so the single rotation notice counted
    // below comes from the step to the drag session.
    NotifyRecorder& r = record();
    selectSession(drag);
    EXPECT_FALSE(p->trackNameLabel()->IsShown());
    EXPECT_FALSE(p->rotationBar()->IsShown());
    EXPECT_FALSE(p->rotateButton()->IsShown());
    EXPECT_FALSE(p->changeTrackButton()->IsEnabled());
    const auto sent = r.of(NOTIFY_TRACK_ROTATION_CHANGED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rotation.heading, 0);
    // The reset is marked as not made by the user, which lets a listener tell it from a turn of
    // the rotation bar.
    EXPECT_FALSE(sent[0].rotation.fromUser);
    EXPECT_EQ(sent[0].sender, -1);
    EXPECT_TRUE(text(p, p->currentSessionNode()).EndsWith("(Drag Racing)"));
}

TEST_F(TreePanelTest, NamesNeverSetAreAskedForOnceAndTheDefaultsKept)
{
    CDlgLapTimerControl* p = makePanel();
    CString line;
    ASSERT_TRUE(readCategoryNameLine(line));
    ASSERT_EQ(line, CString(kCategoryNamesUnset));
    {
        testenv::ModalScript script;
        script.answer("Edit Item Info", wxID_CANCEL);
        broadcast(NOTIFY_OFFICIAL_DATA_CHANGED, nullptr);
        // The question may open after the broadcast has returned, so the loop is pumped until the
        // script has answered it.
        EXPECT_TRUE(testenv::pumpUntil([&script] { return script.pending() == 0; }));
    }
    ASSERT_TRUE(readCategoryNameLine(line));
    // Cancel still stores a line of names. If the unset marker stayed, the next notice would ask
    // again.
    EXPECT_NE(line, CString(kCategoryNamesUnset));
    std::vector<CString> names;
    loadCategoryNames(&names);
    // Entry 0 is the name of the analysis group and entries 1 to 4 are those of its categories.
    EXPECT_EQ(names, (std::vector<CString>{L"Data Analysis", L"Category 1", L"Category 2", L"Category 3",
                                           L"Category 4"}));
    // The next notice (the next start's) asks nothing: the script fails on any dialog.
    testenv::ModalScript none;
    broadcast(NOTIFY_OFFICIAL_DATA_CHANGED, nullptr);
    // Gives a question that is opened later the time to appear, so that its absence means
    // something.
    testenv::pumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(none.seen().empty());
    EXPECT_EQ(text(p, p->analysisNode()), "Data Analysis");
}

// Save is the question's default button: Return typed in a name saves what was typed.
TEST_F(TreePanelTest, ReturnInTheNamesQuestionSaves)
{
    CDlgLapTimerControl* p = makePanel();
    {
        testenv::ModalScript script;
        script.drive("Edit Item Info", [](wxDialog& d) {
            auto* first = dynamic_cast<wxTextCtrl*>(d.FindWindow(1415));
            ASSERT_TRUE(first);
            first->ChangeValue("Track days");
            d.Raise();
            // The simulated key goes to whichever window has the keyboard focus. The dialog is
            // raised, the field focused and the loop pumped before the key is sent, or Return
            // could land elsewhere.
            first->SetFocus();
            testenv::pumpFor(std::chrono::milliseconds(100));
            // Sends a key press through the window system instead of calling a handler, so the
            // dialog's own choice of default button is what gets tested.
            wxUIActionSimulator().Char(WXK_RETURN);
            // The key arrives as an event, so the dialog closes some time later. The limit of 3
            // seconds turns a Return without effect into a failure instead of a hang.
            EXPECT_TRUE(testenv::pumpUntil([&d] { return !d.IsModal(); }, std::chrono::seconds(3)))
                << "Return left the question open";
            EXPECT_EQ(d.GetReturnCode(), wxID_OK);
        });
        broadcast(NOTIFY_OFFICIAL_DATA_CHANGED, nullptr);
        EXPECT_TRUE(testenv::pumpUntil([&script] { return script.pending() == 0; }));
    }
    std::vector<CString> names;
    loadCategoryNames(&names);
    ASSERT_FALSE(names.empty());
    // The typed text is both stored as entry 0 and shown on the analysis node without building the
    // panel again.
    EXPECT_EQ(names[0], L"Track days");
    EXPECT_EQ(text(p, p->analysisNode()), "Track days");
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
    // The end of the thread does not mean the node is there: the panel changes its tree on the GUI
    // thread, so the wait below pumps the loop until it appears.
    watcher.join();
    ASSERT_TRUE(testenv::pumpUntil([p] { return p->deviceNode().IsOk(); }));
    // No name given to the device: the placeholder in the user's language.
    EXPECT_EQ(p->tree()->GetItemText(p->deviceNode()).utf8_string(), "HB-7500RR (Device Name)");
    {
        // The language setting is shared by the whole process. The destructor puts English back on
        // leaving the block, so the later texts here and in other tests do not come out in German.
        struct Restore
        {
            ~Restore() { setLangStringLanguage(kLangEnglishUS); }
        } restore;
        setLangStringLanguage(1031);
        broadcast(NOTIFY_LANGUAGE_CHANGED, nullptr);
        EXPECT_EQ(p->tree()->GetItemText(p->deviceNode()).utf8_string(), "HB-7500RR (Ger\xC3\xA4tename)");
    }
    // English is back by now, but the panel rewrites its texts on this notice and not on the
    // setting alone.
    broadcast(NOTIFY_LANGUAGE_CHANGED, nullptr);
    p->setDeviceName(L"Blue");
    EXPECT_EQ(p->tree()->GetItemText(p->deviceNode()).utf8_string(), "HB-7500RR (Blue)");
    // Kind 1 marks the device node, while the group nodes send kind 0. The same value selects this
    // node further down.
    EXPECT_EQ(p->nodeData(p->deviceNode())->kind, 1);

    // The name read from the device comes with the announcement; a serial receiver has none.
    const struct
    {
        int type;
        const wchar_t* model;
        const wchar_t* name;
        const char* node;
    } announced[] = {{1, L"VX-K3100", L"Kim", "VX-K3100 (Kim)"},
                     {4, L"VX-5200RR", L"", "VX-5200RR (Device Name)"},
                     {0, L"GR-2700", L"", "GR-2700"}};
    for (const auto& a : announced)
    {
        DeviceStateInfo_S state;
        state.devModel = a.type;
        state.modelName = a.model;
        state.deviceName = a.name;
        state.attached = true;
        // Sent from the GUI thread, so the node is checked at once without pumping. The second
        // case also shows that an earlier name is not kept: with an empty name the node returns to
        // the placeholder. Type 0 gets no brackets at all.
        broadcast(NOTIFY_DEVICE_STATE, &state);
        ASSERT_TRUE(p->deviceNode().IsOk()) << a.node;
        EXPECT_EQ(p->tree()->GetItemText(p->deviceNode()).utf8_string(), a.node);
    }

    // The selection works in the other direction too: a notice from elsewhere with kind 1 moves
    // the tree to the device node.
    TreeSelection_S show;
    show.kind = 1;
    broadcast(NOTIFY_TREE_NODE_SELECTED, &show);
    EXPECT_EQ(p->tree()->GetSelection(), p->deviceNode());

    // The model name and path stay filled in; the attached flag alone makes the node go.
    info.attached = false;
    broadcast(NOTIFY_DEVICE_STATE, &info);
    EXPECT_FALSE(p->deviceNode().IsOk());
}

TEST_F(TreePanelTest, ImportedSessionsSelectTheirGroup)
{
    CDlgLapTimerControl* p = makePanel();
    // The row is added after the panel was built, so the count of 1 below can come only from the
    // import notice.
    addRow(RACE_DATALOG);
    NotifyRecorder& r = record();
    int raceType = RACE_DATALOG;
    broadcast(NOTIFY_SESSIONS_IMPORTED, &raceType);
    EXPECT_EQ(p->tree()->GetItemText(p->groupNodeOfRaceType(RACE_DATALOG)), "Data Log (1)");
    auto sent = r.of(NOTIFY_TREE_NODE_SELECTED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].tree.listKind, 6);
    r.clear();
    // No group belongs to race type 9, so the tree must not send a selection. The record was
    // cleared before, which keeps the first notice out of this count.
    raceType = 9;
    broadcast(NOTIFY_SESSIONS_IMPORTED, &raceType);
    EXPECT_EQ(r.count(NOTIFY_TREE_NODE_SELECTED), 0u);
}

TEST_F(TreePanelTest, TheSmallMapShowsTheCurrentSessionAndTheChartTracesArea)
{
    SessList_S s;
    s.raceType = RACE_SPRINT;
    s.driver = L"Ann";
    const std::vector<WayPoint_S> pts = northPath(45.0, 45.01, 7.0, 100);
    const int plain = addSession(s, pts);
    const int lapped = addSession(s, pts);
    LapRecord_S slow = lap(1, 50.0, 0.5, 100.0);
    // The two laps share way point 40: the slow one covers 1 to 40 and the fast one 40 to 90. They
    // are written slow first, so the order of the slots later cannot come from the order of
    // storage.
    slow.start_wp = 1;
    slow.finish_wp = 40;
    LapRecord_S fast = lap(2, 45.0, 0.5, 110.0);
    fast.start_wp = 40;
    fast.finish_wp = 90;
    writeLaps(lapped, 0, {slow, fast});
    SessList_S withLaps = row(lapped);
    // The row's lap count is set as well as the laps written, so the session list and the lap data
    // agree.
    withLaps.laps = 2;
    ASSERT_TRUE(sessions()->updateSession(&withLaps));
    m_frame.gateLines = {gateAcross(0, 45.005, 7.0)};

    CDlgLapTimerControl* p = makePanel();
    CRacingTraceWnd* map = p->smallMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetId(), CDlgLapTimerControl::kIdSmallMap);
    EXPECT_GT(map->GetClientSize().y, 100);
    CRacingTraceCore& core = map->core();
    EXPECT_TRUE(core.m_bFrameMode);

    // A session without laps: all its points in one slot, with the track's gates.
    selectSession(plain);
    // One slot with all 100 points stands for a session that has no laps to choose from.
    ASSERT_EQ(core.slotCount(), 1);
    EXPECT_EQ(core.slot(0).sessId, plain);
    EXPECT_EQ(core.slot(0).count, 100);
    CTraceRecordingCanvas canvas;
    map->paintTo(canvas);
    EXPECT_EQ(core.gates().size(), 1u);

    // With laps: the fastest first.
    selectSession(lapped);
    // Lap 2 took 45.0 against 50.0 and so comes first. Its slot has 51 points because both ends
    // count: 90 - 40 + 1.
    ASSERT_EQ(core.slotCount(), 2);
    EXPECT_EQ(core.slot(0).lap.id, 2);
    EXPECT_EQ(core.slot(0).count, 51);
    map->paintTo(canvas);

    // 328 from the chart trace: its area becomes the frame; the map's own area does not.
    const double area[4] = {45.006, 6.9995, 45.004, 7.0005};
    broadcast(NOTIFY_MAP_AREA_CHANGED, const_cast<double*>(area));
    int expected[4];
    // The area holds latitude before longitude for two opposite corners, while geoToPixel takes
    // longitude first, hence the swapped indexes. The pixels are computed before the map is
    // turned, as the rotation at the end would change them.
    core.m_proj.geoToPixel(area[1], area[0], &expected[0], &expected[1]);
    core.m_proj.geoToPixel(area[3], area[2], &expected[2], &expected[3]);
    EXPECT_EQ(std::vector<int>(core.frameRect(), core.frameRect() + 4),
              std::vector<int>(expected, expected + 4));
    EXPECT_LT(expected[0], expected[2]);
    core.updateVisibleArea();
    EXPECT_EQ(std::vector<int>(core.frameRect(), core.frameRect() + 4),
              std::vector<int>(expected, expected + 4));

    // A press inside the frame that reaches the panel drags the frame: the map announces it.
    NotifyRecorder& r = record();
    // The frame rectangle is in the map's coordinates, but the event goes to the panel, so the
    // map's position is added to the middle of the frame.
    const wxPoint inside =
        map->GetPosition() + wxPoint((expected[0] + expected[2]) / 2, (expected[1] + expected[3]) / 2);
    auto mouse = [p](wxEventType type, wxPoint at) {
        wxMouseEvent e(type);
        e.SetPosition(at);
        e.SetEventObject(p);
        // The button counts as held for the press and the motion and as released for the last
        // event, as in a real drag.
        e.SetLeftDown(type != wxEVT_LEFT_UP);
        p->ProcessWindowEvent(e);
    };
    mouse(wxEVT_LEFT_DOWN, inside);
    EXPECT_TRUE(core.m_bPressed);
    mouse(wxEVT_MOTION, inside + wxPoint(10, 0));
    mouse(wxEVT_LEFT_UP, inside + wxPoint(10, 0));
    EXPECT_FALSE(core.m_bPressed);
    EXPECT_EQ(r.count(NOTIFY_MAP_POINTER_MOVED), 1u);
    // The drag went from the middle to 10 pixels right of it, so the frame's left edge moves by
    // the same 10 pixels.
    EXPECT_EQ(core.frameRect()[0], expected[0] + 10);
    // Outside the map the panel keeps its own mouse.
    mouse(wxEVT_LEFT_DOWN, wxPoint(1, 1));
    EXPECT_FALSE(core.m_bPressed);

    // The rotation of 319 turns the map's projection.
    p->setTraceRotation(90, true);
    EXPECT_EQ(core.m_dRotationDeg, 90.0);
    // The projection keeps its angle in radians, so 90 degrees is expected as half of pi.
    EXPECT_NEAR(core.m_proj.getRotation(), 3.14159265358979 / 2, 1e-9);
    EXPECT_EQ(p->mapRotation(), 90);

    // No current session: the map is empty.
    selectSession(0);
    // Session 0 clears the current session, and the slots of the lapped session must not stay on
    // the map.
    EXPECT_EQ(core.slotCount(), 0);
}
