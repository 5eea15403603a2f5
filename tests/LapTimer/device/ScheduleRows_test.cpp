/*
 * Checks the conversion between the schedule rows a user edits in local time and the list of UTC
 * entries a device keeps, in both directions, plus the lookup of a zone's bias. The bias is in
 * minutes and is added to local time to get UTC, so zones east of Greenwich are negative. Most
 * tests fill rows, collect them into a list and inspect it; the two conversion tests then show
 * that list in fresh rows with the same bias to get the local times back.
 */
#include "ScheduleRows.h"

#include "Platform/registry/MachineKeys.h"
#include "RegistrySetting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
// One bit per day, Sunday lowest and Saturday highest. Moving an entry by a day rotates these
// seven bits, so the day after Saturday is Sunday again.
constexpr uint8_t kSun = 1 << 0;
constexpr uint8_t kMon = 1 << 1;
constexpr uint8_t kSat = 1 << 6;

ScheduleRow_S weeklyRow(uint8_t days, int sh, int sm, int eh, int em)
{
    ScheduleRow_S row;
    row.checked = true;
    row.days = days;
    row.startHour = sh;
    row.startMinute = sm;
    row.endHour = eh;
    row.endMinute = em;
    return row;
}

ScheduleRow_S datedRow(int y, int mo, int d, int sh, int sm, int eh, int em)
{
    ScheduleRow_S row = weeklyRow(0, sh, sm, eh, em);
    row.year = y;
    row.month = mo;
    row.day = d;
    return row;
}

int64_t utcSeconds(int y, int mo, int d, int h, int mi)
{
    // timegm reads the fields as UTC whatever TZ says, so the expected value stays put while the
    // tests switch zones; mktime would shift with them.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    return static_cast<int64_t>(timegm(&tm));
}

// The machine's zone must not move a schedule, so some tests run under another one.
class ScopedTz
{
public:
    explicit ScopedTz(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_bHadOld = old != nullptr;
        // The text is copied because the setenv below may invalidate the pointer getenv returned.
        if (old)
            m_strOld = old;
        setenv("TZ", zone, 1);
        // The C library keeps its own zone data, so a changed TZ is sure to count only after
        // tzset.
        tzset();
    }
    ~ScopedTz()
    {
        // A variable that was not set has to be removed again; an empty TZ is not the same as
        // none.
        if (m_bHadOld)
            setenv("TZ", m_strOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_bHadOld = false;
    std::string m_strOld;
};
} // namespace

TEST(ScheduleRows, WeeklyRowsBecomeUtcEntriesWithTheirDaysMoved)
{
    struct Case
    {
        const char* name;
        int bias;
        ScheduleRow_S row;
        uint8_t days;
        int hour, minute, duration;
    };
    // First row: 07:30 is minute 450, and 450 - 480 = -30, which is 23:30 on the day before, so
    // Monday becomes Sunday. An end earlier than the start lies on the next day: 23:00 to 01:00
    // lasts 120 minutes.
    const Case cases[] = {
        {"UTC+8 morning falls on the day before", -480, weeklyRow(kMon, 7, 30, 9, 0), kSun, 23, 30, 90},
        {"UTC+8 with daylight saving", -540, weeklyRow(kMon, 7, 30, 9, 0), kSun, 22, 30, 90},
        {"UTC-5 evening falls on the day after", 300, weeklyRow(kSat, 21, 0, 23, 0), kSun, 2, 0, 120},
        {"past midnight", 0, weeklyRow(kMon, 23, 0, 1, 0), kMon, 23, 0, 120},
        {"start equals end", 0, weeklyRow(kMon, 10, 0, 10, 0), kMon, 10, 0, 0},
        {"no day checked", 0, weeklyRow(0, 8, 0, 9, 0), 0, 8, 0, 60},
        {"every day wraps whole", -480, weeklyRow(0x7F, 1, 0, 2, 0), 0x7F, 17, 0, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScheduleRows_S rows;
        rows.weekly[1] = c.row;
        CDevScheduleList list;
        // Starts at a value that success does not give, so the 0 checked below must have been
        // written by the call.
        int badRow = -1;
        ASSERT_TRUE(collectSchedulesFromRows(rows, c.bias, list, badRow));
        EXPECT_EQ(badRow, 0);
        EXPECT_EQ(list.enabled, 1);
        EXPECT_EQ(list.datedCount(), 0);
        ASSERT_EQ(list.weeklyCount(), 1);
        const WeeklySchedule_S& e = list.weekly().front();
        EXPECT_EQ(e.dayFlags, c.days);
        EXPECT_EQ(e.hour, c.hour);
        EXPECT_EQ(e.minute, c.minute);
        EXPECT_EQ(e.duration, c.duration);

        ScheduleRows_S shown;
        showSchedulesInRows(list, c.bias, shown);
        // The row was entered at index 1 but returns at index 0: entries fill the rows from the
        // top, and the list does not remember which row they came from.
        const ScheduleRow_S& back = shown.weekly[0];
        EXPECT_TRUE(back.checked);
        EXPECT_EQ(back.days, c.row.days);
        EXPECT_EQ(back.startHour, c.row.startHour);
        EXPECT_EQ(back.startMinute, c.row.startMinute);
        EXPECT_EQ(back.endHour, c.row.endHour);
        EXPECT_EQ(back.endMinute, c.row.endMinute);
    }
}

TEST(ScheduleRows, DatedRowsAreUtcWhateverTheMachineZone)
{
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York"})
    {
        SCOPED_TRACE(zone);
        ScopedTz tz(zone);
        ScheduleRows_S rows;
        // On 10 March 2024 New York's clocks go forward, so a conversion that went through the
        // machine's local time could be an hour off.
        rows.dated[0] = datedRow(2024, 3, 10, 7, 30, 9, 0);
        rows.dated[2] = datedRow(2024, 3, 10, 10, 0, 10, 0);
        CDevScheduleList list;
        int badRow = -1;
        ASSERT_TRUE(collectSchedulesFromRows(rows, -480, list, badRow));
        ASSERT_EQ(list.datedCount(), 2);
        const DatedSchedule_S& first = list.dated().front();
        EXPECT_EQ(first.start.seconds, utcSeconds(2024, 3, 9, 23, 30));
        EXPECT_EQ(first.duration, 90);
        // A dated row whose start equals its end runs a full day, 1440 minutes, whereas the same
        // times in a weekly row give 0.
        EXPECT_EQ(list.dated()[1].duration, 1440);

        ScheduleRows_S shown;
        showSchedulesInRows(list, -480, shown);
        const ScheduleRow_S& back = shown.dated[0];
        EXPECT_TRUE(back.checked);
        EXPECT_EQ(back.year * 10000 + back.month * 100 + back.day, 20240310);
        EXPECT_EQ(back.startHour * 100 + back.startMinute, 730);
        EXPECT_EQ(back.endHour * 100 + back.endMinute, 900);
        EXPECT_EQ(shown.dated[1].endHour * 100 + shown.dated[1].endMinute, 1000);
    }
}

TEST(ScheduleRows, InvalidDatedRowIsRefusedWithItsNumber)
{
    struct Case
    {
        const char* name;
        int row;
        ScheduleRow_S bad;
    };
    const Case cases[] = {
        {"before 2009", 0, datedRow(2008, 12, 31, 10, 0, 11, 0)},
        {"second row, first valid", 1, datedRow(2008, 1, 1, 10, 0, 11, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScheduleRows_S rows;
        rows.dated[0] = datedRow(2024, 1, 1, 8, 0, 9, 0);
        // For row 0 this overwrites the valid entry set just above; for row 1 that entry stays and
        // the refusal comes after a good row.
        rows.dated[c.row] = c.bad;
        rows.weekly[0] = weeklyRow(kMon, 8, 0, 9, 0);
        CDevScheduleList list;
        int badRow = 0;
        EXPECT_FALSE(collectSchedulesFromRows(rows, 0, list, badRow));
        // Rows are reported counting from 1, which leaves 0 free to mean that no row was bad.
        EXPECT_EQ(badRow, c.row + 1);
        // The weekly row is valid by itself, yet a refused dated row keeps it out of the list too.
        EXPECT_EQ(list.weeklyCount(), 0);
    }
}

TEST(ScheduleRows, UncheckedRowsAreLeftOutAndUnusedRowsKeepTheirState)
{
    ScheduleRows_S rows;
    rows.dated[1] = datedRow(2024, 1, 1, 8, 0, 9, 0);
    rows.dated[1].checked = false;
    rows.weekly[0] = weeklyRow(kMon, 8, 0, 9, 0);
    rows.weekly[0].checked = false;
    CDevScheduleList empty;
    int badRow = -1;
    ASSERT_TRUE(collectSchedulesFromRows(rows, 0, empty, badRow));
    EXPECT_EQ(empty.datedCount() + empty.weeklyCount(), 0);

    // Four weekly entries: only three rows. A row without an entry keeps its boxes but not its
    // times, which always start from 00:00.
    CDevScheduleList list;
    for (int h = 1; h <= 4; ++h)
        list.addWeekly(kSat, static_cast<uint8_t>(h), 0, 30);
    ScheduleRows_S shown;
    shown.weekly[0].days = kSun;
    shown.dated[2] = datedRow(2020, 5, 6, 7, 8, 9, 10);
    showSchedulesInRows(list, 0, shown);
    // The entry's days are added to the boxes already ticked: Sunday (1) and Saturday (64) are
    // both set afterwards. A caller wanting only the list's days must pass fresh rows.
    EXPECT_EQ(shown.weekly[0].days, kSun | kSat);
    // Entries land in order, so the third row holds the one for 3 o'clock and the fourth entry
    // finds no row.
    EXPECT_EQ(shown.weekly[2].startHour, 3);
    const ScheduleRow_S& kept = shown.dated[2];
    EXPECT_TRUE(kept.checked);
    EXPECT_EQ(kept.year * 10000 + kept.month * 100 + kept.day, 20200506);
    EXPECT_EQ(kept.startHour + kept.startMinute + kept.endHour + kept.endMinute, 0);
    EXPECT_FALSE(shown.dated[0].checked);
}

TEST(ScheduleRows, BiasOfTheChosenZoneStoresTheChoice)
{
    // Nothing stored: the computer's own zone.
    CRegistrySetting::g_SetPresetScheduleTimeZone(L"");
    EXPECT_EQ(CRegistrySetting::g_GetPresetScheduleTimeZone(), CString(plat::reg::currentWindowsZoneName()));
    CRegistrySetting::g_SetPresetScheduleTimeZone(L"Tokyo Standard Time");
    CRegistrySetting::g_SetScheduleDaylightSaving(true);
    // No name: nothing stored.
    EXPECT_EQ(scheduleBias(L"", false), 0);
    EXPECT_EQ(CRegistrySetting::g_GetPresetScheduleTimeZone(), L"Tokyo Standard Time");
    // The empty name was passed with daylight off, so a true here shows that neither half of the
    // stored choice was touched.
    EXPECT_TRUE(CRegistrySetting::g_GetScheduleDaylightSaving());

    struct Case
    {
        const wchar_t* zone;
        bool daylight;
        int bias;
    };
    // The name must match exactly, including case; an unknown one gives 0, and the daylight hour
    // is not applied to it. For a known zone daylight takes 60 off: -480 becomes -540.
    const Case cases[] = {
        {L"China Standard Time", false, -480},
        {L"China Standard Time", true, -540}, // always one hour, the zone keeps no daylight bias
        {L"Eastern Standard Time", false, 300},
        {L"Nowhere Standard Time", true, 0},
        {L"china standard time", false, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(scheduleBias(c.zone, c.daylight), c.bias) << c.zone;
        // The name is stored as given even when no zone matches it, so a stored choice is no proof
        // of a known zone.
        EXPECT_EQ(CRegistrySetting::g_GetPresetScheduleTimeZone(), c.zone);
        EXPECT_EQ(CRegistrySetting::g_GetScheduleDaylightSaving(), c.daylight);
    }
}
