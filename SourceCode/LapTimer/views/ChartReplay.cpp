#include "ChartReplay.h"

namespace
{
const double kSpeedFactors[CChartReplay::kSpeedCount] = {2.0, 1.0, 0.5, 0.25};
const wchar_t* const kSpeedTexts[CChartReplay::kSpeedCount] = {L"2", L"1", L"1/2", L"1/4"};

int validSpeed(int index)
{
    return index >= 0 && index < CChartReplay::kSpeedCount ? index : 0;
}
} // namespace

double CChartReplay::speedFactor(int index)
{
    return kSpeedFactors[validSpeed(index)];
}

const wchar_t* CChartReplay::speedText(int index)
{
    return kSpeedTexts[validSpeed(index)];
}

void CChartReplay::apply(int s)
{
    if (!m_host.frameReady())
        return;
    const int64_t now = m_host.nowMs();
    const int64_t elapsed = now - m_nTick;
    m_nTick = now;
    switch (s)
    {
    case STOPPED:
        m_dPos = 0;
        break;
    case PLAYING:
        m_dPos += static_cast<double>(elapsed) / 1000.0 * speedFactor(m_nSpeed);
        break;
    case STEPPED_FORWARD:
        m_dPos += m_dStep;
        break;
    case STEPPED_BACK:
        m_dPos -= m_dStep;
        break;
    default:
        break;
    }
    m_host.showReplay(s, m_dPos);
}

void CChartReplay::play()
{
    if (m_nState != PLAYING)
    {
        if (m_nState == STOPPED)
            m_dPos = 0;
        m_nTick = m_host.nowMs();
        m_nState = PLAYING;
        m_bPauseIcon = true;
        m_bStepBack = true;
        // The panes learn the new state with the first tick.
        if (!m_host.startTimer())
            m_host.showError(L"Error: SetTimer REPLAY_TIMER ... [fail]");
        return;
    }
    m_nState = PAUSED;
    m_bPauseIcon = false;
    // The timer keeps running; its ticks do nothing while paused.
    apply(PAUSED);
}

void CChartReplay::stop()
{
    m_host.stopTimer();
    m_nState = STOPPED;
    m_bPauseIcon = false;
    m_bStepForward = true;
    m_bStepBack = false;
    // Stopped always means rewound: the panes are told even when the chart has not painted
    // yet, so no old position survives into the stopped state.
    m_nTick = m_host.nowMs();
    m_dPos = 0;
    m_host.showReplay(STOPPED, 0);
}

void CChartReplay::stepBack()
{
    m_nState = STEPPED_BACK;
    m_bPauseIcon = false;
    m_bStepForward = true;
    apply(STEPPED_BACK);
    if (m_dPos <= 0)
    {
        m_bStepBack = false;
        m_dPos = 0;
    }
}

void CChartReplay::stepForward()
{
    m_nState = STEPPED_FORWARD;
    m_bPauseIcon = false;
    m_bStepBack = true;
    apply(STEPPED_FORWARD);
    if (m_dPos > m_dEnd)
    {
        m_bStepForward = false;
        m_dPos = m_dEnd;
    }
}

void CChartReplay::nextSpeed()
{
    m_nSpeed = (validSpeed(m_nSpeed) + 1) % kSpeedCount;
}

void CChartReplay::tick()
{
    if (!m_bHaveLap)
    {
        stop();
        return;
    }
    if (m_nState != PLAYING)
        return;
    apply(PLAYING);
    if (m_dPos >= m_dEnd)
        stop();
}

void CChartReplay::chartMoved(double seconds, bool commit)
{
    const double before = m_dPos;
    m_dPos = seconds;
    m_nTick = m_host.nowMs();
    if (!commit)
        return;
    // The panes show the position the user let go at; the state itself does not change, so a
    // running replay goes on from there.
    if (m_host.frameReady())
        m_host.showReplay(seconds < before ? MOVED_BACK : MOVED_FORWARD, m_dPos);
    m_bStepBack = m_dPos > 0;
    m_bStepForward = m_dPos < m_dEnd;
}
