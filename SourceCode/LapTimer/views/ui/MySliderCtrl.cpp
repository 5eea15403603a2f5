/*
 * Lets the user narrow a range of points with two thumbs or four step buttons. Painting also
 * computes the layout, and the mouse code tests against the layout of the latest paint, so no drag
 * can start before one has been made with points. Drags and button steps both go through m_range,
 * and a real change passes through changed(), which repaints and then tells the host.
 */
#include "MySliderCtrl.h"

#include "GcCanvas.h"
#include "RecordingCanvas.h"
#include "hxlNotifyRegistry.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>

#include <memory>

CMySliderCtrl::CMySliderCtrl(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxWindow(parent, id, wxDefaultPosition, size, wxFULL_REPAINT_ON_RESIZE),
      m_font(wxFontInfo(10).FaceName("Arial"))
{
    // wxAutoBufferedPaintDC requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CMySliderCtrl::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { mouseDown(e.GetX(), e.GetY()); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { mouseMove(e.GetX(), e.GetY()); });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { mouseUp(e.GetX(), e.GetY()); });
    // wxWidgets demands a handler for lost capture from a window that captures the mouse. The drag
    // just stops here, without onDragEnded.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_eDrag = CSliderRange::kDragNone; });
    loadTexts();
    m_notices.subscribe([this](const CNotice& notice) {
        if (notice.code() != NOTIFY_LANGUAGE_CHANGED)
            return;
        loadTexts();
        Refresh(false);
    });
}

void CMySliderCtrl::loadTexts()
{
    m_legends = timeRangeLegends();
}

void CMySliderCtrl::setPoints(std::vector<TimeRangePoint_S> points)
{
    m_points = std::move(points);
    m_range.setCount(static_cast<int>(m_points.size()));
    Refresh(false);
}

void CMySliderCtrl::ensureButtons()
{
    // The buttons are made once, at the first layout that has points; the first pointer stands for
    // all four.
    if (m_pButtons[0] || !m_layout.hasPoints)
        return;
    const int ids[4] = {IDC_START_BACK, IDC_START_FORWARD, IDC_FINISH_BACK, IDC_FINISH_FORWARD};
    const wchar_t* captions[4] = {L"\uff0d", L"\uff0b", L"\uff0d", L"\uff0b"};
    for (int i = 0; i < 4; ++i)
    {
        m_pButtons[i] = new wxButton(this, ids[i], captions[i], wxDefaultPosition, wxSize(18, 18), wxBU_EXACTFIT);
        m_pButtons[i]->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { stepButton(i); });
        // The buttons are their own windows: the slider never sees the pointer over them.
        m_pButtons[i]->SetCursor(wxCursor(wxCURSOR_HAND));
    }
}

void CMySliderCtrl::placeButtons(const TimeRangeLayout_S& layout)
{
    m_layout = layout;
    ensureButtons();
    // The loop ends at once while no buttons exist yet.
    for (int i = 0; i < 4 && m_pButtons[i]; ++i)
    {
        const TimeRangeRect_S& r = m_layout.buttons[i];
        m_pButtons[i]->SetSize(r.x, r.y, r.w, r.h);
    }
}

void CMySliderCtrl::layoutNow()
{
    CRecordingCanvas canvas;
    // The recording canvas takes the drawing calls; only the layout kept by paintOn matters here.
    paintOn(canvas);
}

void CMySliderCtrl::paintOn(ChartCanvas_V& canvas)
{
    const wxSize size = GetClientSize();
    placeButtons(paintTimeRange(canvas, m_range, m_points, m_nTimeOffset, size.x, size.y, m_legends));
}

void CMySliderCtrl::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Declared after the DC, the graphics context is destroyed before it, so its drawing is
    // finished when the buffer is copied to the window.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    CGcCanvas canvas(gc.get(), m_font);
    paintOn(canvas);
}

void CMySliderCtrl::changed()
{
    Refresh(false);
    // Update paints at once, so a visible slider has its new layout before the host's callback
    // runs and before the next mouse event is tested.
    Update();
    if (onRangeChanged)
        onRangeChanged(m_range.start(), m_range.finish());
}

void CMySliderCtrl::mouseDown(int x, int y)
{
    if (!m_layout.hasPoints)
        return;
    // The finish wins where both thumbs lie.
    if (m_layout.finishThumb.covers(x, y))
        m_eDrag = CSliderRange::kDragFinish;
    else if (m_layout.startThumb.covers(x, y))
        m_eDrag = CSliderRange::kDragStart;
    else
        return;
    // With the mouse captured, the drag goes on when the pointer leaves the window, and the
    // release still arrives here.
    if (!HasCapture())
        CaptureMouse();
}

void CMySliderCtrl::mouseMove(int x, int y)
{
    if (m_layout.hasPoints && (m_layout.startThumb.covers(x, y) || m_layout.finishThumb.covers(x, y)))
        SetCursor(wxCursor(wxCURSOR_SIZEWE));
    else
        SetCursor(wxNullCursor);
    if (m_eDrag == CSliderRange::kDragNone)
        return;
    // Moves that leave the range as it was cause neither a repaint nor a callback.
    if (m_range.dragTo(m_eDrag, x))
        changed();
}

void CMySliderCtrl::mouseUp(int, int)
{
    if (m_eDrag == CSliderRange::kDragNone)
        return;
    // The drag is cleared before the capture is released and the host called, so neither finds it
    // still running.
    m_eDrag = CSliderRange::kDragNone;
    if (HasCapture())
        ReleaseMouse();
    if (onDragEnded)
        onDragEnded();
}

void CMySliderCtrl::stepButton(int which)
{
    // Each press moves by one point: 0 takes the start one back, 3 the finish one forward. A
    // refused step is not reported, and steps do not call onDragEnded.
    const bool moved = which == 0   ? m_range.stepStart(-1)
                       : which == 1 ? m_range.stepStart(1)
                       : which == 2 ? m_range.stepFinish(-1)
                                    : m_range.stepFinish(1);
    if (moved)
        changed();
}
