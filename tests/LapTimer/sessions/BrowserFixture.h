#pragma once
// The session browser's stores on fresh folders (SessionsTest) plus the roadbook and condition
// stores, and helpers for session rows and their analysis files.

#include "SessionsFixture.h"

#include "ConditionDb.h"
#include "LapRecords.h"
#include "RoadbookDb.h"
#include "SessAnaDb.h"

#include "support/Files.h"

#include <cstring>
#include <string>

namespace sessionstest
{
class BrowserTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        CRoadbookDb::getInstance()->reRoot(wide(m_workspace));
        CConditionDb::getInstance()->reRoot(wide(m_data));
        CRegistrySetting::g_SetDistanceUnit(0);
    }

    // A session row of race type `raceType` with a point store that holds no points.
    int addRow(int raceType, const wchar_t* driver = L"Ann", int startTime = 1700000000, int gid = 0)
    {
        SessList_S s;
        s.raceType = raceType;
        s.driver = driver;
        s.startTime = startTime;
        s.gid = gid;
        s.sName = L"Track";
        const int id = sessions()->insertSession(s);
        CSessDb(id, L"");
        return id;
    }

    static LapRecord_S lap(int id, double duration, double distanceKm, double maxSpd, bool failed = false)
    {
        LapRecord_S l{};
        l.id = id;
        std::snprintf(l.name, sizeof l.name, "Lap %d", id);
        l.bFailed = failed ? 1 : 0;
        l.duration = duration;
        l.distance = distanceKm;
        l.MaxSpd = maxSpd;
        return l;
    }

    // An analysis file (sana_<id>.db or sana_<id>_<variant>.db) holding these laps.
    static void writeLaps(int sessId, int variant, const std::vector<LapRecord_S>& laps)
    {
        CSessAnaDb ana(sessId, variant);
        ana.createTables();
        for (const LapRecord_S& l : laps)
            ana.insertLap(l, 0);
    }

    static std::vector<LapRecord_S> readLaps(int sessId, int variant)
    {
        CSessAnaDb ana(sessId, variant);
        std::vector<LapRecord_S> laps(ana.countLaps());
        laps.resize(std::max(0, ana.queryAllLaps(laps.data(), static_cast<int>(laps.size()))));
        return laps;
    }
};
} // namespace sessionstest
