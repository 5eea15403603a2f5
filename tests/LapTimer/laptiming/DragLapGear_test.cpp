// The drag engine on synthetic runs at constant acceleration and braking, whose exact times are
// known in closed form; results are kept by a sink that applies the engine's deletes.

#include "DragLapGear.h"
#include "LapTimer/laptiming/DragSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
using synth::condition;
using synth::DragSink;
using synth::Motion;

// The motion and its closed forms share these values, so the expected times follow when one is
// changed. The time to reach or lose 216 km/h must still be whole seconds, though: 60 m/s takes 15
// s at 4 m/s² and 10 s at 6 m/s². Braking at 7 m/s² would take 8.57 s and put the end of the
// braking between two 1 Hz samples.
const double kAccel = 4.0; // m/s²
const double kBrake = 6.0;
const double kLaunch = 1.0; // km/h, launch speed of the default device kind
const int kKind = 2;

// Conditions and records hold km/h while Motion works in m/s, so the closed forms convert here:
// 216 km/h gives 60 m/s and 100 km/h gives 27.778 m/s.
double ms(double kmh)
{
    return kmh / 3.6;
}

// Standing two seconds, flat out to 216 km/h, a second at that speed, braking to a stop. Every
// change of acceleration falls on a sample at each log rate, so the speed is linear in every step.
const double kTop = 216.0;
// The acceleration changes at 2, 17, 18 and 28 s and the motion ends at 31 s. The phase lengths
// are derived from kTop, so the braking ends at standstill. tRising and tFalling repeat this
// layout and have to be changed together with it.
Motion fullRun()
{
    Motion m(0.0, 0.0);
    m.hold(2.0).accel(kAccel, ms(kTop) / kAccel).hold(1.0).accel(-kBrake, ms(kTop) / kBrake).hold(3.0);
    return m;
}

// Closed-form instants of the fullRun motion.
double tRising(double kmh)
{
    // The 2.0 is the standstill before the car moves; after it the speed grows by 4 m/s each
    // second. 100 km/h is reached at 2 + 27.778 / 4 = 8.944 s. The formula holds from 0 up to
    // kTop.
    return 2.0 + ms(kmh) / kAccel;
}
double tFalling(double kmh)
{
    // Braking begins at 2 + 15 + 1 = 18 s, and the speed still to be lost gives the rest. For 100
    // km/h that is (60 - 27.778) / 6 = 5.370 s, so the instant is 23.370 s.
    return 2.0 + ms(kTop) / kAccel + 1.0 + (ms(kTop) - ms(kmh)) / kBrake;
}
// From the launch at 1 km/h to `metres` further along.
double tDistanceFromLaunch(const Motion& m, double metres)
{
    // The distance counts from where the car passes 1 km/h, about 1 cm after it moved off, and not
    // from where it stood. Going through position and back to time also works when the target lies
    // beyond the accelerating phase. The quarter mile takes about 14.11 s by this measure.
    const double tl = tRising(kLaunch);
    return m.timeAt(m.x(tl) + metres) - tl;
}

std::vector<GpsLogPoint_S> sample(const Motion& m, int rate)
{
    return synth::sampleSession(synth::dragStrip(), m, rate);
}

void feedAll(std::vector<DragLapGear*> gears, const std::vector<GpsLogPoint_S>& samples)
{
    // Each sample goes to all gears, in list order, before the next sample is taken. Callers put
    // the master first, so a follower handles a sample after its master has handled it.
    for (const GpsLogPoint_S& p : samples)
    {
        for (DragLapGear* g : gears)
        {
            g->feed(&p);
        }
    }
    // The end of the data is announced once, after the whole session. The tests look at the sink
    // after this call, so rows of a run that was still open must be gone by then.
    for (DragLapGear* g : gears)
    {
        g->finish();
    }
}

// One engine, one condition, one session.
DragSink runOne(const DragCondition_S& c, const std::vector<GpsLogPoint_S>& samples, int kind = kKind)
{
    // The callbacks reach the sink through its address, which owner() hands out, so it must not be
    // moved or copied elsewhere while the gear is fed. It is returned by value after finish(),
    // when no more rows are reported to it.
    DragSink sink;
    DragLapGear gear(&c, kind, sink.owner());
    sink.wire(gear, 0, nullptr);
    feedAll({&gear}, samples);
    return sink;
}

bool allFinite(const SplitRecord_S& r)
{
    // A negative duration also fails, as does a NaN. The sign of the distance and of the average
    // speed is not looked at here.
    return std::isfinite(r.duration) && std::isfinite(r.distance) && std::isfinite(r.AvgSpd) &&
           r.duration >= 0.0;
}
} // namespace

TEST(DragLapGearTest, EachConditionKindTimesItsRun)
{
    const Motion m = fullRun();
    const double launchX = 0.5 * ms(kLaunch) * ms(kLaunch) / kAccel;
    struct Row
    {
        const char* what;
        DragCondition_S cond;
        double duration;
        double distanceM;
    };
    // Each expected time starts or ends at the 1 km/h launch speed where the condition says 0, so
    // 0-100 km/h is 27.5 / 4 = 6.875 s and not 6.944 s. The 0-100-0 row adds the two halves, 6.875
    // + 4.583 = 11.458 s: the 14.4 s between the two passes through 100 km/h, spent going up to
    // 216 km/h and back, count neither in the time nor in the distance.
    const Row rows[] = {
        {"0-100 km/h", condition(0, 0, 0.0, 100.0), tRising(100) - tRising(kLaunch),
         (ms(100) * ms(100) - ms(kLaunch) * ms(kLaunch)) / (2 * kAccel)},
        {"0-60 mph", condition(0, 1, 0.0, 96.56064), tRising(96.56064) - tRising(kLaunch),
         (ms(96.56064) * ms(96.56064) - ms(kLaunch) * ms(kLaunch)) / (2 * kAccel)},
        {"rolling 60-100 km/h", condition(0, 0, 60.0, 100.0), tRising(100) - tRising(60),
         (ms(100) * ms(100) - ms(60) * ms(60)) / (2 * kAccel)},
        {"100-0 km/h", condition(0, 0, 100.0, 0.0), tFalling(kLaunch) - tFalling(100),
         (ms(100) * ms(100) - ms(kLaunch) * ms(kLaunch)) / (2 * kBrake)},
        {"quarter mile", condition(3, 0, 0.0, 0.0), tDistanceFromLaunch(m, 402.336), 402.336},
        {"400 m", condition(1, 0, 0.0, 400.0), tDistanceFromLaunch(m, 400.0), 400.0},
        {"0-100-0 km/h", condition(2, 0, 0.0, 100.0, 0.0),
         tRising(100) - tRising(kLaunch) + tFalling(kLaunch) - tFalling(100),
         (ms(100) * ms(100) - ms(kLaunch) * ms(kLaunch)) * (1 / (2 * kAccel) + 1 / (2 * kBrake))},
    };
    (void)launchX;
    const std::vector<GpsLogPoint_S> samples = sample(m, 25);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        DragSink sink = runOne(row.cond, samples);
        ASSERT_EQ(1u, sink.lapsOf(0).size());
        const LapRecord_S& lap = sink.lapsOf(0)[0];
        EXPECT_EQ(1, lap.id);
        EXPECT_EQ(0, lap.bFailed);
        EXPECT_NEAR(row.duration, lap.duration, 0.002);
        // The record holds kilometres, so the limit of 0.0005 is half a metre.
        EXPECT_NEAR(row.distanceM / 1000.0, lap.distance, 0.0005);
        // The average has to follow from the record's own distance and duration, in km/h. For
        // 0-100 km/h that is 0.09644 km in 6.875 s, or 50.5 km/h, midway between 1 and 100 as
        // constant acceleration demands.
        EXPECT_NEAR(lap.distance / (lap.duration / 3600.0), lap.AvgSpd, 1e-9);
        EXPECT_GT(lap.finish_wp, lap.start_wp);
        // The cumulative splits end where the run ends, and each one is a point of the run.
        const std::vector<SplitRecord_S> splits = sink.splitsOf(0, 1);
        ASSERT_FALSE(splits.empty());
        for (size_t i = 0; i < splits.size(); ++i)
        {
            EXPECT_TRUE(allFinite(splits[i])) << i;
            EXPECT_EQ(static_cast<int>(i) + 1, splits[i].id);
            if (i > 0)
            {
                EXPECT_GT(splits[i].duration, splits[i - 1].duration) << i;
            }
        }
        EXPECT_NEAR(lap.duration, splits.back().duration, 1e-9);
        // Sectors are the pieces between neighbouring split points, so they must add up to the lap
        // with no gap or overlap. The sink holds a single run here, which is why its sectors are
        // summed without a filter on the run number.
        double sectorSum = 0.0;
        for (const SplitRecord_S& s : sink.sectors)
        {
            sectorSum += s.duration;
        }
        EXPECT_NEAR(lap.duration, sectorSum, 1e-6);
    }
}

TEST(DragLapGearTest, RunTimesAgainstExactValuesAtEachLogRate)
{
    const Motion m = fullRun();
    struct Case
    {
        const char* what;
        DragCondition_S cond;
        double exact;
    };
    const Case cases[] = {
        {"0-100 km/h", condition(0, 0, 0.0, 100.0), tRising(100) - tRising(kLaunch)},
        {"100-0 km/h", condition(0, 0, 100.0, 0.0), tFalling(kLaunch) - tFalling(100)},
        {"quarter mile", condition(3, 0, 0.0, 0.0), tDistanceFromLaunch(m, 402.336)},
    };
    std::printf("run time error (ms) by log rate\n%-14s %8s %8s %8s %8s\n", "", "1 Hz", "10 Hz", "20 Hz",
                "25 Hz");
    for (const Case& c : cases)
    {
        std::printf("%-14s", c.what);
        for (int rate : {1, 10, 20, 25})
        {
            DragSink sink = runOne(c.cond, sample(m, rate));
            ASSERT_EQ(1u, sink.lapsOf(0).size()) << c.what << " at " << rate << " Hz";
            // The sign is kept for the printed table, where a positive figure means that the
            // engine timed the run too long. At 1 Hz the error is printed but has no limit; from
            // 10 Hz upwards it must stay under 10 ms.
            const double error = sink.lapsOf(0)[0].duration - c.exact;
            std::printf(" %8.3f", error * 1000.0);
            if (rate >= 10)
            {
                EXPECT_LT(std::fabs(error), 0.010) << c.what << " at " << rate << " Hz";
            }
        }
        std::printf("\n");
    }
}

TEST(DragLapGearTest, SpeedSplitPointsRisingAndFalling)
{
    {
        SCOPED_TRACE("0-100 km/h, step 10");
        DragSink sink = runOne(condition(0, 0, 0.0, 100.0), sample(fullRun(), 25));
        const std::vector<SplitRecord_S> splits = sink.splitsOf(0, 1);
        ASSERT_EQ(10u, splits.size());
        ASSERT_EQ(10u, sink.sectors.size());
        for (int i = 0; i < 10; ++i)
        {
            const double x = 10.0 * (i + 1);
            EXPECT_NEAR(tRising(x) - tRising(kLaunch), splits[i].duration, 1e-4) << x;
            // The stored speed is that of the split point, not that of the sample that passed it.
            // At 25 Hz the speed grows by 0.576 km/h a sample, so the first sample beyond 10 km/h
            // reads 10.368, while the record must say 10.
            EXPECT_DOUBLE_EQ(x, splits[i].MaxSpd);
            EXPECT_DOUBLE_EQ(x, sink.sectors[i].MaxSpd);
            EXPECT_DOUBLE_EQ(i == 0 ? 0.0 : x - 10.0, sink.sectors[i].MinSpd);
        }
    }
    {
        SCOPED_TRACE("a step from 34 to 51 km/h records 40 and 50 at once");
        Motion m(0.0, 0.0);
        // At 1 Hz this acceleration adds 17 km/h a sample: 0, 17, 34, 51 and so on up to 102,
        // which passes the target. The step from 34 to 51 holds both 40 and 50, so they share a
        // waypoint but each needs its own interpolated time, (40 - 1) / 17 = 2.294 s for the
        // first.
        const double a = ms(17.0);
        m.hold(2.0).accel(a, ms(120.0) / a).hold(2.0);
        DragSink sink = runOne(condition(0, 0, 0.0, 100.0), sample(m, 1));
        const std::vector<SplitRecord_S> splits = sink.splitsOf(0, 1);
        ASSERT_EQ(10u, splits.size());
        EXPECT_EQ(splits[3].finish_wp, splits[4].finish_wp); // 40 and 50 km/h on one sample
        for (int i : {3, 4})
        {
            const double x = 10.0 * (i + 1);
            EXPECT_NEAR((ms(x) - ms(kLaunch)) / a, splits[i].duration, 1e-6) << x;
        }
        EXPECT_LT(splits[3].distance, splits[4].distance);
    }
    {
        SCOPED_TRACE("100-0 km/h, step 10");
        DragSink sink = runOne(condition(0, 0, 100.0, 0.0), sample(fullRun(), 25));
        const std::vector<SplitRecord_S> splits = sink.splitsOf(0, 1);
        ASSERT_EQ(10u, sink.sectors.size());
        // Falling points run from 90 down to 0, so a sector's MaxSpd is where it begins and equals
        // the MinSpd of the one before. The last sector is labelled 0 km/h although its clock
        // stops at the launch speed.
        for (size_t i = 0; i < sink.sectors.size(); ++i)
        {
            const SplitRecord_S& s = sink.sectors[i];
            EXPECT_DOUBLE_EQ(i == 0 ? 100.0 : sink.sectors[i - 1].MinSpd, s.MaxSpd) << i;
            EXPECT_DOUBLE_EQ(i == 9 ? 0.0 : 90.0 - 10.0 * i, s.MinSpd) << i;
        }
        ASSERT_EQ(10u, splits.size());
        for (int i = 0; i < 9; ++i)
        {
            const double x = 90.0 - 10.0 * i;
            EXPECT_NEAR(tFalling(x) - tFalling(100), splits[i].duration, 1e-4) << x;
        }
        EXPECT_NEAR(tFalling(kLaunch) - tFalling(100), splits[9].duration, 1e-4); // the launch speed
    }
    {
        SCOPED_TRACE("0-60 mph: six points of 10 mph, the last at the target");
        DragSink sink = runOne(condition(0, 1, 0.0, 96.56064), sample(fullRun(), 25));
        const std::vector<SplitRecord_S> splits = sink.splitsOf(0, 1);
        ASSERT_EQ(6u, splits.size());
        // Speeds are stored in km/h even for a condition in mph: the step is 16.09344 km/h, and
        // six of them make 96.56064.
        EXPECT_NEAR(96.56064, splits[5].MaxSpd, 1e-9);
        EXPECT_NEAR(tRising(96.56064) - tRising(kLaunch), splits[5].duration, 1e-4);
    }
}

TEST(DragLapGearTest, DistanceSplitPointsAndChristmasTree)
{
    const Motion m = fullRun();
    {
        SCOPED_TRACE("quarter mile");
        DragSink sink = runOne(condition(3, 0, 0.0, 0.0), sample(m, 25));
        const std::vector<SplitRecord_S> splits = sink.splitsOf(0, 1);
        ASSERT_EQ(14u, splits.size());
        for (size_t i = 0; i < splits.size(); ++i)
        {
            // The step is 100 ft, converted at 3.2808399 ft per metre. Thirteen steps reach 396.24
            // m; a fourteenth would overshoot, so the last point is the target itself.
            const double metres = i < 13 ? (i + 1) * 30.479999953670397 : 402.336;
            EXPECT_NEAR(metres / 1000.0, splits[i].distance, 1e-12);
            EXPECT_NEAR(tDistanceFromLaunch(m, metres), splits[i].duration, 0.002) << metres;
        }
        // The tree has its own five distances, independent of the split step. Its last point is
        // 1320 / 3.2808399, a hair short of 402.336 m, so its expected distance is derived from
        // feet.
        const double feet[5] = {60, 330, 660, 1000, 1320};
        ASSERT_EQ(5u, sink.tree.size());
        for (int i = 0; i < 5; ++i)
        {
            const double metres = feet[i] / 3.2808399;
            EXPECT_EQ(i + 1, sink.tree[i].id);
            EXPECT_DOUBLE_EQ(metres / 1000.0, sink.tree[i].distance);
            EXPECT_NEAR(tDistanceFromLaunch(m, metres), sink.tree[i].duration, 0.002) << feet[i];
        }
    }
    {
        SCOPED_TRACE("400 m at 2 Hz: a step past two points records the second on the next sample");
        // A burst to 40 m/s (20 m a step) that eases to 10 m/s, so the points catch up again.
        Motion burst(0.0, 0.0);
        // The burst peaks at 40 m/s after 80 m and is down to 10 m/s after 205 m. From there a 0.5
        // s step covers 5 m, half the 10 m between points, so a backlog can clear. The 60 s hold
        // carries the car well past 400 m.
        burst.hold(2.0).accel(10.0, 4.0).accel(-6.0, 5.0).hold(60.0);
        const std::vector<GpsLogPoint_S> samples = sample(burst, 2);
        DragSink sink = runOne(condition(1, 0, 0.0, 400.0), samples);
        const double launch = 2.0 + ms(kLaunch) / 10.0;
        const std::vector<SplitRecord_S> splits = sink.splitsOf(0, 1);
        ASSERT_EQ(40u, splits.size());
        int late = 0;
        for (size_t i = 0; i < splits.size(); ++i)
        {
            const double metres = 10.0 * (i + 1);
            EXPECT_NEAR(metres / 1000.0, splits[i].distance, 1e-12);
            const double exact = burst.timeAt(burst.x(launch) + metres) - launch;
            // Still placed inside the step that reached it.
            EXPECT_NEAR(exact, splits[i].duration, 0.03) << metres;
            // Reached before the sample ahead of the one that recorded it.
            const double previousSampleTime = static_cast<double>(splits[i].finish_wp - 2) / 2.0;
            // Waypoints count from 1, so waypoint n lies at (n - 1) / 2 s and the sample before it
            // at (n - 2) / 2 s. A point passed before that earlier sample was held back, and must
            // come exactly one sample after its predecessor. Speed points differ: several may
            // share a waypoint.
            if (launch + exact < previousSampleTime)
            {
                ++late;
                EXPECT_EQ(splits[i - 1].finish_wp + 1, splits[i].finish_wp);
            }
            if (i > 0)
            {
                EXPECT_GE(splits[i].finish_wp, splits[i - 1].finish_wp);
            }
        }
        EXPECT_GT(late, 0);
    }
}

TEST(DragLapGearTest, DeviceKindsAndTheirLaunch)
{
    struct Kind
    {
        int kind;
        int samples;
        double speed;
    };
    // The -1 of kind 9 means that its number of launch samples is not known until data arrives.
    const Kind kinds[] = {{0, 3, 1.0},  {4, 10, 1.5}, {5, 10, 1.5}, {9, -1, 0.6},
                          {2, 10, 1.0}, {3, 10, 1.0}, {6, 10, 1.0}, {8, 10, 1.0}};
    const DragCondition_S c = condition(0, 0, 0.0, 100.0);
    for (const Kind& k : kinds)
    {
        DragLapGear gear(&c, k.kind, nullptr);
        EXPECT_EQ(k.samples, gear.getLaunchSamples()) << k.kind;
        EXPECT_EQ(k.speed, gear.getLaunchSpeed()) << k.kind;
    }
    // Kind 9 learns its launch samples from the log rate.
    for (int rate : {25, 10, 1})
    {
        DragLapGear gear(&c, 9, nullptr);
        gear.start();
        const std::vector<GpsLogPoint_S> samples = sample(fullRun(), rate);
        // Two samples are enough to learn the rate from their spacing. At 1 Hz the value stays at
        // -1, so that rate sets no number of launch samples.
        gear.feed(&samples[0]);
        gear.feed(&samples[1]);
        EXPECT_EQ(rate == 25 ? 25 : rate == 10 ? 10 : -1, gear.getLaunchSamples()) << rate;
    }
    // The launch speed is where the run's clock starts.
    const Motion m = fullRun();
    for (int kind : {0, 5, 9})
    {
        DragSink sink = runOne(c, sample(m, 25), kind);
        DragLapGear probe(&c, kind, nullptr);
        ASSERT_EQ(1u, sink.lapsOf(0).size()) << kind;
        // A higher launch speed shortens the run: 6.875 s from 1 km/h, 6.840 s from 1.5 km/h and
        // 6.903 s from 0.6 km/h.
        EXPECT_NEAR(tRising(100) - tRising(probe.getLaunchSpeed()), sink.lapsOf(0)[0].duration, 1e-4) << kind;
    }
    // Type 3 is the quarter mile, as is a distance condition of that name.
    const DragCondition_S q3 = condition(3, 0, 50.0, 10.0);
    const DragCondition_S q1 = condition(1, 1, 0.0, 402.336, 0.0, DragLapGear::kQuarterMileName);
    for (const DragCondition_S* q : {&q3, &q1})
    {
        DragLapGear gear(q, kKind, nullptr);
        EXPECT_TRUE(gear.isQuarterMile());
        EXPECT_EQ(1, gear.getCondition().type);
        EXPECT_EQ(402.336, gear.getCondition().v2);
        EXPECT_EQ(0.0, gear.getCondition().v1);
        EXPECT_NEAR(30.479999953670397, gear.getSplitStep(), 1e-12);
    }
}

TEST(DragLapGearTest, AbandonedAndUnfinishedRunsLeaveNoRows)
{
    // A launch to 32 km/h that stops again, then a full run: the first run is discarded and its
    // number used again.
    Motion m(0.0, 0.0);
    // The first launch peaks at 9 m/s, or 32.4 km/h, after passing the 10, 20 and 30 km/h points,
    // and the car stands still again from 7 s to 10 s. The second launch therefore begins at
    // sample 250, and no kept row may end at or before that waypoint.
    m.hold(2.0).accel(3.0, 3.0).accel(-4.5, 2.0).hold(3.0);
    const double restart = m.end();
    m.accel(kAccel, ms(120.0) / kAccel).hold(1.0);
    const std::vector<GpsLogPoint_S> samples = sample(m, 25);
    for (int kind : {0, 2})
    {
        DragSink sink = runOne(condition(0, 0, 0.0, 100.0), samples, kind);
        ASSERT_EQ(1u, sink.lapsOf(0).size());
        EXPECT_EQ(1, sink.lapsOf(0)[0].id);
        EXPECT_NEAR(ms(100.0 - kLaunch) / kAccel, sink.lapsOf(0)[0].duration, 1e-4);
        EXPECT_GT(sink.lapsOf(0)[0].start_wp, static_cast<int64_t>(restart * 25));
        // Without this check the test would also pass if the first launch had never reported a
        // row. It counts delete calls, not the rows they removed.
        EXPECT_GT(sink.deletes, 0);
        for (const SplitRecord_S& s : sink.splitsOf(0, 1))
        {
            EXPECT_GT(s.finish_wp, static_cast<int64_t>(restart * 25)); // none of the first launch
        }
        EXPECT_EQ(10u, sink.sectors.size());
    }

    // Data that ends while the run is measured: no row of it stays.
    Motion partial(0.0, 0.0);
    // The car stops gaining speed at 80 km/h and covers about 84 m in all, so neither 100 km/h nor
    // the quarter mile is reached, though split points of both are passed.
    partial.hold(2.0).accel(kAccel, ms(80.0) / kAccel).hold(1.0);
    for (const DragCondition_S& c : {condition(0, 0, 0.0, 100.0), condition(3, 0, 0.0, 0.0)})
    {
        DragSink sink = runOne(c, sample(partial, 25));
        EXPECT_TRUE(sink.lapsOf(0).empty());
        EXPECT_TRUE(sink.splitsOf(0, 1).empty());
        EXPECT_TRUE(sink.sectors.empty());
        EXPECT_TRUE(sink.tree.empty());
    }
}

TEST(DragLapGearTest, BrakingRunRestartsWhenTheSpeedRisesAgain)
{
    // Braking from 110 to 60 km/h, back up to 120 and then to a stop: the first pass through
    // 100 km/h is dropped once the speed stays above it, and the run is timed from the second.
    Motion m(0.0, 0.0);
    // The first pass goes through 100, 90, 80 and 70 km/h before the speed rises again, so rows of
    // it may already be in the sink. The kept run must take 27.5 / 6 = 4.583 s, all of it after
    // brakeStart.
    m.hold(2.0).accel(kAccel, ms(110) / kAccel).accel(-kBrake, ms(50) / kBrake);
    m.accel(kAccel, ms(60) / kAccel).hold(1.0);
    const double brakeStart = m.end();
    m.accel(-kBrake, ms(120) / kBrake).hold(3.0);
    DragSink sink = runOne(condition(0, 0, 100.0, 0.0), sample(m, 25));
    ASSERT_EQ(1u, sink.lapsOf(0).size());
    EXPECT_EQ(1, sink.lapsOf(0)[0].id);
    EXPECT_NEAR((ms(100) - ms(kLaunch)) / kBrake, sink.lapsOf(0)[0].duration, 1e-4);
    const std::vector<SplitRecord_S> splits = sink.splitsOf(0, 1);
    ASSERT_EQ(10u, splits.size());
    for (const SplitRecord_S& s : splits)
    {
        EXPECT_GT(s.finish_wp, static_cast<int64_t>(brakeStart * 25)); // none of the first pass
    }
    EXPECT_EQ(10u, sink.sectors.size());
}

TEST(DragLapGearTest, FollowersMeasureTheMastersLaunches)
{
    const std::vector<GpsLogPoint_S> samples = sample(fullRun(), 25);
    {
        SCOPED_TRACE("0-100 km/h master, quarter mile and 0-60 mph followers");
        const DragCondition_S c0 = condition(0, 0, 0.0, 100.0), c1 = condition(3, 0, 0, 0),
                              c2 = condition(0, 1, 0.0, 96.56064);
        DragSink sink;
        DragLapGear g0(&c0, kKind, sink.owner()), g1(&c1, kKind, sink.owner()), g2(&c2, kKind, sink.owner());
        sink.wire(g0, 0, nullptr);
        sink.wire(g1, 1, &g0);
        sink.wire(g2, 2, &g0);
        feedAll({&g0, &g1, &g2}, samples);
        for (int table : {0, 1, 2})
        {
            ASSERT_EQ(1u, sink.lapsOf(table).size()) << table;
            // The followers take their launch from the master, so all three runs begin on the same
            // waypoint. They end apart: 0-60 mph after 6.64 s, the master after 6.875 s and the
            // quarter mile after 14.11 s, so a follower has to go on measuring when the master's
            // run is over.
            EXPECT_EQ(sink.lapsOf(0)[0].start_wp, sink.lapsOf(table)[0].start_wp) << table;
            EXPECT_FALSE(sink.splitsOf(table, 1).empty()) << table;
        }
        EXPECT_NEAR(tDistanceFromLaunch(fullRun(), 402.336), sink.lapsOf(1)[0].duration, 0.002);
        EXPECT_NEAR(tRising(96.56064) - tRising(kLaunch), sink.lapsOf(2)[0].duration, 1e-4);
    }
    {
        SCOPED_TRACE("a 100-0 km/h master is never armed while a 0-100 km/h follower could launch");
        // The follower's launch speed is passed at 2.07 s, while the master cannot arm before 100
        // km/h at 8.94 s. There is no second launch in the session, so the follower must end with
        // no rows at all.
        const DragCondition_S c0 = condition(0, 0, 100.0, 0.0), c1 = condition(0, 0, 0.0, 100.0);
        DragSink sink;
        DragLapGear g0(&c0, kKind, sink.owner()), g1(&c1, kKind, sink.owner());
        sink.wire(g0, 0, nullptr);
        sink.wire(g1, 1, &g0);
        feedAll({&g0, &g1}, samples);
        ASSERT_EQ(1u, sink.lapsOf(0).size());
        EXPECT_NEAR(tFalling(kLaunch) - tFalling(100), sink.lapsOf(0)[0].duration, 1e-4);
        EXPECT_TRUE(sink.lapsOf(1).empty());
        EXPECT_TRUE(sink.splitsOf(1, 1).empty());
    }
}

TEST(DragLapGearTest, FollowerArmingOffItsThresholdReportsNoGarbage)
{
    // Two braking-and-launch cycles: a 100-0 km/h master arms above 100 km/h; a 0-100 km/h
    // follower never sees its launch inside a step while the master is armed, and a 60-100 km/h
    // follower's start lies inside the steps it runs on. Nothing reported may be negative.
    Motion m(0.0, 0.0);
    // Each cycle lasts about 17.5 s. The phases end between samples, so the engine also meets
    // steps in which the acceleration changes.
    for (int i = 0; i < 2; ++i)
    {
        m.hold(2.0).accel(kAccel, ms(130.0) / kAccel).hold(0.5).accel(-kBrake, ms(130.0) / kBrake);
    }
    m.hold(2.0);
    for (int rate : {1, 10, 25})
    {
        const DragCondition_S c0 = condition(0, 0, 100.0, 0.0), c1 = condition(0, 0, 0.0, 100.0),
                              c2 = condition(0, 0, 60.0, 100.0);
        DragSink sink;
        DragLapGear g0(&c0, kKind, sink.owner()), g1(&c1, kKind, sink.owner()), g2(&c2, kKind, sink.owner());
        sink.wire(g0, 0, nullptr);
        sink.wire(g1, 1, &g0);
        sink.wire(g2, 2, &g0);
        feedAll({&g0, &g1, &g2}, sample(m, rate));
        for (auto& [table, laps] : sink.laps)
        {
            for (const LapRecord_S& lap : laps)
            {
                // The shortest genuine run here is 60-100 km/h at 2.778 s, so a duration under 0.5
                // s means that the clock started at a wrong instant.
                EXPECT_GT(lap.duration, 0.5) << table << " at " << rate;
                EXPECT_LT(lap.duration, m.end()) << table;
                EXPECT_GT(lap.distance, 0.0) << table;
            }
        }
        for (auto& [table, rows] : sink.splits)
        {
            for (const SplitRecord_S& s : rows)
            {
                EXPECT_TRUE(allFinite(s)) << table << " at " << rate;
            }
        }
        for (const SplitRecord_S& s : sink.sectors)
        {
            EXPECT_TRUE(allFinite(s)) << rate;
        }
        // One braking per cycle gives two runs. The sink replaces a lap that has the same id, so
        // this count also shows that the second run got a new number.
        EXPECT_EQ(2u, sink.lapsOf(0).size()) << rate;
    }
}
