/*
 * Checks three formatters of session times against tables of input and exact text, then the
 * starting values and copying of the session record. The formatters treat fractions differently: a
 * best lap is rounded to the millisecond, while a total time drops its part second. No store or
 * workspace is opened.
 */
#include "SessList.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
// Rounding comes before the split into fields, so a carry can widen the text: 3599.9995 s becomes
// 3600000 ms and gains an hour field. The bound is 2147483647 ms, which reads as 24 days
// 20:31:23.647.
TEST(SessListTextTest, BestLapTimeRoundsToTheMillisecondAndWidensByHourAndDay)
{
    const struct
    {
        double seconds;
        const wchar_t* text;
    } cases[] = {
        {0, L"00:00.000"},
        {0.0004, L"00:00.000"},
        {0.0005, L"00:00.001"},
        {1.2345, L"00:01.235"},
        {83.4567, L"01:23.457"},
        {59.9994, L"00:59.999"},
        {59.9996, L"01:00.000"},
        {3599.9994, L"59:59.999"},
        {3599.9995, L"01:00:00.000"},
        {3600.0, L"01:00:00.000"},
        {86400, L"1 00:00:00.000"},
        {90000.0, L"1 01:00:00.000"},
        {90061.001, L"1 01:01:01.001"},
        // Beyond 32 bits of milliseconds the count stops at its bound instead of wrapping.
        {1e12, L"24 20:31:23.647"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatSessBestLapTime(c.seconds), c.text) << c.seconds;
}

// Hours never roll over into days: 360000.5 s gives 100:00:00.
TEST(SessListTextTest, TotalTimeHasUnpaddedHours)
{
    const struct
    {
        double seconds;
        const wchar_t* text;
    } cases[] = {
        {0, L"0:00:00"},    {59.9, L"0:00:59"},      {3725.9, L"1:02:05"},
        {3909, L"1:05:09"}, {86399.99, L"23:59:59"}, {360000.5, L"100:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatSessTotalTime(c.seconds), c.text) << c.seconds;
}

// The zone is in minutes east of UTC: 100 s with 60 gives 01:01:40.
TEST(SessListTextTest, StartDateTimeIsTheRecordingsWallClockWhateverTheComputersZone)
{
    const struct
    {
        int32_t startTime;
        int32_t timezone;
        const wchar_t* text;
    } cases[] = {
        {0, 480, L"1970/01/01 08:00:00"},
        {0, 0, L"1970/01/01 00:00:00"},
        {100, 60, L"1970/01/01 01:01:40"},
        {1700000000, -300, L"2023/11/14 17:13:20"},
        // Before 1970 the calendar goes on backwards.
        {0, -300, L"1969/12/31 19:00:00"},
        // A start near the end of the 32-bit range does not wrap when the zone is added.
        {INT32_MAX, 480, L"2038/01/19 11:14:07"},
    };
    // With this zone set, a formatter using local time would turn the 0, 0 row into 1969/12/31
    // 19:00:00.
    setenv("TZ", "America/New_York", 1);
    tzset();
    for (const auto& c : cases)
        EXPECT_EQ(formatSessStartDateTime(c.startTime, c.timezone), c.text)
            << c.startTime << " " << c.timezone;
    // A failed EXPECT_EQ does not leave the test, so TZ is cleared for later tests even then.
    unsetenv("TZ");
    tzset();
}

TEST(SessListRecordTest, NewRecordHoldsZerosNotTheColumnDefaultsAndCopiesAreIndependent)
{
    SessList_S a;
    EXPECT_EQ(a.respCode, 0);
    EXPECT_EQ(a.dragType, 0);
    EXPECT_EQ(a.nHz, 0);
    a.id = 7;
    a.driver = L"Ann";
    a.nHz = 25;
    // Copied before the driver changes, so text shared between the records would show up as Bob in
    // b.
    SessList_S b = a;
    a.driver = L"Bob";
    EXPECT_EQ(b.id, 7);
    EXPECT_EQ(b.nHz, 25);
    EXPECT_EQ(b.driver, L"Ann");
}
} // namespace
