/*
 * Builds a panel that compares up to three laps on a track trace, a chart and a G-force pane, with
 * split and sector tables beside them and a replay over the panes. Selecting a session loads its
 * laps into m_pAnaData, fills the lap choosers with pointers into that data and then fills the
 * gate chooser. Changes of lap, gate, analysis mode, axis base or smoothing end in refreshLaps,
 * which loads the chosen laps into the shared m_pCompare and lets the panes, the tables and the
 * replay length follow from it. That order matters: the panes and the computed gates read
 * m_pCompare, and the replay end reads the gates. The rest keeps the layout, through percentage
 * anchors that the two splitters rewrite as they are dragged.
 */
#include "DlgCurveGraph.h"

#include "ChartPanelRules.h"
#include "DlgEqualDevide.h"
#include "DlgTraceTableList.h"
#include "LangString.h"
#include "LapAnalysisData.h"
#include "LapCompareData.h"
#include "LapTimeFormat.h"
#include "RacingChartWnd.h"
#include "RacingGForceWnd.h"
#include "RacingTraceWnd.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessionFileDamage.h"
#include "GuiServices.h"
#include "TrackMapDb.h"
#include "UnitSetting.h"
#include "hxlNotifyRegistry.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/scrolbar.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <chrono>

using namespace chartpanel;

// COLORREF values with red in the low byte. The index is the position among the loaded laps, not
// the chooser, although the swatches beside the choosers use the same order.
const COLORREF CDlgCurveGraph::kLapColours[3] = {4585347, 15447040, 14365691};

namespace
{
const int kFontSizes[3] = {100, 130, 160};
// Upper bound on a lap's waypoint span in computeGateSplits. It keeps a broken start or finish
// index from asking for a huge buffer.
const int64_t kMaxLapPoints = 10000000;
const wchar_t* const kPlayText = L"\u25B6";
const wchar_t* const kPauseText = L"\u275A\u275A";

// Splits a COLORREF into its bytes, lowest first: 4585347 is 0x45F783 and becomes red 131, green
// 247, blue 69.
wxColour colourOf(COLORREF c)
{
    return wxColour(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
}

// Returns the text by value, so that a language text can be used inside an expression.
CString lang(int id)
{
    CString t;
    loadLangString(id, t);
    return t;
}

wxString wx(const CString& s)
{
    return wxString(s.GetString());
}

// One past the last pixel, unlike wxRect::GetRight, which is one less. Widths are therefore plain
// differences with no +1, and adjoining panes share the same number.
int right(const wxRect& r)
{
    return r.x + r.width;
}

int bottom(const wxRect& r)
{
    return r.y + r.height;
}
} // namespace

// Both timers send their events to this panel, and their ids keep the two handlers apart. The
// controls must exist before the last line, which reaches into the trace.
CDlgCurveGraph::CDlgCurveGraph(wxWindow* parent, chartPanelFrame_V& frame)
    : wxPanel(parent, IDD, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "CurveGraph"), m_frame(frame),
      m_replay(*this), m_replayTimer(this, REPLAY_TIMER), m_areaTimer(this, UPDATE_VISIBLE_AREA_TIMER)
{
    m_pSessStore = CSessListDb::getInstance();
    m_pCompare = getLapCompareData();
    // The handler captures this, so the destructor has to unsubscribe before anything is taken
    // down.
    m_notices.subscribe([this](const CNotice& notice) { onNotice(notice); });
    buildControls();
    m_pTrace->core().m_bFollowChartCursor = true;
}

CDlgCurveGraph::~CDlgCurveGraph()
{
    // Comes first so that no notice can reach a panel whose panes are already going.
    m_notices.unsubscribe();
    m_replayTimer.Stop();
    m_areaTimer.Stop();
    // wxWidgets does not allow a window to be destroyed while it holds the mouse capture, which is
    // the case if the panel closes during a splitter drag.
    if (HasCapture())
        ReleaseMouse();
    // The panes keep pointers into the model and the replay read-outs: they go first.
    m_pTrace->core().setReplayInfo(nullptr);
    m_pGForce->setReplayInfo(nullptr);
    m_pTrace->core().setBeaconArray(nullptr);
    // Left to the base class destructor, the children would go after this class's members, because
    // members are destroyed first. The choosers and panes would then outlive the items, gate lines
    // and replay read-outs they point to.
    DestroyChildren();
}

void CDlgCurveGraph::buildControls()
{
    // The size has to be set before the first setAnchor call, since each anchor records the client
    // size of that moment as its base.
    SetSize(ConvertDialogToPixels(wxSize(699, 204)));
    // The layout is written in dialog units, which follow the font; this turns one rectangle of it
    // into pixels.
    auto rc = [this](int x, int y, int w, int h) {
        const wxPoint p = ConvertDialogToPixels(wxPoint(x, y));
        const wxSize s = ConvertDialogToPixels(wxSize(w, h));
        return wxRect(p, s);
    };
    const int lapX[3] = {11, 133, 255};
    for (int i = 0; i < 3; ++i)
    {
        // Ids of the swatches, lap choosers and text size buttons are the first id plus the index,
        // so the three ids of a group must stay consecutive.
        m_pSwatch[i] = new wxWindow(this, IDC_SWATCH1 + i, rc(lapX[i] - 9, 3, 8, 12).GetPosition(),
                                    rc(0, 0, 8, 12).GetSize());
        m_pSwatch[i]->SetBackgroundColour(colourOf(kLapColours[i]));
        const wxRect r = rc(lapX[i], 2, 108, 14);
        m_pLapCombo[i] = new wxChoice(this, IDC_LAP1 + i, r.GetPosition(), r.GetSize());
        m_pLapCombo[i]->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onLapChoiceChanged(); });
        const wxRect b = rc(368 + 14 * i, 2, 14, 14);
        m_pTextSize[i] = new wxToggleButton(this, IDC_TEXT_SMALL + i, i == 0 ? "a" : (i == 1 ? "A" : "A+"),
                                            b.GetPosition(), b.GetSize(), wxBU_EXACTFIT);
        m_pTextSize[i]->Bind(wxEVT_TOGGLEBUTTON, [this, i](wxCommandEvent&) { onTextSize(i); });
    }
    wxRect r = rc(0, 19, 527, 82);
    m_pTrace = new CRacingTraceWnd(this, 0, IDC_TRACE);
    m_pTrace->SetSize(r);
    r = rc(0, 102, 527, 89);
    m_pChart = new CRacingChartWnd(this, 0, IDC_CHART);
    m_pChart->SetSize(r);
    r = rc(528, 31, 170, 70);
    m_pTabs = new wxNotebook(this, IDC_TABS, r.GetPosition(), r.GetSize());
    r = rc(528, 102, 170, 102);
    m_pGForce = new CRacingGForceWnd(this, IDC_GFORCE);
    m_pGForce->SetSize(r);
    r = rc(528, 17, 40, 12);
    m_pDiff = new wxCheckBox(this, IDC_DIFF, wxEmptyString, r.GetPosition(), r.GetSize());
    m_pDiff->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onDiffClicked(); });
    r = rc(570, 16, 128, 14);
    m_pModeCombo = new wxChoice(this, IDC_MODE, r.GetPosition(), r.GetSize());
    m_pModeCombo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onAnalysisModeChanged(); });

    auto smallButton = [&](int id, int x, const wxString& text) {
        const wxRect b = rc(x, 191, 13, 13);
        auto* btn = new wxButton(this, id, text, b.GetPosition(), b.GetSize(), wxBU_EXACTFIT);
        return btn;
    };
    m_pBtnSpeed = smallButton(IDC_SPEED, 0, CChartReplay::speedText(0));
    m_pBtnStop = smallButton(IDC_STOP, 14, L"\u25A0");
    m_pBtnPlay = smallButton(IDC_PLAY, 28, kPlayText);
    m_pBtnBack = smallButton(IDC_STEP_BACK, 42, L"\u25C0|");
    m_pBtnForward = smallButton(IDC_STEP_FORWARD, 56, L"|\u25B6");
    m_pBtnSpeed->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onReplaySpeed(); });
    m_pBtnStop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onReplayStop(); });
    m_pBtnPlay->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onReplayPlay(); });
    m_pBtnBack->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onReplayStepBack(); });
    m_pBtnForward->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onReplayStepForward(); });
    r = rc(70, 191, 30, 13);
    m_pGateCombo = new wxChoice(this, IDC_GATE, r.GetPosition(), r.GetSize());
    m_pGateCombo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onGateChanged(); });
    r = rc(101, 191, 64, 13);
    m_pBtnAxis = new wxButton(this, IDC_AXIS, _("X-Based"), r.GetPosition(), r.GetSize());
    m_pBtnAxis->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAxisBaseClicked(); });
    r = rc(167, 191, 74, 13);
    m_pBtnSmooth = new wxButton(this, IDC_SMOOTH, _("Speed Smooth"), r.GetPosition(), r.GetSize());
    m_pBtnSmooth->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onSmoothClicked(); });
    r = rc(242, 193, 285, 10);
    m_pScroll = new wxScrollBar(this, IDC_SCROLL, r.GetPosition(), r.GetSize(), wxSB_HORIZONTAL);
    // Maps the scroll bar's events to the chart's own scroll codes, so that the chart needs no
    // knowledge of wx events.
    const std::pair<wxEventTypeTag<wxScrollEvent>, int> scrolls[] = {
        {wxEVT_SCROLL_LINEUP, CRacingChartCore::SCROLL_LINE_LEFT},
        {wxEVT_SCROLL_LINEDOWN, CRacingChartCore::SCROLL_LINE_RIGHT},
        {wxEVT_SCROLL_PAGEUP, CRacingChartCore::SCROLL_PAGE_LEFT},
        {wxEVT_SCROLL_PAGEDOWN, CRacingChartCore::SCROLL_PAGE_RIGHT},
        {wxEVT_SCROLL_THUMBRELEASE, CRacingChartCore::SCROLL_THUMB_POSITION},
        {wxEVT_SCROLL_THUMBTRACK, CRacingChartCore::SCROLL_THUMB_TRACK},
        {wxEVT_SCROLL_TOP, CRacingChartCore::SCROLL_LEFT},
        {wxEVT_SCROLL_BOTTOM, CRacingChartCore::SCROLL_RIGHT},
    };
    for (const auto& s : scrolls)
    {
        // Copied into a local because the handler runs long after the loop variable is gone.
        const int code = s.second;
        m_pScroll->Bind(s.first, [this, code](wxScrollEvent& e) {
            onScroll(code, e.GetPosition());
            e.Skip();
        });
    }

    // The kit's anchors of the control table.
    for (int i = 0; i < 3; ++i)
    {
        // The four numbers are the percentages of the panel's growth that the left, top, right and
        // bottom edges follow. Four zeros pin a control to the top left at a fixed size.
        setAnchor(m_pSwatch[i], 0, 0, 0, 0);
        setAnchor(m_pLapCombo[i], 0, 0, 0, 0);
    }
    // Neighbouring edges share a number so that the gaps between them stay constant: the trace's
    // bottom and the chart's top both take 70, and the trace's right and the side column's left
    // both take 90.
    setAnchor(m_pTrace, 0, 0, 90, 70);
    setAnchor(m_pChart, 0, 70, 90, 100);
    setAnchor(m_pTabs, 90, 0, 100, 80);
    setAnchor(m_pGForce, 90, 80, 100, 100);
    setAnchor(m_pDiff, 90, 0, 90, 0);
    setAnchor(m_pModeCombo, 90, 0, 100, 0);
    for (wxWindow* w :
         {(wxWindow*)m_pBtnSpeed, (wxWindow*)m_pBtnStop, (wxWindow*)m_pBtnPlay, (wxWindow*)m_pBtnBack,
          (wxWindow*)m_pBtnForward, (wxWindow*)m_pGateCombo, (wxWindow*)m_pBtnAxis, (wxWindow*)m_pBtnSmooth})
        setAnchor(w, 0, 100, 0, 100);
    setAnchor(m_pScroll, 0, 100, 90, 100);

    updateAxisBaseButton();
    fillAnalysisModeCombo();
    m_pChart->m_pScrollBar = m_pScroll;
    // The chart calls back through plain function pointers, so the panel goes along as the user
    // pointer and the static handlers cast it back.
    m_pChart->m_pfnPosChanged = &CDlgCurveGraph::onChartReplayMoved;
    m_pChart->m_pPosUser = this;
    m_pChart->m_pfnCfgChanged = &CDlgCurveGraph::onChartSettingsChanged;
    m_pChart->m_pCfgUser = this;

    m_pSplitTable = new CDlgTraceTableList(m_pTabs);
    m_pSectorTable = new CDlgTraceTableList(m_pTabs);
    m_pTabs->AddPage(m_pSplitTable, wxEmptyString, true);
    m_pTabs->AddPage(m_pSectorTable, wxEmptyString);
    // Sets the captions of notebook pages 0 and 1 and so has to wait until both pages are added.
    loadTexts();
    m_pSectorTable->m_pfnRow = &CDlgCurveGraph::onSectorRow;
    m_pSectorTable->m_pRowUser = this;
    m_pSectorTable->m_bMenuEnabled = true;

    CRacingTraceCore& core = m_pTrace->core();
    core.setDisplayOptions(0x01010101, 0x0101);
    core.m_bShowHz = true;
    core.m_bShowHint = true;
    // The trace and the G-force pane share this one member; the destructor takes the pointer back
    // from both before the panel goes.
    core.setReplayInfo(&m_replayInfo);
    m_pGForce->setReplayInfo(&m_replayInfo);
    m_pTextSize[0]->SetValue(true);
    updateReplayButtons();

    Bind(wxEVT_SIZE, &CDlgCurveGraph::onSize, this);
    // Binding by timer id keeps the replay tick and the visible area update from reaching each
    // other's handler.
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { onReplayTimer(); }, REPLAY_TIMER);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            m_areaTimer.Stop();
            m_pTrace->core().updateVisibleArea();
        },
        UPDATE_VISIBLE_AREA_TIMER);
    for (const wxEventTypeTag<wxMouseEvent>& t :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP})
        Bind(t, &CDlgCurveGraph::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CDlgCurveGraph::onCaptureLost, this);
    m_pTrace->Bind(wxEVT_MOUSEWHEEL, &CDlgCurveGraph::onTraceWheel, this);
}

// ---------------------------------------------------------------- anchors

void CDlgCurveGraph::setAnchor(wxWindow* w, int l, int t, int r, int b)
{
    // Takes the control's present rectangle and the panel's present size as the base. Calling it
    // again for a control replaces its entry, so code that moves a control must call it
    // afterwards, or the next resize puts the control back relative to its old place.
    Anchor_S a{w, w->GetRect(), GetClientSize(), l, t, r, b};
    for (Anchor_S& old : m_anchors)
    {
        if (old.w == w)
        {
            old = a;
            return;
        }
    }
    m_anchors.push_back(a);
}

// Works out each edge from the recorded base and not from the current rectangle, so rounding does
// not add up over many resizes. With the panel 200 pixels wider than the base, a right edge
// anchored at 90 moves 180. A pane anchored from 90 to 100 has its left edge moved 180 and its
// right edge 200, and so grows by 20.
void CDlgCurveGraph::applyAnchors()
{
    const wxSize sz = GetClientSize();
    for (const Anchor_S& a : m_anchors)
    {
        const int dx = sz.x - a.baseSize.x, dy = sz.y - a.baseSize.y;
        const int left = a.base.x + dx * a.l / 100;
        const int top = a.base.y + dy * a.t / 100;
        const int r = right(a.base) + dx * a.r / 100;
        const int b = bottom(a.base) + dy * a.b / 100;
        // A panel shrunk far below its base could push the right edge left of the left one; the
        // size then stops at zero and does not turn negative.
        a.w->SetSize(left, top, std::max(0, r - left), std::max(0, b - top));
    }
}

void CDlgCurveGraph::onSize(wxSizeEvent& e)
{
    applyAnchors();
    e.Skip();
}

// ---------------------------------------------------------------- notifications

void CDlgCurveGraph::onNotice(const CNotice& notice)
{
    // Codes not listed here are ignored.
    switch (notice.code())
    {
    case NOTIFY_SESSION_SELECTED:
        onSessionSelected();
        break;
    case NOTIFY_LANGUAGE_CHANGED:
        onLanguageChanged();
        break;
    case NOTIFY_GOTO_MAP:
        if (const GoToMap_S* go = notice.goToMap())
            goToLap(go->comparison, go->lap);
        break;
    // These three change which laps exist, count or can be compared, so the whole model is rebuilt
    // and the analysis mode goes back to its first entry.
    case NOTIFY_LAP_VALIDITY_CHANGED:
    case NOTIFY_USER_TRACKS_CHANGED:
    case NOTIFY_COMPARE_SESSIONS_CHOSEN:
        loadSession(true);
        break;
    case NOTIFY_OPTIONS_APPLIED:
        onOptionsApplied();
        break;
    default:
        break;
    }
}

// Resets what belongs to the old session (gate, smoothing, replay) before loading the new one.
// Without a current session it empties the choosers, panes and tables and stops there.
void CDlgCurveGraph::onSessionSelected()
{
    if (m_pGateCombo->GetCount() > 0)
        m_pGateCombo->SetSelection(0);
    m_nGateIndex = 0;
    // Index 0 takes the early way out of applyGateSelection, which reads neither the session nor
    // the lap items, so this is fine while m_pSession still names the old session.
    applyGateSelection(0);
    m_pSession = m_pSessStore ? m_pSessStore->getCurSession() : nullptr;
    m_nSmoothLevel = 0;
    updateSmoothButton();
    if (!m_pSession)
    {
        m_nLastSessId = 0;
        m_items.clear();
        for (wxChoice* c : m_pLapCombo)
            c->Clear();
        clearModel();
        // Loads zero laps into the shared comparison first; the panes reload from it in the lines
        // below and so come up empty.
        m_pCompare->loadLaps(0, nullptr, nullptr, nullptr, 0);
        m_pTrace->core().loadCompareLaps(false);
        m_pTrace->Refresh();
        m_pChart->loadCompareLaps();
        m_pGForce->loadCompareLaps();
        m_pTrace->core().m_strTitle = L"";
        clearTables();
        return;
    }
    const bool circuit = isCircuitSession(m_pSession);
    // Analysis modes and the sector table's menu are offered for circuit sessions and switched off
    // for others.
    m_pModeCombo->Enable(circuit);
    m_pSectorTable->m_bMenuEnabled = circuit;
    // Recorded before loading, so that the id check in refreshLaps does not take the session for
    // an unannounced change and reset the mode.
    m_nLastSessId = m_pSession->id;
    stopReplay();
    loadSession(true);
}

// Refills the choosers with lap lapNo preselected. comp is 0 for the current session and 1 or 2
// for its compare sessions; a lap that is not in the list leaves the first chooser on the "none"
// entry.
void CDlgCurveGraph::goToLap(int comp, int lapNo)
{
    fillLapCombos(comp, lapNo);
}

void CDlgCurveGraph::onLanguageChanged()
{
    if (m_pSession)
        m_pTrace->core().m_strTitle = traceCaptionFor(true);
    for (wxChoice* c : m_pLapCombo)
    {
        if (c->GetCount() > 0)
        {
            // The selection is saved and set again around the text change. Entry 0 alone is
            // rewritten in place, so the lap entries keep their client data and no laps have to be
            // reloaded.
            const int sel = c->GetSelection();
            c->SetString(0, wx(lang(660)));
            c->SetSelection(sel);
        }
    }
    loadTexts();
    updateAxisBaseButton();
    updateSmoothButton();
    fillAnalysisModeCombo();
    // A data log's summary on the trace is labelled in the language; the options' own notice
    // came before the language changed.
    if (m_pSession && m_pSession->raceType == RACE_DATALOG)
        showDataLogSummary();
    m_pTrace->Refresh();
}

void CDlgCurveGraph::loadTexts()
{
    m_pDiff->SetLabel(_("DIFF"));
    m_pTabs->SetPageText(0, _("SPLIT"));
    m_pTabs->SetPageText(1, _("SECTOR"));
}

void CDlgCurveGraph::onOptionsApplied()
{
    // A drag session is shown in the unit it was recorded with (see loadSession), so a changed
    // unit option does not apply to it.
    if (!m_pSession || isDragSession())
        return;
    if (m_pSession->raceType == RACE_DATALOG)
        showDataLogSummary();
    setUnitSystem(getUnitSetting()->m_nDistanceUnit);
}

// ---------------------------------------------------------------- loading

void CDlgCurveGraph::clearModel()
{
    // The items point into the lap arrays, and the laps, sectors, splits and tree rows were handed
    // out by m_pAnaData. They are all dropped together so that no pointer outlives the data it
    // came from.
    m_items.clear();
    m_pAnaData.reset();
    m_nSplitsPerLap = 0;
    for (int k = 0; k < 3; ++k)
    {
        m_pLaps[k] = nullptr;
        m_nLapCount[k] = 0;
        m_pSectors[k] = nullptr;
        m_pSplits[k] = nullptr;
    }
    m_pComp[0] = m_pComp[1] = nullptr;
    m_nTreeRows = 0;
    m_pTreeRows = nullptr;
    m_pReplayLap = nullptr;
    // A zero length without a lap, so that the replay has nothing left to run over.
    m_replay.setEnd(0, false);
}

bool CDlgCurveGraph::isDragSession() const
{
    return m_pSession && m_pSession->raceType == RACE_DRAG;
}

// Rebuilds the model for the store's current session: unit and caption, then lap data, choosers
// and gates. If the store has no current session it returns and leaves the panel as it was.
void CDlgCurveGraph::loadSession(bool resetMode)
{
    SessList_S* cur = m_pSessStore ? m_pSessStore->getCurSession() : nullptr;
    if (!cur)
        return;
    m_pSession = cur;
    if (resetMode)
        m_pModeCombo->SetSelection(0);
    // Drag sessions carry their own unit; other sessions follow the user's setting.
    setUnitSystem(isDragSession() ? m_pSession->unit : getUnitSetting()->m_nDistanceUnit);
    m_pTrace->core().m_strTitle = traceCaptionFor(false);
    // The choosers point into the old model.
    for (wxChoice* c : m_pLapCombo)
        c->Clear();
    clearModel();
    // With no laps the model stays cleared, and fillLapCombos below takes its empty branch.
    if (m_pSession->laps > 0)
    {
        m_pAnaData = std::make_unique<CLapAnalysisData>(m_pSession, 0, 0);
        m_pSessStore->getCompareInfos(&m_pComp[0], &m_pComp[1]);
        int cs = 0, sl = 0;
        m_pAnaData->getSelectedLap(&cs, &sl, &m_nSplitsPerLap);
        m_pLaps[0] = m_pAnaData->getLaps();
        m_pLaps[1] = m_pAnaData->getCompareLaps1();
        m_pLaps[2] = m_pAnaData->getCompareLaps2();
        m_pSectors[0] = m_pAnaData->getSectors();
        m_pSectors[1] = m_pAnaData->getCompareSectors1();
        m_pSectors[2] = m_pAnaData->getCompareSectors2();
        m_pSplits[0] = m_pAnaData->getSplits();
        m_pSplits[1] = m_pAnaData->getCompareSplits1();
        m_pSplits[2] = m_pAnaData->getCompareSplits2();
        // A count without an array behind it would let the index checks pass on a null pointer, so
        // it is forced to 0.
        for (int k = 0; k < 3; ++k)
            m_nLapCount[k] = m_pLaps[k] ? m_pAnaData->getLapCount(k) : 0;
        m_pTreeRows = m_pAnaData->getChristmasTreePoints(&m_nTreeRows);
    }
    updateStepLength();
    // Runs before fillGateCombo, because choosing a gate refreshes the laps again and needs a lap
    // to be selected by then. The session's best lap is preselected in the first chooser.
    fillLapCombos(0, m_pSession->bestLapNo);
    fillGateCombo();
    updateAxisBaseButton();
    CRacingTraceCore& core = m_pTrace->core();
    core.m_bStartFinishLegend = m_pSession->raceType == RACE_DATALOG;
    // Comes last, since it replaces what the chooser refresh loaded: the session is loaded as one
    // entry without a lap number and drawn in white (16777215 is 0xFFFFFF), with summary labels
    // and no gate lines.
    if (m_pSession->raceType == RACE_DATALOG)
    {
        const int id = m_pSession->id;
        m_pCompare->loadLaps(1, &id, nullptr, nullptr, 0);
        core.setLapColor(0, 16777215);
        core.loadCompareLaps(false);
        core.setBeaconArray(nullptr);
        showDataLogSummary();
        m_pTrace->Refresh(true);
    }
}

// One session at 25 Hz among the current and its two compare sessions is enough to select the 25
// Hz step length. Ids of 0 or less are empty compare places and are skipped.
void CDlgCurveGraph::updateStepLength()
{
    bool at25 = false;
    if (m_pSessStore && m_pSession && m_pSession->laps > 0)
    {
        const int ids[3] = {m_pSession->id, m_pSession->comp1, m_pSession->comp2};
        for (int id : ids)
            at25 = at25 || (id > 0 && m_pSessStore->getSessionNHz(id) == 25);
    }
    m_replay.setStepLength(CChartReplay::stepLengthFor(at25));
}

// Puts together the inputs of the trace title. The track name is looked up for sessions with a map
// id above 0, and the condition text is made for drag sessions of type 0 alone; otherwise the part
// stays empty.
CString CDlgCurveGraph::traceCaptionFor(bool languageChange) const
{
    if (!m_pSession)
        return CString();
    CString catalogue;
    if (m_pSession->mapId > 0)
        catalogue = CTrackMapDb::getInstance().getTrackDisplayName(
            m_pSession->mapId, static_cast<WORD>(CRegistrySetting::g_GetDisplayLanguage()));
    CString condition;
    if (m_pSession->raceType == RACE_DRAG && m_pSession->dragType == 0)
    {
        CSessAnaDb ana(m_pSession->id, 0);
        DragCondition_S first{};
        // The row is used only if the count is above 0 and the query really returned one;
        // otherwise the caption is built with a null condition.
        const bool have = ana.countConditions() > 0 && ana.queryConditions(&first, 1) > 0;
        condition = sessionConditionCaption(*m_pSession, have ? &first : nullptr);
    }
    return traceCaption(*m_pSession, catalogue, condition, languageChange);
}

// Rebuilds the three choosers from the laps of the current and the compare sessions, preselects
// one lap in the first and ends in refreshLaps. The other two choosers stay on "none".
void CDlgCurveGraph::fillLapCombos(int comp, int lapNo)
{
    m_items.clear();
    const wxString none = wx(lang(660));
    for (wxChoice* c : m_pLapCombo)
    {
        c->Clear();
        // The "none" entry takes position 0 and has no client data, so the lap at m_items[i] sits
        // at position i + 1 in every chooser.
        c->Append(none);
        c->SetSelection(0);
    }
    // Nothing to choose from: the comparison is emptied, and the panes and tables are reloaded
    // from that.
    if (!m_pSession || m_pSession->laps <= 0 || !m_pAnaData)
    {
        m_pTrace->core().setBeaconArray(nullptr);
        m_pCompare->loadLaps(0, nullptr, nullptr, nullptr, 0);
        m_pTrace->core().loadCompareLaps(false);
        m_pChart->loadCompareLaps();
        m_pGForce->loadCompareLaps();
        m_pTrace->Refresh(true);
        m_pChart->Refresh(true);
        m_pGForce->Refresh(true);
        clearTables();
        return;
    }
    const int sessIds[3] = {m_pSession->id, m_pComp[0] ? m_pComp[0]->sessId : 0,
                            m_pComp[1] ? m_pComp[1]->sessId : 0};
    const int best[3] = {m_pSession->bestLapNo, m_pComp[0] ? m_pComp[0]->bestLapNo : 0,
                         m_pComp[1] ? m_pComp[1]->bestLapNo : 0};
    std::vector<CString> texts;
    for (int k = 0; k < 3; ++k)
    {
        // Place 0 is the current session; places 1 and 2 need a compare session with a valid id,
        // otherwise their laps are left out.
        if (k > 0 && (!m_pComp[k - 1] || sessIds[k] <= 0))
            continue;
        for (int i = 0; m_pLaps[k] && i < m_nLapCount[k]; ++i)
        {
            const LapRecord_S& lap = m_pLaps[k][i];
            m_items.push_back({k, sessIds[k], &lap});
            texts.push_back(lapChooserText(k, lap, lap.id == best[k]));
        }
    }
    // The items' addresses are fixed from here on.
    for (wxChoice* c : m_pLapCombo)
        for (size_t i = 0; i < texts.size(); ++i)
            c->Append(wx(texts[i]), &m_items[i]);
    // Position 0 stays if the lap is not found. A match at m_items[2] gives selection 3, because
    // of the "none" entry in front.
    int chosen = 0;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        if (m_items[i].comp == comp && m_items[i].lap->id == lapNo)
        {
            chosen = static_cast<int>(i) + 1;
            break;
        }
    }
    m_pLapCombo[0]->SetSelection(chosen);
    refreshLaps();
}

// Null for the "none" entry at 0 and for wxNOT_FOUND, which is -1. The pointer leads into m_items
// and is good until the choosers are next filled.
const CDlgCurveGraph::LapItem_S* CDlgCurveGraph::itemOf(int slot) const
{
    const int sel = m_pLapCombo[slot]->GetSelection();
    if (sel <= 0)
        return nullptr;
    return static_cast<const LapItem_S*>(m_pLapCombo[slot]->GetClientData(static_cast<unsigned>(sel)));
}

int CDlgCurveGraph::chosenSession(int slot) const
{
    const LapItem_S* it = itemOf(slot);
    return it ? it->sessId : 0;
}

int CDlgCurveGraph::chosenLap(int slot) const
{
    const LapItem_S* it = itemOf(slot);
    return it ? it->lap->id : 0;
}

// Turns a session id into the first index of m_pLaps, m_pSplits and m_pSectors: 0 for the current
// session, 1 or 2 for a compare session, -1 for none of them. The current session is tested first
// and wins if it is also a compare session.
int CDlgCurveGraph::compOfSession(int sessId) const
{
    if (!m_pSession || sessId <= 0)
        return -1;
    if (sessId == m_pSession->id)
        return 0;
    for (int k = 0; k < 2; ++k)
        if (m_pComp[k] && m_pComp[k]->sessId == sessId)
            return k + 1;
    return -1;
}

// Lap ids count from 1 and serve directly as the position, so lap 5 is element 4. An id outside 1
// to the lap count, or an unknown session, gives null.
const LapRecord_S* CDlgCurveGraph::lapRecord(int sessId, int lapId) const
{
    const int comp = compOfSession(sessId);
    if (comp < 0 || !m_pLaps[comp] || lapId < 1 || lapId > m_nLapCount[comp])
        return nullptr;
    return &m_pLaps[comp][lapId - 1];
}

// Null for a compare index of -1 as well as for a session without splits, so callers can pass on
// the result of compOfSession unchecked.
const SplitRecord_S* CDlgCurveGraph::splitsOf(int comp) const
{
    return comp >= 0 && comp < 3 ? m_pSplits[comp] : nullptr;
}

const SplitRecord_S* CDlgCurveGraph::sectorsOf(int comp) const
{
    return comp >= 0 && comp < 3 ? m_pSectors[comp] : nullptr;
}

void CDlgCurveGraph::reloadTrackGates()
{
    // The track's own gates show only outside the analysis modes, which draw gates of their own.
    if (!m_pTrace || !m_pSession || isDragSession() || std::max(0, m_pModeCombo->GetSelection()) != 0)
        return;
    m_pTrace->core().setBeaconArray(m_frame.trackBeaconLines());
    m_pTrace->Refresh(false);
}

// The one place where a change of selection takes effect. It tidies the choosers, loads the chosen
// laps, works out or restores the gates, reloads the panes and then fills the tables and the
// replay length. Many handlers end here, so it must not call any of them back.
void CDlgCurveGraph::refreshLaps()
{
    int choice[kSlots];
    for (int k = 0; k < kSlots; ++k)
        choice[k] = std::max(0, m_pLapCombo[k]->GetSelection());
    compactLapChoices(choice);
    // Writes the adjusted choices back. The count check skips a chooser too short for its choice,
    // for instance one that is still empty.
    for (int k = 0; k < kSlots; ++k)
        if (m_pLapCombo[k]->GetCount() > unsigned(choice[k]))
            m_pLapCombo[k]->SetSelection(choice[k]);
    // Laps are packed: with laps in choosers 1 and 3, the second goes to position 1, not 2. The
    // colours, the session and lap arrays and the gate splits use this packed position.
    int n = 0;
    int sessIds[kSlots] = {}, lapIds[kSlots] = {};
    for (int k = 0; k < kSlots; ++k)
    {
        const LapItem_S* it = itemOf(k);
        if (!it)
            continue;
        sessIds[n] = it->sessId;
        lapIds[n] = it->lap->id;
        m_pTrace->core().setLapColor(n, kLapColours[n]);
        m_pChart->setLapColor(n, kLapColours[n]);
        m_pGForce->setLapColor(n, kLapColours[n]);
        ++n;
    }
    // A session other than the one last announced as selected drops the analysis mode, which was
    // chosen for the old one.
    if (m_pSession && m_pSession->id != m_nLastSessId)
        m_pModeCombo->SetSelection(0);
    // Has to come before the gates are computed and the panes reloaded, as both read the laps from
    // m_pCompare.
    m_pCompare->loadLaps(n, sessIds, lapIds, nullptr, m_nSmoothLevel);
    const int mode = std::max(0, m_pModeCombo->GetSelection());
    if (mode != 0)
    {
        computeAnalysisGates(mode, n, sessIds, lapIds);
        if (m_nGateCount == 0 && m_nGateIndex >= m_nSplitsPerLap)
            m_nGateIndex = 0;
    }
    else
    {
        if (!isDragSession())
        {
            // Outside the analysis modes the trace shows the track's own gate lines again and the
            // chart is handed an empty set of computed gates.
            m_pTrace->core().setBeaconArray(m_frame.trackBeaconLines());
            m_pChart->setAnalysisGates(nullptr, 0, nullptr, nullptr);
        }
        // A gate index left from a track with more splits falls back to the start: with 4 splits
        // per lap, indexes 0 to 3 stay and 4 becomes 0.
        if (m_nGateIndex >= m_nSplitsPerLap)
            m_nGateIndex = 0;
    }
    m_pTrace->core().loadCompareLaps(false);
    m_pTrace->Refresh(false);
    m_pChart->loadCompareLaps();
    m_pGForce->loadCompareLaps();
    // In an analysis mode this reads the gate splits that computeAnalysisGates has just filled, so
    // it cannot move further up.
    applyGateSelection(m_nGateIndex);
    if (mode != 0)
        fillGateTables(n);
    else
        fillSplitTables(n, sessIds, lapIds);
    // Uses the same gate splits and the gate chooser's selection, and so comes after both are
    // settled.
    computeReplayEnd(n, sessIds, lapIds);
    updateReplayButtons();
}

// ---------------------------------------------------------------- gates

void CDlgCurveGraph::fillGateComboFrom(const std::vector<CString>& texts)
{
    // Keeps the chosen position over the refill. If the new list is shorter than that, the first
    // entry is taken; an empty list leaves nothing selected.
    const int remembered = std::max(0, m_pGateCombo->GetSelection());
    m_pGateCombo->Clear();
    for (const CString& t : texts)
        m_pGateCombo->Append(wx(t));
    if (!texts.empty())
        m_pGateCombo->SetSelection(remembered < static_cast<int>(texts.size()) ? remembered : 0);
}

// Fills the chooser with the gates stored for a circuit session, then treats the result as a fresh
// choice, which refreshes the laps. For other sessions the chooser is emptied and disabled and no
// refresh follows.
void CDlgCurveGraph::fillGateCombo()
{
    if (!m_pSession || !isCircuitSession(m_pSession))
    {
        m_pGateCombo->Clear();
        m_pGateCombo->Disable();
        return;
    }
    m_pGateCombo->Enable();
    CSessAnaDb ana(m_pSession->id, 0);
    // The count from the database is held between 0 and kMaxGates before it sizes the buffer, and
    // the buffer is then cut to the rows really read. A failed query reported as a negative number
    // leaves it empty.
    std::vector<Beacon_S> beacons(static_cast<size_t>(std::clamp(ana.countBeacons(), 0, kMaxGates)));
    if (!beacons.empty())
        beacons.resize(static_cast<size_t>(
            std::max(0, ana.queryBeacons(beacons.data(), static_cast<int>(beacons.size())))));
    fillGateComboFrom(gateChooserTexts(beacons.data(), static_cast<int>(beacons.size())));
    onGateChanged();
}

// The replay is stopped first because its starting point and length depend on the gate.
void CDlgCurveGraph::onGateChanged()
{
    stopReplay();
    m_nGateIndex = std::max(0, m_pGateCombo->GetSelection());
    if (m_pSession && m_pSession->id > 0)
    {
        applyGateSelection(m_nGateIndex);
        refreshLaps();
    }
}

// Hands the panes the time at which each loaded lap passes the chosen gate. Index 0 stands for no
// gate and clears those times.
void CDlgCurveGraph::applyGateSelection(int index)
{
    if (index <= 0)
    {
        m_pTrace->core().setSplitTimes(0, nullptr, 0);
        m_pChart->setSplitTimes(nullptr, 0);
        m_pGForce->setSplitTimes(nullptr, 0);
        return;
    }
    const bool analysis = m_pModeCombo->GetSelection() > 0;
    double values[kSlots] = {};
    int n = 0;
    for (int k = 0; k < kSlots; ++k)
    {
        const LapItem_S* it = itemOf(k);
        if (!it)
            continue;
        // Stays 0 when the lap has no row for this gate. The value is still stored, so that times
        // and laps keep the same positions.
        double v = 0;
        if (analysis)
        {
            // The list is indexed by the packed position n, the way computeGateSplits filled it,
            // and not by the chooser k.
            for (const SplitRecord_S& s : m_listGateSplits[n])
                if (s.id == index)
                {
                    v = s.duration;
                    break;
                }
        }
        else if (m_pSession)
        {
            // Outside the analysis modes the time comes from the split row stored with the
            // session.
            CSessAnaDb ana(m_pSession->id, it->sessId);
            SplitRecord_S s{};
            if (ana.querySplit(it->lap->id, index, &s))
                v = s.duration;
        }
        values[n++] = v;
    }
    m_pTrace->core().setSplitTimes(index, values, n);
    m_pChart->setSplitTimes(values, n);
    m_pGForce->setSplitTimes(values, n);
}

// Replaces the track's gates by ones computed from the laps in m_pCompare, then refills the gate
// chooser, splits the laps at them and passes them to the trace and the chart.
void CDlgCurveGraph::computeAnalysisGates(int mode, int n, const int* sessIds, const int* lapIds)
{
    std::fill(std::begin(m_gates), std::end(m_gates), Beacon_S{});
    std::fill(std::begin(m_gatePoints), std::end(m_gatePoints), 0);
    // The chooser's entry 0 means no analysis, so entry 1 is passed as kind 0. The clamp keeps
    // later loops inside the fixed arrays whatever count comes back.
    m_nGateCount =
        std::clamp(m_pCompare->buildAnalysisGates(mode - 1, m_gates, m_gatePoints, kMaxGates), 0, kMaxGates);
    fillGateComboFrom(gateChooserTexts(m_gates, m_nGateCount));
    computeGateSplits(n, sessIds, lapIds);
    // The laps stay as loaded: the gates' point indexes refer to these very points, and a load
    // that keeps the braking zones resamples without the split rows, which moves them.
    m_arrGateLines.clear();
    for (int i = 0; i < m_nGateCount; ++i)
        m_arrGateLines.push_back(computedGateLine(m_gates[i]));
    // The trace is given the address of the member vector, so the lines must be kept in the member
    // and not in a local.
    m_pTrace->core().setBeaconArray(&m_arrGateLines);
    m_pChart->setAnalysisGates(m_gates, m_nGateCount, m_gatePoints, m_listGateSplits);
}

// Reads each loaded lap's waypoints from its session store and lets the frame work out when the
// lap crosses the computed gates.
void CDlgCurveGraph::computeGateSplits(int n, const int* sessIds, const int* lapIds)
{
    for (int k = 0; k < kSlots; ++k)
    {
        // Cleared before any skip, so that an unused position or an unreadable lap does not keep
        // the splits of an earlier selection.
        m_listGateSplits[k].clear();
        if (k >= n || m_nGateCount <= 0)
            continue;
        const LapRecord_S* lap = lapRecord(sessIds[k], lapIds[k]);
        // A lap's points as its analysis file names them; a range no session holds is not read.
        if (!lap || lap->finish_wp < lap->start_wp || lap->finish_wp - lap->start_wp > kMaxLapPoints)
            continue;
        // Takes three more points on either side of the lap: a lap from 1000 to 1500 reads 997 to
        // 1503, which is 507 points. The buffer starts out zeroed.
        const int64_t first = lap->start_wp - 3, last = lap->finish_wp + 3;
        std::vector<WayPoint_S> points(static_cast<size_t>(last - first + 1), WayPoint_S{});
        CSessDb store(sessIds[k]);
        store.queryWayPointsBetween(static_cast<int>(first), static_cast<int>(last), points.data());
        m_frame.collectSplits(m_gates, m_nGateCount, sessIds[k], points.data(),
                              static_cast<int>(points.size()), &m_listGateSplits[k]);
    }
}

// ---------------------------------------------------------------- tables

void CDlgCurveGraph::clearTables()
{
    const std::vector<CString> none;
    m_pSplitTable->setTable(0, none, nullptr);
    m_pSectorTable->setTable(0, none, nullptr);
}

void CDlgCurveGraph::fillGateTables(int n)
{
    // The tables have one row per segment. Without a loaded lap or a segment they are emptied, so
    // no old values stay on show.
    const int s = gateSegments(m_gates, m_nGateCount);
    if (n <= 0 || s <= 0)
    {
        clearTables();
        return;
    }
    std::vector<double> split[kSlots], sector[kSlots];
    gateTableValues(m_listGateSplits, n, s, split, sector);
    std::vector<CString> cells[kSlots];
    const bool diff = m_pDiff->GetValue();
    // The same cell buffers serve both tables in turn, and they are local: the split table has to
    // be set before the sector values are formatted over them.
    const std::vector<CString>* cols[kSlots] = {&cells[0], &cells[1], &cells[2]};
    formatValueColumns(split, n, diff, cells);
    m_pSplitTable->setTable(n, circuitSplitLabels(s), cols);
    formatValueColumns(sector, n, diff, cells);
    m_pSectorTable->setTable(n, circuitSectorLabels(s), cols);
}

// Fills both tables from stored rows, for use outside the analysis modes. Drag type 3 takes its
// values from the tree rows, other sessions from the split and sector rows of the analysis data.
void CDlgCurveGraph::fillSplitTables(int n, const int* sessIds, const int* lapIds)
{
    if (n <= 0 || !m_pSession || !m_pAnaData)
    {
        clearTables();
        return;
    }
    const bool drag = isDragSession();
    const bool quarter = drag && m_pSession->dragType == 3;
    const int c = quarter ? kQuarterMileRows : m_nSplitsPerLap;
    std::vector<double> split[kSlots], sector[kSlots];
    const SplitRecord_S* labelSplits = nullptr;
    const SplitRecord_S* labelSectors = nullptr;
    for (int k = 0; k < n; ++k)
    {
        const int comp = compOfSession(sessIds[k]);
        // Columns begin as zeros at full length, so a lap without data or with too few rows still
        // lines up with the row labels.
        split[k].assign(static_cast<size_t>(std::max(0, c)), 0.0);
        sector[k].assign(static_cast<size_t>(std::max(0, c)), 0.0);
        if (comp < 0)
            continue;
        if (quarter)
        {
            // The tree rows of all three sessions lie in one array, one after the other, so the
            // laps of the earlier sessions are counted in. Lap 2 of the first compare session,
            // after 6 laps of the current one, starts at row 7 * kQuarterMileRows.
            int before = 0;
            for (int j = 0; j < comp; ++j)
                before += m_nLapCount[j];
            const int base = (lapIds[k] - 1 + before) * kQuarterMileRows;
            for (int h = 0; h < c; ++h)
            {
                const int e = base + h;
                if (!m_pTreeRows || e < 0 || e >= m_nTreeRows)
                    continue;
                // These rows hold running times. The split is the time itself, and the sector is
                // the difference from the row before, except in the first row, which has no
                // predecessor within the lap.
                split[k][size_t(h)] = m_pTreeRows[e].time;
                sector[k][size_t(h)] =
                    h == 0 ? m_pTreeRows[e].time : diffRounded3(m_pTreeRows[e].time, m_pTreeRows[e - 1].time);
            }
            continue;
        }
        const int rows = m_pAnaData->getSplitRowCount(comp);
        // Every lap takes c consecutive rows: lap 3 with 4 splits per lap starts at row 8 and ends
        // at row 11.
        const int base = (lapIds[k] - 1) * c;
        for (int h = 0; h < c; ++h)
        {
            const int e = base + h;
            if (e < 0 || e >= rows)
                continue;
            if (splitsOf(comp))
                split[k][size_t(h)] = splitsOf(comp)[e].duration;
            if (sectorsOf(comp))
                sector[k][size_t(h)] = sectorsOf(comp)[e].duration;
        }
        // Drag labels are taken from the first lap's rows, and only if its whole block lies inside
        // the data, because the label functions are given c rows to read.
        if (k == 0 && base >= 0 && base + c <= rows)
        {
            labelSplits = splitsOf(comp) ? splitsOf(comp) + base : nullptr;
            labelSectors = sectorsOf(comp) ? sectorsOf(comp) + base : nullptr;
        }
    }
    std::vector<CString> splitLabels, sectorLabels;
    if (drag)
    {
        splitLabels = dragSplitLabels(m_pSession->dragType, m_pSession->unit, labelSplits, c);
        sectorLabels = dragSectorLabels(m_pSession->dragType, m_pSession->unit, labelSectors, c);
    }
    else
    {
        splitLabels = circuitSplitLabels(c);
        sectorLabels = circuitSectorLabels(c);
    }
    std::vector<CString> cells[kSlots];
    const bool diff = m_pDiff->GetValue();
    const std::vector<CString>* cols[kSlots] = {&cells[0], &cells[1], &cells[2]};
    formatValueColumns(split, n, diff, cells);
    m_pSplitTable->setTable(n, splitLabels, cols);
    formatValueColumns(sector, n, diff, cells);
    m_pSectorTable->setTable(n, sectorLabels, cols);
}

// ---------------------------------------------------------------- replay

void CDlgCurveGraph::computeReplayEnd(int n, const int* sessIds, const int* lapIds)
{
    // Works out how long the replay runs: from the chosen gate to the finish of the lap with the
    // most left to go. Without laps the length is 0.
    if (!m_pSessStore || !m_pSession || m_pSession->laps <= 0 || n <= 0)
    {
        m_replay.setEnd(0, m_pReplayLap != nullptr);
        return;
    }
    // No selection, or a session that is not a circuit, counts as gate 0, which is a replay from
    // the lap's start.
    int g = m_pGateCombo->GetSelection();
    if (g < 0 || !isCircuitSession(m_pSession))
        g = 0;
    const bool byDistance = m_pCompare->isDistanceBased();
    const bool analysis = m_pModeCombo->GetSelection() > 0;
    ReplayLapPart_S parts[kSlots];
    const LapRecord_S* laps[kSlots] = {};
    for (int k = 0; k < n; ++k)
    {
        laps[k] = lapRecord(sessIds[k], lapIds[k]);
        if (!laps[k])
            continue;
        parts[k].found = true;
        // The total and the part before the gate must use the same measure, metres or time, since
        // one is subtracted from the other.
        parts[k].total = byDistance ? laps[k]->distance : laps[k]->duration;
        if (g == 0)
            continue;
        const SplitRecord_S* at = nullptr;
        if (analysis)
        {
            const std::vector<SplitRecord_S>& list = m_listGateSplits[k];
            // A lap that crossed fewer gates than chosen uses its last one: gate 5 with 3 splits
            // reads element 2.
            if (!list.empty())
                at = &list[std::min(list.size(), size_t(g)) - 1];
        }
        else
        {
            const int comp = compOfSession(sessIds[k]);
            // Gate g is row g - 1 of the lap's block: lap 2, gate 3 and 4 splits per lap give row
            // 1 * 4 + 3 - 1 = 6.
            const int e = (lapIds[k] - 1) * m_nSplitsPerLap + g - 1;
            if (splitsOf(comp) && sectorsOf(comp) && e >= 0 && e < m_pAnaData->getSplitRowCount(comp))
                at = &splitsOf(comp)[e];
        }
        if (at)
            parts[k].beforeGate = byDistance ? at->distance : at->duration;
    }
    double rest = 0;
    const int winner = longestRemainingLap(parts, n, &rest);
    m_pReplayLap = winner >= 0 ? laps[winner] : nullptr;
    double end = 0;
    // In a distance based comparison rest is a distance, while the replay needs a time. Both ends
    // of the remaining stretch are therefore converted and subtracted.
    if (winner >= 0)
        end = byDistance ? m_pCompare->timeAtDistance(parts[winner].total) -
                               m_pCompare->timeAtDistance(parts[winner].beforeGate)
                         : rest;
    m_replay.setEnd(end, m_pReplayLap != nullptr);
}

// A clock that has been set from outside takes the place of the system's. The steady clock is used
// because it does not jump when the time of day is changed; its values mean something only as
// differences.
int64_t CDlgCurveGraph::nowMs()
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool CDlgCurveGraph::frameReady()
{
    return m_pChart->frameReady();
}

void CDlgCurveGraph::showReplay(int state, double seconds)
{
    m_pTrace->core().setReplayState(state, seconds);
    m_pChart->setReplayState(state, seconds);
    m_pGForce->setReplayState(state, seconds);
}

// A starter that has been set replaces the real timer and decides about success by its return
// value.
bool CDlgCurveGraph::startTimer()
{
    if (m_timerStarter)
        return m_timerStarter(REPLAY_TIMER, CChartReplay::kTimerMs);
    return m_replayTimer.Start(CChartReplay::kTimerMs);
}

void CDlgCurveGraph::stopTimer()
{
    m_replayTimer.Stop();
}

void CDlgCurveGraph::showError(const CString& text)
{
    wxMessageBox(wx(text), "Lapmira", wxOK, this);
}

void CDlgCurveGraph::updateReplayButtons()
{
    m_pBtnPlay->SetLabel(m_replay.showsPause() ? kPauseText : kPlayText);
    m_pBtnBack->Enable(m_replay.stepBackEnabled());
    m_pBtnForward->Enable(m_replay.stepForwardEnabled());
    m_pBtnSpeed->SetLabel(CChartReplay::speedText(m_replay.speedIndex()));
}

// Starts, pauses or resumes, whatever play() makes of the present state. The focus goes to the
// chart, away from the button.
void CDlgCurveGraph::onReplayPlay()
{
    m_pChart->SetFocus();
    // A lap of a damaged store would replay as what could be read of it, or as nothing.
    if (m_pSession && m_replay.state() == CChartReplay::STOPPED)
    {
        // Tested only when starting from a stop, so pausing and resuming are not held up. The
        // stores of the current and both compare sessions are covered, and any damage ends the
        // attempt with a message and the replay still stopped.
        const CString damaged = damagedStoresText(
            {m_pSession->id, m_pComp[0] ? m_pComp[0]->sessId : 0, m_pComp[1] ? m_pComp[1]->sessId : 0}, true);
        if (!damaged.IsEmpty())
        {
            guiServices().messageBox(damaged, kGuiMessageError);
            return;
        }
    }
    m_replay.play();
    updateReplayButtons();
}

void CDlgCurveGraph::onReplayStop()
{
    m_pChart->SetFocus();
    stopReplay();
}

void CDlgCurveGraph::stopReplay()
{
    // The buttons take their label and enabled state from m_replay, so each change of its state is
    // followed by updateReplayButtons.
    m_replay.stop();
    updateReplayButtons();
}

void CDlgCurveGraph::onReplayStepBack()
{
    m_pChart->SetFocus();
    m_replay.stepBack();
    updateReplayButtons();
}

void CDlgCurveGraph::onReplayStepForward()
{
    m_pChart->SetFocus();
    m_replay.stepForward();
    updateReplayButtons();
}

void CDlgCurveGraph::replayStep(bool forward)
{
    forward ? onReplayStepForward() : onReplayStepBack();
}

void CDlgCurveGraph::onReplaySpeed()
{
    m_replay.nextSpeed();
    updateReplayButtons();
}

void CDlgCurveGraph::onScroll(int code, int pos)
{
    // While the replay does not allow scrolling, the scroll bar's events are dropped and do not
    // move the chart.
    if (m_replay.scrollAllowed())
        m_pChart->scrollBy(code, pos);
}

// Called by the chart with the panel as user pointer. byUser tells the replay whether a person
// moved the position or the chart did.
void CDlgCurveGraph::onChartReplayMoved(void* user, double seconds, int byUser)
{
    auto* self = static_cast<CDlgCurveGraph*>(user);
    self->m_replay.chartMoved(seconds, byUser != 0);
    self->updateReplayButtons();
}

void CDlgCurveGraph::onChartSettingsChanged(void* user)
{
    static_cast<CDlgCurveGraph*>(user)->refreshLaps();
}

void CDlgCurveGraph::onSectorRow(int row, void* user)
{
    static_cast<CDlgCurveGraph*>(user)->onPlayFromGate(row);
}

// The sector table's row number is used directly as gate index, so row 2 selects gate entry 2 and
// row 0 the start. The replay is left stopped, with its length worked out again for the new gate.
void CDlgCurveGraph::onPlayFromGate(int row)
{
    if (!m_pSessStore || !m_pSession || m_pSession->id <= 0)
        return;
    stopReplay();
    m_nGateIndex = std::max(0, row);
    if (m_nGateIndex < static_cast<int>(m_pGateCombo->GetCount()))
        m_pGateCombo->SetSelection(m_nGateIndex);
    refreshLaps();
}

// ---------------------------------------------------------------- other controls

void CDlgCurveGraph::fillAnalysisModeCombo()
{
    // Refills the texts, for instance after a change of language, and keeps the selected mode;
    // with nothing selected yet, the first entry is taken.
    const int sel = std::max(0, m_pModeCombo->GetSelection());
    m_pModeCombo->Clear();
    CString equal;
    equal.Format(plat::runtimeFormat(lang(1045)), CRegistrySetting::g_GetAnalysisDistDevide());
    // The position is the mode number used elsewhere: 0 is no analysis, 1 the equal division, and
    // position minus 1 goes to buildAnalysisGates. Entries must keep this order.
    for (const CString& t : {lang(1044), equal, lang(1046), lang(1047)})
        m_pModeCombo->Append(wx(t));
    m_pModeCombo->SetSelection(sel);
}

void CDlgCurveGraph::onAnalysisModeChanged()
{
    stopReplay();
    const int mode = m_pModeCombo->GetSelection();
    if (mode >= 0)
    {
        // The gates of the new mode are not those of the old one, so the choice starts again from
        // the first entry.
        if (m_pGateCombo->GetCount() > 0)
            m_pGateCombo->SetSelection(0);
        m_nGateIndex = std::max(0, m_pGateCombo->GetSelection());
    }
    // Back to no analysis: the chooser still lists computed gates and has to be filled from the
    // session's own again.
    if (mode == 0)
        fillGateCombo();
    else if (mode == 1)
    {
        // Asks for the number of parts each time equal division is chosen. Cancelling keeps the
        // stored number, and the mode still applies with it.
        int count = CRegistrySetting::g_GetAnalysisDistDevide();
        CDlgEqualDevide dlg(&count, this);
        if (dlg.ShowModal() == wxID_OK)
        {
            CRegistrySetting::g_SetAnalysisDistDevide(count);
            CString text;
            text.Format(plat::runtimeFormat(lang(1045)), count);
            // The entry's text contains the number and is replaced in place; the selection is then
            // set again to stay on this entry.
            m_pModeCombo->SetString(1, wx(text));
            m_pModeCombo->SetSelection(1);
        }
    }
    m_pTrace->SetFocus();
    refreshLaps();
}

void CDlgCurveGraph::onLapChoiceChanged()
{
    m_pTrace->SetFocus();
    refreshLaps();
}

void CDlgCurveGraph::onDiffClicked()
{
    // Goes through the full refresh because the tables are formatted there, and that is where the
    // box's state is read.
    refreshLaps();
}

void CDlgCurveGraph::updateAxisBaseButton()
{
    // Drag sessions and the others have separate settings for the axis, so the label must be
    // brought up to date when the kind of session changes, too.
    const bool drag = isDragSession();
    m_pBtnAxis->SetLabel(wx(lang(CRegistrySetting::g_GetChartTimeBased(drag) ? 658 : 659)));
}

void CDlgCurveGraph::onAxisBaseClicked()
{
    const bool drag = isDragSession();
    // Stored before the notice and the refresh, so that whoever reads the setting in response
    // finds the new value.
    CRegistrySetting::g_SetChartTimeBased(drag, !CRegistrySetting::g_GetChartTimeBased(drag));
    updateAxisBaseButton();
    // Sent under this panel's own id. onNotice does not handle this code, so the panel does its
    // own refresh in the next line.
    getAppNotifyRegistry().broadcast(m_notices.id(), NOTIFY_XAXIS_BASE_CHANGED, nullptr);
    refreshLaps();
}

void CDlgCurveGraph::updateSmoothButton()
{
    CString t;
    t.Format(L"%s %d", lang(1054).GetString(), m_nSmoothLevel);
    m_pBtnSmooth->SetLabel(wx(t));
}

void CDlgCurveGraph::onSmoothClicked()
{
    // Runs through 0, 1, 2, 3, 4, 5 and back to 0. The level takes effect when refreshLaps passes
    // it to loadLaps.
    m_nSmoothLevel = m_nSmoothLevel >= 5 ? 0 : m_nSmoothLevel + 1;
    refreshLaps();
    updateSmoothButton();
}

void CDlgCurveGraph::onTextSize(int index)
{
    // The three act as one group of which exactly one is down.
    const bool wasDown = m_pTrace->core().m_nFontSize == kFontSizes[index];
    // Clicking the button that is already down has just released it, so the states are set again
    // in every case and the early return comes afterwards.
    for (int i = 0; i < 3; ++i)
        m_pTextSize[i]->SetValue(i == index);
    if (wasDown)
        return;
    m_pTrace->core().m_nFontSize = kFontSizes[index];
    m_pTrace->Refresh(true);
}

// Null if no child has this id or if the child is another kind of control.
wxButton* CDlgCurveGraph::button(int id) const
{
    return dynamic_cast<wxButton*>(FindWindow(id));
}

// Sets the unit on the trace and the chart and marks the trace's data as changed before asking
// both to repaint.
void CDlgCurveGraph::setUnitSystem(int unit)
{
    m_pTrace->core().m_nUnit = unit;
    m_pTrace->core().markDataChanged();
    m_pChart->core().setUnit(unit);
    m_pTrace->Refresh(false);
    m_pChart->Refresh(false);
}

void CDlgCurveGraph::showDataLogSummary()
{
    if (!m_pSession)
        return;
    // Both lists are members because the trace is given their addresses. The flag passed is true
    // for distance unit 0.
    dataLogSummary(*m_pSession, getUnitSetting()->m_nDistanceUnit == 0, &m_summaryLabels, &m_summaryValues);
    m_pTrace->core().setGateLabels(&m_summaryLabels, &m_summaryValues);
}

// ---------------------------------------------------------------- page

void CDlgCurveGraph::preparePage()
{
    startVisibleAreaTimer();
    layoutPanes();
}

void CDlgCurveGraph::startVisibleAreaTimer()
{
    const bool ok =
        m_timerStarter ? m_timerStarter(UPDATE_VISIBLE_AREA_TIMER, 400) : m_areaTimer.StartOnce(400);
    // Failure is reported, since otherwise the trace's visible area would silently miss its
    // delayed update.
    if (!ok)
        wxMessageBox("Error: SetTimer UPDATE_VISIBLE_AREA_TIMER ... [fail]", "Lapmira", wxOK, this);
}

void CDlgCurveGraph::setTraceCenter(double lat, double lon)
{
    m_pTrace->core().setCenter(lat, lon);
}

void CDlgCurveGraph::setTraceRotation(int heading, bool repaint)
{
    CRacingTraceCore& core = m_pTrace->core();
    core.m_proj.setRotation(heading);
    core.m_dRotationDeg = heading;
    // A background image placed for the old heading no longer fits, so it is marked as not placed,
    // and the data is marked as changed.
    core.m_bImagePlaced = false;
    core.markDataChanged();
    m_pTrace->Refresh(false);
    if (repaint)
    {
        // Paints at once, so that updateVisibleArea works after a paint with the new rotation and
        // not before it.
        m_pTrace->Update();
        core.updateVisibleArea();
    }
}

// Fits the trace and the chart between the choosers and the scroll bar, or gives the whole area to
// the trace for a data log. It then renews their anchors, since the edges have moved.
void CDlgCurveGraph::layoutPanes()
{
    const wxRect chooser = m_pLapCombo[0]->GetRect();
    const wxRect scroll = m_pScroll->GetRect();
    // With no room between the choosers and the scroll bar, the sizes below would make no sense,
    // so the layout is left alone.
    if (scroll.y - bottom(chooser) - 2 <= 0)
        return;
    const wxSize panel = GetClientSize();
    wxWindow* others[] = {m_pChart,       m_pGForce,      m_pDiff,        m_pModeCombo,   m_pTabs,
                          m_pScroll,      m_pSwatch[0],   m_pSwatch[1],   m_pSwatch[2],   m_pLapCombo[0],
                          m_pLapCombo[1], m_pLapCombo[2], m_pTextSize[0], m_pTextSize[1], m_pTextSize[2],
                          m_pBtnSpeed,    m_pBtnStop,     m_pBtnPlay,     m_pBtnBack,     m_pBtnForward,
                          m_pGateCombo,   m_pBtnAxis,     m_pBtnSmooth};
    if (m_pSession && m_pSession->raceType == RACE_DATALOG)
    {
        for (wxWindow* w : others)
            w->Hide();
        const wxRect g = m_pGForce->GetRect();
        const wxRect t = m_pTrace->GetRect();
        // Hidden windows keep their rectangles, so the G-force pane's far corner still marks the
        // end of the area. The trace then follows the panel in full.
        m_pTrace->SetSize(t.x, chooser.y, right(g) - t.x, bottom(g) - chooser.y);
        setAnchor(m_pTrace, 0, 0, 100, 100);
        m_pTrace->Refresh();
        return;
    }
    const wxRect c = m_pChart->GetRect();
    // The chart keeps its height and is moved down to sit directly on the scroll bar; the trace
    // takes what remains, from 2 pixels below the choosers to 4 pixels above the chart.
    const int chartTop = scroll.y - c.height;
    const int r = right(scroll) - 1;
    m_pChart->SetSize(c.x, chartTop, r - c.x, c.height);
    const wxRect t = m_pTrace->GetRect();
    const int traceTop = bottom(chooser) + 2;
    m_pTrace->SetSize(t.x, traceTop, r - t.x, std::max(1, chartTop - 4 - traceTop));
    // The trace's share of the panel height in percent: 300 of 600 pixels gives 50. It is used for
    // the trace's bottom and the chart's top alike, which keeps the gap between them the same when
    // the panel grows.
    const int p = panel.y > 0 ? m_pTrace->GetRect().height * 100 / panel.y : 0;
    setAnchor(m_pTrace, 0, 0, 90, p);
    setAnchor(m_pChart, 0, p, 90, 100);
    m_pTrace->Refresh(false);
    m_pChart->Refresh(false);
    // Undoes the hiding done for a data log shown before.
    for (wxWindow* w : others)
        w->Show();
}

// ---------------------------------------------------------------- splitters

bool CDlgCurveGraph::overVerticalGap(const wxPoint& p) const
{
    // The near edge of the gap belongs to it and the far edge does not, since right() and bottom()
    // are one past the pane. Panes that touch leave no gap to grab.
    const wxRect t = m_pTrace->GetRect(), g = m_pGForce->GetRect();
    return p.x >= right(t) && p.x < g.x && p.y >= t.y && p.y < bottom(g);
}

bool CDlgCurveGraph::overHorizontalGap(const wxPoint& p) const
{
    const wxRect t = m_pTrace->GetRect(), c = m_pChart->GetRect();
    return p.y >= bottom(t) && p.y < c.y && p.x >= t.x && p.x < right(t);
}

// The panes would cover the feedback line, so those along the gap are hidden during a drag. Which
// ones is read from the drag flags, which therefore must still be set when the panes are shown
// again.
void CDlgCurveGraph::showDragPanes(bool show)
{
    if (m_bVDrag)
    {
        for (wxWindow* w :
             {(wxWindow*)m_pTrace, (wxWindow*)m_pChart, (wxWindow*)m_pScroll, (wxWindow*)m_pDiff,
              (wxWindow*)m_pModeCombo, (wxWindow*)m_pTabs, (wxWindow*)m_pGForce})
            w->Show(show);
    }
    else if (m_bHDrag)
    {
        m_pTrace->Show(show);
        m_pChart->Show(show);
    }
}

void CDlgCurveGraph::drawFeedbackLine()
{
    wxClientDC dc(this);
    wxDCOverlay overlay(m_overlay, &dc);
    // Takes away the line of the previous step before the new one is drawn.
    overlay.Clear();
    // Drawn once in NOT-XOR on the panel; the overlay takes it off again.
    dc.SetLogicalFunction(wxEQUIV);
    dc.SetPen(wxPen(wxColour(96, 96, 96), 2));
    const wxRect t = m_pTrace->GetRect();
    if (m_bVDrag)
    {
        const wxRect g = m_pGForce->GetRect();
        // The middle of the gap: a trace ending at 500 and a G-force pane starting at 506 put the
        // line at 503.
        const int x = (right(t) + g.x) / 2;
        dc.DrawLine(x, t.y, x, bottom(g));
    }
    else if (m_bHDrag)
    {
        const wxRect c = m_pChart->GetRect();
        const int y = (bottom(t) + c.y) / 2;
        dc.DrawLine(t.x, y, right(t), y);
    }
}

// vertical means an upright line that is moved sideways. Positions are kept in screen coordinates,
// and the flags come first because both the line and the hiding depend on them.
void CDlgCurveGraph::beginSplitterDrag(bool vertical, const wxPoint& screen)
{
    m_bVDrag = vertical;
    m_bHDrag = !vertical;
    m_nVLastX = screen.x;
    m_nHLastY = screen.y;
    m_nVMove = m_nHMove = 0;
    drawFeedbackLine();
    // With the capture, motion and the button's release still arrive here when the pointer leaves
    // the panel.
    if (!HasCapture())
        CaptureMouse();
    showDragPanes(false);
}

void CDlgCurveGraph::moveSplitter(const wxPoint& screen)
{
    const wxSize panel = GetClientSize();
    const wxRect t = m_pTrace->GetRect();
    if (m_bVDrag)
    {
        // The movement since the last accepted step, not since the start of the drag.
        m_nVMove = screen.x - m_nVLastX;
        if (m_nVMove == 0)
            return;
        const int move = m_nVMove;
        const wxRect g = m_pGForce->GetRect();
        const int newRight = right(t) + move;
        // The trace's right edge must not drop below two thirds of the span from the trace's left
        // to the G-force pane's right, nor come within 50 pixels of that right edge. With a span
        // from 0 to 900 it may lie between 600 and 850. A step beyond this is not applied and ends
        // the drag.
        if (newRight < 2 * (right(g) - t.x) / 3 || newRight > right(g) - 50)
        {
            endSplitterDrag();
            return;
        }
        m_nVLastX = screen.x;
        auto grow = [move](wxWindow* w) {
            const wxRect r = w->GetRect();
            w->SetSize(r.x, r.y, r.width + move, r.height);
        };
        // Moves the left edge; with shrink the width changes by the opposite amount, so the right
        // edge stays where it is. The DIFF box keeps its width and just moves along.
        auto shift = [move](wxWindow* w, bool shrink) {
            const wxRect r = w->GetRect();
            w->SetSize(r.x + move, r.y, shrink ? r.width - move : r.width, r.height);
        };
        grow(m_pTrace);
        grow(m_pChart);
        grow(m_pScroll);
        shift(m_pDiff, false);
        shift(m_pModeCombo, true);
        shift(m_pTabs, true);
        shift(m_pGForce, true);
        // The split is turned back into percentages, for example 675 of 900 pixels into 75, and
        // the anchors are set again from the new rectangles. The next resize of the panel then
        // keeps the dragged proportions. A panel without size uses the first layout's 90 and 70.
        const int x = panel.x > 0 ? m_pTrace->GetRect().width * 100 / panel.x : 90;
        const int y = panel.y > 0 ? m_pTrace->GetRect().height * 100 / panel.y : 70;
        setAnchor(m_pTrace, 0, 0, x, y);
        setAnchor(m_pChart, 0, y, x, 100);
        setAnchor(m_pScroll, 0, 100, x, 100);
        setAnchor(m_pDiff, x, 0, x, 0);
        setAnchor(m_pModeCombo, x, 0, 100, 0);
        setAnchor(m_pTabs, x, 0, 100, 80);
        setAnchor(m_pGForce, x, 80, 100, 100);
    }
    else if (m_bHDrag)
    {
        m_nHMove = screen.y - m_nHLastY;
        if (m_nHMove == 0)
            return;
        const int move = m_nHMove;
        const int newBottom = bottom(t) + move;
        // The trace keeps a height of at least 50 pixels, and its bottom stays at least 50 above
        // the scroll bar. As with the other splitter, a step beyond the limit ends the drag.
        if (newBottom < t.y + 50 || newBottom > m_pScroll->GetRect().y - 50)
        {
            endSplitterDrag();
            return;
        }
        m_nHLastY = screen.y;
        m_pTrace->SetSize(t.x, t.y, t.width, t.height + move);
        const wxRect c = m_pChart->GetRect();
        // The top moves and the height gives way by the same amount, so the chart's bottom stays
        // on the scroll bar.
        m_pChart->SetSize(c.x, c.y + move, c.width, c.height - move);
        const int x = panel.x > 0 ? m_pTrace->GetRect().width * 100 / panel.x : 90;
        const int y = panel.y > 0 ? m_pTrace->GetRect().height * 100 / panel.y : 70;
        setAnchor(m_pTrace, 0, 0, x, y);
        setAnchor(m_pChart, 0, y, x, 100);
    }
    drawFeedbackLine();
}

void CDlgCurveGraph::endSplitterDrag()
{
    // Reached from the button's release, a limit or a lost capture; a call with no drag running
    // does nothing.
    if (!m_bVDrag && !m_bHDrag)
        return;
    if (HasCapture())
        ReleaseMouse();
    // Remembered here because the flags are cleared before the final repaint needs to know.
    const bool vertical = m_bVDrag;
    {
        // The block ends the life of the overlay's drawing objects before m_overlay is reset, as
        // wxOverlay requires.
        wxClientDC dc(this);
        wxDCOverlay overlay(m_overlay, &dc);
        overlay.Clear();
    }
    m_overlay.Reset();
    // Has to come before the flags are cleared, or showDragPanes would not know which panes to
    // bring back.
    showDragPanes(true);
    m_bVDrag = m_bHDrag = false;
    m_nVMove = m_nHMove = 0;
    if (vertical)
        Refresh(false);
}

void CDlgCurveGraph::onMouse(wxMouseEvent& e)
{
    const wxPoint p = e.GetPosition();
    const wxPoint screen = ClientToScreen(p);
    // During a drag, motion and the left button's release are acted on, and other mouse events are
    // swallowed.
    if (m_bVDrag || m_bHDrag)
    {
        if (e.GetEventType() == wxEVT_MOTION)
            moveSplitter(screen);
        else if (e.GetEventType() == wxEVT_LEFT_UP)
            endSplitterDrag();
        return;
    }
    // Where the two gaps meet, the vertical one is preferred, so that a press starts exactly one
    // kind of drag.
    const bool v = overVerticalGap(p), h = !v && overHorizontalGap(p);
    if (v || h)
    {
        SetCursor(wxCursor(v ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS));
        if (e.GetEventType() == wxEVT_LEFT_DOWN)
            beginSplitterDrag(v, screen);
        return;
    }
    SetCursor(wxCursor(wxCURSOR_ARROW));
    e.Skip();
}

// wxWidgets expects a window that captures the mouse to handle this event. The capture is already
// gone here, so endSplitterDrag finds none to release and restores the panes.
void CDlgCurveGraph::onCaptureLost(wxMouseCaptureLostEvent&)
{
    endSplitterDrag();
}

// Bound on the trace itself, so the wheel zooms while that pane gets the event. Without Skip it is
// not passed on for scrolling.
void CDlgCurveGraph::onTraceWheel(wxMouseEvent& e)
{
    if (e.GetWheelRotation() > 0)
        m_pTrace->core().zoomIn();
    else
        m_pTrace->core().zoomOut();
}
