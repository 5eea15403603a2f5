// Daylight saving of a zone at a moment, read from the system's zone files: each side of a change
// in a northern and a southern zone, and conversions of different zones on two threads at once,
// which must not see each other's zone.

#include "SportDaylight.h"

#include "hxlFileTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
int64_t fileTime(int64_t unixSeconds)
{
    hxlFileTime_S ft{};
    ft.setUnixTime(unixSeconds, 0);
    return static_cast<int64_t>(ft.value());
}

struct Case
{
    const char* zone;
    int64_t unixSeconds;
    bool daylight;
    const wchar_t* name;
};

// The last second before each change and the first one after it.
const Case kChanges[] = {
    {"Europe/Berlin", 1711846799, false, L"CET"},     // 2024-03-31 00:59:59 UTC
    {"Europe/Berlin", 1711846800, true, L"CEST"},     // clocks forward
    {"Europe/Berlin", 1729990799, true, L"CEST"},     // 2024-10-27 00:59:59 UTC
    {"Europe/Berlin", 1729990800, false, L"CET"},     // clocks back
    {"Australia/Sydney", 1712419199, true, L"AEDT"},  // 2024-04-06 15:59:59 UTC
    {"Australia/Sydney", 1712419200, false, L"AEST"}, // clocks back in the southern autumn
    {"Australia/Sydney", 1728143999, false, L"AEST"}, // 2024-10-05 15:59:59 UTC
    {"Australia/Sydney", 1728144000, true, L"AEDT"},  // clocks forward in the southern spring
    {"Asia/Tokyo", 1719835200, false, L"JST"},        // no daylight saving
};
} // namespace

TEST(SportDaylight, EachSideOfAChangeInANorthernAndASouthernZone)
{
    for (const Case& c : kChanges)
    {
        const SportDaylight_S at = sportDaylightAt(fileTime(c.unixSeconds), c.zone);
        EXPECT_EQ(at.daylight, c.daylight) << c.zone << " " << c.unixSeconds;
        EXPECT_EQ(at.zoneName, CString(c.name)) << c.zone << " " << c.unixSeconds;
    }
    const SportDaylight_S unknown = sportDaylightAt(fileTime(1719835200), "No/Such_Zone");
    EXPECT_FALSE(unknown.daylight);
    EXPECT_TRUE(unknown.zoneName.IsEmpty());
}

// The computer's own zone is read as it is, and a conversion leaves the process's TZ alone.
TEST(SportDaylight, TheComputersZoneIsReadWithoutChangingTheEnvironment)
{
    const char* old = std::getenv("TZ");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", "Australia/Sydney", 1);
    const SportDaylight_S summer = sportDaylightAt(fileTime(1704110400), "");
    const SportDaylight_S berlin = sportDaylightAt(fileTime(1704110400), "Europe/Berlin");
    const std::string after = std::getenv("TZ") ? std::getenv("TZ") : "";
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    EXPECT_TRUE(summer.daylight);
    EXPECT_EQ(summer.zoneName, CString(L"AEDT"));
    EXPECT_FALSE(berlin.daylight);
    EXPECT_EQ(after, "Australia/Sydney");
}

// Two threads convert moments of different zones at the same time, each many times over; every
// answer is its own zone's.
TEST(SportDaylight, TwoThreadsConvertDifferentZonesAtOnce)
{
    constexpr int kRounds = 2000;
    std::latch start(2);
    std::atomic<int> wrong{0};
    const auto convert = [&](const Case& a, const Case& b) {
        start.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i)
        {
            const Case& c = i % 2 ? a : b;
            const SportDaylight_S at = sportDaylightAt(fileTime(c.unixSeconds), c.zone);
            if (at.daylight != c.daylight || at.zoneName != CString(c.name))
                ++wrong;
        }
    };
    std::thread north(convert, kChanges[0], kChanges[1]);
    std::thread south(convert, kChanges[4], kChanges[5]);
    north.join();
    south.join();
    EXPECT_EQ(wrong.load(), 0);
}
