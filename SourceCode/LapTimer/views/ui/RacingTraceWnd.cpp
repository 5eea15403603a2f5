/*
 * Connects the trace core to a wx window in both directions. Mouse, size, button and notice events
 * go into m_core; the core calls back through the host interface for repaints, menus, deferred
 * work and changes to its buttons. The host is set in the constructor before any event is bound
 * and removed in the destructor. While a project line is shown, an undo host built on the core's
 * projection exists beside it.
 */
#include "RacingTraceWnd.h"

#include "LangString.h"
#include "hxlLine.h"
#include "hxlWayPoint.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <vector>

namespace
{
// Indexed by the core's button number, so the order has to match CRacingTraceCore::kButtonIds.
const wchar_t* const kButtonCaption[CRacingTraceCore::BTN_COUNT] = {L"\uFF0B", L"\uFF0D", L"<>", L"><",
                                                                    L"\u21BB"};
} // namespace

CRacingTraceWnd::CRacingTraceWnd(wxWindow* parent, int unit, wxWindowID id)
    : CTracePlotWnd(parent, id), m_core(unit)
{
    m_core.setHost(this);
    m_core.setImageLoader(&m_loader);
    Bind(wxEVT_SIZE, &CRacingTraceWnd::onSize, this);
    Bind(wxEVT_BUTTON, &CRacingTraceWnd::onButton, this);
    m_notices.subscribe([this](const CNotice& notice) { passNotice(notice); });
    m_core.setNotifyId(m_notices.id());
}

// Other notices reach the core as a bare code. The chart cursor is passed on as lap and point in a
// local array, which is valid only during the call.
void CRacingTraceWnd::passNotice(const CNotice& notice)
{
    if (notice.code() != NOTIFY_CHART_CURSOR)
    {
        m_core.onAppNotify(notice.code(), nullptr);
        return;
    }
    const ChartCursor_S* cursor = notice.chartCursor();
    if (!cursor)
        return;
    int32_t at[2] = {cursor->lap, cursor->point};
    m_core.onAppNotify(NOTIFY_CHART_CURSOR, at);
}

CRacingTraceWnd::~CRacingTraceWnd()
{
    // m_core is destroyed after this body has run, and by then it must not call back into a window
    // that is being taken down.
    m_core.setHost(nullptr);
}

void CRacingTraceWnd::showProjectLine(const hxlLine_C* line)
{
    std::vector<WayPoint_S> points;
    for (hxlWayPoint_C* p = line ? line->getFirstWayPoint() : nullptr; p; p = p->nextPoint())
    {
        WayPoint_S w{};
        // Ids count from 1 in line order, as the vector is still empty for the first point.
        w.id = static_cast<int32_t>(points.size()) + 1;
        w.lat = p->getLatitude();
        w.lon = p->getLongitude();
        w.altitude = p->getAltitude();
        points.push_back(w);
    }
    // A null line and a line without points both end here: the trace is emptied and undoHost()
    // falls back to noUndoHost().
    if (points.empty())
    {
        m_core.setOwnSlots(nullptr, nullptr, nullptr, 0);
        m_undoHost.reset();
        return;
    }
    m_core.setPoints(points.data(), static_cast<int>(points.size()));
    m_core.resetView();
    // Built after the points and the view are set, from the projection they produced. A new line
    // gets a new host, so edits made on the former line do not carry over to this one.
    m_undoHost = std::make_shared<CTraceUndoHost>(m_core.m_proj);
    // wx counts busy cursor calls, so each true has to be followed by a false.
    m_undoHost->m_wait = [](bool busy) {
        if (busy)
            wxBeginBusyCursor();
        else
            wxEndBusyCursor();
    };
}

std::shared_ptr<UndoHost_V> CRacingTraceWnd::undoHost() const
{
    if (m_undoHost)
        return m_undoHost;
    return noUndoHost();
}

void CRacingTraceWnd::invalidate(bool erase)
{
    Refresh(erase);
}

int CRacingTraceWnd::chooseMenu(const std::vector<TraceMenuItem_S>& items, int x, int y)
{
    if (m_menuChooser)
        return m_menuChooser(items, x, y);
    wxMenu menu;
    for (const TraceMenuItem_S& item : items)
    {
        // Id 0 marks a separator, which leaves 0 free as the result for a menu closed without a
        // choice.
        if (item.id == 0)
        {
            menu.AppendSeparator();
            continue;
        }
        CString text = item.text;
        // A positive string id takes the text from the language table; otherwise the item's own
        // text is used.
        if (item.stringId > 0)
            loadLangString(item.stringId, text);
        menu.Append(item.id, wxString(text.GetString()));
        menu.Enable(item.id, item.enabled);
    }
    const int chosen = GetPopupMenuSelectionFromUser(menu, wxPoint(x, y));
    return chosen == wxID_NONE ? 0 : chosen;
}

void CRacingTraceWnd::defer(std::function<void()> fn)
{
    // Runs fn from the event loop later, not inside the core's current call.
    CallAfter([fn]() { fn(); });
}

void CRacingTraceWnd::buttonsChanged()
{
    for (int b = 0; b < CRacingTraceCore::BTN_COUNT; ++b)
    {
        const TraceButton_S& state = m_core.button(b);
        if (!state.exists)
            continue;
        // The control is created the first time the core reports the button, then kept; later
        // calls just move, show and enable it.
        if (!m_pButtons[b])
            m_pButtons[b] = new wxButton(this, CRacingTraceCore::kButtonIds[b], wxString(kButtonCaption[b]),
                                         wxPoint(state.x, state.y), wxSize(state.w, state.h), wxBU_EXACTFIT);
        m_pButtons[b]->SetSize(state.x, state.y, state.w, state.h);
        m_pButtons[b]->Show(state.visible);
        m_pButtons[b]->Enable(state.enabled);
    }
}

void CRacingTraceWnd::paintPlot(TraceCanvas_V& canvas, int width, int height)
{
    m_core.setClientSize(width, height);
    m_core.paint(canvas);
}

void CRacingTraceWnd::onSize(wxSizeEvent& e)
{
    const wxSize sz = GetClientSize();
    m_core.setClientSize(sz.x, sz.y);
    Refresh(false);
    e.Skip();
}

void CRacingTraceWnd::pressed(wxMouseEvent& e)
{
    m_core.mouseDown(e.GetX(), e.GetY());
}

void CRacingTraceWnd::released(wxMouseEvent& e)
{
    e.Skip();
    m_core.mouseUp(e.GetX(), e.GetY());
}

void CRacingTraceWnd::onMotion(wxMouseEvent& e)
{
    const bool hand = m_core.mouseMove(e.GetX(), e.GetY());
    SetCursor(hand ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
    e.Skip();
}

void CRacingTraceWnd::onDoubleClick(wxMouseEvent& e)
{
    m_core.doubleClick(e.GetX(), e.GetY());
    e.Skip();
}

void CRacingTraceWnd::onCaptureLost(wxMouseCaptureLostEvent&)
{
    // The press ends without a release: nothing is clicked or dropped.
    m_core.m_bPressed = false;
}

void CRacingTraceWnd::onButton(wxCommandEvent& e)
{
    // Translates the control id into the core's button number; unknown ids are passed on.
    for (int b = 0; b < CRacingTraceCore::BTN_COUNT; ++b)
    {
        if (e.GetId() == CRacingTraceCore::kButtonIds[b])
        {
            m_core.buttonClicked(b);
            return;
        }
    }
    e.Skip();
}
