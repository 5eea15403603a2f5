// The G-force plot under Xvfb on a real comparison model: its target for a 300 x 200 client,
// the distribution of every point, the replay read-outs the map trace leaves in the shared
// replay information, and its toggle kept in the options.

#include "RacingGForceWnd.h"
#include "RacingTraceWnd.h"

#include "LapCompareData.h"
#include "RegistrySetting.h"
#include "TraceRecordingCanvas.h"
#include "hxlNotifyRegistry.h"

#include "LapTimer/laptiming/AnalysedSession.h"
#include "LapTimer/laptiming/SyntheticSession.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <chrono>
#include <thread>

namespace
{
using Rec = CRecordingCanvas;
// Two different lap colours let a recorded dot be assigned to its lap by colour alone.
const COLORREF kGreen = canvasRgb(131, 247, 69);
const COLORREF kBlue = canvasRgb(0, 180, 235);

// Runs ten rounds of at least 5 ms each, so window events that arrive after the first yield are
// still handled. Yield(true) keeps wxWidgets quiet if a yield is already in progress.
void pump()
{
    for (int i = 0; i < 10; ++i)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The handlers run inside this call, without the X server or a real pointer, so a test can check
// the result on the very next line. x and y are client coordinates of the window.
void mouse(wxWindow* w, wxEventType type, int x, int y)
{
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.SetEventObject(w);
    w->ProcessWindowEvent(e);
}

class RacingGForceWndTest : public ::testing::Test
{
protected:
    // The order matters: stores and options first, then the comparison laps, then the window, and
    // only at the end does the plot load the laps it is to draw.
    void SetUp() override
    {
        const std::string work = testenv::makeTempDir("gforce");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(work)));
        CSessListDb::getInstance()->initPath();
        // Switched on before the plot is created. The tests rely on this start: the toggle shows
        // its tick, and the first click switches it off.
        CRegistrySetting::g_SetShowGDistribution(true);
        synth::Track track(300, 150, 40);
        synth::Motion m(0.0, 25.0);
        // With a track of length L the run ends at 2L + 140 m. It passes the gate at 60 m, at L +
        // 60 and at 2L + 60, and three passes make the two full laps asserted below.
        m.holdOver(track.length() + 60).holdOver(track.length()).holdOver(80);
        const std::vector<GpsLogPoint_S> samples = synth::sampleSession(track, m, 10);
        SessList_S row;
        row.nHz = 10;
        const int id = synth::addSession(row, samples);
        const synth::RunResult r = synth::analyseCircuit(id, 0, {track.gate(0, 60.0)}, samples);
        ASSERT_EQ(2, r.laps);
        synth::setLapSummary(id, r);
        synth::selectWithComparisons(id, nullptr, 0, nullptr, 0);
        // Both comparison laps come from the same session. Laps 1 and 2 of it become comparison
        // entries 0 and 1, the indices used for colours and replay information.
        const int sessions[2] = {id, id};
        const int laps[2] = {1, 2};
        getLapCompareData()->loadLaps(2, sessions, laps, nullptr, 0);
        frame = new wxFrame(nullptr, wxID_ANY, "g");
        frame->SetClientSize(300, 200);
        plot = new CRacingGForceWnd(frame);
        plot->SetSize(0, 0, 300, 200);
        plot->setLapColor(0, kGreen);
        plot->setLapColor(1, kBlue);
        plot->setReplayInfo(&info);
        frame->Show();
        pump();
        plot->loadCompareLaps();
    }
    // Destroy only queues a top-level window for deletion. Pumping gives that deletion its turn
    // before the comparison laps are emptied and before the info member, whose address the plot
    // holds, goes away.
    void TearDown() override
    {
        frame->Destroy();
        pump();
        getLapCompareData()->loadLaps(0, nullptr, nullptr, nullptr, 0);
        CSessListDb::getInstance()->setCurSession(0);
    }
    // Paints the whole plot into a fresh recording instead of the screen, so each call returns the
    // operations of one paint only.
    CTraceRecordingCanvas record()
    {
        CTraceRecordingCanvas c;
        plot->paintTo(c);
        return c;
    }

    // Shared by address with the plot, and in the last test with the map trace too. What is
    // written here shows up at the next paint.
    CReplayLapInfo info;
    wxFrame* frame = nullptr;
    // A child of the frame, which deletes it; the test must not.
    CRacingGForceWnd* plot = nullptr;
};
} // namespace

TEST_F(RacingGForceWndTest, TargetAndDistribution)
{
    const CTraceRecordingCanvas c = record();
    std::vector<std::vector<int>> circles;
    int greenDots = 0, blueDots = 0;
    for (const CTraceRecordingCanvas::Op_S& o : c.ops)
    {
        if (o.kind != Rec::CIRCLE)
            continue;
        // A circle is recorded as x, y and radius. Radius 1 or less is a point of the
        // distribution, anything larger a ring of the target. A dot that is not green counts as
        // blue, so a stray colour would upset the blue total.
        if (o.coords[2] > 1)
            circles.push_back(o.coords);
        else
            (o.colour2 == kGreen ? greenDots : blueDots) += 1;
    }
    ASSERT_EQ(2u, circles.size());
    // The centre is at half the width, 300 / 2 = 150, but at 85 it sits above half the height. The
    // inner ring has half the outer radius, 37 of 74.
    EXPECT_EQ((std::vector<int>{150, 85, 37}), circles[0]);
    EXPECT_EQ((std::vector<int>{150, 85, 74}), circles[1]);
    const CompareLap_S* l0 = getLapCompareData()->getLap(0);
    const CompareLap_S* l1 = getLapCompareData()->getLap(1);
    // One dot per point: the plot may neither thin out a lap nor merge points that fall on the
    // same pixel.
    EXPECT_EQ(l0->pointCount, greenDots);
    EXPECT_EQ(l1->pointCount, blueDots);
    bool toggle = false;
    for (const CTraceRecordingCanvas::Op_S& o : c.ops)
        toggle = toggle || (o.kind == Rec::TEXT && o.text == L" G.D.   \u221a ");
    EXPECT_TRUE(toggle);
}

TEST_F(RacingGForceWndTest, ReplayShowsTheTraceReadOuts)
{
    plot->setReplayState(1, 5.0);
    // Set by hand to values unrelated to the recorded laps, which proves that the read-outs come
    // from the shared information and not from the plot's own samples.
    info.lap[0].gForce = 0.5;
    info.lap[1].gForce = 0.0;
    const CTraceRecordingCanvas c = record();
    ASSERT_GT(plot->core().replayIndex(0), 0);
    std::vector<CString> texts;
    int translucent = 0;
    for (const CTraceRecordingCanvas::Op_S& o : c.ops)
    {
        if (o.kind == Rec::TEXT)
            texts.push_back(o.text);
        if (o.kind == Rec::FILL && o.alpha == 64)
            ++translucent;
        EXPECT_FALSE(o.kind == Rec::TEXT && o.text == L" G.D.   \u221a "); // no toggle during a replay
    }
    // Exactly one read-out per lap, in lap order. A toggle or any other text left in the replay
    // picture would raise the count.
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(CString(L"0.5 G  "), texts[0]);
    EXPECT_EQ(CString(L"0.0 G  "), texts[1]);
    EXPECT_EQ(2, translucent);
    // The lap with 0 g shows its dot at the centre.
    bool centreDot = false;
    // The marker has radius 5, which keeps it apart from the distribution dots and from the rings
    // around the same centre.
    for (const CTraceRecordingCanvas::Op_S& o : c.ops)
        centreDot = centreDot ||
                    (o.kind == Rec::CIRCLE && o.colour2 == kBlue && o.coords == std::vector<int>{150, 85, 5});
    EXPECT_TRUE(centreDot);
}

TEST_F(RacingGForceWndTest, ToggleClickWritesTheOptionAndADoubleClickLeavesIt)
{
    record();
    const int* r = plot->core().toggleRect();
    // Three pixels inside the top left corner of the toggle's rectangle, as it stands after the
    // paint above.
    const int x = r[0] + 3, y = r[1] + 3;
    mouse(plot, wxEVT_LEFT_DOWN, x, y);
    mouse(plot, wxEVT_LEFT_UP, x, y);
    EXPECT_FALSE(CRegistrySetting::g_GetShowGDistribution());
    // A single click, then the press, double click and release that follow it when the user clicks
    // twice. The sequence as a whole has to leave the option off, as the first click left it.
    mouse(plot, wxEVT_LEFT_DOWN, x, y);
    mouse(plot, wxEVT_LEFT_UP, x, y);
    mouse(plot, wxEVT_LEFT_DOWN, x, y);
    mouse(plot, wxEVT_LEFT_DCLICK, x, y);
    mouse(plot, wxEVT_LEFT_UP, x, y);
    EXPECT_FALSE(CRegistrySetting::g_GetShowGDistribution());
    EXPECT_FALSE(plot->core().showDist());
}

TEST_F(RacingGForceWndTest, TheTraceReplayFeedsThePlot)
{
    auto* trace = new CRacingTraceWnd(frame, 0);
    trace->SetSize(0, 0, 400, 300);
    // The trace gets the same object as the plot. This is the only link between the two windows.
    trace->core().setReplayInfo(&info);
    for (int i = 0; i < 2; ++i)
        trace->core().setLapColor(i, i == 0 ? kGreen : kBlue);
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_SELECTED, nullptr);
    trace->core().loadCompareLaps(true);
    // One paint outside the replay comes first, so the map is already fitted to the selection when
    // the replay starts.
    CTraceRecordingCanvas idle;
    trace->paintTo(idle);

    trace->core().setReplayState(1, 20.0);
    plot->setReplayState(1, 20.0);
    CTraceRecordingCanvas c;
    // Painting the trace is what fills the replay information, so the checks on info have to
    // follow it.
    trace->paintTo(c);
    EXPECT_EQ(2, trace->core().m_nReplayMode); // held until the next tick
    const int idx = trace->core().slot(0).replayIndex;
    ASSERT_GT(idx, 0);
    const ChannelPoint_S* lap0 = getLapCompareData()->getChannels(0);
    // The value is the channel point at the replay index itself, not one interpolated between two
    // points.
    EXPECT_DOUBLE_EQ(lap0[idx].accel, info.lap[0].gForce);
    EXPECT_NE(0.0, info.lap[1].lat);
    // The replay texts with their speed bars, one per lap, right-aligned.
    int texts = 0, bars = 0;
    for (const CTraceRecordingCanvas::Op_S& o : c.ops)
    {
        texts += o.kind == Rec::TEXT && o.text.Find(L"km/h") >= 0;
        // x plus width equals the trace width of 400, so a bar 60 wide would start at 340. The
        // height of 10 tells the bars from other fills.
        bars += o.kind == Rec::FILL && o.coords[3] == 10 && o.coords[0] + o.coords[2] == 400;
    }
    EXPECT_EQ(2, texts);
    EXPECT_EQ(2, bars);

    // 0.26 must be rounded to 0.3; cutting off the digits would give 0.2. Only the plot is painted
    // after this, so the trace does not overwrite the value.
    info.lap[0].gForce = 0.26;
    const CTraceRecordingCanvas g = record();
    bool shown = false;
    for (const CTraceRecordingCanvas::Op_S& o : g.ops)
        shown = shown || (o.kind == Rec::TEXT && o.text == L"0.3 G  ");
    EXPECT_TRUE(shown);

    // A narrow trace draws its markers but no texts or bars.
    trace->SetSize(0, 0, 300, 300);
    trace->core().setReplayState(1, 21.0);
    CTraceRecordingCanvas narrow;
    trace->paintTo(narrow);
    for (const CTraceRecordingCanvas::Op_S& o : narrow.ops)
        EXPECT_FALSE(o.kind == Rec::TEXT && o.text.Find(L"km/h") >= 0);
}
