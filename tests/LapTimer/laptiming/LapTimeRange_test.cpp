// The minimum-lap-time range from real analysis files of a session and its comparisons.

#include "LapTimeRange.h"

#include "RegistrySetting.h"
#include "SessAnaDb.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Only the fields that the range depends on; writeLaps numbers the ids and leaves the rest of the
// record zero.
struct Lap
{
    double duration;
    // Nonzero marks the lap failed; it is copied into bFailed as it stands.
    int failed;
};

// The tests reuse low session ids, so each one points the workspace at its own temp folder before
// any file is opened.
class LapTimeRangeTest : public testing::Test
{
protected:
    // The workspace is a process-wide setting, and a store opened by session id takes its path
    // from it, so it has to be set before the first writeLaps.
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("ws");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
    }

    // Writes the laps into the analysis file of `sessId` (own store for variant 0).
    static void writeLaps(int sessId, int variant, const std::vector<Lap>& laps)
    {
        CSessAnaDb store(sessId, variant);
        // Ids restart at 1 on each call, and inserting an existing id replaces that lap, so all
        // laps of one file belong in a single call.
        int id = 0;
        for (const Lap& l : laps)
        {
            LapRecord_S r{};
            r.id = ++id;
            r.duration = l.duration;
            r.bFailed = l.failed;
            // A failed ASSERT leaves only this helper: the test is marked failed but still runs on
            // with the laps written so far.
            ASSERT_TRUE(store.insertLap(r, 0));
        }
    }

    static SessList_S session(int id, int comp1 = 0, int comp2 = 0)
    {
        SessList_S s;
        s.id = id;
        s.comp1 = comp1;
        s.comp2 = comp2;
        return s;
    }

    std::string m_workspace;
};

TEST_F(LapTimeRangeTest, BoundsRoundToTensWithinTheirFloors)
{
    struct Case
    {
        double fastest;
        double slowest;
        int lower;
        int upper;
    };
    // The lower bound is the ten at or below the fastest lap, but at least 10: 9.99 gives 10 and
    // 65.4 gives 60. The upper bound stays at 180 until the slowest lap reaches 181, then it is
    // the next ten strictly above: 189.99 gives 190, while exactly 190.0 gives 200.
    const Case cases[] = {
        {9.99, 180.9, 10, 180}, {10.0, 181.0, 10, 190}, {19.9, 189.99, 10, 190},
        {20.0, 190.0, 20, 200}, {65.4, 100.0, 60, 180}, {250.0, 263.0, 250, 270},
    };
    int id = 0;
    for (const Case& c : cases)
    {
        ++id;
        // The slower lap goes in first, so taking the first row as the fastest would fail.
        writeLaps(id, 0, {{c.slowest, 0}, {c.fastest, 0}});
        const SessList_S s = session(id);
        EXPECT_EQ(getFastestLapSeconds(&s), c.lower) << c.fastest;
        EXPECT_EQ(getSlowestLapSeconds(&s), c.upper) << c.slowest;
    }
}

TEST_F(LapTimeRangeTest, FailedLapsCountAndZeroLengthLapsDoNot)
{
    // Both bounds come from failed laps: 42.5 gives 40 and 300.2 gives 310. Counting the 0.0 or
    // -3.0 lap would pull the lower bound down to its floor of 10.
    writeLaps(1, 0, {{0.0, 0}, {95.0, 0}, {-3.0, 0}, {42.5, 1}, {300.2, 1}, {120.0, 0}});
    const SessList_S s = session(1);
    EXPECT_EQ(getFastestLapSeconds(&s), 40);
    EXPECT_EQ(getSlowestLapSeconds(&s), 310);
}

TEST_F(LapTimeRangeTest, ComparisonSessionsWidenTheRangeThroughTheirVariantFiles)
{
    writeLaps(1, 0, {{70.0, 0}, {90.0, 0}});
    writeLaps(1, 2, {{55.0, 0}, {80.0, 0}});  // session 2 against session 1's gates
    writeLaps(1, 3, {{75.0, 0}, {200.0, 1}}); // session 3 likewise
    writeLaps(2, 0, {{11.0, 0}, {900.0, 0}}); // session 2's own analysis is not read
    writeLaps(3, 0, {{12.0, 0}});

    // The 55.0 of session 2's variant file gives 50, and the failed 200.0 of session 3's gives
    // 210. Reading session 2's own file would give 10 and 910 instead.
    const SessList_S both = session(1, 2, 3);
    EXPECT_EQ(getFastestLapSeconds(&both), 50);
    EXPECT_EQ(getSlowestLapSeconds(&both), 210);

    const SessList_S secondOnly = session(1, 0, 3);
    EXPECT_EQ(getFastestLapSeconds(&secondOnly), 70);
    EXPECT_EQ(getSlowestLapSeconds(&secondOnly), 210);
    // A comparison id of 0 means none, so the empty first slot must not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(m_workspace + "/sessions/sana_1_0.db"));

    // A comparison without laps, and one named by the session's own id, add nothing new.
    const SessList_S emptyComp = session(1, 4, 1);
    EXPECT_EQ(getFastestLapSeconds(&emptyComp), 70);
    EXPECT_EQ(getSlowestLapSeconds(&emptyComp), 180);
}

TEST_F(LapTimeRangeTest, NoSessionOrNoLapsGiveTheDefaultRange)
{
    EXPECT_EQ(getFastestLapSeconds(nullptr), 10);
    EXPECT_EQ(getSlowestLapSeconds(nullptr), 180);

    const SessList_S never = session(8);
    EXPECT_EQ(getFastestLapSeconds(&never), 10);
    EXPECT_EQ(getSlowestLapSeconds(&never), 180);

    // Only the comparison has laps: its laps give the range.
    writeLaps(9, 5, {{65.0, 0}, {400.0, 0}});
    // 65.0 gives 60 and 400.0 gives 410, although session 9 has no laps of its own.
    const SessList_S compOnly = session(9, 5);
    EXPECT_EQ(getFastestLapSeconds(&compOnly), 60);
    EXPECT_EQ(getSlowestLapSeconds(&compOnly), 410);

    // A lap far beyond 32 bits of seconds does not overflow the bound.
    writeLaps(10, 0, {{1e12, 0}});
    const SessList_S huge = session(10);
    // Only the direction is checked; the exact bound for such a lap is left open.
    EXPECT_GT(getSlowestLapSeconds(&huge), 180);
}
} // namespace

TEST_F(LapTimeRangeTest, TheSessionsMinimumIsOfferedInItsPlaceAndChosen)
{
    writeLaps(7, 0, {{73.4, 0}, {95.0, 0}}); // 70 .. 180
    // A stored 75 lies between two tens and is added in its place, and 240 extends the list past
    // 180. A stored 20 becomes the new first entry, while 0 means nothing stored and gives a list
    // from 10 with 10 chosen.
    const struct
    {
        int stored;
        int first;   // the list's first entry
        int last;    // its last
        int chosen;  // the entry chosen
    } cases[] = {{0, 10, 180, 10}, {20, 20, 180, 20}, {70, 70, 180, 70}, {75, 70, 180, 75}, {240, 70, 240, 240}};
    for (const auto& c : cases)
    {
        SessList_S s = session(7);
        s.minValidLapTime = c.stored;
        const MinLapTimeChoices_S choices = minLapTimeChoices(&s);
        // This has to stop the test, since front() and back() on an empty vector are undefined.
        ASSERT_FALSE(choices.seconds.empty()) << c.stored;
        EXPECT_EQ(choices.seconds.front(), c.first) << c.stored;
        EXPECT_EQ(choices.seconds.back(), c.last) << c.stored;
        EXPECT_EQ(choices.minimum(), c.chosen) << c.stored;
        EXPECT_TRUE(std::is_sorted(choices.seconds.begin(), choices.seconds.end())) << c.stored;
        // A stored 70 is already an entry of the range, so adding it blindly would list it twice.
        EXPECT_EQ(std::count(choices.seconds.begin(), choices.seconds.end(), c.chosen), 1) << c.stored;
    }
    EXPECT_EQ(minLapTimeChoices(nullptr).minimum(), 10);
}
