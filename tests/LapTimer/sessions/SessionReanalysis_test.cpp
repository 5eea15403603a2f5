/*
 * Runs the re-analysis on sessions with synthetic points, first one at a time and then as a batch.
 * Points go into the session's store; CSessionReanalysis mends them, times the laps on the track's
 * gates and updates the analysis file and the session row. CBatchReanalysis does the same for the
 * other sessions of a track on several workers, noting them as pending first and giving back its
 * frame disable hold at the end. The last tests fill the disk at chosen moments to see which
 * results survive.
 */
#include "BatchReanalysis.h"
#include "BeaconLines.h"
#include "ConditionDb.h"
#include "ImportContext.h"
#include "LangString.h"
#include "SessAnaDb.h"
#include "SessionReanalysis.h"
#include "SessionsFixture.h"
#include "SportProjMgr.h"
#include "TrackAssignment.h"
#include "WriteFailure.h"

#include "LapTimer/laptiming/SyntheticSession.h"
#include "Platform/FormatW.h"
#include "support/DiskFullText.h"
#include "support/FakeGuiServices.h"
#include "support/FullDiskVfs.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

using namespace sessionstest;

namespace
{
// Laps of a 1.6 km loop, one lap per pace (m/s).
// Reaches the start gate (50 m on) first, so each pace covers one lap from the gate on.
// A negative pace p drives the first half of its lap at -p and the second at -p + 2.
std::vector<WayPoint_S> loopSession(const synth::Track& track, const std::vector<double>& paces)
{
    // The motion has to start at the first pace's speed, so a negative pace counts by its size. A
    // pace of -30 drives half a lap at 30 and, as 2 - (-30), the other half at 32.
    synth::Motion motion(0.0, std::fabs(paces.front()));
    motion.holdOver(50.0);
    for (double v : paces)
        if (v > 0)
            motion.setSpeed(v).holdOver(track.length());
        else
            motion.setSpeed(-v).holdOver(track.length() / 2).setSpeed(2 - v).holdOver(track.length() / 2);
    std::vector<WayPoint_S> out;
    for (const GpsLogPoint_S& s : synth::sampleSession(track, motion, 5))
        out.push_back(synth::wayPointOf(s));
    return out;
}

CString gateLine(const Beacon_S& b)
{
    double ends[4];
    CGeoCalc().gateEndPoints(&b, ends);
    return formatGateLine(b.type, ends[0], ends[1], ends[2], ends[3], b.heading);
}

// Counts the calls per session and passes each one on to the real analyser. Batch workers may call
// it at the same time, so the map is only touched under the lock.
class CountingAnalyser : public sessionReanalysis_V
{
public:
    explicit CountingAnalyser(sessionReanalysis_V& real) : m_real(real) {}
    void reCalculateSession(int sessId, bool batch) override
    {
        {
            // The lock ends with this block, before the analysis; held longer, it would let only
            // one worker analyse at a time.
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_counts[sessId];
        }
        m_real.reCalculateSession(sessId, batch);
    }
    std::map<int, int> counts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_counts;
    }

private:
    sessionReanalysis_V& m_real;
    std::mutex m_lock;
    std::map<int, int> m_counts;
};

// Keeps the status texts in the order they were set. The batch may set them from its own threads,
// so writing and reading share a lock, and all() hands out a copy.
class RecordingLabel : public statusLabel_V
{
public:
    void setText(const CString& text) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        texts.push_back(text);
    }
    void show(bool) override {}
    std::vector<CString> all()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return texts;
    }

private:
    std::mutex m_lock;
    std::vector<CString> texts;
};

// Holds one re-analysis setup per test. The assignment is built on m_files and m_current, and the
// re-analysis on the assignment and m_files, so the members are declared in that order and
// destroyed in reverse.
class ReanalysisTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        m_env = testenv::makeTempDir("env");
        // The condition store is a singleton; a fresh folder keeps conditions added by one test
        // out of the next.
        CConditionDb::getInstance()->reRoot(wide(m_env));
    }

    // A user track "*Loop" with one start/finish gate on the loop's first straight.
    int addLoopTrack()
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.status = 1;
        t.type = L"CT";
        t.fName = L"*Loop";
        // The gate lies 50 m along, the same distance loopSession drives before its first lap, so
        // each pace runs from gate to gate.
        return addTrack(t, {gateLine(m_track.gate(0, 50.0))});
    }

    int addLoopSession(const std::vector<double>& paces, int minLapTime = 0)
    {
        SessList_S s;
        s.raceType = RACE_SPRINT;
        s.sName = L"*Loop";
        s.minValidLapTime = minLapTime;
        return addSession(s, loopSession(m_track, paces));
    }

    std::vector<WayPoint_S> pointsOf(int id)
    {
        CSessDb db(id, L"");
        std::vector<WayPoint_S> v(static_cast<size_t>(db.countWayPoints()));
        db.queryAllWayPoints(v.data(), static_cast<int>(v.size()));
        return v;
    }

    std::string sana(int id) const { return sessionsDir() + "/sana_" + std::to_string(id) + ".db"; }

    synth::Track m_track{400.0, 300.0, 40.0, 48.0, 11.0};
    std::string m_env;
    CTrackBeaconFiles m_files{CString(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                              CSessListDb::getInstance()};
    CCurrentBeaconSet m_current;
    std::unique_ptr<CTrackAssignment> m_assignment;
    std::unique_ptr<CSessionReanalysis> m_reanalysis;

    // Builds the objects on first use and returns the same one after that. m_files starts with an
    // empty folder and gets the real one here, before the two others are made from it.
    // m_assignment is null until then, so a test that passes *m_assignment has to call
    // reanalysis() in an earlier statement; the order in which the arguments of one call are
    // evaluated is not fixed.
    CSessionReanalysis& reanalysis()
    {
        if (!m_reanalysis)
        {
            m_files = CTrackBeaconFiles(data(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                                        CSessListDb::getInstance());
            m_assignment = std::make_unique<CTrackAssignment>(m_files, m_current);
            m_reanalysis = std::make_unique<CSessionReanalysis>(*m_assignment, m_files);
        }
        return *m_reanalysis;
    }
};

WayPoint_S stamped(int id, int time, int ms)
{
    WayPoint_S w = point(id, 48.0 + id * 0.0001, 11.0, 0);
    w.time = time;
    w.ms = ms;
    return w;
}
} // namespace

TEST(RepairMilliseconds, MendsOnlyTheFirstBackwardStep)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> in;  // time, ms
        std::vector<std::pair<int, int>> out; // expected
        bool changed;
    };
    const int t = 1700000000;
    // The first point that goes back is set one preceding interval after its neighbour, and the
    // points behind it get the same shift. In the third case 50 follows 100 after an interval of
    // 100: it becomes 200, a shift of 150, so 300 and 200 become 450 and 350 and their own
    // backward step stays. A backward first pair has no interval before it, so the second point
    // lands on the time of the first.
    const std::vector<Case> cases = {
        {"missing carry",
         {{t, 900}, {t, 950}, {t, 0}, {t, 50}},
         {{t, 900}, {t, 950}, {t + 1, 0}, {t + 1, 50}},
         true},
        {"first pair backward", {{t, 500}, {t, 400}, {t, 500}}, {{t, 500}, {t, 500}, {t, 600}}, true},
        {"second step kept",
         {{t, 0}, {t, 100}, {t, 50}, {t, 300}, {t, 200}},
         {{t, 0}, {t, 100}, {t, 200}, {t, 450}, {t, 350}},
         true},
        {"in order", {{t, 0}, {t, 100}}, {{t, 0}, {t, 100}}, false},
    };
    for (const Case& c : cases)
    {
        std::vector<WayPoint_S> pts;
        for (size_t i = 0; i < c.in.size(); ++i)
            pts.push_back(stamped(static_cast<int>(i + 1), c.in[i].first, c.in[i].second));
        EXPECT_EQ(CSessionReanalysis::repairMilliseconds(&pts), c.changed) << c.what;
        for (size_t i = 0; i < c.out.size(); ++i)
        {
            EXPECT_EQ(pts[i].time, c.out[i].first) << c.what << " point " << i;
            EXPECT_EQ(pts[i].ms, c.out[i].second) << c.what << " point " << i;
        }
    }
}

TEST_F(ReanalysisTest, RepairsTheStoredTimesOnceAndAnalysesTheLoop)
{
    addLoopTrack();
    std::vector<WayPoint_S> pts = loopSession(m_track, {20, 20, 20, 20});
    // 12:00:00.900, .950, then .000 where the logger dropped the second's carry.
    const int t0 = pts[0].time;
    pts[0].ms = 900;
    pts[1].time = t0;
    pts[1].ms = 950;
    // From point 2 on the points are 200 ms apart, five to a second, counted from t0 again. That
    // makes point 2 the step back and point 7 the start of the next second.
    for (size_t i = 2; i < pts.size(); ++i)
        pts[i].time = t0 + static_cast<int>((i - 2) / 5), pts[i].ms = static_cast<int>((i - 2) % 5) * 200;
    SessList_S s;
    s.raceType = RACE_SPRINT;
    s.sName = L"*Loop";
    const int id = addSession(s, pts);

    reanalysis().reCalculateSession(id, false);
    const std::vector<WayPoint_S> after = pointsOf(id);
    ASSERT_EQ(after.size(), pts.size());
    // The interval before the step is 50 ms, so .950 is followed by t0 + 1 at .000. The shift is
    // one second, which takes point 7 from t0 + 1 to t0 + 2.
    EXPECT_EQ(after[2].time, t0 + 1);
    EXPECT_EQ(after[2].ms, 0);
    EXPECT_EQ(after[7].time, t0 + 2);
    EXPECT_EQ(after[7].ms, 0);
    EXPECT_GE(row(id).laps, 3);

    // Already in order: a second analysis leaves the points alone.
    reanalysis().reCalculateSession(id, false);
    const std::vector<WayPoint_S> again = pointsOf(id);
    ASSERT_EQ(again.size(), after.size());
    EXPECT_EQ(again[7].time, after[7].time);
}

TEST_F(ReanalysisTest, HeadingsAreRecomputedOnlyWhenMoreThanOneInTenIsMissing)
{
    // Out of 100 points, 10 missing headings are exactly one in ten and still tolerated; 11 are
    // not.
    for (int zeros : {10, 11})
    {
        std::vector<WayPoint_S> pts = northPath(48.0, 48.01, 11.0, 100);
        for (WayPoint_S& p : pts)
            p.heading = 45.0;
        // Spreads the zeros over points 0, 9, 18 and so on, up to 90 at most, so point 0 lacks its
        // heading while point 1 has a 45 that does not fit the path.
        for (int i = 0; i < zeros; ++i)
            pts[static_cast<size_t>(i * 9)].heading = 0;
        SessList_S s;
        s.raceType = RACE_DRAG;
        const int id = addSession(s, pts);
        reanalysis().repairHeadings(id);
        const std::vector<WayPoint_S> after = pointsOf(id);
        if (zeros == 10)
        {
            EXPECT_EQ(after[0].heading, 0);
            EXPECT_EQ(after[1].heading, 45.0);
        }
        else
        {
            // Point 1 had a heading of 45, so a 0 there shows that present headings are replaced
            // too, not just the gaps filled.
            EXPECT_NEAR(after[0].heading, 0.0, 1e-6); // due north
            EXPECT_NEAR(after[1].heading, 0.0, 1e-6);
            EXPECT_NEAR(after[99].heading, 0.0, 1e-6);
        }
    }
    SessList_S s;
    s.raceType = RACE_DRAG;
    const int lone = addSession(s, {point(1, 48.0, 11.0)});
    reanalysis().repairHeadings(lone);
    EXPECT_EQ(pointsOf(lone)[0].heading, 0);
}

TEST_F(ReanalysisTest, TheTopSpeedLapMayBeAFailedLap)
{
    addLoopTrack();
    // Laps of about 80 s at 20 m/s and 53 s at 30 to 32 m/s; a 60 s minimum fails the fast one.
    const int id = addLoopSession({20, 20, -30, 20, 20}, 60);
    reanalysis().reCalculateSession(id, false);
    const SessList_S r = row(id);
    ASSERT_GE(r.laps, 3);
    CSessAnaDb db(id, 0);
    LapRecord_S top{};
    ASSERT_TRUE(db.queryLapById(r.maxSpdLapNo, &top));
    EXPECT_EQ(top.bFailed, 1);
    // 32 m/s in the faster half of the failed lap is 115.2 km/h.
    EXPECT_NEAR(r.maxSpd, 115.2, 1.0);
    // The fast lap takes the least time but failed, so the best lap has to be one of the others.
    LapRecord_S best{};
    ASSERT_TRUE(db.queryLapById(r.bestLapNo, &best));
    EXPECT_EQ(best.bFailed, 0);
}

TEST_F(ReanalysisTest, DragConditionsAreCarriedOverAndAddedToTheStore)
{
    SessList_S s;
    s.raceType = RACE_DRAG;
    s.sName = L"0-70 km/h";
    std::vector<WayPoint_S> pts = northPath(48.0, 48.01, 11.0, 50);
    const int id = addSession(s, pts);
    {
        // The block closes this handle before the analysis replaces the file.
        CSessAnaDb db(id, 0);
        DragCondition_S c{};
        c.type = 0;
        std::strcpy(c.name, "0-70 km/h");
        c.v2 = 70;
        db.insertCondition(&c);
    }
    ASSERT_FALSE(CConditionDb::getInstance()->existsConditionName(L"0-70 km/h"));
    reanalysis().reCalculateSession(id, false);
    EXPECT_TRUE(CConditionDb::getInstance()->existsConditionName(L"0-70 km/h"));
    CSessAnaDb db(id, 0);
    // One condition, so the old one was carried into the new file and not doubled.
    EXPECT_EQ(db.countConditions(), 1);
}

TEST_F(ReanalysisTest, TheCurrentSessionRebuildsOnlyTheComparisonItNames)
{
    addLoopTrack();
    const int other = addLoopSession({21, 21, 21});
    const int id = addLoopSession({20, 20, 20});
    // other goes into the first comparison slot and 0 leaves the second one empty, which is why c2
    // comes back null.
    ASSERT_TRUE(sessions()->updateCompareSessions(other, 0, id));
    sessions()->setCurSession(id);
    reanalysis().reCalculateSession(id, false);
    CompareSessInfo_S* c1 = nullptr;
    CompareSessInfo_S* c2 = nullptr;
    sessions()->getCompareInfos(&c1, &c2);
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->sessId, other);
    // The test never analysed other itself, so its laps come from the re-analysis of the current
    // session.
    EXPECT_GE(c1->laps, 1);
    EXPECT_EQ(c2, nullptr);
}

TEST_F(ReanalysisTest, UploadCopies)
{
    // Drag: the analysis file as it is.
    SessList_S d;
    d.raceType = RACE_DRAG;
    const int drag = addSession(d, northPath(48.0, 48.01, 11.0, 20));
    CSessAnaDb(drag, 0).countLaps();
    reanalysis().prepareUploadAnalysis(&d);
    // The copy's file name contains the record's id, so the id must be set before this call.
    d.id = drag;
    reanalysis().prepareUploadAnalysis(&d);
    const std::string dragCopy = sessionsDir() + "/upload_sana_" + std::to_string(drag) + ".db";
    EXPECT_TRUE(std::filesystem::exists(dragCopy));

    // A user track: no copy.
    addLoopTrack();
    const int user = addLoopSession({20, 20});
    SessList_S u = row(user);
    reanalysis().prepareUploadAnalysis(&u);
    EXPECT_FALSE(std::filesystem::exists(sessionsDir() + "/upload_sana_" + std::to_string(user) + ".db"));

    // An official track: timed on the catalogue's gate file, whatever the local gates say.
    SessList_S o;
    o.raceType = RACE_SPRINT;
    o.mapId = 6;
    const int official = addSession(o, loopSession(m_track, {20, 20, 20}));
    LocalTrack_S local;
    // The gate file is named after the local track's sName and its map id, so the track is looked
    // up first.
    ASSERT_TRUE(tracks().queryTrackByMapId(6, &local));
    const Beacon_S g = m_track.gate(0, 50.0);
    writeBcnx(m_data + "/maps/bcnx/" + narrow(local.sName) + "_6.bcnx", g.lat, g.lon);
    SessList_S rec = row(official);
    reanalysis().prepareUploadAnalysis(&rec);
    EXPECT_TRUE(std::filesystem::exists(sessionsDir() + "/upload_sana_" + std::to_string(official) + ".db"));
    // The lap count is written back into the record passed in, here from the gate file just
    // written.
    EXPECT_GE(rec.laps, 2);

    // A point store cut in half: nothing to send, and the user is told which file.
    for (int id : {drag, official})
    {
        SCOPED_TRACE(id);
        const std::string copy = sessionsDir() + "/upload_sana_" + std::to_string(id) + ".db";
        // Removes the copy made above; otherwise finding one would say nothing about this call.
        std::filesystem::remove(copy);
        const std::string points = sessionsDir() + "/sess_" + std::to_string(id) + ".db";
        std::filesystem::resize_file(points, std::filesystem::file_size(points) / 2);
        testenv::testGuiServices().reset();
        SessList_S cut = row(id);
        EXPECT_FALSE(reanalysis().prepareUploadAnalysis(&cut));
        EXPECT_FALSE(std::filesystem::exists(copy));
        const std::vector<CString> said = testenv::testGuiServices().messages();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].str().find(plat::utf8ToWide(points)), std::wstring::npos) << said[0].str();
    }
}

TEST_F(ReanalysisTest, BatchAnalysesEveryOtherSessionOfTheTrackOnce)
{
    addLoopTrack();
#ifdef LAPMIRA_SLOW_SANITIZER
    const int kSessions = 10;
#else
    const int kSessions = 200;
#endif
    const std::wstring total = L" / " + std::to_wstring(kSessions) + L")";
    std::vector<int> ids;
    for (int i = 0; i < kSessions; ++i)
    {
        SessList_S s;
        s.raceType = RACE_SPRINT;
        s.sName = L"*Loop";
        ids.push_back(addSession(s, northPath(48.0, 48.0005, 11.0, 5)));
    }
    SessList_S current = row(ids[0]);
    CountingAnalyser counting(reanalysis());
    CFrameDisableCount disable;
    ImportContext import; // an import that has just finished
    RecordingLabel label;
    // The manager keeps a bare pointer to this local label, so it is cleared once the batch is
    // done and before the label goes away.
    CSportProjMgr::getInstance()->m_pStatusLabel = &label;
    CBatchReanalysis batch(counting, reanalysis().batchBeacons(), *m_assignment, disable);
    batch.setWorkerCount(8);
    EXPECT_FALSE(batch.isSessionQueued(0));
    disable.hold(); // the import's own hold
    ASSERT_TRUE(batch.start(&current));
    batch.wait();
    CSportProjMgr::getInstance()->m_pStatusLabel = nullptr;

    const std::map<int, int> counts = counting.counts();
    EXPECT_EQ(counts.size(), static_cast<size_t>(kSessions - 1));
    for (size_t i = 1; i < ids.size(); ++i)
    {
        EXPECT_EQ(counts.count(ids[i]) ? counts.at(ids[i]) : 0, 1) << ids[i];
        EXPECT_TRUE(std::filesystem::exists(sana(ids[i]))) << ids[i];
    }
    const std::vector<CString> texts = label.all();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], L"Applying the track, please wait... (0" + total);
    EXPECT_EQ(texts[1], L"Applying the track, please wait... (1" + total);
    // The total includes the session the batch started from, so with 200 sessions it ends at 200 /
    // 200 although 199 were analysed.
    EXPECT_EQ(texts.back(), L"Applying the track, please wait... (" + std::to_wstring(kSessions) + total);
    EXPECT_EQ(batch.getJobProgress(), 100);
    EXPECT_FALSE(batch.isRunning());
    EXPECT_EQ(import.importPhase.load(), 0);
    // The batch gave back only its own hold.
    EXPECT_EQ(disable.count(), 1);
    disable.release();
    EXPECT_EQ(disable.count(), 0);
}

TEST_F(ReanalysisTest, BatchWithoutGatesEndsAtOnce)
{
    SessList_S s;
    s.raceType = RACE_SPRINT;
    // No track was added under this name, so the batch finds no gates. start still succeeds, and
    // the run ends without an analysis and with its hold given back.
    s.sName = L"*Nowhere";
    const int a = addSession(s, northPath(48.0, 48.001, 11.0, 5));
    addSession(s, northPath(48.0, 48.001, 11.0, 5));
    SessList_S current = row(a);
    CountingAnalyser counting(reanalysis());
    CFrameDisableCount disable;
    CBatchReanalysis batch(counting, reanalysis().batchBeacons(), *m_assignment, disable);
    ASSERT_TRUE(batch.start(&current));
    batch.wait();
    EXPECT_TRUE(counting.counts().empty());
    EXPECT_EQ(disable.count(), 0);
    EXPECT_FALSE(batch.isRunning());

    CBatchReanalysis none(counting, reanalysis().batchBeacons(), *m_assignment, disable);
    // Called directly, the thread function has done its work when it returns and needs no wait. A
    // null session ends it with progress -1 instead of 100.
    none.thread_re_calculate_sessions(nullptr);
    EXPECT_EQ(none.getJobProgress(), -1);
}

// Each analysis replaces its session's analysis file: a batch that cannot record its sessions
// first (so that the next start finishes what a stop cut short) analyses none, and says why.
TEST_F(ReanalysisTest, ABatchWhoseSessionsCannotBeRecordedAnalysesNoneAndSaysWhy)
{
    addLoopTrack();
    const std::vector<int> ids = {addLoopSession({20}), addLoopSession({20}), addLoopSession({20})};
    SessList_S current = row(ids[0]);
    CountingAnalyser counting(reanalysis());
    CFrameDisableCount disable;
    CBatchReanalysis batch(counting, reanalysis().batchBeacons(), *m_assignment, disable);
    testenv::testGuiServices().reset();
    {
        // The disk is full only within this block, so the checks after it read the stores normally
        // again.
        testenv::FullDiskVfs full(sessionsDir());
        batch.thread_re_calculate_sessions(&current);
    }
    EXPECT_TRUE(counting.counts().empty());
    EXPECT_EQ(batch.getJobProgress(), -1);
    EXPECT_FALSE(batch.isRunning());
    EXPECT_EQ(disable.count(), 0);
    EXPECT_EQ(testenv::testGuiServices().messages(), (std::vector<CString>{testenv::diskFullText(2861)}));
    EXPECT_TRUE(sessions()->pendingReanalyses().empty());
}

// A session whose new analysis cannot be written keeps its old one and stays recorded, so the
// next start analyses it again; the batch's end says once how many and why.
TEST_F(ReanalysisTest, ABatchSessionWhoseAnalysisCannotBeWrittenStaysRecordedAndIsSaidOnce)
{
    addLoopTrack();
    const std::vector<int> ids = {addLoopSession({20}), addLoopSession({20, 20}), addLoopSession({20, 20})};
    // Gives each session a finished analysis first, so there is an old file to keep.
    for (int id : ids)
        ASSERT_TRUE(reanalysis().reanalyse(id));
    const std::string before1 = testenv::readAll(sana(ids[1]));
    const std::string before2 = testenv::readAll(sana(ids[2]));
    SessList_S current = row(ids[0]);
    CFrameDisableCount disable;
    CBatchReanalysis batch(reanalysis(), reanalysis().batchBeacons(), *m_assignment, disable);
    testenv::testGuiServices().reset();
    {
        // Limits the full disk to the sana_ files, so the pending record in the session list can
        // still be written.
        testenv::FullDiskVfs full(sessionsDir(), "sana_");
        batch.thread_re_calculate_sessions(&current);
    }
    CString said;
    // Count first, then reason: the two sessions besides the current one failed.
    said.Format(plat::runtimeFormat(langString(2879).GetString()), 2, writeFailureReason(ENOSPC).GetString());
    EXPECT_EQ(testenv::testGuiServices().messages(), (std::vector<CString>{said}));
    EXPECT_EQ(testenv::readAll(sana(ids[1])), before1);
    EXPECT_EQ(testenv::readAll(sana(ids[2])), before2);
    std::vector<int> pending = sessions()->pendingReanalyses();
    std::sort(pending.begin(), pending.end());
    EXPECT_EQ(pending, (std::vector<int>{ids[1], ids[2]}));
    EXPECT_EQ(disable.count(), 0);

    // With room again the next batch analyses them and clears the record, without a word.
    testenv::testGuiServices().reset();
    // The same batch object runs a second time, so its first, failed run must not leave it unable
    // to start.
    batch.thread_re_calculate_sessions(&current);
    EXPECT_TRUE(testenv::testGuiServices().messages().empty());
    EXPECT_TRUE(sessions()->pendingReanalyses().empty());
}
