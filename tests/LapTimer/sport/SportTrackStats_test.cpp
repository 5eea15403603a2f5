/*
 * Checks the values a sport track derives from its points and laps: statistics, daylight saving,
 * ignored and fastest laps, and drag settings. The fixture swaps in a fake lap model and a zone
 * name of the test's choice through two global hooks. The tests fill the fake's laps by hand, then
 * trigger a recalculation, which hands control back to the track so that it marks the laps and
 * writes its fields. The results are read from the fake's laps and from the track's field texts,
 * which hold milliseconds or six decimals.
 */
#include "SportDaylight.h"
#include "SportLapModel.h"
#include "SportTrack.h"

#include "LapTimer/sport/SportFixture.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace sporttest;

namespace
{
// Laps as the lap model would find them; the recalculation ends as the real one does.
struct FakeLapModel : sportLapModel_V
{
    explicit FakeLapModel(CSportTrack* t) : track(t) {}
    void recalcLaps() override
    {
        // The flag is raised before the track is called back, so a track asking isComputed()
        // meanwhile gets true.
        ++recalcs;
        computed = true;
        track->applyIgnoredLaps();
    }
    bool isComputed() const override { return computed; }
    int getMaxValidLapNo() const override { return static_cast<int>(laps.size()); }
    hxlWayPoint_C* getStartWayPoint() const override { return start; }
    int getLapCount() const override { return static_cast<int>(laps.size()); }
    // Points into the vector, so the marks the track sets (ignored, fastest) show up in laps. The
    // index counts from zero and is unchecked; refilling laps invalidates the pointer.
    SportLapValue_S* getLap(int i) override { return &laps[static_cast<size_t>(i)]; }

    CSportTrack* track;
    std::vector<SportLapValue_S> laps;
    hxlWayPoint_C* start = nullptr;
    bool computed = false;
    int recalcs = 0;
};

struct SportTrackStatsTest : SportTest
{
    void SetUp() override
    {
        SportTest::SetUp();
        // The factory's caller owns the model. The map keeps a bare pointer, usable as long as the
        // track keeps its model.
        setSportLapModelFactory([this](CSportTrack* t) {
            auto model = std::make_unique<FakeLapModel>(t);
            models[t] = model.get();
            return model;
        });
        setSportZoneProvider([this](const CSportTrack&) { return zone; });
    }
    void TearDown() override
    {
        // Both hooks capture this fixture, so they are taken out before it goes away.
        setSportLapModelFactory(nullptr);
        setSportZoneProvider(nullptr);
        SportTest::TearDown();
    }
    FakeLapModel& model(CSportTrack* t)
    {
        // Asking for the analysis makes the track call the factory, which fills the map. Without
        // that, at() would throw.
        t->getLapAnalysis();
        return *models.at(t);
    }
    // Laps of the given durations in seconds over consecutive way points of the track's line.
    void setLaps(CSportTrack* t, const std::vector<double>& seconds, const std::vector<double>& km = {})
    {
        // Each lap spans two steps and shares its end point with the next lap's start, so n laps
        // need at least 2n + 1 points on the line: 11 for five laps.
        FakeLapModel& m = model(t);
        m.laps.clear();
        hxlWayPoint_C* wp = t->getLineObject()->getFirstWayPoint();
        int64_t at = 0;
        for (size_t i = 0; i < seconds.size(); ++i)
        {
            SportLapValue_S lap;
            lap.lapNo = static_cast<int>(i) + 1;
            // Times count in 100 ns units and follow on without gaps: after a 60 s lap, one of 50
            // s runs from 600000000 to 1100000000.
            lap.time = {at, at + static_cast<int64_t>(seconds[i] * 1e7)};
            at = lap.time.end;
            lap.firstWayPoint = wp;
            wp = wp->nextPoint()->nextPoint();
            lap.lastWayPoint = wp;
            lap.distance = i < km.size() ? km[i] : 1.0;
            m.laps.push_back(lap);
        }
    }

    std::map<CSportTrack*, FakeLapModel*> models;
    // The provider reads this at each call, so a test can change the zone between tracks.
    std::string zone = "UTC";
};

// An empty or non-numeric text gives 0, so a field that was not written passes for a value of 0.
double num(const CString& s)
{
    return std::wcstod(s.GetString(), nullptr);
}
} // namespace

TEST_F(SportTrackStatsTest, StatisticsEqualARecomputationOverTheLinesPoints)
{
    const std::vector<Pt> points = samplePoints(400);
    CSportTrack* track = makeTrack(uniqueName("Stats"), points);
    hxlLine_C* line = track->getLineObject();
    ASSERT_TRUE(line);
    // The bounds are expected to begin at this point, hence points[1] and not points[0] in the
    // table below.
    model(track).start = line->getFirstWayPoint()->nextPoint(); // the lap search skipped one point

    ASSERT_TRUE(track->computeStatistics());
    EXPECT_EQ(model(track).recalcs, 1);

    std::vector<TrackPoint_S> expectedPoints;
    for (const Pt& p : points)
        expectedPoints.push_back({p.lon, p.lat, p.alt, true, p.speed, p.time});
    TrackLineInfo_S info{line->getLength(), points.front().time, points.back().time};
    TrackStatistics_S st;
    ASSERT_TRUE(computeTrackStatistics(expectedPoints, info, st));

    struct Case
    {
        const wchar_t* field;
        double value;
    };
    // The minimum at the second point and the maximum at the last hold only while the sample
    // line's coordinates keep rising.
    const Case numbers[] = {
        {L"FieldTotalDistance", st.totalDistance},
        {L"FieldAverageSpeed", st.averageSpeed},
        {L"FieldMaxSpeed", st.maxSpeed},
        {L"TotalAscent", st.totalAscent},
        {L"TotalDescent", st.totalDescent},
        {L"AscentDist", st.ascentDist},
        {L"FlatSpeed", st.flatSpeed},
        {L"MaxAscentGrade", st.maxAscentGrade},
        {L"OverallGrade", st.overallGrade},
        {L"MaxElevation", st.maxElevation},
        {L"MinElevation", st.minElevation},
        {L"StartElevation", st.startElevation},
        {L"MinLat", points[1].lat},
        {L"MaxLat", points.back().lat},
        {L"MinLon", points[1].lon},
        {L"MaxLon", points.back().lon},
        {L"CenterLat", (points[1].lat + points.back().lat) / 2},
    };
    // Texts with six decimals can be off by half a millionth, which the tolerance covers.
    for (const Case& c : numbers)
        EXPECT_NEAR(num(track->getFieldText(c.field)), c.value, 1e-6) << c.field;
    // The moving time is in 100 ns units and is stored in milliseconds, rounded half up: 15000
    // gives 2, 14999 gives 1.
    EXPECT_EQ(track->getFieldText(L"TotalMovingTime"),
              CString(std::to_wstring((st.movingTime + 5000) / 10000)));
    EXPECT_EQ(track->getFieldText(L"DBVersion"), L"0.108000");
    EXPECT_EQ(track->getStartEndTime(false).start, points.front().time);
    EXPECT_EQ(track->getStartEndTime(false).end, points.back().time);

    // A second track on the same stored line knows only what was written there, so this shows that
    // the start time reached the store.
    CSportTrack loaded(track->getStoredLine(), nullptr);
    EXPECT_EQ(loaded.getStartEndTime(false).start, points.front().time);
}

TEST_F(SportTrackStatsTest, DaylightSavingComesFromTheZoneRulesAtTheTracksStart)
{
    struct Case
    {
        const char* zone;
        int64_t start; // unix seconds
        bool daylight;
        const wchar_t* name;
    };
    // The two March rows pin the boundary: the instant of the change already counts as summer
    // time. Sydney shows that the season is not taken from the month, Tokyo that a zone may have
    // no summer time at all.
    const Case cases[] = {
        {"Europe/Berlin", 1704110400, false, L"CET"},    // 2024-01-01
        {"Europe/Berlin", 1719835200, true, L"CEST"},    // 2024-07-01
        {"Europe/Berlin", 1711846800, true, L"CEST"},    // 2024-03-31 01:00 UTC, just after the change
        {"Europe/Berlin", 1711843200, false, L"CET"},    // an hour earlier
        {"Australia/Sydney", 1704110400, true, L"AEDT"}, // southern summer
        {"Australia/Sydney", 1719835200, false, L"AEST"}, {"Asia/Tokyo", 1719835200, false, L"JST"},
    };
    for (const Case& c : cases)
    {
        zone = c.zone;
        CSportTrack* track = makeTrack(uniqueName("Dst"), samplePoints(5, c.start));
        // Stale values on purpose: the statistics must replace the flag and the name but leave the
        // bias.
        track->setTimeZone(-60, true, L"old");
        ASSERT_TRUE(track->computeStatistics());
        int bias = 0;
        bool dst = false;
        CString name;
        track->getTimeZone(bias, dst, name);
        EXPECT_EQ(dst, c.daylight) << c.zone << " " << c.start;
        EXPECT_EQ(name, c.name) << c.zone << " " << c.start;
        EXPECT_EQ(bias, -60); // the track's own bias stays
        EXPECT_EQ(track->getFieldText(L"FieldDST"), c.daylight ? L"1" : L"0");
    }
    // An unknown zone name yields no daylight saving instead of an error.
    EXPECT_FALSE(sportDaylightAt(fileTime(1719835200), "No/Such_Zone").daylight);
}

TEST_F(SportTrackStatsTest, IgnoredLapsAreLeftOutAndTheValidOnesRenumbered)
{
    CSportTrack* track = makeTrack(uniqueName("Ignore"), samplePoints(20));
    setLaps(track, {60, 50, 58, 55, 59}); // lap 2 fastest of all, lap 4 of the valid ones
    // The number in the field name counts from 1, so this concerns laps[1].
    track->setFieldInt(L"IgnoreLap2", 1);
    // A stored 0 leaves the lap valid; the field's mere presence does not ignore it.
    track->setFieldText(L"IgnoreLap3", L"0");
    model(track).recalcLaps();

    const auto& laps = model(track).laps;
    EXPECT_TRUE(laps[1].ignored);
    EXPECT_TRUE(laps[3].fastest);
    // Lap 4 has one ignored lap before it, so it is shown as 4 - 1 = 3. The stored fastest lap
    // number follows the same count.
    EXPECT_EQ(laps[3].lapNo - laps[3].ignoredBefore, 3);
    EXPECT_EQ(laps[4].lapNo - laps[4].ignoredBefore, 4);
    EXPECT_EQ(track->getTotalLapNum(), 4);
    EXPECT_EQ(track->getFieldText(L"TotalLapNumField"), L"4");
    EXPECT_EQ(track->getFieldText(L"FastestLapNoField"), L"3");
    EXPECT_EQ(track->getFieldText(L"FastestLapTime"), L"55000");
    // 60 + 58 + 55 + 59 = 232 seconds, without the ignored 50.
    EXPECT_EQ(track->getFieldText(L"FieldTotalTime"), L"232000");
    EXPECT_EQ(track->getFieldText(L"TotalMovingTime"), L"232000");
    int64_t time = 0;
    int no = 0;
    track->getFastestLap(time, no);
    EXPECT_EQ(time, 550000000);
    EXPECT_EQ(no, 3);

    // The highest GPS speed of a valid lap's points; the samples speed is 30 + i % 7.
    EXPECT_DOUBLE_EQ(track->getMaxLapSpeed(), 36.0);
    // The 36 is at index 6, where lap 3 ends and lap 4 starts. Ignored lap 2 covers indexes 2 to
    // 4, so leaving it out does not change the maximum.
    EXPECT_EQ(track->getFieldText(L"MaxLapSpeed"), L"36.000000");
}

TEST_F(SportTrackStatsTest, ATieKeepsTheEarlierLapAndDragRunsOfTheTimersGoByDistance)
{
    struct Case
    {
        int model;
        int racing;
        int dragType;
        int fastest; // lap number
    };
    // Lap 3 is both the longest in distance and the slowest, so the result tells which rule was
    // used. Distance counts only if the model is 1 or 2, the racing type 4 and the drag type 2
    // together; the last two rows each break one of these.
    const Case cases[] = {
        {1, 1, 0, 2},               // equal durations of laps 2 and 4: the earlier
        {2, 4, 2, 3},               // the longest distance
        {1, 4, 2, 3}, {3, 4, 2, 2}, // a logger's drag run: the shortest duration
        {2, 4, 1, 2}, {2, 1, 2, 2}, // not a drag run
    };
    for (const Case& c : cases)
    {
        CSportTrack* track = makeTrack(uniqueName("Tie"), samplePoints(20));
        track->setDeviceModel(c.model);
        track->setRacingType(c.racing);
        track->setFieldInt(L"FieldDragType", c.dragType);
        setLaps(track, {60, 50, 70, 50}, {1.0, 1.1, 1.5, 1.2});
        model(track).recalcLaps();
        // The loop keeps the last marked lap, so marking both equal laps would give 4 and fail the
        // first row.
        int fastest = 0;
        for (const SportLapValue_S& lap : model(track).laps)
            if (lap.fastest)
                fastest = lap.lapNo;
        EXPECT_EQ(fastest, c.fastest) << "model " << c.model << " racing " << c.racing;
    }
}

TEST_F(SportTrackStatsTest, DragSettingsAreStoredAndRecalculateTheLaps)
{
    CSportTrack* track = makeTrack(uniqueName("DragSet"), samplePoints(6));
    track->setRacingType(CSportTrack::RACE_DRAG);
    // Creating the model does not recalculate, so the counts below come from the setters alone.
    FakeLapModel& m = model(track);
    track->setDragType(2, 0.1, 0.5);
    EXPECT_EQ(m.recalcs, 1);
    track->setDragIsDistance(true, 0, 0.402336);
    EXPECT_EQ(m.recalcs, 2);
    EXPECT_EQ(track->getFieldText(L"FieldDragType"), L"2");
    EXPECT_EQ(track->getFieldText(L"FieldDragIsDistance"), L"1");
    EXPECT_EQ(track->getFieldText(L"FieldDragDistance"), L"0.402336");

    int type = 0;
    // Starting from -1 proves that the start distance of 0 was really written.
    double start = -1, end = -1;
    EXPECT_TRUE(track->getDragType(type, start, end));
    EXPECT_EQ(type, 2);
    EXPECT_DOUBLE_EQ(start, 0);
    EXPECT_DOUBLE_EQ(end, 0.402336);
    track->setRacingType(CSportTrack::RACE_SPRINT);
    bool isDistance = false;
    EXPECT_FALSE(track->getDragIsDistance(isDistance, start, end)); // filled all the same
    EXPECT_TRUE(isDistance);
}

TEST_F(SportTrackStatsTest, AnAnalysisWithoutAStartPointLeavesTheBoundsOpen)
{
    CSportTrack* track = makeTrack(uniqueName("NoStart"), samplePoints(5));
    // Creates the fake with its null start point, so no point enters the bounds.
    model(track);
    ASSERT_TRUE(track->computeStatistics());
    // The bounds keep their opening extremes, 180 and -180, and the center comes out midway
    // between them at 0.
    EXPECT_EQ(track->getFieldText(L"MinLat"), L"180.000000");
    EXPECT_EQ(track->getFieldText(L"MaxLon"), L"-180.000000");
    EXPECT_EQ(track->getFieldText(L"CenterLat"), L"0.000000");
}
