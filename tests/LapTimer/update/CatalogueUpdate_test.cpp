/*
 * Runs the whole catalogue update against real stores in temporary folders, while the downloads,
 * the frame and the progress window are replaced by objects that write down what they are asked. A
 * test fills m_answer with the tracks reported as changed, calls runCatalogueUpdate and compares
 * those notes with the stores. The order under test is fixed: the affected sessions are recorded,
 * the files are fetched, the catalogue changes, and then each session is analysed and leaves the
 * record. The stores are shared singletons, so they must be pointed at fresh folders before each
 * test.
 */
#include "CatalogueUpdate.h"

#include "FrameDisableCount.h"
#include "LangString.h"
#include "LapTimer/stores/CatalogueFixture.h"
#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessionReanalysis.h"
#include "StorePath.h"
#include "TrackAssignment.h"
#include "TrackBeaconFiles.h"
#include "TrackMapDb.h"

#include "Platform/FormatW.h"
#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/DiskFullText.h"
#include "support/FakeGuiServices.h"
#include "support/FrameStores.h"
#include "support/FullDiskVfs.h"
#include "support/RecordingProgress.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Fetches without a network: it writes one character to the path asked for, or fails and writes
// nothing when the address contains "broken". The address is noted either way, so failed attempts
// count as asked.
class NullFetcher : public trackFileFetcher_V
{
public:
    bool fetchToFile(const CString& address, const CString& path) override
    {
        m_asked.push_back(plat::wideToUtf8(address.str()));
        // The record is read at the moment of the fetch, since by the end of a good run it is
        // empty again and could not show what came first.
        m_pending.push_back(CSessListDb::getInstance()->pendingReanalyses());
        if (m_asked.back().find("broken") != std::string::npos)
            return false;
        testenv::writeFile(plat::wideToUtf8(path.str()), "x");
        return true;
    }
    std::vector<std::string> m_asked;
    // The sessions recorded for analysing again at each fetch.
    std::vector<std::vector<int>> m_pending;
};

// Plays both the main frame and the window that gets disabled, and analyses nothing, so a test
// sees just which calls the update makes and in what order.
class SpyFrame : public catalogueFrame_V, public frameWindow_V
{
public:
    void reCalculateSession(int sessId) override
    {
        m_recalculated.push_back(sessId);
        // Taken while the session is being analysed, so the session itself should still be in the
        // list.
        m_pending.push_back(CSessListDb::getInstance()->pendingReanalyses());
    }
    void postRefreshViews() override { ++m_nRefreshes; }
    bool startTrackImagePhase() override
    {
        ++m_nImagePhases;
        return m_bTimerSets;
    }
    void enableFrame(bool enable) override { m_enables.push_back(enable); }
    std::vector<int> m_recalculated;
    // The sessions recorded for analysing again as each is analysed.
    std::vector<std::vector<int>> m_pending;
    int m_nRefreshes = 0;
    int m_nImagePhases = 0;
    // What startTrackImagePhase answers; false plays a timer that could not be set.
    bool m_bTimerSets = true;
    // Each run should add false and then true, whatever its outcome, or the frame would stay
    // disabled.
    std::vector<bool> m_enables;
};

// A catalogue row as the server would report it, named after its number: 1 gives "T1" and an
// address ending in T1.bcnx. The date decides whether it counts as newer than the stored row.
TrackMap_S changed(int mapId, int updateDate)
{
    TrackMap_S r;
    r.mapId = mapId;
    r.trackType = 1;
    r.status = 1;
    r.sName = CString(L"T") + CString(std::to_wstring(mapId));
    r.boundary = L"{\"LBLat\":24.9,\"LBLon\":120.9,\"RTLat\":25.1,\"RTLon\":121.1}";
    r.bcnxUrl = L"https://storage.test/" + r.sName + L".bcnx";
    r.updateDate = updateDate;
    return r;
}

class CatalogueRunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_data = testenv::makeTempDir("data");
        m_workspace = testenv::makeTempDir("ws");
        // The shared stores are moved to this test's folders before anything is written, so
        // nothing carries over from the test before.
        testenv::rerootFrameStores(m_workspace, m_data);
        // Tracks 1 and 2 are dated 100 and track 3 is dated 500, so an answer dated 200 is newer
        // for the first two, while the newest date in the store stays 500.
        testcat::writeCatalogue(m_data,
                                {{1, 0, 1, 1, "T1", "{}", 25, 121, {24.9, 120.9, 25.1, 121.1}, "", 100},
                                 {2, 0, 1, 1, "T2", "{}", 25, 121, {24.9, 120.9, 25.1, 121.1}, "", 100},
                                 {3, 0, 1, 1, "T3", "{}", 25, 121, {24.9, 120.9, 25.1, 121.1}, "", 500}});
        CTrackMapDb::getInstance().rootAt(CString(plat::utf8ToWide(m_data)));
        CLocalTrackDb::getInstance().rootAt(CString(plat::utf8ToWide(m_data)));
        // Messages collect in a shared object, so those of earlier tests are cleared.
        testenv::testGuiServices().reset();
        m_disable.setWindow(&m_frame);
        m_in.maps = &CTrackMapDb::getInstance();
        m_in.localTracks = &CLocalTrackDb::getInstance();
        m_in.sessions = CSessListDb::getInstance();
        m_in.fetcher = &m_fetcher;
        m_in.progress = &m_progress;
        m_in.frameDisable = &m_disable;
        // Takes the place of the query for changed tracks. It reads m_answer when called, so a
        // test can fill it after SetUp, and it notes the date it was asked from.
        m_in.changedTracks = [this](int since) {
            m_sinceDates.push_back(since);
            return m_answer;
        };
    }
    // Tests set this program-wide flag to skip the picture phase; left on, it would change the
    // test that needs that phase.
    void TearDown() override { CRegistrySetting::g_SetTrackMapDownloaded(false); }

    // The session list starts empty, so ids follow the order of insertion: two sessions on track 1
    // and then one on track 3 become 1, 2 and 3. Several tests rely on these numbers.
    void addSessions(int mapId, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            SessList_S s;
            s.mapId = mapId;
            s.sName = L"session";
            ASSERT_GT(CSessListDb::getInstance()->insertSession(s), 0);
        }
    }
    std::vector<CString> messages() { return testenv::testGuiServices().messages(); }

    std::string m_data;
    std::string m_workspace;
    NullFetcher m_fetcher;
    testenv::RecordingProgress m_progress;
    SpyFrame m_frame;
    CFrameDisableCount m_disable;
    CatalogueUpdateInputs_S m_in;
    std::vector<TrackMap_S> m_answer;
    std::vector<int> m_sinceDates;
};

TEST_F(CatalogueRunTest, NothingNewIsToldOnlyAfterTheMenu)
{
    CRegistrySetting::g_SetTrackMapDownloaded(true);
    // The last argument says whether the user asked from the menu. A run nobody asked for finds
    // nothing new and stays silent.
    runCatalogueUpdate(m_in, m_frame, false);
    EXPECT_TRUE(messages().empty());
    runCatalogueUpdate(m_in, m_frame, true);
    EXPECT_EQ(messages(), (std::vector<CString>{L"TrackMap is the last version."}));
    // Both runs ask for changes since 500, the newest date in the catalogue.
    EXPECT_EQ(m_sinceDates, (std::vector<int>{500, 500}));
    EXPECT_EQ(m_frame.m_enables, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(m_frame.m_nImagePhases, 0);
}

TEST_F(CatalogueRunTest, ChangedTracksDropLocalCopiesAndReanalyseTheirSessions)
{
    CRegistrySetting::g_SetTrackMapDownloaded(true);
    LocalTrack_S copy;
    // The local copy has to exist beforehand, or its absence after the update would mean nothing.
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByMapId(1, &copy));
    addSessions(1, 2);
    addSessions(3, 1);
    // Track 3 is not newer than its row: not rewritten, yet its sessions are analysed again.
    m_answer = {changed(1, 200), changed(2, 200), changed(3, 500)};

    runCatalogueUpdate(m_in, m_frame, false);

    // Two sessions of track 1 and one of track 3; track 2 has none.
    EXPECT_EQ(m_frame.m_recalculated.size(), 3u);
    EXPECT_EQ(m_frame.m_nRefreshes, 2);
    LocalTrack_S gone;
    // Either no copy is found or it has another id; what must not come back is the old copy.
    EXPECT_FALSE(CLocalTrackDb::getInstance().queryTrackByMapIdAndEdit(1, &gone, false) &&
                 gone.id == copy.id);
    // Two files for each of the two rewritten tracks. Track 3 carries the date it already has and
    // asks for none.
    EXPECT_EQ(m_fetcher.m_asked.size(), 4u) << "rows 1 and 2 with their pictures";
    // The first window counts all three tracks but shows steps only for the two that are
    // rewritten, at 0 and 33 percent. Then each track with sessions gets a window of its own.
    // There the count runs from 0 for the first session to 100 for the last, so a single session
    // shows 100 at once.
    const std::vector<std::string> expected = {"show",
                                               "0 ",
                                               "0 Update Tracks (1 / 3)",
                                               "33 Update Tracks (2 / 3)",
                                               "hide",
                                               "show",
                                               "0 ",
                                               "0 Applying the track, please wait... (1 / 2)",
                                               "100 Applying the track, please wait... (2 / 2)",
                                               "hide",
                                               "show",
                                               "0 ",
                                               "100 Applying the track, please wait... (1 / 1)",
                                               "hide"};
    EXPECT_EQ(m_progress.m_events, expected);
    EXPECT_EQ(messages(), (std::vector<CString>{L"Update Completed!"}));
    EXPECT_EQ(m_frame.m_enables, (std::vector<bool>{false, true}));
}

// A stop anywhere after the catalogue began to change leaves the sessions not yet analysed
// recorded, and the next start analyses them against the new gates.
TEST_F(CatalogueRunTest, TheSessionsAreRecordedBeforeTheCatalogueChangesAndLeaveTheRecordOneByOne)
{
    CRegistrySetting::g_SetTrackMapDownloaded(true);
    addSessions(1, 2);
    addSessions(3, 1);
    m_answer = {changed(1, 200), changed(3, 500)};

    runCatalogueUpdate(m_in, m_frame, false);

    ASSERT_FALSE(m_fetcher.m_pending.empty());
    // At the first fetch all three sessions are already in the record, including the one on track
    // 3, whose row is not rewritten.
    EXPECT_EQ(m_fetcher.m_pending.front(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m_frame.m_recalculated, (std::vector<int>{1, 2, 3}));
    // Each session leaves only after its own analysis: 1 is still listed during its turn and gone
    // by the turn of 2. A stop in between therefore repeats a session rather than losing it.
    EXPECT_EQ(m_frame.m_pending, (std::vector<std::vector<int>>{{1, 2, 3}, {2, 3}, {3}}));
    EXPECT_TRUE(CSessListDb::getInstance()->pendingReanalyses().empty());
}

// The catalogue's sessions analysed by the program's own analysis: two whose point files are
// gone are left recorded and said in one box naming both; the whole one is analysed and leaves
// the record.
class AnalysingFrame : public SpyFrame
{
public:
    explicit AnalysingFrame(const std::string& data)
        : m_files(CString(plat::utf8ToWide(data)), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                  CSessListDb::getInstance()),
          m_assignment(m_files, m_current), m_analysis(m_assignment, m_files)
    {}
    // Replaces the noting of SpyFrame with the real analysis, so m_recalculated stays empty with
    // this frame.
    void reCalculateSession(int sessId) override { m_analysis.reCalculateSession(sessId, false); }
    bool reanalyse(int sessId) override { return m_analysis.reanalyse(sessId); }
    sessionReanalysis_V* analyser() override { return &m_analysis; }

private:
    // Members are built in the order declared here, and the later ones take references to the
    // earlier, so the order must stay.
    CTrackBeaconFiles m_files;
    CCurrentBeaconSet m_current;
    CTrackAssignment m_assignment;
    CSessionReanalysis m_analysis;
};

TEST_F(CatalogueRunTest, SessionsWhosePointFilesAreGoneStayRecordedAndAreSaidOnce)
{
    CRegistrySetting::g_SetTrackMapDownloaded(true);
    addSessions(1, 3);
    WayPoint_S point{};
    point.id = 1;
    point.time = 1700000000;
    point.lat = 25.0;
    point.lon = 121.0;
    // Only session 2 gets a point file; 1 and 3 exist just as rows in the session list.
    ASSERT_TRUE(CSessDb(2, L"").insertWayPoints(&point, 1));
    m_answer = {changed(1, 200)};
    AnalysingFrame frame(m_data);

    runCatalogueUpdate(m_in, frame, false);

    // The failed sessions stay for a later attempt, and their failure does not keep session 2 from
    // being analysed.
    EXPECT_EQ(CSessListDb::getInstance()->pendingReanalyses(), (std::vector<int>{1, 3}));
    const std::vector<CString> said = messages();
    ASSERT_EQ(said.size(), 2u) << "the sessions said once, then the update's end";
    const CString lead = langString(2900);
    // The message has a placeholder filled with the paths, so only its fixed text is searched for:
    // Mid starts two characters from the percent sign, just past the placeholder.
    EXPECT_NE(said[0].Find(lead.Mid(lead.Find(L'%') + 2)), -1) << plat::wideToUtf8(said[0].str());
    for (int id : {1, 3})
        EXPECT_NE(said[0].Find(sessDbPath(CRegistrySetting::g_GetWorkspaceLocation(), id)), -1)
            << plat::wideToUtf8(said[0].str());
    // Opening a database could create an empty one, after which the missing points would look like
    // a session without any.
    EXPECT_FALSE(std::filesystem::exists(plat::wideToUtf8(sessDbPath(CRegistrySetting::g_GetWorkspaceLocation(), 1).str())))
        << "never made anew";
}

// Without the record the catalogue would change with nothing to finish the analyses a stop cut
// short: it stays as it was, and the next update brings the same tracks again.
TEST_F(CatalogueRunTest, AnUpdateWhoseSessionsCannotBeRecordedChangesNothingAndSaysWhy)
{
    CRegistrySetting::g_SetTrackMapDownloaded(true);
    addSessions(1, 1);
    m_answer = {changed(1, 200)};
    {
        // Only the sessions folder is full, and only inside this block, so the checks below read
        // the stores under normal conditions.
        testenv::FullDiskVfs full(m_workspace + "/sessions");
        runCatalogueUpdate(m_in, m_frame, false);
    }
    // Recording comes before fetching, so a failure there means that no file was even asked for.
    EXPECT_TRUE(m_fetcher.m_asked.empty());
    EXPECT_TRUE(m_frame.m_recalculated.empty());
    LocalTrack_S copy;
    EXPECT_TRUE(CLocalTrackDb::getInstance().queryTrackByMapId(1, &copy)) << "the local copy stays";
    EXPECT_EQ(CTrackMapDb::getInstance().getLatestUpdateDate(), 500);
    EXPECT_EQ(messages(), (std::vector<CString>{testenv::diskFullText(2860)}));
    // The frame is enabled again on the failing path too.
    EXPECT_EQ(m_frame.m_enables, (std::vector<bool>{false, true}));
}

// The catalogue changes whole or not at all: when a file does not arrive or the catalogue cannot
// be written, no row, file or local copy changes, no session is analysed or left recorded, and
// the user hears which track or why.
TEST_F(CatalogueRunTest, AnUpdateThatCannotBeWholeChangesNothingAndSaysWhy)
{
    CRegistrySetting::g_SetTrackMapDownloaded(true);
    addSessions(1, 1);
    LocalTrack_S kept;
    // The id is kept so that the checks can tell the same copy from one dropped and made again.
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByMapId(1, &kept));
    TrackMap_S missing = changed(1, 200);
    // The word "broken" in the address is what makes NullFetcher fail.
    missing.bcnxUrl = L"https://storage.test/broken.bcnx";
    CString notFetched;
    notFetched.Format(plat::runtimeFormat(langString(2862)), L"T1");
    const struct
    {
        const char* what;
        TrackMap_S track;
        bool fullDisk;
        CString said;
    } cases[] = {
        {"a file that does not arrive", missing, false, notFetched},
        {"a full disk", changed(1, 200), true, testenv::diskFullText(2863)},
    };
    for (const auto& c : cases)
    {
        testenv::testGuiServices().reset();
        m_answer = {c.track};
        {
            // The full disk exists only in the case that wants it and ends with the block, before
            // the stores are read. This time it covers the catalogue's folder, so the sessions can
            // still be recorded and must be taken off the record again.
            std::optional<testenv::FullDiskVfs> full;
            if (c.fullDisk)
                full.emplace(m_data + "/maps");
            runCatalogueUpdate(m_in, m_frame, false);
        }
        EXPECT_TRUE(m_frame.m_recalculated.empty()) << c.what;
        EXPECT_TRUE(CSessListDb::getInstance()->pendingReanalyses().empty()) << c.what;
        LocalTrack_S copy;
        EXPECT_TRUE(CLocalTrackDb::getInstance().queryTrackByMapIdAndEdit(1, &copy, false)) << c.what;
        EXPECT_EQ(copy.id, kept.id) << c.what;
        EXPECT_EQ(CTrackMapDb::getInstance().getLatestUpdateDate(), 500) << c.what;
        // Not even an empty folder for the beacon files may be left behind.
        EXPECT_FALSE(std::filesystem::exists(m_data + "/maps/bcnx")) << c.what;
        EXPECT_EQ(messages(), (std::vector<CString>{c.said})) << c.what;
    }
    // A fetch the program's closing cut short leaves the catalogue as it was without a word.
    std::atomic<bool> closing{true};
    // The flag is already set when the run starts. The fetch fails as in the first case above, but
    // now the user gets no message, since the program is closing.
    m_in.closing = &closing;
    m_answer = {missing};
    testenv::testGuiServices().reset();
    EXPECT_FALSE(runCatalogueUpdate(m_in, m_frame, false));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(CTrackMapDb::getInstance().getLatestUpdateDate(), 500);
}

TEST_F(CatalogueRunTest, PicturesNotYetFetchedHandOverToThePicturePhase)
{
    m_answer = {changed(1, 200)};
    // The downloaded flag is off here, so the run hands over to the picture phase and leaves the
    // closing message unsaid.
    runCatalogueUpdate(m_in, m_frame, true);
    EXPECT_EQ(m_frame.m_nImagePhases, 1);
    EXPECT_TRUE(messages().empty());

    // If the phase cannot start, its error is the only message. The same answer serves again
    // although track 1 is by now up to date.
    m_frame.m_bTimerSets = false;
    runCatalogueUpdate(m_in, m_frame, true);
    EXPECT_EQ(messages(),
              (std::vector<CString>{L"[thread_partial_update_tracks] Error: SetTimer failed..."}));
}

TEST_F(CatalogueRunTest, AFailingPictureIsLoggedOnceAndStillCounted)
{
    testenv::DebugLogCapture log;
    int done = 0;
    // The lists run in parallel, the first address going to the first file name. One address
    // works, one fails in the fetcher, and one is not a web address.
    downloadTrackImages({L"https://s/a_pc.png", L"https://s/broken_pc.png", L"file:///etc/passwd"},
                        {L"a_1.png", L"broken_2.png", L"c_3.png"}, CString(plat::utf8ToWide(m_data)),
                        m_fetcher, [&done] { ++done; });
    // The callback runs once per picture whatever its outcome, so a progress count reaches its end
    // despite failures.
    EXPECT_EQ(done, 3);
    EXPECT_TRUE(std::filesystem::exists(m_data + "/maps/png/a_1.png"));
    EXPECT_FALSE(std::filesystem::exists(m_data + "/maps/png/c_3.png"));
    const std::wstring text = log.text();
    EXPECT_NE(text.find(L"[downloadMapImg] download all track map img [https://s/broken_pc.png] ... [fail]"),
              std::wstring::npos);
    EXPECT_NE(text.find(L"[file:///etc/passwd] ... [fail]"), std::wstring::npos);
    // Three pictures but two requests: the file address is turned down before it reaches the
    // fetcher, and is still logged as failed.
    EXPECT_EQ(m_fetcher.m_asked.size(), 2u);

    done = 0;
    // Empty lists are allowed and call nothing back.
    downloadTrackImages({}, {}, CString(plat::utf8ToWide(m_data)), m_fetcher, [&done] { ++done; });
    EXPECT_EQ(done, 0);
}
} // namespace
