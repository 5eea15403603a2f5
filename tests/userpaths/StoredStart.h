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
#include <ctime>
#include <string>

namespace userpaths
{
inline constexpr const char* kStoredStartZone = "America/St_Johns";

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
