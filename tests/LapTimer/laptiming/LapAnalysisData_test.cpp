// The lap-analysis model over real analysis files: synthetic sessions analysed by the lap engine
// manager in a temp workspace, and a few files written row by row for the rounding rules. The
// expected figures come from the motion in closed form or from the stored rows, computed here.

#include "LapAnalysisData.h"

#include "LapTimer/laptiming/AnalysedSession.h"
#include "LapTimer/laptiming/DragSession.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "UnitSetting.h"

#include "Platform/Utf.h"
#include "support/BrakingLaps.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// A value written with three (or two) decimals and read back.
double r3(double v)
{
    // Going through text gives the double nearest to the printed decimals, so results can be
    // compared exactly with figures that were rounded the same way: 12.3456 becomes 12.346 and
    // 30.0004 becomes 30.0.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return std::strtod(buf, nullptr);
}

class LapAnalysisDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own directory, and the registry setting points to it before
        // initPath() runs. The session list and the unit setting are shared by the whole process,
        // so the selection and the unit are put back to 0 here and again in TearDown; otherwise a
        // test that changes the unit would alter the figures of the next one.
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
        CSessListDb::getInstance()->initPath();
        CSessListDb::getInstance()->setCurSession(0);
        getUnitSetting()->m_nDistanceUnit = 0;
    }
    void TearDown() override
    {
        CSessListDb::getInstance()->setCurSession(0);
        getUnitSetting()->m_nDistanceUnit = 0;
    }
    std::string m_workspace;
};

using testenv::BrakingRun;
using testenv::driveBrakingLaps;

// One start and finish gate and three split gates cut the lap into four sectors. That 4 returns
// throughout the tests as the number of rows per lap.
struct Circuit
{
    synth::Track track{300.0, 400.0, 60.0};
    std::vector<Beacon_S> gates;
    std::vector<double> at; // arc lengths of the split gates, then the finish
    Circuit()
    {
        gates.push_back(track.gate(0, 50.0));
        for (int k = 1; k <= 3; ++k)
        {
            gates.push_back(track.gate(3, track.straightStart(k) + 100.0));
            at.push_back(track.straightStart(k) + 100.0);
        }
        // The finish is the start gate met one lap later, at 50 m plus the track length. With it
        // as the last entry, splitTime treats the whole lap as its fourth split.
        at.push_back(50.0 + track.length());
    }
    // Closed-form time from the start of lap j (1-based) to gate k (0-based, the last = finish).
    double splitTime(const synth::Motion& m, int j, int k) const
    {
        // The arc lengths in `at` belong to lap 1 and count from the track's origin, so the 50 m
        // already in lap0 is taken off before adding one. For lap 2 and the finish this gives 50 +
        // 2 track lengths, which is where lap 3 starts.
        const double lap0 = 50.0 + (j - 1) * track.length();
        return m.timeAt(lap0 - 50.0 + at[static_cast<size_t>(k)]) - m.timeAt(lap0);
    }
};

SessList_S sessionRow(int raceType, const wchar_t* name)
{
    SessList_S row;
    row.raceType = raceType;
    row.sName = name;
    row.nHz = 25;
    row.startTime = 1700000000;
    return row;
}
} // namespace

TEST_F(LapAnalysisDataTest, CircuitSessionWithTwoComparisons)
{
    const Circuit c;
    // Each figure is the speed of one lap in m/s. Lap 3 at 43 is the fastest of this session,
    // while the 44 of the second session is the fastest of all three.
    const BrakingRun a = driveBrakingLaps(c.track, {40.0, 41.0, 43.0, 38.0, 42.0});
    const BrakingRun b = driveBrakingLaps(c.track, {39.0, 44.0});
    const BrakingRun d = driveBrakingLaps(c.track, {41.0, 40.0, 42.0});
    const int idA = synth::addSession(sessionRow(0, L"Synthetic"), a.samples);
    const int idB = synth::addSession(sessionRow(0, L"Synthetic"), b.samples);
    const int idC = synth::addSession(sessionRow(0, L"Synthetic"), d.samples);
    const synth::RunResult ra = synth::analyseCircuit(idA, 0, c.gates, a.samples);
    // A comparison is analysed over the same gates as the main session and stored under the pair
    // of ids, with 0 standing for the session itself. That is why the files are opened later as
    // (idA, 0) or (idA, idB).
    const synth::RunResult rb = synth::analyseCircuit(idA, idB, c.gates, b.samples);
    const synth::RunResult rc = synth::analyseCircuit(idA, idC, c.gates, d.samples);
    ASSERT_EQ(5, ra.laps);
    ASSERT_EQ(3, ra.bestLap);
    ASSERT_EQ(2, rb.laps);
    ASSERT_EQ(3, rc.laps);
    synth::setLapSummary(idA, ra, idB, idC);
    // The fastest lap is marked failed after the analysis; the model must leave it out of every
    // best, extreme and range while still handing out its rows.
    CSessAnaDb fileA(idA, 0);
    ASSERT_TRUE(fileA.setLapFailed(3, true));
    SessList_S* cur = synth::selectWithComparisons(idA, &rb, idB, &rc, idC);

    // Two zeros ask for the defaults: the current session and its best lap. That lap remains
    // number 3 although it has since been marked failed, since the stored summary still names it.
    const CLapAnalysisData model(cur, 0, 0);
    EXPECT_EQ(0, model.currentSessionIndex());
    int curId = 0, selId = 0, n = 0;
    const LapRecord_S* sel = model.getSelectedLap(&curId, &selId, &n);
    EXPECT_EQ(idA, curId);
    EXPECT_EQ(3, selId); // the best lap of the analysis
    EXPECT_EQ(3, sel->id);
    ASSERT_EQ(4, n);
    EXPECT_STREQ(L"km/h", model.getSpeedUnitText().GetString());

    int all = 0;
    const LapRecord_S* laps = model.getAllLaps(&all);
    ASSERT_EQ(10, all);
    // getAllLaps hands out the laps of the session, then those of comparison 1, then those of
    // comparison 2. Lap numbers start again at 1 in each, so an id alone does not identify a lap
    // here.
    const int expectIds[10] = {1, 2, 3, 4, 5, 1, 2, 1, 2, 3};
    const synth::Motion* motions[3] = {&a.motion, &b.motion, &d.motion};
    const int sessionOf[10] = {0, 0, 0, 0, 0, 1, 1, 2, 2, 2};
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(expectIds[i], laps[i].id) << i;
        EXPECT_NEAR(c.splitTime(*motions[sessionOf[i]], laps[i].id, 3), laps[i].duration, 0.001) << i;
    }
    EXPECT_EQ(2, model.getCompareLaps1()[1].id);
    EXPECT_EQ(1, model.getCompareLaps2()[0].id);

    // Sectors are differences of the splits as shown, and match the motion.
    std::vector<SplitRecord_S> rowsA(20);
    ASSERT_EQ(20, fileA.queryAllSplits(rowsA.data(), 20));
    const SplitRecord_S* splits = model.getSplits();
    const SplitRecord_S* sectors = model.getSectors();
    for (int j = 0; j < 20; ++j)
    {
        const int k = j % 4;
        // The failed mark is set on the lap, and the model must pass it on to the four splits of
        // that lap.
        EXPECT_EQ(rowsA[j].lap_id == 3 ? 1 : 0, splits[j].bFailed) << j;
        // The first sector of a lap is the stored split as it is, with its full decimals. The
        // later ones subtract two rounded splits, so a table of splits and sectors adds up as
        // shown.
        const double expected =
            k == 0 ? rowsA[j].duration : r3(rowsA[j].duration) - r3(rowsA[j - 1].duration);
        EXPECT_EQ(expected, sectors[j].duration) << j;
        const double closed =
            c.splitTime(a.motion, j / 4 + 1, k) - (k == 0 ? 0.0 : c.splitTime(a.motion, j / 4 + 1, k - 1));
        // Each rounded split can be off by 0.5 ms, so a sector can be off by 1 ms from rounding
        // alone; the limit of 2 ms leaves the rest to the timing.
        EXPECT_NEAR(closed, sectors[j].duration, 0.002) << j;
    }

    // Theoretical best: the best valid sector of each position, as shown, summed.
    double theo = 0.0, theoClosed = 0.0;
    const double* best = model.getTheoreticalBest(&theo);
    double sum = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        // Zero stands for "no value yet" in both minima, which works because each sector takes
        // some time. Lap 3 is skipped by number, matching the lap that was marked failed above.
        double m = 0.0, mc = 0.0;
        for (int lap = 1; lap <= 5; ++lap)
        {
            if (lap == 3)
            {
                continue;
            }
            const double v = sectors[(lap - 1) * 4 + k].duration;
            m = m == 0.0 ? v : std::min(m, v);
            const double closed =
                c.splitTime(a.motion, lap, k) - (k == 0 ? 0.0 : c.splitTime(a.motion, lap, k - 1));
            mc = mc == 0.0 ? closed : std::min(mc, closed);
        }
        EXPECT_EQ(r3(m), best[k]) << k;
        sum += r3(m);
        theoClosed += mc;
    }
    // The total is the sum of the rounded sectors, not a rounded sum of exact ones, so it agrees
    // with the four figures shown beside it.
    EXPECT_DOUBLE_EQ(sum, theo);
    EXPECT_NEAR(theoClosed, theo, 0.004);

    // Rolling best: brute force over windows that do not touch lap 3.
    double rolling = 0.0;
    const double* rollSectors = model.getRollingBest(&rolling);
    double bestWindow = 0.0;
    int bestStart = -1;
    // A window is four sectors in a row and may start at any gate, so 20 sectors give 17 windows.
    // Lap 3 fills rows 8 to 11, which rules out the starts 5 to 11 and leaves ten. The strict
    // comparison keeps the earliest of equal windows.
    for (int s = 0; s + 4 <= 20; ++s)
    {
        bool ok = true;
        double t = 0.0;
        for (int i = s; i < s + 4; ++i)
        {
            ok = ok && rowsA[i].lap_id != 3;
            t += r3(sectors[i].duration);
        }
        if (ok && (bestStart < 0 || t < bestWindow))
        {
            bestWindow = t;
            bestStart = s;
        }
    }
    EXPECT_DOUBLE_EQ(bestWindow, rolling);
    for (int i = 0; i < 4; ++i)
    {
        // The sectors of the window are stored by their position in the lap, not in driving order.
        // A window that starts at row 13 would fill the places 1, 2, 3 and then 0. The values keep
        // the full decimals although the windows were compared on rounded ones.
        EXPECT_EQ(sectors[bestStart + i].duration, rollSectors[(bestStart + i) % 4]);
    }

    // Extremes and ranges over the valid laps and rows of all three sessions.
    LapExtremes_S e{};
    // The starting values lie outside anything a lap can give, so the first valid lap replaces
    // them.
    double minDur = 1e9, maxDur = 0, maxMax = 0, minMax = 1e9, minDist = 1e9, maxDist = 0;
    for (int i = 0; i < 10; ++i)
    {
        if (laps[i].bFailed)
        {
            continue;
        }
        minDur = std::min(minDur, laps[i].duration);
        maxDur = std::max(maxDur, laps[i].duration);
        maxMax = std::max(maxMax, laps[i].MaxSpd);
        minMax = std::min(minMax, laps[i].MaxSpd);
        minDist = std::min(minDist, laps[i].distance);
        maxDist = std::max(maxDist, laps[i].distance);
    }
    e = model.getLapExtremes();
    EXPECT_EQ(minDur, e.minDuration);
    EXPECT_EQ(maxDur, e.maxDuration);
    EXPECT_EQ(maxMax, e.maxMaxSpd);
    EXPECT_EQ(minMax, e.minMaxSpd);
    EXPECT_EQ(minDist, e.minDistance);
    EXPECT_EQ(maxDist, e.maxDistance);
    EXPECT_NEAR(c.splitTime(b.motion, 2, 3), e.minDuration, 0.001); // comparison 1's 44 m/s lap
    EXPECT_NEAR(44.0 * 3.6, e.maxMaxSpd, 0.01);

    const SplitRecord_S* sec[3] = {model.getSectors(), model.getCompareSectors1(),
                                   model.getCompareSectors2()};
    const SplitRecord_S* spl[3] = {model.getSplits(), model.getCompareSplits1(), model.getCompareSplits2()};
    const int lapsOf[3] = {5, 2, 3};
    const double* secRanges = model.getSectorDurationRanges();
    const double* splitRanges = model.getSplitDurationRanges();
    const double* speedRanges = model.getSplitSpeedRanges();
    for (int k = 0; k < 4; ++k)
    {
        double lo = 1e9, hi = 0, slo = 1e9, shi = 0, vlo = 1e9, vhi = 0;
        for (int s = 0; s < 3; ++s)
        {
            for (int lap = 0; lap < lapsOf[s]; ++lap)
            {
                const SplitRecord_S& x = sec[s][lap * 4 + k];
                const SplitRecord_S& y = spl[s][lap * 4 + k];
                // Split and sector rows run in parallel, so the mark on the sector row decides for
                // both. Dropping this check would let the failed lap into the ranges of its
                // session.
                if (x.bFailed)
                {
                    continue;
                }
                lo = std::min(lo, x.duration);
                hi = std::max(hi, x.duration);
                slo = std::min(slo, y.duration);
                shi = std::max(shi, y.duration);
                vlo = std::min(vlo, y.MaxSpd);
                vhi = std::max(vhi, y.MaxSpd);
            }
        }
        EXPECT_EQ(lo, secRanges[2 * k]) << k;
        EXPECT_EQ(hi, secRanges[2 * k + 1]) << k;
        EXPECT_EQ(slo, splitRanges[2 * k]) << k;
        EXPECT_EQ(shi, splitRanges[2 * k + 1]) << k;
        // The pairs are not all in the same order: the two duration ranges hold low then high,
        // while the speed range holds high then low.
        EXPECT_EQ(vhi, speedRanges[2 * k]) << k;
        EXPECT_EQ(vlo, speedRanges[2 * k + 1]) << k;
    }
    // The selected (failed) lap's own rows.
    const SplitRecord_S* selSplits = model.getSelectedLapSplits();
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(3, selSplits[k].lap_id);
        EXPECT_EQ(k + 1, selSplits[k].id);
        // The rows of lap 3 begin at 8, after two laps of four sectors. Failed or not, the
        // selected lap still gets its own rows.
        EXPECT_EQ(sectors[8 + k].duration, model.getSelectedLapSectors()[k].duration);
    }
    // A circuit session has neither drag conditions nor tree points, and both getters must accept
    // a null count.
    EXPECT_EQ(nullptr, model.getConditions(nullptr));
    EXPECT_EQ(nullptr, model.getChristmasTreePoints(nullptr));
}

TEST_F(LapAnalysisDataTest, SelectedLapOfAComparisonSessionAndUnits)
{
    const Circuit c;
    const BrakingRun a = driveBrakingLaps(c.track, {40.0, 41.0});
    const BrakingRun b = driveBrakingLaps(c.track, {39.0, 44.0, 40.0});
    const int idA = synth::addSession(sessionRow(0, L"Synthetic"), a.samples);
    const int idB = synth::addSession(sessionRow(0, L"Synthetic"), b.samples);
    const synth::RunResult ra = synth::analyseCircuit(idA, 0, c.gates, a.samples);
    const synth::RunResult rb = synth::analyseCircuit(idA, idB, c.gates, b.samples);
    synth::setLapSummary(idA, ra, idB);
    SessList_S* cur = synth::selectWithComparisons(idA, &rb, idB, nullptr, 0);
    getUnitSetting()->m_nDistanceUnit = CUnitSetting::DIST_NAUTICAL;

    // Here the selection names lap 2 of comparison 1. The session index counts 0 for the session
    // itself and 1 or 2 for the comparisons.
    const CLapAnalysisData model(cur, idB, 2);
    EXPECT_EQ(1, model.currentSessionIndex());
    // The nautical setting has no texts of its own in this model: it is shown with the imperial
    // unit, mph and ft.
    EXPECT_EQ(1, model.getUnit());
    EXPECT_STREQ(L"mph", model.getSpeedUnitText().GetString());
    EXPECT_STREQ(L"ft", model.getDistanceUnitText().GetString());
    int curId = 0, selId = 0, n = 0;
    const LapRecord_S* sel = model.getSelectedLap(&curId, &selId, &n);
    EXPECT_EQ(idB, curId);
    EXPECT_EQ(2, sel->id);
    EXPECT_NEAR(c.splitTime(b.motion, 2, 3), sel->duration, 0.001);
    EXPECT_EQ(nullptr, model.getCompareLaps2());
    for (int k = 0; k < n; ++k)
    {
        // The rows of lap 2 start at index 4 of the comparison's arrays, so the selected lap must
        // be read from there and not from the current session, which also has a lap 2.
        EXPECT_EQ(model.getCompareSplits1()[4 + k].duration, model.getSelectedLapSplits()[k].duration);
        EXPECT_EQ(model.getCompareSectors1()[4 + k].duration, model.getSelectedLapSectors()[k].duration);
    }
    // A session id that is none of the three selects nothing.
    const CLapAnalysisData other(cur, 9999, 1);
    EXPECT_EQ(-1, other.currentSessionIndex());
    // The getter still returns a record when nothing is selected, with id 0, and takes null for
    // the three outputs.
    EXPECT_EQ(0, other.getSelectedLap(nullptr, nullptr, nullptr)->id);
}

namespace
{
SplitRecord_S splitRow(int lap, int id, double duration, double distance = 0.0)
{
    SplitRecord_S s{};
    s.lap_id = lap;
    s.id = id;
    s.duration = duration;
    s.distance = distance;
    // The speed differs for each position, so rows put in the wrong place would show.
    s.MaxSpd = 100.0 + id;
    return s;
}

// A file of laps whose sectors are given; splits are their running sums.
SessList_S handMade(int id, const std::vector<std::vector<double>>& sectors, std::vector<int> failed = {})
{
    // This file is written without any analysis and its id is not entered in the session list; the
    // tests pass the returned row straight to the model. Laps are numbered from 1, and `failed`
    // uses those numbers.
    CSessAnaDb db(id, 0);
    int lapId = 0;
    for (const std::vector<double>& lap : sectors)
    {
        ++lapId;
        LapRecord_S rec{};
        rec.id = lapId;
        rec.bFailed = std::count(failed.begin(), failed.end(), lapId) > 0;
        double t = 0.0;
        int k = 0;
        for (double s : lap)
        {
            t += s;
            // The splits are cumulative, so sectors of 10, 11 and 12 s are stored as 10, 21 and 33
            // s. The distance is merely the time divided by 100, which keeps it growing along the
            // lap.
            EXPECT_TRUE(db.insertSplit(splitRow(lapId, ++k, t, t / 100.0), 0));
        }
        rec.duration = t;
        rec.distance = t / 100.0;
        EXPECT_TRUE(db.insertLap(rec, 0));
    }
    SessList_S row;
    row.id = id;
    row.laps = lapId;
    // Lap 1 is named as the best whatever the times are, which also holds when it is marked
    // failed.
    row.bestLapNo = 1;
    return row;
}
} // namespace

TEST_F(LapAnalysisDataTest, SectorRoundingAndRollingWindows)
{
    // Sector durations come from the splits as shown: 30.000 - 12.346.
    {
        CSessAnaDb db(601, 0);
        ASSERT_TRUE(db.insertSplit(splitRow(1, 1, 12.3456), 0));
        ASSERT_TRUE(db.insertSplit(splitRow(1, 2, 30.0004), 0));
        LapRecord_S lap{};
        lap.id = 1;
        lap.duration = 30.0004;
        ASSERT_TRUE(db.insertLap(lap, 0));
        SessList_S row;
        row.id = 601;
        row.laps = 1;
        row.bestLapNo = 1;
        const CLapAnalysisData model(&row, 0, 0);
        // The exact difference is 17.6548 s, which would be shown as 17.655. Subtracting the
        // rounded splits gives 17.654, the figure a reader gets from the two splits on screen.
        EXPECT_DOUBLE_EQ(30.0 - 12.346, model.getSectors()[1].duration);
        EXPECT_EQ(12.3456, model.getSectors()[0].duration);
    }
    // Lap 2 failed: only the windows of lap 1 and lap 3 count.
    {
        // The failed lap would win with 27 s. Without it, and without windows that touch it, only
        // two remain: lap 1 with 33 s and lap 3 with 33.5 s. The theoretical best still mixes the
        // two laps, 10 + 10.5 + 12 = 32.5 s.
        SessList_S row = handMade(602, {{10, 11, 12}, {9, 9, 9}, {10.5, 10.5, 12.5}}, {2});
        const CLapAnalysisData model(&row, 0, 0);
        double rolling = 0.0, theo = 0.0;
        const double* r = model.getRollingBest(&rolling);
        EXPECT_DOUBLE_EQ(33.0, rolling);
        EXPECT_EQ(10.0, r[0]);
        EXPECT_EQ(11.0, r[1]);
        EXPECT_EQ(12.0, r[2]);
        const double* best = model.getTheoreticalBest(&theo);
        EXPECT_DOUBLE_EQ(10.0 + 10.5 + 12.0, theo);
        EXPECT_EQ(10.0, best[0]);
    }
    // A zero sector keeps every window over it out; the best window runs across the line and
    // its sectors are stored by position.
    {
        // In a row the sectors are 10, 11, 0, 9, 10, 12, 7, 12, 12. The three windows over the
        // zero would add up to 21, 20 and 19 s and beat the true best, so a missing time must
        // never count as a fast one.
        SessList_S row = handMade(603, {{10, 11, 0}, {9, 10, 12}, {7, 12, 12}});
        const CLapAnalysisData model(&row, 0, 0);
        double rolling = 0.0;
        const double* r = model.getRollingBest(&rolling);
        EXPECT_DOUBLE_EQ(29.0, rolling); // 10 + 12 of lap 2, 7 of lap 3
        EXPECT_EQ(7.0, r[0]);
        EXPECT_EQ(10.0, r[1]);
        EXPECT_EQ(12.0, r[2]);
    }
    // No window qualifies: every lap failed.
    {
        SessList_S row = handMade(604, {{10, 11}, {9, 10}}, {1, 2});
        const CLapAnalysisData model(&row, 0, 0);
        // Both start at -1 so that the zeros below can only come from the model, which reports 0
        // when there is nothing to choose from.
        double rolling = -1.0, theo = -1.0;
        model.getRollingBest(&rolling);
        model.getTheoreticalBest(&theo);
        EXPECT_EQ(0.0, rolling);
        EXPECT_EQ(0.0, theo);
        EXPECT_EQ(0.0, model.getLapExtremes().minDuration);
        EXPECT_EQ(0.0, model.getSectorDurationRanges()[0]);
    }
}

TEST_F(LapAnalysisDataTest, SessionsWithoutLapsOrSplits)
{
    // Laps but no split rows anywhere: only the laps and the selected lap.
    CSessAnaDb db(605, 0);
    for (int id = 1; id <= 2; ++id)
    {
        LapRecord_S lap{};
        lap.id = id;
        lap.duration = 60.0 + id;
        ASSERT_TRUE(db.insertLap(lap, 0));
    }
    SessList_S row;
    row.id = 605;
    // The count in the list row is not to be relied on: getLapCount must give the two laps that
    // were read.
    row.laps = 3; // one more than the file holds
    row.bestLapNo = 2;
    const CLapAnalysisData model(&row, 0, 0);
    int count = -1;
    // The combined list is built only when there are split rows, so it is null here although the
    // laps themselves are available. Its count must be set to 0 and not left as it was.
    EXPECT_EQ(nullptr, model.getAllLaps(&count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(2, model.getLapCount(0));
    EXPECT_EQ(61.0, model.getLaps()[0].duration);
    EXPECT_EQ(62.0, model.getSelectedLap(nullptr, nullptr, nullptr)->duration);
    EXPECT_EQ(nullptr, model.getSplits());
    EXPECT_EQ(nullptr, model.getSectorDurationRanges());

    SessList_S none;
    none.id = 606;
    const CLapAnalysisData empty(&none, 0, 0);
    EXPECT_EQ(nullptr, empty.getLaps());
    EXPECT_EQ(nullptr, empty.getAllLaps(&count));
    // A null session is allowed: the index is -1 and the differences are 0.
    const CLapAnalysisData nothing(nullptr, 0, 0);
    EXPECT_EQ(-1, nothing.currentSessionIndex());
    EXPECT_EQ(0.0, nothing.dragRunTimeDiff(0, 0));
}

namespace
{
// Launches from standstill at the given accelerations, each followed by a stop.
std::vector<GpsLogPoint_S> dragSamples(const std::vector<double>& accels, synth::Motion& m)
{
    for (double acc : accels)
    {
        // Braking at 6 m/s² for 15 * acc / 6 seconds takes away just what was gained: 3.5 m/s²
        // leads to 52.5 m/s, lost again in 8.75 s. setSpeed(0.0) then clears what rounding leaves
        // over, so the next launch starts from a true standstill.
        m.hold(2.0).accel(acc, 15.0).hold(1.0).accel(-6.0, 15.0 * acc / 6.0).setSpeed(0.0);
    }
    m.hold(3.0);
    return synth::sampleSession(synth::dragStrip(), m, 25);
}

// The tree points of one run computed from the samples the way the model does from the points.
std::vector<TreePoint_S> treeOf(const std::vector<GpsLogPoint_S>& s, const LapRecord_S& lap)
{
    // Distances that the run does not reach stay at 0 in both time and speed.
    std::vector<TreePoint_S> out(5, TreePoint_S{0.0, 0.0});
    const double feet[5] = {60, 330, 660, 1000, 1320};
    double cum = 0.0;
    std::vector<double> d(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        cum += s[i].dist;
        d[i] = cum;
    }
    // Waypoints count from 1 and the samples from 0. Time and distance are both measured from the
    // sample at start_wp, not from the interpolated instant of launch, which sets these points
    // slightly apart from the engine's.
    const size_t first = static_cast<size_t>(lap.start_wp - 1);
    const size_t last = static_cast<size_t>(lap.finish_wp - 1);
    int target = 0;
    // Times are rounded to whole milliseconds before they are subtracted; with the raw sample
    // times the comparison to 1e-9 would not hold at every rate.
    auto ms = [&](size_t i) { return std::llround(s[i].time * 1000.0) / 1000.0; };
    for (size_t i = first + 1; i <= last && target < 5; ++i)
    {
        const double km = feet[target] / 3.2808399 / 1000.0;
        // At most one target is taken per sample, since this is a test and not a loop.
        if (d[i] - d[first] >= km)
        {
            // The fraction places the target inside the step. For 60 ft, or 18.288 m, between
            // samples at 18.0 and 18.5 m it is 0.288 / 0.5 = 0.576, and time and speed are both
            // taken that far along the step.
            const double f = (km - (d[i - 1] - d[first])) / (d[i] - d[i - 1]);
            const double tq = ms(i - 1) - ms(first), tp = ms(i) - ms(first);
            out[static_cast<size_t>(target++)] = {tq + f * (tp - tq),
                                                  s[i - 1].speed + f * (s[i].speed - s[i - 1].speed)};
        }
    }
    return out;
}
} // namespace

TEST_F(LapAnalysisDataTest, QuarterMileTreeFromItsRowsOrFromThePoints)
{
    synth::Motion m(0.0, 0.0);
    const std::vector<GpsLogPoint_S> samples = dragSamples({4.0, 3.5}, m);
    SessList_S row = sessionRow(4, L"1/4 mile (1320 ft)");
    row.unit = 1;
    const int id = synth::addSession(row, samples);
    const synth::RunResult r =
        synth::analyseDrag(id, 0, {synth::condition(3, 1, 0, 0, 0, "1/4 mile (1320 ft)")}, samples);
    ASSERT_EQ(2, r.laps);
    synth::setLapSummary(id, r);
    SessList_S* cur = CSessListDb::getInstance()->setCurSession(id);

    CSessAnaDb db(id, 0);
    std::vector<SplitRecord_S> rows(10);
    // Five tree rows for each of the two runs, in run order, so run 2 begins at index 5.
    ASSERT_EQ(10, db.queryChristmasTreeSplits(rows.data(), 10));
    LapRecord_S laps[2];
    ASSERT_EQ(2, db.queryAllLaps(laps, 2));
    {
        const CLapAnalysisData model(cur, 0, 2);
        EXPECT_EQ(1, model.getUnit()); // a drag session shows its own unit
        int count = 0;
        const TreePoint_S* tree = model.getChristmasTreePoints(&count);
        ASSERT_EQ(10, count);
        const double feet[5] = {60, 330, 660, 1000, 1320};
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_EQ(rows[static_cast<size_t>(i)].duration, tree[i].time) << i;
            EXPECT_EQ(rows[static_cast<size_t>(i)].MaxSpd, tree[i].speed) << i;
            // At 3.5 m/s² the formula alone gives 53.07 m/s at 1320 ft, more than the 52.5 m/s
            // this run ever reaches, so the smaller value counts there. At 4 m/s² it gives 56.73
            // m/s, still under the top speed of 60.
            const double a = i < 5 ? 4.0 : 3.5;
            // Flat out for 15 s, then held: the slower run reaches its top speed before 1320 ft.
            const double v = std::min(std::sqrt(2.0 * a * feet[i % 5] / 3.2808399), 15.0 * a) * 3.6;
            EXPECT_NEAR(v, tree[i].speed, 1.0) << i;
        }
        EXPECT_EQ(tree + 5, model.getSelectedChristmasTreePoints());
        EXPECT_EQ(nullptr, model.getDragRuns()); // one condition: no per-condition arrays
        int conds = 0;
        ASSERT_NE(nullptr, model.getConditions(&conds));
        EXPECT_EQ(1, conds);
    }
    // A file analysed before the tree rows existed: the points are computed from the samples.
    ASSERT_TRUE(db.deleteChristmasTreeSplits(1));
    ASSERT_TRUE(db.deleteChristmasTreeSplits(2));
    // The model has to be built after the rows are gone, because the first one was filled from
    // them. Run 1 is selected this time, so its points are at the very start of the array.
    const CLapAnalysisData model(cur, 0, 1);
    int count = 0;
    const TreePoint_S* tree = model.getChristmasTreePoints(&count);
    ASSERT_EQ(10, count);
    for (int run = 0; run < 2; ++run)
    {
        const std::vector<TreePoint_S> expected = treeOf(samples, laps[run]);
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_NEAR(expected[static_cast<size_t>(k)].time, tree[run * 5 + k].time, 1e-9) << run << k;
            EXPECT_NEAR(expected[static_cast<size_t>(k)].speed, tree[run * 5 + k].speed, 1e-9) << run << k;
            // Against the engine's rows: the points' run starts at the first sample after launch.
            EXPECT_NEAR(rows[static_cast<size_t>(run * 5 + k)].MaxSpd, tree[run * 5 + k].speed, 1.5);
        }
    }
    EXPECT_EQ(tree, model.getSelectedChristmasTreePoints());
}

TEST_F(LapAnalysisDataTest, DragRunsOfSeveralConditionsAgainstTheSelectedRun)
{
    synth::Motion ma(0.0, 0.0), mb(0.0, 0.0);
    const std::vector<GpsLogPoint_S> a = dragSamples({4.0, 3.5}, ma);
    const std::vector<GpsLogPoint_S> b = dragSamples({3.0}, mb);
    // The first condition fills the main lap and split tables, and the second gets tables of its
    // own with index 1. In the model the per-condition arrays leave out the first, so index 0
    // there means 0-100 km/h.
    const std::vector<DragCondition_S> conds = {synth::condition(3, 0, 0, 0, 0, "1/4 mile (1320 ft)"),
                                                synth::condition(0, 0, 0.0, 100.0, 0, "0-100 km/h")};
    const int idA = synth::addSession(sessionRow(4, L"1/4 mile (1320 ft)"), a);
    const int idB = synth::addSession(sessionRow(4, L"1/4 mile (1320 ft)"), b);
    const synth::RunResult ra = synth::analyseDrag(idA, 0, conds, a);
    const synth::RunResult rb = synth::analyseDrag(idA, idB, conds, b);
    ASSERT_EQ(2, ra.laps);
    ASSERT_EQ(1, rb.laps);
    synth::setLapSummary(idA, ra, idB);
    SessList_S* cur = synth::selectWithComparisons(idA, &rb, idB, nullptr, 0);

    CSessAnaDb fileA(idA, 0), fileB(idA, idB);
    const int c = fileA.countDragSplits(1);
    ASSERT_EQ(10, c); // 0-100 km/h in 10 km/h steps
    std::vector<SplitRecord_S> sa(20), sb(10);
    ASSERT_EQ(20, fileA.queryDragSplits(1, sa.data(), 20));
    ASSERT_EQ(10, fileB.queryDragSplits(1, sb.data(), 10));
    LapRecord_S runsA[2], runB[1];
    ASSERT_EQ(2, fileA.queryDragLaps(1, runsA, 2));
    ASSERT_EQ(1, fileB.queryDragLaps(1, runB, 1));

    const CLapAnalysisData model(cur, 0, 1);
    int count = 0;
    model.getConditions(&count);
    ASSERT_EQ(2, count);
    ASSERT_NE(nullptr, model.getDragRuns());
    EXPECT_EQ(c, model.getDragSplitCounts()[0]);
    EXPECT_EQ(c, model.getDragSplitCounts1()[0]);
    EXPECT_EQ(nullptr, model.getDragRuns2());
    EXPECT_EQ(2, model.getDragRunCount(0, 0));
    EXPECT_EQ(runsA[1].duration, model.getDragRuns()[0][1].duration);
    EXPECT_NEAR(100.0 / 3.6 / 3.5, model.getDragRuns()[0][1].duration, 0.05);
    for (int j = 1; j < 20; ++j)
    {
        // The rule is that of the circuit sectors: the first sector of each run is the stored
        // split, the others are differences of rounded splits. Run 2 starts at row 10, where the
        // subtraction must not reach back into run 1.
        const double expected = j % c == 0 ? sa[j].duration : r3(sa[j].duration) - r3(sa[j - 1].duration);
        EXPECT_EQ(expected, model.getDragSectors()[0][j].duration) << j;
    }

    // Positions 0, 1 are the session's runs, 2 comparison 1's; run 1 of the session is selected.
    EXPECT_EQ(0.0, model.dragRunTimeDiff(0, 0));
    // A run's time is taken from its last split, row 9 or 19, and the selected run's is
    // subtracted. A positive result means slower than the selected run.
    EXPECT_DOUBLE_EQ(r3(sa[19].duration) - r3(sa[9].duration), model.dragRunTimeDiff(0, 1));
    EXPECT_DOUBLE_EQ(r3(sb[9].duration) - r3(sa[9].duration), model.dragRunTimeDiff(0, 2));
    EXPECT_GT(model.dragRunTimeDiff(0, 2), 1.0); // 3.0 m/s^2 against 4.0
    // Row 13 is the fourth split of run 2 and row 3 that of run 1, both at 40 km/h. With true the
    // cumulative times are compared, with false the single sectors.
    EXPECT_DOUBLE_EQ(r3(sa[13].duration) - r3(sa[3].duration), model.dragSplitTimeDiff(true, 0, 3, 1));
    EXPECT_NEAR(model.getDragSectors()[0][13].duration - model.getDragSectors()[0][3].duration,
                model.dragSplitTimeDiff(false, 0, 3, 1), 1e-9);
    EXPECT_EQ(runsA[1].duration, model.dragRunDuration(0, 1));
    EXPECT_EQ(runB[0].duration, model.dragRunDuration(0, 2));
    EXPECT_EQ(runB[0].MaxSpd, model.dragRunMaxSpeed(0, 2));
    EXPECT_EQ(runB[0].distance * 1000.0, model.dragRunDistance(0, 2));
    // There are three runs, at positions 0 to 2, and one per-condition array. Positions 3 and -1
    // and conditions 1 and -1 are therefore out of range, and each must give 0.
    for (const auto& bad : {std::pair<int, int>{0, 3}, {0, -1}, {1, 0}, {-1, 0}})
    {
        EXPECT_EQ(0.0, model.dragRunTimeDiff(bad.first, bad.second));
        EXPECT_EQ(0.0, model.dragRunDuration(bad.first, bad.second));
        EXPECT_EQ(0.0, model.dragSplitTimeDiff(true, bad.first, 0, bad.second));
    }
    EXPECT_EQ(0.0, model.dragSplitTimeDiff(true, 0, c, 1));

    // Two conditions keep no tree rows: the tree comes from the points of each run's session,
    // and the selected run of comparison 1 sits after the session's two runs.
    const CLapAnalysisData compSelected(cur, idB, 1);
    int points = 0;
    const TreePoint_S* tree = compSelected.getChristmasTreePoints(&points);
    ASSERT_EQ(15, points);
    EXPECT_EQ(tree + 10, compSelected.getSelectedChristmasTreePoints());
    LapRecord_S lapB{};
    // This lap comes from the main table of the comparison's file, so it is the quarter mile run;
    // its waypoints refer to the samples of session b, not of a.
    ASSERT_TRUE(fileB.queryLapById(1, &lapB));
    const std::vector<TreePoint_S> expected = treeOf(b, lapB);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_NEAR(expected[static_cast<size_t>(k)].time, tree[10 + k].time, 1e-9) << k;
        EXPECT_NEAR(expected[static_cast<size_t>(k)].speed, tree[10 + k].speed, 1e-9) << k;
    }
    // Comparisons against comparison 1's run as the selected one.
    EXPECT_DOUBLE_EQ(r3(sa[9].duration) - r3(sb[9].duration), compSelected.dragRunTimeDiff(0, 0));
    // Speeds are rounded to two decimals before they are subtracted, where times use three.
    EXPECT_DOUBLE_EQ(std::round(runsA[0].MaxSpd * 100) / 100 - std::round(runB[0].MaxSpd * 100) / 100,
                     compSelected.dragRunMaxSpeedDiff(0, 0));
}

TEST_F(LapAnalysisDataTest, DragDistanceDifferenceInFeet)
{
    // Runs whose last splits are 402.336 m and 402.0 m: 1320.00 ft against 1318.90 ft.
    CSessAnaDb db(700, 0);
    DragCondition_S q = synth::condition(1, 1, 0, 402.336, 0, "1/4 mile");
    DragCondition_S e = synth::condition(1, 1, 0, 402.336, 0, "again");
    ASSERT_TRUE(db.insertCondition(&q));
    ASSERT_TRUE(db.insertCondition(&e));
    // The tables for the second condition must exist before rows are inserted with index 1. Two
    // conditions are needed because the per-condition arrays are not built for one alone.
    ASSERT_TRUE(db.createDragTables(1));
    for (int run = 1; run <= 2; ++run)
    {
        LapRecord_S lap{};
        lap.id = run;
        lap.duration = 12.0 + run;
        ASSERT_TRUE(db.insertLap(lap, 0));
        ASSERT_TRUE(db.insertLap(lap, 1));
        ASSERT_TRUE(db.insertSplit(splitRow(run, 1, 12.0 + run, run == 1 ? 0.402336 : 0.402), 0));
        ASSERT_TRUE(db.insertSplit(splitRow(run, 1, 12.0 + run, run == 1 ? 0.402336 : 0.402), 1));
    }
    SessList_S row;
    row.id = 700;
    row.raceType = 4;
    row.unit = 1;
    row.laps = 2;
    row.bestLapNo = 1;
    const CLapAnalysisData model(&row, 0, 2);
    // Run 2 is selected, so run 1 is compared with it. The difference of the unrounded lengths
    // would be 1.1024 ft; rounding each to two decimals first gives 1.10, and the limit of 1e-9
    // tells the two apart. The times give 13 - 14 = -1 s.
    EXPECT_NEAR(1.1, model.dragRunDistanceDiff(0, 0), 1e-9);
    EXPECT_NEAR(-1.0, model.dragRunTimeDiff(0, 0), 1e-9);
}
