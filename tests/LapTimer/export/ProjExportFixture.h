#pragma once
// A real project file for the project writers: two timed lines and one without a time range
// (three way points each, GPS records on all of them), two styled points of interest (one named with & < and ]]>, a
// time, a description value and a photo; the other a via point of the first line), the metadata
// clock fixed, and goldens in golden/project.

#include "LapTimer/project/ProjectFixture.h"

#include "ExportTime.h"
#include "hxlFileTime.h"
#include "hxlPOI.h"
#include "hxlStyle.h"
#include "hxlTag.h"
#include "hxlValue.h"
#include "hxlValueDef.h"
#include "hxlViaPoint.h"

#include "support/CommaDecimalLocale.h"
#include "support/Files.h"
#include "support/TestEnv.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace exporttest
{
constexpr int64_t kLineA = 1704164645; // 2024-01-02 03:04:05 UTC
constexpr int64_t kLineB = 1704160000; // 2024-01-02 01:46:40 UTC

class ProjExportTest : public projtest::ProjectTest
{
protected:
    void SetUp() override
    {
        projtest::ProjectTest::SetUp();
        out = testenv::makeTempDir("projout");
        setExportClock([]() -> int64_t { return 1717243200; }); // 2024-06-01 12:00:00 UTC
        poiType = hxlType_C::Create(doc.get(), L"Place", L"", nullptr, nullptr, 9, true);
        descField = hxlValueDef_C::Create(doc.get(), L"Description", poiType, 1, nullptr, true);

        lineA = hxlCreateLine(doc.get(), L"Run & <fast> ]]> end", type, nullptr, nullptr);
        a1 = gpsPoint(lineA, 121.25, 25.5, 100, kLineA, 0, 36, 72.6);
        a2 = gpsPoint(lineA, 121.2501, 25.05, -5000, kLineA + 1, 250, 0, 0.9);
        a3 = gpsPoint(lineA, 121.2502, 25.9999999, 0, kLineA + 2, 0, 10, 0);
        lineB = hxlCreateLine(doc.get(), L"Warm-up", type, nullptr, nullptr);
        b1 = gpsPoint(lineB, -0.5, -33.5, -3000, kLineB, 0, 5, 0);
        b2 = gpsPoint(lineB, -0.4, -33.4, -2999.5, kLineB + 1, 0, 5, 0);
        b3 = gpsPoint(lineB, 0, 0, 12, kLineB + 2, 0, 5, 0);
        lineC = hxlCreateLine(doc.get(), L"Untimed", type, nullptr, nullptr);
        // Recorded before the others, but without a time range it sorts last.
        c1 = gpsPoint(lineC, 8.0, 47.0, 400, kLineB - 3600, 0, 0, 0);
        c2 = gpsPoint(lineC, 8.001, 47.001, 401, kLineB - 3599, 0, 0, 0);
        c3 = gpsPoint(lineC, 8.002, 47.002, 402, kLineB - 3598, 0, 0, 0);
        setLineTime(lineA, kLineA);
        setLineTime(lineB, kLineB);

        hxlStyle_C* sa = hxlGetOwnStyle(doc.get(), lineA);
        sa->m_nFColor = 0x00ff0000;
        sa->setSize(0, 0, false);
        sa->save();
        hxlStyle_C* sb = hxlGetOwnStyle(doc.get(), lineB);
        sb->m_nFColor = 0;
        sb->setSize(3, 0, false);
        sb->save();

        pit = hxlCreatePOI(doc.get(), L"Pit & <lane> ]]>", poiType, zqIntPoint_C(0, 0),
                           zqGeoPoint_C(121.26, 25.51, 30), nullptr, false);
        hxlFileTime_S t{};
        t.setUnixTime(kLineA + 60, 0);
        pit->setTime(t.high, t.low);
        hxlCreateValue(doc.get(), L"Box 3 & <b>", pit, descField);
        hxlStyle_C* sp = hxlGetOwnStyle(doc.get(), pit);
        sp->setIconName(L"flag.png");
        sp->m_nFColor = 0xff0000ff;
        sp->save();
        photo = db->createTagOrFile(HXL_FILED, L"/photos/pit.jpg", L"The <pit>", 5, L"");
        db->createLink(HXL_FTAG, photo, pit);

        start = hxlCreatePOI(doc.get(), L"Start", poiType, zqIntPoint_C(0, 0), zqGeoPoint_C(121.2501, 25.05, -5000),
                             nullptr, false);
        hxlGetOwnStyle(doc.get(), start)->setIconName(L"start.png");
        hxlCreateValue(doc.get(), L"Grid", start, descField);
        // A via point naming both the point of interest and the way point it stands at (the insert
        // operation keeps only one of the two).
        db->createViaPoint(HXL_VP, L"Start", nullptr, lineA, start, a2, nullptr, 0);
    }
    void TearDown() override { setExportClock(nullptr); }

    hxlWayPoint_C* gpsPoint(hxlLine_C* line, double lon, double lat, double alt, int64_t time, uint32_t ms,
                            double speed, double heartRate)
    {
        hxlWayPointValues_S values;
        values.heartRate = heartRate;
        hxlFileTime_S t{0, 0};
        if (time)
            t.setUnixTime(time, ms);
        return hxlInsertWayPointWithGps(doc.get(), line, zqIntPoint_C(0, 0), zqGeoPoint_C(lon, lat, alt), nullptr,
                                        nullptr, false, 0, 0, values, t.high, t.low, speed, 0.1, -0.2, 1.0);
    }
    static void setLineTime(hxlLine_C* line, int64_t time)
    {
        hxlFileTime_S t{};
        t.setUnixTime(time, 0);
        line->setTimeRange(t.high, t.low);
    }
    // The lines in the order given.
    static void fill(utList_C& list, std::initializer_list<void*> items)
    {
        for (void* item : items)
            list.pushBack(item);
    }
    std::string file(const std::string& name) const { return out + "/" + name; }
    std::wstring wfile(const std::string& name) const { return plat::utf8ToWide(file(name)); }

    // Compares with golden/project/<name>; LAPMIRA_WRITE_GOLDENS=1 writes it instead.
    static void expectGolden(const std::string& actual, const std::string& name)
    {
        const std::string path = std::string(LAPMIRA_SOURCE_DIR) + "/tests/LapTimer/export/golden/project/" + name;
        if (std::getenv("LAPMIRA_WRITE_GOLDENS"))
        {
            std::ofstream(path, std::ios::binary) << actual;
            return;
        }
        EXPECT_EQ(actual, testenv::readAll(path)) << name;
    }

    std::string out;
    hxlType_C* poiType = nullptr;
    hxlValueDef_C* descField = nullptr;
    hxlLine_C* lineA = nullptr;
    hxlLine_C* lineB = nullptr;
    hxlLine_C* lineC = nullptr;
    hxlWayPoint_C *a1 = nullptr, *a2 = nullptr, *a3 = nullptr;
    hxlWayPoint_C *b1 = nullptr, *b2 = nullptr, *b3 = nullptr;
    hxlWayPoint_C *c1 = nullptr, *c2 = nullptr, *c3 = nullptr;
    hxlPOI_C* pit = nullptr;
    hxlPOI_C* start = nullptr;
    hxlTag_C* photo = nullptr;
};
// The same fixture run twice: in the C locale and in a comma-decimal one (instantiate with
// LAPMIRA_INSTANTIATE_LOCALES); the comma run is skipped, with the reason, when no such locale
// can be had.
class ProjExportLocaleTest : public ProjExportTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        std::string why;
        if (GetParam() && !testenv::useCommaDecimalLocale(why))
            GTEST_SKIP() << "comma-decimal variant skipped: " << why;
        ProjExportTest::SetUp();
    }
    void TearDown() override
    {
        testenv::useCLocale();
        ProjExportTest::TearDown();
    }
};
} // namespace exporttest
