// Matching item times to the timed track points: the merge pass on its own, and the point table
// read from a real project store.
#include "LapTimer/project/ProjectFixture.h"

#include "PhotoTimeMatch.h"
#include "hxlGpsLog.h"

namespace
{
constexpr uint64_t kBase = 133000000000000000ULL; // a day in 2022
constexpr uint64_t kMin = kFileTimeMinute;
constexpr uint64_t kWindow = 120 * kMin;
} // namespace

TEST(PhotoTimeMatch, NearerNeighbourWithinTheWindowWins)
{
    // Points at 0, 10, 20 and 200 minutes.
    const std::vector<uint64_t> table{kBase, kBase + 10 * kMin, kBase + 20 * kMin, kBase + 200 * kMin};
    // match is an index into the table, or -1 for none. At 60 the distances are 40 and 140
    // minutes, so index 2 wins; at 150 they are 130 and 50, so index 3 does. 321 is 121 minutes
    // past the last point, one more than the window allows.
    const struct
    {
        const char* what;
        int64_t minutes;
        int match;
    } cases[] = {
        {"three hours before the first", -180, -1},
        {"within the window before the first", -100, 0},
        {"exactly on a point", 10, 1},
        {"nearer the later neighbour", 18, 2},
        {"tie takes the earlier", 15, 1},
        {"gap: nearer the earlier", 60, 2},
        {"gap: nearer the later", 150, 3},
        {"90 min after the last takes the last", 290, 3},
        {"past the window after the last", 321, -1},
    };
    for (const auto& c : cases)
    {
        // The product is formed signed; a negative one wraps when cast, and the unsigned addition
        // wraps back to a time before kBase.
        const uint64_t t = kBase + static_cast<uint64_t>(c.minutes * static_cast<int64_t>(kMin));
        EXPECT_EQ(matchTimesToTable(table, {t}, kWindow), std::vector<int>{c.match}) << c.what;
    }
}

TEST(PhotoTimeMatch, OnePassOverSortedItemsAndTheOddOnes)
{
    const std::vector<uint64_t> table{kBase, kBase + 10 * kMin, kBase + 20 * kMin};
    // Sorted items carry the search position on; an earlier one after a later one restarts it;
    // an item without a time matches nothing.
    const std::vector<uint64_t> items{5, kBase + 1 * kMin, kBase + 19 * kMin, kBase + 25 * kMin,
                                      kBase + 2 * kMin};
    EXPECT_EQ(matchTimesToTable(table, items, kWindow), (std::vector<int>{-1, 0, 2, 2, 0}));
    // An empty table still gives one result for each item.
    EXPECT_EQ(matchTimesToTable({}, items, kWindow), std::vector<int>(items.size(), -1));
    EXPECT_EQ(matchTimesToTable({kBase}, {kBase + 60 * kMin}, kWindow), std::vector<int>{0});
}

namespace
{
struct PointTableTest : projtest::ProjectTest
{
    hxlLine_C* timedLine(const wchar_t* name, std::vector<uint64_t> times, bool withRange = true)
    {
        // Points are stored in the order given, and the first time becomes the start of the line.
        hxlLine_C* line = hxlCreateLine(doc.get(), name, type, nullptr, nullptr);
        for (uint64_t t : times)
            hxlInsertWayPointWithGps(doc.get(), line, {0, 0}, {8, 47, 0}, nullptr, nullptr, false, 0, 0, {},
                                     static_cast<uint32_t>(t >> 32), static_cast<uint32_t>(t), 0, 0, 0, 0);
        if (withRange && !times.empty())
            line->setTimeRange(static_cast<uint32_t>(times[0] >> 32), static_cast<uint32_t>(times[0]));
        return line;
    }
    std::vector<uint64_t> tableTimes()
    {
        std::vector<uint64_t> out;
        for (const PhotoPointEntry_S& e : buildPhotoPointTable(doc.get()))
            out.push_back(e.time);
        return out;
    }
};
} // namespace

TEST_F(PointTableTest, LinesByStartTimeAndStrictlyIncreasingTimes)
{
    // Stored out of order; equal and earlier times after the last one are left out.
    timedLine(L"late", {kBase + 100, kBase + 100, kBase + 110});
    timedLine(L"early", {kBase + 10, kBase + 20, kBase + 105});
    hxlLine_C* plain = hxlCreateLine(doc.get(), L"no range", type, nullptr, nullptr);
    add(plain, 8, 47);
    add(plain, 8.1, 47);
    EXPECT_EQ(tableTimes(), (std::vector<uint64_t>{kBase + 10, kBase + 20, kBase + 105, kBase + 110}));
    const std::vector<PhotoPointEntry_S> table = buildPhotoPointTable(doc.get());
    uint32_t high = 0, low = 0;
    double speed = 0;
    // An entry refers to the track point itself, whose logged time must agree with the time in the
    // table.
    ASSERT_TRUE(table[0].point->getGpsLog(&high, &low, &speed));
    EXPECT_EQ((static_cast<uint64_t>(high) << 32) | low, kBase + 10);
}

TEST_F(PointTableTest, NothingTimedGivesAnEmptyTable)
{
    hxlLine_C* line = hxlCreateLine(doc.get(), L"untimed points", type, nullptr, nullptr);
    add(line, 8, 47);
    // A start time on the line does not make up for points without times.
    line->setTimeRange(0x01DA0000u, 0);
    EXPECT_TRUE(tableTimes().empty());
    // A null document is accepted and gives an empty table.
    EXPECT_TRUE(buildPhotoPointTable(nullptr).empty());
}
