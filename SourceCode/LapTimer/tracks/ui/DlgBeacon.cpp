/*
 * Runs the page that shows a session's trace with its gates, and the tools to place gates, compare
 * sessions, shift the trace and export a roadbook. Notices arrive in onNotice; a new selection
 * resets the tools and runs refreshContent, which copies the current row to m_session, sets the
 * controls and loads the traces. Resizing and comparison changes end in loadComparisonTraces too,
 * where m_loadedIds and m_bReloadTraces decide whether traces are loaded again. m_session keeps
 * its old values when the selection goes, so test m_bHasSession first.
 */
#include "DlgBeacon.h"

#include "BeaconPagePictures.h"
#include "ChartPanelRules.h"
#include "DlgRoadbookCell.h"
#include "DlgSelTrackmap.h"
#include "LocalTrackDb.h"
#include "MyExtButton.h"
#include "PictureCheckBox.h"
#include "RacingTraceWnd.h"
#include "RegistrySetting.h"
#include "RoadbookExport.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "SessPackageFormat.h"
#include "StoreWriteFault.h"
#include "TrackDialogText.h"
#include "TrackImageLink.h"
#include "TrackMapDb.h"
#include "UnitSetting.h"
#include "WndRoadbookGrid.h"
#include "hxlNotifyRegistry.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace
{
// The four tool tables run in parallel: one index means the same tool in each. The gate tools must
// stay at 0 to 3 and Drag View at 4, because the enabling code addresses them by these positions.
const int kToolIds[5] = {CDlgBeacon::IDC_TOOL_START_FINISH, CDlgBeacon::IDC_TOOL_START,
                         CDlgBeacon::IDC_TOOL_FINISH, CDlgBeacon::IDC_TOOL_SPLIT,
                         CDlgBeacon::IDC_TOOL_DRAG_VIEW};
const int kToolValues[5] = {kToolStartFinish, kToolStart, kToolFinish, kToolSplit, kToolDragView};
const int kToolTexts[5] = {661, 662, 663, 664, 0};
const int kToolTips[5] = {893, 894, 895, 896, 897};
// The cell editor's container keeps this height below the trace.
const int kContainerHeight = 160;
const int kExportButtonHeight = 28;

// Gives the table position of a tool value; a value that is not in the table falls back to 4, Drag
// View.
int toolIndex(int tool)
{
    for (int i = 0; i < 5; ++i)
    {
        if (kToolValues[i] == tool)
            return i;
    }
    return 4;
}
} // namespace

CDlgBeacon::CDlgBeacon(wxWindow* parent, BeaconPageHost_S host)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "Beacon"),
      m_host(std::move(host))
{
    // Everything below reaches into the controls, so they have to exist first.
    buildControls();
    // The trace always shows the track picture and the reference beacons, never the brake or
    // G-force lines, and draws gates for editing.
    CRacingTraceCore& core = m_pTrace->core();
    core.setDisplayOptions(0, 0x0101);
    core.m_bEditBeacons = true;
    // Without a function from the host, the core keeps whatever it had.
    if (m_host.saveTrackGates)
        core.m_saveTrackBeacons = m_host.saveTrackGates;
    core.m_nameUserTrack = m_host.nameUserTrack;
    core.m_strUserTrackFolder = m_host.dataFolder;
    selectTool(kToolDragView);
    m_pShowComparison->SetValue(true);
    m_pAdjustTrace->SetValue(false);
    applyLanguage();
    // Subscribed last, so that a notice finds a page with its controls and tool already set.
    m_notices.subscribe([this](const CNotice& notice) { onNotice(notice); });
}

CDlgBeacon::~CDlgBeacon()
{
    // The handler captures this page, so it must not outlive it.
    m_notices.unsubscribe();
}

void CDlgBeacon::buildControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    m_pShowComparison = new CPictureCheckBox(this, IDC_SHOW_COMPARISON, true);
    m_pAdjustTrace = new CPictureCheckBox(this, IDC_ADJUST_TRACE, true);
    for (CPictureCheckBox* option : {m_pShowComparison, m_pAdjustTrace})
        option->setPictures(beaconPagePicture(850), beaconPagePicture(851));
    m_pRecoverTrace = new CMyExtButton(this, IDC_RECOVER_TRACE, wxString());
    m_pEditSession = new CMyExtButton(this, IDC_EDIT_SESSION, wxString());
    row1->Add(m_pShowComparison, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row1->Add(m_pAdjustTrace, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row1->Add(m_pRecoverTrace, 0, wxALIGN_CENTER_VERTICAL);
    row1->AddStretchSpacer();
    row1->Add(m_pEditSession, 0, wxALIGN_CENTER_VERTICAL);
    auto* row2 = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 5; ++i)
    {
        const bool dragView = kToolValues[i] == kToolDragView;
        m_pTools[i] = new CPictureCheckBox(this, kToolIds[i], !dragView);
        if (dragView)
            m_pTools[i]->setPictures(beaconPagePicture(723), beaconPagePicture(723));
        else
            m_pTools[i]->setPictures(beaconPagePicture(849), beaconPagePicture(853));
        row2->Add(m_pTools[i], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        // A copy per round, captured by value: the handler runs long after the loop has ended.
        const int tool = kToolValues[i];
        m_pTools[i]->Bind(wxEVT_TOGGLEBUTTON, [this, tool](wxCommandEvent&) { onTool(tool); });
    }
    m_pSetTrackImage = new CMyExtButton(this, IDC_SET_TRACK_IMAGE, wxString());
    row2->AddStretchSpacer();
    row2->Add(m_pSetTrackImage, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(row1, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    top->Add(row2, 0, wxEXPAND | wxALL, 4);

    // The area below the rows is laid out by hand: its parts move with the race type.
    m_pBody = new wxPanel(this, wxID_ANY);
    m_pBody->SetBackgroundColour(GetBackgroundColour());
    m_pTrace = new CRacingTraceWnd(m_pBody, getUnitSetting()->m_nDistanceUnit, IDC_TRACE);
    m_pGrid = new CWndRoadbookGrid(m_pBody, IDC_ROADBOOK_GRID);
    m_pContainer = new wxPanel(m_pBody, IDC_CELL_CONTAINER);
    m_pCell = new CDlgRoadbookCell(m_pContainer);
    auto* containerSizer = new wxBoxSizer(wxVERTICAL);
    containerSizer->Add(m_pCell, 1, wxEXPAND);
    m_pContainer->SetSizer(containerSizer);
    m_pExportRoadbook = new CMyExtButton(m_pBody, IDC_EXPORT_ROADBOOK, wxString());
    // The roadbook parts start hidden; loadComparisonTraces shows them for race type 6.
    m_pGrid->Hide();
    m_pContainer->Hide();
    m_pExportRoadbook->Hide();
    top->Add(m_pBody, 1, wxEXPAND);
    SetSizer(top);

    m_pShowComparison->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { onShowComparison(); });
    m_pAdjustTrace->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { onAdjustTrace(); });
    m_pRecoverTrace->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onRecoverTrace(); });
    m_pSetTrackImage->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onSetTrackImage(); });
    m_pEditSession->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_host.editSession)
            m_host.editSession();
    });
    m_pExportRoadbook->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onExportRoadbook(); });
    m_pBody->Bind(wxEVT_SIZE, &CDlgBeacon::onBodySize, this);
    // The wheel zooms the trace from anywhere on the page; other mouse input stays where it is.
    Bind(wxEVT_MOUSEWHEEL, &CDlgBeacon::onWheel, this);
    // wxWidgets does not hand mouse events up to the parent as it does command events, so the
    // handler is bound to these children as well.
    for (wxWindow* child : {static_cast<wxWindow*>(m_pBody), static_cast<wxWindow*>(m_pShowComparison),
                            static_cast<wxWindow*>(m_pAdjustTrace), static_cast<wxWindow*>(m_pSetTrackImage)})
        child->Bind(wxEVT_MOUSEWHEEL, &CDlgBeacon::onWheel, this);
    for (CPictureCheckBox* tool : m_pTools)
        tool->Bind(wxEVT_MOUSEWHEEL, &CDlgBeacon::onWheel, this);
}

void CDlgBeacon::applyLanguage()
{
    m_pShowComparison->setText(trackDialogText(665));
    m_pAdjustTrace->setText(trackDialogText(818));
    m_pRecoverTrace->setText(trackDialogText(989));
    m_pEditSession->setText(trackDialogText(1028));
    m_pSetTrackImage->setText(trackDialogText(1003));
    m_pExportRoadbook->setText(trackDialogText(852));
    for (int i = 0; i < 5; ++i)
    {
        // A text number of 0 means no caption, which is the case for Drag View; its tool tip still
        // gets set.
        m_pTools[i]->setText(kToolTexts[i] ? trackDialogText(kToolTexts[i]) : wxString());
        m_pTools[i]->SetToolTip(trackDialogText(kToolTips[i]));
    }
    CRacingTraceCore& core = m_pTrace->core();
    core.m_strOffsetNote = CString(trackDialogText(984).ToStdWstring());
    core.m_strHint = CString(trackDialogText(942).ToStdWstring());
    updateTraceTitle();
    // The summary labels are texts too, so they are built again along with the rest of the page.
    if (m_bHasSession && m_session.raceType == 5)
        showDataLogSummary();
    Layout();
}

// Copies the store's current row to out. Without a store or a current row it returns false and
// leaves out untouched.
bool CDlgBeacon::currentSession(SessList_S* out) const
{
    CSessListDb* store = CSessListDb::getInstance();
    const SessList_S* current = store ? store->getCurSession() : nullptr;
    if (!current)
        return false;
    *out = *current;
    return true;
}

// Makes the tool buttons act as one group: exactly one is pressed, and clicking the pressed one
// leaves it pressed because its value is set again here. The core learns the choice through
// m_nNewBeaconType.
void CDlgBeacon::selectTool(int tool)
{
    m_nTool = tool;
    const int chosen = toolIndex(tool);
    for (int i = 0; i < 5; ++i)
        m_pTools[i]->SetValue(i == chosen);
    CRacingTraceCore& core = m_pTrace->core();
    core.m_nNewBeaconType = tool;
    core.m_bEditBeacons = true;
    if (tool == kToolDragView)
    {
        // Going back to dragging also ends a press or mode that the previous tool had left in the
        // core.
        core.m_nMode = 0;
        core.m_bPressed = false;
        m_pTrace->Refresh(false);
    }
}

void CDlgBeacon::onTool(int tool)
{
    selectTool(tool);
}

// A session of race type 4 is shown in the unit stored with it; other sessions, and an empty page,
// follow the user's distance setting.
void CDlgBeacon::setTraceUnit()
{
    m_pTrace->core().m_nUnit =
        m_bHasSession && m_session.raceType == 4 ? m_session.unit : getUnitSetting()->m_nDistanceUnit;
}

void CDlgBeacon::applyControls(const BeaconPageControls_S& c)
{
    m_pShowComparison->Enable(c.showComparisonEnabled);
    m_pShowComparison->SetValue(c.showComparisonChecked);
    m_pAdjustTrace->Enable(c.adjustTraceEnabled);
    m_pRecoverTrace->Enable(c.recoverTraceEnabled);
    m_pRecoverTrace->Show(c.recoverTraceShown);
    m_pEditSession->Enable(c.editSessionEnabled);
    m_pSetTrackImage->Show(c.setTrackImageShown);
    m_pSetTrackImage->Enable(c.setTrackImageEnabled);
    m_pExportRoadbook->Enable(c.exportRoadbookEnabled);
    for (int i = 0; i < 4; ++i)
        m_pTools[i]->Enable(c.gateTools[i]);
    m_pTools[4]->Enable(c.dragViewEnabled);
    // Kept for later: updateTraceTitle and the hint read this flag, so the controls must be
    // applied before either of them.
    m_bOfficialTrack = c.officialTrack;
    // Shown or hidden buttons change the rows. If that resizes the body, onBodySize loads the
    // traces from within this call.
    Layout();
}

void CDlgBeacon::refreshContent()
{
    // With no current session the page stays as it is; clearing it is the work of
    // onSessionSelected.
    SessList_S session;
    if (!currentSession(&session))
        return;
    m_session = session;
    m_bHasSession = true;
    // Asked before anything lays the page out, so the layout's own pass reads the points once.
    m_bReloadTraces = true;

    BeaconPageFacts_S facts;
    facts.hasSession = true;
    facts.showComparisonChecked = m_pShowComparison->GetValue();
    if (m_host.gateLines)
        facts.gateLines = *m_host.gateLines;
    // Race types 0 to 3 look up track maps; for the others these two facts keep their defaults.
    const bool circuit = session.raceType >= 0 && session.raceType <= 3;
    if (circuit)
    {
        LocalTrack_S named;
        facts.namedTrackHasMap =
            CLocalTrackDb::getInstance().queryTrackByName(session.sName, &named) && named.mapId > 0;
        // Nearby maps are searched for user track names only, which spares the other sessions the
        // query.
        if (isUserTrackName(session.sName))
            facts.nearbyTrackMaps = !nearbyTrackMaps(session.id).empty();
    }
    const BeaconPageControls_S controls = beaconPageControls(session, facts);
    applyControls(controls);
    setTraceUnit();
    // If the layout has already loaded these sessions, the reload flag is down and the ids match,
    // so this call just sets the gates and positions again.
    loadComparisonTraces();
    CRacingTraceCore& core = m_pTrace->core();
    if (circuit)
        core.m_bImagePlaced = false;
    // The else branch takes away the summary that an earlier session of race type 5 may have left
    // on the trace.
    if (session.raceType == 5)
        showDataLogSummary();
    else
        core.setGateLabels(nullptr, nullptr);
    if (session.raceType == 6)
    {
        m_pGrid->loadRoadbook(&m_session);
        m_pCell->resetFields();
    }
    updateTraceTitle();
    core.m_bShowHint = m_bOfficialTrack;
    m_pTrace->Refresh(true);
    // Comes last and has the final word on the four gate tools: it overwrites the states that
    // applyControls gave them.
    updateBeaconToolAvailability();
}

// Works out from the race type and the present gates which gate tools can be used; a host without
// a gate list counts as having no gates. Split stays chosen across this call, while another gate
// tool gives way to Drag View.
void CDlgBeacon::updateBeaconToolAvailability()
{
    bool tools[4];
    gateToolAvailability(m_bHasSession, m_session.raceType,
                         m_host.gateLines ? *m_host.gateLines : std::vector<CString>(), tools);
    for (int i = 0; i < 4; ++i)
        m_pTools[i]->Enable(tools[i]);
    if (m_nTool != kToolSplit)
        selectTool(kToolDragView);
}

// Collects the names the title may need and leaves those that do not apply empty. The page must
// already know the session and whether its track is official.
void CDlgBeacon::updateTraceTitle()
{
    if (!m_bHasSession)
        return;
    CString condition, roadbookName, catalogueName;
    if (m_session.raceType == 4 && m_session.dragType == 0)
    {
        CSessAnaDb ana(m_session.id, 0);
        DragCondition_S first{};
        // Both the count and the query must give a row, otherwise the caption is made without a
        // condition.
        const bool have = ana.countConditions() > 0 && ana.queryConditions(&first, 1) > 0;
        condition = chartpanel::sessionConditionCaption(m_session, have ? &first : nullptr);
    }
    if (m_session.raceType == 6)
        roadbookName = getRoadbookName(m_session.sName);
    if (m_bOfficialTrack)
        catalogueName = CTrackMapDb::getInstance().getTrackDisplayName(
            m_session.mapId, static_cast<WORD>(CRegistrySetting::g_GetDisplayLanguage()));
    m_pTrace->core().m_strTitle =
        beaconTraceTitle(m_session, m_bOfficialTrack, condition, roadbookName, catalogueName);
    m_pTrace->Refresh(false);
}

void CDlgBeacon::showDataLogSummary()
{
    if (!m_bHasSession || m_session.raceType != 5)
        return;
    beaconDataLogSummary(m_session, getUnitSetting()->m_nDistanceUnit == CUnitSetting::DIST_METRIC,
                         &m_summaryLabels, &m_summaryValues);
    // The lists are members, so the addresses given to the core stay valid after this method
    // returns.
    m_pTrace->core().setGateLabels(&m_summaryLabels, &m_summaryValues);
}

// Places the parts of the body, then loads the session and those compared with it, unless the same
// ids are already loaded. It is cheap to call again, which is why resizing can use it.
void CDlgBeacon::loadComparisonTraces()
{
    const bool roadbook = m_bHasSession && m_session.raceType == 6;
    // Until the body has had its first usable size there is nothing to lay out, but the traces can
    // still be loaded.
    if (m_nClientW > 0 && m_nClientH > 0)
    {
        const BeaconPageLayout_S l =
            beaconPageLayout(roadbook, m_nClientW, m_nClientH, 0, 0, kContainerHeight);
        m_pTrace->SetSize(l.trace.x, l.trace.y, l.trace.width, l.trace.height);
        if (roadbook)
        {
            m_pGrid->SetSize(l.grid.x, l.grid.y, l.grid.width, l.grid.height);
            m_pContainer->SetSize(l.container.x, l.container.y, l.container.width, l.container.height);
            const wxSize button = m_pExportRoadbook->GetBestSize();
            // Sits in the lower right corner, 8 pixels from the side and 6 from the bottom. In a
            // body of 800 by 600 with a best width of 100 it goes to (692, 566).
            m_pExportRoadbook->SetSize(m_nClientW - button.x - 8, m_nClientH - kExportButtonHeight - 6,
                                       button.x, kExportButtonHeight);
        }
    }
    m_pGrid->Show(roadbook);
    m_pContainer->Show(roadbook);
    m_pExportRoadbook->Show(roadbook);

    CRacingTraceCore& core = m_pTrace->core();
    if (!m_bHasSession)
    {
        core.setBeaconArray(nullptr);
        core.setSessions(nullptr, 0);
        // Forgetting the ids makes the next session load even if it is the one shown before.
        m_loadedIds.clear();
        return;
    }
    // Set on every call with a session, ahead of the early return, so gates are handed over even
    // when the traces stay.
    core.setBeaconArray(m_host.gateLines);
    const std::vector<int> ids = beaconTraceSessionIds(m_session, m_pShowComparison->GetValue());
    // A resize or a repeated notice with unchanged ids ends here. A raised flag forces the load
    // for the same ids, as refreshContent needs when the row behind an id has changed.
    if (!m_bReloadTraces && ids == m_loadedIds)
        return;
    // The page's own copy takes the first place, so the loop starts at 1 and ids[0] is taken to be
    // this session.
    std::vector<SessList_S> rows{m_session};
    CSessListDb* store = CSessListDb::getInstance();
    for (size_t i = 1; i < ids.size() && store; ++i)
    {
        SessList_S row;
        store->querySessionById(ids[i], &row);
        // Guards against an id the store cannot find: with ids 7, 9 and 12 and no row for 9, the
        // core gets the rows 7 and 12.
        if (row.id == ids[i])
            rows.push_back(row);
    }
    core.setSessions(rows.data(), static_cast<int>(rows.size()));
    m_loadedIds = ids;
    m_bReloadTraces = false;
    ++m_nTraceLoads;
    m_pTrace->Refresh(false);
}

// Takes over the new size of the body and lays it out by hand. An empty size is ignored, so the
// last usable one stays in force.
void CDlgBeacon::onBodySize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize size = m_pBody->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    m_nClientW = size.x;
    m_nClientH = size.y;
    loadComparisonTraces();
}

void CDlgBeacon::onWheel(wxMouseEvent& event)
{
    if (event.GetWheelRotation() > 0)
        m_pTrace->core().zoomIn();
    else
        m_pTrace->core().zoomOut();
    m_pTrace->Refresh(false);
}

void CDlgBeacon::onShowComparison()
{
    loadComparisonTraces();
}

// Asks before trace shifting is switched on; switching it off needs no answer. On a refusal the
// option is unticked again so that it agrees with the core's flag.
void CDlgBeacon::onAdjustTrace()
{
    CRacingTraceCore& core = m_pTrace->core();
    if (m_pAdjustTrace->GetValue() &&
        wxMessageBox(trackDialogText(983), "Lapmira", wxOK | wxCANCEL | wxICON_INFORMATION, this) != wxOK)
    {
        m_pAdjustTrace->SetValue(false);
        core.m_bOffsetDrag = false;
        return;
    }
    core.m_bOffsetDrag = m_pAdjustTrace->GetValue();
}

// Sets the stored shift of the current session back to zero, saves it and has the host analyse the
// session again. This works on the list's own row, not on the page's copy, and does nothing when
// both offsets are already zero.
void CDlgBeacon::onRecoverTrace()
{
    CSessListDb* store = CSessListDb::getInstance();
    SessList_S* current = store ? store->getCurSession() : nullptr;
    if (!current || (current->diffLat == 0 && current->diffLon == 0))
        return;
    // Kept so that a failed save can put the row back.
    const double diffLat = current->diffLat;
    const double diffLon = current->diffLon;
    current->diffLat = 0;
    current->diffLon = 0;
    const int id = current->id;
    if (!store->updateSession(current))
    {
        // The record shows what the list holds; a re-analysis would time the unshifted trace
        // against a row that still names the shift.
        current->diffLat = diffLat;
        current->diffLon = diffLon;
        wxMessageBox(wxString(sessionListWriteFailureText(2812, store->lastWriteErrno()).str()), "Lapmira",
                     wxOK | wxICON_ERROR, this);
        return;
    }
    wxBusyCursor wait;
    if (m_host.reCalculateAndRefresh)
        m_host.reCalculateAndRefresh(id);
}

void CDlgBeacon::onSetTrackImage()
{
    // Asks the store for the current row instead of using m_session, and stops without a message
    // when there is no session or no map nearby.
    SessList_S session;
    if (!currentSession(&session))
        return;
    const std::vector<TrackMap_S> maps = nearbyTrackMaps(session.id);
    if (maps.empty())
        return;
    CDlgSelTrackmap chooser(maps, m_host.dataFolder, this);
    if (chooser.ShowModal() != wxID_OK)
        return;
    // The page's notice id goes along; onNotice drops notices that carry it as sender.
    applyTrackImageChoice(session, maps, chooser.chosenMapId(), m_notices.id());
}

void CDlgBeacon::onExportRoadbook()
{
    if (!m_bHasSession || m_session.raceType != 6)
        return;
    // The export asks for its target through this function, which opens the file choice over this
    // page with the proposed path.
    exportRoadbookHtml(&m_session, [this](const CString& proposed, CString& path) {
        return chooseRoadbookHtmlPath(this, proposed, path);
    });
}

// Starts the page afresh for a new selection, or empties and disables it when nothing is selected.
void CDlgBeacon::onSessionSelected()
{
    SessList_S session;
    if (!currentSession(&session))
    {
        m_bHasSession = false;
        m_pTrace->core().m_strTitle = L"";
        for (CPictureCheckBox* tool : m_pTools)
            tool->Enable(false);
        m_pShowComparison->Enable(false);
        m_pAdjustTrace->Enable(false);
        m_pRecoverTrace->Enable(false);
        m_pEditSession->Enable(false);
        m_pSetTrackImage->Enable(false);
        m_pExportRoadbook->Enable(false);
        // With m_bHasSession now false, this takes the branch that clears gates and traces from
        // the core and hides the roadbook parts.
        loadComparisonTraces();
        return;
    }
    m_pAdjustTrace->SetValue(false);
    m_pTrace->core().m_bOffsetDrag = false;
    // Needed although refreshContent resets tools as well: Split would survive there and carry
    // over to the new session.
    selectTool(kToolDragView);
    refreshContent();
}

void CDlgBeacon::onNotice(const CNotice& notice)
{
    // The page's own messages are ignored, so it does not react to its own changes.
    if (notice.sender() == m_notices.id())
        return;
    switch (notice.code())
    {
    case NOTIFY_SESSION_SELECTED:
        onSessionSelected();
        break;
    case NOTIFY_LANGUAGE_CHANGED:
        applyLanguage();
        if (m_bHasSession && m_session.raceType == 6)
            m_pGrid->loadRoadbook(&m_session);
        break;
    case NOTIFY_OPTIONS_APPLIED:
        // The options can change the distance unit, so whatever shows distances is rebuilt: the
        // trace, the summary and the roadbook grid.
        setTraceUnit();
        if (m_bHasSession && m_session.raceType == 5)
            showDataLogSummary();
        if (m_bHasSession && m_session.raceType == 6)
        {
            m_pGrid->loadRoadbook(&m_session);
            m_pCell->resetFields();
        }
        m_pTrace->Refresh(false);
        break;
    case NOTIFY_SESSION_LIST_CHANGED:
        if (m_bHasSession && m_session.raceType == 6)
            updateTraceTitle();
        break;
    case NOTIFY_USER_TRACKS_CHANGED:
        refreshContent();
        break;
    case NOTIFY_COMPARE_SESSIONS_CHOSEN:
        // The row is copied again first, because the ids to compare are worked out from m_session.
        if (m_bHasSession)
            currentSession(&m_session);
        onShowComparison();
        break;
    default:
        break;
    }
}

// For gates changed outside the page: hands the list over again and rechecks the tools, without
// loading the traces anew.
void CDlgBeacon::reloadTrackGates()
{
    if (!m_bHasSession)
        return;
    m_pTrace->core().setBeaconArray(m_host.gateLines);
    updateBeaconToolAvailability();
    m_pTrace->Refresh(false);
}

void CDlgBeacon::preparePage()
{
    m_pTrace->core().updateVisibleArea();
    loadComparisonTraces();
}

// Turns the trace to a heading in degrees. The projection and the core's own angle are set
// together so that they agree. With repaint set, Update paints at once, and the visible area is
// worked out after that painting.
void CDlgBeacon::setTraceRotation(int heading, bool repaint)
{
    CRacingTraceCore& core = m_pTrace->core();
    core.m_proj.setRotation(heading);
    core.m_dRotationDeg = heading;
    core.m_bImagePlaced = false;
    m_pTrace->Refresh(false);
    if (repaint)
    {
        m_pTrace->Update();
        core.updateVisibleArea();
    }
}

// Moves the centre without asking for a repaint here.
void CDlgBeacon::setTraceCenter(double lat, double lon)
{
    m_pTrace->core().setCenter(lat, lon);
}
