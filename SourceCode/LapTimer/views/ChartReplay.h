#pragma once
// The chart panel's replay as a state machine without a window: a clock in seconds from the
// chosen start gate that play, pause, stop, the single steps, the speed button, the timer's
// ticks and a drag on the chart move. Everything it needs of the panel (the process clock, the
// chart's frame-ready flag, the three panes, the replay timer, the error box) comes through
// chartReplayHost_V, so tests drive it with a clock of their own.
//
// The replay is paced by the chart's painting: a position update is applied only when the chart
// has painted the previous one, and the elapsed time is always measured from the last applied
// update, so a slow paint skips frames but never slows the clock.

#include "Platform/mfc/CString.h"

#include <cstdint>

class chartReplayHost_V
{
public:
    virtual ~chartReplayHost_V() = default;
    // Process clock in milliseconds.
    virtual int64_t nowMs() = 0;
    // The chart has painted since it was last given a position.
    virtual bool frameReady() = 0;
    // The trace, the chart and the G-force plot show the replay at this state and position.
    virtual void showReplay(int state, double seconds) = 0;
    // The 80 ms replay timer; false when it cannot run.
    virtual bool startTimer() = 0;
    virtual void stopTimer() = 0;
    virtual void showError(const CString& text) = 0;
};

class CChartReplay
{
public:
    enum State_E
    {
        STOPPED = 0,
        PLAYING = 1,
        PAUSED = 2,
        MOVED_FORWARD = 3,
        MOVED_BACK = 4,
        STEPPED_FORWARD = 5,
        STEPPED_BACK = 6,
    };
    static constexpr int kTimerMs = 80;
    static constexpr int kSpeedCount = 4;

    explicit CChartReplay(chartReplayHost_V& host) : m_host(host) {}

    void play();
    void stop();
    void stepBack();
    void stepForward();
    // The speed button: 2, 1, 1/2, 1/4 and round again.
    void nextSpeed();
    // Timer tick.
    void tick();
    // The chart moved the position (commit: the user let it go there, so the panes follow).
    void chartMoved(double seconds, bool commit);

    // The end of the replay (seconds of the longest remaining part of a shown lap from the
    // chosen gate) and whether a lap is there to replay at all.
    void setEnd(double seconds, bool haveLap)
    {
        m_dEnd = seconds;
        m_bHaveLap = haveLap;
    }
    // 0.04 s for 25 Hz recordings, else 0.1 s.
    void setStepLength(double seconds) { m_dStep = seconds; }
    static double stepLengthFor(bool anyAt25Hz) { return anyAt25Hz ? 0.04 : 0.1; }

    int state() const { return m_nState; }
    double position() const { return m_dPos; }
    double end() const { return m_dEnd; }
    bool haveLap() const { return m_bHaveLap; }
    double stepLength() const { return m_dStep; }
    int speedIndex() const { return m_nSpeed; }
    static double speedFactor(int index);
    static const wchar_t* speedText(int index);
    // The play button shows pause while playing.
    bool showsPause() const { return m_bPauseIcon; }
    bool stepBackEnabled() const { return m_bStepBack; }
    bool stepForwardEnabled() const { return m_bStepForward; }
    // The chart's scroll bar moves the chart only while the replay does not play.
    bool scrollAllowed() const { return m_nState != PLAYING; }
    // The arrow keys step the replay once it has been started.
    bool keysStep() const { return m_nState != STOPPED; }

private:
    // One position update in state s; nothing while the chart has not painted.
    void apply(int s);

    chartReplayHost_V& m_host;
    int m_nState = STOPPED;
    double m_dPos = 0;
    double m_dEnd = 0;
    int64_t m_nTick = 0;
    int m_nSpeed = 0;
    double m_dStep = 0.1;
    bool m_bHaveLap = false;
    bool m_bPauseIcon = false;
    bool m_bStepBack = false;
    bool m_bStepForward = true;
};
