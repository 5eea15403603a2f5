/*
 * Turns mouse positions and step counts into two point indexes, and those indexes back into
 * pixels. setCount() starts a session, and layout() must run before xOf() or indexAt() because it
 * sets the channel's edges. Drags and steps check the gap between the thumbs but not the ends of
 * the data; the next layout() puts a thumb that left the points back.
 */
#include "SliderRange.h"

#include <cstdio>
#include <ctime>

void CSliderRange::setCount(int count)
{
    m_nCount = count > 0 ? count : 0;
    m_nStart = 0;
    m_nFinish = 0;
}

void CSliderRange::layout(int left, int top, int right, int bottom)
{
    m_nQuarter = (bottom - top) / 4;
    m_nBottom = bottom;
    m_nChannelLeft = left + 10;
    m_nChannelRight = right - 10;
    if (m_nStart < 0 || m_nStart >= m_nCount)
        m_nStart = 0;
    if (m_nFinish <= 0 || m_nFinish >= m_nCount)
        m_nFinish = m_nCount > 0 ? m_nCount - 1 : 0;
}

int CSliderRange::xOf(int index) const
{
    if (m_nCount <= 0)
        return m_nChannelLeft;
    // The last point is set apart because the formula below stops short of the edge: with 1000
    // points on a channel from 10 to 510, index 999 would land on 509, not 510.
    if (index == m_nCount - 1)
        return m_nChannelRight;
    const double width = m_nChannelRight - m_nChannelLeft;
    return static_cast<int>(double(index) / m_nCount * width + m_nChannelLeft);
}

int CSliderRange::indexAt(int x) const
{
    // A window narrower than the channel's margins has no channel.
    const int width = m_nChannelRight - m_nChannelLeft;
    if (width <= 0)
        return 0;
    // The result is not clamped: on that same channel x = 260 gives 500, but x = 510 gives 1000,
    // one past the last point, and an x left of the channel can go negative.
    return static_cast<int>(double(x - m_nChannelLeft) * m_nCount / width);
}

bool CSliderRange::dragTo(Drag_E mode, int x)
{
    const int index = indexAt(x);
    // The comparison is strict: with the finish on 500 the start gets no further than 399. An
    // unchanged index also returns false.
    if (mode == kDragStart && index < m_nFinish - kMinGap && index != m_nStart)
    {
        m_nStart = index;
        return true;
    }
    if (mode == kDragFinish && index > m_nStart + kMinGap && index != m_nFinish)
    {
        m_nFinish = index;
        return true;
    }
    return false;
}

bool CSliderRange::stepStart(int delta)
{
    const int next = m_nStart + delta;
    if (next >= m_nFinish - kMinGap)
        return false;
    m_nStart = next;
    return true;
}

bool CSliderRange::stepFinish(int delta)
{
    const int next = m_nFinish + delta;
    if (next <= m_nStart + kMinGap)
        return false;
    m_nFinish = next;
    return true;
}

std::string CSliderRange::label(int64_t utcSeconds, int milliseconds, int64_t offsetSeconds)
{
    const time_t t = static_cast<time_t>(utcSeconds + offsetSeconds);
    std::tm parts{};
    char text[64] = "";
    // The offset is already in t, so the UTC conversion yields the shifted time without the host's
    // own zone. If the conversion fails, text stays empty.
    if (gmtime_r(&t, &parts))
        std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &parts);
    return std::string(text) + "." + std::to_string(milliseconds);
}

int CSliderRange::startLabelLeft(int thumbX, int width, int clientRight)
{
    return thumbX + width > clientRight ? thumbX - width : thumbX;
}

int CSliderRange::finishLabelLeft(int thumbX, int width, int clientLeft)
{
    return thumbX - width < clientLeft ? thumbX : thumbX - width;
}
