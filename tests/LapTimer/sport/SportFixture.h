#pragma once
// A sport index project opened through the project library on a fresh projects folder, with
// helpers that make stored track lines in it and track databases of GPS points beside it.

#include "SportFieldCache.h"
#include "SportTrack.h"

#include "Platform/Utf.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFileTime.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlType.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "hxlWayPoint.h"
#include "support/TestEnv.h"
#include "utList.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqUserProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sporttest
{
// One GPS point of a track database line.
struct Pt
{
    double lon;
    double lat;
    double alt;
    int64_t time; // 100 ns since 1601
    double speed;
};

inline int64_t fileTime(int64_t unixSeconds)
{
    hxlFileTime_S ft{};
    ft.setUnixTime(unixSeconds, 0);
    return static_cast<int64_t>(ft.value());
}

struct SportTest : ::testing::Test
{
    void SetUp() override
    {
        m_projects = testenv::makeTempDir("db.v5");
        getHxlLib().init(CString(plat::utf8ToWide(testenv::makeTempDir("program"))));
        getHxlLib().setProjectsFolder(CString(plat::utf8ToWide(m_projects + "/")));
        int err = 0;
        m_index = getHxlLib().createProject(L"SportProjIndex", &err);
        ASSERT_TRUE(m_index) << err;
        ASSERT_TRUE(getTrackType());
    }
    void TearDown() override { getHxlLib().CloseActiveProject(true); }

    // A stored "TypeTrack" line of the sport index.
    hxlLine_C* storedLine(const wchar_t* name)
    {
        return hxlCreateLine(m_index, name, getTrackType(), nullptr, nullptr);
    }

    // The text of a field as it is in the store, read past every cache.
    std::wstring stored(hxlLine_C* line, const wchar_t* field)
    {
        utList_C fields;
        getTrackType()->listFields(fields, false);
        for (utListNode_S* pos = fields.headPosition(); pos;)
        {
            auto* def = static_cast<hxlValueDef_C*>(fields.getNext(pos));
            if (std::wstring(def->getName()) == field)
            {
                const hxlValue_C* value = def->findValueOfLine(line);
                return value && value->getText() ? value->getText() : L"<none>";
            }
        }
        return L"<none>";
    }

    // A track database folder in the projects folder holding one line of the points; it is
    // closed again, so the track opens it as it would a stored one.
    void makeTrackDb(const std::string& name, const std::vector<Pt>& points)
    {
        const std::string folder = m_projects + "/" + name + "/";
        std::filesystem::create_directories(folder);
        zqUserProject_C project;
        hxlDoc_C* doc = project.create(plat::utf8ToWide(folder).c_str(), 0);
        ASSERT_TRUE(doc);
        hxlType_C* type = hxlType_C::Create(doc, L"Route", L"", nullptr, nullptr, 11, true);
        hxlLine_C* line = hxlCreateLine(doc, plat::utf8ToWide(name).c_str(), type, nullptr, nullptr);
        ASSERT_TRUE(line);
        for (const Pt& p : points)
        {
            const uint64_t t = static_cast<uint64_t>(p.time);
            ASSERT_TRUE(hxlInsertWayPointWithGps(doc, line, zqIntPoint_C(0, 0),
                                                 zqGeoPoint_C(p.lon, p.lat, p.alt), nullptr, nullptr, false,
                                                 0, 0, hxlWayPointValues_S{}, static_cast<uint32_t>(t >> 32),
                                                 static_cast<uint32_t>(t), p.speed, 0, 0, 0));
        }
        line->setTimeRange(static_cast<uint32_t>(static_cast<uint64_t>(points.front().time) >> 32),
                           static_cast<uint32_t>(points.front().time));
        ASSERT_TRUE(doc->getDb()->flush());
    }

    // n points heading north-east, one a second, climbing and falling.
    static std::vector<Pt> samplePoints(int n, int64_t startUnix = 1700000000)
    {
        std::vector<Pt> out;
        for (int i = 0; i < n; ++i)
            out.push_back({8.0 + i * 1e-4, 47.0 + i * 5e-5, 400.0 + 20.0 * std::sin(i * 0.05),
                           fileTime(startUnix + i), 30.0 + i % 7});
        return out;
    }

    // A track on a new stored line whose database holds the points.
    CSportTrack* makeTrack(const std::string& name, const std::vector<Pt>& points)
    {
        makeTrackDb(name, points);
        hxlLine_C* line = storedLine(plat::utf8ToWide(name).c_str());
        m_tracks.push_back(std::make_unique<CSportTrack>(line, nullptr));
        CSportTrack* track = m_tracks.back().get();
        track->setFieldText(L"FieldTrackFile", CString(plat::utf8ToWide(name)));
        return track;
    }

    std::string m_projects;
    hxlDoc_C* m_index = nullptr;
    std::vector<std::unique_ptr<CSportTrack>> m_tracks;
};

// A copy of a project folder (a track database or the index's working folder), opened on its
// own: what a later run would read from the files as they are now. Flush the store first.
inline std::unique_ptr<zqUserProject_C> openedCopy(const std::string& folder)
{
    const std::string copy = testenv::makeTempDir("copy");
    std::filesystem::copy(folder, copy, std::filesystem::copy_options::recursive);
    auto project = std::make_unique<zqUserProject_C>();
    if (!project->open(plat::utf8ToWide(copy + "/").c_str()))
        ADD_FAILURE() << "cannot open a copy of " << folder;
    return project;
}

inline std::string indexFolder()
{
    return plat::wideToUtf8(getHxlLib().getWorkingFolder().str());
}

// Track database names must differ across the whole test program: opened databases stay open.
inline std::string uniqueName(const char* base)
{
    static int n = 0;
    return std::string(base) + "_" + std::to_string(++n);
}
} // namespace sporttest
