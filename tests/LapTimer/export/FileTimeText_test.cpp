// The export grids' date and time texts: the system's own locale writes them, from UTC.

#include "FileTimeText.h"

#include "Platform/Utf.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace
{
// 2026-12-25 13:05:09 UTC as a file time (100 ns ticks since 1601).
constexpr uint64_t kChristmasNoonish = (1798203909ull + 11644473600ull) * 10000000ull;

std::string utf8(const CString& text)
{
    return plat::wideToUtf8(text.str());
}

TEST(FileTimeText, TheSystemsLocaleWritesTheDateAndTheTimeOfDayInUtc)
{
    const struct
    {
        const char* locale;
        const char* date;
        const char* clock;
    } cases[] = {
        {"C", "12/25/26", "13:05:09"},
        {"de_DE.UTF-8", "25.12.2026", "13:05:09"},
        {"ja_JP.UTF-8", "2026年12月25日", "13時05分09秒"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.locale);
        // scripts/install-deps.sh generates the display languages' locales.
        testenv::ScopedEnv all("LC_ALL", c.locale);
        EXPECT_EQ(utf8(formatFileTimeDate(kChristmasNoonish)), c.date);
        EXPECT_EQ(utf8(formatFileTimeClock(kChristmasNoonish)), c.clock);
    }
}

// The first file time there is, midnight of 1601-01-01, is still a date.
TEST(FileTimeText, TheFirstFileTimeIsADate)
{
    testenv::ScopedEnv all("LC_ALL", "C");
    EXPECT_EQ(utf8(formatFileTimeDate(0)), "01/01/01");
    EXPECT_EQ(utf8(formatFileTimeClock(0)), "00:00:00");
}
} // namespace
