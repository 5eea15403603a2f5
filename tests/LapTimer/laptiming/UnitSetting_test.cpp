/*
 * Checks how speeds, distances, heights, weights and paces are converted and turned into text for
 * each unit choice, and how unknown unit numbers are treated. Cases build a throwaway setting
 * through units(), call one formatter or converter on it and compare against literals worked out
 * from the conversion factors. The last test covers the one instance that the whole process
 * shares, and has to put it back as it found it. Text is compared exactly, so a decimal comma from
 * the active locale would fail a case.
 */
#include "UnitSetting.h"

#include "support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{
// Every case runs in the C locale and again in a comma-decimal locale.
class UnitSettingTest : public testenv::LocaleParamTest
{
protected:
    // Arguments left out stay 0, which is metric for all three fields, so a case names just the
    // unit it is about. The weight unit is the second argument: units(0, 1) is kilometres with
    // pounds.
    static CUnitSetting units(int distance, int weight = 0, int height = 0)
    {
        CUnitSetting u;
        u.m_nDistanceUnit = distance;
        u.m_nWeightUnit = weight;
        u.m_nHeightUnit = height;
        return u;
    }
};

// Row shared by the tables below. The meaning of option changes with the table: a number of
// decimals for speeds, a zero or non-zero precise flag for distances, and unused for altitudes and
// paces.
struct TextCase
{
    int unit;
    double x;
    int option; // decimals or precise flag
    const wchar_t* value;
    const wchar_t* unitText;
};

TEST_P(UnitSettingTest, FormatsSpeedDistanceAltitude)
{
    const TextCase speeds[] = {
        {0, 100.0, 0, L"100", L"km/h"},  {1, 100.0, 0, L"62", L"mph"}, // 62.1371 rounded
        {2, 100.0, 0, L"54", L"knot"},   {1, 100.0, 2, L"62.14", L"mph"}, {0, 99.95, 1, L"100.0", L"km/h"},
        {3, 100.0, 2, L"0.00", L"keep"}, // unknown unit: 0 and the unit text left alone
    };
    for (const auto& c : speeds)
    {
        // The starting texts show what was written: value must change even for unit 3, which gives
        // 0.00, while unit must come back as keep there.
        CString value = L"x", unit = L"keep";
        units(c.unit).formatSpeed(c.x, value, unit, c.option);
        EXPECT_EQ(value, c.value) << c.unit << " " << c.x;
        EXPECT_EQ(unit, c.unitText) << c.unit << " " << c.x;
    }

    // The precise flag picks three decimals over two for km and miles: 1.2346 km * 0.621371 =
    // 0.7671, shown as 0.767 or 0.77. In nautical miles it is 0.6666, shown as 0.7 either way.
    const TextCase distances[] = {
        {0, 1.2346, 1, L"1.235", L"km"}, {0, 1.2346, 0, L"1.23", L"km"},   {1, 1.2346, 1, L"0.767", L"mi"},
        {1, 1.2346, 0, L"0.77", L"mi"},  {2, 1.2346, 1, L"0.7", L"NM"},    // always one decimal
        {2, 1.2346, 0, L"0.7", L"NM"},   {9, 1.2346, 1, L"keep", L"keep"}, // unknown unit writes nothing
    };
    for (const auto& c : distances)
    {
        CString value = L"keep", unit = L"keep";
        units(c.unit).formatDistance(c.x, value, unit, c.option != 0);
        EXPECT_EQ(value, c.value) << c.unit << " " << c.option;
        EXPECT_EQ(unit, c.unitText) << c.unit << " " << c.option;
    }

    // Truncation goes towards zero, so -5.7 gives -5 and not -6. Units 1 and 2 share feet: 123.9 *
    // 3.2808399 = 406.5, cut to 406.
    const TextCase altitudes[] = {
        {0, 123.9, 0, L"123", L"m"}, // truncated, not rounded
        {1, 123.9, 0, L"406", L"ft"},       {2, 123.9, 0, L"406", L"ft"}, {0, -5.7, 0, L"-5", L"m"},
        {0, 1e300, 0, L"2147483647", L"m"}, // out of int range: held at the bound
    };
    for (const auto& c : altitudes)
    {
        CString value, unit;
        units(c.unit).formatAltitude(c.x, value, unit);
        EXPECT_EQ(value, c.value) << c.unit << " " << c.x;
        EXPECT_EQ(unit, c.unitText) << c.unit << " " << c.x;
    }
}

TEST_P(UnitSettingTest, FormatsWeightHeightPaceAndVerticalSpeed)
{
    CString value, unit;
    units(0, 0).formatWeight(80.0, value, unit);
    EXPECT_EQ(value + L" " + unit, L"80.0 kg");
    units(0, 1).formatWeight(80.0, value, unit);
    EXPECT_EQ(value + L" " + unit, L"176.4 lbs");

    // Centimetres are truncated, so 180.9 stays 180. Feet and inches split the total: 180 / 2.54 =
    // 70.87 inches, which is 5 ft (60 inches) and 10.87, rounded to 10.9.
    EXPECT_EQ(units(0, 0, 0).formatHeight(180.9), L"180 cm");
    EXPECT_EQ(units(0, 0, 1).formatHeight(180.0), L"5 ft 10.9 in");
    EXPECT_EQ(units(0, 0, 1).formatHeight(100.0), L"3 ft 3.4 in");

    // Paces count 10,000,000 ticks to the second, so 3e9 is 300 s. Per mile that is 482.8 s or
    // 08:02, per nautical mile 555.6 s or 09:15. The last row is one tick short of 65 s and must
    // still read 01:04.
    const TextCase paces[] = {
        {0, 3e9, 0, L"05:00", L"m:s/km"}, // 5 min per km
        {1, 3e9, 0, L"08:02", L"m:s/mi"},
        {2, 3e9, 0, L"09:15", L"m:s/knot"},
        {0, 6.5e8 - 1, 0, L"01:04", L"m:s/km"}, // seconds truncated
    };
    for (const auto& c : paces)
    {
        units(c.unit).formatPace(static_cast<int64_t>(c.x), value, unit);
        EXPECT_EQ(value, c.value) << c.unit;
        EXPECT_EQ(unit, c.unitText) << c.unit;
    }
    EXPECT_EQ(units(0).paceInUnit(3000000000), 3000000000);
    // A pace is divided by the distance factor and the fraction dropped: 3000000000 / 0.621371 =
    // 4828033493.68 ends in 493, where rounding would give 494.
    EXPECT_EQ(units(1).paceInUnit(3000000000), 4828033493);
    EXPECT_EQ(units(2).paceInUnit(3000000000), 5556000035);

    units(0).formatVerticalSpeed(10.0, value, unit);
    EXPECT_EQ(value + L" " + unit, L"10.0 m/min");
    units(2).formatVerticalSpeed(10.0, value, unit);
    EXPECT_EQ(value + L" " + unit, L"32.8 ft/min");
}

TEST_P(UnitSettingTest, ConvertsByUnit)
{
    // Expected results for the fixed inputs used in the loop: speed 100, distance 10, height 100
    // and vertical speed 10.
    struct UnitCase
    {
        int unit;
        double speed, distance, height, vertical;
        const wchar_t* name;
    };
    const UnitCase cases[] = {
        {0, 100.0, 10.0, 100.0, 10.0, L"km"},
        {1, 62.1371, 6.21371, 328.08399, 32.808399, L"mi"},
        {2, 53.99568, 5.399568, 328.08399, 32.808399, L"NM"},
        {5, 0.0, 10.0, 100.0, 10.0, L"Dist"},
    };
    // Unit 5 is unknown and is not handled alike by the converters: speed falls to 0, while
    // distance, height and vertical speed pass through in metric and the name becomes Dist.
    for (const auto& c : cases)
    {
        const CUnitSetting u = units(c.unit);
        EXPECT_NEAR(u.speedInUnit(100.0), c.speed, 1e-9) << c.unit;
        EXPECT_NEAR(u.distanceInUnit(10.0), c.distance, 1e-9) << c.unit;
        EXPECT_NEAR(u.metresToDisplayHeight(100.0), c.height, 1e-9) << c.unit;
        EXPECT_NEAR(u.verticalSpeedInUnit(10.0), c.vertical, 1e-9) << c.unit;
        EXPECT_EQ(u.distanceUnitName(), c.name) << c.unit;
    }
    EXPECT_DOUBLE_EQ(units(0, 1).weightInUnit(10.0), 22.0462262185);
    EXPECT_DOUBLE_EQ(units(0, 0).weightInUnit(10.0), 10.0);

    EXPECT_DOUBLE_EQ(CUnitSetting::kmToMiles(10.0), 6.21371);
    EXPECT_DOUBLE_EQ(CUnitSetting::milesToKm(6.21371), 10.0);
    EXPECT_DOUBLE_EQ(CUnitSetting::metresToFeet(10.0), 32.808399);
    EXPECT_DOUBLE_EQ(CUnitSetting::feetToMetres(32.808399), 10.0);
    EXPECT_DOUBLE_EQ(CUnitSetting::kgToLbs(10.0), 22.0462262185);
    EXPECT_DOUBLE_EQ(CUnitSetting::lbsToKg(22.0462262185), 10.0);
    // 1000 ft is 304.8 m or 0.3048 km, and 5 ft 10 in is 70 inches * 2.54 = 177.8 cm.
    EXPECT_DOUBLE_EQ(CUnitSetting::feetToKm(1000.0), 0.3048);
    EXPECT_DOUBLE_EQ(CUnitSetting::feetInchesToCm(5, 10.0), 177.8);

    int feet = 0;
    double inches = 0.0;
    CUnitSetting::cmToFeetInches(180.0, feet, inches);
    EXPECT_EQ(feet, 5);
    EXPECT_NEAR(inches, 180.0 / 2.54 - 60.0, 1e-12);
    EXPECT_NEAR(CUnitSetting::cmToInches(180.0), 180.0 / 2.54, 1e-12);
}

TEST_P(UnitSettingTest, OneInstanceNewOnesMetric)
{
    const CUnitSetting fresh;
    EXPECT_EQ(fresh.m_nDistanceUnit, 0);
    EXPECT_EQ(fresh.m_nWeightUnit, 0);
    EXPECT_EQ(fresh.m_nHeightUnit, 0);

    // What the options set through one caller, every later caller sees, on any thread.
    CUnitSetting* setting = getUnitSetting();
    ASSERT_NE(setting, nullptr);
    // The instance outlives this test, so its fields are copied first and written back at the end.
    // The checks in between use EXPECT, which carries on after a failure, so the restoring line is
    // still reached.
    const CUnitSetting saved = *setting;
    setting->m_nDistanceUnit = CUnitSetting::DIST_NAUTICAL;
    CString onWorker;
    // Joining at once makes the worker finish writing onWorker before the main thread reads it,
    // and keeps the captured reference valid.
    std::thread([&onWorker] { onWorker = getUnitSetting()->distanceUnitName(); }).join();
    EXPECT_EQ(onWorker, L"NM");
    EXPECT_EQ(getUnitSetting()->distanceUnitName(), L"NM");
    *setting = saved;
}

// TEST_P bodies run just through an instantiation, which supplies the locales as parameters.
LAPMIRA_INSTANTIATE_LOCALES(UnitSettingTest);
} // namespace
