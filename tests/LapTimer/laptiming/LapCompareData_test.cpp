// The lap comparison model over synthetic sessions analysed into real files: three laps fitted
// to their gates and resampled, their channels, the braking zones where the synthetic laps
// brake, replay cursors, markers and analysis gates. Expected values come from the motion.

#include "LapCompareData.h"

#include "Beacon.h"
#include "LapTimer/laptiming/AnalysedSession.h"
#include "LapTimer/laptiming/DragSession.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"

#include "Platform/Utf.h"
#include "support/BrakingLaps.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
const double kL1 = 0.0001, kO1 = -0.0002; // track offset of session A
const double kL2 = -0.00005, kO2 = 0.00015;

int64_t msOf(const WayPoint_S& p)
{
    return static_cast<int64_t>(p.time) * 1000 + p.ms;
}

using testenv::BrakingRun;
using testenv::driveBrakingLaps;

// Zones as [first, last] index pairs.
std::vector<std::pair<int, int>> zonesOf(const uint8_t* flags, int n)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < n; ++i)
    {
        if (flags[i] && (i == 0 || !flags[i - 1]))
        {
            out.push_back({i, i});
        }
        if (flags[i])
        {
            out.back().second = i;
        }
    }
    return out;
}

class LapCompareDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
        CRegistrySetting::g_SetChartTimeBased(false, true);
        CSessListDb::getInstance()->initPath();
        CSessListDb::getInstance()->setCurSession(0);
    }
    void TearDown() override
    {
        getLapCompareData()->loadLaps(0, nullptr, nullptr, nullptr, 0);
        CSessListDb::getInstance()->setCurSession(0);
    }

    // Session A (five laps) and B (two), B timed on A's gates, A current.
    void buildCircuit()
    {
        gates.push_back(track.gate(0, 50.0));
        for (int k = 1; k <= 3; ++k)
        {
            gates.push_back(track.gate(3, track.straightStart(k) + 100.0));
        }
        a = driveBrakingLaps(track, {40.0, 41.0, 43.0, 38.0, 42.0});
        b = driveBrakingLaps(track, {39.0, 44.0});
        SessList_S row;
        row.nHz = 25;
        row.diffLat = kL1;
        row.diffLon = kO1;
        idA = synth::addSession(row, a.samples);
        row.diffLat = kL2;
        row.diffLon = kO2;
        idB = synth::addSession(row, b.samples);
        const synth::RunResult ra = synth::analyseCircuit(idA, 0, gates, a.samples);
        const synth::RunResult rb = synth::analyseCircuit(idA, idB, gates, b.samples);
        ASSERT_EQ(5, ra.laps);
        ASSERT_EQ(2, rb.laps);
        synth::setLapSummary(idA, ra, idB);
        synth::selectWithComparisons(idA, &rb, idB, nullptr, 0);
    }
    // Closed-form session time (s from the first sample) of arc x of a run.
    static double at(const BrakingRun& r, double x) { return r.motion.timeAt(x); }
    double lapStartArc(int lap) const { return 50.0 + (lap - 1) * track.length(); }

    std::string m_workspace;
    synth::Track track{300.0, 400.0, 60.0};
    std::vector<Beacon_S> gates;
    BrakingRun a, b;
    int idA = 0, idB = 0;
};
} // namespace

TEST_F(LapCompareDataTest, ThreeLapsFittedResampledWithChannelsAndBrakingZones)
{
    buildCircuit();
    CLapCompareData* model = getLapCompareData();
    const int sessions[3] = {idA, idA, idB};
    const int lapIds[3] = {2, 4, 1};
    model->loadLaps(3, sessions, lapIds, nullptr, 0);
    ASSERT_EQ(3, model->getLapCount());
    EXPECT_EQ(25, model->getSampleRate());
    EXPECT_FALSE(model->isDrag());
    EXPECT_FALSE(model->isDistanceBased());
    EXPECT_EQ(1, model->getReferenceLap()); // lap 4 at 38 m/s is the longest

    const BrakingRun* runs[3] = {&a, &a, &b};
    const double offLat[3] = {kL1, kL1, kL2}, offLon[3] = {kO1, kO1, kO2};
    const double paces[3] = {41.0, 38.0, 39.0};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const CompareLap_S* lap = model->getLap(i);
        const BrakingRun& r = *runs[i];
        ASSERT_GT(lap->pointCount, 100);
        const WayPoint_S* p = lap->points;
        const int n = lap->pointCount;
        const double startArc = lapStartArc(lapIds[i]);
        const int64_t start = msOf(p[0]);
        const int64_t t0 = synth::kT0 * 1000;
        // Fitted to the gates: the first point is the start crossing, without the offset.
        EXPECT_NEAR(at(r, startArc), (start - t0) / 1000.0, 0.0015);
        EXPECT_NEAR(lap->lap.start_inter_lat - offLat[i], p[0].lat, 1e-12);
        EXPECT_NEAR(lap->lap.start_inter_lon - offLon[i], p[0].lon, 1e-12);
        EXPECT_EQ(start + std::llround(lap->lap.duration * 1000.0), msOf(p[n - 1]));
        EXPECT_NEAR(lap->lap.finish_inter_lat - offLat[i], p[n - 1].lat, 1e-12);
        EXPECT_NEAR(at(r, startArc + track.length()) - at(r, startArc), lap->lap.duration, 0.001);

        // Every point is on the 40 ms grid, a split crossing, or the finish.
        CSessAnaDb file(idA, lap->sessId);
        SplitRecord_S splits[4];
        ASSERT_EQ(4, file.querySplitsOfLap(lapIds[i], splits, 4));
        std::set<int64_t> crossings;
        for (int k = 0; k < 3; ++k)
        {
            crossings.insert(start + std::llround(splits[k].duration * 1000.0));
        }
        // (A crossing that rounds onto a grid millisecond shares that time.)
        int found = 0;
        for (int j = 1; j < n - 1; ++j)
        {
            const int64_t t = msOf(p[j]);
            EXPECT_GE(t, msOf(p[j - 1]));
            const int k = static_cast<int>(std::distance(crossings.begin(), crossings.find(t)));
            if (k < 3 && std::fabs(splits[k].finish_inter_lat - offLat[i] - p[j].lat) < 1e-12)
            {
                ++found;
                EXPECT_EQ(splits[k].MaxSpd, p[j].speed);
            }
            else
            {
                EXPECT_EQ(0, (t - start) % 40) << j;
            }
        }
        EXPECT_EQ(3, found);

        // Channels: elapsed time and distance from the lap's start, accelerations in g.
        const ChannelPoint_S* ch = model->getChannels(i);
        ASSERT_NE(nullptr, ch);
        EXPECT_EQ(0, ch[0].time);
        EXPECT_EQ(std::llround(lap->lap.duration * 1000.0), ch[n - 1].time);
        EXPECT_NEAR(lap->lap.distance * 1000.0, ch[n - 1].distance, 1.0);
        for (int j = 0; j < n; ++j)
        {
            ASSERT_TRUE(std::isfinite(ch[j].accel) && std::isfinite(ch[j].accelAngle)) << j;
            EXPECT_EQ(&p[j], ch[j].point);
        }
        // 300 m into the lap the car runs at pace; halfway through the stop it brakes at 8 m/s^2.
        const double brakeStart = startArc - 50.0 + 700.0;
        const double brakeTime = (paces[i] - 20.0) / 8.0;
        const double tBrake = at(r, brakeStart) - at(r, startArc);
        for (int j = 1; j < n - 1; ++j)
        {
            const double e = ch[j].time / 1000.0;
            if (std::fabs(e - 300.0 / paces[i]) < 0.02 && (ch[j].time % 40) == ch[1].time % 40)
            {
                EXPECT_NEAR(0.0, ch[j].accel, 1e-6);
            }
            if (std::fabs(e - (tBrake + brakeTime / 2)) < 0.02 &&
                std::fabs(p[j - 1].speed - p[j].speed) > 0.5)
            {
                EXPECT_NEAR(8.0 / 9.80665, ch[j].accel, 0.01);
            }
        }

        // One braking zone, from the point before the first drop to the slowest point.
        const auto zones = zonesOf(model->getBrakingFlags(i), n);
        ASSERT_EQ(1u, zones.size());
        // Grid points lie up to a sample apart from the recorded ones they are interpolated from.
        EXPECT_NEAR(tBrake, ch[zones[0].first].time / 1000.0, 0.081);
        EXPECT_NEAR(tBrake + brakeTime, ch[zones[0].second].time / 1000.0, 0.081);
    }
    double lo[2] = {1000, 1000}, hi[2] = {-1000, -1000};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < model->getLap(i)->pointCount; ++j)
        {
            const WayPoint_S& q = model->getLap(i)->points[j];
            lo[0] = std::min(lo[0], q.lat);
            hi[0] = std::max(hi[0], q.lat);
            lo[1] = std::min(lo[1], q.lon);
            hi[1] = std::max(hi[1], q.lon);
        }
    }
    double minLat, maxLat, minLon, maxLon;
    model->getBounds(&minLat, &maxLat, &minLon, &maxLon);
    EXPECT_EQ(lo[0], minLat);
    EXPECT_EQ(hi[0], maxLat);
    EXPECT_EQ(lo[1], minLon);
    EXPECT_EQ(hi[1], maxLon);

    // Time along distance on the reference lap: 500 m at 38 m/s.
    EXPECT_NEAR(500.0 / 38.0, model->timeAtDistance(0.5), 0.03);
    EXPECT_EQ(0.0, model->timeAtDistance(50.0));
}

TEST_F(LapCompareDataTest, CursorsMarkersGatesAndPois)
{
    buildCircuit();
    CSessDb pointsA(idA, CString());
    ASSERT_TRUE(pointsA.insertPoi(100, L"red"));
    ASSERT_TRUE(pointsA.insertPoi(200, L"green"));
    ASSERT_TRUE(pointsA.insertPoi(300, L"Blue"));
    CLapCompareData* model = getLapCompareData();
    const int sessions[2] = {idA, idB};
    const int lapIds[2] = {2, 2};
    model->loadLaps(2, sessions, lapIds, nullptr, 0);
    const ChannelPoint_S* ch = model->getChannels(0);
    const int n = model->getLap(0)->pointCount;

    // Replay cursor: {mode, time, cursor in, cursor out}.
    const int64_t t100 = ch[100].time;
    const struct
    {
        int mode;
        int64_t time;
        int in;
        int out;
    } moves[] = {{2, t100, 7, 7},    {6, t100, 7, 6},         {6, t100, 0, 0},       {5, t100, 0, 101},
                 {5, t100, 7, 8},    {5, t100, n - 1, n - 1}, {4, t100, 150, 100},   {4, t100, 50, 50},
                 {1, t100, 50, 100}, {1, t100 + 1, -3, 101},  {1, 1 << 30, 0, n - 1}};
    for (const auto& m : moves)
    {
        int cursor = m.in;
        EXPECT_EQ(m.out, model->findPointIndex(0, m.mode, m.time, &cursor)) << m.mode << " " << m.in;
        EXPECT_EQ(m.out, cursor);
    }

    // Markers on lap 0's points; one alone measures nothing.
    const WayPoint_S* p = model->getLap(0)->points;
    model->setMarker(0, p[10].id);
    EXPECT_EQ(0.0, model->markerSpan(0, 0));
    model->setMarker(1, p[60].id);
    EXPECT_DOUBLE_EQ((ch[60].time - ch[10].time) / 1000.0, model->markerSpan(0, 0));
    EXPECT_DOUBLE_EQ(ch[60].distance - ch[10].distance, model->markerSpan(0, 1));
    EXPECT_EQ(0.0, model->markerSpan(1, 0));
    EXPECT_EQ(idA, model->getMarker(0).sessId);
    // They survive a reload of the same lap, wherever it is listed.
    const int swapped[2] = {idB, idA};
    model->loadLaps(2, swapped, lapIds, nullptr, 0);
    EXPECT_EQ(10, model->getMarker(1).a);
    EXPECT_EQ(60, model->getMarker(1).b);
    EXPECT_EQ(-1, model->getMarker(0).a);
    model->loadLaps(2, sessions, lapIds, nullptr, 0);
    ch = model->getChannels(0);
    p = model->getLap(0)->points;

    // Points of interest of each lap's session.
    int count = 0;
    const ComparePoi_S* pois = model->getPois(0, &count);
    ASSERT_EQ(3, count);
    EXPECT_EQ(0x0000FFu, pois[0].color);
    EXPECT_EQ(0x00B700u, pois[1].color);
    EXPECT_EQ(200, pois[1].wayPointId);
    EXPECT_EQ(nullptr, model->getPois(1, &count));

    // Analysis gates on lap 0: the start/finish line, then equal distances or braking zones.
    Beacon_S out[16];
    int index[16];
    CRegistrySetting::g_SetAnalysisDistDevide(4);
    const int g = model->buildAnalysisGates(0, out, index, 16);
    ASSERT_GE(g, 4);
    EXPECT_EQ(0, out[0].type);
    EXPECT_NEAR(gates[0].lat, out[0].lat, 1e-12);
    const double step = model->getLap(0)->lap.distance * 1000.0 / 4.0;
    for (int k = 1; k < 4; ++k)
    {
        EXPECT_EQ(3, out[k].type);
        EXPECT_EQ(30, out[k].width);
        EXPECT_NEAR(k * step, ch[index[k]].distance, 2.0) << k;
        EXPECT_NEAR(p[index[k]].lat + kL1, out[k].lat, 1e-12);
    }
    EXPECT_EQ(2, model->buildAnalysisGates(0, out, index, 2));
    const auto zones = zonesOf(model->getBrakingFlags(0), n);
    ASSERT_EQ(1u, zones.size());
    ASSERT_EQ(2, model->buildAnalysisGates(1, out, index, 16));
    EXPECT_EQ(zones[0].first, index[1]);
    ASSERT_EQ(3, model->buildAnalysisGates(2, out, index, 16));
    EXPECT_EQ(zones[0].second, index[2]);

    // Keeping the zones keeps the flags; no laps clears the model.
    std::vector<uint8_t> before(model->getBrakingFlags(0), model->getBrakingFlags(0) + n);
    int keep = 1;
    model->loadLaps(2, sessions, lapIds, &keep, 0);
    EXPECT_FALSE(model->zonesRecomputed());
    EXPECT_EQ(before, std::vector<uint8_t>(model->getBrakingFlags(0), model->getBrakingFlags(0) + n));
    model->loadLaps(0, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(0, model->getLapCount());
    EXPECT_EQ(nullptr, model->getChannels(0));
    EXPECT_EQ(0.0, model->timeAtDistance(0.1));
}

TEST_F(LapCompareDataTest, SmoothingRemovesSpeedJitterBeforeZonesAreFound)
{
    BrakingRun r = driveBrakingLaps(track, {40.0, 42.0});
    // A receiver's speed jitter on every sample: 1.2 km/h drops mark false zones unless smoothed.
    for (size_t k = 0; k < r.samples.size(); ++k)
    {
        r.samples[k].speed += (k % 2) ? 0.6 : -0.6;
    }
    SessList_S row;
    row.nHz = 25;
    const int id = synth::addSession(row, r.samples);
    CSessListDb::getInstance()->setCurSession(id);
    CLapCompareData* model = getLapCompareData();
    model->loadLaps(1, &id, nullptr, nullptr, 0);
    const int n = model->getLap(0)->pointCount;
    ASSERT_EQ(static_cast<int>(r.samples.size()), n);
    auto flagged = [&] {
        const uint8_t* f = model->getBrakingFlags(0);
        return std::count(f, f + n, 1);
    };
    EXPECT_GT(flagged(), n / 2);

    model->loadLaps(1, &id, nullptr, nullptr, 10);
    const auto zones = zonesOf(model->getBrakingFlags(0), n);
    ASSERT_EQ(2u, zones.size());
    const double paces[2] = {40.0, 42.0};
    for (int lap = 0; lap < 2; ++lap)
    {
        const double t = r.motion.timeAt(lap * track.length() + 700.0);
        const ChannelPoint_S* ch = model->getChannels(0);
        EXPECT_NEAR(t, ch[zones[lap].first].time / 1000.0, 0.3) << lap;
        EXPECT_NEAR(t + (paces[lap] - 20.0) / 8.0, ch[zones[lap].second].time / 1000.0, 0.3) << lap;
    }
}

TEST_F(LapCompareDataTest, DragRunKeepsItsPointsAndEndsAtTheRunDistance)
{
    synth::Motion m(0.0, 0.0);
    m.hold(2.0).accel(4.0, 15.0).hold(1.0).accel(-6.0, 10.0).hold(3.0);
    const std::vector<GpsLogPoint_S> samples = synth::sampleSession(synth::dragStrip(), m, 25);
    SessList_S row;
    row.raceType = 4;
    row.nHz = 25;
    const int id = synth::addSession(row, samples);
    const synth::RunResult r =
        synth::analyseDrag(id, 0, {synth::condition(3, 0, 0, 0, 0, "1/4 mile (1320 ft)")}, samples);
    ASSERT_EQ(1, r.laps);
    synth::setLapSummary(id, r);
    CSessListDb::getInstance()->setCurSession(id);
    CRegistrySetting::g_SetChartTimeBased(true, false);

    CLapCompareData* model = getLapCompareData();
    const int lapId = 1;
    model->loadLaps(1, &id, &lapId, nullptr, 0);
    EXPECT_TRUE(model->isDrag());
    EXPECT_TRUE(model->isDistanceBased());
    const CompareLap_S* lap = model->getLap(0);
    EXPECT_EQ(lap->lap.finish_wp - lap->lap.start_wp + 1, lap->pointCount);
    EXPECT_EQ(3, model->getCondition().type);
    const ChannelPoint_S* ch = model->getChannels(0);
    EXPECT_DOUBLE_EQ(402.336, ch[lap->pointCount - 1].distance);
    EXPECT_EQ(0.0, lap->points[0].speed); // the condition's start speed
    EXPECT_NEAR(lap->lap.duration, ch[lap->pointCount - 1].time / 1000.0, 0.0011);
}

TEST(DragDistanceLabel, ByTypeAndName)
{
    const struct
    {
        int type;
        const char* name;
        const wchar_t* label;
    } cases[] = {{1, "1 mile (5280 ft)", L" 5280 ft "},
                 {1, "1/2 mile (2640 ft)", L" 2640 ft "},
                 {1, "1/4 mile (1320 ft)", L" 1320 ft "},
                 {1, "1/8 mile (660 ft)", L" 660 ft "},
                 {1, "400 m", L" 400 m "},
                 {3, "anything", L" 1320 ft "},
                 {0, "0-100 km/h", L""},
                 {2, "100-0", L""}};
    for (const auto& c : cases)
    {
        const DragCondition_S cond = synth::condition(c.type, 0, 0, 0, 0, c.name);
        EXPECT_STREQ(c.label, dragDistanceLabel(&cond).GetString()) << c.name;
    }
    EXPECT_STREQ(L"", dragDistanceLabel(nullptr).GetString());
}

namespace
{
const double kMetreDeg = 180.0 / 3.141592653589793 / 6371000.0;

// A session driving north at 10 m/s, one point every 100 ms from 12 s + phase; speeds may be
// given per point. Returns its id.
int lineSession(int phaseMs, int count, const std::vector<double>& speeds = {})
{
    std::vector<GpsLogPoint_S> s(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
    {
        GpsLogPoint_S& p = s[static_cast<size_t>(k)];
        p = GpsLogPoint_S{};
        p.index = k + 1;
        const int64_t ms = 12000 + phaseMs + 100 * k;
        p.time = static_cast<double>(synth::kT0 + ms / 1000) + (ms % 1000) / 1000.0;
        p.lat = 48.0 + (ms - 12000) / 100.0 * kMetreDeg;
        p.lon = 11.0;
        p.speed = speeds.empty() ? 36.0 : speeds[static_cast<size_t>(k)];
        p.dist = k == 0 ? 0.0 : 0.001;
    }
    SessList_S row;
    row.nHz = 10;
    return synth::addSession(row, s);
}

double latAt(int64_t ms)
{
    return 48.0 + (ms - 12000) / 100.0 * kMetreDeg;
}

// One lap between two crossings (ms of the session clock) with one split.
void writeLap(int id, int startWp, int finishWp, int64_t startMs, double duration, double splitDuration)
{
    CSessAnaDb db(id, 0);
    LapRecord_S lap{};
    lap.id = 1;
    lap.start_wp = startWp;
    lap.finish_wp = finishWp;
    lap.start_inter_lat = latAt(startMs);
    lap.start_inter_lon = 11.0;
    const int64_t finishMs = startMs + std::llround(duration * 1000.0);
    lap.finish_inter_lat = latAt(finishMs);
    lap.finish_inter_lon = 11.0;
    lap.duration = duration;
    lap.distance = duration * 10.0 / 1000.0;
    ASSERT_TRUE(db.insertLap(lap, 0));
    int n = 0;
    if (splitDuration > 0.0)
    {
        SplitRecord_S split{};
        split.id = ++n;
        split.lap_id = 1;
        split.finish_wp = startWp + 3;
        split.finish_inter_lat = latAt(startMs + std::llround(splitDuration * 1000.0));
        split.finish_inter_lon = 11.0;
        split.duration = splitDuration;
        split.distance = splitDuration * 10.0 / 1000.0;
        split.MaxSpd = 77.0;
        ASSERT_TRUE(db.insertSplit(split, 0));
    }
    SplitRecord_S finish{};
    finish.id = ++n;
    finish.lap_id = 1;
    finish.finish_wp = finishWp;
    finish.finish_inter_lat = lap.finish_inter_lat;
    finish.finish_inter_lon = 11.0;
    finish.duration = duration;
    ASSERT_TRUE(db.insertSplit(finish, 0));
}
} // namespace

TEST_F(LapCompareDataTest, GateFittingAndTheTimeGridAtTenHertz)
{
    const struct
    {
        int phase;     // ms of the first point after 12 s
        int startWp;   // first point after the start crossing
        int finishWp;  // first point after the finish crossing
        int64_t start; // crossing, ms after 12 s
        double duration;
        double split;
        std::vector<int64_t> times; // every point's ms after 12 s
        int splitAt;                // index of the split point
    } cases[] = {
        // The split at 965 ms lies between the recorded 900 and 1000 and after the 937 grid point.
        {0, 6, 15, 437, 0.98, 0.528, {437, 537, 637, 737, 837, 937, 965, 1037, 1137, 1237, 1337, 1417}, 6},
        // The split at 990 ms lies between the recorded 950 and 1050 and before the 1037 grid point.
        {50, 5, 15, 437, 0.98, 0.553, {437, 537, 637, 737, 837, 937, 990, 1037, 1137, 1237, 1337, 1417}, 6},
        // A start crossing exactly on the first point takes that point's time.
        {0, 6, 15, 500, 0.85, 0.0, {500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1350}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.phase * 1000 + c.start);
        const int id = lineSession(c.phase, 30);
        writeLap(id, c.startWp, c.finishWp, 12000 + c.start, c.duration, c.split);
        CSessListDb::getInstance()->setCurSession(id);
        CLapCompareData* model = getLapCompareData();
        const int lapId = 1;
        model->loadLaps(1, &id, &lapId, nullptr, 0);
        EXPECT_EQ(10, model->getSampleRate());
        const CompareLap_S* lap = model->getLap(0);
        ASSERT_EQ(static_cast<int>(c.times.size()), lap->pointCount);
        for (int j = 0; j < lap->pointCount; ++j)
        {
            const WayPoint_S& p = lap->points[j];
            EXPECT_EQ(synth::kT0 * 1000 + 12000 + c.times[static_cast<size_t>(j)], msOf(p)) << j;
            EXPECT_NEAR(latAt(12000 + c.times[static_cast<size_t>(j)]), p.lat, 1e-11) << j;
            EXPECT_NEAR(j == c.splitAt ? 77.0 : 36.0, p.speed, 1e-9) << j;
        }
        EXPECT_EQ(c.startWp, lap->points[0].id);
    }
}

TEST_F(LapCompareDataTest, BrakingZonesOfShortSpeedTraces)
{
    CLapCompareData* model = getLapCompareData();
    const struct
    {
        std::vector<double> speeds;
        std::vector<uint8_t> flags;
    } cases[] = {
        // 100 to 98 brakes; 98 to 97 counts as level; the rise to 99 ends the zone.
        {{100, 99.5, 98, 97, 97.5, 99, 101}, {1, 1, 1, 0, 0, 0, 0}},
        // Less than 1 km/h within the first second of a fall marks nothing.
        {{100, 99.91, 99.82, 99.73, 99.64, 99.55, 99.46, 99.37, 99.28, 99.19, 99.1, 99.5}, {}},
        // A level stretch longer than a second ends the zone at its start.
        {{100, 97, 94, 94, 94, 94, 94, 94, 94, 94, 94, 94, 94, 94, 90}, {1, 1, 1}},
        // Braking resumed on the level stretch belongs to the same zone.
        {{100, 97, 94, 93.5, 91, 88, 89}, {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        const int id = lineSession(0, static_cast<int>(c.speeds.size()), c.speeds);
        model->loadLaps(1, &id, nullptr, nullptr, 0);
        const int n = model->getLap(0)->pointCount;
        std::vector<uint8_t> expected = c.flags;
        expected.resize(static_cast<size_t>(n), 0);
        EXPECT_EQ(expected, std::vector<uint8_t>(model->getBrakingFlags(0), model->getBrakingFlags(0) + n))
            << c.speeds.size();
    }
}
