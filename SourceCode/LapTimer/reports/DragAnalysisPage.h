#pragma once
// The drag-analysis report without its window: on top of the shared snapshot it reads the drag
// arrays of the lap-analysis model (all runs, conditions, tree points), builds the page text
// with the cell functions its tables share and runs the commands the page sends back. The wx
// page (CDragAnalysisWeb) shows the text and hands the commands in; what a command needs of
// the GUI comes through the hooks.
//
// Runs are addressed by their index in the all-runs list (the session's runs, then those of
// comparison 1, then those of comparison 2). Every array is read with its real length: a
// comparison with fewer runs or split rows than the session shows "----" where it has none.

#include "ReportPage.h"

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

class CDragAnalysisPage : public CReportPage
{
public:
    CDragAnalysisPage() = default;

    CString buildPage() override;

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

    int runCount() const { return m_nAllRunCount; }
    int conditionCount() const { return m_nConditionCount; }

protected:
    int unitOf(const SessList_S* session) const override;
    void readModel(const CLapAnalysisData& analysis) override;
    void runCommand(const std::vector<CString>& tokens) override;

private:
    struct RunPlace_S
    {
        int slot; // 0 the session, 1 and 2 the comparison sessions
        int pos;  // position among its session's runs
    };

    bool placeOf(int i, RunPlace_S& place) const;
    const LapRecord_S* run(int i) const;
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

    int m_nAllRunCount = 0;
    const LapRecord_S* m_pAllRuns = nullptr;
    int m_nConditionCount = 0;
    const DragCondition_S* m_pConditions = nullptr;
    int m_nQuarterMileCount = 0; // tree points (five per run)
    const TreePoint_S* m_pQuarterMileRows = nullptr;
    const TreePoint_S* m_pRefQuarterMileRow = nullptr;
};
