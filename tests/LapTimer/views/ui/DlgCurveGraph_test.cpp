// The chart panel under Xvfb on real stores: a synthetic circuit session with two comparison
// sessions analysed into their files by the real lap engines, the panel in a frame of its own
// with the real re-analysis behind its frame view. Covers the choosers, the tables in the
// general and the analysis modes, the replay on an injected clock, the splitters by mouse
// drags, a data-log session and the reference lap dialog.

#include "DlgCurveGraph.h"
#include "DlgEqualDevide.h"
#include "DlgSetReferenceLap.h"
#include "DlgTraceTableList.h"
#include "RacingChartWnd.h"
#include "RacingTraceWnd.h"

#include "CurrentBeaconSet.h"
#include "LapAnalysisData.h"
#include "LapCompareData.h"
#include "LapTimeFormat.h"
#include "ListCtrlExtension.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessionReanalysis.h"
#include "TrackAssignment.h"
#include "TrackBeaconFiles.h"
#include "UnitSetting.h"
#include "hxlLib.h"
#include "hxlNotifyRegistry.h"

#include "LapTimer/laptiming/AnalysedSession.h"
#include "LapTimer/laptiming/SyntheticSession.h"
#include "Platform/Utf.h"
#include "support/BrakingLaps.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/scrolbar.h>
#include <wx/textctrl.h>

#include <cmath>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// The frame as the panel sees it, over the real re-analysis of the test's data folder.
struct TestFrame : chartPanelFrame_V
{
    // Members are built in the order they are declared, not in the order of this list. assignment
    // keeps to files and current, and reanalysis to assignment and files, so moving a declaration
    // could hand over an object that is not yet built.
    explicit TestFrame(const CString& data)
        : files(data, CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(), CSessListDb::getInstance()),
          assignment(files, current), reanalysis(assignment, files)
    {}
    std::vector<CString>* trackBeaconLines() override { return &lines; }
    void collectSplits(const Beacon_S* gates, int gateCount, int sessId, const WayPoint_S* points,
                       int pointCount, std::vector<SplitRecord_S>* out) override
    {
        // Counted so that a test can prove the panel fetched its splits through the frame; the
        // work itself goes to the real re-analysis.
        ++collects;
        reanalysis.collectSplits(gates, gateCount, sessId, points, pointCount, out);
    }

    CTrackBeaconFiles files;
    CCurrentBeaconSet current;
    CTrackAssignment assignment;
    CSessionReanalysis reanalysis;
    std::vector<CString> lines;
    int collects = 0;
};

// The fixed start time, 2023/11/14 22:13:20 UTC, makes the end time in the data-log test
// predictable.
SessList_S row(int raceType, const wchar_t* name)
{
    SessList_S r;
    r.raceType = raceType;
    r.sName = name;
    r.nHz = 25;
    r.startTime = 1700000000;
    return r;
}

class DlgCurveGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The stores are moved to a temporary folder before the first session is added and before
        // TestFrame takes the store singletons, so the sessions and the panel work on the same
        // data.
        work = testenv::makeTempDir("chartpanel");
        data = plat::wideToUtf8(getHxlLib().getDataFolder().GetString());
        testenv::rerootFrameStores(work, data);
        getUnitSetting()->m_nDistanceUnit = 0;
        CRegistrySetting::g_SetChartTimeBased(false, true);
        // Four equal sectors is the value the sector dialog opens with, so a test that merely
        // answers OK gets gates at the quarters.
        CRegistrySetting::g_SetAnalysisDistDevide(4);
        // One start/finish line and three split gates give every circuit lap four splits: to gates
        // 1, 2 and 3 and back to the line. splitOf relies on this four.
        gates.push_back(track.gate(0, 50.0));
        for (int k = 1; k <= 3; ++k)
            gates.push_back(track.gate(3, track.straightStart(k) + 100.0));
        const testenv::BrakingRun a = testenv::driveBrakingLaps(track, {40.0, 42.0, 41.0});
        const testenv::BrakingRun b = testenv::driveBrakingLaps(track, {39.0, 43.0});
        const testenv::BrakingRun c = testenv::driveBrakingLaps(track, {41.0, 40.0, 44.0});
        idA = synth::addSession(row(0, L"*Synthetic"), a.samples);
        idB = synth::addSession(row(0, L"*Synthetic"), b.samples);
        idC = synth::addSession(row(0, L"*Synthetic"), c.samples);
        // The sessions must be in the store before this, since the analysis is filed by their ids.
        // The first run is A's own; the next two analyse B and C as comparisons of A.
        ra = synth::analyseCircuit(idA, 0, gates, a.samples);
        rb = synth::analyseCircuit(idA, idB, gates, b.samples);
        rc = synth::analyseCircuit(idA, idC, gates, c.samples);
        ASSERT_EQ(3, ra.laps);
        ASSERT_EQ(2, rb.laps);
        ASSERT_EQ(3, rc.laps);
        synth::setLapSummary(idA, ra, idB, idC);
        synth::selectWithComparisons(idA, &rb, idB, &rc, idC);

        frameView = std::make_unique<TestFrame>(getHxlLib().getDataFolder());
        frame = new wxFrame(nullptr, wxID_ANY, "charts");
        frame->SetClientSize(1200, 420);
        panel = new CDlgCurveGraph(frame, *frameView);
        panel->SetSize(frame->GetClientSize());
        // The clock moves only when a test changes now, and the timer starter only records its
        // arguments. No real tick arrives, so tests call onReplayTimer themselves and the results
        // do not depend on machine speed.
        panel->m_clock = [this] { return now; };
        panel->m_timerStarter = [this](int id, int ms) {
            timers.push_back({id, ms});
            return timersWork;
        };
        frame->Show();
        testenv::pumpFor(50ms);
    }
    void TearDown() override
    {
        // wxWidgets puts off deleting a top-level window until the event loop is idle, so the loop
        // is pumped here. The panel holds a reference to frameView and has to be gone before the
        // fixture's members are destroyed.
        frame->Destroy();
        testenv::pumpFor(20ms);
        // The comparison data and the current session are process-wide, so they are emptied for
        // the next test.
        getLapCompareData()->loadLaps(0, nullptr, nullptr, nullptr, 0);
        CSessListDb::getInstance()->setCurSession(0);
    }

    // On the GUI thread the panel handles the broadcast before it returns, so tests can read the
    // controls on the next line.
    void select() { getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_SELECTED, nullptr); }
    // SetSelection sends no event, so the handler is called directly. Item 0 is no lap, 1 to 3 are
    // the session's laps, 4 and 5 those of C1, and 6 to 8 those of C2.
    void choose(int slot, int item)
    {
        panel->lapChooser(slot)->SetSelection(item);
        panel->onLapChoiceChanged();
    }
    wxString cell(CDlgTraceTableList* t, int row, int col) const { return t->list()->GetItemText(row, col); }
    int rows(CDlgTraceTableList* t) const { return t->list()->GetItemCount(); }
    // Painting happens in the event loop, so this pumps until the chart reports a finished frame
    // or two seconds pass. The replay test waits here before it plays or steps.
    bool painted()
    {
        return testenv::pumpUntil([this] { return panel->chart()->frameReady(); }, 2s);
    }
    // Sends the event straight to the panel, in panel coordinates, so no real pointer is needed.
    // The left button counts as held for the press and the moves, but not for the release.
    void mouse(wxEventType type, wxPoint p)
    {
        wxMouseEvent e(type);
        e.SetPosition(p);
        e.SetEventObject(panel);
        e.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION);
        panel->ProcessWindowEvent(e);
    }
    // comp 0 is the session itself, 1 and 2 the comparisons; laps count from 1 and k from 0. The
    // splits lie flat, four to a lap, so lap 2 with k = 1 is entry 5. This holds only for the
    // fixture's four-gate circuit.
    const SplitRecord_S* splitOf(int comp, int lap, int k) const
    {
        const CLapAnalysisData* m = panel->model();
        const SplitRecord_S* s =
            comp == 0 ? m->getSplits() : (comp == 1 ? m->getCompareSplits1() : m->getCompareSplits2());
        return &s[(lap - 1) * 4 + k];
    }

    synth::Track track{300.0, 400.0, 60.0};
    std::vector<Beacon_S> gates;
    std::string work, data;
    int idA = 0, idB = 0, idC = 0;
    synth::RunResult ra, rb, rc;
    std::unique_ptr<TestFrame> frameView;
    wxFrame* frame = nullptr;
    CDlgCurveGraph* panel = nullptr;
    int64_t now = 1000;
    bool timersWork = true;
    std::vector<std::pair<int, int>> timers;
};
} // namespace

TEST_F(DlgCurveGraphTest, ChoosersListEveryLapAsItemDataAndCloseUp)
{
    select();
    wxChoice* first = panel->lapChooser(0);
    // One entry for no lap, then three, two and three laps: nine in all. B's first lap is
    // therefore item 4 and C's last is item 8.
    ASSERT_EQ(1u + 3 + 2 + 3, first->GetCount());
    EXPECT_EQ("No lap selected", first->GetString(0));
    const CLapAnalysisData* m = panel->model();
    ASSERT_NE(nullptr, m);
    for (int i = 1; i <= 3; ++i)
    {
        wxString expect =
            wxString::Format("Lap %02d  (%s)", i, formatLapTime(m->getLaps()[i - 1].duration).GetString());
        if (i == ra.bestLap)
            expect += " - BEST";
        EXPECT_EQ(expect, first->GetString(unsigned(i)));
    }
    wxString c1 =
        wxString::Format("C1 - Lap 01  (%s)", formatLapTime(m->getCompareLaps1()[0].duration).GetString());
    if (rb.bestLap == 1)
        c1 += " - BEST";
    EXPECT_EQ(c1, first->GetString(4));
    EXPECT_TRUE(first->GetString(8).StartsWith("C2 - Lap 03  ("));
    for (int s = 1; s < 3; ++s)
        EXPECT_EQ(first->GetCount(), panel->lapChooser(s)->GetCount());
    // The session's best lap is chosen in slot 1.
    EXPECT_EQ(ra.bestLap, first->GetSelection());
    EXPECT_EQ(idA, panel->chosenSession(0));
    EXPECT_EQ(ra.bestLap, panel->chosenLap(0));

    // Only slot 3: it moves to slot 1. Slots 1 and 3: the third moves to 2.
    choose(0, 0);
    choose(2, 8);
    EXPECT_EQ(8, panel->lapChooser(0)->GetSelection());
    EXPECT_EQ(0, panel->lapChooser(2)->GetSelection());
    EXPECT_EQ(idC, panel->chosenSession(0));
    EXPECT_EQ(3, panel->chosenLap(0));
    choose(2, 5);
    EXPECT_EQ(5, panel->lapChooser(1)->GetSelection());
    EXPECT_EQ(0, panel->lapChooser(2)->GetSelection());
    EXPECT_EQ(idB, panel->chosenSession(1));
    EXPECT_EQ(2, getLapCompareData()->getLapCount());

    // 306: a comparison lap in slot 1; a lap the session lacks leaves item 0.
    int32_t go[3] = {2, 1, 2};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_GOTO_MAP, go);
    EXPECT_EQ(5, panel->lapChooser(0)->GetSelection());
    // The last number is the lap: 2 chose item 5, the second lap of C1. C1 has only two laps, so 9
    // matches nothing and the slot is cleared instead of keeping the earlier choice.
    go[2] = 9;
    getAppNotifyRegistry().broadcast(-1, NOTIFY_GOTO_MAP, go);
    EXPECT_EQ(0, panel->lapChooser(0)->GetSelection());
    EXPECT_EQ(0, getLapCompareData()->getLapCount());
}

TEST_F(DlgCurveGraphTest, NotificationsFromAWorkerAreHandledOnTheGuiThread)
{
    // No session was selected before, so the chooser is empty. It must still be empty after the
    // join, which shows that the worker only queued the work; the pump then fills in the nine
    // entries on the GUI thread.
    std::thread worker([] { getAppNotifyRegistry().broadcast(-1, NOTIFY_COMPARE_SESSIONS_CHOSEN, nullptr); });
    worker.join();
    EXPECT_EQ(0u, panel->lapChooser(0)->GetCount());
    EXPECT_TRUE(testenv::pumpUntil([this] { return panel->lapChooser(0)->GetCount() == 9; }));
}

TEST_F(DlgCurveGraphTest, CaptionSmoothingAxisAndLanguage)
{
    select();
    EXPECT_EQ(CString(L"*Synthetic"), panel->trace()->core().m_strTitle);
    wxButton* smooth = panel->button(CDlgCurveGraph::IDC_SMOOTH);
    EXPECT_EQ("Speed Smooth 0", smooth->GetLabel());
    // Each click adds one level and 5 wraps to 0. The extra step to 1 leaves a level other than 0,
    // so the reset by the new selection below can be seen.
    for (int expect : {1, 2, 3, 4, 5, 0, 1})
    {
        panel->onSmoothClicked();
        EXPECT_EQ(expect, panel->smoothLevel());
        EXPECT_EQ(wxString::Format("Speed Smooth %d", expect), smooth->GetLabel());
    }
    // A new selection starts again at 0.
    select();
    EXPECT_EQ(0, panel->smoothLevel());

    wxButton* axis = panel->button(CDlgCurveGraph::IDC_AXIS);
    EXPECT_EQ("Time-base", axis->GetLabel());
    panel->onAxisBaseClicked();
    EXPECT_EQ("Distance-base", axis->GetLabel());
    EXPECT_FALSE(CRegistrySetting::g_GetChartTimeBased(false));

    // The language notification keeps the choices.
    choose(1, 6);
    getAppNotifyRegistry().broadcast(-1, NOTIFY_LANGUAGE_CHANGED, nullptr);
    EXPECT_EQ(ra.bestLap, panel->lapChooser(0)->GetSelection());
    // The language change refills the lists with new texts, so the choices have to be put back by
    // item. Both slots are checked because only slot 1 would also get its lap from the default
    // choice.
    EXPECT_EQ(6, panel->lapChooser(1)->GetSelection());
    EXPECT_EQ("No lap selected", panel->lapChooser(2)->GetString(0));
}

TEST_F(DlgCurveGraphTest, GeneralTablesShowSplitsAndDifferences)
{
    select();
    choose(0, 1);
    choose(1, 1);
    CDlgTraceTableList* split = panel->splitTable();
    CDlgTraceTableList* sector = panel->sectorTable();
    ASSERT_EQ(4, rows(split));
    // The split table measures from the start to each gate, the sector table from one gate to the
    // next. Both end at F, so four gates give four rows in each.
    const char* splitLabels[] = {"S-1", "S-2", "S-3", "S-F"};
    const char* sectorLabels[] = {"S-1", "1-2", "2-3", "3-F"};
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ(splitLabels[r], cell(split, r, 0));
        EXPECT_EQ(sectorLabels[r], cell(sector, r, 0));
        EXPECT_EQ(wxString(formatLapTime(splitOf(0, 1, r)->duration).GetString()), cell(split, r, 1));
    }
    // The same lap twice with DIFF: "00.000" in every row of the second column.
    panel->diffBox()->SetValue(true);
    panel->onDiffClicked();
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ("00.000", cell(split, r, 2));
        EXPECT_EQ("00.000", cell(sector, r, 2));
    }
    // A comparison lap against it: the difference of the same row.
    choose(1, 4);
    // The second column is the lap in slot 2 minus the lap in slot 1, so a positive value means
    // that slot 2 took longer to reach S-2.
    const double d = diffRounded3(splitOf(1, 1, 1)->duration, splitOf(0, 1, 1)->duration);
    EXPECT_EQ(wxString(formatLapTimeDiff(d).GetString()), cell(split, 1, 2));
    // No lap: both tables empty.
    choose(1, 0);
    // Slot 2 was cleared first on purpose. Clearing slot 1 while slot 2 still held a lap would let
    // that lap move up, and the tables would not be empty.
    choose(0, 0);
    EXPECT_EQ(0, rows(split));
    EXPECT_EQ(0, rows(sector));
}

TEST_F(DlgCurveGraphTest, FourEqualSectorsPlaceGatesAtTheQuarters)
{
    select();
    choose(0, 1);
    // The mode change opens a modal dialog, so the script has to be waiting before the handler
    // runs. Nothing left pending afterwards proves that the dialog did appear.
    testenv::ModalScript script;
    script.answer("", wxID_OK);
    panel->modeChooser()->SetSelection(1);
    panel->onAnalysisModeChanged();
    EXPECT_EQ(0u, script.pending());
    EXPECT_EQ("By equal sectors: 4", panel->modeChooser()->GetString(1));
    const int g = panel->analysisGateCount();
    // The copied start/finish line, then a gate at each quarter (one more may fall on the end).
    ASSERT_GE(g, 4);
    EXPECT_EQ(0, panel->analysisGates()[0].type);
    // The gates are placed along the lap in slot 1. Lap distance is in kilometres and channel
    // distance in metres, hence the factor 1000.
    const CLapCompareData* model = getLapCompareData();
    const ChannelPoint_S* ch = model->getChannels(0);
    const double lapMetres = model->getLap(0)->lap.distance * 1000.0;
    ASSERT_GE(panel->gateSplits(0).size(), 3u);
    for (int k = 1; k <= 3; ++k)
    {
        EXPECT_EQ(3, panel->analysisGates()[k].type);
        // The first point of the reference lap past each quarter of its distance.
        const int idx = panel->analysisGatePoints()[k];
        // The gate point may not be the first one, because the check below reads the point before
        // it. Together the two checks pin the crossing: idx is past the quarter and idx - 1 is
        // still short of it, each with a centimetre of slack.
        ASSERT_GT(idx, 0);
        EXPECT_GE(ch[idx].distance, lapMetres * k / 4.0 - 0.01) << k;
        EXPECT_LT(ch[idx - 1].distance, lapMetres * k / 4.0 + 0.01) << k;
        // The lap engine crosses the gate where the lap was there (within one grid step).
        EXPECT_NEAR(ch[idx].time / 1000.0, panel->gateSplits(0)[size_t(k - 1)].duration, 0.12) << k;
    }
    EXPECT_EQ(size_t(g), panel->gateLines().size());
    EXPECT_GT(frameView->collects, 0);
    CDlgTraceTableList* split = panel->splitTable();
    // On a circuit the start/finish line also ends the lap, so there are as many rows as gates. A
    // point-to-point run has one fewer.
    ASSERT_EQ(g, rows(split));
    EXPECT_EQ("S-1", cell(split, 0, 0));
    EXPECT_EQ("S-F", cell(split, g - 1, 0));
    EXPECT_EQ("1-2", cell(panel->sectorTable(), 1, 0));
    EXPECT_EQ(wxString(formatLapTime(panel->gateSplits(0)[0].duration).GetString()), cell(split, 0, 1));
    // The gate chooser lists the computed gates.
    ASSERT_EQ(unsigned(g), panel->gateChooser()->GetCount());
    EXPECT_EQ("S3", panel->gateChooser()->GetString(3));

    // No lap chosen: the analysis tables are emptied, not left as they were.
    choose(0, 0);
    EXPECT_EQ(0, rows(split));

    // Back to the general analysis: the session's own gates again.
    choose(0, 1);
    panel->modeChooser()->SetSelection(0);
    panel->onAnalysisModeChanged();
    // The chart has to drop the computed gates along with the tables; otherwise it would keep
    // dividing the lap at the quarters.
    EXPECT_FALSE(panel->chart()->core().hasAnalysisGates());
    EXPECT_EQ(4, rows(split));
}

TEST_F(DlgCurveGraphTest, TheEqualSectorDialogRefusesZeroAndMoreThanThirty)
{
    // Starts at a value the dialog cannot produce here, so a 7 at the end can only come from the
    // accepted save.
    int result = -1;
    testenv::ModalScript script;
    // The script entries follow the order in which the windows open: first the sector dialog, then
    // the message box that 31 raises from inside its save handler. The refused 31 and 0 leave the
    // dialog open, and 7 closes it.
    script.interact("", [](wxDialog& d) {
        auto& dlg = static_cast<CDlgEqualDevide&>(d);
        EXPECT_EQ("4", dlg.edit()->GetValue());
        dlg.edit()->SetValue("31");
        dlg.onSave();
        dlg.edit()->SetValue("0");
        dlg.onSave();
        dlg.edit()->SetValue("7");
        dlg.onSave();
    });
    script.answer("Please set the value to 30 or less.", wxID_OK);
    CDlgEqualDevide dlg(&result, panel);
    EXPECT_EQ(wxID_OK, dlg.ShowModal());
    EXPECT_EQ(7, result);
}

TEST_F(DlgCurveGraphTest, ReplayPlaysOnTheInjectedClockAndEndsAfterTheGate)
{
    select();
    choose(0, 1);
    choose(1, 4);
    EXPECT_EQ(CChartReplay::stepLengthFor(true), panel->replay().stepLength());
    ASSERT_TRUE(painted());
    panel->onReplayPlay();
    // Playing starts exactly one timer, id 200 with a period of 80 ms. The replay position comes
    // from the clock and not from counting ticks, so one late tick after 500 ms is enough to reach
    // 1.0.
    ASSERT_EQ(1u, timers.size());
    EXPECT_EQ(std::make_pair(200, 80), timers[0]);
    EXPECT_EQ(1, panel->replay().state());
    now += 500;
    panel->onReplayTimer();
    EXPECT_DOUBLE_EQ(1.0, panel->replay().position());
    EXPECT_EQ(1, panel->chart()->core().replayState());
    // Scroll input is ignored while it plays.
    panel->chart()->zoomIn();
    // Taken after zooming in, because a page to the right needs some hidden part to move to. The
    // same scroll after the stop does change the start, which proves that it was the playing that
    // blocked it.
    const int64_t start = panel->chart()->core().viewStart();
    panel->onScroll(CRacingChartCore::SCROLL_PAGE_RIGHT, 0);
    EXPECT_EQ(start, panel->chart()->core().viewStart());
    panel->onReplayStop();
    EXPECT_EQ(0, panel->chart()->core().replayState());
    panel->onScroll(CRacingChartCore::SCROLL_PAGE_RIGHT, 0);
    EXPECT_NE(start, panel->chart()->core().viewStart());

    // Gate S2: the end is the longest remaining part of a shown lap after S2.
    panel->gateChooser()->SetSelection(2);
    panel->onGateChanged();
    EXPECT_EQ(2, panel->gateIndex());
    // Split durations count from the start of the lap, so lap time minus the split at S2 is what
    // remains. If the laps had 40 s and 42 s left, the replay would end at 42 s, letting the
    // slower one finish.
    const double restA = panel->model()->getLaps()[0].duration - splitOf(0, 1, 1)->duration;
    const double restB = panel->model()->getCompareLaps1()[0].duration - splitOf(1, 1, 1)->duration;
    EXPECT_NEAR(std::max(restA, restB), panel->replay().end(), 1e-9);
    // Step forward stops there.
    ASSERT_TRUE(painted());
    CRacingChartWnd* chart = panel->chart();
    // Uses the chart's own position callback to stand 0.01 before the end. A full step would
    // overshoot, so the next step forward must stop exactly at the end and disable its button.
    chart->m_pfnPosChanged(chart->m_pPosUser, panel->replay().end() - 0.01, 1);
    ASSERT_TRUE(painted());
    panel->onReplayStepForward();
    EXPECT_DOUBLE_EQ(panel->replay().end(), panel->replay().position());
    EXPECT_FALSE(panel->button(CDlgCurveGraph::IDC_STEP_FORWARD)->IsEnabled());

    // A timer that cannot start is reported.
    timersWork = false;
    // The timer starter now returns false, as a failed start would. The error box is modal, so its
    // answer is queued before the play button is used.
    testenv::ModalScript script;
    script.answer("Error: SetTimer REPLAY_TIMER ... [fail]", wxID_OK);
    panel->onReplayPlay();
    EXPECT_EQ(0u, script.pending());
    panel->onReplayStop();
}

TEST_F(DlgCurveGraphTest, SplitterDragsStopAtTheirLimits)
{
    select();
    // The layout is done here, so the rectangles are read only after this call and a short pump.
    panel->preparePage();
    testenv::pumpFor(20ms);
    const wxRect t0 = panel->trace()->GetRect();
    const wxRect g0 = panel->control(CDlgCurveGraph::IDC_GFORCE)->GetRect();
    ASSERT_GT(g0.x, t0.GetRight() + 1);
    // Vertical: grab the gap, move 30 px left: the trace narrows, the plot widens.
    wxPoint p((t0.x + t0.width + g0.x) / 2, t0.y + 10);
    mouse(wxEVT_LEFT_DOWN, p);
    ASSERT_TRUE(panel->splitterDragging());
    // The panes are hidden for the length of a drag and shown again when it ends, so their
    // visibility tells whether the drag is still running.
    EXPECT_FALSE(panel->trace()->IsShown());
    mouse(wxEVT_MOTION, p + wxPoint(-30, 0));
    EXPECT_EQ(t0.width - 30, panel->trace()->GetRect().width);
    EXPECT_EQ(g0.x - 30, panel->control(CDlgCurveGraph::IDC_GFORCE)->GetRect().x);
    // Past two thirds of the width: the drag ends there as if released.
    const int limit = 2 * (g0.x + g0.width - t0.x) / 3;
    mouse(wxEVT_MOTION, p + wxPoint(limit - (t0.x + t0.width) - 5, 0));
    EXPECT_FALSE(panel->splitterDragging());
    EXPECT_TRUE(panel->trace()->IsShown());
    // The move that broke the limit is not applied: the trace keeps the width of the last accepted
    // move, 30 px narrower than at the start.
    EXPECT_EQ(t0.width - 30, panel->trace()->GetRect().width);
    // Closer than 50 px to the plot's right edge ends it as well.
    const wxRect t1 = panel->trace()->GetRect();
    const wxRect g1 = panel->control(CDlgCurveGraph::IDC_GFORCE)->GetRect();
    // The gap moved with the first drag, so the grab point is worked out again; a press at the old
    // place could miss it.
    p = wxPoint((t1.x + t1.width + g1.x) / 2, t1.y + 10);
    mouse(wxEVT_LEFT_DOWN, p);
    // The offset puts the trace's right edge 49 px from the plot's right edge, one pixel inside
    // the 50 px limit.
    mouse(wxEVT_MOTION, p + wxPoint(g1.x + g1.width - 50 - (t1.x + t1.width) + 1, 0));
    EXPECT_FALSE(panel->splitterDragging());
    EXPECT_EQ(t1.width, panel->trace()->GetRect().width);

    // Horizontal: 20 px down grows the trace and moves the chart's top; a trace lower than
    // 50 px ends the drag.
    const wxRect c0 = panel->chart()->GetRect();
    const wxRect t2 = panel->trace()->GetRect();
    ASSERT_GT(c0.y, t2.GetBottom() + 1);
    p = wxPoint(t2.x + 40, (t2.y + t2.height + c0.y) / 2);
    mouse(wxEVT_LEFT_DOWN, p);
    ASSERT_TRUE(panel->splitterDragging());
    mouse(wxEVT_MOTION, p + wxPoint(0, 20));
    EXPECT_EQ(t2.height + 20, panel->trace()->GetRect().height);
    EXPECT_EQ(c0.y + 20, panel->chart()->GetRect().y);
    // The chart's bottom edge stays put, so the 20 px the trace gains come off the chart's height.
    EXPECT_EQ(c0.GetBottom(), panel->chart()->GetRect().GetBottom());
    // Moves are measured from the press, not from the last position. For any height h the offset
    // 20 - (h + 20 - 49) is 49 - h, which would leave the trace 49 px high, one below the limit.
    mouse(wxEVT_MOTION, p + wxPoint(0, 20 - (t2.height + 20 - 49)));
    EXPECT_FALSE(panel->splitterDragging());
    EXPECT_EQ(t2.height + 20, panel->trace()->GetRect().height);
    // And the release of a drag within the limits shows the panes again.
    p = wxPoint(t2.x + 40, (panel->trace()->GetRect().GetBottom() + panel->chart()->GetRect().y) / 2 + 1);
    mouse(wxEVT_LEFT_DOWN, p);
    ASSERT_TRUE(panel->splitterDragging());
    mouse(wxEVT_LEFT_UP, p);
    EXPECT_FALSE(panel->splitterDragging());
    EXPECT_TRUE(panel->chart()->IsShown());
}

TEST_F(DlgCurveGraphTest, ADataLogSessionShowsOnlyTheTraceWithItsSummary)
{
    synth::Motion m(0.0, 20.0);
    m.holdOver(1234.4);
    SessList_S r = row(RACE_DATALOG, L"Log");
    r.duration = 61.7;
    r.distance = 1.2344;
    r.strTotalTime = L"0:01:01";
    r.nHz = 10;
    const int id = synth::addSession(r, synth::sampleSession(track, m, 10));
    // The panel takes its layout from the current session, so that is set before the selection is
    // announced.
    CSessListDb::getInstance()->setCurSession(id);
    select();
    panel->preparePage();
    EXPECT_TRUE(panel->trace()->IsShown());
    for (int cid :
         {int(CDlgCurveGraph::IDC_CHART), int(CDlgCurveGraph::IDC_GFORCE), int(CDlgCurveGraph::IDC_LAP1),
          int(CDlgCurveGraph::IDC_PLAY), int(CDlgCurveGraph::IDC_SCROLL), int(CDlgCurveGraph::IDC_TABS)})
        EXPECT_FALSE(panel->control(cid)->IsShown()) << cid;
    const wxRect t = panel->trace()->GetRect();
    const wxRect g = panel->control(CDlgCurveGraph::IDC_GFORCE)->GetRect();
    // The plot is hidden but keeps its rectangle, which marks how far the trace must stretch to
    // the right and down to fill the freed space.
    EXPECT_EQ(g.x + g.width, t.x + t.width);
    EXPECT_EQ(g.y + g.height, t.y + t.height);
    ASSERT_EQ(5u, panel->summaryValues().size());
    EXPECT_EQ(CString(L"End Time: \r\n"), panel->summaryLabels()[1]);
    // Start 22:13:20 plus 61.7 s is 22:14:21.7, shown without the fraction. The distance of 1.2344
    // km is likewise shown as whole metres, 1234.
    EXPECT_EQ(CString(L"2023/11/14 22:14:21\r\n"), panel->summaryValues()[1]);
    EXPECT_EQ(CString(L"1234 m"), panel->summaryValues()[3]);
    EXPECT_TRUE(panel->trace()->core().m_bStartFinishLegend);

    // A circuit session brings the whole panel back.
    CSessListDb::getInstance()->setCurSession(idA);
    select();
    panel->preparePage();
    EXPECT_TRUE(panel->control(CDlgCurveGraph::IDC_CHART)->IsShown());
    EXPECT_TRUE(panel->control(CDlgCurveGraph::IDC_LAP1)->IsShown());
}

TEST_F(DlgCurveGraphTest, ReferenceLapDialog)
{
    SessList_S* cur = CSessListDb::getInstance()->getCurSession();
    ASSERT_NE(nullptr, cur);
    CSessAnaDb fileA(idA, 0);
    // Marks the lap in A's own analysis file. The list then shows dashes instead of a time for lap
    // 2, and the dialog will not accept it.
    ASSERT_TRUE(fileA.setLapFailed(2, true));
    {
        CDlgSetReferenceLap dlg(cur, panel);
        dlg.m_nRefSessId = idC;
        dlg.m_nRefLapId = 2;
        dlg.fillList();
        // Three, two and three laps, without an entry for no lap, so positions are one lower than
        // in the panel's choosers: item 1 is lap 2.
        ASSERT_EQ(8u, dlg.list()->GetCount());
        EXPECT_TRUE(dlg.list()->GetStringSelection().StartsWith("C2 - Lap 02  ("));
        EXPECT_TRUE(dlg.list()->GetString(1).StartsWith("Lap 02  ----"));
    }
    // Start values that differ from the expected result, so the checks at the end show that both
    // were overwritten when nothing was chosen.
    int sessId = idC, lapId = 2;
    testenv::ModalScript script;
    script.interact("Reference Lap Setting", [](wxDialog& d) {
        auto& dlg = static_cast<CDlgSetReferenceLap&>(d);
        // The ignored lap is refused: the dialog stays.
        dlg.list()->SetSelection(1);
        dlg.onOk();
        EXPECT_TRUE(dlg.IsModal());
        // Nothing chosen: the session's own id and lap 0.
        dlg.list()->SetSelection(wxNOT_FOUND);
        dlg.onOk();
    });
    // OK without a selection still counts as accepted. The caller gets the session's own id with
    // lap 0, and not the lap it passed in.
    EXPECT_TRUE(chooseReferenceLap(panel, cur, sessId, lapId));
    EXPECT_EQ(idA, sessId);
    EXPECT_EQ(0, lapId);
}

TEST_F(DlgCurveGraphTest, APointToPointRunGetsOneRowFewerThanGates)
{
    // Start and finish are two separate gates here, types 1 and 2, and the run passes each once,
    // which makes a single lap.
    const std::vector<Beacon_S> p2p = {track.gate(1, 50.0), track.gate(2, track.length() - 150.0)};
    synth::Motion m(0.0, 40.0);
    m.holdOver(track.length());
    const std::vector<GpsLogPoint_S> samples = synth::sampleSession(track, m, 25);
    const int id = synth::addSession(row(0, L"*Stage"), samples);
    const synth::RunResult r = synth::analyseCircuit(id, 0, p2p, samples);
    ASSERT_EQ(1, r.laps);
    synth::setLapSummary(id, r);
    CSessListDb::getInstance()->setCurSession(id);
    select();
    ASSERT_EQ(1, panel->chosenLap(0));
    testenv::ModalScript script;
    script.answer("", wxID_OK);
    panel->modeChooser()->SetSelection(1);
    panel->onAnalysisModeChanged();
    const int g = panel->analysisGateCount();
    // The start, three quarter gates and the finish make at least five.
    ASSERT_GE(g, 5);
    EXPECT_EQ(1, panel->analysisGates()[0].type);
    EXPECT_EQ(2, panel->analysisGates()[g - 1].type);
    CDlgTraceTableList* split = panel->splitTable();
    // With separate ends, g gates bound g - 1 parts. For five gates that is four rows, and the
    // last sector is called 3-F, which is where g - 2 comes from.
    ASSERT_EQ(g - 1, rows(split));
    EXPECT_EQ("S-F", cell(split, g - 2, 0));
    EXPECT_EQ(wxString::Format("%d-F", g - 2), cell(panel->sectorTable(), g - 2, 0));
    // The gate chooser lists the start and the splits, not the finish.
    EXPECT_EQ(unsigned(g - 1), panel->gateChooser()->GetCount());
    EXPECT_EQ("S", panel->gateChooser()->GetString(0));
}
