#pragma once
// A read session's start as the user meets it, checked against the first fix the logger holds:
// the store's UTC start, its wall-clock text in the machine's standard time (as the imports
// store it; worked out here with the C library, not the program's zone code), and the date the
// session list shows on its row. A path that checks them runs in kStoredStartZone from before
// the program reads the logger: a zone west of UTC, off the whole hour and with daylight saving
// (in force on the May runs of paths 1 and 3), so UTC, local time with daylight saving, a wrong
// sign or a lost half hour each read differently.

#include "DlgRecordList.h"
#include "FrameCommands.h"
#include "MainFrame.h"
#include "RecordListGrid.h"
#include "SessListDb.h"
#include "SessionGridLayout.h"

#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace userpaths
{
inline constexpr const char* kStoredStartZone = "America/St_Johns";

// Whether the process reads its local time in kStoredStartZone (TZ set to it): without the
// zone's file the C library falls back to UTC without a word, and every expectation worked out
// here would then be UTC as well, so a program that stores UTC would pass. Checked on a winter
// instant, 2023-01-15 12:00 UTC, when the zone is 3 h 30 west of UTC.
inline testing::AssertionResult storedStartZoneInForce()
{
    const char* tzdir = std::getenv("TZDIR");
    const std::string file = std::string(tzdir && *tzdir ? tzdir : "/usr/share/zoneinfo") + "/" + kStoredStartZone;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return testing::AssertionFailure() << "the zone file " << file
                                           << " is missing: install tzdata (scripts/install-deps.sh)";
    tzset();
    const std::time_t winter = 1673784000;
    std::tm parts{};
    localtime_r(&winter, &parts);
    if (parts.tm_gmtoff != -(3 * 3600 + 30 * 60))
        return testing::AssertionFailure() << "TZ=" << (std::getenv("TZ") ? std::getenv("TZ") : "(unset)")
                                           << " did not take effect: local time is " << parts.tm_gmtoff
                                           << " s from UTC in January, not -12600";
    return testing::AssertionSuccess();
}

// Page 1's session list.
inline CRecordListGrid* sessionListOf(CMainFrame& frame)
{
    auto* page = dynamic_cast<CDlgRecordList*>(frame.lapMainPage().page(kPageRecordList));
    return page ? page->grid() : nullptr;
}

// "YYYY/MM/DD hh:mm:ss" of `utc` in the machine's standard time (no daylight saving).
inline std::string standardWallClock(int64_t utc)
{
    tzset();
    const std::time_t local = static_cast<std::time_t>(utc - ::timezone);
    std::tm parts{};
    gmtime_r(&local, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &parts);
    return text;
}

// Session `id` starts at the logger's `loggerStart` (UTC seconds) in the store and on its row
// of the session list.
inline void expectStoredStart(int id, int64_t loggerStart, const CRecordListGrid& list)
{
    SessList_S row;
    CSessListDb::getInstance()->querySessionById(id, &row);
    EXPECT_EQ(row.startTime, loggerStart) << "session " << id;
    const std::string wallClock = standardWallClock(loggerStart);
    EXPECT_EQ(plat::wideToUtf8(row.startDateTime.str()), wallClock) << "session " << id;
    const int date = list.columnOfType(kColDate);
    ASSERT_GE(date, 0);
    for (size_t r = 0; r < list.rows().size(); ++r)
    {
        if (list.rows()[r].session.id != id)
            continue;
        EXPECT_EQ(plat::wideToUtf8(list.cellValue(static_cast<int>(r), date).text.str()), wallClock)
            << "session " << id;
        return;
    }
    ADD_FAILURE() << "session " << id << " is not on the list";
}
} // namespace userpaths
