// The synchronisation worker against a scripted loopback HTTPS service (certificate checked)
// that serves pages of real stores, while the test reads the counters as the window's timer
// does: a whole run, and a stop mid-run that must end before the next session and join.
// test_sync_tsan and test_sync_asan run these once more under the sanitizers.

#include "SessionSyncJob.h"

#include "LapTimer/sessions/SessionsFixture.h"
#include "SessAnaDb.h"
#include "WebApiClient.h"

#include "support/ScriptedWebService.h"
#include "support/SignedInUser.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace sessionstest;
namespace fs = std::filesystem;

namespace
{
class SessionSyncJobTest : public SessionsTest
{
protected:
    SessionSyncJobTest()
        : m_users(wide(m_service.folder() + "/local_env.db"),
                  std::make_unique<CTokenFile>(m_service.folder() + "/web_token")),
          m_client(&m_users)
    {}

    void SetUp() override
    {
        SessionsTest::SetUp();
        testenv::signInTestUser(m_users);
        m_target = testenv::makeTempDir("sync") + "/SYNC_WORKSPACE";
        // Every session of a page is served from the same two real stores.
        const std::string sess = m_service.folder() + "/s.db";
        CSessDb(wide(sess)).setBoundary(30.2, 30.0, 120.4, 120.0);
        const std::string ana = m_service.folder() + "/a.db";
        CSessAnaDb{wide(ana)};
        m_service.serveFile("s.db", testenv::readAll(sess));
        m_service.serveFile("a.db", testenv::readAll(ana));
    }

    void serveSessions(int total, int perPage) { m_service.serveSessionPages(total, perPage); }
    // The offsets of the pages asked for since the last call.
    std::vector<int> pagesAsked()
    {
        std::vector<int> offsets;
        for (const testenv::WebRequest_S& r : m_service.takeRequests())
            if (r.script == "GetUserSession")
                offsets.push_back(std::stoi(r.field("offset")));
        return offsets;
    }
    int rowsInTarget() const
    {
        std::error_code ec;
        return static_cast<int>(std::count_if(
            fs::directory_iterator(m_target + "/sessions", ec), fs::directory_iterator(),
            [](const fs::directory_entry& e) { return e.path().filename().string().rfind("sess_", 0) == 0; }));
    }
    // A moment for the worker between two reads of the window's timer.
    static void tick() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

    testenv::ScriptedWebService m_service;
    CUserInfoDb m_users;
    CWebApiClient m_client;
    std::string m_target;
};

TEST_F(SessionSyncJobTest, AWholeRunBringsEverySessionWhileTheBarOnlyRises)
{
    serveSessions(3, 50);
    CSessionSyncJob job(m_client, data());
    ASSERT_TRUE(job.start(wide(m_target)));
    EXPECT_FALSE(job.start(wide(m_target))) << "one run at a time";
    std::vector<int> bar;
    for (; !job.finished(); tick())
        bar.push_back(job.progressPosition());
    job.stop();

    EXPECT_EQ(pagesAsked(), (std::vector<int>{0}));
    EXPECT_EQ(job.total(), 3);
    EXPECT_EQ(job.done(), 3);
    EXPECT_EQ(rowsInTarget(), 3);
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_EQ(job.progressPosition(), 100);
}

TEST_F(SessionSyncJobTest, ClosingMidRunEndsBeforeTheNextSessionAndJoins)
{
    serveSessions(120, 2);
    CSessionSyncJob job(m_client, data());
    // Short pages: the first brings two sessions. The service holds the second page until the
    // window's close has asked the worker to stop; none of that page may be handled then.
    job.onPageDone = [this](int offset) {
        if (offset == 0)
            m_service.hold("GetUserSession");
    };
    ASSERT_TRUE(job.start(wide(m_target)));
    std::vector<int> asked;
    for (; std::find(asked.begin(), asked.end(), 50) == asked.end() && !job.finished(); tick())
    {
        job.progressPosition();
        for (int offset : pagesAsked())
            asked.push_back(offset);
    }
    std::thread service([&job, this] {
        while (!job.stopRequested())
            std::this_thread::yield();
        m_service.release();
    });
    job.stop();
    service.join();

    EXPECT_EQ(asked, (std::vector<int>{0, 50}));
    EXPECT_FALSE(job.started()) << "joined";
    EXPECT_EQ(job.done(), 2);
    EXPECT_EQ(rowsInTarget(), 2);
}
} // namespace
