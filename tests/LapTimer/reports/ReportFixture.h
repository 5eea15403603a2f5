#pragma once
// Small analysed sessions for the report pages, written row by row into real analysis files in
// a temp workspace, so every figure on a page is known in advance.

#include "LapAnalysisData.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "UnitSetting.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <vector>

namespace reportfix
{
struct Lap
{
    std::vector<double> splits; // seconds from the lap's start, the last at the finish
    double maxSpd, minSpd, avgSpd, distanceKm;
    bool ignored = false;
    std::vector<double> splitSpeeds = {}; // km/h at each split; 100 + k when empty
};

// Writes the laps and their splits into sana_<sessId>.db or sana_<sessId>_<variant>.db.
inline void writeLaps(int sessId, int variant, const std::vector<Lap>& laps)
{
    CSessAnaDb db(sessId, variant);
    int id = 0;
    for (const Lap& l : laps)
    {
        ++id;
        LapRecord_S rec{};
        rec.id = id;
        rec.bFailed = l.ignored ? 1 : 0;
        rec.duration = l.splits.back();
        rec.distance = l.distanceKm;
        rec.MaxSpd = l.maxSpd;
        rec.MinSpd = l.minSpd;
        rec.AvgSpd = l.avgSpd;
        ASSERT_TRUE(db.insertLap(rec, 0));
        for (size_t k = 0; k < l.splits.size(); ++k)
        {
            SplitRecord_S s{};
            s.lap_id = id;
            s.id = static_cast<int>(k) + 1;
            s.duration = l.splits[k];
            s.distance = l.distanceKm * static_cast<double>(k + 1) / static_cast<double>(l.splits.size());
            s.MaxSpd = l.splitSpeeds.empty() ? 100.0 + static_cast<double>(k) : l.splitSpeeds[k];
            ASSERT_TRUE(db.insertSplit(s, 0));
        }
    }
}

inline int addRow(const wchar_t* track, const wchar_t* user, int laps, int bestLap, int comp1 = 0,
                  int comp2 = 0)
{
    SessList_S row;
    row.raceType = RACE_SPRINT;
    row.dragType = -1;
    row.sName = track;
    row.userName = user;
    row.startTime = 1700000000;
    row.laps = laps;
    row.bestLapNo = bestLap;
    row.comp1 = comp1;
    row.comp2 = comp2;
    row.minValidLapTime = 75;
    row.nHz = 10;
    const int id = CSessListDb::getInstance()->insertSession(row);
    EXPECT_GT(id, 0);
    // A listed session has its point store, as the import that lists it makes it.
    CSessDb points(id, CString());
    return id;
}

inline void setComps(int id, int comp1, int comp2)
{
    CSessListDb* list = CSessListDb::getInstance();
    SessList_S row;
    list->querySessionById(id, &row);
    row.comp1 = comp1;
    row.comp2 = comp2;
    EXPECT_TRUE(list->updateSession(&row));
}

// Makes the session current with a summary for each comparison given as {id, laps, best}.
inline SessList_S* select(int id, std::vector<std::vector<int>> comps = {})
{
    CSessListDb* list = CSessListDb::getInstance();
    SessList_S* cur = list->setCurSession(id);
    for (const std::vector<int>& c : comps)
    {
        CompareSessInfo_S info;
        info.sessId = c[0];
        info.laps = c[1];
        info.bestLapNo = c[2];
        list->setCompareInfo(cur, &info);
    }
    return cur;
}

class Workspace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
        CSessListDb::getInstance()->initPath();
        CSessListDb::getInstance()->setCurSession(0);
        getUnitSetting()->m_nDistanceUnit = 0;
    }
    void TearDown() override
    {
        CSessListDb::getInstance()->setCurSession(0);
        getUnitSetting()->m_nDistanceUnit = 0;
    }
    std::string m_workspace;
};

// Three laps of 80.5, 73.4 (best) and 95 s (ignored), two splits each; the track and the
// comparison rider carry names that must be escaped.
inline const std::vector<Lap>& threeLaps()
{
    static const std::vector<Lap> laps = {
        {{40.0, 80.5}, 150.0, 60.0, 100.0, 2.0, false, {120.0, 140.0}},
        {{36.7, 73.4}, 155.5, 62.0, 110.0, 2.01, false, {125.0, 139.0}},
        {{45.0, 95.0}, 140.0, 50.0, 85.0, 1.99, true, {110.0, 130.0}},
    };
    return laps;
}
} // namespace reportfix
