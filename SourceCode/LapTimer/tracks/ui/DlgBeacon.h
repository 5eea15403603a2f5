#pragma once
// The lap main page's "Beacon" page: the current session's trace on the map with its track's
// gates (and up to two comparison traces), the gate tools that decide what a drag on the trace
// places, Adjust Trace / Recover Trace for the trace's offset against the map, Set track image,
// Edit Session, and for roadbook sessions the roadbook grid, its cell editor and the export.
// The gates themselves are placed and stored by the trace window and the frame; the page picks
// the tool and shows the result.

#include "BeaconPageRules.h"
#include "LapPage.h"
#include "NoticeSubscription.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <wx/panel.h>

#include <functional>
#include <vector>

class CDlgRoadbookCell;
class CMyExtButton;
class CPictureCheckBox;
class CRacingTraceWnd;
class CWndRoadbookGrid;

// What the page asks of the main frame.
struct BeaconPageHost_S
{
    std::vector<CString>* gateLines = nullptr; // the current track's gate lines
    // Saves the edited list whole into the gate file of the session's track (reorder: driving
    // order first, written back into the list); false (errno set when a write failed) when the
    // file was not replaced; the trace's own save when not set.
    std::function<bool(const SessList_S* session, bool reorder, std::vector<CString>* lines)> saveTrackGates;
    std::function<void(int sessId)> reCalculateAndRefresh;
    std::function<void()> editSession; // the frame's "Edit Session"
    // Names the new user track of a session without one when gates are saved on it; false on
    // Cancel; empty counts as a Cancel.
    std::function<bool(CString* name, const CString& dataFolder)> nameUserTrack;
    CString dataFolder;
};

class CDlgBeacon : public wxPanel, public lapPage_V
{
public:
    enum
    {
        IDC_SHOW_COMPARISON = 1455,
        IDC_ADJUST_TRACE = 1590,
        IDC_RECOVER_TRACE = 1265,
        IDC_EDIT_SESSION = 1593,
        IDC_SET_TRACK_IMAGE = 1558,
        IDC_TOOL_START_FINISH = 1320,
        IDC_TOOL_START = 1446,
        IDC_TOOL_FINISH = 1447,
        IDC_TOOL_SPLIT = 1448,
        IDC_TOOL_DRAG_VIEW = 1483,
        IDC_TRACE = 1429,
        IDC_ROADBOOK_GRID = 1418,
        IDC_CELL_CONTAINER = 1603,
        IDC_EXPORT_ROADBOOK = 1444,
    };

    CDlgBeacon(wxWindow* parent, BeaconPageHost_S host);
    ~CDlgBeacon() override;

    // Reloads the whole page for the store's current session.
    void refreshContent();
    // Lays the page out for the session's race type and gives the trace its gates and sessions
    // (their points are read again only when the sessions drawn change or a refresh asked).
    void loadComparisonTraces();
    void applyLanguage();

    // lapPage_V
    void preparePage() override;
    void setTraceRotation(int heading, bool repaint) override;
    void setTraceCenter(double lat, double lon) override;
    void reloadCurrentSession() override { refreshContent(); }
    void reloadTrackGates() override;

    CRacingTraceWnd* trace() const { return m_pTrace; }
    CWndRoadbookGrid* roadbookGrid() const { return m_pGrid; }
    CDlgRoadbookCell* cellEditor() const { return m_pCell; }
    wxWindow* cellContainer() const { return m_pContainer; }
    wxWindow* body() const { return m_pBody; }
    // How often the trace was handed its sessions (each time their points are read).
    int traceLoads() const { return m_nTraceLoads; }
    int selectedTool() const { return m_nTool; }

private:
    void buildControls();
    void selectTool(int tool);
    void onTool(int tool);
    void onShowComparison();
    void onAdjustTrace();
    void onRecoverTrace();
    void onSetTrackImage();
    void onExportRoadbook();
    void onBodySize(wxSizeEvent& event);
    void onWheel(wxMouseEvent& event);
    void onNotice(const CNotice& notice);
    void onSessionSelected();
    void applyControls(const BeaconPageControls_S& controls);
    void updateBeaconToolAvailability();
    void updateTraceTitle();
    void showDataLogSummary();
    void setTraceUnit();
    bool currentSession(SessList_S* out) const;

    BeaconPageHost_S m_host;
    bool m_bHasSession = false;
    SessList_S m_session;
    bool m_bOfficialTrack = false;
    int m_nTool = kToolDragView;
    int m_nClientW = 0;
    int m_nClientH = 0;
    std::vector<int> m_loadedIds;
    bool m_bReloadTraces = true;
    int m_nTraceLoads = 0;
    std::vector<CString> m_summaryLabels;
    std::vector<CString> m_summaryValues;

    CPictureCheckBox* m_pShowComparison = nullptr;
    CPictureCheckBox* m_pAdjustTrace = nullptr;
    CMyExtButton* m_pRecoverTrace = nullptr;
    CMyExtButton* m_pEditSession = nullptr;
    CMyExtButton* m_pSetTrackImage = nullptr;
    CMyExtButton* m_pExportRoadbook = nullptr;
    CPictureCheckBox* m_pTools[5] = {};
    wxPanel* m_pBody = nullptr;
    CRacingTraceWnd* m_pTrace = nullptr;
    CWndRoadbookGrid* m_pGrid = nullptr;
    wxPanel* m_pContainer = nullptr;
    CDlgRoadbookCell* m_pCell = nullptr;
    CNoticeSubscription m_notices;
};
