#pragma once
// A project document on a fresh file in a temp folder, with helpers to build lines of way
// points through the object operations and to check a line's chunks against a walk of its chain.

#include "hxlBounds.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLine.h"
#include "hxlType.h"
#include "hxlWayPoint.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"
#include "utList.h"
#include "zqGeoBox.h"
#include "zqGeoMath.h"
#include "zqGeoPoint.h"
#include "zqIntPoint.h"
#include "zqString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace projtest
{
inline std::vector<hxlWayPoint_C*> chain(const hxlLine_C* line)
{
    std::vector<hxlWayPoint_C*> out;
    for (hxlWayPoint_C* p = line->getFirstWayPoint(); p && out.size() < 1000000; p = p->nextPoint())
        out.push_back(p);
    return out;
}

inline std::vector<std::pair<double, double>> positions(const hxlLine_C* line)
{
    std::vector<std::pair<double, double>> out;
    for (hxlWayPoint_C* p : chain(line))
        out.emplace_back(p->m_dLongitude, p->m_dLatitude);
    return out;
}

inline double bruteLength(const std::vector<hxlWayPoint_C*>& points, size_t upTo)
{
    double km = 0;
    for (size_t i = 1; i <= upTo && i < points.size(); ++i)
        km += geoPointDistanceKm(zqGeoPoint_C(points[i - 1]->m_dLongitude, points[i - 1]->m_dLatitude),
                                 zqGeoPoint_C(points[i]->m_dLongitude, points[i]->m_dLatitude));
    return km;
}

// The chunks as 1-based (first, last) point numbers along the chain, after checking that they
// cover the chain in order, share their boundary points, count and measure their points right,
// and that every point names its chunk (a shared point the later one).
inline std::vector<std::pair<int, int>> checkedChunks(const hxlLine_C* line)
{
    std::vector<std::pair<int, int>> out;
    const std::vector<hxlWayPoint_C*> points = chain(line);
    auto indexOf = [&](const hxlWayPoint_C* p) {
        return static_cast<int>(std::find(points.begin(), points.end(), p) - points.begin());
    };
    const hxlBounds_C* node = line->getBoundsNode();
    EXPECT_TRUE(node);
    if (!node)
        return out;
    int expectedFirst = 0;
    int children = 0;
    for (const hxlBounds_C* c = node->m_pFirstChild; c; c = c->m_pNext, ++children)
    {
        const int first = indexOf(c->m_pFirstPoint);
        const int last = indexOf(c->m_pLastPoint);
        EXPECT_EQ(first, expectedFirst);
        EXPECT_LE(first, last);
        EXPECT_EQ(c->m_nPointCount, last - first + 1);
        EXPECT_LE(c->m_nPointCount, 512);
        double km = 0;
        for (int i = first + 1; i <= last; ++i)
            km += geoPointDistanceKm(zqGeoPoint_C(points[i - 1]->m_dLongitude, points[i - 1]->m_dLatitude),
                                     zqGeoPoint_C(points[i]->m_dLongitude, points[i]->m_dLatitude));
        EXPECT_NEAR(c->getLength(), km, 1e-9);
        for (int i = first + (c == node->m_pFirstChild ? 0 : 1); i <= last; ++i)
        {
            const bool sharedWithNext = i == last && c->m_pNext;
            if (!sharedWithNext)
            {
                EXPECT_EQ(points[i]->m_pChunk, c) << "point " << i + 1;
            }
        }
        out.emplace_back(first + 1, last + 1);
        expectedFirst = last;
    }
    EXPECT_EQ(node->m_nChildCount, children);
    if (!points.empty())
    {
        EXPECT_EQ(expectedFirst, static_cast<int>(points.size()) - 1);
    }
    return out;
}

struct ProjectTest : ::testing::Test
{
    void SetUp() override
    {
        path = testenv::makeTempDir("proj") + "/obuser.poi";
        open();
    }
    void open()
    {
        doc = std::make_unique<hxlDoc_C>(&log);
        ASSERT_TRUE(doc->openDb(plat::utf8ToWide(path).c_str()));
        db = doc->getDb();
        utList_C types;
        if (hxlListTypes(doc.get(), types, nullptr) > 0)
            type = static_cast<hxlType_C*>(types.headPosition()->item);
        else
            type = hxlType_C::Create(doc.get(), L"Track", L"", nullptr, nullptr, 11, true);
        ASSERT_TRUE(type);
    }
    void reopen()
    {
        doc.reset();
        open();
    }
    hxlLine_C* lineById(uint32_t id) { return static_cast<hxlLine_C*>(db->getRecord(HXL_LINE, id)); }

    hxlWayPoint_C* add(hxlLine_C* line, double lon, double lat, hxlWayPoint_C* after = nullptr)
    {
        return hxlInsertWayPoint(doc.get(), line, zqIntPoint_C(static_cast<int32_t>(lon * 1e5), 0),
                                 zqGeoPoint_C(lon, lat, 0), nullptr, after, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    // n points along a gentle curve, each about 11 m from the last.
    hxlLine_C* curvedLine(int n, const wchar_t* name = L"track")
    {
        hxlLine_C* line = hxlCreateLine(doc.get(), name, type, nullptr, nullptr);
        for (int i = 0; i < n; ++i)
            add(line, 8.0 + i * 1e-4, 47.0 + 0.01 * std::sin(i * 0.01));
        return line;
    }

    std::string path;
    zqString_C log;
    std::unique_ptr<hxlDoc_C> doc;
    hxlDb_C* db = nullptr;
    hxlType_C* type = nullptr;
};
} // namespace projtest
