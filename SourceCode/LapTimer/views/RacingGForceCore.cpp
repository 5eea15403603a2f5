/*
 * Draws from state that the setters leave behind: loading laps or resizing only raises a flag, and
 * the next paint() turns it into point pointers and draw counts before drawing. Replay state 0
 * selects the dots and the toggle, other states the live rectangles. paint() also records where
 * the toggle lies, and the mouse methods test against that, so a click can hit it only after a
 * paint has shown it. The points belong to the comparison model and are fetched again only after
 * loadCompareLaps().
 */
#include "RacingGForceCore.h"

#include "LocaleScopeC.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "TraceGeometry.h"

#include <algorithm>
#include <cmath>

CRacingGForceCore::CRacingGForceCore() : m_bShowDist(CRegistrySetting::g_GetShowGDistribution())
{
    // The colour array has no initialiser in the class, so it must be filled here.
    for (COLORREF& c : m_lapColour)
        c = canvasRgb(255, 255, 255);
}

void CRacingGForceCore::setLapColor(int lap, COLORREF colour)
{
    if (lap >= 0 && lap < kLaps)
        m_lapColour[lap] = colour;
}

void CRacingGForceCore::setReplayState(int state, double seconds)
{
    m_nReplayState = state;
    m_dReplayPos = seconds;
    // Only state 0 rewinds the indices; in other states paint() carries on from the last one.
    if (state == 0)
        std::fill(std::begin(m_nReplayIndex), std::end(m_nReplayIndex), 0);
}

void CRacingGForceCore::setSplitTimes(const double* times, int count)
{
    // Without a current session the earlier gate times stay in force.
    if (!CSessListDb::getInstance() || !CSessListDb::getInstance()->getCurSession())
        return;
    // Clearing first means that laps beyond a short or null list are aligned at 0.
    std::fill(std::begin(m_dGateTime), std::end(m_dGateTime), 0.0);
    for (int i = 0; times && i < count && i < kLaps; ++i)
        m_dGateTime[i] = times[i];
}

void CRacingGForceCore::loadCompareLaps()
{
    const CLapCompareData* model = getLapCompareData();
    for (int i = 0; i < kLaps; ++i)
    {
        m_nPointCount[i] = 0;
        m_nSessId[i] = 0;
        m_laps[i] = LapRecord_S{};
    }
    m_nLaps = std::min(model->getLapCount(), kLaps);
    for (int i = 0; i < m_nLaps; ++i)
    {
        const CompareLap_S* l = model->getLap(i);
        // An unusable lap leaves its slot empty instead of moving the later ones up, so slot
        // numbers keep matching the model's.
        if (!l || l->sessId <= 0 || l->lapId <= 0)
            continue;
        m_nPointCount[i] = l->pointCount;
        m_nSessId[i] = l->sessId;
        m_laps[i] = l->lap;
    }
    m_nRefLap = model->getReferenceLap();
    m_bDataChanged = true;
}

void CRacingGForceCore::setClientSize(int width, int height)
{
    if (width != m_nClientW || height != m_nClientH)
        m_bSizeChanged = true;
    m_nClientW = width;
    m_nClientH = height;
}

void CRacingGForceCore::paint(TraceCanvas_V& c)
{
    c.font(TraceCanvas_V::FONT_MAIN, 100);
    const CLapCompareData* model = getLapCompareData();
    if (m_bDataChanged)
    {
        // A null pointer marks a slot without a lap; the draw counts and the replay loop both test
        // for it.
        for (int i = 0; i < kLaps; ++i)
            m_pPoints[i] = i < m_nLaps && m_nPointCount[i] > 0 ? model->getChannels(i) : nullptr;
        m_bDataChanged = false;
        // New points need new draw counts, which the size step below works out.
        m_bSizeChanged = true;
    }
    if (m_bSizeChanged && m_nClientW >= 1)
    {
        for (int i = 0; i < kLaps; ++i)
            m_nDrawCount[i] = m_pPoints[i] ? m_nPointCount[i] : 0;
        m_bSizeChanged = false;
    }
    c.fillRect(0, 0, m_nClientW, m_nClientH, canvasRgb(0, 0, 0), 255);
    const GForceGeometry_S g = gforceGeometry(m_nClientW, m_nClientH);
    const int cx = g.cx, cy = g.cy, r = g.r;
    m_nUnitPx = r;
    const CanvasPen_S white{canvasRgb(255, 255, 255), 1};
    c.line(cx - 2 * r, cy, cx + 2 * r, cy, white);
    c.line(cx, cy - 2 * r, cx, cy + 2 * r, white);
    c.circle(cx, cy, r, white, 0, 0);
    c.circle(cx, cy, 2 * r, white, 0, 0);
    if (m_nReplayState == 0)
    {
        if (m_bShowDist)
        {
            for (int i = 0; i < kLaps; ++i)
            {
                const CanvasPen_S pen{m_lapColour[i], m_nPenWidth[i]};
                for (int k = 0; k < m_nDrawCount[i]; ++k)
                {
                    const ChannelPoint_S& p = m_pPoints[i][k];
                    if (!p.point)
                        continue;
                    // The angle runs from straight up towards the right, and r pixels stand for 1
                    // g. With r = 100, 0.5 g at a quarter turn lies 50 pixels right of the centre.
                    // Screen y grows downwards, hence the minus below.
                    const int x = static_cast<int>(cx + std::sin(p.accelAngle) * p.accel * r);
                    const int y = static_cast<int>(cy - std::cos(p.accelAngle) * p.accel * r);
                    c.circle(x, y, 1, pen, m_lapColour[i], 255);
                }
            }
        }
        const CString text = m_bShowDist ? L" G.D.   \u221a " : L" G.D.   -- ";
        int tw = 0, th = 0;
        c.textExtent(text, &tw, &th);
        const COLORREF orange = canvasRgb(255, 128, 0);
        c.text(text, 3, 8, orange);
        m_rcDistToggle[0] = 3;
        m_rcDistToggle[1] = 8;
        m_rcDistToggle[2] = 3 + tw;
        m_rcDistToggle[3] = 8 + th;
        const CanvasPoint_S frame[5] = {{3, 5}, {3 + tw, 5}, {3 + tw, 8 + th}, {3, 8 + th}, {3, 5}};
        c.polyline(frame, 5, CanvasPen_S{orange, 1});
        return;
    }
    // An empty rectangle makes overToggle() fail, so clicks during a replay cannot switch the
    // distribution.
    std::fill(std::begin(m_rcDistToggle), std::end(m_rcDistToggle), 0);
    int tw = 0, th = 0;
    // A sample of three read-outs sets the width by which the row of labels is centred.
    c.textExtent(L"9.9 G  9.9 G  9.9 G", &tw, &th);
    int labelX = (m_nClientW - tw) / 2;
    const int labelY = cy + 10 + 2 * r;
    for (int i = 0; i < kLaps; ++i)
    {
        if (!m_pPoints[i])
            continue;
        int idx = m_nReplayIndex[i];
        // The added 0.5 rounds to the nearest millisecond, since the cast cuts off the fraction.
        model->findPointIndex(i, m_nReplayState,
                              static_cast<int64_t>((m_dGateTime[i] + m_dReplayPos) * 1000 + 0.5), &idx);
        // An index past the drawn points is dropped and the previous one kept.
        if (idx < m_nDrawCount[i])
            m_nReplayIndex[i] = idx;
        idx = m_nReplayIndex[i];
        // A lap still at its first point is not drawn and takes no label space.
        if (idx < 1 || idx >= m_nDrawCount[i])
            continue;
        // The size comes from the replay read-outs, the direction from the lap's own point.
        // Without read-outs the size is 0 and the dot sits at the centre.
        const double gv = m_pReplayInfo ? m_pReplayInfo->lap[i].gForce : 0;
        const double a = m_pPoints[i][idx].accelAngle;
        const int dx = static_cast<int>(std::sin(a) * gv * r);
        const int dy = static_cast<int>(std::cos(a) * gv * r);
        // The rectangle may extend from the centre to any side, so its corner and size are
        // normalised with min and abs.
        c.fillRect(std::min(cx, cx + dx), std::min(cy, cy - dy), std::abs(dx), std::abs(dy), m_lapColour[i],
                   64);
        c.circle(cx + dx, cy - dy, 5, CanvasPen_S{m_lapColour[i], m_nPenWidth[i]}, m_lapColour[i], 255);
        CString t;
        {
            // The block limits the locale object to the formatting.
            LocaleScopeC cLocale;
            t.Format(L"%.1f G  ", gv);
        }
        int w = 0, h = 0;
        c.textExtent(t, &w, &h);
        c.text(t, labelX, labelY, m_lapColour[i], true, canvasRgb(0, 0, 0));
        labelX += w;
    }
}

bool CRacingGForceCore::overToggle(int x, int y) const
{
    // The right and bottom edges are exclusive, and an empty rectangle is never hit.
    const int* r = m_rcDistToggle;
    return r[2] > r[0] && x >= r[0] && x < r[2] && y >= r[1] && y < r[3];
}

void CRacingGForceCore::invertDist()
{
    m_bShowDist = !m_bShowDist;
    CRegistrySetting::g_SetShowGDistribution(m_bShowDist);
}

bool CRacingGForceCore::mouseUp(int x, int y)
{
    if (!m_bPressed)
        return false;
    m_bPressed = false;
    if (overToggle(x, y))
        invertDist();
    else if (m_nClientW >= 1)
        m_bSizeChanged = true;
    return true;
}

bool CRacingGForceCore::doubleClick(int x, int y)
{
    // The release after a double click finds no press and does nothing.
    m_bPressed = false;
    if (overToggle(x, y))
        invertDist();
    return true;
}
