/*
 * Builds the main window's content, a splitter with the session tree on the left and a book of
 * pages on the right, from factories looked up by slot number. The factories connect their panels
 * to the main frame through adapters or callbacks. Once createPages has run, calls reach the
 * panels through lapPage_V, found by dynamic_cast, and a panel that is absent or lacks that
 * interface is passed over. Notices are reduced to a PageNotice_S and handed to the frame's timer
 * notices together with this object.
 */
#include "LapMainPage.h"

#include "BrowserFrame.h"
#include "DlgBeacon.h"
#include "DlgCurveGraph.h"
#include "DlgLapTimerControl.h"
#include "DlgRecordList.h"
#include "DlgStatusBar.h"
#include "DlgUserNameSetting.h"
#include "DragAnalysisPage.h"
#include "DragAnalysisWeb.h"
#include "LapAnalysisTextExport.h"
#include "LapAnalysisWorkAreaDlg.h"
#include "LapInfoPage.h"
#include "LapInfoWeb.h"
#include "MainFrame.h"
#include "SessionReanalysis.h"
#include "TrackAssignment.h"
#include "hxlNotifyRegistry.h"

#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <iterator>

namespace
{
const int kTreeColumnWidth = 260;
const int kMinColumnWidth = 10;

wxWindow* createPlaceholder(wxWindow* parent, CMainFrame&, const LapPanelFactory_S& entry)
{
    return new CPlaceholderPanel(parent, entry);
}

// The session browser's panels, each with its own view of the frame (deleted with the panel).
template <class Panel>
wxWindow* createBrowserPanel(wxWindow* parent, CMainFrame& frame, const LapPanelFactory_S& entry)
{
    // The adapter exists before the panel because the panel's constructor takes it by reference.
    // SetClientObject then gives ownership to the panel, whose wxEvtHandler base deletes it, so
    // the reference stays good while the panel's own destructor runs.
    auto* adapter = new CBrowserFrame(frame);
    auto* panel = new Panel(parent, *adapter, entry.name);
    panel->SetClientObject(adapter);
    // A default wxColour() in the table is not Ok, so such a panel keeps its own background.
    if (entry.colour.IsOk())
        panel->SetBackgroundColour(entry.colour);
    return panel;
}

// The main frame as the chart panel sees it (deleted with the panel).
class CChartPanelFrame : public chartPanelFrame_V, public wxClientData
{
public:
    explicit CChartPanelFrame(CMainFrame& frame) : m_frame(frame) {}
    // The chart panel receives the address of the list the frame returns by reference, not a copy,
    // so edits made through the pointer change that list.
    std::vector<CString>* trackBeaconLines() override { return &m_frame.trackBeaconLinesToEdit(); }
    void collectSplits(const Beacon_S* gates, int gateCount, int sessId, const WayPoint_S* points,
                       int pointCount, std::vector<SplitRecord_S>* out) override
    {
        m_frame.sessionReanalysis().collectSplits(gates, gateCount, sessId, points, pointCount, out);
    }

private:
    CMainFrame& m_frame;
};

wxWindow* createChartPanel(wxWindow* parent, CMainFrame& frame, const LapPanelFactory_S& entry)
{
    auto* adapter = new CChartPanelFrame(frame);
    auto* panel = new CDlgCurveGraph(parent, *adapter);
    panel->SetClientObject(adapter);
    panel->SetName(entry.name);
    if (entry.colour.IsOk())
        panel->SetBackgroundColour(entry.colour);
    return panel;
}

// The analysis work area as a page of the lap main page.
class CAnalysisPage : public CLapAnalysisWorkAreaDlg, public lapPage_V
{
public:
    using CLapAnalysisWorkAreaDlg::CLapAnalysisWorkAreaDlg;

    // Shown by 307: rebuilt and painted before the user sees the old report.
    void preparePage() override
    {
        refreshAnalysis(true);
        Refresh();
        Update();
    }
    void reloadCurrentSession() override { refreshAnalysis(true); }
    void reloadForNewTrack() override { setReferenceLap(0, 0); }
};

wxWindow* createAnalysisPanel(wxWindow* parent, CMainFrame& frame, const LapPanelFactory_S& entry)
{
    auto* panel = new CAnalysisPage(parent);
    panel->SetName(entry.name);
    if (entry.colour.IsOk())
        panel->SetBackgroundColour(entry.colour);
    // This callback and the next hold the frame by reference, so the frame must outlive the panel.
    // They fetch the frame's helper objects anew on each call.
    panel->rebuildCompareInfos = [&frame](const SessList_S& session) {
        frame.sessionReanalysis().rebuildCompareInfos(&session);
    };
    panel->finishReanalysis = [&frame] { frame.timerNotices().finishSessionBatchCalc(); };
    // The error text is handed over only when nothing was written and the caller passed a string
    // for it; otherwise that string is left untouched.
    panel->exportLapAnalysisText = [](const CLapAnalysisData& model, const CString& path, CString* why) {
        const ExportResult_S result = exportLapAnalysisText(model, path);
        if (!result.written() && why)
            *why = result.error;
        return result.written();
    };
    // A go-to-map link in a report shows the chart page; the top row's toggles follow it.
    CLapMainPage& lapMain = frame.lapMainPage();
    // The status panel is looked up when a link is followed, not when this page is built, so the
    // two may be created in either order.
    auto selectMapButton = [&lapMain] {
        if (lapPage_V* status = lapMain.statusPanel())
            status->selectMapButton();
    };
    panel->setSelectMapButton(selectMapButton);
    return panel;
}

// The frame's device commands as the device panel sees them (deleted with the panel).
class CDevicePanelHost : public devicePanelHost_V, public wxClientData
{
public:
    explicit CDevicePanelHost(CMainFrame& frame) : m_frame(frame) {}
    void readLog() override { m_frame.OnReadDeviceData(); }
    void clearLog() override { m_frame.OnClearDeviceData(); }
    void resetDevice() override { m_frame.OnReset2700mZ(); }
    void deviceRenamed(const CString& name) override
    {
        // Kept by the frame too: a later announcement of the device names it again.
        m_frame.deviceImport().setDeviceName(name);
        // The tree slot can be empty or hold a replacement of another class; the cast then gives
        // null and only the frame keeps the new name.
        if (auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_frame.lapMainPage().treePanel()))
            tree->setDeviceName(name);
    }

private:
    CMainFrame& m_frame;
};

wxWindow* createDevicePanel(wxWindow* parent, CMainFrame& frame, const LapPanelFactory_S& entry)
{
    auto* host = new CDevicePanelHost(frame);
    auto* panel = new CDlgUserNameSetting(parent, host, entry.name);
    panel->SetClientObject(host);
    return panel;
}

// The beacon editor over this frame's gate lines, re-analysis and Edit Session.
wxWindow* createBeaconPage(wxWindow* parent, CMainFrame& frame, const LapPanelFactory_S& entry)
{
    // No adapter is allocated here: the host is a plain struct moved into the page. Its callbacks
    // capture the frame by reference and gateLines points at the frame's list, so both must remain
    // valid as long as the page uses them.
    BeaconPageHost_S host;
    host.gateLines = &frame.trackBeaconLinesToEdit();
    host.saveTrackGates = [&frame](const SessList_S* session, bool reorder, std::vector<CString>* lines) {
        return frame.saveTrackGates(session, reorder, lines);
    };
    host.reCalculateAndRefresh = [&frame](int sessId) { frame.reCalculateAndRefresh(sessId); };
    host.editSession = [&frame] { frame.OnEditSession(); };
    host.nameUserTrack = [&frame](CString* name, const CString& dataFolder) {
        // The naming service is optional. When it is not set, the result is false, the same as
        // when the service itself returns false.
        const auto& nameUserTrack = frame.trackServices().nameUserTrack;
        return nameUserTrack && nameUserTrack(name, dataFolder);
    };
    host.dataFolder = frame.dataFolder();
    auto* page = new CDlgBeacon(parent, std::move(host));
    page->SetName(entry.name);
    if (entry.colour.IsOk())
        page->SetBackgroundColour(entry.colour);
    return page;
}

// The panels of the lap main page. A panel's own work replaces its placeholder factory here.
const LapPanelFactory_S kPanels[] = {
    {kSlotStatusPanel, "LapMainControlWindow", wxColour(), createBrowserPanel<CDlgStatusBar>},
    {kSlotTreePanel, "ControlWindow", wxColour(0, 0, 0), createBrowserPanel<CDlgLapTimerControl>},
    {kPageRecordList, "Record Table", wxColour(217, 222, 231), createBrowserPanel<CDlgRecordList>},
    {kPageDevice, "User Setting", wxColour(255, 255, 255), createDevicePanel},
    {kPageCharts, "CurveGraph", wxColour(), createChartPanel},
    {kPageAnalysis, "Analysis", wxColour(28, 28, 28), createAnalysisPanel},
    {kPageBeacon, "Beacon", wxColour(28, 28, 28), createBeaconPage},
};
} // namespace

// Gives the built-in rows only; replacements made with overrideLapPanel show up through
// findLapPanel.
const LapPanelFactory_S* lapMainPanelTable(size_t& count)
{
    count = std::size(kPanels);
    return kPanels;
}

namespace
{
// A test's replacements, by slot (-2 .. kPageCount - 1).
LapPanelFactory_S g_overrides[kPageCount + 2];
// Slots start at -2, so the index is slot + 2: slot -2 uses entry 0 and page 0 uses entry 2. This
// flag decides whether a replacement is in force, as an entry of g_overrides may hold an old one.
bool g_overridden[kPageCount + 2];
} // namespace

// A replacement wins over the built-in row. The range test comes first because the slot indexes
// the arrays; a slot outside the range falls through to the search and gives null when no row has
// it.
const LapPanelFactory_S* findLapPanel(int slot)
{
    if (slot >= kSlotStatusPanel && slot < kPageCount && g_overridden[slot + 2])
        return &g_overrides[slot + 2];
    for (const LapPanelFactory_S& p : kPanels)
    {
        if (p.slot == slot)
            return &p;
    }
    return nullptr;
}

// Replaces the factory of one slot but keeps the name and colour of its built-in row. A null
// create restores the built-in factory. Only panels created afterwards are affected.
void overrideLapPanel(int slot, wxWindow* (*create)(wxWindow*, CMainFrame&, const LapPanelFactory_S&))
{
    if (slot < kSlotStatusPanel || slot >= kPageCount)
        return;
    // Cleared before the lookup below, so findLapPanel returns the built-in row and not an earlier
    // replacement. The result is dereferenced without a test, so each slot in the accepted range
    // needs a row in kPanels.
    g_overridden[slot + 2] = false;
    if (!create)
        return;
    const LapPanelFactory_S* table = findLapPanel(slot);
    g_overrides[slot + 2] = *table;
    g_overrides[slot + 2].create = create;
    g_overridden[slot + 2] = true;
}

wxWindow* createPlaceholderPanel(wxWindow* parent, CMainFrame& frame, const LapPanelFactory_S& entry)
{
    return createPlaceholder(parent, frame, entry);
}

CPlaceholderPanel::CPlaceholderPanel(wxWindow* parent, const LapPanelFactory_S& entry)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, entry.name)
{
    if (entry.colour.IsOk())
        SetBackgroundColour(entry.colour);
    auto* text = new wxStaticText(this, wxID_ANY, entry.name);
    // Dark backgrounds get white text: (28, 28, 28) has a luminance of about 0.11, well under 0.5.
    if (entry.colour.IsOk() && entry.colour.GetLuminance() < 0.5)
        text->SetForegroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(text, 0, wxALIGN_CENTER);
    sizer->AddStretchSpacer();
    SetSizer(sizer);
}

// The heading is stored and the call counted even when no repaint is asked for, so the two
// counters can differ.
void CPlaceholderPanel::setTraceRotation(int heading, bool repaint)
{
    ++m_nRotationCalls;
    m_nHeading = heading;
    if (repaint)
    {
        ++m_nRepaints;
        Refresh();
    }
}

void CPlaceholderPanel::setTraceCenter(double lat, double lon)
{
    ++m_nCenterCalls;
    m_dCenterLat = lat;
    m_dCenterLon = lon;
}

// Notices can arrive from here on, before createPages has made any page; the lookups then give
// null and the calls do nothing.
CLapMainPage::CLapMainPage(CMainFrame& frame) : m_frame(frame)
{
    m_notices.subscribe([this](const CNotice& notice) { onNotice(notice); });
}

CLapMainPage::~CLapMainPage()
{
    // The subscription's callback holds this object, so it ends before anything else is torn down.
    // The frame's pointer, set in createPages, is cleared next.
    m_notices.unsubscribe();
    m_frame.setTrackViews(nullptr);
}

// Stops with false at the first factory that returns null. The frame is then not given this object
// as its track views, and the tree makes no first selection.
bool CLapMainPage::createPages(wxWindow* parent)
{
    m_pSplitter = new wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxSP_LIVE_UPDATE | wxSP_3DSASH | wxCLIP_CHILDREN);
    // A minimum above zero also keeps the user from dragging the sash to the edge and so closing
    // one side.
    m_pSplitter->SetMinimumPaneSize(kMinColumnWidth);
    // The tree keeps its width; the pages take what the window gains or loses.
    m_pSplitter->SetSashGravity(0.0);
    if (parent->GetSizer())
        parent->GetSizer()->Add(m_pSplitter, 1, wxEXPAND);

    const LapPanelFactory_S* tree = findLapPanel(kSlotTreePanel);
    m_pTreePanel = tree->create(m_pSplitter, m_frame, *tree);
    if (!m_pTreePanel)
        return false;
    m_pRightBook = new wxSimplebook(m_pSplitter, wxID_ANY);
    m_pSplitter->SplitVertically(m_pTreePanel, m_pRightBook, kTreeColumnWidth);

    for (int i = 0; i < kPageCount; ++i)
    {
        const LapPanelFactory_S* entry = findLapPanel(i);
        wxWindow* w = entry->create(m_pRightBook, m_frame, *entry);
        if (!w)
            return false;
        m_pages[i] = w;
        // Pages are added in index order, so a position in the book equals the page number;
        // shownPage and selectPage rely on that. Page 0 is the one shown first.
        m_pRightBook->AddPage(w, entry->name, i == 0);
    }
    m_frame.setTrackViews(this);
    // The session tree's first selection, now that every page can follow it.
    if (lapPage_V* tree = pageBehaviour(kSlotTreePanel))
        tree->selectInitialGroup();
    return true;
}

wxWindow* CLapMainPage::page(int index) const
{
    return index >= 0 && index < kPageCount ? m_pages[index] : nullptr;
}

// Gives -1 before the book exists.
int CLapMainPage::shownPage() const
{
    return m_pRightBook ? m_pRightBook->GetSelection() : -1;
}

// createPages does not make this panel, so it is searched for by window name below the frame on
// each call. The panel's window name must therefore stay equal to the name in its table row.
lapPage_V* CLapMainPage::statusPanel() const
{
    const LapPanelFactory_S* entry = findLapPanel(kSlotStatusPanel);
    wxWindow* w = entry ? wxWindow::FindWindowByName(entry->name, &m_frame) : nullptr;
    return dynamic_cast<lapPage_V*>(w);
}

// The tree is kept outside m_pages, hence its own case. Any other owner outside the page range,
// the status slot among them, gives null.
lapPage_V* CLapMainPage::pageBehaviour(int owner) const
{
    wxWindow* w = owner == kSlotTreePanel ? m_pTreePanel : page(owner);
    return dynamic_cast<lapPage_V*>(w);
}

// Takes the left and right arrow keys, and only while the chart page is replaying; Right passes
// true to replayStep and Left false. A false result means the key was not used.
bool CLapMainPage::stepReplayByKey(int keyCode)
{
    if (keyCode != WXK_LEFT && keyCode != WXK_RIGHT)
        return false;
    lapPage_V* charts = pageBehaviour(kPageCharts);
    if (!charts || !charts->isReplayRunning())
        return false;
    charts->replayStep(keyCode == WXK_RIGHT);
    return true;
}

void CLapMainPage::reloadRecordList()
{
    if (lapPage_V* p = pageBehaviour(kPageRecordList))
        p->reloadRecords();
}

// The record list comes first and has its own reload call. The tree is the last to reload.
void CLapMainPage::reloadAllPages()
{
    reloadRecordList();
    for (int owner : {int(kPageAnalysis), int(kPageCharts), int(kPageBeacon), int(kSlotTreePanel)})
    {
        if (lapPage_V* p = pageBehaviour(owner))
            p->reloadCurrentSession();
    }
}

void CLapMainPage::reloadSessionViews()
{
    // CallAfter puts the reload off until the current event handler has returned. The callback
    // holds this object, which must still exist when the event loop gets to it.
    m_frame.CallAfter([this] {
        for (int owner : {int(kPageAnalysis), int(kPageCharts), int(kPageBeacon), int(kSlotTreePanel)})
        {
            if (lapPage_V* p = pageBehaviour(owner))
                p->reloadForNewTrack();
        }
    });
}

void CLapMainPage::reloadBeaconViews()
{
    // Deferred in the same way as reloadSessionViews, but limited to the beacon page and the tree.
    m_frame.CallAfter([this] {
        for (int owner : {int(kPageBeacon), int(kSlotTreePanel)})
        {
            if (lapPage_V* p = pageBehaviour(owner))
                p->reloadCurrentSession();
        }
    });
}

// Runs at once, unlike the two deferred reloads above, so the panels have been told of the gates
// by the time it returns.
void CLapMainPage::reloadTrackGates()
{
    for (int owner : {int(kPageCharts), int(kPageBeacon), int(kSlotTreePanel)})
    {
        if (lapPage_V* p = pageBehaviour(owner))
            p->reloadTrackGates();
    }
}

void CLapMainPage::stopChartReplay()
{
    if (lapPage_V* charts = pageBehaviour(kPageCharts))
        charts->stopReplay();
}

void CLapMainPage::selectPage(int index)
{
    // ChangeSelection sends no page-change events, which SetSelection would. An index without a
    // page is ignored.
    if (m_pRightBook && page(index))
        m_pRightBook->ChangeSelection(index);
}

void CLapMainPage::saveRecordListLayout()
{
    if (lapPage_V* p = pageBehaviour(kPageRecordList))
        p->saveGridLayout();
}

// Does not show the page, so a caller can have it rebuilt first and call selectPage afterwards.
void CLapMainPage::preparePage(int index)
{
    if (lapPage_V* p = pageBehaviour(index))
        p->preparePage();
}

void CLapMainPage::setTraceRotation(int owner, int heading, bool repaint)
{
    if (lapPage_V* p = pageBehaviour(owner))
        p->setTraceRotation(heading, repaint);
}

void CLapMainPage::setTraceCenter(int owner, double lat, double lon)
{
    if (lapPage_V* p = pageBehaviour(owner))
        p->setTraceCenter(lat, lon);
}

// Copies what each notice carries into one flat PageNotice_S. Tree selections, rotations and
// pointer moves without their data are dropped, while the go-to-map and show-page notices are
// still passed on with hasPage false and page 0. Other codes are ignored.
void CLapMainPage::onNotice(const CNotice& notice)
{
    PageNotice_S page;
    page.code = notice.code();
    switch (notice.code())
    {
    case NOTIFY_TREE_NODE_SELECTED:
        if (!notice.treeSelection())
            return;
        page.hasPage = true;
        // The kind of the selected tree node is used directly as the page number.
        page.page = notice.treeSelection()->kind;
        break;
    case NOTIFY_GOTO_MAP:
        page.hasPage = notice.goToMap() != nullptr;
        page.page = page.hasPage ? notice.goToMap()->page : 0;
        break;
    case NOTIFY_SHOW_PAGE:
        page.hasPage = notice.pageChoice() != nullptr;
        page.page = page.hasPage ? notice.pageChoice()->page : 0;
        break;
    case NOTIFY_TRACK_ROTATION_CHANGED:
        if (!notice.trackRotation())
            return;
        page.heading = notice.trackRotation()->heading;
        page.fromUser = notice.trackRotation()->fromUser;
        break;
    case NOTIFY_MAP_POINTER_MOVED:
        if (!notice.tracePosition())
            return;
        page.lat = notice.tracePosition()->lat;
        page.lon = notice.tracePosition()->lon;
        break;
    default:
        return;
    }
    // This object goes along as the target, so the timer notices can act on the pages through it.
    m_frame.timerNotices().applyPageNotice(page, *this);
}
