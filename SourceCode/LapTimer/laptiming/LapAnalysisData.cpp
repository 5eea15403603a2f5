/*
 * Loads one session and up to two comparison sessions from their analysis stores and derives the
 * figures that the analysis pages show. The constructor does all the loading through load(); the
 * getters afterwards read only what it left in memory. Rows pass from the stores into one slot per
 * session, cumulative splits become sector times, and from these come the best times, extremes and
 * ranges. The laps of the three slots are also joined into one list, and the drag and Christmas
 * tree figures are addressed by position in that list. Drag differences compare the run at such a
 * position with the selected lap.
 */
#include "LapAnalysisData.h"

#include "LapTimeFormat.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "TrackMapDb.h"
#include "UnitSetting.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
const int kRaceTypeDrag = 4;
const double kFeetPerMetre = 3.2808399;
const double kMilesPerKm = 0.621371192;
// Distances in feet from the start of a run, in ascending order. The search in treeFromWayPoints
// moves through them once and never turns back, so the order matters.
const double kTreeFeet[CLapAnalysisData::kTreePointsPerRun] = {60.0, 330.0, 660.0, 1000.0, 1320.0};

// A value as the pages show it with three decimals.
double written3(double value)
{
    return diffRounded3(value, 0.0);
}

// Joins whole seconds and milliseconds: time 12 with ms 250 gives 12.25.
double wayPointTime(const WayPoint_S& p)
{
    return static_cast<double>(p.time) + static_cast<double>(p.ms) / 1000.0;
}
} // namespace

// The order matters: the unit, the comparison records and the current session id must be set
// before load(), which reads them. A null session leaves the current id at 0 and load() returns at
// once, so the object stays empty but its getters can still be called.
CLapAnalysisData::CLapAnalysisData(SessList_S* session, int currentSessionId, int selectedLapId)
    : m_pSessListDb(CSessListDb::getInstance()), m_pTrackMapDb(&CTrackMapDb::getInstance()),
      m_pSession(session), m_pComp1(nullptr), m_pComp2(nullptr), m_nUnit(0), m_nSplitsPerLap(0),
      m_nCurSessId(0), m_nSelLapId(selectedLapId), m_selLap{}, m_dTheoreticalBest(0.0), m_dRollingBest(0.0),
      m_pSelTree(nullptr), m_extremes{}
{
    // A drag session brings its own unit, other sessions follow the application's setting.
    if (session != nullptr && session->raceType == kRaceTypeDrag)
    {
        m_nUnit = session->unit;
    }
    else
    {
        m_nUnit = getUnitSetting()->m_nDistanceUnit;
    }
    // The nautical setting shows imperial figures on these pages.
    m_nUnit = m_nUnit == 0 ? 0 : 1;
    m_strSpeedUnit = m_nUnit == 0 ? L"km/h" : L"mph";
    m_strDistUnit = m_nUnit == 0 ? L"m" : L"ft";
    m_pSessListDb->getCompareInfos(&m_pComp1, &m_pComp2);
    if (session != nullptr)
    {
        // An id of 0 or below means that the selected lap belongs to the session itself and not to
        // a comparison.
        m_nCurSessId = currentSessionId <= 0 ? session->id : currentSessionId;
    }
    load();
}

// Gives the slot in m_sess that holds the selected lap: 0 for the session itself, 1 and 2 for the
// comparisons, -1 if the id matches none. The session itself wins if a comparison has the same id.
// Callers must check for -1 before they use the result as an index.
int CLapAnalysisData::currentSessionIndex() const
{
    if (m_pSession != nullptr && m_nCurSessId == m_pSession->id)
    {
        return 0;
    }
    if (m_pComp1 != nullptr && m_nCurSessId == m_pComp1->sessId)
    {
        return 1;
    }
    if (m_pComp2 != nullptr && m_nCurSessId == m_pComp2->sessId)
    {
        return 2;
    }
    return -1;
}

// Fills everything in dependency order: laps, the split count per lap, splits, sectors, then the
// figures built on them. Without a session, a valid id or laps nothing is loaded. If no best lap
// has splits, it stops after the session's own laps, and the joined list and all derived arrays
// stay empty.
void CLapAnalysisData::load()
{
    if (m_pSession == nullptr || m_pSession->id <= 0 || m_pSession->laps <= 0)
    {
        return;
    }
    const int sessId = m_pSession->id;
    m_sess[0].present = true;
    m_sess[0].id = sessId;
    m_sess[0].lapCount = m_pSession->laps;
    m_sess[0].bestLap = m_pSession->bestLapNo;
    const CompareSessInfo_S* comps[2] = {m_pComp1, m_pComp2};
    for (int c = 0; c < 2; ++c)
    {
        if (comps[c] != nullptr && comps[c]->sessId > 0)
        {
            m_sess[c + 1].present = true;
            m_sess[c + 1].id = comps[c]->sessId;
            // A negative count would turn into a huge size in the resize calls below, so it is cut
            // to 0.
            m_sess[c + 1].lapCount = std::max(0, comps[c]->laps);
            m_sess[c + 1].bestLap = comps[c]->bestLapNo;
        }
    }
    // The stores live only until load() returns. The helpers get plain pointers to them and copy
    // the rows out, so no member may keep such a pointer. A slot without a session keeps a null
    // pointer.
    std::unique_ptr<CSessAnaDb> stores[3];
    stores[0] = std::make_unique<CSessAnaDb>(sessId, 0);
    for (int s = 1; s < 3; ++s)
    {
        if (m_sess[s].present)
        {
            stores[s] = std::make_unique<CSessAnaDb>(sessId, m_sess[s].id);
        }
    }
    CSessAnaDb* const raw[3] = {stores[0].get(), stores[1].get(), stores[2].get()};

    // A selected lap id of 0 stands for the best lap of the session itself.
    if (m_nSelLapId == 0)
    {
        m_nSelLapId = m_pSession->bestLapNo;
    }
    const int cur = currentSessionIndex();
    if (cur >= 0 && raw[cur] != nullptr)
    {
        raw[cur]->queryLapById(m_nSelLapId, &m_selLap);
    }

    // Only rows the file really holds become laps: a count in the session record that is
    // larger than the file's rows must not add laps of zeros.
    m_sess[0].laps.resize(static_cast<size_t>(m_sess[0].lapCount));
    m_sess[0].laps.resize(
        static_cast<size_t>(raw[0]->queryAllLaps(m_sess[0].laps.data(), m_sess[0].lapCount)));

    // The first session whose best lap has splits sets the count for all three. If the own best
    // lap has none and that of the first comparison has 4, n is 4. The later code divides by n,
    // hence the return when it stays below 1.
    int n = 0;
    for (int s = 0; s < 3 && n < 1; ++s)
    {
        if (raw[s] != nullptr)
        {
            n = raw[s]->countSplitsOfLap(m_sess[s].bestLap);
        }
    }
    if (n < 1)
    {
        return;
    }
    m_nSplitsPerLap = n;

    SessionRows& own = m_sess[0];
    const int ownLaps = static_cast<int>(own.laps.size());
    own.splits.resize(static_cast<size_t>(ownLaps) * n);
    // The buffer is sized for full laps and then cut to the number of rows read, so no zero rows
    // remain at the end.
    own.splits.resize(static_cast<size_t>(raw[0]->queryAllSplits(own.splits.data(), ownLaps * n)));
    for (SplitRecord_S& row : own.splits)
    {
        // Lap ids count from 1 and are taken as positions in the lap rows, so lap 3 reads element
        // 2. The check keeps a row with an id outside the list from reading past it. The flag must
        // be set before deriveSectors, which copies it into the sectors used for the best times.
        if (row.lap_id >= 1 && row.lap_id <= ownLaps)
        {
            row.bFailed = own.laps[static_cast<size_t>(row.lap_id - 1)].bFailed;
        }
    }
    deriveSectors(own.splits, own.sectors, n);
    computeTheoreticalBest();
    computeRollingBest();

    for (int s = 1; s < 3; ++s)
    {
        SessionRows& comp = m_sess[s];
        if (!comp.present)
        {
            continue;
        }
        comp.laps.resize(static_cast<size_t>(comp.lapCount));
        comp.laps.resize(static_cast<size_t>(raw[s]->queryAllLaps(comp.laps.data(), comp.lapCount)));
        const int laps = static_cast<int>(comp.laps.size());
        comp.splits.resize(static_cast<size_t>(laps) * n);
        comp.splits.resize(static_cast<size_t>(raw[s]->queryAllSplits(comp.splits.data(), laps * n)));
        deriveSectors(comp.splits, comp.sectors, n);
    }

    // The order is own laps, first comparison, second comparison. sessionOfPosition and the tree
    // points rely on it, so it must not change here alone.
    for (const SessionRows& s : m_sess)
    {
        m_allLaps.insert(m_allLaps.end(), s.laps.begin(), s.laps.end());
    }

    if (m_pSession->raceType == kRaceTypeDrag)
    {
        loadDrag(raw);
    }

    // Both arrays have exactly n entries even if the lap has fewer rows or is not found; the
    // entries left over stay zero.
    m_selSectors.assign(static_cast<size_t>(n), SplitRecord_S{});
    m_selSplits.assign(static_cast<size_t>(n), SplitRecord_S{});
    if (cur >= 0)
    {
        const SessionRows& rows = m_sess[cur];
        size_t found = 0;
        for (size_t j = 0; j < rows.splits.size() && found < m_selSplits.size(); ++j)
        {
            if (rows.splits[j].lap_id == m_selLap.id)
            {
                m_selSplits[found] = rows.splits[j];
                m_selSectors[found] = rows.sectors[j];
                ++found;
            }
        }
    }

    // These three come last: the tree points and the extremes need the joined lap list, the ranges
    // need the splits and sectors of every session.
    loadChristmasTree(raw);
    computeExtremes();
    computeRanges();
}

// Turns cumulative splits into sectors by subtracting the row before, except at the first split of
// each lap, which already is a sector. With n = 3, splits of 20.1, 45.3 and 70.0 give sectors of
// 20.1, 25.2 and 24.7. The times are rounded before the subtraction so that a sector matches the
// difference of the split times as shown. The rows must be ordered by lap with n rows each, as j %
// n finds where a lap begins.
void CLapAnalysisData::deriveSectors(const std::vector<SplitRecord_S>& splits,
                                     std::vector<SplitRecord_S>& sectors, int n) const
{
    sectors = splits;
    for (size_t j = 0; j < sectors.size(); ++j)
    {
        if (j % static_cast<size_t>(n) > 0)
        {
            sectors[j].duration = written3(splits[j].duration) - written3(splits[j - 1].duration);
            sectors[j].distance = splits[j].distance - splits[j - 1].distance;
        }
    }
}

// Adds up the fastest valid time of each sector, whichever lap it comes from. With two sectors,
// laps of 30.1 + 29.9 and 29.8 + 30.2 both take 60.0, but the result is 29.8 + 29.9 = 59.7. Failed
// sectors and times of 0 or less do not count; a sector without a valid time stays 0 and adds
// nothing.
void CLapAnalysisData::computeTheoreticalBest()
{
    const int n = m_nSplitsPerLap;
    const std::vector<SplitRecord_S>& sectors = m_sess[0].sectors;
    m_bestSectors.assign(static_cast<size_t>(n), 0.0);
    m_dTheoreticalBest = 0.0;
    for (int k = 0; k < n; ++k)
    {
        double best = 0.0;
        // Steps by n, so it visits sector k of one lap after another.
        for (size_t j = static_cast<size_t>(k); j < sectors.size(); j += static_cast<size_t>(n))
        {
            const double d = sectors[j].duration;
            if (sectors[j].bFailed == 0 && d > 0.0 && (best == 0.0 || d < best))
            {
                best = d;
            }
        }
        m_bestSectors[static_cast<size_t>(k)] = written3(best);
        m_dTheoreticalBest += m_bestSectors[static_cast<size_t>(k)];
    }
}

// Finds the fastest n consecutive sectors, which may begin in the middle of a lap. With n = 3 and
// sectors 30.1, 30.5, 30.2, 29.8, 30.0, 30.9 the windows sum to 90.8, 90.5, 90.0 and 90.7, so the
// third wins. A window with a failed or zero sector is dropped as a whole. If none is left, the
// result stays 0.
void CLapAnalysisData::computeRollingBest()
{
    const int n = m_nSplitsPerLap;
    const std::vector<SplitRecord_S>& sectors = m_sess[0].sectors;
    const int total = static_cast<int>(sectors.size());
    m_rollingSectors.assign(static_cast<size_t>(n), 0.0);
    m_dRollingBest = 0.0;
    bool found = false;
    int bestStart = 0;
    // The written values are summed once per sector, then each window adds n of them.
    std::vector<double> w3(sectors.size());
    for (size_t j = 0; j < sectors.size(); ++j)
    {
        w3[j] = written3(sectors[j].duration);
    }
    for (int s = 0; s + n <= total; ++s)
    {
        bool ok = true;
        double time = 0.0;
        for (int i = 0; i < n && ok; ++i)
        {
            const SplitRecord_S& sec = sectors[static_cast<size_t>(s + i)];
            ok = sec.bFailed == 0 && sec.duration != 0.0;
            time += w3[static_cast<size_t>(s + i)];
        }
        // The strict comparison keeps the earliest of several equally fast windows.
        if (ok && (!found || time < m_dRollingBest))
        {
            found = true;
            m_dRollingBest = time;
            bestStart = s;
        }
    }
    if (found)
    {
        for (int i = 0; i < n; ++i)
        {
            // The remainder puts each time under its own sector number. A window that starts at
            // index 2 with n = 3 fills the entries 2, 0 and 1.
            m_rollingSectors[static_cast<size_t>((bestStart + i) % n)] =
                sectors[static_cast<size_t>(bestStart + i)].duration;
        }
    }
}

// Takes the extremes over the laps of all sessions, leaving out failed ones. In a minimum 0 means
// that nothing has been found yet, so values of 0 never become one: minimum speeds of 0, 42 and 38
// give 38.
void CLapAnalysisData::computeExtremes()
{
    LapExtremes_S& e = m_extremes;
    e = LapExtremes_S{};
    auto smallest = [](double& slot, double v) {
        if (v > 0.0 && (slot == 0.0 || v < slot))
        {
            slot = v;
        }
    };
    auto largest = [](double& slot, double v) {
        if (v > slot)
        {
            slot = v;
        }
    };
    for (const LapRecord_S& lap : m_allLaps)
    {
        if (lap.bFailed != 0)
        {
            continue;
        }
        smallest(e.minDuration, lap.duration);
        largest(e.maxDuration, lap.duration);
        largest(e.maxMaxSpd, lap.MaxSpd);
        smallest(e.minMaxSpd, lap.MaxSpd);
        largest(e.maxMinSpd, lap.MinSpd);
        smallest(e.minMinSpd, lap.MinSpd);
        largest(e.maxAvgSpd, lap.AvgSpd);
        smallest(e.minAvgSpd, lap.AvgSpd);
        smallest(e.minDistance, lap.distance);
        largest(e.maxDistance, lap.distance);
    }
}

// Stores a pair of values per split number k at 2k and 2k + 1, taken over all sessions. The sector
// and split times hold the smallest first and the largest second. The speeds are the other way
// round, highest first, so code that reads the arrays must not treat them alike. n must be above
// 0, which load() ensures by returning early.
void CLapAnalysisData::computeRanges()
{
    const size_t n = static_cast<size_t>(m_nSplitsPerLap);
    m_sectorRanges.assign(2 * n, 0.0);
    m_splitRanges.assign(2 * n, 0.0);
    m_splitSpeedRanges.assign(2 * n, 0.0);
    auto widen = [](double* pair, double v) {
        if (v > 0.0 && (pair[0] == 0.0 || v < pair[0]))
        {
            pair[0] = v;
        }
        if (v > pair[1])
        {
            pair[1] = v;
        }
    };
    for (const SessionRows& s : m_sess)
    {
        for (size_t j = 0; j < s.splits.size(); ++j)
        {
            const size_t k = j % n;
            if (s.sectors[j].bFailed == 0)
            {
                widen(&m_sectorRanges[2 * k], s.sectors[j].duration);
            }
            if (s.splits[j].bFailed == 0)
            {
                widen(&m_splitRanges[2 * k], s.splits[j].duration);
            }
            // Splits lie n to a lap, so j / n is the lap's position: with n = 4, row 9 belongs to
            // lap index 2. The speed depends on the failed flag of the lap itself, not on that of
            // the split row.
            const size_t lap = j / n;
            if (lap < s.laps.size() && s.laps[lap].bFailed == 0)
            {
                double* pair = &m_splitSpeedRanges[2 * k];
                const double v = s.splits[j].MaxSpd;
                if (v > pair[0])
                {
                    pair[0] = v;
                }
                if (v > 0.0 && (pair[1] == 0.0 || v < pair[1]))
                {
                    pair[1] = v;
                }
            }
        }
    }
}

// Loads runs, splits and sectors for each condition after the first. Table row r therefore belongs
// to condition r + 1, and four conditions give the rows 0 to 2. Each condition has its own split
// count, which is the row stride of its split and sector tables.
void CLapAnalysisData::loadDrag(CSessAnaDb* const stores[3])
{
    const int count = stores[0]->countConditions();
    if (count <= 0)
    {
        return;
    }
    m_conditions.assign(static_cast<size_t>(count), DragCondition_S{});
    m_conditions.resize(static_cast<size_t>(stores[0]->queryConditions(m_conditions.data(), count)));
    const int rows = static_cast<int>(m_conditions.size()) - 1;
    if (rows < 1)
    {
        return;
    }
    for (int s = 0; s < 3; ++s)
    {
        if (stores[s] == nullptr)
        {
            continue;
        }
        DragRows& d = m_sess[s].drag;
        const int lapCount = m_sess[s].lapCount;
        d.splitCounts.assign(static_cast<size_t>(rows), 0);
        d.runRows.resize(static_cast<size_t>(rows));
        d.splitRows.resize(static_cast<size_t>(rows));
        d.sectorRows.resize(static_cast<size_t>(rows));
        d.runPtrs.assign(static_cast<size_t>(rows), nullptr);
        d.splitPtrs.assign(static_cast<size_t>(rows), nullptr);
        d.sectorPtrs.assign(static_cast<size_t>(rows), nullptr);
        for (int r = 0; r < rows; ++r)
        {
            const size_t ri = static_cast<size_t>(r);
            const int c = stores[s]->countDragSplits(r + 1);
            // A condition without splits in this session keeps a count of 0, empty tables and null
            // pointers, which the readers test for.
            if (c <= 0 || lapCount <= 0)
            {
                continue;
            }
            d.splitCounts[ri] = c;
            std::vector<LapRecord_S>& runs = d.runRows[ri];
            runs.assign(static_cast<size_t>(lapCount), LapRecord_S{});
            runs.resize(static_cast<size_t>(stores[s]->queryDragLaps(r + 1, runs.data(), lapCount)));
            std::vector<SplitRecord_S>& splits = d.splitRows[ri];
            splits.assign(static_cast<size_t>(c) * lapCount, SplitRecord_S{});
            splits.resize(
                static_cast<size_t>(stores[s]->queryDragSplits(r + 1, splits.data(), c * lapCount)));
            deriveSectors(splits, d.sectorRows[ri], c);
            // These pointers lead into the tables filled just above. They stay valid only as long
            // as those vectors are not resized or reassigned.
            d.runPtrs[ri] = runs.empty() ? nullptr : runs.data();
            d.splitPtrs[ri] = splits.empty() ? nullptr : splits.data();
            d.sectorPtrs[ri] = d.sectorRows[ri].empty() ? nullptr : d.sectorRows[ri].data();
        }
    }
}

// Gives each run in the joined lap list a fixed block of kTreePointsPerRun points, for sessions
// with one of two names only. The points come from stored rows if the session itself has any,
// otherwise they are calculated from the way points for all sessions.
void CLapAnalysisData::loadChristmasTree(CSessAnaDb* const stores[3])
{
    if (m_pSession->sName != L"1/4 mile (1320 ft)" && m_pSession->sName != L"Christmas Tree")
    {
        return;
    }
    m_tree.assign(m_allLaps.size() * kTreePointsPerRun, TreePoint_S{});
    if (m_tree.empty())
    {
        return;
    }
    if (stores[0]->countChristmasTreeSplits() >= 1)
    {
        // Each row goes to the place of its run and distance, so a run with a missing row
        // leaves a zero point instead of shifting every later run.
        size_t offset = 0;
        for (int s = 0; s < 3; ++s)
        {
            const SessionRows& rows = m_sess[s];
            if (stores[s] != nullptr && !rows.laps.empty())
            {
                const int cap = kTreePointsPerRun * static_cast<int>(rows.laps.size());
                std::vector<SplitRecord_S> tree(static_cast<size_t>(cap));
                tree.resize(static_cast<size_t>(stores[s]->queryChristmasTreeSplits(tree.data(), cap)));
                for (const SplitRecord_S& row : tree)
                {
                    if (row.lap_id >= 1 && row.lap_id <= static_cast<int>(rows.laps.size()) && row.id >= 1 &&
                        row.id <= kTreePointsPerRun)
                    {
                        // Lap id and point id both count from 1. With 5 points per run, 4 laps in
                        // the earlier sessions, lap 2 and point 3, the index is (4 + 1) * 5 + 2 =
                        // 27.
                        m_tree[(offset + static_cast<size_t>(row.lap_id - 1)) * kTreePointsPerRun +
                               static_cast<size_t>(row.id - 1)] = {row.duration, row.MaxSpd};
                    }
                }
            }
            offset += rows.laps.size();
        }
    }
    else
    {
        treeFromWayPoints();
    }

    // Looks for the selected run's position in the joined list by skipping the laps of the
    // sessions before it. If no session matches, pos stays -1 and the pointer stays null.
    int pos = -1;
    const int sel = m_nSelLapId - 1;
    const int n0 = static_cast<int>(m_sess[0].laps.size());
    const int n1 = static_cast<int>(m_sess[1].laps.size());
    if (m_nCurSessId == m_pSession->id)
    {
        pos = sel;
    }
    else if (m_pSession->comp1 > 0 && m_nCurSessId == m_pSession->comp1)
    {
        pos = n0 + sel;
    }
    else if (m_pSession->comp2 > 0 && m_nCurSessId == m_pSession->comp2)
    {
        pos = n0 + n1 + sel;
    }
    if (pos >= 0 && static_cast<size_t>(pos) < m_allLaps.size())
    {
        // Points into m_tree, so m_tree must not be resized from here on.
        m_pSelTree = m_tree.data() + static_cast<size_t>(pos) * kTreePointsPerRun;
    }
}

// Calculates time and speed at each tree distance from the recorded way points of a run. Distances
// and times count from the run's first way point. A distance that the run does not reach keeps its
// zero point.
void CLapAnalysisData::treeFromWayPoints()
{
    size_t pos = 0;
    for (int s = 0; s < 3; ++s)
    {
        const SessionRows& rows = m_sess[s];
        if (rows.laps.empty())
        {
            continue;
        }
        CSessDb points(rows.id);
        std::vector<WayPoint_S> wp;
        for (const LapRecord_S& lap : rows.laps)
        {
            TreePoint_S* out = &m_tree[pos * kTreePointsPerRun];
            // Moves on before the check below, so a skipped run keeps its block of zeros and the
            // runs after it stay in place.
            ++pos;
            // Both ends count: way points 101 to 150 are 50 points. At least two are needed to
            // form a step.
            const int64_t count = lap.finish_wp - lap.start_wp + 1;
            if (lap.start_wp < 1 || count < 2)
            {
                continue;
            }
            wp.assign(static_cast<size_t>(count), WayPoint_S{});
            points.queryWayPointsBetween(static_cast<int>(lap.start_wp), static_cast<int>(lap.finish_wp),
                                         wp.data());
            const double t0 = wayPointTime(wp[0]);
            const double d0 = wp[0].distance;
            int target = 0;
            for (size_t j = 1; j < wp.size() && target < kTreePointsPerRun; ++j)
            {
                const WayPoint_S& q = wp[j - 1];
                const WayPoint_S& p = wp[j];
                const double km = kTreeFeet[target] / kFeetPerMetre / 1000.0;
                const double dp = p.distance - d0;
                const double dq = q.distance - d0;
                if (dp >= km)
                {
                    // A point that is already past the target (two targets in one step) or a
                    // step without distance gives the earlier point, never a division by 0.
                    const double span = dp - dq;
                    // Share of the step that lies before the target. For 60 ft, about 0.01829 km,
                    // in a step from 0.010 to 0.020 km it is about 0.83. Times of 1.5 and 1.6 s
                    // then give about 1.583 s, and speeds of 40 and 50 give about 48.3.
                    const double f = span > 0.0 ? std::clamp((km - dq) / span, 0.0, 1.0) : 0.0;
                    const double tq = wayPointTime(q) - t0;
                    const double tp = wayPointTime(p) - t0;
                    out[target] = {tq + f * (tp - tq), q.speed + f * (p.speed - q.speed)};
                    ++target;
                }
            }
        }
    }
}

// Any of the output pointers may be null. The result is never null and points to a member, so it
// lives as long as this object.
const LapRecord_S* CLapAnalysisData::getSelectedLap(int* currentSessionId, int* selectedLapId,
                                                    int* splitsPerLap) const
{
    if (currentSessionId != nullptr)
    {
        *currentSessionId = m_nCurSessId;
    }
    if (selectedLapId != nullptr)
    {
        *selectedLapId = m_nSelLapId;
    }
    if (splitsPerLap != nullptr)
    {
        *splitsPerLap = m_nSplitsPerLap;
    }
    return &m_selLap;
}

// Can be above 0 for the session itself while getAllLaps returns null, as its laps are read before
// the search for splits may end the loading.
int CLapAnalysisData::getLapCount(int sessionIndex) const
{
    return sessionIndex >= 0 && sessionIndex < 3 ? static_cast<int>(m_sess[sessionIndex].laps.size()) : 0;
}

const LapRecord_S* CLapAnalysisData::getAllLaps(int* count) const
{
    // Built only with split rows, like every derived array.
    const bool built = m_nSplitsPerLap > 0 && !m_allLaps.empty();
    if (count != nullptr)
    {
        *count = built ? static_cast<int>(m_allLaps.size()) : 0;
    }
    return built ? m_allLaps.data() : nullptr;
}

const double* CLapAnalysisData::getTheoreticalBest(double* best) const
{
    if (best != nullptr)
    {
        *best = m_dTheoreticalBest;
    }
    return dataOf(m_bestSectors);
}

// A best of 0 means that no run of consecutive valid sectors was found.
const double* CLapAnalysisData::getRollingBest(double* best) const
{
    if (best != nullptr)
    {
        *best = m_dRollingBest;
    }
    return dataOf(m_rollingSectors);
}

const DragCondition_S* CLapAnalysisData::getConditions(int* count) const
{
    if (count != nullptr)
    {
        *count = static_cast<int>(m_conditions.size());
    }
    return dataOf(m_conditions);
}

// r counts from 0 and stands for condition r + 1, as in loadDrag. Indexes out of range and
// sessions without drag tables give 0.
int CLapAnalysisData::getDragRunCount(int sessionIndex, int r) const
{
    if (sessionIndex < 0 || sessionIndex > 2 || r < 0 ||
        static_cast<size_t>(r) >= m_sess[sessionIndex].drag.runRows.size())
    {
        return 0;
    }
    return static_cast<int>(m_sess[sessionIndex].drag.runRows[static_cast<size_t>(r)].size());
}

const TreePoint_S* CLapAnalysisData::getChristmasTreePoints(int* count) const
{
    if (count != nullptr)
    {
        *count = static_cast<int>(m_tree.size());
    }
    return dataOf(m_tree);
}

// Turns a position in the joined list into a session slot and a lap index within it. With 5, 3 and
// 4 laps, position 6 becomes session 1, lap 1. Past the end it returns -1 and leaves *lapIndex
// untouched.
int CLapAnalysisData::sessionOfPosition(int i, int* lapIndex) const
{
    for (int s = 0; s < 3; ++s)
    {
        const int n = static_cast<int>(m_sess[s].laps.size());
        if (i < n)
        {
            *lapIndex = i;
            return s;
        }
        i -= n;
    }
    return -1;
}

// Shared entry check of the drag getters: finds the session and the run id for position i. The
// highest r is two below the number of conditions because the first condition has no table row. It
// also fails when the current session is in none of the slots, so getters that need no reference
// run return 0 then too.
bool CLapAnalysisData::dragPair(int r, int i, int* sessionIndex, int* runId) const
{
    if (m_pSession == nullptr || i < 0 || static_cast<size_t>(i) >= m_allLaps.size() || r < 0 ||
        r > static_cast<int>(m_conditions.size()) - 2)
    {
        return false;
    }
    int lapIndex = 0;
    *sessionIndex = sessionOfPosition(i, &lapIndex);
    *runId = m_allLaps[static_cast<size_t>(i)].id;
    return *sessionIndex >= 0 && currentSessionIndex() >= 0;
}

// Finds the block of split or sector rows of a run by its place: with 4 splits per run, id 3
// starts at row 8 and needs at least 12 rows. A block that would reach past the end gives null. A
// non-null result therefore proves that r is in range and the count is above 0, which the callers
// rely on. The session index must already be checked.
const SplitRecord_S* CLapAnalysisData::dragRunRows(int sessionIndex, int r, int id, bool sectors) const
{
    const DragRows& d = m_sess[sessionIndex].drag;
    if (static_cast<size_t>(r) >= d.splitCounts.size() || id < 1)
    {
        return nullptr;
    }
    const size_t c = static_cast<size_t>(d.splitCounts[static_cast<size_t>(r)]);
    const std::vector<SplitRecord_S>& rows =
        sectors ? d.sectorRows[static_cast<size_t>(r)] : d.splitRows[static_cast<size_t>(r)];
    if (c == 0 || static_cast<size_t>(id) * c > rows.size())
    {
        return nullptr;
    }
    return rows.data() + static_cast<size_t>(id - 1) * c;
}

// Searches by id and not by place, so a gap in the stored runs gives null and never the record of
// another run.
const LapRecord_S* CLapAnalysisData::dragRunRecord(int sessionIndex, int r, int id) const
{
    const DragRows& d = m_sess[sessionIndex].drag;
    if (static_cast<size_t>(r) >= d.runRows.size())
    {
        return nullptr;
    }
    for (const LapRecord_S& run : d.runRows[static_cast<size_t>(r)])
    {
        if (run.id == id)
        {
            return &run;
        }
    }
    return nullptr;
}

double CLapAnalysisData::dragRunTimeDiff(int r, int i) const
{
    int s = 0, id = 0;
    if (!dragPair(r, i, &s, &id))
    {
        return 0.0;
    }
    const SplitRecord_S* run = dragRunRows(s, r, id, false);
    const SplitRecord_S* ref = dragRunRows(currentSessionIndex(), r, m_nSelLapId, false);
    if (run == nullptr || ref == nullptr)
    {
        return 0.0;
    }
    const int c = m_sess[s].drag.splitCounts[static_cast<size_t>(r)];
    const int cRef = m_sess[currentSessionIndex()].drag.splitCounts[static_cast<size_t>(r)];
    // The last cumulative split stands for the whole run. Each side uses its own split count, as
    // two sessions may differ in it.
    return diffRounded3(run[c - 1].duration, ref[cRef - 1].duration);
}

double CLapAnalysisData::dragRunDistanceDiff(int r, int i) const
{
    int s = 0, id = 0;
    if (!dragPair(r, i, &s, &id))
    {
        return 0.0;
    }
    const SplitRecord_S* run = dragRunRows(s, r, id, false);
    const SplitRecord_S* ref = dragRunRows(currentSessionIndex(), r, m_nSelLapId, false);
    if (run == nullptr || ref == nullptr)
    {
        return 0.0;
    }
    const int c = m_sess[s].drag.splitCounts[static_cast<size_t>(r)];
    const int cRef = m_sess[currentSessionIndex()].drag.splitCounts[static_cast<size_t>(r)];
    const double factor = m_nUnit != 0 ? 1000.0 * kFeetPerMetre : 1000.0;
    // Distances are in km and are converted before rounding, so the two decimals apply to the unit
    // shown: 0.4023 against 0.4020 km gives 0.30 m or 0.98 ft.
    return diffRounded2(run[c - 1].distance * factor, ref[cRef - 1].distance * factor);
}

// With splits set it compares the cumulative times at split k, otherwise the sector times, hence
// the negated flag passed to dragRunRows.
double CLapAnalysisData::dragSplitTimeDiff(bool splits, int r, int k, int i) const
{
    int s = 0, id = 0;
    if (!dragPair(r, i, &s, &id) || k < 0)
    {
        return 0.0;
    }
    const SplitRecord_S* run = dragRunRows(s, r, id, !splits);
    const SplitRecord_S* ref = dragRunRows(currentSessionIndex(), r, m_nSelLapId, !splits);
    // The null tests must come first, since only they show that splitCounts has an entry r. k must
    // exist in both runs.
    if (run == nullptr || ref == nullptr || k >= m_sess[s].drag.splitCounts[static_cast<size_t>(r)] ||
        k >= m_sess[currentSessionIndex()].drag.splitCounts[static_cast<size_t>(r)])
    {
        return 0.0;
    }
    return diffRounded3(run[k].duration, ref[k].duration);
}

// Reads the run's own record, whereas dragRunTimeDiff works on the last split row. A missing run
// gives 0.
double CLapAnalysisData::dragRunDuration(int r, int i) const
{
    int s = 0, id = 0;
    if (!dragPair(r, i, &s, &id))
    {
        return 0.0;
    }
    const LapRecord_S* run = dragRunRecord(s, r, id);
    return run != nullptr ? run->duration : 0.0;
}

double CLapAnalysisData::dragRunMaxSpeedDiff(int r, int i) const
{
    int s = 0, id = 0;
    if (!dragPair(r, i, &s, &id))
    {
        return 0.0;
    }
    const LapRecord_S* run = dragRunRecord(s, r, id);
    const LapRecord_S* ref = dragRunRecord(currentSessionIndex(), r, m_nSelLapId);
    if (run == nullptr || ref == nullptr)
    {
        return 0.0;
    }
    const double factor = m_nUnit != 0 ? kMilesPerKm : 1.0;
    // Converted to mph first if needed, so that the rounding applies to the speeds as shown.
    return diffRounded2(run->MaxSpd * factor, ref->MaxSpd * factor);
}

double CLapAnalysisData::dragRunMaxSpeed(int r, int i) const
{
    int s = 0, id = 0;
    if (!dragPair(r, i, &s, &id))
    {
        return 0.0;
    }
    const LapRecord_S* run = dragRunRecord(s, r, id);
    return run == nullptr ? 0.0 : run->MaxSpd * (m_nUnit == 1 ? kMilesPerKm : 1.0);
}

// Returns metres or feet without rounding; 0.4 km becomes 400 m or about 1312.34 ft.
double CLapAnalysisData::dragRunDistance(int r, int i) const
{
    int s = 0, id = 0;
    if (!dragPair(r, i, &s, &id))
    {
        return 0.0;
    }
    const LapRecord_S* run = dragRunRecord(s, r, id);
    return run == nullptr ? 0.0 : run->distance * 1000.0 * (m_nUnit == 1 ? kFeetPerMetre : 1.0);
}
