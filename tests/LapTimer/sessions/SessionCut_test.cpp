// Cutting a range of a stored session into a new one, on real stores in temporary folders.

#include "SessionCut.h"

#include "SessionsFixture.h"

#include "StartupRecovery.h"
#include "StorePath.h"
#include "TrackBeaconFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using sessionstest::narrow;
using sessionstest::wide;

namespace
{
// Notes, when the re-analysis runs, whether the analysis file was already copied.
class CheckingAnalyser : public sessionReanalysis_V
{
public:
    // Looks at the path where the new session's analysis copy belongs, so the flag tells whether
    // the copy came before this call. A true batch adds 1, which makes batches the number of batch
    // calls.
    void reCalculateSession(int sessId, bool batch) override
    {
        ids.push_back(sessId);
        batches += batch;
        sanaThere.push_back(
            fs::exists(narrow(sanaDbPath(CRegistrySetting::g_GetWorkspaceLocation(), sessId))));
    }
    std::vector<int> ids;
    std::vector<bool> sanaThere;
    int batches = 0;
};

// sqlite3_open creates the file, and the table makes it a real database for the cut to copy. An
// ASSERT in a helper leaves only the helper, so the calling SetUp goes on after a failed open.
void writeSanaFile(const std::string& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE Laps(no INTEGER); INSERT INTO Laps VALUES(7);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

std::vector<WayPoint_S> pointsOf(int id)
{
    // The count sizes the buffer and the query's result then trims it, so a short read shows as a
    // smaller size and not as zeroed points at the end.
    CSessDb db(id, L"");
    std::vector<WayPoint_S> out(static_cast<size_t>(db.countWayPoints()));
    out.resize(static_cast<size_t>(db.queryAllWayPoints(out.data(), static_cast<int>(out.size()))));
    return out;
}
} // namespace

// Gives each test one stored session of 20 points, addressed as 0 to 19 by the cut ranges, with an
// analysis file beside it.
class SessionCutTest : public sessionstest::SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        SessList_S s;
        s.raceType = 2;
        s.mapId = 1;
        s.sName = L"Alpha";
        s.devModel = 4;
        s.timezone = 120;
        s.startTime = 1700000000;
        s.driver = L"Kim";
        s.desc = L"morning";
        s.laps = 3;
        m_points = sessionstest::northPath(25.0, 25.02, 121.0, 20);
        // The longitude cycles through 121.0, 121.0001 and 121.0002, which gives the path a width.
        // The last point, 19, is at 121.0001 because 19 % 3 is 1, so the path does not end on the
        // eastern edge of its box.
        for (size_t i = 0; i < m_points.size(); ++i)
            m_points[i].lon += (i % 3) * 1e-4;
        m_source = addSession(s, m_points);
        // The file name holds the id that the store gave out, so the session has to be added
        // first.
        writeSanaFile(sessionsDir() + "/sana_" + std::to_string(m_source) + ".db");
    }

    int m_source = 0;
    std::vector<WayPoint_S> m_points;
    CheckingAnalyser m_analyser;
};

TEST_F(SessionCutTest, TheFullRangeKeepsTheStartAndRenumbersFromOne)
{
    const SessList_S source = row(m_source);
    // Both ends of a range are included, so 0 to 19 takes the whole session.
    const int id = cutSession(source, 0, 19, L"Lee", L"cut", m_analyser);
    ASSERT_GT(id, m_source);
    const SessList_S cut = row(id);
    EXPECT_EQ(cut.startTime, 1700000000);
    // 1700000000 is 2023/11/14 22:13:20 in UTC; the session's time zone of 120 minutes carries it
    // past midnight.
    EXPECT_EQ(cut.startDateTime, L"2023/11/15 00:13:20");
    EXPECT_EQ(cut.driver, L"Lee");
    EXPECT_EQ(cut.desc, L"cut");
    // Everything else the source had.
    EXPECT_EQ(cut.raceType, 2);
    EXPECT_EQ(cut.mapId, 1);
    EXPECT_EQ(cut.sName, L"Alpha");
    EXPECT_EQ(cut.devModel, 4);
    EXPECT_EQ(cut.timezone, 120);
    EXPECT_NEAR(cut.centerLat, 25.01, 1e-12);
    // The centre is the middle of the bounding box: 121.0 and 121.0002 give 121.0001. The mean of
    // the first and last points would be 121.00005 and fail here.
    EXPECT_NEAR(cut.centerLon, 121.0001, 1e-12);
    const std::vector<WayPoint_S> pts = pointsOf(id);
    ASSERT_EQ(pts.size(), m_points.size());
    for (size_t i = 0; i < pts.size(); ++i)
    {
        EXPECT_EQ(pts[i].id, static_cast<int>(i + 1));
        EXPECT_EQ(pts[i].time, m_points[i].time);
        EXPECT_DOUBLE_EQ(pts[i].lat, m_points[i].lat);
        EXPECT_DOUBLE_EQ(pts[i].lon, m_points[i].lon);
    }
    double maxLat = 0, minLat = 0, maxLon = 0, minLon = 0;
    CSessDb(id, L"").getBoundary(&maxLat, &minLat, &maxLon, &minLon);
    EXPECT_DOUBLE_EQ(maxLat, 25.02);
    EXPECT_DOUBLE_EQ(minLat, 25.0);
    EXPECT_DOUBLE_EQ(minLon, 121.0);
    EXPECT_DOUBLE_EQ(maxLon, 121.0002);
    // The analysis file was copied before the re-analysis ran; the source stays as it was.
    EXPECT_EQ(m_analyser.ids, std::vector<int>{id});
    EXPECT_EQ(m_analyser.sanaThere, std::vector<bool>{true});
    EXPECT_EQ(m_analyser.batches, 0);
    EXPECT_EQ(row(m_source).driver, L"Kim");
    EXPECT_EQ(row(m_source).laps, 3);
    EXPECT_EQ(pointsOf(m_source).size(), 20u);
}

TEST_F(SessionCutTest, ALaterRangeStartsAtItsFirstPoint)
{
    // Points 5 to 12 are 8 points, and the start moves with the first of them, 5 s after the
    // source's.
    const int id = cutSession(row(m_source), 5, 12, L"Kim", L"", m_analyser);
    ASSERT_GT(id, 0);
    const SessList_S cut = row(id);
    EXPECT_EQ(cut.startTime, 1700000005);
    EXPECT_EQ(cut.startDateTime, L"2023/11/15 00:13:25");
    const std::vector<WayPoint_S> pts = pointsOf(id);
    ASSERT_EQ(pts.size(), 8u);
    EXPECT_EQ(pts.front().id, 1);
    EXPECT_EQ(pts.back().id, 8);
    EXPECT_DOUBLE_EQ(pts.front().lat, m_points[5].lat);
    EXPECT_DOUBLE_EQ(pts.back().lat, m_points[12].lat);
    // Latitude only rises along the path, so the edges of the box are the first and last points of
    // the range.
    EXPECT_NEAR(cut.centerLat, (m_points[5].lat + m_points[12].lat) / 2, 1e-12);
    // A cut of a session without an analysis file still happens; the re-analysis makes one.
    fs::remove(sessionsDir() + "/sana_" + std::to_string(m_source) + ".db");
    // First and last may be equal, which gives a session of a single point.
    const int second = cutSession(row(m_source), 0, 0, L"", L"", m_analyser);
    ASSERT_GT(second, id);
    EXPECT_EQ(pointsOf(second).size(), 1u);
    // The notes cover both cuts: true for the first, which had an analysis file to copy, and false
    // for the second, which had none.
    EXPECT_EQ(m_analyser.sanaThere, (std::vector<bool>{true, false}));
}

TEST_F(SessionCutTest, RangesTheSessionDoesNotHoldAreRefusedWithNothingWritten)
{
    // Sorted because a directory is listed in no fixed order and the lists are compared as a
    // whole.
    const auto filesBefore = [this] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(sessionsDir()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = filesBefore();
    // Valid indices run from 0 to 19. The pairs try a reversed range, a start below 0, an end one
    // past the last point, and ranges partly or wholly outside. An end beyond the session is
    // refused, not shortened to fit.
    const struct
    {
        int first;
        int last;
    } ranges[] = {{5, 4}, {-1, 3}, {0, 20}, {20, 20}, {19, 25}, {-3, -1}};
    for (const auto& r : ranges)
        EXPECT_EQ(cutSession(row(m_source), r.first, r.last, L"", L"", m_analyser), 0)
            << r.first << "," << r.last;
    // A session without a row or without points cannot be cut either.
    SessList_S empty;
    empty.startTime = 1700000000;
    // This session has a row but no points and adds no file, so the file list taken before it must
    // still match at the end. The two sessions counted below are this one and the source.
    const int bare = addSession(empty, {});
    EXPECT_EQ(cutSession(row(bare), 0, 0, L"", L"", m_analyser), 0);
    EXPECT_EQ(cutSession(SessList_S{}, 0, 0, L"", L"", m_analyser), 0);
    EXPECT_EQ(countSessions(), 2);
    EXPECT_TRUE(m_analyser.ids.empty());
    EXPECT_EQ(filesBefore(), before);
}

// Edit Session > Create new... whose analysis cannot be stored, or that is killed before its
// analysis is in: no second session with the range's start and no laps stays, nor any file of it;
// the source is unchanged, and the user hears why, at once or at the next start.
TEST_F(SessionCutTest, ACutThatFailsOrIsKilledLeavesNoHalfSession)
{
    const auto filesNow = [this] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(sessionsDir()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = filesNow();

    // Refuses through its return value. The cut must then take back what it has written, return 0
    // and fill in the reason.
    class Refusing : public sessionReanalysis_V
    {
    public:
        void reCalculateSession(int, bool) override {}
        bool analyseImportedSession(int) override { return false; }
    } refusing;
    CString why;
    EXPECT_EQ(cutSession(row(m_source), 2, 9, L"", L"", refusing, &why), 0);
    EXPECT_FALSE(why.IsEmpty());
    EXPECT_EQ(countSessions(), 1);
    EXPECT_EQ(filesNow(), before);

    // The cut runs in a child process, so it can be stopped for good halfway while the parent
    // lives on to look at what was left on disk.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Killed as its analysis begins: the points and the analysis copy are in.
        class Killed : public sessionReanalysis_V
        {
        public:
            // _exit runs no destructors and no exit handlers, so the cut gets no chance to clean
            // up. Status 0 comes only from here: if the cut returns, the child exits with 1 and
            // the parent's check fails.
            void reCalculateSession(int, bool) override { _exit(0); }
        } killed;
        cutSession(row(m_source), 2, 9, L"", L"", killed);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(countSessions(), 2) << "the kill came before the new row";

    // Plays the next start of the program. The recovery has to find the unfinished cut, remove its
    // row and files, and report it by its kind and by the time of point 2, where the range began.
    const CStartupRecovery::Report_S report = CStartupRecovery(*sessions(), tracks(), data()).run();
    ASSERT_EQ(report.removed.size(), 1u);
    EXPECT_EQ(report.removed[0].kind, kNewSessionCut);
    EXPECT_EQ(report.removed[0].startTime, m_points[2].time);
    const CString text = CStartupRecovery::lostText(report);
    // Find returns -1 when there is no match. The text must name the action that was lost and not
    // confuse it with an unfinished device import.
    EXPECT_NE(text.Find(L"Create new"), -1) << narrow(text);
    EXPECT_EQ(text.Find(L"Read the device"), -1) << narrow(text);
    EXPECT_EQ(countSessions(), 1);
    EXPECT_EQ(filesNow(), before);
    EXPECT_EQ(pointsOf(m_source).size(), 20u);
}

TEST_F(SessionCutTest, ThePreviewLoadsTheGatesOfTheSessionsTrack)
{
    CTrackBeaconFiles files(data(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                            CSessListDb::getInstance());
    const std::vector<CString> gates = {sessionstest::gateAcross(0, 25.01, 121.0),
                                        sessionstest::gateAcross(3, 25.015, 121.0)};
    // Both tracks get the same gates and differ only in the star, so loading the wrong one for
    // "Loop" would show as a list that is not empty.
    LocalTrack_S user;
    user.trackType = TRACK_USER;
    user.fName = L"*Loop";
    addTrack(user, gates);
    LocalTrack_S plain;
    plain.trackType = TRACK_USER;
    plain.fName = L"Loop";
    addTrack(plain, gates);

    SessList_S s = row(m_source);
    // With a map id of 0 the track is looked up by the session's name.
    s.mapId = 0;
    // Starts at -1 so that the 0 expected below proves that the call wrote it.
    int mapId = -1;
    s.sName = L"*Loop";
    EXPECT_EQ(loadCutTrackLines(s, files, &mapId), gates);
    EXPECT_EQ(mapId, 0);
    // A name without the leading "*" loads nothing, even when a track has it.
    s.sName = L"Loop";
    EXPECT_TRUE(loadCutTrackLines(s, files, &mapId).empty());
    s.sName = L"*Nowhere";
    EXPECT_TRUE(loadCutTrackLines(s, files, &mapId).empty());
    // By the catalogue's map id: the picture is looked up by it, gates or not.
    s.mapId = 1;
    s.sName = L"Alpha";
    loadCutTrackLines(s, files, &mapId);
    EXPECT_EQ(mapId, 1);
}
