#pragma once
// A logger's recording schedules: at most 3 dated and 21 weekly entries, each list kept in
// the order entries were added.

#include "DevTime.h"

#include <cstdint>

struct DatedSchedule_S
{
    DevTime_S start;
    int duration; // as the logger gives it
    DatedSchedule_S* next;
};

struct WeeklySchedule_S
{
    uint8_t dayFlags; // bit d for day digit d (0 to 6)
    uint8_t hour;
    uint8_t minute;
    int duration; // as the logger gives it
    WeeklySchedule_S* next;
};

class CDevScheduleList
{
public:
    static constexpr int kMaxDated = 3;
    static constexpr int kMaxWeekly = 21;

    CDevScheduleList() = default;
    ~CDevScheduleList();
    CDevScheduleList(const CDevScheduleList& other);
    CDevScheduleList& operator=(const CDevScheduleList& other);

    // Frees both lists; enabled stays.
    void clear();
    // false (nothing added) when the list is full.
    bool addDated(DevTime_S start, int duration);
    bool addWeekly(uint8_t dayFlags, uint8_t hour, uint8_t minute, int duration);
    // A copy of the other (its enabled flag and every entry, in order, under the same limits).
    void assign(const CDevScheduleList& other);

    int datedCount() const { return m_nDatedCount; }
    int weeklyCount() const { return m_nWeeklyCount; }
    const DatedSchedule_S* datedHead() const { return m_pDated; }
    const WeeklySchedule_S* weeklyHead() const { return m_pWeekly; }

    // 1 when the logger's model has schedules and they were read.
    uint8_t enabled = 0;

private:
    int m_nDatedCount = 0;
    int m_nWeeklyCount = 0;
    DatedSchedule_S* m_pDated = nullptr;
    WeeklySchedule_S* m_pWeekly = nullptr;
};
