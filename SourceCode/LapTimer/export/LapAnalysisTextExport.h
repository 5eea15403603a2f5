#pragma once
// The lap analysis that the lap-analysis work area shows, saved as one comma-separated text
// file: for a circuit session the summary and the speed, sector, split and point-speed tables,
// for a drag session the drag sections (speed runs or distance runs). Each section is built as
// text from the model alone; the file is replaced only once the whole text is built and
// written. Names go out in the ANSI code page ('#' for what it cannot hold).

#include "ExportResult.h"
#include "LapRecords.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CLapAnalysisData;

class CLapAnalysisTextExport
{
public:
    explicit CLapAnalysisTextExport(const CLapAnalysisData& data) : m_data(data) {}

    // The whole file text; empty without a session record.
    CString buildText() const;

    // The label of table row `row` (over the session's, C1's and C2's laps).
    CString buildLapLabel(int row, const LapRecord_S* lap) const;
    CString buildSummarySection() const;
    CString buildSpeedViewTable() const;
    CString buildSectorViewTable() const;
    CString buildSplitViewTable() const;
    CString buildPointSpeedViewTable() const;

    CString buildDragRunSummary() const;
    CString buildDragRunSplits(int view) const;
    CString buildDistanceRunSummary() const;
    CString buildDistanceRunSplits(int view) const;
    CString buildQuarterMileTable() const;
    CString buildWeightPowerSection() const;

private:
    struct Row
    {
        int group;    // 0 session, 1 C1, 2 C2
        int lapIndex; // within its group
        const LapRecord_S* lap;
    };
    std::vector<Row> rows() const;
    const SplitRecord_S* rowRecords(const Row& r, bool sectors) const;
    double speed(double kmh) const;
    double distance(double km) const;
    CString sectorOrSplitTable(bool sectors) const;
    // Drag helpers.
    bool dragGuard() const;
    std::vector<Row> runRows() const;
    const SplitRecord_S* firstConditionRows(int group, bool sectors, int* perRun) const;
    CString dragSplitBlocks(int view, bool distanceRuns) const;
    CString dragSummary(bool distanceRuns) const;

    const CLapAnalysisData& m_data;
};

// Writes the text to path; nothing is written without a session record.
ExportResult_S exportLapAnalysisText(const CLapAnalysisData& data, const CString& path);
