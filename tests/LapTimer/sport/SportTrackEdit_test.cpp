#include "SportTrack.h"

#include "LapTimer/sport/SportFixture.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace sporttest;

namespace
{
struct SportTrackEditTest : SportTest
{
    void SetUp() override
    {
        SportTest::SetUp();
        // The users' track creation, as far as the tracks themselves see it.
        setSportTrackMaker(
            [this](hxlLine_C* line, CSportUser* owner, const CString& file, int type, int model) {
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
            });
    }
    void TearDown() override
    {
        setSportTrackMaker(nullptr);
        SportTest::TearDown();
    }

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
        const CString before[] = {t->getFieldText(L"FieldTotalDistance"), t->getFieldText(L"FieldStartTime"),
                                  t->getFieldText(L"FieldEndTime"), t->getFieldText(L"TotalAscent"),
                                  t->getFieldText(L"MaxLat")};
        ASSERT_TRUE(t->computeStatistics());
        const CString after[] = {t->getFieldText(L"FieldTotalDistance"), t->getFieldText(L"FieldStartTime"),
                                 t->getFieldText(L"FieldEndTime"), t->getFieldText(L"TotalAscent"),
                                 t->getFieldText(L"MaxLat")};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(before[i], after[i]) << i;
    }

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
    for (int i = 0; i < 11; ++i)
        cut = cut->nextPoint();

    CSportTrack* part = track->splitAt(cut);
    ASSERT_TRUE(part);
    EXPECT_EQ(pointCount(track), 12);
    EXPECT_EQ(pointCount(part), 18);
    EXPECT_EQ(part->getName(), CString(plat::utf8ToWide(name + "_split")));
    EXPECT_EQ(part->getTrackFile(), track->getTrackFile());
    EXPECT_EQ(part->getRacingType(), 2); // the sport type goes as the type argument
    EXPECT_EQ(track->getSplitTracks(), std::vector<CSportTrack*>{part});

    EXPECT_EQ(startOf(track), points[0].time);
    EXPECT_EQ(track->getStartEndTime(false).end, points[11].time);
    EXPECT_EQ(startOf(part), points[12].time);
    EXPECT_EQ(part->getStartEndTime(false).end, points[29].time);
    EXPECT_NEAR(std::wcstod(part->getFieldText(L"MinLat").GetString(), nullptr), points[12].lat, 1e-6);
    int count = 0;
    part->getPoints(count);
    EXPECT_EQ(count, 18);
    track->getPoints(count);
    EXPECT_EQ(count, 12);
    expectStatsRecomputed(track);
    expectStatsRecomputed(part);

    // Both halves share one database; each line is named as its track, which finds it again.
    EXPECT_EQ(CString(part->getLineObject()->getName()), part->getName());

    EXPECT_EQ(track->splitAt(track->getLineObject()->getLastWayPoint()), nullptr); // nothing follows
    EXPECT_EQ(track->splitAt(part->getLineObject()->getFirstWayPoint()), nullptr); // another line
}

TEST_F(SportTrackEditTest, MergeJoinsThePointsInTimeOrderAndDetachesTheOldTracks)
{
    std::vector<Pt> a = samplePoints(10, 1700000000);
    std::vector<Pt> b = samplePoints(8, 1700000005); // interleaves with a
    for (Pt& p : b)
        p.lat += 0.01;
    CSportTrack* first = makeTrack(uniqueName("MergeA"), a);
    CSportTrack* second = makeTrack(uniqueName("MergeB"), b);
    first->setNote(L"dry ");
    second->setNote(L"then wet");
    hxlLine_C* oldStored = second->getStoredLine();

    std::vector<int> steps;
    const CString name = CString(plat::utf8ToWide(uniqueName("Merged")));
    CSportTrack* merged = CSportTrack::mergeTracks(
        {first, second}, &name, [](int p, void* d) { static_cast<std::vector<int>*>(d)->push_back(p); },
        &steps);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->getName(), name);
    EXPECT_EQ(pointCount(merged), 18);
    EXPECT_EQ(merged->getNote(), L"dry then wet");
    EXPECT_EQ(startOf(merged), a[0].time);
    EXPECT_EQ(merged->getStartEndTime(false).end, b.back().time);
    uint64_t last = 0;
    for (hxlWayPoint_C* wp = merged->getLineObject()->getFirstWayPoint(); wp; wp = wp->nextPoint())
    {
        uint32_t h = 0, l = 0;
        double s = 0;
        ASSERT_TRUE(wp->getGpsLog(&h, &l, &s));
        const uint64_t t = (static_cast<uint64_t>(h) << 32) | l;
        EXPECT_GE(t, last);
        last = t;
    }
    expectStatsRecomputed(merged);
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

    EXPECT_EQ(CSportTrack::mergeTracks({}, nullptr, nullptr, nullptr), nullptr);
}
