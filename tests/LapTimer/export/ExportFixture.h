/*
 * Gives each export test its own registry file, workspace and output folder, and fills the stores
 * that the exporters read. A test first calls addSession, whose id then keys the point store and,
 * through addLaps, the analysis store; the exporter under test writes to outFile, and the result
 * is compared with golden or outFiles. The session list and the export clock are shared by the
 * whole process, so TearDown puts them back and tests must not run side by side in one process.
 */
#pragma once
// A fresh workspace for the export tests: sessions stored through the real session list, point
// and analysis stores; the files' creation stamp fixed; goldens read from the golden folder.

#include "ExportTime.h"
#include "LapRecords.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace exporttest
{
// 05/03/2024 14:07:00 UTC.
inline int64_t fixedNow()
{
    return 1709647620;
}

inline WayPoint_S point(int id, int32_t time, int ms, double lat, double lon, double alt = 0,
                        double heading = 0, double speed = 0)
{
    // Zeroes the fields that are not set below, so no stray memory ends up in the store.
    WayPoint_S p{};
    p.id = id;
    std::strcpy(p.rcr, "T");
    p.time = time;
    p.ms = ms;
    p.lat = lat;
    p.lon = lon;
    p.altitude = alt;
    p.heading = heading;
    p.speed = speed;
    return p;
}

inline LapRecord_S lapRow(int id, int64_t startWp, int64_t finishWp, double duration = 60, double km = 1)
{
    LapRecord_S lap{};
    lap.id = id;
    lap.start_wp = startWp;
    lap.finish_wp = finishWp;
    lap.duration = duration;
    lap.distance = km;
    return lap;
}

class ExportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The order counts: first the registry file, then the workspace location, and only then
        // initPath, so that the session list, which outlives a single test, moves to the new
        // workspace.
        plat::reg::setStoreFile(testenv::makeTempDir("opt") + "/registry.db");
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
        CSessListDb::getInstance()->initPath();
        m_out = testenv::makeTempDir("out");
        setExportClock(&fixedNow);
    }
    void TearDown() override
    {
        // A clock left in place would go on stamping files in tests that do not use this fixture.
        setExportClock(nullptr);
        CSessListDb::getInstance()->setCurSession(0);
    }

    static int addSession(SessList_S row, const std::vector<WayPoint_S>& points)
    {
        const int id = CSessListDb::getInstance()->insertSession(row);
        // An ASSERT needs a function returning void, so a failed insert is recorded here and the
        // id is still returned.
        EXPECT_GT(id, 0);
        // A listed session has its point store, with points or without, as an import makes it.
        CSessDb db(id, CString());
        if (!points.empty())
        {
            EXPECT_TRUE(db.insertWayPoints(points.data(), static_cast<int>(points.size())));
        }
        return id;
    }
    static void addLaps(int id, const std::vector<LapRecord_S>& laps)
    {
        // Variant 0 holds the session's own analysis; comparisons are stored under the other
        // session's id.
        CSessAnaDb ana(id, 0);
        for (const LapRecord_S& lap : laps)
            ASSERT_TRUE(ana.insertLap(lap, 0));
    }
    static std::vector<CString> ids(std::initializer_list<int> list)
    {
        std::vector<CString> out;
        for (int id : list)
            out.push_back(CString(std::to_wstring(id)));
        return out;
    }

    std::string outFile(const std::string& name) const { return m_out + "/" + name; }
    static CString wide(const std::string& path) { return CString(plat::utf8ToWide(path)); }
    static std::string golden(const std::string& name)
    {
        return testenv::readAll(std::string(LAPMIRA_SOURCE_DIR) + "/tests/LapTimer/export/golden/" + name);
    }
    // The files of the output folder (a leftover temporary file shows here).
    std::vector<std::string> outFiles() const;

    std::string m_workspace;
    std::string m_out;
};

inline std::vector<std::string> ExportTest::outFiles() const
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_out))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to let tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace exporttest
