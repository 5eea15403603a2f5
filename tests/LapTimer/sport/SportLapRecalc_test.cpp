// The lap search on real tracks: a track database of synthetic points, gates made through the
// project manager, and the lap analysis installed as the tracks' lap model.

#include "SportFixture.h"

#include "SportLapAnalysis.h"
#include "SportLapPoint.h"
#include "SportProjMgr.h"

#include <cmath>

using namespace sporttest;

namespace
{
constexpr int64_t kSecond = 10000000;

struct SportLapRecalc : SportTest
{
    void SetUp() override
    {
        SportTest::SetUp();
        installSportLapAnalysis();
    }
    void TearDown() override
    {
        m_tracks.clear();
        setSportLapModelFactory(nullptr);
        CSportProjMgr::getInstance()->close();
        SportTest::TearDown();
    }

    // A track whose stored line carries the fields before the track reads them.
    CSportTrack* makeTrackWith(const std::string& name, const std::vector<Pt>& points,
                               const std::vector<std::pair<const wchar_t*, const wchar_t*>>& fields)
    {
        makeTrackDb(name, points);
        hxlLine_C* line = storedLine(plat::utf8ToWide(name).c_str());
        const CString file(plat::utf8ToWide(name));
        hxlCreateValue(m_index, file.GetString(), line, getTrackField(L"FieldTrackFile"));
        for (const auto& [field, text] : fields)
            hxlCreateValue(m_index, text, line, getTrackField(field));
        m_tracks.push_back(std::make_unique<CSportTrack>(line, nullptr));
        return m_tracks.back().get();
    }

    static CSportLapAnalysis* analysisOf(CSportTrack* track)
    {
        return dynamic_cast<CSportLapAnalysis*>(track->getLapAnalysis());
    }

    // Points heading east (slightly north, so the line's box has an area), 0.0001 degrees of
    // longitude (about 7.6 m) apart, with the given speeds, dt apart in time; points at speed 0
    // before the first move stay in place.
    static std::vector<Pt> straight(const std::vector<double>& speeds, int64_t dt = kSecond)
    {
        std::vector<Pt> out;
        int step = 0;
        int64_t t = fileTime(1700000000);
        bool moved = false;
        for (double s : speeds)
        {
            if (s > 0 && !moved)
                moved = true;
            else if (moved)
                ++step;
            out.push_back({8.0 + 1e-4 * step, 47.0 + 1e-5 * step, 400, t, s});
            t += dt;
        }
        return out;
    }
};

// Three and a bit turns of a loop, standing still at both ends, the second lap faster.
std::vector<Pt> circuitPoints()
{
    std::vector<Pt> out;
    int64_t t = fileTime(1700000000);
    auto at = [](double deg, double& lon, double& lat) {
        lon = 8.0 + 0.0015 * std::cos(deg * M_PI / 180);
        lat = 47.0 + 0.001 * std::sin(deg * M_PI / 180);
    };
    double lon = 0, lat = 0;
    at(5, lon, lat);
    for (int i = 0; i < 3; ++i, t += kSecond)
        out.push_back({lon, lat, 400, t, 0});
    for (int k = 0; k <= 150; ++k)
    {
        at(5 + 10.0 * k, lon, lat);
        out.push_back({lon, lat, 400, t, 40});
        t += (k >= 71 && k < 107) ? 9 * kSecond / 10 : kSecond;
    }
    for (int i = 0; i < 3; ++i, t += kSecond)
        out.push_back({lon, lat, 400, t, 0});
    return out;
}
} // namespace

TEST_F(SportLapRecalc, CircuitLapsSplitsFastestAndIgnoredLap)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    // Start/finish on the east side, a split on the west side, both across the loop.
    CSportLapPoint* sf =
        mgr->addLapPoint(CSportLapPoint::LAP_START_FINISH, L"SF", 47.0, 8.0012, 47.0, 8.0018);
    CSportLapPoint* split = mgr->addLapPoint(CSportLapPoint::LAP_SPLIT, L"S1", 47.0, 7.9982, 47.0, 7.9988);
    ASSERT_TRUE(sf && split);
    CSportTrack* track = makeTrack(uniqueName("circuit"), circuitPoints());

    ASSERT_TRUE(track->computeStatistics());
    CSportLapAnalysis* laps = analysisOf(track);
    ASSERT_TRUE(laps);
    ASSERT_EQ(laps->getLapCount(), 3);
    ASSERT_EQ(laps->getLapPoints().size(), 2u);
    // Trimmed to the last standing point before the track got moving.
    EXPECT_EQ(laps->getFirstWp().index, 2);
    EXPECT_EQ(track->getLapAnalysis()->getStartWayPoint(), track->getSampleWayPoint(2));
    for (int i = 0; i < 3; ++i)
    {
        CSportLapValue* lap = laps->getLapValue(i);
        EXPECT_EQ(lap->record().lapNo, i + 1);
        EXPECT_EQ(lap->getStartWp().index, 3 + 35 + 36 * i) << i;
        const auto& splits = lap->getSplits();
        ASSERT_EQ(splits.size(), 2u) << i;
        EXPECT_EQ(splits[0]->m_pGate, split);
        EXPECT_EQ(splits[0]->m_strLabel, L"1");
        EXPECT_EQ(splits[1]->m_pGate, sf);
        EXPECT_EQ(splits[1]->m_wayPoint, lap->getEndWp());
        // A lap of the loop: about 36 steps of 10 degrees.
        EXPECT_NEAR(static_cast<double>(lap->record().time.getDuration()) / kSecond, i == 1 ? 32.4 : 36.0,
                    0.2);
    }
    EXPECT_TRUE(laps->getLapValue(1)->record().fastest);
    EXPECT_EQ(stored(track->getStoredLine(), L"FastestLapNoField"), L"2");
    EXPECT_EQ(stored(track->getStoredLine(), L"TotalLapNumField"), L"3");
    EXPECT_EQ(stored(track->getStoredLine(), L"DBVersion"), L"0.108000");
    // The gates had no heading: each gets the track's direction across it, north on the east
    // side of the loop and south on the west side.
    EXPECT_NEAR(std::cos(sf->getHeading() * M_PI / 180), 1, 1e-6);
    EXPECT_NEAR(split->getHeading(), 180, 1e-3);
    EXPECT_NE(sf->getFieldText(L"BCN_HEADING"), L"");
    EXPECT_TRUE(sf->m_bCrossed);

    // A clean analysis answers without searching again.
    const int searches = laps->getComputeCount();
    track->getLapAnalysis()->recalcLaps();
    EXPECT_EQ(laps->getComputeCount(), searches);

    // Lap 2 ignored: two laps count, the fastest of the others is the earlier of equal ones.
    track->setFieldText(L"IgnoreLap2", L"1");
    laps->setDirty();
    track->getLapAnalysis()->recalcLaps();
    EXPECT_EQ(laps->getComputeCount(), searches + 1);
    EXPECT_EQ(stored(track->getStoredLine(), L"TotalLapNumField"), L"2");
    EXPECT_EQ(stored(track->getStoredLine(), L"FastestLapNoField"), L"1");
    EXPECT_TRUE(laps->getLapValue(0)->record().fastest);
}

TEST_F(SportLapRecalc, ShortLapIsDroppedAndASecondStartIgnored)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    auto across = [&](int type, const wchar_t* name, double lon) {
        return mgr->addLapPoint(type, name, 46.9995, lon, 47.0015, lon);
    };
    CSportLapPoint* start = across(CSportLapPoint::LAP_START, L"start", 8.00015);
    across(CSportLapPoint::LAP_FINISH, L"too soon", 8.00035);
    across(CSportLapPoint::LAP_START, L"second start", 8.00105);
    CSportLapPoint* finish = across(CSportLapPoint::LAP_FINISH, L"finish", 8.00305);
    CSportTrack* track = makeTrack(uniqueName("straight"), straight(std::vector<double>(60, 40)));

    ASSERT_TRUE(track->computeStatistics());
    CSportLapAnalysis* laps = analysisOf(track);
    ASSERT_EQ(laps->getLapCount(), 1);
    CSportLapValue* lap = laps->getLapValue(0);
    EXPECT_EQ(lap->getStartGate(), start);
    EXPECT_EQ(lap->getEndGate(), finish);
    EXPECT_EQ(lap->getStartWp().index, 1);
    EXPECT_EQ(lap->getEndWp().index, 30);
    EXPECT_EQ(lap->record().firstWayPoint, track->getSampleWayPoint(1));
    EXPECT_GT(lap->getDistanceBetweenPoints(), 0.2);
}

TEST_F(SportLapRecalc, TrackWithoutPointsIsComputedEmpty)
{
    CSportTrack* track = makeTrack(uniqueName("empty"), straight({0}));
    CSportLapAnalysis* laps = analysisOf(track);
    EXPECT_EQ(laps->recalc(), 0);
    EXPECT_TRUE(laps->isComputed());
}

namespace
{
// Standing for three points, then 5, 15, 25 ... km/h up to 150.
std::vector<double> accelerating(int moving)
{
    std::vector<double> s = {0, 0, 0};
    for (int i = 0; i < moving; ++i)
        s.push_back(std::min(5.0 + 10.0 * i, 150.0));
    return s;
}
} // namespace

TEST_F(SportLapRecalc, DragRunsByDistanceAndByRisingSpeedFollowTheSettings)
{
    CSportTrack* track = makeTrack(uniqueName("drag"), straight(accelerating(70)));
    track->setRacingType(CSportTrack::RACE_DRAG);

    // Changing the drag setting recalculates at once.
    track->setDragIsDistance(true, 0, 0.4);
    CSportLapAnalysis* laps = analysisOf(track);
    ASSERT_EQ(laps->getLapCount(), 1);
    CSportLapValue* run = laps->getLapValue(0);
    EXPECT_TRUE(run->isDragRun());
    EXPECT_EQ(run->getStartWp().index, 2);
    const double along = alongTrackKm(run->getStartWp(), run->getEndWp());
    EXPECT_GE(along, 0.4);
    EXPECT_LT(alongTrackKm(run->getStartWp(), run->getEndWp().prev()), 0.4);
    const auto& marks = run->getSplits();
    ASSERT_EQ(marks.size(), 4u);
    const wchar_t* labels[] = {L"1/4", L"2/4", L"3/4", L"4/4"};
    for (int q = 0; q < 4; ++q)
    {
        EXPECT_EQ(marks[q]->m_strLabel, labels[q]);
        const SportWp_S wp = marks[q]->m_wayPoint;
        if (q < 3)
        {
            // The first way point at or beyond the quarter.
            EXPECT_GE(alongTrackKm(run->getStartWp(), wp), 0.1 * (q + 1)) << q;
            EXPECT_LT(alongTrackKm(run->getStartWp(), wp.prev()), 0.1 * (q + 1)) << q;
        }
        else
            EXPECT_EQ(wp, run->getEndWp());
    }
    EXPECT_GT(run->computeDragResult().getDuration(), 0);

    // Speed 0 to 100: the run ends at the first point at 100 or more, marks every 10 km/h.
    track->setDragIsDistance(false, 0, 100);
    ASSERT_EQ(laps->getLapCount(), 1);
    run = laps->getLapValue(0);
    EXPECT_EQ(run->getEndWp().index, 13);
    ASSERT_EQ(run->getSplits().size(), 10u);
    EXPECT_EQ(run->getSplits().front()->m_strLabel, L"10");
    EXPECT_EQ(run->getSplits().back()->m_strLabel, L"100");
    EXPECT_EQ(run->getSplits().back()->m_wayPoint, run->getEndWp());
    EXPECT_DOUBLE_EQ(run->getSplits().back()->m_dMark, 100);
}

TEST_F(SportLapRecalc, FreeSpeedSearchStandsBelowPointEight)
{
    // 0.5 km/h counts as standing for a start speed below 0.8.
    std::vector<double> speeds = {0.5, 0.5, 30, 40, 50, 60};
    CSportTrack* track = makeTrack(uniqueName("standing"), straight(speeds));
    track->setRacingType(CSportTrack::RACE_DRAG);
    track->setDragIsDistance(false, 0.3, 50);
    CSportLapAnalysis* laps = analysisOf(track);
    ASSERT_EQ(laps->getLapCount(), 1);
    EXPECT_EQ(laps->getLapValue(0)->getStartWp().index, 1);
    EXPECT_EQ(laps->getLapValue(0)->getEndWp().index, 4);
}

TEST_F(SportLapRecalc, DeviceStartedTimeRunAndFallingSpeedRun)
{
    std::vector<double> speeds;
    for (int i = 0; i < 20; ++i)
        speeds.push_back(i < 3 ? 0 : 10.0 * i);
    CSportTrack* track = makeTrackWith(uniqueName("timed"), straight(speeds, kSecond / 2),
                                       {{L"RacingType", L"DragRacing"},
                                        {L"DeviceModel", L"1"},
                                        {L"K3kDragStartWp", L"3"},
                                        {L"FieldDragType", L"2"},
                                        {L"FieldDragDistanceStart", L"0.000000"},
                                        {L"FieldDragDistance", L"3.000000"}});
    CSportLapAnalysis* laps = analysisOf(track);
    ASSERT_EQ(laps->recalc(), 1);
    CSportLapValue* run = laps->getLapValue(0);
    EXPECT_EQ(run->getTimeRunSeconds(), 3);
    EXPECT_EQ(run->getStartWp().index, 3);
    EXPECT_EQ(run->getEndWp().index, 9);
    ASSERT_EQ(run->getSplits().size(), 1u);
    EXPECT_EQ(run->getSplits()[0]->m_strLabel, L"3");

    // Falling from a flagged point down to a stop.
    std::vector<double> down = {0, 0, 0};
    for (int i = 0; i <= 12; ++i)
        down.push_back(std::max(0.0, 120.0 - 10.0 * i));
    CSportTrack* braking =
        makeTrackWith(uniqueName("braking"), straight(down),
                      {{L"RacingType", L"DragRacing"}, {L"DeviceModel", L"2"}, {L"K3kDragStartWp", L"4"}});
    CSportLapAnalysis* brake = analysisOf(braking);
    ASSERT_EQ(brake->deviceDragSearchByKind(100, 0, 0), 1);
    run = brake->getLapValue(0);
    EXPECT_EQ(run->getStartWp().index, 4);
    EXPECT_EQ(braking->getSampleWayPoint(run->getEndWp().index), run->record().lastWayPoint);
    EXPECT_LE(run->getEndWp().pt().speed, 1.5);
    ASSERT_FALSE(run->getSplits().empty());
    EXPECT_EQ(run->getSplits().front()->m_strLabel, L"90");
    EXPECT_DOUBLE_EQ(run->getSplits().back()->m_dMark, 0);
    // Equal speeds find nothing.
    EXPECT_EQ(brake->deviceDragSearchByKind(50, 50, 0), 0);
}

TEST_F(SportLapRecalc, DragStartLineDropsRunsThatMissIt)
{
    CSportTrack* track = makeTrack(uniqueName("line"), straight(accelerating(70)));
    track->setRacingType(CSportTrack::RACE_DRAG);
    // A start line far along the track, beyond the 0.1 km run.
    CSportProjMgr::getInstance()->addLapPoint(CSportLapPoint::LAP_DRAG_START, L"line", 46.9995, 8.0045,
                                              47.0015, 8.0045);
    track->setDragIsDistance(true, 0, 0.1);
    EXPECT_EQ(analysisOf(track)->getLapCount(), 0);
    CSportProjMgr::getInstance()->addLapPoint(CSportLapPoint::LAP_DRAG_START, L"line", 46.9995, 8.00005,
                                              47.0015, 8.00005);
    // The first drag start line in the track's list counts; remove the far one.
    CSportProjMgr::getInstance()->removeLapPoint(CSportProjMgr::getInstance()->getLapPoints().front());
    analysisOf(track)->setDirty();
    track->getLapAnalysis()->recalcLaps();
    EXPECT_EQ(analysisOf(track)->getLapCount(), 1);
}
