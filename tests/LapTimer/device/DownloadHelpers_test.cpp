// Downloaded tracks, points and marks made into objects of a real project in a temp folder.
#include "DownloadHelpers.h"

#include "LogPointList.h"
#include "ShellHelpers.h"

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
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"
#include "utList.h"
#include "zqGeoBox.h"
#include "zqGeoPoint.h"
#include "zqString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Gives each test a new project and a line type for tracks, in temporary folders, so records
// counted in one test cannot come from another.
class DownloadHelpersTest : public ::testing::Test
{
protected:
    // The order is fixed: the library needs its program folder and projects folder before a
    // project can be created, and the type is made only once the project exists.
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

// Reads the two time values stored as integer properties t1 and t2. If either is missing it
// returns false and leaves both outputs as they were.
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
    // The palette has ten colours, so the eleventh row repeats the first and shows the wrap.
    const int expected[11][3] = {{85, 0, 255},    {255, 0, 127},  {85, 85, 0},    {170, 85, 255},
                                 {0, 170, 127},   {170, 170, 0},  {85, 255, 255}, {255, 255, 127},
                                 {85, 0, 0},      {0, 85, 127},   {85, 0, 255}};
    int counter = 0;
    for (int i = 0; i < 11; ++i)
    {
        // The high half differs for each track, and the low half has its top bit set, so a detour
        // through a signed or wider type would have to preserve it.
        const LogTimePair_S time{0x01DA0000u + static_cast<uint32_t>(i), 0x80000000u};
        hxlLine_C* line = addLogTrackToProject(m_doc, m_type, L"Track", time, &counter);
        ASSERT_TRUE(line) << i;
        // The counter picks the colour and is advanced by the call itself, once for each track
        // made.
        EXPECT_EQ(counter, i + 1);
        hxlStyle_C* style = line->getStyle();
        ASSERT_TRUE(style);
        int r, g, b, a;
        style->getFillColor(&r, &g, &b, &a);
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{expected[i][0], expected[i][1], expected[i][2]}))
            << i;
        EXPECT_EQ(style->m_nWidth, 5);
        EXPECT_EQ(style->m_nHeight, 0);
        uint32_t t1 = 0, t2 = 0;
        ASSERT_TRUE(line->getTimeRange(&t1, &t2));
        EXPECT_EQ(t1, time.high);
        EXPECT_EQ(t2, time.low);
    }
    // Without a type or a name no track is made, and the counter stays at 11, so a failure does
    // not use up a colour.
    EXPECT_EQ(addLogTrackToProject(m_doc, nullptr, L"Track", {}, &counter), nullptr);
    EXPECT_EQ(addLogTrackToProject(m_doc, m_type, nullptr, {}, &counter), nullptr);
    EXPECT_EQ(counter, 11);

    // A fresh style has no second size to keep, so the look is checked on one that had both.
    hxlStyle_C* sized = hxlGetOwnStyle(m_doc, nullptr);
    ASSERT_TRUE(sized);
    sized->setSize(3, 9, true);
    // Index 13 wraps to 13 - 10 = 3, the fourth colour of the table.
    styleLogTrack(sized, 13);
    EXPECT_EQ(sized->m_nWidth, 5);
    EXPECT_EQ(sized->m_nHeight, 0);
    int r, g, b, a;
    sized->getFillColor(&r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{expected[3][0], expected[3][1], expected[3][2]}));
}

TEST_F(DownloadHelpersTest, PointsCarryTheirGpsRecordWithGScaled)
{
    int counter = 0;
    hxlLine_C* line = addLogTrackToProject(m_doc, m_type, L"T", {}, &counter);
    ASSERT_TRUE(line);
    const LogTimePair_S time{0x01DA1234u, 0x55667788u};
    // The last three arguments are raw acceleration readings, where 256 stands for 1 g: -128
    // becomes -0.5 and 256 becomes 1.0.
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
    // gz starts at 1 so that the expected 0 must have been written by the call.
    double gx = 0, gy = 0, gz = 1;
    EXPECT_TRUE(p->getGSensor(&gx, &gy, &gz));
    EXPECT_DOUBLE_EQ(gx, -0.5);
    EXPECT_DOUBLE_EQ(gy, 1.0);
    EXPECT_DOUBLE_EQ(gz, 0.0);
    // A point cannot exist without its line, so a null line gives a null point.
    EXPECT_EQ(addLogPointToProject(m_doc, nullptr, zqGeoPoint_C(7, 45), time, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
}

TEST_F(DownloadHelpersTest, MarksArePlaceMarksLinkedToTheirWayPoint)
{
    int counter = 0;
    hxlLine_C* line = addLogTrackToProject(m_doc, m_type, L"T", {}, &counter);
    hxlWayPoint_C* p = addLogPointToProject(m_doc, line, zqGeoPoint_C(7, 45), {}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(p);
    const LogTimePair_S time{11, 22};
    // Both halves are small numbers here because they are read back through signed integer
    // properties.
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
    // One via point ties the mark to its way point; this link is what the deletion of a track
    // later follows to find its marks.
    EXPECT_EQ(mark->listReferringViaPoints(via), 1);

    // Without a time and without a way point: no time values, no via point.
    hxlPOI_C* bare = addLogMarkToProject(m_doc, L"M", nullptr, zqGeoPoint_C(7, 45, 0), nullptr);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(timeProps(bare, t1, t2));
    utList_C none;
    EXPECT_EQ(bare->listReferringViaPoints(none), 0);
    // The name is the one thing a mark cannot do without; way point and time may both be null, as
    // above.
    EXPECT_EQ(addLogMarkToProject(m_doc, nullptr, nullptr, zqGeoPoint_C(7, 45), nullptr), nullptr);
}

// What a failed download had made goes again: every listed track with its points and the marks
// on it; a mark of no track stays until its own list is cleared.
TEST_F(DownloadHelpersTest, ListsOfCreatedTracksAndMarksAreDeletedWhole)
{
    hxlDb_C* db = m_doc->getDb();
    // Walks the table's records from first to next and counts them, so the test can compare totals
    // without knowing single records.
    auto live = [db](int code) {
        int n = 0;
        for (hxlObject_C* r = db->firstRecord(code); r; r = db->nextRecord(r))
            ++n;
        return n;
    };
    // The positions matter: the checks below use before[0] for lines up to before[4] for marks.
    const int tables[] = {HXL_LINE, HXL_WP, HXL_GPSLOG, HXL_VP, HXL_POI, HXL_VSTYLE, HXL_VSTAG, HXL_PROPINT};
    // Counted before anything is made, since a new project may already hold records of its own.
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
            // One mark on the third point of each track, so two marks hang on tracks and must
            // disappear with them.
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
    // The list is emptied along with the deletion, so it holds no pointers to deleted lines.
    EXPECT_EQ(lines.count(), 0);
    EXPECT_EQ(live(HXL_LINE), before[0]);
    EXPECT_EQ(live(HXL_WP), before[1]);
    EXPECT_EQ(live(HXL_GPSLOG), before[2]);
    EXPECT_EQ(live(HXL_VP), before[3]);
    EXPECT_EQ(live(HXL_POI), before[4] + 1); // the loose mark
    // The record count could be right with the wrong mark gone, so this one is checked itself.
    EXPECT_FALSE(loose->isDeleted());

    utList_C pois;
    pois.pushBack(loose);
    deletePoisOfList(pois);
    EXPECT_EQ(pois.count(), 0);
    std::vector<int> after;
    for (int code : tables)
        after.push_back(live(code));
    // Compares the eight tables in one step, which also covers the styles, links and properties
    // not checked above.
    EXPECT_EQ(after, before); // styles, style links and time values went with their objects

    // The project reopened from its file holds none of it either.
    const std::wstring path = db->getPath();
    // Changes have to reach the file before a second document can read them from it.
    ASSERT_TRUE(db->flush());
    zqString_C messages;
    hxlDoc_C reopened(&messages);
    ASSERT_TRUE(reopened.openDb(path.c_str()));
    utList_C all;
    EXPECT_EQ(reopened.listLines(all, nullptr, true), 0);
    EXPECT_EQ(reopened.listPOIs(all, nullptr, zqGeoBox_C()), before[4]);
}

namespace
{
// The list stores untyped objects, so the cast is valid only for a list known to hold lines.
// getNext returns the current item and moves the position on, which is why the loop has no step of
// its own.
std::vector<hxlLine_C*> linesOf(utList_C& list)
{
    std::vector<hxlLine_C*> out;
    for (utListNode_S* it = list.headPosition(); it;)
        out.push_back(static_cast<hxlLine_C*>(list.getNext(it)));
    return out;
}

int wayPointCount(hxlLine_C* line)
{
    int n = 0;
    // Follows the chain from the first way point until there is no next one.
    for (hxlWayPoint_C* p = line->getFirstWayPoint(); p; p = p->nextPoint())
        ++n;
    return n;
}

// A downloaded point: 2023-05-12 08:00:00 UTC plus `second`, on a short run northwards.
LogPoint_S logPoint(int second, int type = LogPoint_S::TYPE_POINT, bool flag = false, float speed = 50)
{
    LogPoint_S p;
    p.type = type;
    p.flag = flag ? 1 : 0;
    p.valid = 1;
    // The second drives both time and latitude, so a position in a result tells which point it
    // came from: second 5 lies at 45.0005.
    p.time = 1683878400 + second;
    p.lat = 45.0 + second * 1e-4;
    p.lon = 7.0;
    p.height = 250;
    p.speed = speed;
    return p;
}
} // namespace

// The scratch folder of an operation: always a new folder of our own, whatever names lie in the
// temporary folder already; none when the program has no private temporary folder.
TEST(MakeUniqueTempFolder, GivesANewPrivateFolderNeverAnExistingName)
{
    const std::string base = plat::wideToUtf8(tempWorkBaseFolder().str());
    ASSERT_FALSE(base.empty());
    // Two folders and a file occupy the obvious names. None of them may be returned, and neither
    // may TMP3, the next number in the row.
    std::filesystem::create_directories(base + "/TMP");
    std::filesystem::create_directories(base + "/TMP1");
    std::ofstream(base + "/TMP2") << "someone else's";
    std::set<std::string> made;
    for (int i = 0; i < 3; ++i)
    {
        const std::string folder = plat::wideToUtf8(makeUniqueTempFolder().str());
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(std::filesystem::path(folder).parent_path(), std::filesystem::path(base));
        // rfind with start position 0 tests for a prefix: it gives 0 only if the name begins with
        // TMP.
        EXPECT_EQ(std::filesystem::path(folder).filename().string().rfind("TMP", 0), 0u) << folder;
        for (const char* taken : {"TMP", "TMP1", "TMP2", "TMP3"})
            EXPECT_NE(folder, base + "/" + taken);
        // The word struct is needed because the function stat has the same name.
        struct stat st
        {
        };
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask keeps the permission bits alone; 0700 means that other users can neither read
        // nor enter the folder.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        EXPECT_TRUE(made.insert(folder).second) << "the same folder twice";
    }
    // Neither a shared runtime folder nor a cache folder that cannot be made: no folder at all.
    const std::string shared = testenv::makeTempDir("shared");
    ::chmod(shared.c_str(), 0777);
    // A regular file in the path makes it impossible to create the cache folder beneath it.
    std::ofstream(shared + "/file") << "x";
    const std::string cacheUnderAFile = shared + "/file/cache";
    // Both variables must be replaced together, otherwise the remaining one could still supply a
    // usable base folder.
    testenv::ScopedEnv runtime("XDG_RUNTIME_DIR", shared.c_str());
    testenv::ScopedEnv cache("XDG_CACHE_HOME", cacheUnderAFile.c_str());
    EXPECT_TRUE(makeUniqueTempFolder().IsEmpty());
}

TEST_F(DownloadHelpersTest, APointListBecomesTracksWayPointsAndMarks)
{
    // A line already in the project: the first downloaded track takes the next palette colour.
    int before = 0;
    ASSERT_TRUE(addLogTrackToProject(m_doc, m_type, L"Earlier", {}, &before));

    CLogPointList points(false);
    // The three flags after the point mean, in order: also set a mark, set only a mark, and start
    // a new track.
    points.add(logPoint(0), false, false, false);
    // Exactly 1000 is the highest speed still accepted; 1000.5 on the next line is already
    // refused. Both values are exact in a float.
    points.add(logPoint(1, LogPoint_S::TYPE_POINT, false, 1000.0f), false, false, false); // kept
    points.add(logPoint(2, LogPoint_S::TYPE_POINT, false, 1000.5f), false, false, false); // too fast
    LogPoint_S untimed = logPoint(3);
    // A time of 0 means the point has none, and such a point is dropped.
    untimed.time = 0;
    points.add(untimed, false, false, false);                                             // no time
    points.add(logPoint(4, LogPoint_S::TYPE_POINT, false, -1.0f), false, false, false);  // negative
    points.add(logPoint(5), true, false, false);                                          // marked
    LogPoint_S named = logPoint(60);
    // The name is carried by the point that starts the new track and becomes the track's name.
    named.setName(L"Second run");
    points.add(named, false, false, true);                                                // new track
    points.add(logPoint(61), false, false, false);
    points.add(logPoint(62), false, true, false);                                         // mark only

    utList_C created;
    ASSERT_EQ(addLogListToProject(m_doc, m_type, points, created), LOGLIST_OK);
    const std::vector<hxlLine_C*> tracks = linesOf(created);
    // Stops on a wrong count, because both tracks are indexed below.
    ASSERT_EQ(tracks.size(), 2u);
    // A track whose first point has no name gets one made from that point's date and time.
    EXPECT_STREQ(tracks[0]->getName(), L"Track2023/05/12_08:00");
    EXPECT_STREQ(tracks[1]->getName(), L"Second run");
    // The points at seconds 0, 1 and 5 remain; those at 2, 3 and 4 were refused. The second track
    // has 60 and 61, because the mark-only point at 62 makes no way point.
    EXPECT_EQ(wayPointCount(tracks[0]), 3);
    EXPECT_EQ(wayPointCount(tracks[1]), 2);
    int r, g, b, a;
    tracks[0]->getStyle()->getFillColor(&r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 127})) << "palette colour 1";
    // The first point's time as a file time, high half first.
    uint32_t high = 0, low = 0;
    ASSERT_TRUE(tracks[0]->getTimeRange(&high, &low));
    // Adds the seconds from 1601 to 1970 and scales to 100-nanosecond ticks. The 64-bit start
    // value keeps the product from overflowing.
    const uint64_t ticks = (uint64_t{1683878400} + 11644473600ull) * 10000000ull;
    EXPECT_EQ(high, static_cast<uint32_t>(ticks >> 32));
    EXPECT_EQ(low, static_cast<uint32_t>(ticks));
    double speed = 0;
    // The second way point is the one with speed 1000, which proves that the limit value was kept
    // unchanged.
    ASSERT_TRUE(tracks[0]->getFirstWayPoint()->nextPoint()->getGpsLog(&high, &low, &speed));
    EXPECT_DOUBLE_EQ(speed, 1000.0);

    // The marked point's mark hangs on its way point; the mark-only one on nothing.
    utList_C pois;
    m_doc->listPOIs(pois, nullptr, zqGeoBox_C());
    std::vector<std::wstring> names;
    int linked = 0;
    for (utListNode_S* it = pois.headPosition(); it;)
    {
        auto* poi = static_cast<hxlPOI_C*>(pois.getNext(it));
        names.push_back(poi->getName());
        utList_C via;
        // Adds up the via points that refer to each mark, so the total of 1 means one mark is
        // linked and the other is free.
        linked += poi->listReferringViaPoints(via);
    }
    // Unnamed marks are labelled with their position, which identifies them as the points at
    // seconds 5 and 62.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Lat:45.000500, Lon:7.000000, Ele:250.000000",
                                                L"Lat:45.006200, Lon:7.000000, Ele:250.000000"}));
    EXPECT_EQ(linked, 1);
}

TEST_F(DownloadHelpersTest, APointListWithNothingUsableOrNoTrackTypeMakesNothing)
{
    CLogPointList points(false);
    LogPoint_S untimed = logPoint(0);
    untimed.time = 0;
    points.add(untimed, false, false, false);
    points.add(logPoint(1, LogPoint_S::TYPE_POINT, false, 1000.5f), false, false, false);
    utList_C created;
    // A list whose points are all refused gives the same result as an empty list: the first has
    // one point without time and one too fast.
    EXPECT_EQ(addLogListToProject(m_doc, m_type, points, created), LOGLIST_NO_POINT);
    CLogPointList empty(false);
    EXPECT_EQ(addLogListToProject(m_doc, m_type, empty, created), LOGLIST_NO_POINT);

    // No line type: the track cannot be made, and nothing of the list stays.
    CLogPointList good(false);
    good.add(logPoint(0), false, false, false);
    good.add(logPoint(1), false, false, false);
    EXPECT_EQ(addLogListToProject(m_doc, nullptr, good, created), LOGLIST_TRACK_FAILED);
    // After a failure the caller gets an empty list, so there is nothing left for it to clean up.
    EXPECT_EQ(created.count(), 0);
    utList_C all;
    // The output list could be empty while a line stayed behind, so the project itself is searched
    // too.
    EXPECT_EQ(m_doc->listLines(all, nullptr, true), 0);

    // Marks before the first track point still leave the track points a track of their own.
    CLogPointList marksFirst(false);
    // The first entry only sets a mark, so no track exists yet when the first real point arrives
    // at second 1.
    marksFirst.add(logPoint(0), false, true, false);
    marksFirst.add(logPoint(1), false, false, false);
    EXPECT_EQ(addLogListToProject(m_doc, m_type, marksFirst, created), LOGLIST_OK);
    ASSERT_EQ(created.count(), 1);
    // One way point, not two: the mark-only entry did not become part of the track.
    EXPECT_EQ(wayPointCount(linesOf(created)[0]), 1);
}
