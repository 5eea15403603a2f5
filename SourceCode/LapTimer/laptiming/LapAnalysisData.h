#pragma once
// The in-memory model behind the lap-information and drag-analysis pages, the curve graph and
// the lap-information exports: one session and up to two comparison sessions, read from their
// analysis files in one go when the object is built. Sector times, best and rolling-best times,
// per-position ranges and the lap extremes are derived here; the pages only read the arrays the
// accessors hand out (owned by the model, null when not built) and rebuild the object when the
// session, the comparison sessions or the selected lap change.

#include "CompareSessInfo.h"
#include "LapRecords.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CSessListDb;
class CTrackMapDb;
class CSessAnaDb;

// Time and speed of a run at one Christmas-tree distance (60, 330, 660, 1000, 1320 ft).
struct TreePoint_S
{
    double time;  // s from the run's start
    double speed; // km/h
};

// Extremes over the valid laps of all loaded sessions; a smallest value only takes values > 0
// and 0 means none.
struct LapExtremes_S
{
    double minDuration;
    double maxDuration;
    double maxMaxSpd;
    double minMaxSpd;
    double maxMinSpd;
    double minMinSpd;
    double maxAvgSpd;
    double minAvgSpd;
    double minDistance;
    double maxDistance;
};

class CLapAnalysisData
{
public:
    static constexpr int kTreePointsPerRun = 5;

    // currentSessionId <= 0 means the session itself; selectedLapId 0 means its best lap.
    CLapAnalysisData(SessList_S* session, int currentSessionId, int selectedLapId);
    ~CLapAnalysisData() = default;
    CLapAnalysisData(const CLapAnalysisData&) = delete;
    CLapAnalysisData& operator=(const CLapAnalysisData&) = delete;

    // 0 the session, 1 comparison 1, 2 comparison 2, -1 none of them.
    int currentSessionIndex() const;

    // The session record and the comparison summaries the model was built with (each may be
    // null).
    const SessList_S* getSession() const { return m_pSession; }
    // The id of the session the model was read for (the row may since hold another); 0 without.
    int sessionId() const { return m_sess[0].id; }
    const CompareSessInfo_S* getCompareInfo1() const { return m_pComp1; }
    const CompareSessInfo_S* getCompareInfo2() const { return m_pComp2; }

    int getUnit() const { return m_nUnit; }
    const CString& getSpeedUnitText() const { return m_strSpeedUnit; }
    const CString& getDistanceUnitText() const { return m_strDistUnit; }
    CSessListDb* getSessListDb() const { return m_pSessListDb; }
    CTrackMapDb* getTrackMapDb() const { return m_pTrackMapDb; }

    const LapRecord_S* getSelectedLap(int* currentSessionId, int* selectedLapId, int* splitsPerLap) const;
    const LapRecord_S* getLaps() const { return dataOf(m_sess[0].laps); }
    const LapRecord_S* getCompareLaps1() const { return dataOf(m_sess[1].laps); }
    const LapRecord_S* getCompareLaps2() const { return dataOf(m_sess[2].laps); }
    // Lap counts as read from each analysis file.
    int getLapCount(int sessionIndex) const;
    // Split rows read for a session (its sector rows are as many); laps x splits per lap when
    // every lap has all of them.
    int getSplitRowCount(int sessionIndex) const
    {
        return sessionIndex >= 0 && sessionIndex < 3 ? static_cast<int>(m_sess[sessionIndex].splits.size())
                                                     : 0;
    }
    const LapRecord_S* getAllLaps(int* count) const;
    const SplitRecord_S* getSectors() const { return dataOf(m_sess[0].sectors); }
    const SplitRecord_S* getCompareSectors1() const { return dataOf(m_sess[1].sectors); }
    const SplitRecord_S* getCompareSectors2() const { return dataOf(m_sess[2].sectors); }
    const SplitRecord_S* getSplits() const { return dataOf(m_sess[0].splits); }
    const SplitRecord_S* getCompareSplits1() const { return dataOf(m_sess[1].splits); }
    const SplitRecord_S* getCompareSplits2() const { return dataOf(m_sess[2].splits); }
    const double* getTheoreticalBest(double* best) const;
    const double* getRollingBest(double* best) const;
    const SplitRecord_S* getSelectedLapSectors() const { return dataOf(m_selSectors); }
    const SplitRecord_S* getSelectedLapSplits() const { return dataOf(m_selSplits); }
    const LapExtremes_S& getLapExtremes() const { return m_extremes; }
    // Per position k: [2k] smallest duration > 0, [2k + 1] largest.
    const double* getSectorDurationRanges() const { return dataOf(m_sectorRanges); }
    const double* getSplitDurationRanges() const { return dataOf(m_splitRanges); }
    // Per position k: [2k] largest split speed, [2k + 1] smallest > 0.
    const double* getSplitSpeedRanges() const { return dataOf(m_splitSpeedRanges); }

    // Drag sessions: the conditions; the per-condition arrays hold count - 1 entries, entry r
    // for condition r + 2, an entry null when its condition has no split rows.
    const DragCondition_S* getConditions(int* count) const;
    const int* getDragSplitCounts() const { return m_sess[0].drag.counts(); }
    LapRecord_S* const* getDragRuns() const { return m_sess[0].drag.runs(); }
    SplitRecord_S* const* getDragSectors() const { return m_sess[0].drag.sectors(); }
    SplitRecord_S* const* getDragSplits() const { return m_sess[0].drag.splits(); }
    const int* getDragSplitCounts1() const { return m_sess[1].drag.counts(); }
    LapRecord_S* const* getDragRuns1() const { return m_sess[1].drag.runs(); }
    SplitRecord_S* const* getDragSectors1() const { return m_sess[1].drag.sectors(); }
    SplitRecord_S* const* getDragSplits1() const { return m_sess[1].drag.splits(); }
    const int* getDragSplitCounts2() const { return m_sess[2].drag.counts(); }
    LapRecord_S* const* getDragRuns2() const { return m_sess[2].drag.runs(); }
    SplitRecord_S* const* getDragSectors2() const { return m_sess[2].drag.sectors(); }
    SplitRecord_S* const* getDragSplits2() const { return m_sess[2].drag.splits(); }
    // Drag runs read per condition row r (how many runs of each session).
    int getDragRunCount(int sessionIndex, int r) const;
    // Split rows read per condition row r (its sector rows are as many).
    int getDragSplitRowCount(int sessionIndex, int r) const
    {
        if (sessionIndex < 0 || sessionIndex > 2 || r < 0 ||
            static_cast<size_t>(r) >= m_sess[sessionIndex].drag.splitRows.size())
        {
            return 0;
        }
        return static_cast<int>(m_sess[sessionIndex].drag.splitRows[static_cast<size_t>(r)].size());
    }
    const TreePoint_S* getChristmasTreePoints(int* count) const;
    const TreePoint_S* getSelectedChristmasTreePoints() const { return m_pSelTree; }

    // Comparisons of the run at position i of the all-laps list with the selected run, for the
    // condition of row r (condition r + 2); 0 when either is not there.
    double dragRunTimeDiff(int r, int i) const;
    double dragRunDistanceDiff(int r, int i) const;
    // Split (or sector) k of the run, 0-based.
    double dragSplitTimeDiff(bool splits, int r, int k, int i) const;
    double dragRunDuration(int r, int i) const;
    double dragRunMaxSpeedDiff(int r, int i) const;
    double dragRunMaxSpeed(int r, int i) const;
    double dragRunDistance(int r, int i) const;

private:
    // The drag arrays of one session, one entry per condition row.
    struct DragRows
    {
        std::vector<int> splitCounts;
        std::vector<std::vector<LapRecord_S>> runRows;
        std::vector<std::vector<SplitRecord_S>> splitRows;
        std::vector<std::vector<SplitRecord_S>> sectorRows;
        std::vector<LapRecord_S*> runPtrs;
        std::vector<SplitRecord_S*> splitPtrs;
        std::vector<SplitRecord_S*> sectorPtrs;

        const int* counts() const { return splitCounts.empty() ? nullptr : splitCounts.data(); }
        LapRecord_S* const* runs() const { return runPtrs.empty() ? nullptr : runPtrs.data(); }
        SplitRecord_S* const* splits() const { return splitPtrs.empty() ? nullptr : splitPtrs.data(); }
        SplitRecord_S* const* sectors() const { return sectorPtrs.empty() ? nullptr : sectorPtrs.data(); }
    };
    struct SessionRows
    {
        bool present = false;
        int id = 0;
        int lapCount = 0; // from the session record or the comparison summary
        int bestLap = 0;
        std::vector<LapRecord_S> laps;
        std::vector<SplitRecord_S> splits;
        std::vector<SplitRecord_S> sectors;
        DragRows drag;
    };

    template <class T> static const T* dataOf(const std::vector<T>& v)
    {
        return v.empty() ? nullptr : v.data();
    }

    void load();
    void loadDrag(CSessAnaDb* const stores[3]);
    void loadChristmasTree(CSessAnaDb* const stores[3]);
    void treeFromWayPoints();
    void deriveSectors(const std::vector<SplitRecord_S>& splits, std::vector<SplitRecord_S>& sectors,
                       int n) const;
    void computeTheoreticalBest();
    void computeRollingBest();
    void computeExtremes();
    void computeRanges();
    int sessionOfPosition(int i, int* lapIndex) const;
    // The split rows of run `id` of a session for condition row r; null when there are none.
    const SplitRecord_S* dragRunRows(int sessionIndex, int r, int id, bool sectors) const;
    const LapRecord_S* dragRunRecord(int sessionIndex, int r, int id) const;
    bool dragPair(int r, int i, int* sessionIndex, int* runId) const;

    CSessListDb* m_pSessListDb;
    CTrackMapDb* m_pTrackMapDb;
    SessList_S* m_pSession;
    CompareSessInfo_S* m_pComp1;
    CompareSessInfo_S* m_pComp2;
    int m_nUnit;
    CString m_strSpeedUnit;
    CString m_strDistUnit;
    int m_nSplitsPerLap;
    int m_nCurSessId;
    int m_nSelLapId;
    LapRecord_S m_selLap;
    std::vector<LapRecord_S> m_allLaps;
    std::vector<DragCondition_S> m_conditions;
    SessionRows m_sess[3];
    double m_dTheoreticalBest;
    std::vector<double> m_bestSectors;
    double m_dRollingBest;
    std::vector<double> m_rollingSectors;
    std::vector<SplitRecord_S> m_selSectors;
    std::vector<SplitRecord_S> m_selSplits;
    std::vector<TreePoint_S> m_tree;
    const TreePoint_S* m_pSelTree;
    LapExtremes_S m_extremes;
    std::vector<double> m_sectorRanges;
    std::vector<double> m_splitRanges;
    std::vector<double> m_splitSpeedRanges;
};
