#pragma once
// An old track package (".lqz") as another installation hands it over: one track database
// folder per track, each holding one line of timed GPS points, and "user.txt" naming the owner
// of each (entry names with backslashes, as the format has them). Built with the project
// store's own file format in a folder of the test's, never inside the running program's project.

#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFileTime.h"
#include "hxlLine.h"
#include "hxlPOI.h"
#include "hxlType.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqUserProject.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/RawZip.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testenv
{
struct PackagePoint
{
    double lat;
    double lon;
    double alt;
    int64_t unixTime;
    double speedKmh;
};

struct PackageTrack
{
    std::string folder; // the track database's folder name in the package
    std::vector<PackagePoint> points;
    std::string startMark; // a place mark at the first point, named so; none when empty
};

inline void writeTrackPackage(const std::string& zipPath, const std::vector<PackageTrack>& tracks,
                              const std::string& owner, const std::string& device)
{
    namespace fs = std::filesystem;
    const std::string root = makeTempDir("lqzsrc");
    std::map<std::string, std::string> entries;
    std::wstring users;
    for (const PackageTrack& track : tracks)
    {
        const std::string folder = root + "/" + track.folder + "/";
        fs::create_directories(folder);
        {
            zqUserProject_C project;
            hxlDoc_C* doc = project.create(plat::utf8ToWide(folder).c_str(), 0);
            ASSERT_TRUE(doc);
            hxlType_C* type = hxlType_C::Create(doc, L"Route", L"", nullptr, nullptr, 11, true);
            hxlLine_C* line = hxlCreateLine(doc, plat::utf8ToWide(track.folder).c_str(), type, nullptr, nullptr);
            ASSERT_TRUE(line);
            uint64_t first = 0;
            hxlWayPoint_C* firstPoint = nullptr;
            for (const PackagePoint& p : track.points)
            {
                hxlFileTime_S ft{};
                ft.setUnixTime(p.unixTime, 0);
                const uint64_t t = ft.value();
                if (!first)
                    first = t;
                hxlWayPoint_C* point = hxlInsertWayPointWithGps(
                    doc, line, zqIntPoint_C(0, 0), zqGeoPoint_C(p.lon, p.lat, p.alt), nullptr, nullptr, false, 0, 0,
                    hxlWayPointValues_S{}, static_cast<uint32_t>(t >> 32), static_cast<uint32_t>(t), p.speedKmh, 0,
                    0, 0);
                ASSERT_TRUE(point);
                if (!firstPoint)
                    firstPoint = point;
            }
            if (!track.startMark.empty() && firstPoint)
            {
                const PackagePoint& p = track.points.front();
                hxlType_C* placeType = hxlType_C::Create(doc, L"Place", L"", nullptr, nullptr, 9, true);
                const std::wstring name = plat::utf8ToWide(track.startMark);
                hxlPOI_C* mark = hxlCreatePOI(doc, name.c_str(), placeType, zqIntPoint_C(0, 0),
                                              zqGeoPoint_C(p.lon, p.lat, p.alt), nullptr, false);
                ASSERT_TRUE(mark);
                ASSERT_TRUE(hxlInsertViaPoint(doc, line, name.c_str(), mark, firstPoint, nullptr, 0));
            }
            line->setTimeRange(static_cast<uint32_t>(first >> 32), static_cast<uint32_t>(first));
            ASSERT_TRUE(doc->getDb()->flush());
        }
        for (const auto& e : fs::recursive_directory_iterator(folder))
        {
            if (!e.is_regular_file())
                continue;
            std::string name = track.folder + "/" + fs::relative(e.path(), folder).generic_string();
            for (char& c : name)
                if (c == '/')
                    c = '\\';
            entries[name] = readAll(e.path().string());
        }
        users += plat::utf8ToWide(track.folder + "\r\n" + owner + "\r\n" + device + "\r\n");
    }
    entries["user.txt"] = std::string("\xFF\xFE", 2) + plat::wideToUtf16le(users);
    writeRawZip(zipPath, entries);
}
} // namespace testenv
