/*
 * Puts the chart core into a wx window: mouse, size, button, scroll and notice events become calls
 * on m_core, which holds the laps, the visible range, the hovered point and the replay state.
 * Changes to what is shown are mostly followed by Refresh(), and painting then goes through
 * paintTo() into the core. The hovered point links the parts: mouse moves set it,
 * broadcastCursor() tells the other views, and the point menu acts on it. After laps or options
 * change, the order is data, options, range, then the zoom buttons and scroll bar, as each step
 * builds on the one before.
 */
#include "RacingChartWnd.h"

#include "DlgChartConfig.h"
#include "GcCanvas.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessionFileDamage.h"
#include "StoreWriteFault.h"
#include "UnitSetting.h"
#include "hxlNotifyRegistry.h"

#include "Platform/FormatW.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/scrolbar.h>

#include <memory>

CRacingChartWnd::CRacingChartWnd(wxWindow* parent, int64_t unit, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE), m_core(unit)
{
    // wxAutoBufferedPaintDC requires this style. It also stops the background from being erased
    // before a paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_font = wxFont(wxFontInfo(10).FaceName("Arial"));
    m_core.setRefLines(CRegistrySetting::g_GetAxisRefLine());
    m_pBtnConfig =
        new wxButton(this, ID_CONFIG, wxString(L"\u2261"), wxDefaultPosition, wxSize(20, 20), wxBU_EXACTFIT);
    m_pBtnZoomIn =
        new wxButton(this, ID_ZOOM_IN, wxString(L"\uFF0B"), wxDefaultPosition, wxSize(20, 20), wxBU_EXACTFIT);
    m_pBtnZoomOut = new wxButton(this, ID_ZOOM_OUT, wxString(L"\uFF0D"), wxDefaultPosition, wxSize(20, 20),
                                 wxBU_EXACTFIT);
    // Zoom-out starts disabled; the zoom and range methods set the state of both zoom buttons
    // later.
    m_pBtnZoomOut->Disable();
    Bind(wxEVT_PAINT, &CRacingChartWnd::onPaint, this);
    Bind(wxEVT_SIZE, &CRacingChartWnd::onSize, this);
    Bind(wxEVT_MOTION, &CRacingChartWnd::onMotion, this);
    Bind(wxEVT_LEFT_DOWN, &CRacingChartWnd::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CRacingChartWnd::onLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CRacingChartWnd::onCaptureLost, this);
    Bind(wxEVT_LEAVE_WINDOW, &CRacingChartWnd::onLeave, this);
    Bind(wxEVT_BUTTON, &CRacingChartWnd::onButton, this);
    // The callback and its user pointer are read when the core calls, not now, so the panel may
    // set them after construction.
    m_core.onReplaySkip = [this](double seconds, int byUser) {
        if (m_pfnPosChanged)
            m_pfnPosChanged(m_pPosUser, seconds, byUser);
    };
    // Subscribed once the buttons exist: a session notice leads to resetRange(), which uses both
    // zoom buttons without a null check.
    m_notices.subscribe([this](const CNotice& notice) { onNotice(notice); });
}

CRacingChartWnd::~CRacingChartWnd() = default;

void CRacingChartWnd::setLapColor(int lap, COLORREF colour)
{
    m_core.setLapColour(lap, colour);
}

// Rereads the options into the core. The drag flag selects which stored axis base and channel list
// are used, while the reference lines are read without it. The range and the picture are left
// alone, so callers follow up with resetRange() and a refresh.
void CRacingChartWnd::readOptions(bool drag)
{
    m_core.setRefLines(CRegistrySetting::g_GetAxisRefLine());
    m_core.setTimeBased(CRegistrySetting::g_GetChartTimeBased(drag));
    std::vector<CString> ids;
    CRegistrySetting::g_GetChartType(drag, &ids);
    m_core.setChannels(CRacingChartCore::channelIds(ids));
}

void CRacingChartWnd::loadCompareLaps()
{
    const CLapCompareData* model = getLapCompareData();
    const wxSize sz = GetClientSize();
    m_core.setClientSize(sz.x, sz.y);
    m_core.loadFromModel(model);
    // isDrag() is asked after the load, so the options are picked from the core's state with the
    // new laps in it. The range is reset after that, because the axis base may have changed
    // between time and distance.
    readOptions(m_core.isDrag());
    m_core.resetRange();
    m_pBtnZoomIn->Enable(m_core.zoomInEnabled());
    m_pBtnZoomOut->Enable(m_core.zoomOutEnabled());
    updateScrollBar();
    Refresh(false);
}

void CRacingChartWnd::resetRange()
{
    m_core.resetRange();
    m_pBtnZoomIn->Enable(m_core.zoomInEnabled());
    m_pBtnZoomOut->Enable(m_core.zoomOutEnabled());
}

void CRacingChartWnd::setReplayState(int state, double seconds)
{
    m_core.setReplay(state, seconds);
    // State 0 means no replay, so the scroll thumb goes back to the start. The bar belongs to the
    // panel and may not be set.
    if (state == 0 && m_pScrollBar)
        m_pScrollBar->SetThumbPosition(0);
    // The picture on screen no longer matches the replay state; frameReady() stays false until
    // paintTo() has drawn it.
    m_bFrameReady = false;
    Refresh(false);
}

// Without a current session the times are dropped. No repaint is requested here.
void CRacingChartWnd::setSplitTimes(const double* times, int count)
{
    if (CSessListDb::getInstance()->getCurSession())
        m_core.setGateTimes(times, count);
}

void CRacingChartWnd::setAnalysisGates(const Beacon_S* gates, int count, const int* pointIdx,
                                       const std::vector<SplitRecord_S>* splitLists)
{
    m_core.setAnalysisGates(gates, count, pointIdx, splitLists);
    Refresh(false);
}

void CRacingChartWnd::scrollBy(int code, int pos)
{
    if (m_core.scrollBy(code, pos))
    {
        updateScrollBar();
        Refresh();
    }
}

// Copies the core's view into the scroll bar. Nothing is done without a bar or while the range is
// empty, when there is no proportion to show.
void CRacingChartWnd::updateScrollBar()
{
    if (!m_pScrollBar || m_core.totalRange() <= 0)
        return;
    // The bar has a fixed range of 1000 whatever the axis unit. With a page of 250 the thumb
    // covers a quarter of it and the position can run from 0 to 750.
    m_pScrollBar->SetScrollbar(m_core.scrollPosition(), m_core.scrollPage(), 1000, m_core.scrollPage());
    m_pScrollBar->Refresh();
}

// Does nothing when the core refuses the step. After a successful zoom in, zooming out must be
// possible, so that button is simply enabled; the core is asked whether a further zoom in is still
// allowed. zoomOut() mirrors this.
void CRacingChartWnd::zoomIn()
{
    if (m_core.zoomIn())
    {
        m_pBtnZoomIn->Enable(m_core.zoomInEnabled());
        m_pBtnZoomOut->Enable(true);
        updateScrollBar();
        Refresh();
    }
}

void CRacingChartWnd::zoomOut()
{
    if (m_core.zoomOut())
    {
        m_pBtnZoomOut->Enable(m_core.zoomOutEnabled());
        m_pBtnZoomIn->Enable(true);
        updateScrollBar();
        Refresh();
    }
}

// May be called with no drag running, as clearCursor() does. The capture is tested first because
// wx asserts when ReleaseMouse() is called without one.
void CRacingChartWnd::endReplayDrag()
{
    m_core.endReplayDrag();
    if (HasCapture())
        ReleaseMouse();
}

// The drag is tested before the box, so the resize cursor stays while the mouse runs ahead of the
// box.
void CRacingChartWnd::updateCursor(const wxPoint& p)
{
    if (m_core.draggingReplay())
        SetCursor(wxCursor(wxCURSOR_SIZEWE));
    else if (m_core.hitReplayBox(p.x, p.y))
        SetCursor(wxCursor(wxCURSOR_HAND));
    else
        SetCursor(wxNullCursor);
}

void CRacingChartWnd::clearCursor()
{
    endReplayDrag();
    SetCursor(wxNullCursor);
    m_core.clearHover();
    Refresh(false);
    // Paints at once, before the other views are told and start their own work.
    Update();
    broadcastCursor();
}

void CRacingChartWnd::broadcastCursor()
{
    int32_t data[2] = {-1, -1};
    // Both indices must be valid, otherwise both go out as -1: a hovered lap 2 without a point is
    // sent as {-1, -1}, not {2, -1}.
    if (m_core.hoverLap() >= 0 && m_core.hoverPoint() >= 0)
    {
        data[0] = m_core.hoverLap();
        data[1] = m_core.hoverPoint();
    }
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_CHART_CURSOR, data);
}

void CRacingChartWnd::onNotice(const CNotice& notice)
{
    switch (notice.code())
    {
    case NOTIFY_SESSION_SELECTED: {
        const SessList_S* cur = CSessListDb::getInstance()->getCurSession();
        // Without a current session this is false and the unit comes from the user's setting. A
        // session of this race type brings its own unit.
        const bool drag = cur && cur->raceType == 4;
        m_core.setUnit(drag ? cur->unit : getUnitSetting()->m_nDistanceUnit);
        readOptions(drag);
        resetRange();
        m_core.clearRowCfg();
        Refresh(false);
        break;
    }
    case NOTIFY_CHART_POINT_PICKED:
        // Rereads the labels from the shared comparison model. applyPointCommand() refreshes that
        // model before it broadcasts this notice.
        m_core.reloadPois(getLapCompareData());
        Refresh(false);
        break;
    case NOTIFY_CHART_CURSOR: {
        const ChartCursor_S* cursor = notice.chartCursor();
        if (!cursor || m_core.viewLength() <= 0)
            break;
        // One negative index is enough to mean that no point is hovered. A replay drag in progress
        // ends as well.
        if (cursor->lap < 0 || cursor->point < 0)
        {
            endReplayDrag();
            m_core.clearHover();
            Refresh(false);
            Update();
            broadcastCursor();
        }
        else if (m_core.hoverFromOther(cursor->lap, cursor->point))
        {
            // Refresh() with Update() paints now, so this cursor keeps step with the view that
            // moved it.
            Refresh(false);
            Update();
        }
        break;
    }
    case NOTIFY_XAXIS_BASE_CHANGED:
        m_core.setTimeBased(CRegistrySetting::g_GetChartTimeBased(m_core.isDrag()));
        break;
    default:
        break;
    }
}

// Stacks the buttons upwards from the bottom right corner. In a client area of 400 by 300 they sit
// at x 380, with settings at y 235, zoom in at 260 and zoom out at 280.
void CRacingChartWnd::placeButtons()
{
    const wxSize sz = GetClientSize();
    m_pBtnConfig->SetSize(sz.x - 20, sz.y - 65, 20, 20);
    m_pBtnZoomIn->SetSize(sz.x - 20, sz.y - 40, 20, 20);
    m_pBtnZoomOut->SetSize(sz.x - 20, sz.y - 20, 20, 20);
}

// The comparisons are strict, so the border pixels do not count: a button at x 380 and 20 wide is
// hit from 381 to 398. The zoom buttons use Contains(), which includes the border.
bool CRacingChartWnd::hitConfigButton(const wxPoint& p) const
{
    const wxRect r = m_pBtnConfig->GetRect();
    return p.x > r.x && p.x < r.GetRight() && p.y > r.y && p.y < r.GetBottom();
}

// Returns 0 for zoom in, 1 for zoom out and -1 for neither. A disabled button still counts, as
// only its rectangle is tested.
int CRacingChartWnd::hitZoomButton(const wxPoint& p) const
{
    if (m_pBtnZoomIn->GetRect().Contains(p))
        return 0;
    return m_pBtnZoomOut->GetRect().Contains(p) ? 1 : -1;
}

void CRacingChartWnd::paintTo(ChartCanvas_V& canvas)
{
    const wxSize sz = GetClientSize();
    m_core.setClientSize(sz.x, sz.y);
    // Kept from before the paint, as the core may move the view while painting.
    const int64_t start = m_core.viewStart();
    const bool replay = m_core.replayState() != 0;
    m_core.paint(canvas);
    // Following the replay may have scrolled the view.
    if (m_core.viewStart() != start)
        updateScrollBar();
    // The replay box can move under a resting mouse, so the cursor shape is worked out again from
    // the last known position.
    if (replay)
        updateCursor(m_ptLastMouse);
    m_bFrameReady = true;
}

void CRacingChartWnd::onPaint(wxPaintEvent&)
{
    // Created before any early return: a paint handler has to construct its paint DC, or the area
    // stays invalid on some platforms and paint events keep coming.
    wxAutoBufferedPaintDC dc(this);
    // Declared after the DC so that it is destroyed first and its drawing reaches the buffer
    // before the DC copies that to the screen.
    const std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    CGcCanvas canvas(gc.get(), m_font);
    paintTo(canvas);
}

void CRacingChartWnd::onSize(wxSizeEvent& e)
{
    const wxSize sz = GetClientSize();
    // Must be read before the new size goes in. Later size changes find a plot with a width and so
    // keep the zoomed range.
    const bool firstSize = m_core.plot().width() <= 0;
    m_core.setClientSize(sz.x, sz.y);
    if (firstSize)
        resetRange(); // the tick step needs the plot's width
    placeButtons();
    Refresh(false);
    e.Skip();
}

void CRacingChartWnd::onMotion(wxMouseEvent& e)
{
    const wxPoint p = e.GetPosition();
    // While the mouse is captured, moves over the buttons arrive here too. They leave
    // m_ptLastMouse unchanged, so the next drag step is measured from the last position that was
    // handled.
    if (hitConfigButton(p) || hitZoomButton(p) >= 0)
    {
        SetCursor(wxCursor(wxCURSOR_HAND));
        return;
    }
    if (m_core.draggingReplay())
    {
        double seconds = 0;
        // Needs the previous position, so m_ptLastMouse is updated only further down. The final 1
        // marks the new time as set by the user.
        if (m_core.dragReplay(p.x, m_ptLastMouse.x, &seconds) && m_pfnPosChanged)
            m_pfnPosChanged(m_pPosUser, seconds, 1);
    }
    updateCursor(p);
    m_ptLastMouse = p;
    // The hover has to be found before broadcastCursor(), which reads it back from the core.
    m_core.findHover(p.x, p.y);
    broadcastCursor();
    Refresh(false);
    Update();
}

void CRacingChartWnd::onLeave(wxMouseEvent& e)
{
    clearCursor();
    e.Skip();
}

void CRacingChartWnd::onLeftDown(wxMouseEvent& e)
{
    const wxPoint p = e.GetPosition();
    // A press on a button does nothing here; onLeftUp() acts when the mouse is released.
    if (hitConfigButton(p) || hitZoomButton(p) >= 0)
        return;
    if (m_core.beginReplayDrag(p.x, p.y))
    {
        m_ptLastMouse = p;
        updateCursor(p);
        // With the capture, moves and the release still arrive when the mouse leaves the window
        // during the drag.
        if (!HasCapture())
            CaptureMouse();
        return;
    }
    showPointMenu();
}

void CRacingChartWnd::onLeftUp(wxMouseEvent& e)
{
    const wxPoint p = e.GetPosition();
    // A drag released over a button only ends (the mouse is captured until then).
    if (m_core.draggingReplay())
    {
        endReplayDrag();
        updateCursor(p);
    }
    // Clicks the panel forwards to the chart never reach the buttons themselves.
    else if (hitConfigButton(p))
        openSettings();
    else if (hitZoomButton(p) == 0)
        zoomIn();
    else if (hitZoomButton(p) == 1)
        zoomOut();
}

// The capture is already gone, so only the core's drag is ended and ReleaseMouse() is not called.
// wx expects a window that captures the mouse to handle this event.
void CRacingChartWnd::onCaptureLost(wxMouseCaptureLostEvent&)
{
    m_core.endReplayDrag();
}

void CRacingChartWnd::onButton(wxCommandEvent& e)
{
    switch (e.GetId())
    {
    case ID_CONFIG:
        openSettings();
        break;
    case ID_ZOOM_IN:
        zoomIn();
        break;
    case ID_ZOOM_OUT:
        zoomOut();
        break;
    default:
        e.Skip();
    }
}

// Offers the commands for the hovered point, and does nothing if there is none or the entry has no
// recorded point behind it.
void CRacingChartWnd::showPointMenu()
{
    const int lap = m_core.hoverLap();
    const int idx = m_core.hoverPoint();
    if (lap < 0 || idx < 0 || idx >= m_core.lap(lap).count || !m_core.lap(lap).points[idx].point)
        return;
    const ChartLap_S& l = m_core.lap(lap);
    const int wpId = l.points[idx].point->id;
    // Remembered beyond this call: applyPointCommand() uses it to choose between renaming a label
    // and adding one.
    m_bPoiAtClick = false;
    for (int k = 0; k < l.poiCount; ++k)
        if (l.pois[k].wayPointId == wpId)
            m_bPoiAtClick = true;
    // A labelled point can be deleted, so that comes first; an unlabelled one gets a cancel entry
    // at the end instead.
    std::vector<int> items;
    if (m_bPoiAtClick)
        items = {CMD_DELETE, CMD_NONE, CMD_RED, CMD_GREEN, CMD_WHITE, CMD_NONE, CMD_MARK1, CMD_MARK2};
    else
        items = {CMD_RED, CMD_GREEN, CMD_WHITE, CMD_NONE, CMD_MARK1, CMD_MARK2, CMD_NONE, CMD_CANCEL};
    const int cmd = m_menuChooser ? m_menuChooser(items) : popUpMenu(items);
    applyPointCommand(cmd);
}

// The command values serve as the menu item ids, so the selection needs no translation apart from
// wxID_NONE, which becomes CMD_NONE and is ignored by applyPointCommand().
int CRacingChartWnd::popUpMenu(const std::vector<int>& items)
{
    wxMenu menu;
    for (int cmd : items)
    {
        CString text;
        switch (cmd)
        {
        case CMD_NONE:
            menu.AppendSeparator();
            // Continues the loop over the items, skipping the Append() below.
            continue;
        case CMD_DELETE:
            loadLangString(811, text);
            break;
        case CMD_RED:
            loadLangString(807, text);
            break;
        case CMD_GREEN:
            loadLangString(808, text);
            break;
        case CMD_WHITE:
            loadLangString(809, text);
            break;
        case CMD_MARK1:
            text = L"Mark 1";
            break;
        case CMD_MARK2:
            text = L"Mark 2";
            break;
        case CMD_CANCEL:
            loadLangString(810, text);
            break;
        }
        menu.Append(cmd, wxString(text.GetString()));
    }
    const int chosen = GetPopupMenuSelectionFromUser(menu, m_ptLastMouse);
    return chosen == wxID_NONE ? CMD_NONE : chosen;
}

void CRacingChartWnd::applyPointCommand(int cmd)
{
    const int lap = m_core.hoverLap();
    const int idx = m_core.hoverPoint();
    // The hover is checked again because it may have changed while the menu was open, and because
    // this method can also be called directly.
    if (cmd == CMD_NONE || cmd == CMD_CANCEL || lap < 0 || idx < 0 || idx >= m_core.lap(lap).count)
        return;
    const ChannelPoint_S& cp = m_core.lap(lap).points[idx];
    if (!cp.point)
        return;
    const int wpId = cp.point->id;
    // Marks are set in the comparison model, so no session store is opened; the core then reloads
    // its laps from the model.
    if (cmd == CMD_MARK1 || cmd == CMD_MARK2)
    {
        CLapCompareData* model = getLapCompareData();
        model->setMarker(cmd == CMD_MARK1 ? 0 : 1, wpId);
        m_core.loadFromModel(model);
        Refresh(false);
        return;
    }
    // A point may carry its own session id, which wins over the lap's: with 0 on the point and 12
    // on the lap, store 12 is opened.
    const int sessId = cp.sessId > 0 ? cp.sessId : m_core.lap(lap).sessId;
    // A label is never written into a point store that cannot be read: it is said instead.
    const CString damaged = damagedStoresText({sessId}, false);
    if (!damaged.IsEmpty())
    {
        wxMessageBox(wxString(damaged.GetString()), "Lapmira", wxOK | wxICON_ERROR, this);
        return;
    }
    CSessDb store(sessId);
    // The colour word itself is saved as the label's name. For a delete the value is not used.
    const wchar_t* colour = cmd == CMD_RED ? L"red" : (cmd == CMD_GREEN ? L"green" : L"white");
    bool ok = false;
    if (cmd == CMD_DELETE)
        ok = store.deletePoi(wpId);
    else if (m_bPoiAtClick)
        ok = store.updatePoiName(wpId, colour);
    else
        ok = store.insertPoi(wpId, colour);
    if (!ok)
    {
        // The store's own cause, else what stops its folder from being written.
        const std::wstring& file = store.getPath().str();
        // The folder is the path up to the last slash: "/data/laps/12.db" gives "/data/laps".
        // Without a slash the whole string is passed. A result of 0 means no cause was found, and
        // the general message is shown.
        const int err = folderWriteCause(CString(file.substr(0, file.find_last_of(L'/'))),
                                         storeWriteErrno(store.lastWriteError(), 0));
        CString text;
        if (err == 0)
            loadLangString(1080, text);
        else
            text.Format(plat::runtimeFormat(langString(2494).GetString()), writeFailureReason(err).GetString());
        wxMessageBox(wxString(text.GetString()), "Lapmira", wxOK | wxICON_ERROR, this);
        return;
    }
    // The model is reloaded before the core, which takes its labels from it. The broadcast comes
    // last, so listeners read the new labels.
    CLapCompareData* model = getLapCompareData();
    model->loadPois();
    m_core.reloadPois(model);
    Refresh(false);
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_CHART_POINT_PICKED, nullptr);
}

void CRacingChartWnd::openSettings()
{
    const int rows = m_core.rows();
    ChartRowCfg_S buf[CRacingChartCore::kMaxRows] = {};
    // The dialog lists the rows in the opposite order to the core: with 3 rows, buf[0] is row 2
    // and buf[2] is row 0. Entries past the row count stay zeroed.
    for (int k = 0; k < rows; ++k)
        buf[k] = m_core.rowCfg(rows - 1 - k);
    CDlgChartConfig dlg(buf, CRacingChartCore::kMaxRows, 10, this);
    m_core.clearHover();
    // Lets configOpen() report the dialog while the modal loop keeps delivering events to this
    // window.
    m_bConfigOpen = true;
    if (dlg.ShowModal() != wxID_OK)
    {
        m_bConfigOpen = false;
        return;
    }
    const bool drag = m_core.isDrag();
    readOptions(drag);
    resetRange();
    // Counted again after readOptions(), as the dialog may have changed the channels. With 2 rows
    // now, row 0 takes buf[1] and row 1 takes buf[0]; the remaining rows are cleared.
    const int now = m_core.rows();
    for (int r = 0; r < CRacingChartCore::kMaxRows; ++r)
        m_core.setRowCfg(r, r < now ? buf[now - 1 - r] : ChartRowCfg_S{});
    updateScrollBar();
    Refresh(false);
    Update();
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_XAXIS_BASE_CHANGED, nullptr);
    if (m_pfnCfgChanged)
        m_pfnCfgChanged(m_pCfgUser);
    // Cleared last, so configOpen() is still true while the listeners and the panel's callback
    // run.
    m_bConfigOpen = false;
}
