/*
 * Checks how a track is cut in two and how several tracks are merged into one. Both edits receive
 * a maker callback, which turns a finished line into a track with its own stored line in the
 * index, and the tests then compare point counts, times, notes and stored statistics of the
 * results with the sample points that went in. The last test goes on after a merge: it lets new
 * records take the freed ids and looks for anything left over, first in the open databases and
 * then in copies opened from the flushed files.
 */
#include "SportTrack.h"

#include "LapTimer/sport/SportFixture.h"

#include "hxlDb.h"
#include "hxlLink.h"
#include "hxlPOI.h"
#include "hxlProp.h"
#include "hxlStyle.h"
#include "hxlType.h"
#include "hxlViaPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

using namespace sporttest;

namespace
{
// Supplies the maker that the edits call for each new track. The lambda holds a pointer to this
// fixture, and the tracks it makes are owned by m_tracks, so the raw pointers it returns are good
// only while m_tracks keeps them.
struct SportTrackEditTest : SportTest
{
    void SetUp() override
    {
        SportTest::SetUp();
        // The users' track creation, as far as the tracks themselves see it.
        maker = [this](hxlLine_C* line, CSportUser* owner, const CString& file, int type, int model) {
            // The stored line takes the name the edit gave the line. Only after the track exists
            // is the line renamed to the track's own name, because that shared name is how the
            // track finds its line in a database holding several.
            hxlLine_C* stored = storedLine(line->getName());
            m_tracks.push_back(std::make_unique<CSportTrack>(stored, owner));
            CSportTrack* track = m_tracks.back().get();
            track->setRacingType(type);
            track->setDeviceModel(model);
            track->setFieldText(L"FieldTrackFile", file);
            line->setName(track->getName());
            track->setTrackName(track->getName());
            ++made;
            return track;
        };
    }

    // Follows the links of the line itself, which makes the count independent of the one that
    // getPoints reports.
    static int pointCount(CSportTrack* t)
    {
        int n = 0;
        for (hxlWayPoint_C* wp = t->getLineObject()->getFirstWayPoint(); wp; wp = wp->nextPoint())
            ++n;
        return n;
    }

    // The fields written by the edit must equal those of a computation over the track as it is now.
    void expectStatsRecomputed(CSportTrack* t)
    {
        // The texts are copied before computeStatistics runs, since it writes the same fields;
        // read afterwards, they would only be compared with themselves.
        const CString before[] = {t->getFieldText(L"FieldTotalDistance"), t->getFieldText(L"FieldStartTime"),
                                  t->getFieldText(L"FieldEndTime"), t->getFieldText(L"TotalAscent"),
                                  t->getFieldText(L"MaxLat")};
        // A failed ASSERT leaves just this helper, and the calling test carries on.
        ASSERT_TRUE(t->computeStatistics());
        const CString after[] = {t->getFieldText(L"FieldTotalDistance"), t->getFieldText(L"FieldStartTime"),
                                 t->getFieldText(L"FieldEndTime"), t->getFieldText(L"TotalAscent"),
                                 t->getFieldText(L"MaxLat")};
        // The streamed index tells which field differs: 0 is the distance, 1 the start, 2 the end,
        // 3 the ascent and 4 the largest latitude.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(before[i], after[i]) << i;
    }

    SportTrackMaker maker;
    int made = 0;
};

int64_t startOf(CSportTrack* t)
{
    return t->getStartEndTime(false).start;
}
} // namespace

TEST_F(SportTrackEditTest, SplitMakesTwoTracksWhoseStatisticsMatchTheirHalves)
{
    const std::vector<Pt> points = samplePoints(30);
    const std::string name = uniqueName("Split");
    CSportTrack* track = makeTrack(name, points);
    track->setSportType(2);
    hxlLine_C* line = track->getLineObject();
    hxlWayPoint_C* cut = line->getFirstWayPoint();
    // Eleven steps from point 0 reach point 11. The cut point stays with the old track, which
    // keeps points 0 to 11 (12 of them), while points 12 to 29 (18 of them) go to the new part.
    for (int i = 0; i < 11; ++i)
        cut = cut->nextPoint();

    CSportTrack* part = track->splitAt(cut, maker);
    ASSERT_TRUE(part);
    EXPECT_EQ(pointCount(track), 12);
    EXPECT_EQ(pointCount(part), 18);
    EXPECT_EQ(part->getName(), CString(plat::utf8ToWide(name + "_split")));
    EXPECT_EQ(part->getTrackFile(), track->getTrackFile());
    EXPECT_EQ(part->getRacingType(), 2); // the sport type goes as the type argument
    EXPECT_EQ(track->getSplitTracks(), std::vector<CSportTrack*>{part});

    // The times pin the border exactly: the old track ends at point 11 and the part starts at
    // point 12, so no point is lost or held twice.
    EXPECT_EQ(startOf(track), points[0].time);
    EXPECT_EQ(track->getStartEndTime(false).end, points[11].time);
    EXPECT_EQ(startOf(part), points[12].time);
    EXPECT_EQ(part->getStartEndTime(false).end, points[29].time);
    // The part's first point is expected to be its southernmost. The field is text, hence the
    // parsing and the tolerance. This must be read before the statistics are computed anew below,
    // or it would no longer show what the split itself wrote.
    EXPECT_NEAR(std::wcstod(part->getFieldText(L"MinLat").GetString(), nullptr), points[12].lat, 1e-6);
    int count = 0;
    // A count of 30 from either track would mean that the points from before the cut were still
    // being handed out.
    part->getPoints(count);
    EXPECT_EQ(count, 18);
    track->getPoints(count);
    EXPECT_EQ(count, 12);
    expectStatsRecomputed(track);
    expectStatsRecomputed(part);

    // Both halves share one database; each line is named as its track, which finds it again.
    EXPECT_EQ(CString(part->getLineObject()->getName()), part->getName());

    EXPECT_EQ(track->splitAt(track->getLineObject()->getLastWayPoint(), maker), nullptr); // nothing follows
    EXPECT_EQ(track->splitAt(part->getLineObject()->getFirstWayPoint(), maker), nullptr); // another line
}

TEST_F(SportTrackEditTest, MergeJoinsThePointsInTimeOrderAndDetachesTheOldTracks)
{
    std::vector<Pt> a = samplePoints(10, 1700000000);
    std::vector<Pt> b = samplePoints(8, 1700000005); // interleaves with a
    // Shifts the second track so that its points differ from the first one's in place as well as
    // in time.
    for (Pt& p : b)
        p.lat += 0.01;
    CSportTrack* first = makeTrack(uniqueName("MergeA"), a);
    CSportTrack* second = makeTrack(uniqueName("MergeB"), b);
    first->setNote(L"dry ");
    second->setNote(L"then wet");
    // Fetched before the merge, because a merged track gives up its stored line. The record is
    // still read through this pointer afterwards to see that it is marked deleted.
    hxlLine_C* oldStored = second->getStoredLine();

    std::vector<int> steps;
    const CString name = CString(plat::utf8ToWide(uniqueName("Merged")));
    // The lambda captures nothing, so the vector that collects the progress values reaches it
    // through the void pointer.
    CSportTrack* merged = CSportTrack::mergeTracks(
        {first, second}, maker, &name,
        [](int p, void* d) { static_cast<std::vector<int>*>(d)->push_back(p); }, &steps);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->getName(), name);
    EXPECT_EQ(pointCount(merged), 18);
    // Notes are joined in the order of the given tracks with nothing put between them; the space
    // comes from the first note.
    EXPECT_EQ(merged->getNote(), L"dry then wet");
    EXPECT_EQ(startOf(merged), a[0].time);
    EXPECT_EQ(merged->getStartEndTime(false).end, b.back().time);
    uint64_t last = 0;
    for (hxlWayPoint_C* wp = merged->getLineObject()->getFirstWayPoint(); wp; wp = wp->nextPoint())
    {
        uint32_t h = 0, l = 0;
        double s = 0;
        ASSERT_TRUE(wp->getGpsLog(&h, &l, &s));
        // The time stamp comes in two 32-bit halves and has to be joined before comparing: high 1
        // with low 0 is later than high 0 with low 4294967295, though its low half is smaller.
        // Equal stamps are allowed.
        const uint64_t t = (static_cast<uint64_t>(h) << 32) | l;
        EXPECT_GE(t, last);
        last = t;
    }
    expectStatsRecomputed(merged);
    // Guards the access to steps[1]. Progress has to begin with 1 and 5, end with 100 and never
    // step back.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.front(), 1);
    EXPECT_EQ(steps[1], 5);
    EXPECT_EQ(steps.back(), 100);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));

    EXPECT_EQ(first->getStoredLine(), nullptr);
    EXPECT_EQ(second->getLineObject(), nullptr);
    EXPECT_TRUE(oldStored->isDeleted());
    EXPECT_EQ(second->getFieldText(L"FieldNote"), L""); // a detached track reads defaults
    // A new track on the freed line id starts without the old track's fields.
    CSportTrack fresh(storedLine(L"AfterMerge"), nullptr);
    EXPECT_EQ(fresh.getFieldText(L"FieldNote"), L"");
    EXPECT_EQ(fresh.getNote(), L"");

    EXPECT_EQ(CSportTrack::mergeTracks({}, maker, nullptr, nullptr, nullptr), nullptr);
}

// The store hands the ids of the lines and points a merge removed to the next ones made: in the
// index and in the track database, these must show nothing of the removed ones (start time,
// style, fields, properties), now and after the files are read again.
TEST_F(SportTrackEditTest, MergedAwayIdsTakenByNewLinesAndPointsInheritNothing)
{
    CSportTrack* first = makeTrack(uniqueName("HeirA"), samplePoints(10, 1700000000));
    CSportTrack* second = makeTrack(uniqueName("HeirB"), samplePoints(8, 1700000100));
    first->setNote(L"old note");
    // Fills the statistics fields of the first stored line, so that the search for inherited
    // fields has something to find if the merge leaves them behind.
    ASSERT_TRUE(first->computeStatistics());
    hxlLine_C* storedA = first->getStoredLine();
    hxlLine_C* storedB = second->getStoredLine();
    hxlFindStyle(storedA)->setFillColor(9, 8, 7, 255);
    // Kept as plain numbers, to be compared with the ids of lines made after these records are
    // deleted.
    const std::vector<uint32_t> storedIds = {storedA->getId(), storedB->getId()};

    // The first track's line carries a start time (from its database), a style of its own and a
    // via point to a marked point of interest.
    hxlDoc_C* trackDb = first->getTrackDb(true);
    ASSERT_TRUE(trackDb);
    hxlLine_C* lineA = first->getLineObject();
    const std::string trackFolder = m_projects + "/" + plat::wideToUtf8(first->getTrackFile().str());
    uint32_t t1 = 0, t2 = 0;
    // Shows that the old line really has a time range; without one, the later check that its
    // successor has none would prove nothing.
    ASSERT_TRUE(lineA->getTimeRange(&t1, &t2));
    hxlGetOwnStyle(trackDb, lineA)->setFillColor(1, 2, 3, 255);
    hxlType_C* markType = hxlType_C::Create(trackDb, L"Mark", L"", nullptr, nullptr, 9, true);
    hxlPOI_C* mark =
        hxlCreatePOI(trackDb, L"mark", markType, zqIntPoint_C(0, 0), zqGeoPoint_C(8, 47, 0), nullptr, false);
    ASSERT_TRUE(mark);
    hxlGetOwnStyle(trackDb, mark)->setIconName(L"flag.png");
    // A property hangs on the point only by the point's type and id, so one left behind would seem
    // to belong to the next point with that id.
    ASSERT_TRUE(trackDb->getDb()->createPropInt(HXL_PROPINT, mark, L"t1", 7, 0));
    ASSERT_TRUE(hxlInsertViaPoint(trackDb, lineA, L"at mark", mark, nullptr, nullptr, 0));
    // The type is fetched while the old line is still valid, and the successor is made with it.
    hxlType_C* routeType = lineA->getType();
    const uint32_t lineId = lineA->getId();
    const uint32_t markId = mark->getId();

    const CString name = CString(plat::utf8ToWide(uniqueName("HeirMerged")));
    ASSERT_TRUE(CSportTrack::mergeTracks({first, second}, maker, &name, nullptr, nullptr));
    ASSERT_TRUE(storedA->isDeleted() && lineA->isDeleted() && mark->isDeleted());

    // The index: both freed stored-line ids go to new stored lines.
    std::vector<uint32_t> taken;
    for (const wchar_t* fresh : {L"NextA", L"NextB"})
    {
        hxlLine_C* line = storedLine(fresh);
        ASSERT_TRUE(line);
        taken.push_back(line->getId());
        EXPECT_EQ(hxlFindStyle(line), nullptr) << line->getId();
        EXPECT_FALSE(line->getTimeRange(&t1, &t2)) << line->getId();
        for (const wchar_t* field : {L"FieldNote", L"FieldStartTime", L"FieldTrackFile"})
            EXPECT_EQ(stored(line, field), L"<none>") << line->getId();
    }
    // Which new line gets which freed id does not matter, only that both are taken, so both sides
    // are compared in ascending order.
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (std::vector<uint32_t>{std::min(storedIds[0], storedIds[1]),
                                            std::max(storedIds[0], storedIds[1])}));

    // The track database: the old line's and point's ids go to a new line and point.
    hxlLine_C* nextLine = hxlCreateLine(trackDb, L"next", routeType, nullptr, nullptr);
    hxlPOI_C* nextMark =
        hxlCreatePOI(trackDb, L"next", markType, zqIntPoint_C(0, 0), zqGeoPoint_C(8, 47, 0), nullptr, false);
    ASSERT_TRUE(nextLine && nextMark);
    // Everything below rests on the ids being reused. With other ids the checks would look at
    // records that never had a predecessor and pass without meaning.
    ASSERT_EQ(nextLine->getId(), lineId);
    ASSERT_EQ(nextMark->getId(), markId);
    // Looks the records up by id rather than by pointer, so the same checks serve the open
    // database and the copy read from the files, whose objects are different ones.
    auto expectNothingInherited = [&](hxlDb_C* db) {
        auto* line = static_cast<hxlLine_C*>(db->getRecord(HXL_LINE, lineId));
        auto* point = static_cast<hxlPOI_C*>(db->getRecord(HXL_POI, markId));
        ASSERT_TRUE(line && !line->isDeleted() && point && !point->isDeleted());
        EXPECT_FALSE(line->getTimeRange(&t1, &t2));
        EXPECT_EQ(hxlFindStyle(line), nullptr);
        EXPECT_EQ(line->getFirstWayPoint(), nullptr);
        EXPECT_EQ(line->m_nVPId, 0u);
        EXPECT_EQ(hxlFindStyle(point), nullptr);
        EXPECT_EQ(db->findPropertyByScan(HXL_PROPINT, point, L"t1"), nullptr);
    };
    expectNothingInherited(trackDb->getDb());

    // The copy is opened from the files, so changes still held in memory have to be written first.
    ASSERT_TRUE(trackDb->getDb()->flush());
    auto copy = openedCopy(trackFolder);
    ASSERT_TRUE(copy->getDoc());
    expectNothingInherited(copy->getDoc()->getDb());

    ASSERT_TRUE(m_index->getDb()->flush());
    auto index = openedCopy(indexFolder());
    ASSERT_TRUE(index->getDoc());
    for (uint32_t id : taken)
    {
        auto* line = static_cast<hxlLine_C*>(index->getDoc()->getDb()->getRecord(HXL_LINE, id));
        ASSERT_TRUE(line && !line->isDeleted());
        EXPECT_EQ(hxlFindStyle(line), nullptr) << id;
        EXPECT_FALSE(line->getTimeRange(&t1, &t2)) << id;
        int values = 0;
        for (hxlObject_C* r = index->getDoc()->getDb()->firstRecord(HXL_VAL); r;
             r = index->getDoc()->getDb()->nextRecord(r))
        {
            // A value record can name the line at either end, so both are tested. The type is
            // compared along with the id, because a record of another type may carry the same
            // number.
            const auto* link = static_cast<const hxlLink_C*>(r);
            values += (link->m_nStartType == HXL_LINE && link->m_nStartId == id) ||
                      (link->m_nEndType == HXL_LINE && link->m_nEndId == id);
        }
        EXPECT_EQ(values, 0) << id;
    }
}
