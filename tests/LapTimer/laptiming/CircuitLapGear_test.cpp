// The circuit engine driven through its callbacks on synthetic sessions whose exact crossing
// times are known in closed form.

#include "CircuitLapGear.h"
#include "LapTimer/laptiming/NoisySession.h"
#include "LapTimer/laptiming/SyntheticSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using synth::Motion;
using synth::Track;

// Stands in for the manager: records every result the engine reports, and applies the deletes.
struct Sink
{
    std::vector<LapRecord_S> laps;
    std::vector<SplitRecord_S> sectors;
    std::vector<SplitRecord_S> splits;
    std::vector<Beacon_S> beacons;
    std::vector<int> deletedSectorLaps;
    std::vector<int> deletedSplitLaps;
    const CircuitLapGear* gear = nullptr;
    std::vector<double> predictedAtClose;
    std::vector<double> gapAtClose;

    CLapGearMgr* owner() { return reinterpret_cast<CLapGearMgr*>(this); }
    static Sink& of(CLapGearMgr* owner) { return *reinterpret_cast<Sink*>(owner); }

    std::vector<SplitRecord_S> rowsOfLap(const std::vector<SplitRecord_S>& rows, int lap) const
    {
        std::vector<SplitRecord_S> out;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                     [lap](const SplitRecord_S& r) { return r.lap_id == lap; });
        return out;
    }
};

void onLap(LapRecord_S rec, CLapGearMgr* owner)
{
    Sink& s = Sink::of(owner);
    s.laps.push_back(rec);
    s.predictedAtClose.push_back(s.gear->getPredictedLapTime());
    s.gapAtClose.push_back(s.gear->getPredictedGap());
}
void onSector(SplitRecord_S rec, CLapGearMgr* owner)
{
    Sink::of(owner).sectors.push_back(rec);
}
void onSplit(SplitRecord_S rec, CLapGearMgr* owner)
{
    Sink::of(owner).splits.push_back(rec);
}
void onBeacon(Beacon_S rec, CLapGearMgr* owner)
{
    Sink::of(owner).beacons.push_back(rec);
}
void eraseLap(std::vector<SplitRecord_S>& rows, int lap)
{
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [lap](const SplitRecord_S& r) { return r.lap_id == lap; }),
        rows.end());
}
void onDeleteSectors(int lap, CLapGearMgr* owner)
{
    Sink& s = Sink::of(owner);
    s.deletedSectorLaps.push_back(lap);
    eraseLap(s.sectors, lap);
}
void onDeleteSplits(int lap, CLapGearMgr* owner)
{
    Sink& s = Sink::of(owner);
    s.deletedSplitLaps.push_back(lap);
    eraseLap(s.splits, lap);
}

struct RunOptions
{
    int minLapTime = 10;
    int policy = 1;
    // Called after every sample with the engine, so a test can watch the prediction.
    std::function<void(const CircuitLapGear&, const GpsLogPoint_S&)> watch;
};

Sink run(const std::vector<Beacon_S>& beacons, const std::vector<GpsLogPoint_S>& samples,
         const RunOptions& options = RunOptions())
{
    Sink sink;
    CircuitLapGear gear(beacons.empty() ? nullptr : beacons.data(), static_cast<int>(beacons.size()),
                        sink.owner());
    sink.gear = &gear;
    gear.setCallbacks(onLap, onSector, onSplit, onBeacon, onDeleteSectors, onDeleteSplits);
    gear.setMinLapTime(options.minLapTime);
    gear.setReferencePolicy(options.policy);
    gear.start();
    for (const GpsLogPoint_S& s : samples)
    {
        gear.feed(&s);
        if (options.watch)
        {
            options.watch(gear, s);
        }
    }
    gear.finish();
    sink.gear = nullptr;
    return sink;
}

// The test circuit: 400 m and 300 m straights, 60 m corners, about 1777 m a lap.
const Track& circuit()
{
    static const Track track(300.0, 400.0, 60.0);
    return track;
}

// Arc lengths of the start/finish line and of ten split gates, all on straights. The first split
// lies 10 m past the line and two more lie 12 m apart, so at 1 Hz (40 m steps) one step often
// crosses several gates.
struct Layout
{
    double sf;
    std::vector<double> splits;
};
Layout layout()
{
    const Track& t = circuit();
    const double e = t.straightStart(1), s = t.straightStart(2), w = t.straightStart(3);
    return {50.0,
            {60.0, 200.0, 212.0, 380.0, e + 100.0, e + 250.0, s + 100.0, s + 300.0, w + 100.0, w + 250.0}};
}

std::vector<Beacon_S> gates(const Layout& l)
{
    std::vector<Beacon_S> b{circuit().gate(0, l.sf)};
    for (double s : l.splits)
    {
        b.push_back(circuit().gate(3, s));
    }
    return b;
}

double timeOf(const std::vector<GpsLogPoint_S>& samples, int64_t index)
{
    return samples.at(static_cast<size_t>(index - 1)).time - synth::kT0;
}

bool allFinite(const Sink& s)
{
    auto fin = [](const auto& r) {
        return std::isfinite(r.duration) && std::isfinite(r.distance) && std::isfinite(r.MaxSpd) &&
               std::isfinite(r.MinSpd) && std::isfinite(r.AvgSpd) && std::isfinite(r.MaxG) &&
               std::isfinite(r.MinG) && std::isfinite(r.AvgG) && std::isfinite(r.start_inter_lat) &&
               std::isfinite(r.finish_inter_lat);
    };
    return std::all_of(s.laps.begin(), s.laps.end(), fin) &&
           std::all_of(s.sectors.begin(), s.sectors.end(), fin) &&
           std::all_of(s.splits.begin(), s.splits.end(), fin);
}

const int kRates[] = {1, 10, 20, 25};

// Constant 40 m/s from the start of the north straight for five and a half laps.
TEST(CircuitLapGearTest, LapsSectorsAndSplitsAtEveryRate)
{
    const Layout l = layout();
    const double v = 40.0;
    const double lapTime = circuit().length() / v;
    const Motion motion = Motion(0.0, v).hold((l.sf + 5.5 * circuit().length()) / v);
    for (int rate : kRates)
    {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        const std::vector<GpsLogPoint_S> samples = synth::sampleSession(circuit(), motion, rate);
        const Sink sink = run(gates(l), samples);

        ASSERT_EQ(sink.laps.size(), 5u);
        ASSERT_EQ(sink.sectors.size(), 55u);
        ASSERT_EQ(sink.splits.size(), 55u);
        EXPECT_EQ(sink.deletedSectorLaps, std::vector<int>{6}) << "the unfinished sixth lap";
        EXPECT_EQ(sink.deletedSplitLaps, std::vector<int>{6});
        EXPECT_TRUE(sink.beacons.empty());

        bool severalGatesInOneStep = false;
        for (int lap = 1; lap <= 5; ++lap)
        {
            const LapRecord_S& r = sink.laps[lap - 1];
            EXPECT_EQ(r.id, lap);
            EXPECT_EQ(r.bFailed, 0);
            EXPECT_NEAR(r.duration, lapTime, 1e-3);
            EXPECT_NEAR(r.distance, circuit().length() / 1000.0, circuit().length() / 1000.0 * 5e-3);
            EXPECT_NEAR(r.AvgSpd, 144.0, 1.0);
            if (lap > 1)
            {
                // A start/finish line closes one lap and opens the next at the same crossing.
                EXPECT_EQ(r.start_wp, sink.laps[lap - 2].finish_wp);
                EXPECT_EQ(r.start_inter_lat, sink.laps[lap - 2].finish_inter_lat);
                EXPECT_EQ(r.start_inter_lon, sink.laps[lap - 2].finish_inter_lon);
            }
            const std::vector<SplitRecord_S> sectors = sink.rowsOfLap(sink.sectors, lap);
            const std::vector<SplitRecord_S> splits = sink.rowsOfLap(sink.splits, lap);
            ASSERT_EQ(sectors.size(), 11u);
            ASSERT_EQ(splits.size(), 11u);
            double sum = 0.0;
            double from = l.sf;
            for (int i = 0; i < 11; ++i)
            {
                const double to = i < 10 ? l.splits[i] : l.sf + circuit().length();
                EXPECT_EQ(sectors[i].id, i + 1);
                EXPECT_NE(sectors[i].finish_wp, 0);
                EXPECT_NEAR(sectors[i].duration, (to - from) / v, 1e-3) << "sector " << i + 1;
                EXPECT_NEAR(sectors[i].MaxSpd, 144.0, 1e-6) << "speed at the gate";
                EXPECT_EQ(splits[i].id, i + 1);
                EXPECT_EQ(splits[i].start_wp, r.start_wp);
                EXPECT_NEAR(splits[i].duration, (to - l.sf) / v, 1e-3) << "split " << i + 1;
                sum += sectors[i].duration;
                from = to;
                if (i > 0 && sectors[i].finish_wp == sectors[i - 1].finish_wp)
                {
                    severalGatesInOneStep = true;
                }
            }
            EXPECT_NEAR(sum, r.duration, 1e-9);
            EXPECT_NEAR(splits[10].duration, r.duration, 1e-9);
        }
        EXPECT_TRUE(sink.rowsOfLap(sink.sectors, 6).empty());
        EXPECT_TRUE(sink.rowsOfLap(sink.splits, 6).empty());
        if (rate == 1)
        {
            EXPECT_TRUE(severalGatesInOneStep) << "the 1 Hz run must exercise several gates in one step";
        }
        if (rate == 20)
        {
            // 50 m at 40 m/s is 1.25 s: the sample at 1.25 s lies exactly on the line.
            EXPECT_EQ(timeOf(samples, sink.laps[0].start_wp), 1.25);
        }
    }
}

TEST(CircuitLapGearTest, SampleExactlyOnTheLine)
{
    // A line across the east straight runs north-south, so its longitude is exact; the vehicle
    // is started so that the sample at 1 s lies on it, and that sample is put on it to the bit.
    const Track& t = circuit();
    const double line = t.straightStart(1) + 100.0;
    const Beacon_S sf = t.gate(0, line);
    double ends[4];
    gateEndPointsSphere(sf.lat, sf.lon, sf.heading, sf.width, ends);
    ASSERT_EQ(ends[1], ends[3]);
    const Motion motion = Motion(line - 40.0, 40.0).hold(2.5 * t.length() / 40.0);
    std::vector<GpsLogPoint_S> samples = synth::sampleSession(t, motion, 20);
    ASSERT_NEAR(samples[20].lon, ends[1], 1e-9);
    samples[20].lon = ends[1];
    samples[20].lat = samples[19].lat;

    const Sink sink = run({sf}, samples);
    // The step that ends on the line opens lap 1; the next one, starting on it, must not count
    // the same crossing again (that would be a false start losing the lap).
    ASSERT_EQ(sink.laps.size(), 2u);
    EXPECT_EQ(sink.laps[0].start_wp, samples[20].index);
    EXPECT_NEAR(sink.laps[0].duration, t.length() / 40.0, 1e-3);
    EXPECT_NEAR(sink.laps[1].duration, t.length() / 40.0, 1e-3);
}

// Lap 1 runs at a steady 144 km/h; right after its finish line the vehicle slows down or speeds
// up. The sample past the line is lap 2's: lap 1 ends with the speed at the line, which lap 2
// begins with.
TEST(CircuitLapGearTest, LapStatisticsStopAtTheLine)
{
    const Layout l = layout();
    const double lineAt = l.sf + circuit().length();
    for (int rate : {1, 10})
    {
        for (double accel : {-8.0, 6.0})
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << accel << " m/s2");
            Motion motion(0.0, 40.0);
            motion.holdOver(lineAt).accel(accel, 2.5).holdOver(circuit().length() + 100.0);
            const std::vector<GpsLogPoint_S> samples = synth::sampleSession(circuit(), motion, rate);
            const Sink sink = run({circuit().gate(0, l.sf)}, samples);
            ASSERT_EQ(sink.laps.size(), 2u);
            const LapRecord_S& lap1 = sink.laps[0];
            const LapRecord_S& lap2 = sink.laps[1];
            const GpsLogPoint_S& past = samples.at(static_cast<size_t>(lap1.finish_wp - 1));
            EXPECT_DOUBLE_EQ(1.0, lap1.AvgG) << "only its own samples, all without acceleration";
            if (accel < 0)
            {
                EXPECT_DOUBLE_EQ(144.0, lap1.MaxSpd);
                EXPECT_GT(lap1.MinSpd, past.speed);
                EXPECT_DOUBLE_EQ(lap1.MinSpd, lap2.MaxSpd);
            }
            else
            {
                EXPECT_DOUBLE_EQ(144.0, lap1.MinSpd);
                EXPECT_LT(lap1.MaxSpd, past.speed);
                EXPECT_DOUBLE_EQ(lap1.MaxSpd, lap2.MinSpd);
            }
        }
    }
}

TEST(CircuitLapGearTest, GatesListedOutOfTrackOrderGiveTheSameRowsAtAnyRate)
{
    // The split list names the gate at 212 m before the one at 200 m. However the log rate splits
    // the track into steps, the rows must come out the same.
    const Track& t = circuit();
    const std::vector<Beacon_S> g{t.gate(0, 50.0), t.gate(3, 212.0), t.gate(3, 200.0), t.gate(3, 380.0)};
    const Motion motion = Motion(0.0, 40.0).hold((50.0 + 3.5 * t.length()) / 40.0);
    auto shape = [&](int rate) {
        const Sink sink = run(g, synth::sampleSession(t, motion, rate));
        std::vector<std::pair<int, bool>> rows;
        for (const SplitRecord_S& s : sink.sectors)
        {
            rows.emplace_back(s.id, s.finish_wp == 0);
        }
        return rows;
    };
    const auto reference = shape(25);
    ASSERT_EQ(reference.size(), 12u);
    EXPECT_TRUE(reference[0].second) << "the gate listed first is passed second: sector 1 is missed";
    for (int rate : {1, 10, 20})
    {
        EXPECT_EQ(shape(rate), reference) << rate << " Hz";
    }
}

TEST(CircuitLapGearTest, MinimumLapTime)
{
    const Layout l = layout();
    const Motion motion = Motion(0.0, 40.0).hold((l.sf + 3.5 * circuit().length()) / 40.0);
    const std::vector<GpsLogPoint_S> samples = synth::sampleSession(circuit(), motion, 10);
    const struct
    {
        int minLapTime;
        int failed;
    } cases[] = {{0, 0}, {44, 0}, {45, 1}}; // laps take 44.42 s
    for (const auto& c : cases)
    {
        RunOptions o;
        o.minLapTime = c.minLapTime;
        const Sink sink = run(gates(l), samples, o);
        ASSERT_EQ(sink.laps.size(), 3u);
        for (const LapRecord_S& r : sink.laps)
        {
            EXPECT_EQ(r.bFailed, c.failed) << "minimum " << c.minLapTime;
        }
    }
}

// Lap time accuracy against the closed-form motion, printed as a table.
TEST(CircuitLapGearTest, AccuracyAgainstExactTimes)
{
    const Track& t = circuit();
    const Layout l = layout();
    const double L = t.length();

    // Constant pace.
    const Motion steady = Motion(0.0, 40.0).hold((l.sf + 6.5 * L) / 40.0);
    // Every straight: +8 m/s2 over its first half, -8 m/s2 over its second; corners at 20 m/s.
    Motion braking(0.0, 20.0);
    for (int lap = 0; lap < 7; ++lap)
    {
        for (int k = 0; k < 4; ++k)
        {
            const double straight = (k % 2 == 0) ? 400.0 : 300.0;
            braking.accelOver(8.0, straight / 2)
                .accelOver(-8.0, straight / 2)
                .holdOver(synth::kPi * 60.0 / 2);
        }
    }

    std::printf(
        "\n  rate | steady lap | steady split | +-8 m/s2 lap | +-8 m/s2 split   (largest error, ms)\n");
    for (int rate : kRates)
    {
        double worst[4] = {0, 0, 0, 0};
        int m = 0;
        for (const Motion* motion : std::initializer_list<const Motion*>{&steady, &braking})
        {
            const std::vector<GpsLogPoint_S> samples = synth::sampleSession(t, *motion, rate);
            const Sink sink = run(gates(l), samples);
            ASSERT_GE(sink.laps.size(), 5u) << rate << " Hz";
            for (const LapRecord_S& r : sink.laps)
            {
                const double begin = motion->timeAt(l.sf + (r.id - 1) * L);
                const double end = motion->timeAt(l.sf + r.id * L);
                worst[m] = std::max(worst[m], std::fabs(r.duration - (end - begin)) * 1000.0);
            }
            for (const SplitRecord_S& s : sink.splits)
            {
                const double begin = motion->timeAt(l.sf + (s.lap_id - 1) * L);
                const double at = s.id <= 10 ? l.splits[s.id - 1] : l.sf + L;
                const double end = motion->timeAt(at + (s.lap_id - 1) * L);
                worst[m + 1] = std::max(worst[m + 1], std::fabs(s.duration - (end - begin)) * 1000.0);
            }
            m += 2;
        }
        std::printf("  %2d Hz | %10.4f | %12.4f | %12.4f | %14.4f\n", rate, worst[0], worst[1], worst[2],
                    worst[3]);
        EXPECT_LT(worst[0], 1.0) << rate << " Hz";
        EXPECT_LT(worst[1], 1.0) << rate << " Hz";
        if (rate == 10)
        {
            EXPECT_LT(worst[2], 5.0);
            EXPECT_LT(worst[3], 5.0);
        }
    }
}

TEST(CircuitLapGearTest, MissedSplitGateFailsTheLap)
{
    const Track& t = circuit();
    const double a = 150.0, b = 300.0, c = t.straightStart(1) + 100.0;
    const struct
    {
        const char* what;
        std::vector<int> reversed; // split gates pointing against the travel: never passed
    } cases[] = {{"gate 2 missed", {1}}, {"gate 1 missed", {0}}, {"gates 1 and 2 missed", {0, 1}}};
    const Motion motion = Motion(0.0, 40.0).hold((50.0 + 3.5 * t.length()) / 40.0);
    const std::vector<GpsLogPoint_S> samples = synth::sampleSession(t, motion, 10);
    for (const auto& tc : cases)
    {
        SCOPED_TRACE(tc.what);
        std::vector<Beacon_S> g{t.gate(0, 50.0), t.gate(3, a), t.gate(3, b), t.gate(3, c)};
        for (int r : tc.reversed)
        {
            g[1 + r].heading = std::fmod(g[1 + r].heading + 180.0, 360.0);
        }
        const Sink sink = run(g, samples);
        ASSERT_EQ(sink.laps.size(), 3u);
        for (int lap = 1; lap <= 3; ++lap)
        {
            EXPECT_EQ(sink.laps[lap - 1].bFailed, 1) << "lap " << lap;
            const std::vector<SplitRecord_S> sectors = sink.rowsOfLap(sink.sectors, lap);
            const std::vector<SplitRecord_S> splits = sink.rowsOfLap(sink.splits, lap);
            ASSERT_EQ(sectors.size(), 4u);
            ASSERT_EQ(splits.size(), 4u);
            for (int i = 0; i < 4; ++i)
            {
                const bool missed = std::count(tc.reversed.begin(), tc.reversed.end(), i) > 0;
                EXPECT_EQ(sectors[i].id, i + 1);
                EXPECT_EQ(splits[i].id, i + 1);
                EXPECT_EQ(sectors[i].finish_wp == 0, missed) << "sector " << i + 1;
                EXPECT_EQ(splits[i].finish_wp == 0, missed) << "split " << i + 1;
                if (missed)
                {
                    EXPECT_EQ(sectors[i].duration, 0.0);
                    EXPECT_EQ(splits[i].finish_inter_lat, 0.0);
                    EXPECT_EQ(splits[i].finish_inter_lon, 0.0);
                    // A missed split repeats the previous split of its own lap, or reads 0.
                    EXPECT_EQ(splits[i].duration, i > 0 ? splits[i - 1].duration : 0.0);
                }
            }
            // The sector after a missed gate runs from the last gate passed.
            double lastPassed = 50.0;
            for (int i = 0; i < 2; ++i)
            {
                if (std::count(tc.reversed.begin(), tc.reversed.end(), i) == 0)
                {
                    lastPassed = i == 0 ? a : b;
                }
            }
            EXPECT_NEAR(sectors[2].duration, (c - lastPassed) / 40.0, 1e-3);
            EXPECT_NEAR(splits[2].duration, (c - 50.0) / 40.0, 1e-3);
        }
    }
}

TEST(CircuitLapGearTest, SeparateStartAndFinishGates)
{
    const Track& t = circuit();
    const double start = 50.0, split = 300.0, finish = t.straightStart(2) + 200.0;
    const std::vector<Beacon_S> g{t.gate(1, start), t.gate(3, split), t.gate(2, finish)};
    // Three runs from start to finish; the session ends between a finish and the next start.
    const Motion motion = Motion(0.0, 40.0).hold((finish + 2.0 * t.length() + 100.0) / 40.0);
    for (int rate : kRates)
    {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        const Sink sink = run(g, synth::sampleSession(t, motion, rate));
        ASSERT_EQ(sink.laps.size(), 3u);
        EXPECT_EQ(sink.sectors.size(), 6u);
        EXPECT_EQ(sink.splits.size(), 6u);
        for (const LapRecord_S& r : sink.laps)
        {
            EXPECT_EQ(r.bFailed, 0);
            EXPECT_NEAR(r.duration, (finish - start) / 40.0, 1e-3);
        }
        for (const SplitRecord_S& s : sink.sectors)
        {
            EXPECT_NEAR(s.duration, (s.id == 1 ? split - start : finish - split) / 40.0, 1e-3);
        }
        EXPECT_TRUE(sink.deletedSectorLaps.empty()) << "no lap was running at the end";
    }
}

TEST(CircuitLapGearTest, FreeRunLaysItsOwnGate)
{
    const Track& t = circuit();
    // From standing 100 m down the north straight, 3 m/s2 up to 40 m/s, then three and a half laps
    // at that pace. The gate is laid on the straight, so even a 1 Hz step across it is straight.
    const Motion motion = Motion(100.0, 0.0).hold(2.0).accel(3.0, 40.0 / 3.0).hold(3.5 * t.length() / 40.0);
    for (int rate : kRates)
    {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        const std::vector<GpsLogPoint_S> samples = synth::sampleSession(t, motion, rate);
        const Sink sink = run({}, samples);

        const auto first = std::find_if(samples.begin(), samples.end(),
                                        [](const GpsLogPoint_S& s) { return s.speed > 30.0; });
        ASSERT_EQ(sink.beacons.size(), 1u);
        const Beacon_S& gate = sink.beacons[0];
        EXPECT_EQ(gate.type, 0);
        EXPECT_STREQ(gate.name, "SF");
        EXPECT_EQ(gate.width, 30);
        EXPECT_EQ(gate.color, 0);
        EXPECT_EQ(gate.lat, first->lat);
        EXPECT_EQ(gate.lon, first->lon);
        EXPECT_EQ(gate.heading, first->heading);

        ASSERT_EQ(sink.laps.size(), 3u);
        EXPECT_EQ(sink.laps[0].start_wp, first->index);
        const double t0 = timeOf(samples, first->index);
        const double x0 = motion.x(t0);
        for (const LapRecord_S& r : sink.laps)
        {
            const double begin = r.id == 1 ? t0 : motion.timeAt(x0 + (r.id - 1) * t.length());
            EXPECT_NEAR(r.duration, motion.timeAt(x0 + r.id * t.length()) - begin, 1e-3) << "lap " << r.id;
        }
    }
}

TEST(CircuitLapGearTest, FalseStartIsDropped)
{
    const Track& t = circuit();
    // Creep over the line, back over it (against the gate: ignored), over it again 4 s after the
    // first crossing, then lap at 40 m/s.
    const Motion motion =
        Motion(45.0, 5.0).hold(2.0).setSpeed(-5.0).hold(2.0).setSpeed(5.0).hold(2.0).setSpeed(40.0).hold(
            3.5 * t.length() / 40.0);
    const struct
    {
        const char* what;
        std::vector<Beacon_S> gates;
    } cases[] = {{"line only", {t.gate(0, 50.0)}}, {"line and a split", {t.gate(0, 50.0), t.gate(3, 300.0)}}};
    for (const auto& tc : cases)
    {
        SCOPED_TRACE(tc.what);
        const std::vector<GpsLogPoint_S> samples = synth::sampleSession(t, motion, 10);
        const Sink sink = run(tc.gates, samples);
        // The crossing that revealed the false start (at 5 s, on the sample of 5 s) opens lap 1.
        ASSERT_EQ(sink.laps.size(), 3u);
        const double opened = timeOf(samples, sink.laps[0].start_wp);
        EXPECT_NEAR(opened, 5.0, 1e-6);
        EXPECT_EQ(sink.laps[0].id, 1);
        EXPECT_NEAR(sink.laps[0].duration, 1.0 + (t.length() - 5.0) / 40.0, 1e-3);
        EXPECT_NEAR(sink.laps[1].duration, t.length() / 40.0, 1e-3);
        for (const SplitRecord_S& s : sink.sectors)
        {
            EXPECT_GE(s.lap_id, 1);
        }
    }
}

// Goes on at its pace up to 7.3 m before the line at arc length X, then passes it at walking pace:
// over it, back over it and over it again within 2.6 s. Every crossing lies well inside a phase
// of constant speed, so its time is exact at any of the rates below.
Motion& forwardBackForward(Motion& m, double X)
{
    return m.holdOver(X - 7.3 - m.position())
        .setSpeed(5.0)
        .hold(2.0)
        .setSpeed(-4.0)
        .hold(1.5)
        .setSpeed(6.0)
        .hold(1.2);
}

// Arrives at 5 m/s, stops 1 m past the line, and rolls back and forth over it for 3 s.
Motion& stopsAndRolls(Motion& m, double X)
{
    m.holdOver(X - 4.0 - m.position()).setSpeed(5.0).hold(1.0).setSpeed(0.0).hold(0.5);
    for (int i = 0; i < 2; ++i)
    {
        m.setSpeed(-2.4).hold(0.75).setSpeed(2.4).hold(0.75);
    }
    return m;
}

// Laps at 40 m/s up to arc length `to`.
Motion& lapOn(Motion& m, double to)
{
    return m.setSpeed(40.0).holdOver(to - m.position());
}

// A driver dithering at the line: the later forward crossings of the same pass are not laps.
TEST(CircuitLapGearTest, JitterAtTheLineNeitherLosesNorAddsLaps)
{
    const Track& t = circuit();
    const double L = t.length();
    using Build = Motion (*)(double X, double L);
    const struct
    {
        const char* what;
        Build build; // around the line at arc length X
        bool outLap; // the dithering happens on the out-lap (a free run cannot start that slowly)
    } cases[] = {
        {"out-lap, forward-back-forward",
         [](double X, double L) {
             Motion m(X - 7.3, 5.0);
             forwardBackForward(m, X);
             return lapOn(m, X + 3.5 * L);
         },
         true},
        {"mid-session, forward-back-forward",
         [](double X, double L) {
             Motion m(0.0, 40.0);
             forwardBackForward(m, X + 2.0 * L);
             return lapOn(m, X + 4.5 * L);
         },
         false},
        {"out-lap, stops on the line and rolls",
         [](double X, double L) {
             Motion m(X - 4.0, 5.0);
             stopsAndRolls(m, X);
             return lapOn(m, X + 3.5 * L);
         },
         true},
        {"mid-session, stops on the line and rolls",
         [](double X, double L) {
             Motion m(0.0, 40.0);
             stopsAndRolls(m, X + 2.0 * L);
             return lapOn(m, X + 4.5 * L);
         },
         false},
    };
    enum class Gates
    {
        Line,
        LineAndSplits,
        SeparateStartAndFinish, // at the same place: each lap waits for the next pass of the start
        FreeRun,
    };
    const Layout l = layout();
    for (const auto& tc : cases)
    {
        for (Gates g : {Gates::Line, Gates::LineAndSplits, Gates::SeparateStartAndFinish, Gates::FreeRun})
        {
            if (g == Gates::FreeRun && tc.outLap)
            {
                continue;
            }
            for (int rate : {10, 20, 25})
            {
                SCOPED_TRACE(testing::Message()
                             << tc.what << ", gate set " << static_cast<int>(g) << ", " << rate << " Hz");
                std::vector<Beacon_S> beacons;
                double X = l.sf;
                switch (g)
                {
                case Gates::Line:
                    beacons = {t.gate(0, X)};
                    break;
                case Gates::LineAndSplits:
                    beacons = gates(l);
                    break;
                case Gates::SeparateStartAndFinish:
                    beacons = {t.gate(1, X), t.gate(2, X)};
                    break;
                case Gates::FreeRun:
                    X = 40.0 / rate; // the free-run gate is laid at the second sample
                    break;
                }
                const Motion motion = tc.build(X, L);
                const std::vector<GpsLogPoint_S> samples = synth::sampleSession(t, motion, rate);

                // Each pass of the line: its forward crossings in time order.
                std::vector<std::vector<double>> passes;
                for (int j = 0;; ++j)
                {
                    std::vector<double> c = motion.forwardCrossings(X + j * L);
                    if (c.empty())
                    {
                        break;
                    }
                    passes.push_back(c);
                }
                ASSERT_GE(passes.size(), 4u);
                // Lap 1 runs from the last crossing of the first pass; every later lap from the first
                // crossing of its pass to the first of the next. A separate finish gate leaves the
                // engine waiting for the next pass of the start gate.
                std::vector<std::pair<double, double>> expected;
                const size_t step = g == Gates::SeparateStartAndFinish ? 2 : 1;
                for (size_t j = 0; j + 1 < passes.size(); j += step)
                {
                    expected.emplace_back(j == 0 ? passes[0].back() : passes[j].front(),
                                          passes[j + 1].front());
                }

                const Sink sink = run(beacons, samples);
                ASSERT_EQ(sink.laps.size(), expected.size());
                for (size_t i = 0; i < expected.size(); ++i)
                {
                    const LapRecord_S& r = sink.laps[i];
                    EXPECT_EQ(r.id, static_cast<int>(i + 1));
                    EXPECT_EQ(r.bFailed, 0) << "lap " << i + 1;
                    EXPECT_NEAR(r.duration, expected[i].second - expected[i].first, 1e-3) << "lap " << i + 1;
                    const double opened = timeOf(samples, r.start_wp);
                    // Sample times are session clock readings, good to about 1e-7 s.
                    EXPECT_GE(opened, expected[i].first - 1e-6) << "lap " << i + 1;
                    EXPECT_LT(opened, expected[i].first + 1.0 / rate) << "lap " << i + 1;
                    const size_t sectors = g == Gates::LineAndSplits ? l.splits.size() + 1 : 1;
                    const std::vector<SplitRecord_S> rows = sink.rowsOfLap(sink.sectors, r.id);
                    ASSERT_EQ(rows.size(), sectors) << "lap " << i + 1;
                    ASSERT_EQ(sink.rowsOfLap(sink.splits, r.id).size(), sectors) << "lap " << i + 1;
                    for (size_t k = 0; k < sectors; ++k)
                    {
                        EXPECT_EQ(rows[k].id, static_cast<int>(k + 1));
                        EXPECT_NE(rows[k].finish_wp, 0) << "no sector missed";
                    }
                }
                const size_t perLap = g == Gates::LineAndSplits ? l.splits.size() + 1 : 1;
                EXPECT_EQ(sink.sectors.size(), expected.size() * perLap) << "rows of no other lap";
                EXPECT_EQ(sink.splits.size(), expected.size() * perLap);
            }
        }
    }
}

// Laps driven at walking-to-cycling pace through a zone from 40 m before the line to 20 m past it,
// where position noise re-crosses a line most often, and at 30 m/s elsewhere. The free-run start
// speed (30 km/h) is just below the pace at the line, so a free run starts at the second sample.
const double kLinePace = 8.4;
Motion slowAtTheLine(int laps)
{
    const double L = circuit().length(), sf = layout().sf, top = 30.0, a = 3.0;
    const double ramp = (top * top - kLinePace * kLinePace) / (2.0 * a);
    Motion m(sf - 35.0, kLinePace);
    m.holdOver(55.0);
    for (int lap = 0; lap < laps; ++lap)
    {
        m.accelOver(a, ramp).holdOver(L - 60.0 - 2.0 * ramp).accelOver(-a, ramp).holdOver(60.0);
    }
    return m.accelOver(a, ramp).holdOver(300.0); // into a lap that never ends
}

TEST(CircuitLapGearTest, PositionNoiseNeitherLosesNorAddsLaps)
{
    const Track& t = circuit();
    const Layout l = layout();
    const double L = t.length();
    const int laps = 4;
    const Motion motion = slowAtTheLine(laps);
    const struct
    {
        const char* what;
        std::vector<Beacon_S> gates;
        double start, finish; // arc lengths where lap 1 begins and ends
        size_t sectorsPerLap;
    } layouts[] = {
        {"line and ten splits", gates(l), l.sf, l.sf + L, l.splits.size() + 1},
        {"separate start and finish",
         {t.gate(1, l.sf), t.gate(3, 300.0), t.gate(2, l.sf - 20.0)},
         l.sf,
         l.sf - 20.0 + L,
         2},
        {"free run", {}, 0.0, 0.0, 1},
    };
    for (int rate : {10, 20, 25})
    {
        const std::vector<GpsLogPoint_S> exact = synth::sampleSession(t, motion, rate);
        for (const auto& lay : layouts)
        {
            double start = lay.start, finish = lay.finish;
            if (lay.gates.empty())
            {
                start = motion.x(1.0 / rate); // the free-run gate lies where the second sample was
                finish = start + L;
            }
            for (double noise : {0.3, 0.5, 1.0, 2.0})
            {
                // A crossing between two noisy samples is at most noise / pace off the true one.
                const double tolerance = 3.0 * noise / kLinePace;
                for (uint64_t seed = 1; seed <= 8; ++seed)
                {
                    SCOPED_TRACE(testing::Message()
                                 << lay.what << ", " << rate << " Hz, " << noise << " m, seed " << seed);
                    const Sink sink = run(lay.gates, synth::addPositionNoise(exact, noise, seed));
                    ASSERT_EQ(sink.laps.size(), static_cast<size_t>(laps));
                    for (int id = 1; id <= laps; ++id)
                    {
                        const LapRecord_S& r = sink.laps[id - 1];
                        EXPECT_EQ(r.id, id);
                        EXPECT_EQ(r.bFailed, 0) << "lap " << id;
                        const double truth =
                            motion.timeAt(finish + (id - 1) * L) - motion.timeAt(start + (id - 1) * L);
                        EXPECT_NEAR(r.duration, truth, tolerance) << "lap " << id;
                        const std::vector<SplitRecord_S> sectors = sink.rowsOfLap(sink.sectors, id);
                        const std::vector<SplitRecord_S> splits = sink.rowsOfLap(sink.splits, id);
                        ASSERT_EQ(sectors.size(), lay.sectorsPerLap) << "lap " << id;
                        ASSERT_EQ(splits.size(), lay.sectorsPerLap) << "lap " << id;
                        for (size_t k = 0; k < lay.sectorsPerLap; ++k)
                        {
                            EXPECT_EQ(sectors[k].id, static_cast<int>(k + 1));
                            EXPECT_NE(sectors[k].finish_wp, 0) << "sector " << k + 1 << " of lap " << id;
                            EXPECT_EQ(splits[k].id, static_cast<int>(k + 1));
                        }
                    }
                    EXPECT_EQ(sink.sectors.size(), laps * lay.sectorsPerLap) << "rows of no other lap";
                    EXPECT_EQ(sink.splits.size(), laps * lay.sectorsPerLap);
                }
            }
        }
    }
}

TEST(CircuitLapGearTest, PredictionAgainstAReferenceLap)
{
    const Track& t = circuit();
    const double L = t.length(), v = 40.0, dt = 0.1;
    // Lap 1 at 40 m/s, lap 2 uniformly 2 % slower, lap 3 at 40 m/s again, then part of lap 4.
    const Motion motion =
        Motion(0.0, v).holdOver(50.0 + L).setSpeed(v / 1.02).holdOver(L).setSpeed(v).holdOver(1.5 * L);
    const std::vector<GpsLogPoint_S> samples = synth::sampleSession(t, motion, 10);
    const double start[4] = {motion.timeAt(50.0), motion.timeAt(50.0 + L), motion.timeAt(50.0 + 2 * L),
                             motion.timeAt(50.0 + 3 * L)};

    const struct
    {
        int policy;
        double lap3Slope; // gap gained per second of lap 3 against the reference
    } cases[] = {{1, 0.0}, {0, -0.02}};
    for (const auto& tc : cases)
    {
        SCOPED_TRACE(testing::Message() << "policy " << tc.policy);
        struct Seen
        {
            double t, predicted, gap;
        };
        std::vector<Seen> seen;
        RunOptions o;
        o.policy = tc.policy;
        o.watch = [&](const CircuitLapGear& gear, const GpsLogPoint_S& s) {
            seen.push_back({s.time - synth::kT0, gear.getPredictedLapTime(), gear.getPredictedGap()});
        };
        const Sink sink = run({t.gate(0, 50.0)}, samples, o);
        ASSERT_EQ(sink.laps.size(), 3u);
        const double refTime = sink.laps[0].duration;
        EXPECT_NEAR(refTime, L / v, 1e-3);
        EXPECT_NEAR(sink.laps[1].duration, 1.02 * L / v, 1e-3);

        // How far past its line each reference lap's last sample lies, in time.
        const double lateRef1 = timeOf(samples, sink.laps[0].finish_wp) - start[1];
        const double lateRef2 = timeOf(samples, sink.laps[1].finish_wp) - start[2];

        // Nothing to predict before a reference exists.
        for (const Seen& s : seen)
        {
            if (s.t < start[1])
            {
                EXPECT_EQ(s.predicted, 0.0);
            }
        }
        // Lap 2 against lap 1: the gap grows by 0.02/1.02 of the time driven, give or take the
        // half sample by which the nearest reference sample can be off.
        for (const Seen& s : seen)
        {
            const double tau = s.t - start[1];
            if (tau > 0.5 && s.t < start[2])
            {
                ASSERT_NEAR(s.gap, lateRef1 + tau * 0.02 / 1.02, dt / 2 + 1e-3)
                    << "at " << tau << " s into lap 2";
                EXPECT_NEAR(s.predicted, refTime + s.gap, 1e-9);
            }
        }
        // At its close lap 2 is predicted at its own time: 2 % over the reference.
        EXPECT_NEAR(sink.predictedAtClose[1], sink.laps[1].duration, dt);
        EXPECT_NEAR(sink.gapAtClose[1], 0.02 * refTime, dt);

        // Lap 3: the best lap stays the reference under policy 1; the latest replaces it under 0.
        const double late = tc.policy == 1 ? lateRef1 : lateRef2;
        for (const Seen& s : seen)
        {
            const double tau = s.t - start[2];
            if (tau > 0.5 && s.t < start[3])
            {
                ASSERT_NEAR(s.gap, late + tau * tc.lap3Slope * (tc.policy == 0 ? 1.0 : 0.0), dt / 2 + 1e-3)
                    << "at " << tau << " s into lap 3";
            }
        }
    }
}

TEST(CircuitLapGearTest, RepeatedTimestampsStayFinite)
{
    const Layout l = layout();
    const Motion motion = Motion(0.0, 40.0).hold((l.sf + 3.5 * circuit().length()) / 40.0);
    // At 1 Hz a step often crosses two gates; with its time stamps repeated the sector between
    // them lasts no time at all.
    std::vector<GpsLogPoint_S> samples = synth::sampleSession(circuit(), motion, 1);
    std::vector<GpsLogPoint_S> feed;
    for (size_t k = 0; k < samples.size(); ++k)
    {
        GpsLogPoint_S s = samples[k];
        if (k % 2 == 1)
        {
            s.time = feed.back().time; // the receiver repeated a time stamp but moved on
        }
        feed.push_back(s);
        if (k % 5 == 0)
        {
            GpsLogPoint_S again = s; // and sometimes sent the very same fix twice
            again.dist = 0.0;
            feed.push_back(again);
        }
    }
    const Sink sink = run(gates(l), feed);
    EXPECT_EQ(sink.laps.size(), 3u);
    EXPECT_EQ(sink.sectors.size(), 33u);
    EXPECT_TRUE(allFinite(sink));
}
} // namespace

namespace
{
// Reaches the one engine error a caller can provoke only by corrupting the state.
class BrokenStateGear : public CircuitLapGear
{
public:
    explicit BrokenStateGear(const Beacon_S* b) : CircuitLapGear(b, 1, nullptr) { m_nState = 7; }
};

TEST(CircuitLapGearTest, ErrorLinesGoToStandardOutput)
{
    const Beacon_S sf = circuit().gate(0, 50.0);
    BrokenStateGear gear(&sf);
    gear.start();
    GpsLogPoint_S s{};
    s.speed = 50.0;
    testing::internal::CaptureStdout();
    gear.feed(&s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[CircuitLapGear.cpp:215][ERR] stateTransfer: state is wrong...\n");
    EXPECT_EQ(gear.getState(), 7);
}
} // namespace
