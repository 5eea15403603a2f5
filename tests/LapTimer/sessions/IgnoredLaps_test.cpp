/*
 * Checks how a session's laps become ignore-list rows and how edited rows are stored again. Laps
 * are written to the session's store, buildIgnoredLapRows turns them into rows, the test changes
 * the failed flags, and applyIgnoredLaps writes the flags back and works out the best laps anew.
 * The results are read from the store for the main session and from the caller's CompareSessInfo_S
 * for the comparison.
 */
#include "IgnoredLaps.h"

#include "CompareSessInfo.h"

#include "BrowserFixture.h"
#include "support/CommaDecimalLocale.h"

using namespace sessionstest;

namespace
{
class IgnoredLapsTest : public BrowserTest
{
};
} // namespace

TEST(IgnoredLapLine, MetresOrFeetAndNoNegativeDistance)
{
    // Distances come in as kilometres: 1.2345 prints as 1234.50 metres, and 1.0 as 3280.84 feet in
    // the next check.
    EXPECT_EQ(ignoredLapLine(0, 2, 61.5, 1.2345, true), L"Lap 02,61.500000,1234.50");
    EXPECT_EQ(ignoredLapLine(1, 12, 60, 1.0, false), L"C1 - Lap 12,60.000000,3280.84");
    EXPECT_EQ(ignoredLapLine(2, 1, 60, -0.5, true), L"C2 - Lap 01,60.000000,0.00");
}

TEST_F(IgnoredLapsTest, IgnoringALapRewritesTheFlagsAndTheBestLaps)
{
    const int cur = addRow(RACE_SPRINT);
    const int comp = addRow(RACE_SPRINT, L"Bo");
    ASSERT_TRUE(sessions()->updateCompareSessions(comp, 0, cur));
    SessList_S session = row(cur);
    session.laps = 3;
    // Lap 2 is the fastest and the fastest one; lap 1 comes next on time, lap 3 on speed.
    writeLaps(cur, 0, {lap(1, 62.0, 1.2, 150.0), lap(2, 60.0, 1.2, 170.0), lap(3, 63.0, 1.2, 160.0, true)});
    writeLaps(cur, comp, {lap(1, 65.0, 1.2, 140.0), lap(2, 64.0, 1.2, 145.0)});
    CompareSessInfo_S info;
    info.sessId = comp;
    info.laps = 2;

    // Three own laps plus the two from info give five rows, own laps first, so index 3 is the
    // comparison's lap 1.
    std::vector<IgnoredLapRow_S> rows = buildIgnoredLapRows(session, &info, nullptr, true);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].text, L"Lap 01,62.000000,1200.00");
    EXPECT_EQ(rows[3].text, L"C1 - Lap 01,65.000000,1200.00");
    EXPECT_TRUE(rows[2].failed) << "the stored flag comes in";
    // Each flag is overwritten, so lap 2 becomes ignored while lap 3 loses the flag it was stored
    // with.
    for (IgnoredLapRow_S& r : rows)
        r.failed = r.slot == 0 && r.lapId == 2;

    applyIgnoredLaps(*sessions(), session, &info, nullptr, rows);
    const std::vector<LapRecord_S> laps = readLaps(cur, 0);
    ASSERT_EQ(laps.size(), 3u);
    EXPECT_EQ(laps[0].bFailed, 0);
    EXPECT_EQ(laps[1].bFailed, 1);
    EXPECT_EQ(laps[2].bFailed, 0);
    for (const LapRecord_S& l : readLaps(cur, comp))
        EXPECT_EQ(l.bFailed, 0);
    const SessList_S stored = row(cur);
    // Without lap 2, lap 1 has the shortest time (62 against 63) and lap 3 the highest speed (160
    // against 150).
    EXPECT_EQ(stored.bestLapNo, 1);
    EXPECT_DOUBLE_EQ(stored.bestLapTime, 62.0);
    EXPECT_EQ(stored.maxSpdLapNo, 3);
    EXPECT_DOUBLE_EQ(stored.maxSpd, 160.0);
    EXPECT_EQ(info.bestLapNo, 2);
    EXPECT_DOUBLE_EQ(info.bestLapTime, 64.0);
    EXPECT_EQ(info.maxSpdLapNo, 2);
}

TEST_F(IgnoredLapsTest, RowsCarryTheStoredLapIdsAndSkipAComparisonWithoutItsSummary)
{
    const int cur = addRow(RACE_SPRINT);
    SessList_S session = row(cur);
    session.laps = 2;
    // A comparison id is set but no summary is passed for it, so just the two own laps may appear.
    session.comp1 = 77;
    writeLaps(cur, 0, {lap(4, 62.0, 1.0, 150.0), lap(5, 61.0, 1.0, 150.0)});
    const std::vector<IgnoredLapRow_S> rows = buildIgnoredLapRows(session, nullptr, nullptr, true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].lapId, 4);
    EXPECT_EQ(rows[1].lapId, 5);
    EXPECT_EQ(rows[1].text, L"Lap 05,61.000000,1000.00");
}
