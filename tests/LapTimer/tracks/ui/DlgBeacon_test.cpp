// The beacon editor page in the real frame on real stores: what the session's race type, track
// and gates leave usable, the trace it draws, the trace offset and track image it writes, the
// roadbook parts it hosts, and the attached lap timer the frame's export writes to.

#include "DlgBeacon.h"

#include "BeaconLines.h"
#include "BeaconPagePictures.h"
#include "DlgRoadbookCell.h"
#include "DlgSelTrackmap.h"
#include "FrameCommandTable.h"
#include "LapTimer/stores/CatalogueFixture.h"
#include "LapTimer/tracks/ui/BeaconFrameFixture.h"
#include "LocalTrackDb.h"
#include "NotifyData.h"
#include "RacingTraceWnd.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "TrackBeaconFiles.h"
#include "TrackDialogServices.h"
#include "TrackMapDb.h"
#include "WndRoadbookGrid.h"
#include "WriteFailure.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"
#include "support/DisplayLanguage.h"
#include "support/Files.h"
#include "support/FolderWriteStops.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/tooltip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// Compares pixels, since a bitmap does not tell which numbered picture it came from. The byte
// counts come from x alone (three colour bytes and one alpha byte per pixel), so the size and
// alpha checks must stay ahead of the memcmp calls. An invalid bitmap equals nothing, not even
// another invalid one.
bool samePicture(const wxBitmap& a, const wxBitmap& b)
{
    if (!a.IsOk() || !b.IsOk())
        return false;
    const wxImage x = a.ConvertToImage();
    const wxImage y = b.ConvertToImage();
    const size_t pixels = static_cast<size_t>(x.GetWidth()) * static_cast<size_t>(x.GetHeight());
    return x.GetSize() == y.GetSize() && x.HasAlpha() == y.HasAlpha() &&
           std::memcmp(x.GetData(), y.GetData(), pixels * 3) == 0 &&
           (!x.HasAlpha() || std::memcmp(x.GetAlpha(), y.GetAlpha(), pixels) == 0);
}

// Counts one notification code from every sender while it lives.
class NoticeCount
{
public:
    // The registry keeps a raw pointer to this object until the destructor unsubscribes, so the
    // object must not be copied or moved. Counting starts here: what was broadcast earlier is not
    // included.
    explicit NoticeCount(unsigned code) : m_code(code) { m_id = getAppNotifyRegistry().subscribe(&cb, this); }
    ~NoticeCount() { getAppNotifyRegistry().unsubscribe(m_id); }
    int count = 0;

private:
    static int cb(int, unsigned code, void*, void* self)
    {
        // The subscription is not limited to one code, so the filter has to be here.
        auto* me = static_cast<NoticeCount*>(self);
        if (code == me->m_code)
            ++me->count;
        return 0;
    }
    unsigned m_code;
    int m_id = 0;
};

// The tests share one pattern: open() brings up the frame and the page, the add helpers put rows
// into real stores, select() or chooseSession() tells the program about a session, and click()
// works the controls. Stores and frame are reached through singletons and m_program, so data
// written by a helper is what the page itself reads.
class DlgBeaconTest : public testenv::BeaconFrameFixture
{
protected:
    void SetUp() override
    {
        BeaconFrameFixture::SetUp();
        testcat::writeCatalogue(m_dataFolder, testcat::tenTracks());
        CTrackMapDb::getInstance().rootAt(wide(m_dataFolder));
    }

    // m_pPage stays null until this succeeds, so a test has to assert the result before it touches
    // a control.
    bool open()
    {
        if (!createFrame())
            return false;
        m_pFrame->lapMainPage().selectPage(kPageBeacon);
        m_pPage = dynamic_cast<CDlgBeacon*>(m_pFrame->lapMainPage().page(kPageBeacon));
        return m_pPage != nullptr;
    }

    // A session near the catalogue's track 1 ("Alpha", 25.0/121.0) with points, made current.
    int addSession(int raceType, const wchar_t* sName, int mapId = 0, int comp1 = 0, int comp2 = 0)
    {
        // Race type 4 gets drag type 3, which the page later titles "0-1/4 mile"; the other race
        // types get -1. comp1 and comp2 are ids of sessions to compare with, 0 for none.
        SessList_S s;
        s.raceType = raceType;
        s.dragType = raceType == 4 ? 3 : -1;
        s.sName = sName;
        s.mapId = mapId;
        s.nHz = 10;
        s.comp1 = comp1;
        s.comp2 = comp2;
        const int id = CSessListDb::getInstance()->insertSession(s);
        std::vector<WayPoint_S> points;
        // The 30 points run north along longitude 121.0, one second apart, from latitude 24.999 to
        // 25.0019. Point index 10 lies at 25.0, where the tests' gate lines run from 120.9995 to
        // 121.0005, so the trace crosses them.
        for (int i = 0; i < 30; ++i)
        {
            WayPoint_S w{};
            w.id = i + 1;
            w.rcr[0] = 'T';
            w.time = 1700000000 + i;
            w.lat = 24.999 + 0.0001 * i;
            w.lon = 121.0;
            points.push_back(w);
        }
        CSessDb(id, L"").insertWayPoints(points.data(), static_cast<int>(points.size()));
        return id;
    }
    int addUserTrack(const wchar_t* fName, int mapId = 0)
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.status = 1;
        t.fName = fName;
        t.mapId = mapId;
        return CLocalTrackDb::getInstance().addTrack(&t);
    }
    void select(int sessId)
    {
        // The current session has to be set before the broadcast, because the notification carries
        // no selection of its own here. Tests that need the track's gates use chooseSession()
        // instead. The page loads its trace through the event loop, hence the pumping.
        CSessListDb::getInstance()->setCurSession(sessId);
        getAppNotifyRegistry().broadcast(0, NOTIFY_SESSION_SELECTED, nullptr);
        ASSERT_TRUE(testenv::pumpUntil([&] { return m_pPage->trace()->core().slotCount() > 0; }));
    }
    // A selection as the session list sends it: the frame assigns the session's track and
    // fills its gate list from the track's gate file.
    void chooseSession(int sessId)
    {
        SessionSelection_S selection;
        selection.session = CSessListDb::getInstance()->setCurSession(sessId);
        getAppNotifyRegistry().broadcast(0, NOTIFY_SESSION_SELECTED, &selection);
        ASSERT_TRUE(testenv::pumpUntil([&] { return m_pPage->trace()->core().slotCount() > 0; }));
    }
    // The user track's gate file holds these lines (the frame's data folder must be this
    // test's for the assignment to read it: set before open()).
    void writeGates(int trackId, const std::vector<CString>& lines)
    {
        // The folder may not exist yet. A later call for the same track replaces its lines, which
        // lets a loop try one gate after another on a single track.
        std::filesystem::create_directories(m_dataFolder + "/maps/bcns");
        ASSERT_TRUE(writeGateFile(CTrackBeaconFiles(wide(m_dataFolder), CLocalTrackDb::getInstance(),
                                                    CTrackMapDb::getInstance(), CSessListDb::getInstance())
                                      .bcnsPathOf(trackId),
                                  lines));
    }
    SessList_S row(int id)
    {
        SessList_S s;
        CSessListDb::getInstance()->querySessionById(id, &s);
        return s;
    }
    wxWindow* control(int id) const { return m_pPage->FindWindow(id); }
    bool enabled(int id) const { return control(id)->IsEnabled(); }
    bool shown(int id) const { return control(id)->IsShown(); }
    bool checked(int id) const { return static_cast<wxToggleButton*>(control(id))->GetValue(); }
    // The picture number the control shows, 0 when none of the page's.
    int picture(int id) const
    {
        const wxBitmap shown = static_cast<wxToggleButton*>(control(id))->GetBitmap();
        // These are the pictures the page uses for its tools and options; the first one with equal
        // pixels wins.
        for (int number : {723, 849, 850, 851, 853})
        {
            if (samePicture(shown, beaconPagePicture(number)))
                return number;
        }
        return 0;
    }
    void click(int id)
    {
        auto* box = dynamic_cast<wxToggleButton*>(control(id));
        if (box)
        {
            // SetValue() sends no event in wxWidgets, so the helper flips the button and then
            // sends the event a user's click would cause, with the new state in it. The handler
            // thus finds the button already flipped, and a page that rejects the click has to flip
            // it back.
            box->SetValue(!box->GetValue());
            wxCommandEvent event(wxEVT_TOGGLEBUTTON, id);
            event.SetEventObject(box);
            event.SetInt(box->GetValue());
            box->ProcessWindowEvent(event);
            return;
        }
        testenv::pressButton(*m_pPage, id);
    }
    std::vector<bool> tools() const
    {
        // The order start/finish, start, finish, split is the one the expected vectors in the
        // gate-type test are written in.
        return {enabled(CDlgBeacon::IDC_TOOL_START_FINISH), enabled(CDlgBeacon::IDC_TOOL_START),
                enabled(CDlgBeacon::IDC_TOOL_FINISH), enabled(CDlgBeacon::IDC_TOOL_SPLIT)};
    }

    CDlgBeacon* m_pPage = nullptr;
};

TEST_F(DlgBeaconTest, GateTypesOfTheTrackLeaveTheirTools)
{
    m_program.frame.dataFolder = wide(m_dataFolder);
    ASSERT_TRUE(open());
    // The session and the track are given the same name, and that is what links them in this data:
    // the session has no map id and the track has no position.
    const int track = addUserTrack(L"*Home");
    const int session = addSession(1, L"*Home");
    // The first number of a line is the gate's type. Type 0 leaves only the split tool, 1 leaves
    // finish and split, 2 leaves start and split, and 3 blocks none of the four.
    struct Case
    {
        const wchar_t* line;
        std::vector<bool> tools;
    } cases[] = {
        {L"0, 25.0, 120.9995, 25.0, 121.0005, 0.0", {false, false, false, true}},
        {L"1, 25.0, 120.9995, 25.0, 121.0005, 0.0", {false, false, true, true}},
        {L"2, 25.0, 120.9995, 25.0, 121.0005, 0.0", {false, true, false, true}},
        {L"3, 25.0, 120.9995, 25.0, 121.0005, 0.0", {true, true, true, true}},
    };
    for (const Case& c : cases)
    {
        writeGates(track, {c.line});
        chooseSession(session);
        // Checking the frame's list first separates a gate file that was not read from a wrong
        // choice of tools.
        EXPECT_EQ(m_pFrame->trackBeaconLines(), std::vector<CString>{c.line});
        EXPECT_EQ(tools(), c.tools) << static_cast<char>(c.line[0]);
    }
    // Only the split tool stays selected across a refresh.
    click(CDlgBeacon::IDC_TOOL_SPLIT);
    m_pPage->refreshContent();
    EXPECT_EQ(m_pPage->selectedTool(), kToolSplit);
    // The trace keeps its own copy of the tool for placing new gates, so it has to agree with the
    // page after a refresh.
    EXPECT_EQ(m_pPage->trace()->core().m_nNewBeaconType, kToolSplit);
    click(CDlgBeacon::IDC_TOOL_START);
    m_pPage->refreshContent();
    // A start tool does not survive the refresh even though a type 3 gate leaves it usable; the
    // page falls back to drag view.
    EXPECT_EQ(m_pPage->selectedTool(), kToolDragView);
}

TEST_F(DlgBeaconTest, ToolsAndOptionsShowThePictureOfTheirState)
{
    m_program.frame.dataFolder = wide(m_dataFolder);
    ASSERT_TRUE(open());
    // A type 3 gate leaves the four gate tools enabled, so each of them can be clicked in this
    // test.
    writeGates(addUserTrack(L"*Home"), {L"3, 25.0, 120.9995, 25.0, 121.0005, 0.0"});
    chooseSession(addSession(1, L"*Home"));
    const int gates[] = {CDlgBeacon::IDC_TOOL_START_FINISH, CDlgBeacon::IDC_TOOL_START,
                         CDlgBeacon::IDC_TOOL_FINISH, CDlgBeacon::IDC_TOOL_SPLIT};
    // What each control shows with the given tool selected; Show Comparison checked.
    auto expectPictures = [&](int selected) {
        for (int id : gates)
        {
            EXPECT_EQ(checked(id), id == selected) << id;
            EXPECT_EQ(picture(id), id == selected ? 853 : 849) << id;
        }
        EXPECT_EQ(checked(CDlgBeacon::IDC_TOOL_DRAG_VIEW), selected == CDlgBeacon::IDC_TOOL_DRAG_VIEW);
        EXPECT_EQ(picture(CDlgBeacon::IDC_TOOL_DRAG_VIEW), 723);
        EXPECT_EQ(picture(CDlgBeacon::IDC_SHOW_COMPARISON), 851);
        EXPECT_EQ(picture(CDlgBeacon::IDC_ADJUST_TRACE), 850);
    };
    expectPictures(CDlgBeacon::IDC_TOOL_DRAG_VIEW);
    click(CDlgBeacon::IDC_TOOL_FINISH);
    expectPictures(CDlgBeacon::IDC_TOOL_FINISH);
    // A second click on the selected tool keeps it.
    click(CDlgBeacon::IDC_TOOL_SPLIT);
    // The second click turns the toggle button off by itself, so the page must switch it on again:
    // one tool has to stay selected.
    click(CDlgBeacon::IDC_TOOL_SPLIT);
    expectPictures(CDlgBeacon::IDC_TOOL_SPLIT);
    m_pPage->refreshContent();
    expectPictures(CDlgBeacon::IDC_TOOL_SPLIT);
    click(CDlgBeacon::IDC_TOOL_DRAG_VIEW);
    expectPictures(CDlgBeacon::IDC_TOOL_DRAG_VIEW);

    click(CDlgBeacon::IDC_SHOW_COMPARISON);
    EXPECT_EQ(picture(CDlgBeacon::IDC_SHOW_COMPARISON), 850);
    m_pPage->refreshContent();
    EXPECT_EQ(picture(CDlgBeacon::IDC_SHOW_COMPARISON), 851) << "re-checked for a circuit session";
}

TEST_F(DlgBeaconTest, RaceTypesDecideWhatIsOffered)
{
    ASSERT_TRUE(open());
    // The sessions are inserted up front, so that between the blocks below nothing changes but the
    // selection. Race type 1 is a circuit, 4 a drag run, 5 a data log and 6 a roadbook.
    const int circuit = addSession(1, L"*Home");
    const int drag = addSession(4, L"Strip");
    const int dataLog = addSession(5, L"");
    const int roadbook = addSession(6, L"rally1");

    select(circuit);
    click(CDlgBeacon::IDC_SHOW_COMPARISON);
    EXPECT_FALSE(checked(CDlgBeacon::IDC_SHOW_COMPARISON));
    m_pPage->refreshContent();
    EXPECT_TRUE(checked(CDlgBeacon::IDC_SHOW_COMPARISON)) << "re-checked for a circuit session";
    EXPECT_TRUE(shown(CDlgBeacon::IDC_SET_TRACK_IMAGE));
    EXPECT_TRUE(enabled(CDlgBeacon::IDC_SET_TRACK_IMAGE)) << "Alpha lies near";
    EXPECT_FALSE(enabled(CDlgBeacon::IDC_ADJUST_TRACE)) << "a user track without a map";
    EXPECT_FALSE(shown(CDlgBeacon::IDC_EXPORT_ROADBOOK));

    // Drag runs and data logs keep session editing but lose what needs a track. The comparison box
    // must also end up unchecked, although the circuit before it left it checked.
    for (int id : {drag, dataLog})
    {
        select(id);
        EXPECT_TRUE(enabled(CDlgBeacon::IDC_EDIT_SESSION));
        for (int other : {CDlgBeacon::IDC_SHOW_COMPARISON, CDlgBeacon::IDC_ADJUST_TRACE,
                          CDlgBeacon::IDC_TOOL_DRAG_VIEW, CDlgBeacon::IDC_TOOL_SPLIT})
            EXPECT_FALSE(enabled(other)) << id << " " << other;
        EXPECT_FALSE(checked(CDlgBeacon::IDC_SHOW_COMPARISON));
        EXPECT_FALSE(shown(CDlgBeacon::IDC_SET_TRACK_IMAGE));
    }
    select(drag);
    // The title follows from drag type 3, which addSession() gives to race type 4.
    EXPECT_EQ(m_pPage->trace()->core().m_strTitle, CString(L"0-1/4 mile"));

    select(roadbook);
    const wxSize body = m_pPage->body()->GetClientSize();
    // The grid takes a fixed 430 at the right and the trace the rest: in a body 1000 wide, the
    // grid starts at 570 and the trace is 570 wide. A narrower body than this would leave no room
    // for the trace and make the sums below meaningless.
    ASSERT_GT(body.x, 430);
    EXPECT_TRUE(m_pPage->roadbookGrid()->IsShown());
    EXPECT_EQ(m_pPage->roadbookGrid()->GetSize().x, 430);
    EXPECT_EQ(m_pPage->roadbookGrid()->GetPosition().x, body.x - 430);
    EXPECT_EQ(m_pPage->trace()->GetSize().x, body.x - 430);
    EXPECT_TRUE(m_pPage->cellContainer()->IsShown());
    EXPECT_EQ(m_pPage->cellContainer()->GetPosition().y + m_pPage->cellContainer()->GetSize().y, body.y);
    EXPECT_TRUE(shown(CDlgBeacon::IDC_EXPORT_ROADBOOK));
    EXPECT_TRUE(enabled(CDlgBeacon::IDC_EXPORT_ROADBOOK));
    EXPECT_FALSE(shown(CDlgBeacon::IDC_SET_TRACK_IMAGE));
    EXPECT_FALSE(enabled(CDlgBeacon::IDC_EDIT_SESSION));

    select(circuit);
    // Going back to a circuit has to undo the roadbook layout, or the trace would stay 430 too
    // narrow.
    EXPECT_FALSE(m_pPage->roadbookGrid()->IsShown());
    EXPECT_EQ(m_pPage->trace()->GetSize().x, body.x);
}

TEST_F(DlgBeaconTest, ComparisonTracesAndResizesReadPointsOnlyWhenTheSessionsChange)
{
    ASSERT_TRUE(open());
    const int a = addSession(1, L"*Home");
    const int b = addSession(1, L"*Home");
    const int before = m_pPage->traceLoads();
    // The session names a and b as its comparisons, so three traces are drawn: its own and two
    // others.
    select(addSession(1, L"*Home", 0, a, b));
    EXPECT_EQ(m_pPage->trace()->core().slotCount(), 3);
    const int loads = m_pPage->traceLoads();
    EXPECT_EQ(loads, before + 1) << "one selection reads the points once";
    const wxSize size = m_pPage->GetSize();
    // Five different sizes with a forced layout each time make the trace redraw at new scales; the
    // load counter must not move, since the points are already in memory.
    for (int i = 0; i < 5; ++i)
    {
        m_pPage->SetSize(size.x - 10 * (i + 1), size.y - 5 * (i + 1));
        m_pPage->Layout();
    }
    m_pPage->SetSize(size);
    m_pPage->Layout();
    EXPECT_EQ(m_pPage->traceLoads(), loads);

    click(CDlgBeacon::IDC_SHOW_COMPARISON);
    EXPECT_EQ(m_pPage->trace()->core().slotCount(), 1);
    // Comparison was switched off just above. Two slots, the session and its one comparison, show
    // that selecting a circuit session switched it on again.
    select(addSession(1, L"*Home", 0, a));
    EXPECT_EQ(m_pPage->trace()->core().slotCount(), 2);
}

TEST_F(DlgBeaconTest, AdjustTraceAsksAndRecoverTraceZeroesTheOffsetWithOneReanalysis)
{
    ASSERT_TRUE(open());
    // Map id 1 makes this a user copy of the catalogue's first track. Without such a link, as with
    // the "*Home" tracks elsewhere, Adjust Trace stays disabled.
    addUserTrack(L"*Copy", 1);
    const int id = addSession(1, L"*Copy");
    select(id);
    EXPECT_TRUE(enabled(CDlgBeacon::IDC_ADJUST_TRACE)) << "a user copy of a catalogue track";
    EXPECT_FALSE(shown(CDlgBeacon::IDC_RECOVER_TRACE));
    {
        testenv::ModalScript script;
        script.answer(lang(983), wxID_CANCEL);
        click(CDlgBeacon::IDC_ADJUST_TRACE);
        EXPECT_EQ(script.pending(), 0u);
    }
    // The click had already flipped the button, so a cancelled question must restore the value and
    // the picture, not just leave the mode off.
    EXPECT_FALSE(checked(CDlgBeacon::IDC_ADJUST_TRACE));
    EXPECT_EQ(picture(CDlgBeacon::IDC_ADJUST_TRACE), 850);
    EXPECT_FALSE(m_pPage->trace()->core().m_bOffsetDrag);
    {
        testenv::ModalScript script;
        script.answer(lang(983), wxID_OK);
        click(CDlgBeacon::IDC_ADJUST_TRACE);
    }
    EXPECT_TRUE(m_pPage->trace()->core().m_bOffsetDrag);
    EXPECT_EQ(picture(CDlgBeacon::IDC_ADJUST_TRACE), 851);

    SessList_S s = row(id);
    s.diffLat = 0.0001;
    ASSERT_TRUE(CSessListDb::getInstance()->updateSession(&s));
    // The offset was written straight to the store, so the session is selected again to make the
    // page read it.
    select(id);
    EXPECT_FALSE(checked(CDlgBeacon::IDC_ADJUST_TRACE)) << "301 resets the mode";
    EXPECT_FALSE(m_pPage->trace()->core().m_bOffsetDrag);
    EXPECT_TRUE(shown(CDlgBeacon::IDC_RECOVER_TRACE));
    NoticeCount reanalysed(NOTIFY_SESSION_REANALYSED);
    click(CDlgBeacon::IDC_RECOVER_TRACE);
    EXPECT_EQ(row(id).diffLat, 0);
    EXPECT_TRUE(testenv::pumpUntil([&] { return !shown(CDlgBeacon::IDC_RECOVER_TRACE); }));
    // The button can vanish before a second broadcast would arrive. The extra 50 ms give one time
    // to show up, so the count of 1 means exactly one reanalysis.
    testenv::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(reanalysed.count, 1);
}

// Recover Trace on a session list that cannot be written (a full disk; a folder nothing may be
// made in): the user hears why in the display language, and nothing changes: the list keeps the
// shift byte for byte, the page its button, and the session is not analysed again.
TEST_F(DlgBeaconTest, RecoverTraceOnAListThatCannotBeWrittenSaysWhyAndChangesNothing)
{
    ASSERT_TRUE(open());
    addUserTrack(L"*Copy", 1);
    const int id = addSession(1, L"*Copy");
    SessList_S shifted = row(id);
    shifted.diffLat = 0.0001;
    shifted.diffLon = -0.0002;
    ASSERT_TRUE(CSessListDb::getInstance()->updateSession(&shifted));
    select(id);
    ASSERT_TRUE(shown(CDlgBeacon::IDC_RECOVER_TRACE));
    testenv::DisplayLanguage language;
    language.switchTo(1031);
    const std::string sessions = m_workspace + "/sessions";
    const std::string list = plat::wideToUtf8(CSessListDb::getInstance()->listPath().str());
    // The whole file is kept for comparison, because equal field values alone would not reveal a
    // partly rewritten list.
    const std::string before = testenv::readAll(list);
    ASSERT_FALSE(before.empty());
    testenv::FolderWriteStops stops(sessions);
    bool lockable = true;
    for (const auto& s : stops.stops())
    {
        SCOPED_TRACE(s.what);
        NoticeCount reanalysed(NOTIFY_SESSION_REANALYSED);
        // The expected text is built from the message format and the reason for the error code
        // that fits this stop: ENOSPC for a full disk, EACCES for a folder that cannot be written.
        CString expected;
        expected.Format(plat::runtimeFormat(langString(2812)),
                        writeFailureReason(s.fault == faultDiskFull ? ENOSPC : EACCES).GetString());
        // A stop that this system cannot impose is passed over and remembered. The other stops
        // still run, and the test then reports itself as skipped rather than passed.
        if (!s.stop(true))
        {
            lockable = false;
            continue;
        }
        {
            testenv::ModalScript script;
            script.answer("", wxID_OK);
            click(CDlgBeacon::IDC_RECOVER_TRACE);
            // The stop is lifted before the assertions, because a failing ASSERT leaves the test
            // at once and would otherwise leave the folder blocked.
            s.stop(false);
            EXPECT_EQ(script.pending(), 0u);
            ASSERT_EQ(script.messages().size(), 1u);
            EXPECT_EQ(script.messages()[0].utf8_string(), plat::wideToUtf8(expected.str()));
        }
        EXPECT_EQ(testenv::readAll(list), before);
        // row() reads the list again while getCurSession() gives the copy the page works with.
        // Both must keep the shift, or the page would show a recovery that was never stored.
        EXPECT_EQ(row(id).diffLat, 0.0001);
        EXPECT_EQ(row(id).diffLon, -0.0002);
        EXPECT_EQ(CSessListDb::getInstance()->getCurSession()->diffLat, 0.0001) << "what the page shows";
        EXPECT_TRUE(shown(CDlgBeacon::IDC_RECOVER_TRACE));
        EXPECT_EQ(reanalysed.count, 0);
    }
    if (!lockable)
        GTEST_SKIP()
            << "this file system cannot keep a folder from being written: the read-only row did not run";
}

TEST_F(DlgBeaconTest, SetTrackImageLinksTheUserTrackAndResetUnlinksIt)
{
    ASSERT_TRUE(open());
    const int track = addUserTrack(L"*Home");
    select(addSession(1, L"*Home"));
    // The counter lives through both dialogs, so it reads 1 after the save and 2 after the reset.
    NoticeCount reanalysed(NOTIFY_SESSION_REANALYSED);
    {
        testenv::ModalScript script;
        // click() does not return until the modal dialog closes, so the script has to work the
        // dialog from inside. The cast relies on the chooser being the dialog that this button
        // opens.
        script.drive(wxString(), [](wxDialog& shown) {
            auto& chooser = static_cast<CDlgSelTrackmap&>(shown);
            ASSERT_GE(chooser.grid()->GetNumberRows(), 1);
            chooser.grid()->SetGridCursor(0, 0);
            testenv::pressButton(chooser, CDlgSelTrackmap::IDC_SAVE);
        });
        click(CDlgBeacon::IDC_SET_TRACK_IMAGE);
        EXPECT_EQ(script.pending(), 0u);
    }
    LocalTrack_S t;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackById(track, &t));
    // The grid's first row is the nearby catalogue track 1, so saving it writes map id 1 into the
    // user track.
    EXPECT_EQ(t.mapId, 1);
    EXPECT_EQ(reanalysed.count, 1);
    m_pPage->refreshContent();
    EXPECT_TRUE(enabled(CDlgBeacon::IDC_ADJUST_TRACE));
    {
        testenv::ModalScript script;
        script.drive(wxString(),
                     [](wxDialog& shown) { testenv::pressButton(shown, CDlgSelTrackmap::IDC_RESET); });
        click(CDlgBeacon::IDC_SET_TRACK_IMAGE);
    }
    // The row is queried again because t is a copy that does not follow the store; the reset has
    // to bring the map id back to 0.
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackById(track, &t));
    EXPECT_EQ(t.mapId, 0);
    EXPECT_EQ(reanalysed.count, 2);
}

TEST_F(DlgBeaconTest, DeviceStateFromAWorkerReachesTheNextExport)
{
    m_program.frame.dataFolder = wide(m_dataFolder);
    ASSERT_TRUE(open());
    installTrackDialogServices(m_program);
    // The track's one start/finish, 20 metres wide across (25.0, 121.0), is what gets exported.
    writeGates(addUserTrack(L"*Home"), {L"0, 25.0, 120.9999008, 25.0, 121.0000992, 0.0"});
    chooseSession(addSession(1, L"*Home"));
    // Without this one gate the export would have nothing to write, so the test stops here rather
    // than failing later at the file.
    ASSERT_EQ(m_pFrame->trackBeaconLines().size(), 1u);
    const std::string drive = testenv::makeTempDir("drive");
    testenv::runOnWorker([&] {
        // The record lives on the worker's stack and is gone when the lambda returns, so the frame
        // cannot lean on it afterwards and has to hold its own copy of the fields.
        DeviceStateInfo_S info;
        info.devModel = 2;
        info.drivePath = wide(drive + "/");
        info.attached = true;
        getAppNotifyRegistry().broadcast(0, NOTIFY_DEVICE_STATE, &info);
    });
    // The frame takes over the device state on the UI thread. Exporting before that would still
    // see the old device, so the test pumps until the model number 2 has arrived.
    ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->deviceImport().deviceFields().type == 2; }));
    {
        testenv::ModalScript script;
        script.answer(lang(395) + " (BCN1)", wxID_OK);
        sendCommand(kCmdBeaconExportToDevice);
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(std::filesystem::file_size(drive + "/C_BEACON/SHARED/BCN1.BIN"), 148u);
}

TEST_F(DlgBeaconTest, LanguageChangeRelabelsThePageAndItsRoadbookParts)
{
    ASSERT_TRUE(open());
    select(addSession(6, L"rally1"));
    CWndRoadbookGrid* grid = m_pPage->roadbookGrid();
    CDlgRoadbookCell* cell = m_pPage->cellEditor();
    // A missing window or tooltip gives "(none)", which fails the comparison with a readable text
    // instead of crashing on a null pointer.
    auto tip = [](wxWindow* w) { return w && w->GetToolTip() ? w->GetToolTip()->GetTip() : wxString("(none)"); };

    testenv::DisplayLanguage language;
    for (WORD lang : testenv::kLanguagesThereAndBack)
    {
        // The page stays open and the session selected, so the new texts can only come from the
        // page relabelling itself. The list of languages also returns, which catches a label that
        // changes once and then sticks.
        language.switchTo(lang);
        auto text = [lang](int id) { return wxString(testenv::langTextIn(lang, id)); };
        // Buttons carry their text as label and tooltip; the tools a tooltip of their own.
        const std::pair<int, int> labels[] = {
            {CDlgBeacon::IDC_SHOW_COMPARISON, 665}, {CDlgBeacon::IDC_ADJUST_TRACE, 818},
            {CDlgBeacon::IDC_RECOVER_TRACE, 989},   {CDlgBeacon::IDC_EDIT_SESSION, 1028},
            {CDlgBeacon::IDC_SET_TRACK_IMAGE, 1003}, {CDlgBeacon::IDC_EXPORT_ROADBOOK, 852},
            {CDlgBeacon::IDC_TOOL_START, 662}};
        for (const auto& [id, number] : labels)
        {
            EXPECT_EQ(text(number), control(id)->GetLabel()) << lang << " " << id;
            // The start tool's tooltip differs from its label, so it is left out here and checked
            // against text 894 after the loop.
            if (id != CDlgBeacon::IDC_TOOL_START)
            {
                EXPECT_EQ(text(number), tip(control(id))) << lang << " " << id;
            }
        }
        EXPECT_EQ(text(894), tip(control(CDlgBeacon::IDC_TOOL_START))) << lang;
        EXPECT_EQ(text(897), tip(control(CDlgBeacon::IDC_TOOL_DRAG_VIEW))) << lang;
        // The roadbook grid's headers and the cell editor's tooltips and placeholders.
        EXPECT_EQ(text(853), grid->GetColLabelValue(0)) << lang;
        // Only the beginning is compared, because this header may carry more after the translated
        // word.
        EXPECT_TRUE(grid->GetColLabelValue(1).StartsWith(text(854))) << lang;
        EXPECT_EQ(text(857), grid->GetColLabelValue(3)) << lang;
        EXPECT_EQ(text(854), tip(cell->field(CDlgRoadbookCell::kIdStage))) << lang;
        EXPECT_EQ(text(859), tip(cell->field(CDlgRoadbookCell::kIdNote))) << lang;
        // The placeholder is held as the field's value, so it has to be translated like a label
        // and is read with GetValue().
        EXPECT_EQ(wxGetTranslation("Name..."), cell->field(CDlgRoadbookCell::kIdName)->GetValue()) << lang;
    }
}
} // namespace
