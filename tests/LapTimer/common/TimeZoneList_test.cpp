/*
 * Checks that the loaded zones carry the right bias and display text, and that lookup by standard
 * name is exact.
 */
#include "TimeZoneList.h"

#include <gtest/gtest.h>

TEST(TimeZoneList, ReadsTheRegistryZonesWithTheirBias)
{
    const TimeZoneList zones;
    ASSERT_GT(zones.entries().size(), 50u);
    const TimeZoneEntry_S* tokyo = zones.find(L"Tokyo Standard Time");
    ASSERT_NE(tokyo, nullptr);
    // Bias is in minutes to add to local time to reach UTC, so it is negative east of Greenwich:
    // UTC+09:00 is -540.
    EXPECT_EQ(tokyo->bias(), -540);
    EXPECT_EQ(tokyo->keyName, L"Tokyo Standard Time");
    EXPECT_EQ(tokyo->display, L"(UTC+09:00) Tokyo Standard Time");
    const TimeZoneEntry_S* eastern = zones.find(L"Eastern Standard Time");
    ASSERT_NE(eastern, nullptr);
    EXPECT_EQ(eastern->bias(), 300);
    EXPECT_EQ(eastern->daylightBias(), -60);
    EXPECT_EQ(eastern->display, L"(UTC-05:00) Eastern Standard Time");
    const TimeZoneEntry_S* india = zones.find(L"India Standard Time");
    ASSERT_NE(india, nullptr);
    EXPECT_EQ(india->display, L"(UTC+05:30) India Standard Time");
}

TEST(TimeZoneList, FindIsExactAndTakesTheFirstMatch)
{
    TimeZoneList zones(false);
    TimeZoneEntry_S first;
    first.std = L"Test Standard Time";
    // The lowest byte of the raw record's bias, so 0x10 reads as 16.
    first.tzi[0] = 0x10; // bias 16
    TimeZoneEntry_S second = first;
    second.tzi[0] = 0x20;
    zones.append(first);
    zones.append(second);
    ASSERT_NE(zones.find(L"Test Standard Time"), nullptr);
    EXPECT_EQ(zones.find(L"Test Standard Time")->bias(), 16);
    // Differing case, a trailing space and an empty name must all miss.
    for (const wchar_t* miss : {L"test standard time", L"Test Standard Time ", L""})
        EXPECT_EQ(zones.find(miss), nullptr) << miss;
}
