// The chart replay as a transition table on a clock the test moves: each row is one action at
// one clock time, with the state, the position and the buttons it must leave and what the
// panes were told.

#include "ChartReplay.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Shown
{
    int state;
    double seconds;
};

struct FakeHost : chartReplayHost_V
{
    int64_t nowMs() override { return now; }
    bool frameReady() override { return ready; }
    void showReplay(int state, double seconds) override { shown.push_back({state, seconds}); }
    bool startTimer() override
    {
        ++timerStarts;
        timer = timerWorks;
        return timerWorks;
    }
    void stopTimer() override { timer = false; }
    void showError(const CString& text) override { errors.push_back(text); }

    int64_t now = 1000;
    bool ready = true;
    bool timer = false;
    bool timerWorks = true;
    int timerStarts = 0;
    std::vector<Shown> shown;
    std::vector<CString> errors;
};

enum Action
{
    PLAY,
    STOP,
    BACK,
    FORWARD,
    TICK,
    SPEED,
    DRAG,
    MOVE, // the chart reports a position without letting go
};

struct Row
{
    Action action;
    int64_t at;      // clock when the action happens
    bool ready;      // the chart has painted
    double dragTo;   // DRAG / MOVE only
    int state;       // afterwards
    double position; // afterwards
    bool pauseIcon;
    bool stepBack;
    bool stepForward;
    int shownState; // last state the panes were told; -1: nothing told by this row
};

void run(CChartReplay& r, FakeHost& h, const std::vector<Row>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        h.now = row.at;
        h.ready = row.ready;
        const size_t before = h.shown.size();
        switch (row.action)
        {
        case PLAY:
            r.play();
            break;
        case STOP:
            r.stop();
            break;
        case BACK:
            r.stepBack();
            break;
        case FORWARD:
            r.stepForward();
            break;
        case TICK:
            r.tick();
            break;
        case SPEED:
            r.nextSpeed();
            break;
        case DRAG:
            r.chartMoved(row.dragTo, true);
            break;
        case MOVE:
            r.chartMoved(row.dragTo, false);
            break;
        }
        EXPECT_EQ(row.state, r.state());
        EXPECT_NEAR(row.position, r.position(), 1e-9);
        EXPECT_EQ(row.pauseIcon, r.showsPause());
        EXPECT_EQ(row.stepBack, r.stepBackEnabled());
        EXPECT_EQ(row.stepForward, r.stepForwardEnabled());
        if (row.shownState < 0)
            EXPECT_EQ(before, h.shown.size());
        else
        {
            ASSERT_GT(h.shown.size(), before);
            EXPECT_EQ(row.shownState, h.shown.back().state);
        }
    }
}
} // namespace

TEST(ChartReplay, PlayPauseResumeAndStopOnTheInjectedClock)
{
    FakeHost h;
    CChartReplay r(h);
    r.setEnd(60.0, true);
    EXPECT_STREQ(L"2", CChartReplay::speedText(r.speedIndex()));
    run(r, h,
        {
            // The first play runs at twice real time; the panes learn it with the first tick.
            {PLAY, 1000, true, 0, 1, 0.0, true, true, true, -1},
            {TICK, 1500, true, 0, 1, 1.0, true, true, true, 1},
            // The chart has not painted yet: the tick is skipped and its time is not lost.
            {TICK, 1580, false, 0, 1, 1.0, true, true, true, -1},
            {TICK, 1750, true, 0, 1, 1.5, true, true, true, 1},
            // Pause tells the panes where it stands; ticks while paused do nothing.
            {PLAY, 2000, true, 0, 2, 1.5, false, true, true, 2},
            {TICK, 5000, true, 0, 2, 1.5, false, true, true, -1},
            // Play again goes on from the paused position, timed from the new start.
            {PLAY, 9000, true, 0, 1, 1.5, true, true, true, -1},
            {SPEED, 9000, true, 0, 1, 1.5, true, true, true, -1},
            {TICK, 10000, true, 0, 1, 2.5, true, true, true, 1},
            // Stop rewinds, also before the chart has painted.
            {STOP, 10100, false, 0, 0, 0.0, false, false, true, 0},
            {PLAY, 11000, true, 0, 1, 0.0, true, true, true, -1},
            {TICK, 12000, true, 0, 1, 1.0, true, true, true, 1},
        });
    EXPECT_TRUE(h.timer);
    EXPECT_EQ(3, h.timerStarts);
    EXPECT_TRUE(h.errors.empty());
}

TEST(ChartReplay, StepsClampAtZeroAndAtTheEnd)
{
    FakeHost h;
    CChartReplay r(h);
    r.setStepLength(CChartReplay::stepLengthFor(false));
    r.setEnd(0.25, true);
    run(r, h,
        {
            {FORWARD, 1000, true, 0, 5, 0.1, false, true, true, 5},
            {FORWARD, 1100, true, 0, 5, 0.2, false, true, true, 5},
            // Past the end: clamped to it, step forward off (the panes saw the step).
            {FORWARD, 1200, true, 0, 5, 0.25, false, true, false, 5},
            {DRAG, 1300, true, 0.05, 5, 0.05, false, true, true, 4},
            // From 0.05 s at 10 Hz one step back ends at 0 with step back off.
            {BACK, 1400, true, 0, 6, 0.0, false, false, true, 6},
        });
    EXPECT_NEAR(-0.05, h.shown.back().seconds, 1e-9);

    FakeHost h25;
    CChartReplay r25(h25);
    r25.setStepLength(CChartReplay::stepLengthFor(true));
    r25.setEnd(10.0, true);
    r25.stepForward();
    EXPECT_NEAR(0.04, r25.position(), 1e-12);
}

TEST(ChartReplay, StepDuringPlayPausesAndTheTimerEndsAtTheComputedEnd)
{
    FakeHost h;
    CChartReplay r(h);
    r.setEnd(3.0, true);
    run(r, h,
        {
            {PLAY, 0, true, 0, 1, 0.0, true, true, true, -1},
            {TICK, 1000, true, 0, 1, 2.0, true, true, true, 1},
            // A step while playing leaves the timer running but its ticks do nothing.
            {FORWARD, 1100, true, 0, 5, 2.1, false, true, true, 5},
            {TICK, 1200, true, 0, 5, 2.1, false, true, true, -1},
            {PLAY, 1300, true, 0, 1, 2.1, true, true, true, -1},
            // The chart drags the position during play: it goes on from there.
            {MOVE, 1400, true, 1.0, 1, 1.0, true, true, true, -1},
            {DRAG, 1400, true, 0.5, 1, 0.5, true, true, true, 4},
            {TICK, 1650, true, 0, 1, 1.0, true, true, true, 1},
            // Reaching the end stops and rewinds.
            {TICK, 2650, true, 0, 0, 0.0, false, false, true, 0},
        });
    EXPECT_FALSE(h.timer);
}

TEST(ChartReplay, NoLapStopsAtTheFirstTickAndAFailedTimerIsReported)
{
    FakeHost h;
    h.timerWorks = false;
    CChartReplay r(h);
    r.play();
    ASSERT_EQ(1u, h.errors.size());
    EXPECT_EQ(CString(L"Error: SetTimer REPLAY_TIMER ... [fail]"), h.errors[0]);
    EXPECT_EQ(1, r.state());
    EXPECT_TRUE(r.showsPause());
    r.tick();
    EXPECT_EQ(0, r.state());
    EXPECT_FALSE(r.showsPause());
}

TEST(ChartReplay, ScrollAndKeysFollowTheState)
{
    FakeHost h;
    CChartReplay r(h);
    r.setEnd(5.0, true);
    EXPECT_TRUE(r.scrollAllowed());
    EXPECT_FALSE(r.keysStep());
    r.play();
    EXPECT_FALSE(r.scrollAllowed());
    EXPECT_TRUE(r.keysStep());
    r.play();
    EXPECT_TRUE(r.scrollAllowed());
    const wchar_t* texts[] = {L"1", L"1/2", L"1/4", L"2"};
    const double factors[] = {1.0, 0.5, 0.25, 2.0};
    for (int i = 0; i < 4; ++i)
    {
        r.nextSpeed();
        EXPECT_STREQ(texts[i], CChartReplay::speedText(r.speedIndex()));
        EXPECT_EQ(factors[i], CChartReplay::speedFactor(r.speedIndex()));
    }
    EXPECT_EQ(2.0, CChartReplay::speedFactor(7));
}
