#pragma once
// A workspace of the older data model on disk: the sport database (db.v5 with the project
// "SportProjIndex") holding users and their recorded tracks, each track with a database of its
// own GPS points, and no sessions folder yet, so a start converts it. Built through the sport
// project manager and written back over the saved project, as the older program left it.

#include "SportFieldCache.h"
#include "SportLapPoint.h"
#include "SportProjMgr.h"
#include "SportUser.h"

#include "Platform/Utf.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFileTime.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlType.h"
#include "hxlValue.h"
#include "hxlWayPoint.h"
#include "support/TestEnv.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqUserProject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace legacytest
{
// 100-ns units since 1601 of a time in seconds since 1970 plus milliseconds.
inline int64_t fileTime(int64_t unixSeconds, int ms = 0)
{
    return (unixSeconds * 1000 + ms) * 10000 + 116444736000000000LL;
}

struct Point_S
{
    double lon;
    double lat;
    double alt;
    int64_t time; // file time
    double speed;
    double gx, gy, gz;
};

struct LegacyTrack_S
{
    std::string file; // FieldTrackFile and the name of the track's own database
    int user = 0;     // index into the users
    const wchar_t* racingType = L"Sprint";
    int deviceModel = 1;
    int biasMinutes = -60; // UTC = local + bias
    std::map<std::wstring, std::wstring> fields;
    std::vector<Point_S> points;
};

// n points one second apart heading north-east from a place of the track's own, starting with
// 250 ms past the second.
inline std::vector<Point_S> pointsFor(int track, int n)
{
    std::vector<Point_S> out;
    const int64_t start = 1600000000 + track * 3600;
    for (int i = 0; i < n; ++i)
        out.push_back({8.0 + track * 0.01 + i * 1e-4, 47.0 + i * 6e-5, 400.0 + i, fileTime(start + i, 250),
                       40.0 + i, 0.1 * i, -0.2, 1.0});
    return out;
}

// Writes the workspace's sport database: the users (by name, the first one active) and tracks.
// Reference gates (lat1, lon1, lat2, lon2) become lap points of kind 6.
inline void writeLegacyWorkspace(const std::string& workspace, const std::vector<std::wstring>& users,
                                 const std::vector<LegacyTrack_S>& tracks,
                                 const std::vector<std::vector<double>>& referenceGates = {})
{
    namespace fs = std::filesystem;
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    mgr->close();
    mgr->initLib(CString(plat::utf8ToWide(testenv::makeTempDir("program"))));
    fs::create_directories(workspace);
    ASSERT_EQ(mgr->open(CString(plat::utf8ToWide(workspace))), 0);
    std::vector<CSportUser*> made;
    for (size_t i = 0; i < users.size(); ++i)
        made.push_back(mgr->createUser(CString(users[i]), i == 0));
    hxlDoc_C* index = getHxlLib().getDoc();
    ASSERT_TRUE(index);
    const fs::path db = fs::path(workspace) / "db.v5";
    for (const LegacyTrack_S& t : tracks)
    {
        if (!t.points.empty())
        {
            fs::create_directories(db / t.file);
            zqUserProject_C project;
            hxlDoc_C* doc = project.create(plat::utf8ToWide((db / t.file).string() + "/").c_str(), 0);
            ASSERT_TRUE(doc);
            hxlType_C* type = hxlType_C::Create(doc, L"Route", L"", nullptr, nullptr, 11, true);
            hxlLine_C* line = hxlCreateLine(doc, plat::utf8ToWide(t.file).c_str(), type, nullptr, nullptr);
            for (const Point_S& p : t.points)
            {
                const uint64_t ft = static_cast<uint64_t>(p.time);
                ASSERT_TRUE(hxlInsertWayPointWithGps(
                    doc, line, zqIntPoint_C(0, 0), zqGeoPoint_C(p.lon, p.lat, p.alt), nullptr, nullptr, false,
                    0, 0, hxlWayPointValues_S{}, static_cast<uint32_t>(ft >> 32), static_cast<uint32_t>(ft),
                    p.speed, p.gx, p.gy, p.gz));
            }
            ASSERT_TRUE(doc->getDb()->flush());
        }
        hxlLine_C* stored =
            hxlCreateLine(index, plat::utf8ToWide(t.file).c_str(), getTrackType(), nullptr, nullptr);
        std::map<std::wstring, std::wstring> fields = t.fields;
        fields[L"FieldUserID"] = std::to_wstring(made[static_cast<size_t>(t.user)]->getPOIId());
        fields[L"FieldTrackFile"] = plat::utf8ToWide(t.file);
        fields[L"DBVersion"] = L"0.108";
        fields[L"RacingType"] = t.racingType;
        fields[L"DeviceModel"] = std::to_wstring(t.deviceModel);
        fields[L"FieldTimeZone"] = std::to_wstring(t.biasMinutes);
        if (!t.points.empty())
        {
            const uint64_t start = static_cast<uint64_t>(t.points.front().time);
            const uint64_t end = static_cast<uint64_t>(t.points.back().time);
            fields[L"FieldStartTime"] = std::to_wstring(static_cast<int32_t>(start >> 32)) + L" " +
                                        std::to_wstring(static_cast<int32_t>(static_cast<uint32_t>(start)));
            fields[L"FieldEndTime"] = std::to_wstring(static_cast<int32_t>(end >> 32)) + L" " +
                                      std::to_wstring(static_cast<int32_t>(static_cast<uint32_t>(end)));
        }
        for (const auto& [name, text] : fields)
            ASSERT_TRUE(hxlCreateValue(index, text.c_str(), stored, getTrackField(CString(name))));
    }
    for (const std::vector<double>& g : referenceGates)
        ASSERT_TRUE(mgr->addLapPoint(CSportLapPoint::LAP_REFERENCE, L"ref", g[0], g[1], g[2], g[3]));
    ASSERT_TRUE(index->getDb()->flush());
    const fs::path working = plat::wideToUtf8(getHxlLib().getWorkingFolder().str());
    fs::copy_file(working / "obuser.poi", db / "SportProjIndex" / "obuser.poi",
                  fs::copy_options::overwrite_existing);
    mgr->close();
}
} // namespace legacytest
