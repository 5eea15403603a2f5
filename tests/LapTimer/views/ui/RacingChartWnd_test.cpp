// The curve chart window on a real comparison model: a synthetic session of two laps analysed
// into real files, the window under Xvfb driven by mouse and button events, its notifications
// through the real registry and its labels in the real point file.

#include "RacingChartWnd.h"

#include "LapCompareData.h"
#include "RecordingCanvas.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "WriteFailure.h"
#include "hxlNotifyRegistry.h"

#include "Beacon.h"
#include "LapTimer/laptiming/AnalysedSession.h"
#include "LapTimer/laptiming/DragSession.h"
#include "LapTimer/laptiming/SyntheticSession.h"
#include "Platform/Utf.h"
#include "support/FullDiskVfs.h"
#include "support/Files.h"
#include "support/TestEnv.h"
#include "support/ui/LangText.h"
#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/scrolbar.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

namespace
{
// Given to the chart in SetUp, one per lap, so a recorded curve can be traced back to its lap by
// colour.
const COLORREF kLapColours[3] = {canvasRgb(131, 247, 69), canvasRgb(0, 180, 235), canvasRgb(251, 51, 219)};

// Every notification of one code the test sees, with its two int32 of data when it has them.
struct Listener
{
    // The registry holds this object's address until the destructor runs, so a Listener has to
    // stay where it is. A copy would unsubscribe the same id a second time.
    explicit Listener(unsigned code) : code(code)
    {
        id = getAppNotifyRegistry().subscribe(&Listener::cb, this);
    }
    ~Listener() { getAppNotifyRegistry().unsubscribe(id); }
    static int cb(int, unsigned code, void* data, void* user)
    {
        auto* self = static_cast<Listener*>(user);
        // The callback is handed notifications of other codes too; they are passed over without a
        // trace.
        if (code != self->code)
            return 0;
        // A notification without data is recorded as {0, 0}, so it still counts in `got`. One with
        // data must carry at least two int32.
        std::pair<int, int> v{0, 0};
        if (data)
            v = {static_cast<int32_t*>(data)[0], static_cast<int32_t*>(data)[1]};
        self->got.push_back(v);
        return 0;
    }
    unsigned code;
    int id = 0;
    std::vector<std::pair<int, int>> got;
};

// Lets queued window events run for at least 100 ms, 20 rounds of 5 ms, since paints and size
// changes arrive through the event loop and not when they are asked for.
void pump()
{
    for (int i = 0; i < 20; ++i)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Sets the replay (which clears the frame-ready flag), repaints the window for real and waits
// (at most 5 s) until a paint has run.
bool paintNow(CRacingChartWnd* w, int replayState = 0, double replayPos = 0)
{
    // Clearing the flag first is what makes the result mean something: a flag left from an earlier
    // paint would end the loop at once.
    w->setReplayState(replayState, replayPos);
    // A round takes at least 120 ms, the 100 ms of pump and 20 ms of sleep, and there are at most
    // 100 rounds. False means that no paint finished in them.
    for (int i = 0; i < 100 && !w->frameReady(); ++i)
    {
        w->Refresh();
        w->Update();
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return w->frameReady();
}

// Runs the window's handler before returning, with x and y in the window's own coordinates. The
// event carries no held button, so a motion counts as a drag only through a left-down sent
// earlier.
void mouse(wxWindow* w, wxEventType type, int x, int y)
{
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.SetEventObject(w);
    w->ProcessWindowEvent(e);
}

void click(wxButton* b)
{
    wxCommandEvent e(wxEVT_BUTTON, b->GetId());
    e.SetEventObject(b);
    b->ProcessWindowEvent(e);
}

// Builds the whole chain for each test: a temporary workspace, a session of two laps analysed into
// it, the comparison model loaded from it, and the chart in a 700 by 400 frame. The settings, the
// session list and the model are process-wide, so SetUp sets them anew and TearDown empties the
// model.
class RacingChartWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("charts");
        // Comes before the session list is opened and anything is written, so that the files land
        // in the temporary folder.
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
        CRegistrySetting::g_SetChartTimeBased(false, true);
        CRegistrySetting::g_SetAxisRefLine(true);
        // Two channels, which give the two rows of curves the tests count on.
        std::vector<CString> ids{L"1", L"4"};
        CRegistrySetting::g_SetChartType(false, &ids);
        CSessListDb::getInstance()->initPath();
        CSessListDb::getInstance()->setCurSession(0);

        // Two laps at constant pace: 92.4 s and 95.0 s.
        const double len = track.length();
        synth::Motion m(0.0, len / 92.4);
        // The gate is 50 m from the start. The first stretch runs up to it and then one full lap,
        // the second is one lap at the slower pace, and the last 100 m carry the samples past the
        // final crossing, without which the second lap would have no end.
        m.holdOver(50.0 + len).setSpeed(len / 95.0).holdOver(len).holdOver(100.0);
        const std::vector<GpsLogPoint_S> samples = synth::sampleSession(track, m, 25);
        SessList_S row;
        row.nHz = 25;
        sessId = synth::addSession(row, samples);
        const std::vector<Beacon_S> gates{track.gate(0, 50.0)};
        const synth::RunResult r = synth::analyseCircuit(sessId, 0, gates, samples);
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs and then finds no
        // frame.
        ASSERT_EQ(2, r.laps);
        synth::setLapSummary(sessId, r);
        synth::selectWithComparisons(sessId, nullptr, 0, nullptr, 0);
        const int sessions[2] = {sessId, sessId};
        // Lap numbers are stored from 1, while the model counts what it loaded from 0: lap 1 is
        // index 0 and lap 2 is index 1.
        const int laps[2] = {1, 2};
        getLapCompareData()->loadLaps(2, sessions, laps, nullptr, 0);
        ASSERT_EQ(2, getLapCompareData()->getLapCount());

        frame = new wxFrame(nullptr, wxID_ANY, "chart");
        frame->SetClientSize(700, 400);
        chart = new CRacingChartWnd(frame, 0);
        chart->SetSize(0, 0, 700, 400);
        for (int i = 0; i < 3; ++i)
            chart->setLapColor(i, kLapColours[i]);
        frame->Show();
        pump();
        // The chart takes its laps from the model, so the model has to be loaded before this call.
        chart->loadCompareLaps();
        ASSERT_TRUE(paintNow(chart));
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        // Destroy only queues the frame. Pumping lets the chart go before the model it draws from
        // is emptied.
        pump();
        getLapCompareData()->loadLaps(0, nullptr, nullptr, nullptr, 0);
        CSessListDb::getInstance()->setCurSession(0);
    }

    // Opens the store afresh on each call, so the tests see what is in the file and not what the
    // chart or the model remembers.
    std::vector<Poi_S> pois()
    {
        CSessDb store(sessId, CString());
        // A negative count is taken as 0, so a store that cannot be read looks like one without
        // labels. The resize after it trims the list to the rows really read.
        std::vector<Poi_S> out(static_cast<size_t>(std::max(0, store.countPois())));
        out.resize(
            static_cast<size_t>(std::max(0, store.queryAllPois(out.data(), static_cast<int>(out.size())))));
        return out;
    }

    std::string m_workspace;
    synth::Track track{300.0, 400.0, 60.0};
    int sessId = 0;
    wxFrame* frame = nullptr;
    CRacingChartWnd* chart = nullptr;
};
} // namespace

TEST_F(RacingChartWndTest, RangeLayersAndFrameReady)
{
    const CRacingChartCore& core = chart->core();
    // 600 of the window's 700 pixels are plot. The drag test turns pixels into seconds with this
    // width.
    ASSERT_EQ(600, core.plot().width());
    EXPECT_NEAR(92.4, getLapCompareData()->getLap(0)->lap.duration, 0.005);
    const double longest = getLapCompareData()->getLap(1)->lap.duration;
    EXPECT_NEAR(95.0, longest, 0.005);
    EXPECT_EQ(10000, core.tickStep());
    // The axis is in milliseconds: the longest lap, rounded, plus 10000, so about 105000 for the
    // 95 s lap.
    EXPECT_EQ(static_cast<int64_t>(longest * 1000 + 0.5) + 10000, core.totalRange());
    EXPECT_EQ(2, core.rows());
    EXPECT_EQ(CHANNEL_TIME, core.channel(0));

    chart->setReplayState(0, 0);
    // Setting the replay alone clears the flag without painting; the next real paint sets it
    // again.
    EXPECT_FALSE(chart->frameReady());
    EXPECT_TRUE(paintNow(chart));

    CRecordingCanvas rec;
    chart->paintTo(rec);
    std::vector<COLORREF> curves;
    for (const auto& op : rec.ops)
        if (op.kind == CRecordingCanvas::POLYLINE)
            curves.push_back(op.colour);
    // The curves are drawn row by row with the laps in order within each row, which gives this
    // sequence for two rows of two laps.
    EXPECT_EQ((std::vector<COLORREF>{kLapColours[0], kLapColours[1], kLapColours[0], kLapColours[1]}),
              curves);
    // The background is the first thing drawn, as it would otherwise cover the curves.
    EXPECT_EQ(CRecordingCanvas::FILL, rec.ops[0].kind);
    EXPECT_EQ(canvasRgb(0, 0, 0), rec.ops[0].colour);
    // The start/finish crossing at each lap's first point, in the gate colour of type 0.
    bool red = false;
    for (const auto& op : rec.ops)
        red =
            red || (op.kind == CRecordingCanvas::LINE && op.width == 2 && op.colour == canvasRgb(255, 0, 0));
    EXPECT_TRUE(red);
}

TEST_F(RacingChartWndTest, HoverSendsCursorAndLeavingClearsIt)
{
    Listener cursor(NOTIFY_CHART_CURSOR);
    const CRacingChartCore& core = chart->core();
    const int ref = core.refLap();
    EXPECT_EQ(1, ref); // the longer lap
    const std::vector<CanvasPoint_S>& s = core.screen(0, ref);
    ASSERT_GT(s.size(), 100u);
    const CanvasPoint_S p = s[100];
    mouse(chart, wxEVT_MOTION, p.x, core.plot().top + 5);
    ASSERT_EQ(1u, cursor.got.size());
    EXPECT_EQ(ref, cursor.got[0].first);
    const int idx = cursor.got[0].second;
    // Compares pixels and not indices: 95 s at 25 Hz are some 2375 points on fewer than 600
    // pixels, so several share an x and the hover may pick another than the hundredth. The screen
    // list begins at the first visible point, hence the subtraction.
    EXPECT_EQ(p.x, core.screen(0, ref)[static_cast<size_t>(idx - core.firstVisible(0, ref))].x);

    mouse(chart, wxEVT_LEAVE_WINDOW, -1, -1);
    // Leaving sends one more notification, so the other views can drop their cursor as well.
    ASSERT_EQ(2u, cursor.got.size());
    EXPECT_EQ(std::make_pair(-1, -1), cursor.got[1]);
    EXPECT_EQ(-1, core.hoverPoint());

    // A cursor from another view: a point beyond the lap is ignored, a valid one hovers.
    int32_t far[2] = {0, 1000000};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_CHART_CURSOR, far);
    EXPECT_EQ(-1, core.hoverPoint());
    int32_t ok[2] = {0, 50};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_CHART_CURSOR, ok);
    EXPECT_EQ(50, core.hoverPoint());
    // A cleared cursor from elsewhere is forwarded as {-1, -1} by the chart.
    cursor.got.clear();
    int32_t none[2] = {-1, -1};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_CHART_CURSOR, none);
    EXPECT_EQ(-1, core.hoverPoint());
    EXPECT_EQ(2u, cursor.got.size()); // the test's own broadcast and the chart's
}

TEST_F(RacingChartWndTest, ZoomButtons)
{
    chart->core().setView(0, 10000);
    click(chart->zoomInButton());
    EXPECT_EQ(5000, chart->core().viewLength());
    // 5000 is the closest view, so the button switches itself off there.
    EXPECT_FALSE(chart->zoomInButton()->IsEnabled());
    EXPECT_TRUE(chart->zoomOutButton()->IsEnabled());
    chart->core().setView(3000, 5000);
    click(chart->zoomOutButton());
    // The view of 5000 from 3000 has its middle at 5500. Zooming out keeps the middle and doubles
    // the length, so it starts at 5500 - 5000 = 500.
    EXPECT_EQ(500, chart->core().viewStart());
    EXPECT_EQ(10000, chart->core().viewLength());
    EXPECT_TRUE(chart->zoomInButton()->IsEnabled());
}

TEST_F(RacingChartWndTest, LabelsLandInThePointFileAndAnnounceThemselves)
{
    Listener labels(NOTIFY_CHART_POINT_PICKED);
    const CRacingChartCore& core = chart->core();
    const int ref = core.refLap();
    const CanvasPoint_S p = core.screen(0, ref)[200];
    const int y = core.plot().top + 5;
    std::vector<int> offered;
    int answer = CRacingChartWnd::CMD_RED;
    // Takes the place of the popup menu. It captures by reference, so setting `answer` before a
    // click decides what that click chooses, and `offered` keeps what the menu would have shown.
    chart->m_menuChooser = [&](const std::vector<int>& items) {
        offered = items;
        return answer;
    };

    // The label goes to the hovered point, so the pointer has to be there before the left click.
    mouse(chart, wxEVT_MOTION, p.x, y);
    const int idx = core.hoverPoint();
    const int wpId = core.lap(ref).points[idx].point->id;
    mouse(chart, wxEVT_LEFT_DOWN, p.x, y);
    EXPECT_EQ(CRacingChartWnd::CMD_RED, offered.front()); // no label yet: colours first
    std::vector<Poi_S> rows = pois();
    ASSERT_EQ(1u, rows.size());
    // A label is tied to the id of the point and not to its index within the lap.
    EXPECT_EQ(wpId, rows[0].wp_id);
    EXPECT_EQ(CString(L"red"), rows[0].name);
    EXPECT_EQ(1u, labels.got.size());
    int n = 0;
    // The file and the loaded model must agree: the chart draws from the model, and a label that
    // reached only the file would not show.
    const ComparePoi_S* modelPois = getLapCompareData()->getPois(ref, &n);
    ASSERT_EQ(1, n);
    EXPECT_EQ(canvasRgb(255, 0, 0), modelPois[0].color);

    answer = CRacingChartWnd::CMD_GREEN;
    mouse(chart, wxEVT_LEFT_DOWN, p.x, y);
    // The point has a label by now, so deleting comes first in the menu. Choosing a colour
    // replaces the label, and the file still has one row.
    EXPECT_EQ(CRacingChartWnd::CMD_DELETE, offered.front());
    rows = pois();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(CString(L"green"), rows[0].name);
    EXPECT_EQ(2u, labels.got.size());

    answer = CRacingChartWnd::CMD_DELETE;
    mouse(chart, wxEVT_LEFT_DOWN, p.x, y);
    EXPECT_TRUE(pois().empty());
    // Deleting is announced like setting a label. The count stays at 3 through the failed writes
    // below.
    EXPECT_EQ(3u, labels.got.size());

    // A failed write shows the error and announces nothing.
    std::filesystem::path file;
    // The session's file is searched for by name, so the test needs to know only the workspace and
    // not the folders inside it.
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_workspace))
        if (e.path().filename() == "sess_" + std::to_string(sessId) + ".db")
            file = e.path();
    ASSERT_FALSE(file.empty());
    // A folder where the point file was: the store cannot open it, whoever runs the test.
    std::filesystem::path aside = file;
    aside += ".aside";
    std::filesystem::rename(file, aside);
    std::filesystem::create_directory(file);
    answer = CRacingChartWnd::CMD_WHITE;
    {
        testenv::ModalScript box;
        // The answer is queued before the click because the message box opens inside the click's
        // handler and would block there.
        box.answer("", wxID_OK);
        mouse(chart, wxEVT_LEFT_DOWN, p.x, y);
        EXPECT_EQ(1u, box.messages().size());
    }
    std::filesystem::remove(file);
    std::filesystem::rename(aside, file);
    // Read after the real file is back in place; with the folder still there an empty list would
    // prove nothing.
    EXPECT_TRUE(pois().empty());
    EXPECT_EQ(3u, labels.got.size());

    // On a full disk the message says so.
    {
        testenv::ModalScript box;
        box.answer("", wxID_OK);
        // Set up for the folder of the point file and gone at the end of this block, so the read
        // after it works on the normal file system again.
        testenv::FullDiskVfs full(file.parent_path().string());
        mouse(chart, wxEVT_LEFT_DOWN, p.x, y);
        ASSERT_EQ(1u, box.messages().size());
        // The expected reason comes from the same function and error number, so the check holds in
        // whatever language the message is shown.
        EXPECT_NE(box.messages()[0].find(wxString(writeFailureReason(ENOSPC).GetString())), wxString::npos)
            << box.messages()[0];
    }
    EXPECT_TRUE(pois().empty());
    EXPECT_EQ(3u, labels.got.size());

    // The point file cut in half since the chart read it: no label goes into it, and the
    // message names it.
    std::string cut = testenv::readAll(file.string());
    // The size is halved with the file still in place, so this is a damaged store and not a
    // missing one as above.
    cut.resize(cut.size() / 2);
    testenv::writeFile(file.string(), cut);
    {
        testenv::ModalScript box;
        box.answer(testenv::textBefore(2481), wxID_OK);
        mouse(chart, wxEVT_LEFT_DOWN, p.x, y);
        ASSERT_EQ(1u, box.messages().size());
        EXPECT_NE(box.messages()[0].find(wxString::FromUTF8(file.filename().string())), wxString::npos)
            << box.messages()[0];
    }
    // Byte for byte the same: the refused write must not touch what is left of the damaged file.
    EXPECT_EQ(testenv::readAll(file.string()), cut);
    EXPECT_EQ(3u, labels.got.size());
}

namespace
{
// The panel's answer to the chart's position-changed callback: the panes are told the new
// position as moved forward (3) or back (4).
struct PanelStandIn
{
    static void moved(void* user, double seconds, int byUser)
    {
        // The chart passes back the pointer it was given as m_pPosUser, so that has to be a
        // PanelStandIn whose `chart` is set.
        auto* self = static_cast<PanelStandIn*>(user);
        self->got.push_back({seconds, byUser});
        // The direction comes from comparing with the position the chart still has, so it is
        // worked out before that position is replaced. The call goes back into the chart while its
        // mouse handler is still running.
        self->chart->setReplayState(seconds < self->chart->core().replayPos() ? 4 : 3, seconds);
    }
    CRacingChartWnd* chart = nullptr;
    std::vector<std::pair<double, int>> got;
};

// Paints into a recorder and looks for an opaque text with this second colour, the mark by which
// the tests tell the hover read-out from the other texts.
bool hoverReadOutDrawn(CRacingChartWnd* chart)
{
    CRecordingCanvas rec;
    chart->paintTo(rec);
    for (const auto& op : rec.ops)
        if (op.kind == CRecordingCanvas::TEXT && op.opaque && op.colour2 == canvasRgb(255, 69, 44))
            return true;
    return false;
}
} // namespace

TEST_F(RacingChartWndTest, DraggingTheReplayBoxMovesTheReplayInsideTheView)
{
    PanelStandIn panel;
    panel.chart = chart;
    chart->m_pPosUser = &panel;
    chart->m_pfnPosChanged = &PanelStandIn::moved;
    ASSERT_TRUE(paintNow(chart, 1, 10.0));
    const CRacingChartCore& core = chart->core();
    const ChartRect_S box = core.replayBox();
    ASSERT_GT(box.width(), 0);
    // The grab is in the middle of the box, and the later moves are measured from there, so the
    // expected shifts are plain pixel differences.
    const int bx = (box.left + box.right) / 2, by = (box.top + box.bottom) / 2;

    mouse(chart, wxEVT_MOTION, bx, by);
    mouse(chart, wxEVT_LEFT_DOWN, bx, by);
    ASSERT_TRUE(core.draggingReplay());
    // 60 pixels right, along the plot where the hover search finds points.
    const int y = core.plot().top + 5;
    const double len = static_cast<double>(core.viewLength());
    mouse(chart, wxEVT_MOTION, bx + 60, y);
    ASSERT_EQ(1u, panel.got.size());
    // The view length is in milliseconds and spans 600 pixels. With a view of 105 s, 60 pixels are
    // 10.5 s, and the replay goes from 10 to 20.5.
    EXPECT_DOUBLE_EQ(10.0 + 60 * (len / 1000) / 600, panel.got[0].first);
    EXPECT_EQ(1, panel.got[0].second);
    // The hover is found but its read-out is not drawn while dragging.
    EXPECT_GE(core.hoverPoint(), 0);
    EXPECT_FALSE(hoverReadOutDrawn(chart));
    // Back by 30 pixels.
    mouse(chart, wxEVT_MOTION, bx + 30, y);
    ASSERT_EQ(2u, panel.got.size());
    // Measured from the last position and not from where the drag began: 30 pixels back are 5.25
    // s, so 20.5 becomes 15.25.
    EXPECT_DOUBLE_EQ(panel.got[0].first - 30 * (len / 1000) / 600, panel.got[1].first);
    // Beyond the visible part of the axis the replay stays where it was.
    mouse(chart, wxEVT_MOTION, bx + 5000, y);
    // No callback is made for a place outside the axis; the position is not clamped to its end.
    EXPECT_EQ(2u, panel.got.size());
    EXPECT_DOUBLE_EQ(panel.got[1].first, core.replayPos());

    mouse(chart, wxEVT_LEFT_UP, bx + 30, y);
    EXPECT_FALSE(core.draggingReplay());
    // A capture kept after the button is up would go on taking the mouse from the other windows.
    EXPECT_FALSE(chart->HasCapture());
    mouse(chart, wxEVT_MOTION, bx + 90, y);
    // With the drag over, moving only hovers, so the replay stays and the read-out is drawn again.
    EXPECT_EQ(2u, panel.got.size());
    EXPECT_TRUE(hoverReadOutDrawn(chart));

    // Leaving the chart ends a drag as well.
    ASSERT_TRUE(paintNow(chart, 1, 20.0));
    const ChartRect_S box2 = core.replayBox();
    mouse(chart, wxEVT_LEFT_DOWN, box2.left + 2, box2.top + 2);
    ASSERT_TRUE(core.draggingReplay());
    chart->clearCursor();
    EXPECT_FALSE(core.draggingReplay());

    // Released over the zoom-in button a drag only ends; a click forwarded there zooms.
    const wxRect zoom = chart->zoomInButton()->GetRect();
    const int64_t before = core.viewLength();
    // The box measured above still fits, as neither the view nor the replay position has changed
    // since.
    mouse(chart, wxEVT_LEFT_DOWN, box2.left + 2, box2.top + 2);
    ASSERT_TRUE(core.draggingReplay());
    mouse(chart, wxEVT_LEFT_UP, zoom.x + 10, zoom.y + 10);
    EXPECT_FALSE(core.draggingReplay());
    EXPECT_EQ(before, core.viewLength());
    // The same event at the same place as before, but with no drag to end, so it counts as a click
    // on the button and halves the view.
    mouse(chart, wxEVT_LEFT_UP, zoom.x + 10, zoom.y + 10);
    EXPECT_EQ(before / 2, core.viewLength());
}

TEST_F(RacingChartWndTest, ZoomAndReplayMoveTheScrollBar)
{
    auto* bar = new wxScrollBar(frame, wxID_ANY, wxPoint(0, 380), wxSize(700, 16));
    chart->m_pScrollBar = bar;
    const CRacingChartCore& core = chart->core();
    const int64_t total = core.totalRange();

    // Zoom in on a running replay at 40 s: the replay point is the middle of the closer view.
    ASSERT_TRUE(paintNow(chart, 1, 40.0));
    const int ref = core.refLap();
    const ChannelPoint_S* ch = getLapCompareData()->getChannels(ref);
    // The expected positions start from the time of the replay's point in the reference lap, the
    // lap the view is centred by.
    const int64_t at40 = ch[core.replayIndex(ref)].time;
    EXPECT_EQ(40000, at40);
    click(chart->zoomInButton());
    EXPECT_EQ(total / 2, core.viewLength());
    // The new view is half the total, so its middle is a quarter of the total after its start:
    // with 105000 it starts at 40000 - 26250 = 13750.
    EXPECT_EQ(at40 - total / 4, core.viewStart());
    // The bar counts in thousandths of the total, rounded down: 13750 of 105000 is 130.
    EXPECT_EQ(static_cast<int>(core.viewStart() * 1000 / total), bar->GetThumbPosition());

    // Playing on to 70 s: the paint scrolls the view and the bar with the replay.
    ASSERT_TRUE(paintNow(chart, 1, 70.0));
    const int64_t at70 = ch[core.replayIndex(ref)].time;
    EXPECT_EQ(70000, at70);
    // 70000 - 26250 = 43750. The view ends at 96250, still inside the axis, so it is not held back
    // at the right end.
    EXPECT_EQ(at70 - core.viewLength() / 2, core.viewStart());
    EXPECT_EQ(static_cast<int>(core.viewStart() * 1000 / total), bar->GetThumbPosition());

    // Stopping goes back to the start; scrolling to the right end with a page of 250 gives 750.
    ASSERT_TRUE(paintNow(chart, 0, 0));
    EXPECT_EQ(0, core.viewStart());
    EXPECT_EQ(0, bar->GetThumbPosition());
    // A quarter of the total, rounded up. Rounded down it could come out as a page of 249
    // thousandths.
    chart->core().setView(0, (total + 3) / 4);
    // The view was set on the core directly, so the bar is brought in line before its thumb is
    // read.
    chart->updateScrollBar();
    ASSERT_EQ(250, bar->GetThumbSize());
    chart->scrollBy(CRacingChartCore::SCROLL_RIGHT, 0);
    // The thumb can go no further than the range less the page: 1000 - 250.
    EXPECT_EQ(750, bar->GetThumbPosition());
    EXPECT_EQ(750 * total / 1000, core.viewStart());
}

TEST_F(RacingChartWndTest, AnalysisGatesAreMarkedOnTheCurves)
{
    const CRacingChartCore& core = chart->core();
    // Collects the x of each line drawn in the colour of gate type 3 with width 2. The session's
    // own gate has type 0 and another colour, so it does not get in.
    auto yellowLines = [&] {
        CRecordingCanvas rec;
        chart->paintTo(rec);
        std::vector<int> xs;
        for (const auto& op : rec.ops)
            if (op.kind == CRecordingCanvas::LINE && op.width == 2 && op.colour == g_beaconTypeColors[3])
                xs.push_back(op.coords[0]);
        return xs;
    };
    EXPECT_TRUE(yellowLines().empty()); // the session has one start/finish gate

    // A split gate the panel placed, crossed by lap 0 at its point 500 and lap 1 at 600.
    Beacon_S gates[2] = {};
    gates[0].type = 0;
    gates[1].type = 3;
    const int idx[2] = {0, 500};
    const CLapCompareData* model = getLapCompareData();
    std::vector<SplitRecord_S> lists[3];
    const int crossing[2] = {500, 600};
    for (int l = 0; l < 2; ++l)
    {
        SplitRecord_S s{};
        // A split is given as seconds since the start of the lap, while the channel times are in
        // milliseconds. Taking the time of a known point lets the test say where the mark has to
        // appear.
        s.duration = static_cast<double>(model->getChannels(l)[crossing[l]].time) / 1000;
        lists[l].push_back(s);
    }
    chart->setAnalysisGates(gates, 2, idx, lists);
    ASSERT_TRUE(paintNow(chart));
    std::vector<int> xs = yellowLines();
    ASSERT_EQ(4u, xs.size()); // both laps on both rows
    std::sort(xs.begin(), xs.end());
    for (int l = 0; l < 2; ++l)
    {
        const int x = core.screen(0, l)[static_cast<size_t>(crossing[l] - core.firstVisible(0, l))].x;
        // Once in each row. The crossings are 100 points apart, about 4 s or 23 pixels, so the
        // marks of the two laps do not fall on the same x.
        EXPECT_EQ(2, std::count(xs.begin(), xs.end(), x)) << l;
    }

    // No gates at all takes the marks away again at the next paint.
    chart->setAnalysisGates(nullptr, 0, nullptr, nullptr);
    ASSERT_TRUE(paintNow(chart));
    EXPECT_TRUE(yellowLines().empty());
}

TEST_F(RacingChartWndTest, DragRunShowsItsDistanceAtItsLastPoint)
{
    synth::Motion m(0.0, 0.0);
    // Standing for 2 s, then 4 m/s² for 15 s up to 60 m/s, 1 s held, and braking at 6 m/s² for 10
    // s to a stop. The quarter mile, about 402 m, is reached after some 14 s of the acceleration,
    // so the run ends well inside the samples.
    m.hold(2.0).accel(4.0, 15.0).hold(1.0).accel(-6.0, 10.0).hold(3.0);
    const std::vector<GpsLogPoint_S> samples = synth::sampleSession(synth::dragStrip(), m, 25);
    SessList_S row;
    row.raceType = 4;
    row.nHz = 25;
    const int id = synth::addSession(row, samples);
    const synth::RunResult r =
        synth::analyseDrag(id, 0, {synth::condition(3, 0, 0, 0, 0, "1/4 mile (1320 ft)")}, samples);
    ASSERT_EQ(1, r.laps);
    synth::setLapSummary(id, r);
    // Replaces the circuit session of SetUp. The settings for drag runs are apart from those for
    // laps, so the axis and the channels are set again with the drag flag before the laps are
    // loaded.
    CSessListDb::getInstance()->setCurSession(id);
    CRegistrySetting::g_SetChartTimeBased(true, false);
    std::vector<CString> ids{L"1", L"3"};
    CRegistrySetting::g_SetChartType(true, &ids);
    const int lapId = 1;
    getLapCompareData()->loadLaps(1, &id, &lapId, nullptr, 0);
    ASSERT_TRUE(getLapCompareData()->isDrag());
    chart->loadCompareLaps();
    ASSERT_TRUE(paintNow(chart));
    const CRacingChartCore& core = chart->core();
    ASSERT_FALSE(core.timeBased());
    ASSERT_EQ(CHANNEL_DISTANCE, core.channel(0));

    // Puts the cursor on a point through the registry, as another view would, and returns the
    // texts of a paint with that hover. No pixel has to be hit, so the very last point can be
    // chosen exactly.
    auto texts = [&](int point) {
        int32_t at[2] = {0, point};
        getAppNotifyRegistry().broadcast(-1, NOTIFY_CHART_CURSOR, at);
        EXPECT_EQ(point, core.hoverPoint());
        CRecordingCanvas rec;
        chart->paintTo(rec);
        std::vector<CString> out;
        for (const auto& op : rec.ops)
            if (op.kind == CRecordingCanvas::TEXT)
                out.push_back(op.text);
        return out;
    };
    const int last = core.lap(0).count - 1;
    // The x read-out and the distance row's value box.
    std::vector<CString> end = texts(last);
    EXPECT_EQ(2, std::count(end.begin(), end.end(), CString(L" 1320 ft ")));
    std::vector<CString> before = texts(last - 10);
    // Ten points are 0.4 s earlier and, at nearly 57 m/s, over 20 m short of the end. The full
    // distance in feet belongs to the last point alone.
    EXPECT_EQ(0, std::count(before.begin(), before.end(), CString(L" 1320 ft ")));
    CString metres;
    // The distance is cut to whole metres, not rounded, as the chart shows it.
    metres.Format(L" %d m ", static_cast<int>(core.lap(0).points[last - 10].distance));
    EXPECT_EQ(1, std::count(before.begin(), before.end(), metres));
}
