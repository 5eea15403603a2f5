#pragma once
// The two-thumb time-range slider without its window: where the channel and thumbs lie for a
// client size, which point lies under an x, how drags and the step buttons move the thumbs
// (always more than 100 points apart), and the thumb labels' text and place.

#include <cstdint>
#include <string>

class CSliderRange
{
public:
    static constexpr int kMinGap = 100;

    enum Drag_E
    {
        kDragNone = 0,
        kDragStart = 1,
        kDragFinish = 2,
    };

    // A new session: both thumbs on point 0 until the next layout puts the finish on the last.
    void setCount(int count);
    // The client rectangle of a paint: the channel runs 10 px inside the sides, from y = q to
    // bottom - 2q (q a quarter of the height). Thumbs out of the points are put back: the start
    // on the first, the finish on the last.
    void layout(int left, int top, int right, int bottom);

    int count() const { return m_nCount; }
    int start() const { return m_nStart; }
    int finish() const { return m_nFinish; }
    int quarter() const { return m_nQuarter; }
    int channelLeft() const { return m_nChannelLeft; }
    int channelRight() const { return m_nChannelRight; }
    int channelTop() const { return m_nQuarter; }
    int channelBottom() const { return m_nBottom - 2 * m_nQuarter; }

    // The x of a point on the channel; the last point sits on the channel's right end.
    int xOf(int index) const;
    // The point under x; 0 on a channel with no width (or a window narrower than its margins).
    int indexAt(int x) const;

    // Moves the dragged thumb to the point under x when the gap allows; true when it moved.
    bool dragTo(Drag_E mode, int x);
    // The step buttons: one point back or forward when the gap allows; true when it moved.
    bool stepStart(int delta);
    bool stepFinish(int delta);

    // "%Y/%m/%d %H:%M:%S.<ms>" of a point's UTC time plus the offset in seconds.
    static std::string label(int64_t utcSeconds, int milliseconds, int64_t offsetSeconds);
    // The left x of a label of the given width at the thumb x. The start label begins at the
    // thumb unless it would pass the client's right edge; the finish label ends there unless it
    // would begin left of the client's left edge.
    static int startLabelLeft(int thumbX, int width, int clientRight);
    static int finishLabelLeft(int thumbX, int width, int clientLeft);

private:
    int m_nCount = 0;
    int m_nStart = 0;
    int m_nFinish = 0;
    int m_nQuarter = 0;
    int m_nBottom = 0;
    int m_nChannelLeft = 0;
    int m_nChannelRight = 0;
};
