#pragma once
// The chart panel, the lap main page's "CurveGraph" page: the map trace, the curve chart, the
// G-force plot and the SPLIT and SECTOR tables of up to three chosen laps of the current
// session and its two comparison sessions, with the lap, gate and analysis-mode choosers, the
// replay buttons (the replay itself is views/ChartReplay) and two splitters between the panes.
// What it decides without a window is in views/ChartPanelRules; what it needs of the main frame
// comes through chartPanelFrame_V.

#include "ChartReplay.h"
#include "LapPage.h"
#include "NoticeSubscription.h"
#include "ReplayLapInfo.h"

#include "Beacon.h"
#include "CompareSessInfo.h"
#include "LapRecords.h"
#include "SessList.h"
#include "WayPoint.h"

#include <wx/overlay.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

class CDlgTraceTableList;
class CLapAnalysisData;
class CLapCompareData;
class CRacingChartWnd;
class CRacingGForceWnd;
class CRacingTraceWnd;
class CSessListDb;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxNotebook;
class wxScrollBar;
class wxScrollEvent;
class wxToggleButton;

// The main frame as the chart panel sees it.
class chartPanelFrame_V
{
public:
    virtual ~chartPanelFrame_V() = default;
    // The current track's beacon lines; the trace keeps the pointer and reads them at their
    // current size.
    virtual std::vector<CString>* trackBeaconLines() = 0;
    // The splits a circuit lap engine reports over these points and gates (the re-analysis').
    virtual void collectSplits(const Beacon_S* gates, int gateCount, int sessId, const WayPoint_S* points,
                               int pointCount, std::vector<SplitRecord_S>* out) = 0;
};

class CDlgCurveGraph : public wxPanel, public lapPage_V, private chartReplayHost_V
{
public:
    enum
    {
        IDD = 594,
        IDC_SWATCH1 = 1452,
        IDC_LAP1 = 1426,
        IDC_LAP2 = 1427,
        IDC_LAP3 = 1428,
        IDC_TEXT_SMALL = 1626,
        IDC_TEXT_MEDIUM = 1627,
        IDC_TEXT_LARGE = 1628,
        IDC_TRACE = 1425,
        IDC_CHART = 1423,
        IDC_TABS = 1468,
        IDC_GFORCE = 1505,
        IDC_DIFF = 1320,
        IDC_MODE = 1443,
        IDC_SPEED = 1593,
        IDC_STOP = 1458,
        IDC_PLAY = 1679,
        IDC_STEP_BACK = 1678,
        IDC_STEP_FORWARD = 1677,
        IDC_GATE = 1444,
        IDC_AXIS = 1265,
        IDC_SMOOTH = 1390,
        IDC_SCROLL = 1422,
        REPLAY_TIMER = 200,
        UPDATE_VISIBLE_AREA_TIMER = 201,
    };
    static const COLORREF kLapColours[3];

    CDlgCurveGraph(wxWindow* parent, chartPanelFrame_V& frame);
    ~CDlgCurveGraph() override;

    void loadSession(bool resetMode);
    void layoutPanes();
    void startVisibleAreaTimer();

    // lapPage_V
    void preparePage() override;
    void setTraceRotation(int heading, bool repaint) override;
    void setTraceCenter(double lat, double lon) override;
    // The frame's key handling steps the replay with the arrow keys once it has been started.
    bool isReplayRunning() const override { return m_replay.keysStep(); }
    void replayStep(bool forward) override;
    void reloadCurrentSession() override { loadSession(true); }
    void reloadTrackGates() override;
    // Stops with the keyboard left where it is: the page may be hidden, and a hidden window that
    // took the keyboard would keep every key, the menus' among them, from the frame.
    void stopReplay() override;

    // The controls' handlers (tests call them as the controls would).
    void onReplayPlay();
    void onReplayStop();
    void onReplayStepBack();
    void onReplayStepForward();
    void onReplaySpeed();
    void onGateChanged();
    void onAnalysisModeChanged();
    void onLapChoiceChanged();
    void onDiffClicked();
    void onAxisBaseClicked();
    void onSmoothClicked();
    void onTextSize(int index);
    void onReplayTimer()
    {
        m_replay.tick();
        updateReplayButtons();
    }
    void onScroll(int code, int pos);
    void onPlayFromGate(int row);

    // Read-outs for tests.
    CRacingTraceWnd* trace() const { return m_pTrace; }
    CRacingChartWnd* chart() const { return m_pChart; }
    CRacingGForceWnd* gforce() const { return m_pGForce; }
    CDlgTraceTableList* splitTable() const { return m_pSplitTable; }
    CDlgTraceTableList* sectorTable() const { return m_pSectorTable; }
    wxChoice* lapChooser(int slot) const { return m_pLapCombo[slot]; }
    wxChoice* gateChooser() const { return m_pGateCombo; }
    wxChoice* modeChooser() const { return m_pModeCombo; }
    wxCheckBox* diffBox() const { return m_pDiff; }
    wxButton* button(int id) const;
    wxScrollBar* scrollBar() const { return m_pScroll; }
    wxWindow* control(int id) const { return FindWindow(id); }
    const CChartReplay& replay() const { return m_replay; }
    CChartReplay& replay() { return m_replay; }
    int smoothLevel() const { return m_nSmoothLevel; }
    int gateIndex() const { return m_nGateIndex; }
    int analysisGateCount() const { return m_nGateCount; }
    const Beacon_S* analysisGates() const { return m_gates; }
    const int* analysisGatePoints() const { return m_gatePoints; }
    const std::vector<CString>& gateLines() const { return m_arrGateLines; }
    const std::vector<SplitRecord_S>& gateSplits(int slot) const { return m_listGateSplits[slot]; }
    const std::vector<CString>& summaryLabels() const { return m_summaryLabels; }
    const std::vector<CString>& summaryValues() const { return m_summaryValues; }
    const CLapAnalysisData* model() const { return m_pAnaData.get(); }
    bool splitterDragging() const { return m_bVDrag || m_bHDrag; }
    // The session id and lap of a chosen slot (0 when none).
    int chosenSession(int slot) const;
    int chosenLap(int slot) const;
    // The session the panel last loaded, and its replay read-outs.
    const SessList_S* session() const { return m_pSession; }

    // Replaces the process clock and the replay timer (tests).
    std::function<int64_t()> m_clock;
    std::function<bool(int id, int ms)> m_timerStarter;

private:
    // One lap a chooser item stands for.
    struct LapItem_S
    {
        int comp = 0; // 0 the session, 1 or 2 a comparison session
        int sessId = 0;
        const LapRecord_S* lap = nullptr;
    };
    struct Anchor_S
    {
        wxWindow* w;
        wxRect base;
        wxSize baseSize;
        int l, t, r, b;
    };

    // chartReplayHost_V
    int64_t nowMs() override;
    bool frameReady() override;
    void showReplay(int state, double seconds) override;
    bool startTimer() override;
    void stopTimer() override;
    void showError(const CString& text) override;

    void onNotice(const CNotice& notice);
    void onSessionSelected();
    void onLanguageChanged();
    // The captions that go through the catalogue; at creation and on every language change.
    void loadTexts();
    void onOptionsApplied();
    void goToLap(int comp, int lapNo);
    static void onChartReplayMoved(void* user, double seconds, int byUser);
    static void onChartSettingsChanged(void* user);
    static void onSectorRow(int row, void* user);

    void buildControls();
    void setAnchor(wxWindow* w, int l, int t, int r, int b);
    void applyAnchors();
    void onSize(wxSizeEvent& e);

    void clearModel();
    void fillLapCombos(int comp, int lapNo);
    void refreshLaps();
    void fillGateCombo();
    void fillGateComboFrom(const std::vector<CString>& texts);
    void applyGateSelection(int index);
    void computeAnalysisGates(int mode, int n, const int* sessIds, const int* lapIds);
    void computeGateSplits(int n, const int* sessIds, const int* lapIds);
    void fillGateTables(int n);
    void fillSplitTables(int n, const int* sessIds, const int* lapIds);
    void clearTables();
    void computeReplayEnd(int n, const int* sessIds, const int* lapIds);
    void fillAnalysisModeCombo();
    void updateAxisBaseButton();
    void updateSmoothButton();
    void updateReplayButtons();
    void setUnitSystem(int unit);
    void showDataLogSummary();
    CString traceCaptionFor(bool languageChange) const;
    void updateStepLength();
    int compOfSession(int sessId) const;
    const LapRecord_S* lapRecord(int sessId, int lapId) const;
    const SplitRecord_S* splitsOf(int comp) const;
    const SplitRecord_S* sectorsOf(int comp) const;
    bool isDragSession() const;
    const LapItem_S* itemOf(int slot) const;

    // Splitters.
    void onMouse(wxMouseEvent& e);
    void onCaptureLost(wxMouseCaptureLostEvent& e);
    bool overVerticalGap(const wxPoint& p) const;
    bool overHorizontalGap(const wxPoint& p) const;
    void beginSplitterDrag(bool vertical, const wxPoint& screen);
    void moveSplitter(const wxPoint& screen);
    void endSplitterDrag();
    void drawFeedbackLine();
    void showDragPanes(bool show);
    void onTraceWheel(wxMouseEvent& e);

    chartPanelFrame_V& m_frame;
    CChartReplay m_replay;
    CReplayLapInfo m_replayInfo;
    int m_nSmoothLevel = 0;

    CRacingTraceWnd* m_pTrace = nullptr;
    CRacingChartWnd* m_pChart = nullptr;
    CRacingGForceWnd* m_pGForce = nullptr;
    wxNotebook* m_pTabs = nullptr;
    CDlgTraceTableList* m_pSplitTable = nullptr;
    CDlgTraceTableList* m_pSectorTable = nullptr;
    wxScrollBar* m_pScroll = nullptr;
    wxWindow* m_pSwatch[3] = {};
    wxChoice* m_pLapCombo[3] = {};
    wxToggleButton* m_pTextSize[3] = {};
    wxCheckBox* m_pDiff = nullptr;
    wxChoice* m_pModeCombo = nullptr;
    wxButton* m_pBtnSpeed = nullptr;
    wxButton* m_pBtnStop = nullptr;
    wxButton* m_pBtnPlay = nullptr;
    wxButton* m_pBtnBack = nullptr;
    wxButton* m_pBtnForward = nullptr;
    wxChoice* m_pGateCombo = nullptr;
    wxButton* m_pBtnAxis = nullptr;
    wxButton* m_pBtnSmooth = nullptr;
    wxTimer m_replayTimer;
    wxTimer m_areaTimer;

    int m_nLastSessId = 0;
    std::unique_ptr<CLapAnalysisData> m_pAnaData;
    int m_nSplitsPerLap = 0;
    const LapRecord_S* m_pLaps[3] = {};
    int m_nLapCount[3] = {};
    const SplitRecord_S* m_pSectors[3] = {};
    const SplitRecord_S* m_pSplits[3] = {};
    int m_nTreeRows = 0;
    const struct TreePoint_S* m_pTreeRows = nullptr;
    CSessListDb* m_pSessStore = nullptr;
    SessList_S* m_pSession = nullptr;
    CompareSessInfo_S* m_pComp[2] = {};
    CLapCompareData* m_pCompare = nullptr;
    int m_nGateIndex = 0;
    const LapRecord_S* m_pReplayLap = nullptr;
    std::vector<LapItem_S> m_items;

    bool m_bVDrag = false;
    int m_nVLastX = 0;
    int m_nVMove = 0;
    bool m_bHDrag = false;
    int m_nHLastY = 0;
    int m_nHMove = 0;
    wxOverlay m_overlay;

    std::vector<CString> m_arrGateLines;
    std::vector<SplitRecord_S> m_listGateSplits[3];
    Beacon_S m_gates[200] = {};
    int m_gatePoints[200] = {};
    int m_nGateCount = 0;
    std::vector<CString> m_summaryLabels;
    std::vector<CString> m_summaryValues;
    std::vector<Anchor_S> m_anchors;
    CNoticeSubscription m_notices;
};
