// The login-status loop's status requests: a bounded number per pass, resuming where the last
// pass stopped, over a real session list store.

#include "SessionLevelPoller.h"

#include "SessListDb.h"

#include "support/FrameStores.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// `count` rows of user 44 (ids 1..count) and one of another user.
void fillStore(int count)
{
    // New stores for each call, so ids start at 1 again and follow the order of the rows.
    const std::string dir = testenv::makeTempDir("poll");
    testenv::rerootFrameStores(dir + "/ws", dir + "/data");
    std::vector<SessList_S> rows(static_cast<size_t>(count) + 1);
    for (int i = 0; i < count; ++i)
    {
        rows[static_cast<size_t>(i)].uid = 44;
        rows[static_cast<size_t>(i)].gid = 1000 + i;
    }
    // The other user's row gets the last id, count + 1. A pass that ignored the user would ask
    // about 501 between 500 and 1.
    rows.back().uid = 45;
    ASSERT_TRUE(CSessListDb::getInstance()->insertSessions(rows.data(), count + 1));
}

// The ids one pass asks about.
std::vector<int> pass(CSessionLevelPoller& poller, bool answer = false)
{
    std::vector<int> asked;
    // The callback's result tells runPass whether the row changed; here the ids matter, so what
    // runPass returns is dropped.
    poller.runPass(*CSessListDb::getInstance(), 44, [&](SessList_S& s) {
        asked.push_back(s.id);
        return answer;
    });
    return asked;
}

// Both ends are included: range(1, 20) has 20 ids.
std::vector<int> range(int first, int last)
{
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}
} // namespace

TEST(SessionLevelPoller, AsksAtMostTwentyRowsAPassAndResumes)
{
    fillStore(500);
    CSessionLevelPoller poller;
    EXPECT_EQ(pass(poller), range(1, 20));
    EXPECT_EQ(pass(poller), range(21, 40));
    // With the two passes above this makes 24, or 480 rows, so the next pass takes the last 20.
    for (int i = 0; i < 22; ++i)
        pass(poller);
    EXPECT_EQ(pass(poller), range(481, 500));
    EXPECT_EQ(pass(poller), range(1, 20)) << "after the last row the first comes again";
}

TEST(SessionLevelPoller, AShortListWrapsWithinAPassAndReportsAChange)
{
    fillStore(30);
    CSessionLevelPoller poller;
    pass(poller);
    // The first pass took 1 to 20; the second takes the 10 rows left and then 10 from the start.
    std::vector<int> expected = range(21, 30);
    const std::vector<int> head = range(1, 10);
    expected.insert(expected.end(), head.begin(), head.end());
    EXPECT_EQ(pass(poller), expected);

    // The last pass stopped after 10, so this one reaches 12, and a single changed row is enough
    // for true.
    bool changed = poller.runPass(*CSessListDb::getInstance(), 44, [](SessList_S& s) { return s.id == 12; });
    EXPECT_TRUE(changed);
    changed = poller.runPass(*CSessListDb::getInstance(), 44, [](SessList_S&) { return false; });
    EXPECT_FALSE(changed);
    EXPECT_TRUE(pass(poller).size() == 20u);
}
