#pragma once
// Small analysed drag sessions, written row by row into real analysis files: the runs of each
// condition with their split rows, the conditions, and the Christmas-tree points.

#include "LapTimer/reports/ReportFixture.h"

#include <cstring>
#include <vector>

namespace dragfix
{
struct Split
{
    double time;   // s from the launch
    double distKm; // from the launch
    double minSpd, maxSpd;
};

struct DragRun
{
    std::vector<Split> splits; // the last at the condition's end
    double maxSpd;
    bool ignored = false;
};

struct Condition
{
    const char* name;
    int type, unit;
    double v1, v2;
};

// Writes the runs of condition `table` (0 the first) into sana_<sessId>[_<variant>].db;
// the first further condition (1) comes before the others.
inline void writeRuns(int sessId, int variant, int table, const std::vector<DragRun>& runs)
{
    CSessAnaDb db(sessId, variant);
    if (table == 1) // the tables of every further condition, once
    {
        ASSERT_TRUE(db.createDragTables(3));
    }
    int id = 0;
    for (const DragRun& r : runs)
    {
        ++id;
        LapRecord_S rec{};
        rec.id = id;
        rec.bFailed = r.ignored ? 1 : 0;
        rec.duration = r.splits.back().time;
        rec.distance = r.splits.back().distKm;
        rec.MaxSpd = r.maxSpd;
        ASSERT_TRUE(db.insertLap(rec, table));
        int k = 0;
        for (const Split& s : r.splits)
        {
            SplitRecord_S row{};
            row.lap_id = id;
            row.id = ++k;
            row.duration = s.time;
            row.distance = s.distKm;
            row.MinSpd = s.minSpd;
            row.MaxSpd = s.maxSpd;
            ASSERT_TRUE(db.insertSplit(row, table));
        }
    }
}

inline void writeConditions(int sessId, const std::vector<Condition>& conditions)
{
    CSessAnaDb db(sessId, 0);
    for (const Condition& c : conditions)
    {
        DragCondition_S d{};
        d.type = c.type;
        d.unit = c.unit;
        std::strncpy(d.name, c.name, sizeof d.name - 1);
        d.v1 = c.v1;
        d.v2 = c.v2;
        ASSERT_TRUE(db.insertCondition(&d));
    }
}

// Time and speed at the five tree marks of each run, in run order.
inline void writeTree(int sessId, int variant,
                      const std::vector<std::vector<std::pair<double, double>>>& runs)
{
    CSessAnaDb db(sessId, variant);
    ASSERT_TRUE(db.createChristmasTreeTable());
    int id = 0;
    for (const auto& marks : runs)
    {
        ++id;
        int k = 0;
        for (const auto& [time, speed] : marks)
        {
            SplitRecord_S row{};
            row.lap_id = id;
            row.id = ++k;
            row.duration = time;
            row.MaxSpd = speed;
            ASSERT_TRUE(db.insertChristmasTreeSplit(row));
        }
    }
}

inline int addDragRow(const wchar_t* name, int dragType, int unit, int runs, int bestRun, double carKg = 0,
                      double racerKg = 0)
{
    SessList_S row;
    row.raceType = RACE_DRAG;
    row.dragType = dragType;
    row.sName = name;
    row.userName = L"Me";
    row.unit = unit;
    row.startTime = 1700000000;
    row.laps = runs;
    row.bestLapNo = bestRun;
    row.carWeight = carKg;
    row.racerWeight = racerKg;
    row.nHz = 10;
    const int id = CSessListDb::getInstance()->insertSession(row);
    EXPECT_GT(id, 0);
    return id;
}

// Four 100 m splits of a 400 m run; the times scaled so the run ends at `total`.
inline DragRun distanceRun(double total, double maxSpd, bool ignored = false)
{
    DragRun r;
    const double f = total / 16.0;
    r.splits = {
        {6.0 * f, 0.1, 0, 80}, {10.0 * f, 0.2, 0, 110}, {13.0 * f, 0.3, 0, 130}, {16.0 * f, 0.4, 0, maxSpd}};
    r.maxSpd = maxSpd;
    r.ignored = ignored;
    return r;
}
} // namespace dragfix
