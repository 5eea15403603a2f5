// The curve chart without a window: x range and ticks, channel values and searches, zoom and
// scroll, the hover tie rule and the layers it paints onto a recording canvas.

#include "RacingChartCore.h"
#include "RecordingCanvas.h"

#include "LapTimer/views/ChartLaps.h"

#include <gtest/gtest.h>

#include <algorithm>

using charttest::Lap;
using charttest::makeLap;

namespace
{
const COLORREF kLapColours[3] = {canvasRgb(131, 247, 69), canvasRgb(0, 180, 235), canvasRgb(251, 51, 219)};

struct Chart
{
    explicit Chart(std::vector<const Lap*> laps, bool timeBased = true, int64_t unit = 0) : core(unit)
    {
        std::vector<ChartLap_S> v;
        for (const Lap* l : laps)
            v.push_back(l->view());
        core.setTimeBased(timeBased);
        core.setClientSize(700, 400); // plot 600 x 356
        for (int i = 0; i < 3; ++i)
            core.setLapColour(i, kLapColours[i]);
        core.setLaps(v.data(), static_cast<int>(v.size()), 0, false);
        core.prepare();
    }
    CRacingChartCore core;
};
} // namespace

TEST(RacingChartCore, RangeAndTickStepFromTheLongestLap)
{
    const Lap a = makeLap(92.4, [](int) { return 100.0; });
    const Lap b = makeLap(95.0, [](int) { return 98.0; });
    Chart c({&a, &b});
    EXPECT_EQ(600, c.core.plot().width());
    EXPECT_EQ(10000, c.core.tickStep());
    EXPECT_EQ(105000, c.core.totalRange());
    EXPECT_EQ(105000, c.core.viewLength());
    EXPECT_TRUE(c.core.zoomInEnabled());
    EXPECT_FALSE(c.core.zoomOutEnabled());
}

TEST(RacingChartCore, ChannelValuesAndSearches)
{
    const Lap a = makeLap(20, [](int) { return 100.0; });
    const Lap b = makeLap(22, [](int) { return 90.0; });
    Chart metric({&a, &b}, false);
    Chart imperial({&a}, true, 1);
    EXPECT_EQ(10000, metric.core.channelValue(10, 0, CHANNEL_SPEED));
    EXPECT_EQ(6214, imperial.core.channelValue(10, 0, CHANNEL_SPEED));
    EXPECT_EQ(400, metric.core.channelValue(10, 0, CHANNEL_TIME));
    EXPECT_EQ(0, metric.core.channelValue(0, 0, CHANNEL_ACCEL));

    // Differences are 0 along lap 0 and with a single lap; time difference needs a distance axis.
    for (int i : {0, 100, 400})
    {
        EXPECT_EQ(0, metric.core.channelValue(i, 0, CHANNEL_SPEED_DIFF));
        EXPECT_EQ(0, metric.core.channelValue(i, 0, CHANNEL_TIME_DIFF));
        EXPECT_EQ(0, imperial.core.channelValue(i, 0, CHANNEL_SPEED_DIFF));
        EXPECT_EQ(0, imperial.core.channelValue(i, 0, CHANNEL_TIME_DIFF));
    }
    EXPECT_EQ(-10, metric.core.channelValue(100, 1, CHANNEL_SPEED_DIFF));
    // Lap 1 at 90 km/h reaches 100 m later than lap 0 at 100 km/h by 400 ms.
    const int idx = 160; // 6.4 s at 25 m/s = 160 m
    const double d = b.ch[idx].distance;
    const double expected = 6400 - d / (100 / 3.6) * 1000;
    EXPECT_NEAR(expected, metric.core.channelValue(idx, 1, CHANNEL_TIME_DIFF), 1.0);
    Chart timeAxis({&a, &b}, true);
    EXPECT_EQ(0, timeAxis.core.channelValue(idx, 1, CHANNEL_TIME_DIFF));

    // Exact, interpolated, before the first and beyond the last point, and a lap not loaded.
    EXPECT_DOUBLE_EQ(100.0, metric.core.speedAt(true, 0, 400));
    EXPECT_DOUBLE_EQ(-1, metric.core.speedAt(true, 0, -1));
    EXPECT_DOUBLE_EQ(-1, metric.core.speedAt(true, 0, 20001));
    EXPECT_DOUBLE_EQ(-1, metric.core.speedAt(true, 2, 400));
    EXPECT_NEAR(50 / (100 / 3.6) * 1000, metric.core.timeAtDistance(0, 50), 1e-6);
    EXPECT_DOUBLE_EQ(0, metric.core.timeAtDistance(0, 0));
    EXPECT_DOUBLE_EQ(-1, metric.core.timeAtDistance(0, 1e6));
    for (double t : {0.0, 123.0, 7000.0, 13333.0, 19999.0})
        EXPECT_NEAR(t, metric.core.timeAtDistance(0, t / 1000 * 100 / 3.6), 1e-6) << t;
}

TEST(RacingChartCore, EmptyOrZeroChannelListShowsOneSpeedRow)
{
    CRacingChartCore core(0);
    core.setChannels(CRacingChartCore::channelIds({}));
    EXPECT_EQ(1, core.rows());
    EXPECT_EQ(CHANNEL_SPEED, core.channel(0));
    core.setChannels(CRacingChartCore::channelIds({L"1", L"12", L"0", L"13", L"5"}));
    ASSERT_EQ(4, core.rows());
    EXPECT_EQ(CHANNEL_SPEED, core.channel(3)); // first id on top
    EXPECT_EQ(CHANNEL_SPEED_DIFF, core.channel(2));
    EXPECT_EQ(CHANNEL_ACCEL, core.channel(0));
}

TEST(RacingChartCore, ZoomAndScroll)
{
    const Lap a = makeLap(95.0, [](int) { return 100.0; });
    Chart c({&a});
    c.core.setView(0, 10000);
    EXPECT_TRUE(c.core.zoomIn());
    EXPECT_EQ(5000, c.core.viewLength());
    EXPECT_FALSE(c.core.zoomInEnabled());
    EXPECT_TRUE(c.core.zoomOutEnabled());
    EXPECT_FALSE(c.core.zoomIn());

    c.core.setView(3000, 5000);
    EXPECT_TRUE(c.core.zoomOut());
    EXPECT_EQ(500, c.core.viewStart());
    EXPECT_EQ(10000, c.core.viewLength());
    EXPECT_TRUE(c.core.zoomInEnabled());

    // Out to the whole range: the zoom-out button goes off.
    while (c.core.zoomOut())
    {}
    EXPECT_EQ(c.core.totalRange(), c.core.viewLength() + c.core.viewStart());
    EXPECT_FALSE(c.core.zoomOutEnabled());

    c.core.setView(0, c.core.totalRange() / 4);
    EXPECT_EQ(250, c.core.scrollPage());
    EXPECT_TRUE(c.core.scrollBy(CRacingChartCore::SCROLL_RIGHT, 0));
    EXPECT_EQ(750, c.core.scrollPosition());
    EXPECT_EQ(750 * c.core.totalRange() / 1000, c.core.viewStart());
    EXPECT_TRUE(c.core.scrollBy(CRacingChartCore::SCROLL_PAGE_LEFT, 0));
    EXPECT_EQ(650, c.core.scrollPosition());
    EXPECT_FALSE(c.core.scrollBy(99, 0));
    EXPECT_TRUE(c.core.scrollBy(CRacingChartCore::SCROLL_LEFT, 0));
    EXPECT_EQ(0, c.core.viewStart());
}

TEST(RacingChartCore, HoverTieRuleAndForeignCursors)
{
    const Lap a = makeLap(60.0, [](int) { return 100.0; });
    Chart c({&a});
    c.core.setView(0, 12000); // 20 ms a pixel: points 2 pixels apart
    c.core.prepare();
    const std::vector<CanvasPoint_S>& s = c.core.screen(0, 0);
    const int y = c.core.plot().top + 20;
    const int centre = (c.core.plot().left + c.core.plot().right) / 2;
    for (bool right : {false, true})
    {
        SCOPED_TRACE(right);
        // Two points straddling the mouse by one pixel each.
        size_t v = 0;
        while (v + 1 < s.size() && !(right ? s[v].x > centre + 20 : s[v].x > c.core.plot().left + 20))
            ++v;
        ASSERT_EQ(2, s[v + 1].x - s[v].x);
        c.core.findHover(s[v].x + 1, y);
        EXPECT_EQ(0, c.core.hoverLap());
        EXPECT_EQ(c.core.firstVisible(0, 0) + int(v) + (right ? 1 : 0), c.core.hoverPoint());
    }
    EXPECT_TRUE(c.core.findHover(5, y)); // left of the plot: none
    EXPECT_EQ(-1, c.core.hoverPoint());

    EXPECT_TRUE(c.core.hoverFromOther(0, 100));
    EXPECT_EQ(100, c.core.hoverPoint());
    EXPECT_FALSE(c.core.hoverFromOther(0, 1000000)); // beyond the lap's points
    EXPECT_FALSE(c.core.hoverFromOther(2, 1));       // lap not loaded
    EXPECT_FALSE(c.core.hoverFromOther(0, 1000));    // 40 s: outside the 12 s view
}

TEST(RacingChartCore, PaintLayersColoursAndMarks)
{
    Lap a = makeLap(30.0, [](int i) { return 60.0 + i % 100; });
    const Lap b = makeLap(31.0, [](int i) { return 55.0 + i % 90; });
    const ComparePoi_S poi{0, a.wp[250].id, canvasRgb(0, 183, 0)};
    ChartLap_S views[2] = {a.view(), b.view()};
    views[0].pois = &poi;
    views[0].poiCount = 1;
    views[0].markA = 100;
    views[0].markB = 200;
    CRacingChartCore core(0);
    core.setClientSize(700, 400);
    core.setChannels({CHANNEL_SPEED, CHANNEL_TIME});
    for (int i = 0; i < 3; ++i)
        core.setLapColour(i, kLapColours[i]);
    core.setLaps(views, 2, 1, false);
    core.setCrossings(0, {{0, g_beaconTypeColors[0]}, {250, g_beaconTypeColors[3]}});

    CRecordingCanvas rec;
    core.paint(rec);
    const auto& ops = rec.ops;
    using K = CRecordingCanvas;
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(K::FILL, ops[0].kind);
    EXPECT_EQ((std::vector<int>{0, 0, 700, 400}), ops[0].coords);
    EXPECT_EQ(canvasRgb(0, 0, 0), ops[0].colour);
    // Rows: 356 high plot, two rows of 170 pixels 15 apart, row 0 at the bottom.
    EXPECT_EQ(170, core.rowHeight());
    EXPECT_EQ(372, core.rowBottom(0));
    EXPECT_EQ(187, core.rowBottom(1));
    EXPECT_EQ(K::FILL, ops[1].kind);
    EXPECT_EQ((std::vector<int>{0, 202 - 3, 700, 400 - 199}),
              ops[1].coords); // bottom row to the client's bottom
    EXPECT_EQ(canvasRgb(8, 13, 25), ops[1].colour);

    auto index = [&](auto pred) { return std::find_if(ops.begin(), ops.end(), pred) - ops.begin(); };
    const auto firstDashed = index([](const K::Op_S& o) { return o.kind == K::LINE && o.dashed; });
    const auto firstCurve = index([](const K::Op_S& o) { return o.kind == K::POLYLINE; });
    const auto firstBand = index([](const K::Op_S& o) { return o.kind == K::FILL && o.alpha == 64; });
    const auto firstSquare = index([](const K::Op_S& o) { return o.kind == K::ROUND_RECT; });
    const auto firstGate = index([](const K::Op_S& o) { return o.kind == K::LINE && o.width == 2; });
    const auto title =
        index([](const K::Op_S& o) { return o.kind == K::TEXT && o.text == CString(L"Spd. (km/h)"); });
    ASSERT_LT(firstSquare, static_cast<long>(ops.size()));
    EXPECT_LT(firstDashed, title);
    EXPECT_LT(title, firstCurve);
    // The row title's box is the band's colour, no black box over the band.
    EXPECT_TRUE(ops[static_cast<size_t>(title)].opaque);
    EXPECT_EQ(canvasRgb(8, 13, 25), ops[static_cast<size_t>(title)].colour2);
    EXPECT_LT(firstCurve, firstBand);
    EXPECT_LT(firstBand, firstGate);
    EXPECT_LT(firstGate, firstSquare);
    EXPECT_EQ(canvasRgb(80, 80, 80), ops[static_cast<size_t>(firstDashed)].colour);
    EXPECT_EQ(kLapColours[0], ops[static_cast<size_t>(firstCurve)].colour);
    EXPECT_EQ(kLapColours[0], ops[static_cast<size_t>(firstBand)].colour);
    EXPECT_EQ(g_beaconTypeColors[0], ops[static_cast<size_t>(firstGate)].colour);
    EXPECT_EQ(canvasRgb(0, 183, 0), ops[static_cast<size_t>(firstSquare)].colour);
    // The band runs between the two marks' x over the row's height (row 0 first).
    const auto& band = ops[static_cast<size_t>(firstBand)];
    const int x100 = 50 + int(100 * 40 * 600 / core.viewLength());
    const int x200 = 50 + int(200 * 40 * 600 / core.viewLength());
    EXPECT_EQ((std::vector<int>{x100, 372 - 170, x200 - x100, 170}), band.coords);
    // Labelled and crossed point 250: a square and a yellow line on both rows.
    int squares = 0, yellow = 0;
    for (const auto& o : ops)
    {
        squares += o.kind == K::ROUND_RECT;
        yellow += o.kind == K::LINE && o.width == 2 && o.colour == g_beaconTypeColors[3];
    }
    EXPECT_EQ(2, squares);
    EXPECT_EQ(2, yellow);
    // Time ticks every 5 s for 31 s on 600 pixels, labelled below the plot.
    const auto tick =
        index([](const K::Op_S& o) { return o.kind == K::TEXT && o.text == CString(L"00:05"); });
    ASSERT_LT(tick, static_cast<long>(ops.size()));
    EXPECT_EQ(372 + 3, ops[static_cast<size_t>(tick)].coords[1]);

    // Without reference lines: only the baselines and no tick lines.
    core.setRefLines(false);
    CRecordingCanvas bare;
    core.paint(bare);
    int dashed = 0, grid = 0;
    for (const auto& o : bare.ops)
    {
        dashed += o.kind == K::LINE && o.dashed;
        grid += o.kind == K::LINE && o.colour == canvasRgb(100, 100, 100) && o.coords[1] == o.coords[3];
    }
    EXPECT_EQ(0, dashed);
    EXPECT_EQ(2, grid);
}

TEST(RacingChartCore, ReplayCursorAndStandingStart)
{
    const Lap a = makeLap(30.0, [](int i) { return i < 25 ? 0.0 : 80.0; });
    Chart c({&a});
    const double gate[1] = {0.5};
    c.core.setGateTimes(gate, 1);
    c.core.setReplay(1, 9.5); // 10 s into the lap: point 250
    CRecordingCanvas rec;
    c.core.paint(rec);
    EXPECT_EQ(250, c.core.replayIndex(0));
    EXPECT_EQ(2, c.core.replayState());
    const int x = 50 + int(10000 * 600 / c.core.viewLength());
    bool line = false, box = false;
    for (const auto& op : rec.ops)
    {
        line = line || (op.kind == CRecordingCanvas::LINE && op.colour == canvasRgb(255, 255, 0) &&
                        op.coords == std::vector<int>{x, 16, x, 372});
        box = box || (op.kind == CRecordingCanvas::TEXT && op.opaque && op.text == CString(L" 00:10.000 ") &&
                      op.colour2 == canvasRgb(255, 255, 0));
    }
    EXPECT_TRUE(line);
    EXPECT_TRUE(box);
    EXPECT_EQ(372 + 3, c.core.replayBox().top);

    // On a distance axis the replay moves past the standing start and says where to.
    Chart d({&a}, false);
    std::vector<double> skipped;
    d.core.onReplaySkip = [&](double s, int byUser) {
        EXPECT_EQ(0, byUser);
        skipped.push_back(s);
    };
    d.core.setReplay(1, 0.0);
    CRecordingCanvas rec2;
    d.core.paint(rec2);
    EXPECT_EQ(25, d.core.replayIndex(0));
    ASSERT_EQ(25u, skipped.size());
    EXPECT_DOUBLE_EQ(1.0, skipped.back());
}

namespace
{
// The gate marks of one row and lap as (point's x, colour) of its crossings.
std::vector<std::pair<int, COLORREF>> gateMarks(const CRacingChartCore& core, int lap)
{
    std::vector<std::pair<int, COLORREF>> out;
    for (const ChartMark_S& m : core.marks(0, lap))
        if (m.kind & 1)
            out.push_back({m.x, m.gateColour});
    return out;
}

SplitRecord_S splitAt(double seconds)
{
    SplitRecord_S s{};
    s.duration = seconds;
    return s;
}
} // namespace

TEST(RacingChartCore, AnalysisGatesTakeThePlaceOfTheSessionGates)
{
    const Lap a = makeLap(30.0, [](int) { return 90.0; });
    const Lap b = makeLap(32.0, [](int) { return 85.0; });
    Chart c({&a, &b});
    c.core.setCrossings(0, {{0, g_beaconTypeColors[0]}, {100, g_beaconTypeColors[3]}});
    const int64_t len = c.core.viewLength();
    auto xOf = [&](int index) { return 50 + static_cast<int>(index * 40 * 600 / len); };

    Beacon_S gates[3] = {};
    gates[0].type = 0;
    gates[1].type = 3;
    gates[2].type = 3;
    const int idx[3] = {0, 250, 500};
    // Lap 0: 10 s, 20.0009 s (within a millisecond of point 500), the lap's end at 30 s; a record
    // between two points (10.02 s) marks nothing. Lap 1 has no records: its first and last point.
    std::vector<SplitRecord_S> lists[3] = {{splitAt(10.0), splitAt(10.02), splitAt(20.0009), splitAt(30.0)}};
    c.core.setAnalysisGates(gates, 3, idx, lists);
    c.core.prepare();
    EXPECT_TRUE(c.core.hasAnalysisGates());
    const COLORREF red = g_beaconTypeColors[0], yellow = g_beaconTypeColors[3];
    // Record k ends at gate k + 1, counted round, whether it matched a point or not; the last
    // point is a start/finish crossing as well.
    EXPECT_EQ((std::vector<std::pair<int, COLORREF>>{
                  {xOf(0), red}, {xOf(250), yellow}, {xOf(500), g_beaconTypeColors[0]}, {xOf(750), red}}),
              gateMarks(c.core, 0));
    EXPECT_EQ((std::vector<std::pair<int, COLORREF>>{{xOf(0), red}, {xOf(800), red}}), gateMarks(c.core, 1));

    // A start gate first: the lap's last point is a finish.
    gates[0].type = 1;
    c.core.setAnalysisGates(gates, 3, idx, lists);
    c.core.prepare();
    const auto startFirst = gateMarks(c.core, 1);
    ASSERT_EQ(2u, startFirst.size());
    EXPECT_EQ(g_beaconTypeColors[1], startFirst[0].second);
    EXPECT_EQ(g_beaconTypeColors[2], startFirst[1].second);

    // Without all four arguments the session's own gates come back.
    c.core.setAnalysisGates(gates, 3, nullptr, lists);
    c.core.prepare();
    EXPECT_FALSE(c.core.hasAnalysisGates());
    EXPECT_EQ((std::vector<std::pair<int, COLORREF>>{{xOf(0), red}, {xOf(100), yellow}}),
              gateMarks(c.core, 0));
    c.core.setAnalysisGates(gates, 0, idx, lists);
    EXPECT_FALSE(c.core.hasAnalysisGates());
}

TEST(RacingChartCore, ZoomInKeepsARunningReplayInTheMiddle)
{
    const Lap a = makeLap(95.0, [](int) { return 100.0; });
    Chart c({&a});
    c.core.setReplay(1, 40.0);
    CRecordingCanvas rec;
    c.core.paint(rec);
    ASSERT_EQ(1000, c.core.replayIndex(0));
    ASSERT_TRUE(c.core.zoomIn());
    EXPECT_EQ(40000 - 105000 / 4, c.core.viewStart());
    EXPECT_EQ(105000 / 2, c.core.viewLength());

    // Near the lap's start the view cannot begin before 0.
    Chart early({&a});
    early.core.setReplay(1, 5.0);
    early.core.paint(rec);
    ASSERT_TRUE(early.core.zoomIn());
    EXPECT_EQ(0, early.core.viewStart());

    // Stopped: the view keeps its start.
    Chart stopped({&a});
    stopped.core.setView(20000, 40000);
    stopped.core.paint(rec);
    ASSERT_TRUE(stopped.core.zoomIn());
    EXPECT_EQ(20000, stopped.core.viewStart());
    EXPECT_EQ(20000, stopped.core.viewLength());
}

TEST(RacingChartCore, PlayingReplayScrollsTheZoomedView)
{
    const Lap a = makeLap(95.0, [](int) { return 100.0; });
    Chart c({&a});
    CRecordingCanvas rec;
    // The whole lap in view: nothing scrolls.
    c.core.setReplay(1, 50.0);
    c.core.paint(rec);
    EXPECT_EQ(0, c.core.viewStart());

    c.core.setReplay(0, 0);
    c.core.setView(0, 20000);
    c.core.setReplay(1, 5.0);
    c.core.paint(rec);
    EXPECT_EQ(0, c.core.viewStart()); // left of the middle near the start
    EXPECT_EQ(125, c.core.replayIndex(0));
    // Past the middle: the replay point moves to the middle of the view.
    c.core.setReplay(1, 15.0);
    c.core.paint(rec);
    EXPECT_EQ(5000, c.core.viewStart());
    EXPECT_EQ(5000 * 1000 / c.core.totalRange(), c.core.scrollPosition());
    c.core.setReplay(1, 15.4);
    c.core.paint(rec);
    EXPECT_EQ(5400, c.core.viewStart());
    // Paused at the same point: the view stays.
    c.core.setReplay(1, 15.4);
    c.core.paint(rec);
    EXPECT_EQ(5400, c.core.viewStart());
    EXPECT_FALSE(c.core.followPending());
}

TEST(RacingChartCore, ReplayDrawnOutsideTheViewIsFollowedOnceItMoves)
{
    const Lap a = makeLap(95.0, [](int) { return 100.0; });
    Chart c({&a});
    CRecordingCanvas rec;
    c.core.setView(0, 20000);
    // Moved on the chart (not playing): drawn beyond the view, followed at the next move.
    c.core.setReplay(3, 50.0);
    c.core.paint(rec);
    EXPECT_EQ(0, c.core.viewStart());
    EXPECT_TRUE(c.core.followPending());
    c.core.setReplay(3, 50.4);
    c.core.paint(rec);
    EXPECT_EQ(50400 - 20000, c.core.viewStart()); // the point at the view's end
    EXPECT_EQ(30400 * 1000 / c.core.totalRange(), c.core.scrollPosition());
    EXPECT_TRUE(c.core.followPending()); // drawn on the plot's right edge
    // Moved back before the view: the view starts at the point.
    c.core.setReplay(4, 10.0);
    c.core.paint(rec);
    EXPECT_EQ(10000, c.core.viewStart());
    EXPECT_TRUE(c.core.followPending()); // drawn on the plot's left edge
}

TEST(RacingChartCore, DraggingTheReplayBox)
{
    const Lap a = makeLap(30.0, [](int) { return 90.0; }); // 1 m every 40 ms
    Chart t({&a});
    CRecordingCanvas rec;
    t.core.setReplay(2, 10.0);
    t.core.paint(rec);
    const ChartRect_S box = t.core.replayBox();
    ASSERT_GT(box.width(), 0);
    const int bx = (box.left + box.right) / 2, by = (box.top + box.bottom) / 2;
    EXPECT_FALSE(t.core.beginReplayDrag(bx, box.top - 20));
    ASSERT_TRUE(t.core.beginReplayDrag(bx, by));
    double s = 0;
    // Time axis: 60 pixels of a 600-pixel plot showing 35 s.
    const double len = static_cast<double>(t.core.viewLength());
    ASSERT_TRUE(t.core.dragReplay(bx + 60, bx, &s));
    EXPECT_DOUBLE_EQ(10.0 + 60 * (len / 1000) / 600, s);
    EXPECT_DOUBLE_EQ(s, t.core.replayPos());
    // Beyond the visible part of the axis the replay stays.
    EXPECT_FALSE(t.core.dragReplay(bx + 2000, bx + 60, &s));
    EXPECT_FALSE(t.core.dragReplay(bx - 2000, bx + 60, &s));
    EXPECT_DOUBLE_EQ(10.0 + 60 * (len / 1000) / 600, t.core.replayPos());
    // While dragging no hover cursor is drawn.
    t.core.hoverFromOther(0, 100);
    CRecordingCanvas dragging;
    t.core.paint(dragging);
    for (const auto& op : dragging.ops)
        EXPECT_FALSE(op.kind == CRecordingCanvas::TEXT && op.opaque && op.colour2 == canvasRgb(255, 69, 44));
    t.core.endReplayDrag();
    EXPECT_FALSE(t.core.dragReplay(bx + 60, bx, &s));
    // Stopped, the box is gone.
    t.core.setReplay(0, 0);
    t.core.paint(rec);
    EXPECT_FALSE(t.core.hitReplayBox(bx, by));

    // Distance axis: 850 m on 600 pixels, replay at 250 m, gate 0.5 s into the lap.
    Chart d({&a}, false);
    const double gate[1] = {0.5};
    d.core.setGateTimes(gate, 1);
    d.core.setReplay(1, 9.5);
    d.core.paint(rec);
    ASSERT_EQ(850, d.core.viewLength());
    ASSERT_EQ(250, d.core.replayIndex(0));
    const ChartRect_S dbox = d.core.replayBox();
    ASSERT_TRUE(d.core.beginReplayDrag(dbox.left + 1, dbox.top + 1));
    // 30 pixels right: past 292.5 m, the first point beyond it is 293 m at 11.72 s.
    ASSERT_TRUE(d.core.dragReplay(130, 100, &s));
    EXPECT_NEAR(11.72 - 0.5, s, 1e-9);
    // 30 pixels left (from the replay index's point at 250 m): 207.5 m, point 207 at 8.28 s.
    ASSERT_TRUE(d.core.dragReplay(100, 130, &s));
    EXPECT_NEAR(8.28 - 0.5, s, 1e-9);
    EXPECT_FALSE(d.core.dragReplay(100, 100, &s));  // no move
    EXPECT_FALSE(d.core.dragReplay(1000, 100, &s)); // 1525 m: beyond the view
}

TEST(RacingChartCore, DragLabelAtTheRunsLastPoint)
{
    const Lap a = makeLap(15.0, [](int i) { return 20.0 + i * 0.3; });
    ChartLap_S v = a.view();
    CRacingChartCore core(1);
    core.setTimeBased(false);
    core.setClientSize(700, 400);
    core.setChannels({CHANNEL_DISTANCE});
    core.setLaps(&v, 1, 0, true);
    core.setDragLabel(L" 1320 ft ");
    core.prepare();
    const int last = v.count - 1;
    auto readOuts = [&](int index, bool replay) {
        std::vector<CString> texts;
        core.setReplay(0, 0);
        if (replay)
        {
            core.clearHover();
            core.setReplay(3, static_cast<double>(a.ch[size_t(index)].time) / 1000);
        }
        else
            EXPECT_TRUE(core.hoverFromOther(0, index));
        CRecordingCanvas rec;
        core.paint(rec);
        for (const auto& op : rec.ops)
            if (op.kind == CRecordingCanvas::TEXT)
                texts.push_back(op.text);
        return texts;
    };
    for (bool replay : {false, true})
    {
        SCOPED_TRACE(replay);
        // The last point: the x read-out and the distance row's value show the run's distance.
        std::vector<CString> end = readOuts(last, replay);
        EXPECT_EQ(2, std::count(end.begin(), end.end(), CString(L" 1320 ft ")));
        // Elsewhere the distance in feet.
        const int mid = 200;
        const int feet = static_cast<int>(a.ch[size_t(mid)].distance * 3.2808399);
        CString text;
        text.Format(L" %d ft ", feet);
        std::vector<CString> midTexts = readOuts(mid, replay);
        EXPECT_EQ(0, std::count(midTexts.begin(), midTexts.end(), CString(L" 1320 ft ")));
        EXPECT_EQ(1, std::count(midTexts.begin(), midTexts.end(), text));
    }
    // Not a drag race: no label.
    core.setLaps(&v, 1, 0, false);
    core.prepare();
    EXPECT_TRUE(core.dragLabel().IsEmpty());
}
