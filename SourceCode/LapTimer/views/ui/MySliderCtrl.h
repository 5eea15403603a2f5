#pragma once
// The two-thumb time-range slider over a session's points: drag a thumb, or use the four small
// buttons under it, to move the start or the finish one point; the thumbs stay more than 100
// points apart. Each thumb is labelled with its point's time plus the host's offset. The host
// is told of every change and of the end of each drag; the slider does no other work. Its legends
// are in the display language and follow a change of it.

#include "NoticeSubscription.h"
#include "SliderRange.h"
#include "TimeRangePaint.h"

#include <wx/window.h>

#include <functional>
#include <vector>

class wxButton;

class CMySliderCtrl : public wxWindow
{
public:
    enum
    {
        IDC_START_BACK = 8886,
        IDC_START_FORWARD = 8887,
        IDC_FINISH_BACK = 8888,
        IDC_FINISH_FORWARD = 8889,
    };

    CMySliderCtrl(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize);

    // Copies the points; both thumbs go to the first point until the next paint puts the
    // finish on the last.
    void setPoints(std::vector<TimeRangePoint_S> points);

    std::function<void(int start, int finish)> onRangeChanged;
    std::function<void()> onDragEnded;
    int64_t m_nTimeOffset = 0;

    int start() const { return m_range.start(); }
    int finish() const { return m_range.finish(); }
    const TimeRangeLayout_S& layout() const { return m_layout; }
    const CSliderRange& range() const { return m_range; }
    // Lays out as a paint would, without drawing on the screen (tests, hidden windows).
    void layoutNow();
    // Paints on the given surface as on the screen, and lays out likewise (tests).
    void paintOn(ChartCanvas_V& canvas);

    // The mouse, in client pixels.
    void mouseDown(int x, int y);
    void mouseMove(int x, int y);
    void mouseUp(int x, int y);
    // A step button: 0 start back, 1 start forward, 2 finish back, 3 finish forward.
    void stepButton(int which);

private:
    void onPaint(wxPaintEvent& event);
    void ensureButtons();
    // Keeps a paint's layout and puts the step buttons (made the first time) in their places.
    void placeButtons(const TimeRangeLayout_S& layout);
    void changed();
    void loadTexts();

    CSliderRange m_range;
    std::vector<TimeRangePoint_S> m_points;
    TimeRangeLayout_S m_layout;
    CSliderRange::Drag_E m_eDrag = CSliderRange::kDragNone;
    wxButton* m_pButtons[4] = {};
    wxFont m_font;
    TimeRangeLegends_S m_legends;
    CNoticeSubscription m_notices;
};
