#include "LapTimeFormat.h"

#include "support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Every case runs in the C locale and again in a comma-decimal locale.
class LapTimeFormatTest : public testenv::LocaleParamTest
{
};

struct TextCase
{
    double seconds;
    const wchar_t* text;
};

TEST_P(LapTimeFormatTest, LapTimeTexts)
{
    const TextCase cases[] = {
        {75.4321, L"01:15.432"},
        {59.9996, L"01:00.000"}, // rounds up into the next minute
        {0.0, L"00.000"},
        {0.0005, L"00.001"}, // halves round up
        {59.999, L"59.999"},
        {3600.0, L"01:00:00.000"},
        {90061.001, L"1 01:01:01.001"},
        {86400.0, L"1 00:00:00.000"},
        {2147483.648, L"24 20:31:23.648"}, // beyond a 32-bit millisecond count
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(formatLapTime(c.seconds)), c.text) << c.seconds;
}

TEST_P(LapTimeFormatTest, SignedDifferenceTexts)
{
    const TextCase cases[] = {
        {-1.2345, L"-01.235"},
        {61.5, L"+01:01.500"},
        {0.0, L""},
        {-0.0, L""},
        {std::nan(""), L""},
        {0.0001, L"+00.000"}, // not zero, so signed even though it shows as zero
        {-3600.0, L"-01:00:00.000"},
        {90061.001, L"+1 01:01:01.001"},
        {-59.9996, L"-01:00.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(formatLapTimeDiff(c.seconds)), c.text) << c.seconds;
}

TEST_P(LapTimeFormatTest, RoundedComparisonsAgreeWithTheDisplayedDigits)
{
    // Both write as 1.234 although they differ by 0.0008.
    EXPECT_EQ(diffRounded3(1.2344, 1.2336), 0.0);
    EXPECT_TRUE(equalRounded3(1.2344, 1.2336));
    // Both write as 1.00 with two places but not with three.
    EXPECT_TRUE(equalRounded2(1.004, 0.996));
    EXPECT_FALSE(equalRounded3(1.004, 0.996));
    EXPECT_FALSE(equalRounded2(1.004, 1.006));
    // 1.005 is stored just below 1.005, so it writes as 1.00 like printf does.
    EXPECT_EQ(diffRounded2(1.005, 1.0), 0.0);
    EXPECT_NEAR(diffRounded2(2.456, 1.001), 1.46, 1e-12);
    EXPECT_NEAR(diffRounded3(-1.2346, 0.0), -1.235, 1e-12);
    EXPECT_NEAR(diffRounded3(75.4321, 74.9), 0.532, 1e-12);
    // Each addend is rounded first: 0.000 + 0.000, not 0.0008 rounded.
    EXPECT_EQ(sumRounded3(0.0004, 0.0004), 0.0);
    EXPECT_NEAR(sumRounded3(1.2345, 2.0006), 3.235, 1e-12);
}

LAPMIRA_INSTANTIATE_LOCALES(LapTimeFormatTest);
} // namespace
