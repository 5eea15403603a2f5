// Downloaded tracks, points and marks made into objects of a real project in a temp folder.
#include "DownloadHelpers.h"

#include "Platform/Utf.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlLib.h"
#include "hxlLine.h"
#include "hxlObject.h"
#include "hxlPOI.h"
#include "hxlProp.h"
#include "hxlStyle.h"
#include "hxlType.h"
#include "hxlViaPoint.h"
#include "hxlWayPoint.h"
#include "support/TestEnv.h"
#include "utList.h"
#include "zqGeoBox.h"
#include "zqGeoPoint.h"
#include "zqString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>
#include <sys/stat.h>

namespace
{
class DownloadHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hxlLib_C& lib = getHxlLib();
        lib.init(CString(plat::utf8ToWide(testenv::makeTempDir("program"))));
        lib.setProjectsFolder(CString(plat::utf8ToWide(testenv::makeTempDir("projects") + "/")));
        int error = 0;
        m_doc = lib.createProject(L"Logs", &error);
        ASSERT_TRUE(m_doc) << error;
        m_type = lib.findOrCreateType(hxlLib_C::kindLine, L"Track");
        ASSERT_TRUE(m_type);
    }
    void TearDown() override { getHxlLib().CloseActiveProject(false); }

    hxlDoc_C* m_doc = nullptr;
    hxlType_C* m_type = nullptr;
};

bool timeProps(hxlObject_C* object, int32_t& t1, int32_t& t2)
{
    hxlProp_C* p1 = object->getDb()->findPropertyByScan(HXL_PROPINT, object, L"t1");
    hxlProp_C* p2 = object->getDb()->findPropertyByScan(HXL_PROPINT, object, L"t2");
    if (!p1 || !p2)
        return false;
    t1 = p1->m_nIntValue;
    t2 = p2->m_nIntValue;
    return true;
}
} // namespace

TEST_F(DownloadHelpersTest, TracksTakeThePaletteInTurnAndTheirStartTime)
{
    const int expected[11][3] = {{85, 0, 255},    {255, 0, 127},  {85, 85, 0},    {170, 85, 255},
                                 {0, 170, 127},   {170, 170, 0},  {85, 255, 255}, {255, 255, 127},
                                 {85, 0, 0},      {0, 85, 127},   {85, 0, 255}};
    int counter = 0;
    for (int i = 0; i < 11; ++i)
    {
        const LogTimePair_S time{0x01DA0000u + static_cast<uint32_t>(i), 0x80000000u};
        hxlLine_C* line = addLogTrackToProject(m_doc, m_type, L"Track", time, &counter);
        ASSERT_TRUE(line) << i;
        EXPECT_EQ(counter, i + 1);
        hxlStyle_C* style = line->getStyle();
        ASSERT_TRUE(style);
        int r, g, b, a;
        style->getFillColor(&r, &g, &b, &a);
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{expected[i][0], expected[i][1], expected[i][2]}))
            << i;
        EXPECT_EQ(style->m_nWidth, 5);
        uint32_t t1 = 0, t2 = 0;
        ASSERT_TRUE(line->getTimeRange(&t1, &t2));
        EXPECT_EQ(t1, time.high);
        EXPECT_EQ(t2, time.low);
    }
    EXPECT_EQ(addLogTrackToProject(m_doc, nullptr, L"Track", {}, &counter), nullptr);
    EXPECT_EQ(addLogTrackToProject(m_doc, m_type, nullptr, {}, &counter), nullptr);
    EXPECT_EQ(counter, 11);
}

TEST_F(DownloadHelpersTest, PointsCarryTheirGpsRecordWithGScaled)
{
    int counter = 0;
    hxlLine_C* line = addLogTrackToProject(m_doc, m_type, L"T", {}, &counter);
    ASSERT_TRUE(line);
    const LogTimePair_S time{0x01DA1234u, 0x55667788u};
    hxlWayPoint_C* p =
        addLogPointToProject(m_doc, line, zqGeoPoint_C(7.5, 45.25, 312.0), time, 88.5, 1, 2, 3, 4, 6, -128, 256, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(line->getFirstWayPoint(), p);
    EXPECT_DOUBLE_EQ(p->getLongitude(), 7.5);
    EXPECT_DOUBLE_EQ(p->getLatitude(), 45.25);
    EXPECT_DOUBLE_EQ(p->getAltitude(), 312.0);
    EXPECT_EQ((std::vector<double>{p->m_dTemperature, p->m_dMBar, p->m_dBPM, p->m_dRPM, p->m_dMBarAlti, p->m_dRPMSpeed}),
              (std::vector<double>{1, 2, 3, 4, 0, 0}));
    uint32_t high = 0, low = 0;
    double speed = 0;
    ASSERT_TRUE(p->getGpsLog(&high, &low, &speed));
    EXPECT_EQ(high, time.high);
    EXPECT_EQ(low, time.low);
    EXPECT_DOUBLE_EQ(speed, 88.5);
    double gx = 0, gy = 0, gz = 1;
    EXPECT_TRUE(p->getGSensor(&gx, &gy, &gz));
    EXPECT_DOUBLE_EQ(gx, -0.5);
    EXPECT_DOUBLE_EQ(gy, 1.0);
    EXPECT_DOUBLE_EQ(gz, 0.0);
    EXPECT_EQ(addLogPointToProject(m_doc, nullptr, zqGeoPoint_C(7, 45), time, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
}

TEST_F(DownloadHelpersTest, MarksArePlaceMarksLinkedToTheirWayPoint)
{
    int counter = 0;
    hxlLine_C* line = addLogTrackToProject(m_doc, m_type, L"T", {}, &counter);
    hxlWayPoint_C* p = addLogPointToProject(m_doc, line, zqGeoPoint_C(7, 45), {}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(p);
    const LogTimePair_S time{11, 22};
    hxlPOI_C* mark = addLogMarkToProject(m_doc, L"Lat:45.000000, Lon:7.000000, Ele:0.000000", p,
                                         zqGeoPoint_C(7, 45, 0), &time);
    ASSERT_TRUE(mark);
    EXPECT_STREQ(mark->getType()->m_pName, L"Place Mark");
    ASSERT_TRUE(hxlFindStyle(mark));
    EXPECT_STREQ(hxlFindStyle(mark)->m_pIconName, L"push_to_log.png");
    int32_t t1 = 0, t2 = 0;
    ASSERT_TRUE(timeProps(mark, t1, t2));
    EXPECT_EQ(t1, 11);
    EXPECT_EQ(t2, 22);
    utList_C via;
    EXPECT_EQ(mark->listReferringViaPoints(via), 1);

    // Without a time and without a way point: no time values, no via point.
    hxlPOI_C* bare = addLogMarkToProject(m_doc, L"M", nullptr, zqGeoPoint_C(7, 45, 0), nullptr);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(timeProps(bare, t1, t2));
    utList_C none;
    EXPECT_EQ(bare->listReferringViaPoints(none), 0);
    EXPECT_EQ(addLogMarkToProject(m_doc, nullptr, nullptr, zqGeoPoint_C(7, 45), nullptr), nullptr);
}

// What a failed download had made goes again: every listed track with its points and the marks
// on it; a mark of no track stays until its own list is cleared.
TEST_F(DownloadHelpersTest, ListsOfCreatedTracksAndMarksAreDeletedWhole)
{
    hxlDb_C* db = m_doc->getDb();
    auto live = [db](int code) {
        int n = 0;
        for (hxlObject_C* r = db->firstRecord(code); r; r = db->nextRecord(r))
            ++n;
        return n;
    };
    const int tables[] = {HXL_LINE, HXL_WP, HXL_GPSLOG, HXL_VP, HXL_POI, HXL_VSTYLE, HXL_VSTAG, HXL_PROPINT};
    std::vector<int> before;
    for (int code : tables)
        before.push_back(live(code));

    int counter = 0;
    utList_C lines;
    for (int t = 0; t < 2; ++t)
    {
        const LogTimePair_S time{0x01DA0000u, static_cast<uint32_t>(t)};
        hxlLine_C* line = addLogTrackToProject(m_doc, m_type, L"Track", time, &counter);
        ASSERT_TRUE(line);
        lines.pushBack(line);
        for (int i = 0; i < 5; ++i)
        {
            hxlWayPoint_C* p = addLogPointToProject(m_doc, line, zqGeoPoint_C(7 + i * 1e-4, 45), time, 50, 0,
                                                    0, 0, 0, 0, 0, 0, 0);
            ASSERT_TRUE(p);
            if (i == 2)
            {
                ASSERT_TRUE(addLogMarkToProject(m_doc, L"mark", p, zqGeoPoint_C(7, 45), &time));
            }
        }
    }
    hxlPOI_C* loose = addLogMarkToProject(m_doc, L"loose", nullptr, zqGeoPoint_C(7, 45), nullptr);
    ASSERT_TRUE(loose);
    lines.pushBack(lines.headPosition()->item); // listed twice: deleted once

    deleteLinesOfList(lines);
    EXPECT_EQ(lines.count(), 0);
    EXPECT_EQ(live(HXL_LINE), before[0]);
    EXPECT_EQ(live(HXL_WP), before[1]);
    EXPECT_EQ(live(HXL_GPSLOG), before[2]);
    EXPECT_EQ(live(HXL_VP), before[3]);
    EXPECT_EQ(live(HXL_POI), before[4] + 1); // the loose mark
    EXPECT_FALSE(loose->isDeleted());

    utList_C pois;
    pois.pushBack(loose);
    deletePoisOfList(pois);
    EXPECT_EQ(pois.count(), 0);
    std::vector<int> after;
    for (int code : tables)
        after.push_back(live(code));
    EXPECT_EQ(after, before); // styles, style links and time values went with their objects

    // The project reopened from its file holds none of it either.
    const std::wstring path = db->getPath();
    ASSERT_TRUE(db->flush());
    zqString_C messages;
    hxlDoc_C reopened(&messages);
    ASSERT_TRUE(reopened.openDb(path.c_str()));
    utList_C all;
    EXPECT_EQ(reopened.listLines(all, nullptr, true), 0);
    EXPECT_EQ(reopened.listPOIs(all, nullptr, zqGeoBox_C()), before[4]);
}
