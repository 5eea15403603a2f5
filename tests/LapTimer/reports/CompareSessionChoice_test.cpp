// The comparison choice on real stores: the session list, the local tracks and the sessions'
// point files with their boundaries.

#include "CompareSessionChoice.h"

#include "LapTimer/reports/ReportFixture.h"
#include "LocalTrackDb.h"
#include "SessDb.h"
#include "hxlNotifyRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Records what the comparison choice does to the outside: messages shown, sessions whose
// comparison data is rebuilt, and announcements sent. SetUp fills those two hooks for every test.
// The dialog hook and the one that finishes a waiting re-analysis are left for the tests that need
// them.
class CompareSessionChoiceTest : public reportfix::Workspace
{
protected:
    void SetUp() override
    {
        reportfix::Workspace::SetUp();
        CLocalTrackDb::getInstance().rootAt(CString(plat::utf8ToWide(testenv::makeTempDir("data"))));
        // The registry keeps this fixture's address as the user pointer, so TearDown has to
        // unsubscribe before the fixture is destroyed.
        m_listener = getAppNotifyRegistry().subscribe(&CompareSessionChoiceTest::onNotify, this);
        // The sign carries the icon flag, so one list checks both id and icon: 985 came without
        // the information icon, -993 is message 993 with it.
        hooks.message = [this](int id, bool info) { messages.push_back(info ? -id : id); };
        hooks.rebuildCompareInfos = [this](const SessList_S& s) { rebuilt.push_back(s.id); };
    }
    void TearDown() override
    {
        getAppNotifyRegistry().unsubscribe(m_listener);
        reportfix::Workspace::TearDown();
    }
    static int onNotify(int, unsigned code, void*, void* user)
    {
        if (code == NOTIFY_COMPARE_SESSIONS_CHOSEN)
            ++static_cast<CompareSessionChoiceTest*>(user)->notified;
        return 0;
    }

    // The track's area reaches 0.1 degrees each way from its point: latitude 24.6 gives 24.5 to
    // 24.7, which still meets the 24.50 to 24.52 of the test sessions, while 30.0 gives 29.9 to
    // 30.1 and does not.
    int addTrack(int mapId, int type, const wchar_t* name, double lat, double lon)
    {
        LocalTrack_S t;
        t.mapId = mapId;
        t.trackType = type;
        t.sName = name;
        t.fName = name;
        t.lat1 = lat;
        t.lon1 = lon;
        t.minBoundaryLat = lat - 0.1;
        t.maxBoundaryLat = lat + 0.1;
        t.minBoundaryLon = lon - 0.1;
        t.maxBoundaryLon = lon + 0.1;
        const int id = CLocalTrackDb::getInstance().addTrack(&t);
        // An ASSERT cannot be used in a function that returns a value, so a failed insert is
        // recorded here and the test runs on with the bad id.
        EXPECT_GT(id, 0);
        return id;
    }
    // All sessions share one start time and, unless told otherwise, one boundary centred on 24.51,
    // 120.51. What separates them is race type, map id and name.
    int addSession(int raceType, int mapId, const wchar_t* name, bool boundary = true)
    {
        SessList_S row;
        row.raceType = raceType;
        row.dragType = raceType == RACE_DRAG ? 0 : -1;
        row.mapId = mapId;
        row.sName = name;
        row.startTime = 1700000000;
        const int id = CSessListDb::getInstance()->insertSession(row);
        // The boundary lives in the session's own point file, which is opened by id, so the row
        // has to be inserted first.
        if (boundary)
        {
            CSessDb points(id, CString());
            EXPECT_TRUE(points.setBoundary(24.52, 24.50, 120.52, 120.50));
        }
        return id;
    }
    // Keeps the order of the rows, so comparing with a list of ids checks the sorting as well as
    // the selection.
    static std::vector<int> ids(const std::vector<SessList_S>& rows)
    {
        std::vector<int> out;
        for (const SessList_S& r : rows)
            out.push_back(r.id);
        return out;
    }

    CompareChoiceHooks_S hooks;
    std::vector<int> messages; // negative: with the information icon
    std::vector<int> rebuilt;
    int notified = 0;
    int m_listener = 0;
};
} // namespace

TEST_F(CompareSessionChoiceTest, CandidatesByDragNameOrByNearbyTracks)
{
    const int d1 = addSession(RACE_DRAG, 0, L"400 m");
    const int d2 = addSession(RACE_DRAG, 0, L"400 m");
    const int d3 = addSession(RACE_DRAG, 0, L"0-100 km/h");
    SessList_S row;
    CSessListDb::getInstance()->querySessionById(d1, &row);
    // The result includes d1 itself: this function does not leave out the session it is asked
    // about.
    EXPECT_EQ((std::vector<int>{d1, d2}), ids(findCompareCandidates(row)));
    // Only the row in memory changes, and the result changes with it, so the name matched is the
    // one passed in and not the stored one.
    row.sName = L"";
    EXPECT_EQ((std::vector<int>{d1, d2, d3}), ids(findCompareCandidates(row)));

    // An official track near the area, a user track nearer still, one far away.
    addTrack(7, 1, L"Ring", 24.6, 120.6);
    // This track lies exactly on the centre of the sessions' boundary, while Ring is 0.09 degrees
    // off in both directions. That puts u before a and b.
    addTrack(0, 3, L"*Mine", 24.51, 120.51);
    addTrack(9, 1, L"Far", 30.0, 120.5);
    const int a = addSession(RACE_SPRINT, 7, L"Ring");
    const int b = addSession(RACE_SPRINT, 7, L"Ring");
    const int u = addSession(RACE_SPRINT, 0, L"*Mine");
    addSession(RACE_SPRINT, 9, L"Far");
    CSessListDb::getInstance()->querySessionById(a, &row);
    // The user track is nearest; every session once.
    EXPECT_EQ((std::vector<int>{u, a, b}), ids(findCompareCandidates(row)));

    // A session without a boundary is near nothing.
    const int lone = addSession(RACE_SPRINT, 7, L"Ring", false);
    CSessListDb::getInstance()->querySessionById(lone, &row);
    // The sessions a, b and u still exist with their boundaries, and lone shares map 7 with two of
    // them, so the empty result comes from lone's own missing boundary.
    EXPECT_TRUE(findCompareCandidates(row).empty());
}

// The only session near the track is the current one, and it does not count as something to
// compare with. The choice ends with the message before the dialog is opened.
TEST_F(CompareSessionChoiceTest, NothingToCompareShowsTheMessage)
{
    addTrack(7, 1, L"Ring", 24.6, 120.6);
    const int a = addSession(RACE_SPRINT, 7, L"Ring");
    SessList_S* cur = reportfix::select(a);
    bool asked = false;
    hooks.chooseSessions = [&](const std::vector<SessList_S>&, int&, int&) { return asked = true; };
    EXPECT_FALSE(selectCompareSessions(cur, hooks, -1));
    EXPECT_EQ((std::vector<int>{985}), messages);
    EXPECT_FALSE(asked);
    EXPECT_EQ(0, notified);
}

TEST_F(CompareSessionChoiceTest, ChoiceIsStoredReanalysedAndAnnounced)
{
    addTrack(7, 1, L"Ring", 24.6, 120.6);
    // Other is 0.04 degrees from the boundary's centre and Ring 0.09, so the sessions on Other are
    // offered first.
    addTrack(8, 1, L"Other", 24.55, 120.55);
    const int a = addSession(RACE_SPRINT, 7, L"Ring");
    const int b = addSession(RACE_SPRINT, 7, L"Ring");
    const int c = addSession(RACE_SPRINT, 8, L"Other");
    const int d = addSession(RACE_SPRINT, 8, L"Other");
    reportfix::setComps(a, b, 0);
    SessList_S* cur = reportfix::select(a);

    // The dialog gets the others with the current comparison ticked; three ticks keep two.
    std::vector<int> offered;
    // Both numbers work in two directions: they arrive holding the current comparison and leave
    // holding the choice, with 0 for none.
    hooks.chooseSessions = [&](const std::vector<SessList_S>& rows, int& comp1, int& comp2) {
        offered = ids(rows);
        EXPECT_EQ(b, comp1);
        EXPECT_EQ(0, comp2);
        comp1 = c;
        comp2 = d;
        return true;
    };
    EXPECT_TRUE(selectCompareSessions(cur, hooks, -1));
    // The current session a is missing here although the candidates include it; the selection
    // takes it out before the dialog sees the list.
    EXPECT_EQ((std::vector<int>{c, d, b}), offered);
    SessList_S stored;
    CSessListDb::getInstance()->querySessionById(a, &stored);
    EXPECT_EQ(c, stored.comp1);
    EXPECT_EQ(d, stored.comp2);
    // The caller's row must follow the stored one, or the pages would go on with the old
    // comparison.
    EXPECT_EQ(c, cur->comp1);
    // Both on another track: one message.
    EXPECT_EQ((std::vector<int>{-993}), messages);
    EXPECT_EQ((std::vector<int>{a}), rebuilt);
    EXPECT_EQ(1, notified);

    // Unticking all stores 0 and 0, still re-analyses and announces.
    messages.clear();
    hooks.chooseSessions = [&](const std::vector<SessList_S>&, int& comp1, int& comp2) {
        comp1 = comp2 = 0;
        return true;
    };
    EXPECT_TRUE(selectCompareSessions(cur, hooks, -1));
    CSessListDb::getInstance()->querySessionById(a, &stored);
    EXPECT_EQ(0, stored.comp1);
    EXPECT_EQ(0, stored.comp2);
    EXPECT_TRUE(messages.empty());
    // The counts are running totals from the first choice, so 2 means one more rebuild and one
    // more announcement.
    EXPECT_EQ(2u, rebuilt.size());
    EXPECT_EQ(2, notified);

    // Cancel changes nothing.
    hooks.chooseSessions = [&](const std::vector<SessList_S>&, int&, int&) { return false; };
    EXPECT_FALSE(selectCompareSessions(cur, hooks, -1));
    EXPECT_EQ(2, notified);
}

// Guards an order of steps: the waiting re-analysis must finish before the candidates are read, or
// the dialog would show b's figures from before the rewrite.
TEST_F(CompareSessionChoiceTest, CandidatesAreReadOnceTheWaitingReanalysisHasEnded)
{
    addTrack(7, 1, L"Ring", 24.6, 120.6);
    const int a = addSession(RACE_SPRINT, 7, L"Ring");
    const int b = addSession(RACE_SPRINT, 7, L"Ring");
    SessList_S* cur = reportfix::select(a);
    // The re-analysis still waiting for b rewrites its summary when it runs.
    hooks.finishReanalysis = [b] {
        SessSummary_S summary;
        summary.laps = 5;
        summary.bestLapNo = 3;
        summary.bestLapTime = 61.5;
        // Inside a lambda ASSERT leaves only the lambda; the test itself goes on to its own
        // checks.
        ASSERT_TRUE(CSessListDb::getInstance()->updateSessionSummary(b, summary));
    };
    std::vector<std::pair<int, int>> shown;
    hooks.chooseSessions = [&](const std::vector<SessList_S>& rows, int&, int&) {
        for (const SessList_S& r : rows)
            shown.emplace_back(r.bestLapNo, r.laps);
        return false;
    };
    EXPECT_FALSE(selectCompareSessions(cur, hooks, -1));
    // Best lap 3 of 5 laps are the values written by the hook. The single pair also shows that the
    // current session was not offered.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 5}}), shown);
}
