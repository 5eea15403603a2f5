// The engine base: lap statistics and the placement of an event inside one step.

#include "LapGear.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Gives the tests the previous sample the engines normally keep from feeding.
class StepGear : public LapGear
{
public:
    StepGear() : LapGear(nullptr) {}
    // The placement methods measure a step from m_last to the sample they are given, so call this
    // before any of them.
    void setPrevious(const GpsLogPoint_S& p) { m_last = p; }
    double minSpeed() const { return m_lap.minSpeed; }
    double minG() const { return m_lap.minG; }
    int64_t samples() const { return m_lap.sampleCount; }
    int minLapTime() const { return m_nMinLapTime; }
};

// Speeds are in km/h and dist is in km, so 0.002 means 2 m. Fields without a parameter, such as
// gz, start at zero.
GpsLogPoint_S sample(double time, double speed, double lat, double lon, double dist)
{
    GpsLogPoint_S s{};
    s.time = time;
    s.speed = speed;
    s.lat = lat;
    s.lon = lon;
    s.dist = dist;
    return s;
}

TEST(LapGearTest, LapStatisticsIgnoreZeroAsMinimum)
{
    StepGear gear;
    // This standing sample has zero speed and zero gz. It must still count towards the two
    // samples, yet give way to 5.0 and 1.0 as the minimums.
    GpsLogPoint_S s = sample(0, 0, 0, 0, 0);
    gear.updateLapStats(&s);
    s.speed = 5.0;
    s.gz = 1.0;
    gear.updateLapStats(&s);
    EXPECT_EQ(gear.minSpeed(), 5.0);
    EXPECT_EQ(gear.minG(), 1.0);
    EXPECT_EQ(gear.samples(), 2);
    gear.clearLapStats();
    EXPECT_EQ(gear.samples(), 0);

    // A negative minimum is clamped to 0 rather than stored.
    gear.setMinLapTime(-3);
    EXPECT_EQ(gear.minLapTime(), 0);
    gear.setMinLapTime(42);
    EXPECT_EQ(gear.minLapTime(), 42);
}

TEST(LapGearTest, EventPlacementInsideTheStep)
{
    // Previous sample at t = 10 s, 40 km/h; current at t = 10.1 s, 60 km/h, 2 m further on.
    StepGear gear;
    const GpsLogPoint_S p = sample(10.0, 40.0, 48.0, 11.0, 0.0);
    const GpsLogPoint_S s = sample(10.1, 60.0, 48.00002, 11.00001, 0.002);
    gear.setPrevious(p);

    struct Case
    {
        const char* what;
        double got, want;
    };
    double lat = 0, lon = 0;
    // 45 km/h is a quarter of the way from 40 to 60, so the event lies three quarters of the step
    // back from the current sample: 0.075 s, 0.0015 km, and a latitude of 48 + 0.25 * 0.00002.
    gear.positionAtSpeed(&s, 45.0, &lat, &lon);
    double olat = 0, olon = 0;
    // 1.0015 against a target of 1.0 is 1.5 m too far in a 2 m step, again three quarters back.
    // The speed result is a difference, 0.75 * 20 = 15 km/h, to be taken off the current 60.
    gear.positionBackForOvershoot(&s, 1.0015, 1.0, &olat, &olon);
    const Case inside[] = {
        {"time back at 45 km/h", gear.timeBackAtSpeed(&s, 45.0), 0.075},
        {"distance back at 45 km/h", gear.distBackAtSpeed(&s, 45.0), 0.0015},
        {"latitude at 45 km/h", lat, 48.000005},
        {"longitude at 45 km/h", lon, 11.0000025},
        {"time for 0.5 m", gear.timeForDistance(&s, 0.0005), 0.025},
        {"time back 1.5 m past a target", gear.timeBackForOvershoot(&s, 1.0015, 1.0), 0.075},
        {"speed back 1.5 m past a target", gear.speedBackForOvershoot(&s, 1.0015, 1.0), 15.0},
        {"latitude 1.5 m before", olat, 48.000005},
        {"longitude 1.5 m before", olon, 11.0000025},
    };
    for (const Case& c : inside)
    {
        EXPECT_NEAR(c.got, c.want, 1e-9) << c.what;
    }

    // Events the step does not contain are placed at its nearer end, never beyond it.
    gear.positionAtSpeed(&s, 80.0, &lat, &lon);
    // The 5 m overshoot is longer than the 2 m step, so the position stops at the previous sample.
    // The 80 km/h above is past the current 60 and stays at the current sample.
    gear.positionBackForOvershoot(&s, 1.005, 1.0, &olat, &olon);
    const Case outside[] = {
        {"speed above both ends", gear.timeBackAtSpeed(&s, 30.0), 0.1},
        {"speed below both ends", gear.timeBackAtSpeed(&s, 70.0), 0.0},
        {"distance at a speed before the step", gear.distBackAtSpeed(&s, 30.0), 0.002},
        {"latitude at a speed after the step", lat, 48.00002},
        {"time for more than the step", gear.timeForDistance(&s, 0.003), 0.1},
        {"target passed before the step", gear.timeBackForOvershoot(&s, 1.005, 1.0), 0.1},
        {"target not reached yet", gear.timeBackForOvershoot(&s, 0.999, 1.0), 0.0},
        {"latitude of a target before the step", olat, 48.0},
    };
    for (const Case& c : outside)
    {
        EXPECT_NEAR(c.got, c.want, 1e-9) << c.what;
    }
}

TEST(LapGearTest, DegenerateStepsGiveZeroNotNaN)
{
    StepGear gear;
    const GpsLogPoint_S p = sample(10.0, 40.0, 48.0, 11.0, 0.0);
    gear.setPrevious(p);
    // Starting at 1 shows that the calls write zeros themselves instead of leaving the outputs
    // untouched.
    double lat = 1, lon = 1;

    // With equal speeds an interpolation would divide by a zero speed difference. The exact
    // comparisons also catch NaN, which equals nothing.
    const GpsLogPoint_S sameSpeed = sample(10.1, 40.0, 48.00002, 11.0, 0.002);
    EXPECT_EQ(gear.timeBackAtSpeed(&sameSpeed, 40.0), 0.0);
    EXPECT_EQ(gear.distBackAtSpeed(&sameSpeed, 40.0), 0.0);
    gear.positionAtSpeed(&sameSpeed, 40.0, &lat, &lon);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);

    // Here the speed changes but the distance does not, so the methods that scale by distance have
    // a zero divisor.
    const GpsLogPoint_S noDistance = sample(10.1, 50.0, 48.0, 11.0, 0.0);
    EXPECT_EQ(gear.timeForDistance(&noDistance, 0.001), 0.0);
    EXPECT_EQ(gear.timeBackForOvershoot(&noDistance, 1.0, 0.5), 0.0);
    EXPECT_EQ(gear.speedBackForOvershoot(&noDistance, 1.0, 0.5), 0.0);
    // Set again because the earlier position call left both at 0.
    lat = lon = 1;
    gear.positionBackForOvershoot(&noDistance, 1.0, 0.5, &lat, &lon);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);

    // A repeated time stamp: the step has no duration, so nothing lies back in time.
    const GpsLogPoint_S sameTime = sample(10.0, 50.0, 48.00002, 11.0, 0.002);
    EXPECT_EQ(gear.timeBackAtSpeed(&sameTime, 45.0), 0.0);
    EXPECT_EQ(gear.timeForDistance(&sameTime, 0.001), 0.0);

    // A null sample yields 0 even though a previous sample is set.
    EXPECT_EQ(gear.timeForDistance(nullptr, 0.001), 0.0);
}
} // namespace
