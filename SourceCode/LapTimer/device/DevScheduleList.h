#pragma once
// A logger's recording schedules: at most 3 dated and 21 weekly entries, each list kept in
// the order entries were added.

#include "DevTime.h"

#include <cstdint>
#include <vector>

struct DatedSchedule_S
{
    DevTime_S start;
    int duration; // as the logger gives it
};

struct WeeklySchedule_S
{
    uint8_t dayFlags; // bit d for day digit d (0 to 6)
    uint8_t hour;
    uint8_t minute;
    int duration; // as the logger gives it
};

class CDevScheduleList
{
public:
    static constexpr int kMaxDated = 3;
    static constexpr int kMaxWeekly = 21;

    // Empties both lists; enabled stays.
    void clear();
    // false (nothing added) when the list is full.
    bool addDated(DevTime_S start, int duration);
    bool addWeekly(uint8_t dayFlags, uint8_t hour, uint8_t minute, int duration);
    // A copy of the other (its enabled flag and every entry, in order, under the same limits).
    void assign(const CDevScheduleList& other);

    int datedCount() const { return static_cast<int>(m_dated.size()); }
    int weeklyCount() const { return static_cast<int>(m_weekly.size()); }
    const std::vector<DatedSchedule_S>& dated() const { return m_dated; }
    const std::vector<WeeklySchedule_S>& weekly() const { return m_weekly; }

    // 1 when the logger's model has schedules and they were read.
    uint8_t enabled = 0;

private:
    std::vector<DatedSchedule_S> m_dated;
    std::vector<WeeklySchedule_S> m_weekly;
};
