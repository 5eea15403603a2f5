#pragma once
// The drag-analysis report without its window: the snapshot of one render (session row,
// comparison summaries and the drag arrays of the lap-analysis model), the page text built
// from it, the cell functions its tables share, and the commands the page sends back. The wx
// page (CDragAnalysisWeb) shows the text and hands the commands in; what a command needs of
// the GUI comes through the hooks.
//
// Runs are addressed by their index in the all-runs list (the session's runs, then those of
// comparison 1, then those of comparison 2). Every array is read with its real length: a
// comparison with fewer runs or split rows than the session shows "----" where it has none.

#include "CompareSessInfo.h"
#include "LapRecords.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <functional>
#include <vector>

class CLapAnalysisData;
struct LapExtremes_S;
struct TreePoint_S;

struct DragAnalysisHooks_S
{
    // The weight dialog, preset with the session's weights; true on OK with the new ones.
    std::function<bool(double& carWeight, double& racerWeight)> chooseWeights;
    // The top bar's view toggles switch from the analysis to the map.
    std::function<void()> selectMapButton;
    // Show the page again from the snapshot (after the weights changed).
    std::function<void()> render;
};

class CDragAnalysisPage
{
public:
    static constexpr int kZoomMin = 70;
    static constexpr int kZoomMax = 130;
    static constexpr int kZoomStep = 10;

    CDragAnalysisPage() = default;

    // Takes over the session row and model (borrowed) and reads the model's arrays.
    void takeOver(SessList_S* session, CLapAnalysisData* analysis);
    CString buildPage();
    // The document with every ignored run, whatever m_bHideIgnored says.
    CString exportHtml();

    bool zoomIn();
    bool zoomOut();
    int zoom() const { return m_nZoom; }

    // Runs the command a page navigation carries; false when the URL is no "cmd" URL at all.
    bool handleJsCommand(const CString& url);

    // Fragments of the page.
    CString buildSpeedRunTable() { return buildRunTable(false); }
    CString buildDistanceRunTable() { return buildRunTable(true); }
    CString buildSpeedSplitTables(bool splitView) { return buildSplitTables(false, splitView); }
    CString buildDistanceSplitTables(bool splitView) { return buildSplitTables(true, splitView); }
    CString buildQuarterMileTable();
    CString buildHorsePowerTable();

    // Cell functions; i is an all-runs index, k a further-condition index (condition k + 1).
    CString getRunLabel(int i) const;
    void applyRowClass(int i, CString& cls) const;
    CString getCompareIndexText(int i) const;
    double getFurtherRunTime(int k, int i) const;
    void getFurtherRunTimeRange(int k, double& min, double& max) const;
    void getSplitTimeRange(bool splitView, int c, int row, double& min, double& max) const;
    double getFurtherRunTimeDiff(int k, int i) const;
    double getFurtherRunDistanceDiff(int k, int i) const;
    double getFurtherSplitTimeDiff(bool splitView, int k, int row, int i) const;

    DragAnalysisHooks_S hooks;
    bool m_bHideIgnored = false;

    SessList_S* session() const { return m_pSession; }
    CLapAnalysisData* analysis() const { return m_pAnalysis; }
    int runCount() const { return m_nAllRunCount; }
    int conditionCount() const { return m_nConditionCount; }

private:
    struct RunPlace_S
    {
        int slot; // 0 the session, 1 and 2 the comparison sessions
        int pos;  // position among its session's runs
    };

    bool placeOf(int i, RunPlace_S& place) const;
    const LapRecord_S* run(int i) const;
    int sessionIdOfSlot(int slot) const;
    bool isValidRun(int i) const;
    bool isShown(int i) const;
    // Split or sector row `row` of run i under condition c; null when its session has none.
    const SplitRecord_S* rowOf(bool splitView, int c, int row, int i) const;
    // Rows per run under condition c for the table (the session's count).
    int rowsPerRun(int c) const;
    CString conditionName(int c) const;
    CString runLabelCell(const wchar_t* tag, const wchar_t* extra, int i) const;

    CString buildRunTable(bool distanceKind);
    CString buildSplitTables(bool distanceKind, bool splitView);
    CString buildSplitTable(bool distanceKind, bool splitView, int c);

    bool onCmdGoToMap(const std::vector<CString>& tokens);
    bool onCmdUpdateWeight(const std::vector<CString>& tokens);

    int m_nZoom = 100;
    SessList_S* m_pSession = nullptr;
    CompareSessInfo_S* m_pComp1Info = nullptr;
    CompareSessInfo_S* m_pComp2Info = nullptr;
    CLapAnalysisData* m_pAnalysis = nullptr;
    int m_nUnit = 0;
    CString m_strSpeedUnit = L"km/h";
    CString m_strDistUnit = L"m";
    int m_nRefSessId = 0;
    int m_nRefLapId = 0;
    int m_nSplitCount = 0;
    const LapRecord_S* m_pRefLap = nullptr;
    const LapRecord_S* m_pLaps[3] = {};
    int m_nLapCounts[3] = {};
    int m_nAllRunCount = 0;
    const LapRecord_S* m_pAllRuns = nullptr;
    int m_nConditionCount = 0;
    const DragCondition_S* m_pConditions = nullptr;
    const SplitRecord_S* m_pSectors[3] = {};
    const SplitRecord_S* m_pSplits[3] = {};
    int m_nSplitRows[3] = {};
    const SplitRecord_S* m_pRefSectors = nullptr;
    const SplitRecord_S* m_pRefSplits = nullptr;
    int m_nQuarterMileCount = 0; // tree points (five per run)
    const TreePoint_S* m_pQuarterMileRows = nullptr;
    const TreePoint_S* m_pRefQuarterMileRow = nullptr;
    const LapExtremes_S* m_pRunExtremes = nullptr;
};
