/*
 * Tests how a session gets its timing gates. Each test writes gate files and stores a session,
 * then assigns: CTrackAssignment picks a source by the session's race type, map id and name,
 * returns the gates as a BeaconSet_S and also keeps them in the shared current set. Gates found in
 * a MyBeacon or rally file become a local track with its own gate file, which later assignments
 * read instead. The tests therefore check the returned set, the track store, the files and the
 * session's name together. The last test kills a child process in the middle of that work and
 * checks what the next start makes of it.
 */
#include "TrackAssignment.h"

#include "BeaconLines.h"
#include "SessionsFixture.h"
#include "StartupRecovery.h"

#include <cmath>
#include <thread>

using namespace sessionstest;

namespace
{
// The longitude the recorded path runs along. The gates built around it are crossed when their
// latitude lies between 25.0 and 25.01.
constexpr double kLon = 121.0;

// Stands in for the windows and only counts the reloads asked for, so a test can tell which kind
// of view was refreshed.
class CountingViews : public beaconViews_V
{
public:
    void reloadSessionViews() override { ++sessionReloads; }
    void reloadBeaconViews() override { ++beaconReloads; }
    int sessionReloads = 0;
    int beaconReloads = 0;
};

class TrackAssignmentTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        // Must come first: it makes the data folder that data() returns and points the singletons
        // at it, and the objects below are built on both.
        SessionsTest::SetUp();
        m_files = std::make_unique<CTrackBeaconFiles>(data(), CLocalTrackDb::getInstance(),
                                                      CTrackMapDb::getInstance(), CSessListDb::getInstance());
        m_assign = std::make_unique<CTrackAssignment>(*m_files, m_current);
        m_assign->setViews(&m_views);
    }

    // Reads the session's row from the store on each call, so a name written by an earlier
    // assignment is seen by the next one. Callers that don't need the chosen track get a local
    // one, which also keeps two threads from sharing an output.
    BeaconSet_S assign(int sessId, LocalTrack_S* track = nullptr, bool refresh = false)
    {
        const SessList_S s = row(sessId);
        LocalTrack_S local;
        return m_assign->assignTrackToSession(&s, track ? track : &local, refresh);
    }

    // A MyBeacon entry is a pair of files with the same stem: the .txt gives the track's name and,
    // if wanted, the official track it belongs to, the .bcn holds the gates. Sessions find it by
    // the name inside, not by the stem.
    void writeMyBeacon(const std::string& stem, const std::string& name, const std::string& bcn,
                       const std::string& official = "")
    {
        const std::string folder = m_data + "/TrackMap/MyBeacon";
        std::filesystem::create_directories(folder);
        testenv::writeFile(folder + "/" + stem + ".txt",
                           "name\r\n" + name + "\r\n" +
                               (official.empty() ? "" : "trackMapName\r\n" + official + "\r\n"));
        testenv::writeFile(folder + "/" + stem + ".bcn", bcn);
    }

    // Header and coordinate line of a gate across kLon at lat.
    static std::string bcnGate(int type, double lat)
    {
        char text[160];
        // The header's second number is how many coordinate lines follow, one for a gate. That
        // line gives the west end and then the east end, both at the same latitude.
        std::snprintf(text, sizeof text, "%d, 1\r\n%.6f, %.6f, %.6f, %.6f\r\n", type, lat, kLon - 0.0005, lat,
                      kLon + 0.0005);
        return text;
    }

    // Due north in steps of 0.0001 degree, one second apart, so a gate at 25.002 is met at the
    // 21st point, 20 seconds after the start.
    std::vector<WayPoint_S> m_path = northPath(25.0, 25.01, kLon, 101);
    // Declared before m_assign, as are the views and the files it uses. Members are destroyed in
    // reverse order, so these outlive the object that works on them.
    CCurrentBeaconSet m_current;
    CountingViews m_views;
    std::unique_ptr<CTrackBeaconFiles> m_files;
    std::unique_ptr<CTrackAssignment> m_assign;
};

TEST_F(TrackAssignmentTest, TheSessionsOfficialTrackWins)
{
    writeBcnx(m_data + "/maps/bcnx/Sugo_12.bcnx", 38.1, 140.7);
    SessList_S s;
    s.mapId = 12;
    // A user track's name on a session that also has a map id: the id decides, and the name is
    // left as it was.
    s.sName = L"*Anything";
    const int sessId = addSession(s, m_path);
    LocalTrack_S track;
    const BeaconSet_S set = assign(sessId, &track, true);
    EXPECT_EQ(track.mapId, 12);
    ASSERT_EQ(set.count, 1);
    ASSERT_EQ(set.beacons.size(), 1u);
    EXPECT_EQ(set.beacons[0].type, 0);
    // Far from the recorded path at 25 N, 121 E. An official track's gates are taken as they are,
    // without asking whether the session crossed them.
    EXPECT_NEAR(set.beacons[0].lat, 38.1, 1e-9);
    EXPECT_NEAR(set.beacons[0].lon, 140.7, 1e-9);
    EXPECT_NEAR(set.beacons[0].width, 20, 1);
    EXPECT_EQ(m_current.get().lines, set.lines);
    EXPECT_EQ(m_views.sessionReloads, 1);
    EXPECT_EQ(row(sessId).sName, CString(L"*Anything"));
    EXPECT_EQ(countUserTracks(), 0);
}

TEST_F(TrackAssignmentTest, AnOldFiveValueUserTrackIsRebuiltWithHeadings)
{
    LocalTrack_S old;
    old.trackType = TRACK_USER;
    old.fName = L"*User Track [1]";
    // One gate without a heading, while the MyBeacon entry below has two. The count of 2 further
    // down shows that the rebuilt track took its gates from that entry.
    const int oldId = addTrack(old, {gateAcross(0, 25.002, kLon)});
    writeMyBeacon("t1", "*User Track [1]", bcnGate(0, 25.002) + bcnGate(3, 25.006));
    SessList_S s;
    s.sName = L"*User Track [1]";
    const int sessId = addSession(s, m_path);

    const BeaconSet_S set = assign(sessId);
    LocalTrack_S rebuilt;
    ASSERT_TRUE(tracks().queryTrackByName(L"*User Track [1]", &rebuilt));
    EXPECT_EQ(rebuilt.id, oldId) << "rebuilt in place, as one recorded change";
    EXPECT_TRUE(tracks().pendingChanges().empty());
    EXPECT_TRUE(tracks().isBcnsFileCurrent(rebuilt.id));
    EXPECT_EQ(rebuilt.type, CString(L"CT"));
    EXPECT_EQ(rebuilt.trackType, TRACK_USER);
    ASSERT_EQ(set.count, 2);
    // A heading near north may come out as 359.999 or as 0.001. The remainder maps both to a value
    // close to 0, where a plain comparison would reject the first.
    EXPECT_NEAR(std::remainder(set.beacons[0].heading, 360.0), 0.0, 0.01);
    std::vector<CString> file;
    readTextLines(wide(bcnsFile(rebuilt.id)), &file);
    EXPECT_EQ(file, set.lines);
    EXPECT_EQ(narrow(row(sessId).sName), "*User Track [1]");

    // Assigned again, the current file is used as it stands.
    EXPECT_EQ(assign(sessId).lines, set.lines);
    EXPECT_EQ(countUserTracks(), 1);
}

TEST_F(TrackAssignmentTest, OnlyCrossedGatesInDrivingOrderMakeTheTrack)
{
    // Written out of order and with one gate at 30.0, which a path ending at 25.01 never reaches.
    // Sorted by when they are crossed, 25.001, 25.004 and 25.008 remain.
    writeMyBeacon("t", "*Crossed",
                  bcnGate(3, 25.008) + bcnGate(3, 30.0) + bcnGate(1, 25.001) + bcnGate(3, 25.004), "Sugo");
    SessList_S s;
    s.sName = L"*Crossed";
    const int sessId = addSession(s, m_path);
    const BeaconSet_S set = assign(sessId);
    ASSERT_EQ(set.lines.size(), 3u);
    EXPECT_EQ(set.beacons[0].type, 1);
    EXPECT_NEAR(set.beacons[1].lat, 25.004, 1e-9);
    EXPECT_NEAR(set.beacons[2].lat, 25.008, 1e-9);
    LocalTrack_S t;
    ASSERT_TRUE(tracks().queryTrackByName(L"*Crossed", &t));
    // The first gate has type 1 here, which makes the track OT; the set that began with type 0
    // above became CT.
    EXPECT_EQ(t.type, CString(L"OT"));
    // The official track named in the MyBeacon entry gives its id and box.
    EXPECT_EQ(t.mapId, 40);
    EXPECT_NEAR(t.maxBoundaryLat, 38.11, 1e-9);
}

TEST_F(TrackAssignmentTest, TheSameGatesTwiceMakeOneTrack)
{
    // The legacy conversion reads the gates of its MyBeacon file for every unnamed session.
    m_assign->setDbConvertState(2);
    std::filesystem::create_directories(m_data + "/TrackMap/MyBeacon");
    testenv::writeFile(m_data + "/TrackMap/MyBeacon/MyBeacon.bcn", bcnGate(0, 25.002) + bcnGate(3, 25.006));
    // Neither session has a name or a map id. The first creates the track and is named after it;
    // the second yields the same gate lines, so it gets the existing track's name and no second
    // track appears.
    const int a = addSession(SessList_S{}, m_path);
    const int b = addSession(SessList_S{}, m_path);
    const BeaconSet_S first = assign(a);
    EXPECT_EQ(row(a).sName, CString(L"*User Track [1]"));
    const BeaconSet_S second = assign(b);
    EXPECT_EQ(row(b).sName, CString(L"*User Track [1]"));
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_EQ(countUserTracks(), 1);
}

TEST_F(TrackAssignmentTest, DragAndDataLogSessionsHaveNoGates)
{
    writeBcnx(m_data + "/maps/bcnx/Sugo_12.bcnx", 38.1, 140.7);
    SessList_S s;
    s.mapId = 12;
    assign(addSession(s, m_path));
    // Makes sure the current set holds a gate first; otherwise the zeros below would not show that
    // assigning a drag or data log session empties it.
    ASSERT_EQ(m_current.get().count, 1);
    for (int raceType : {RACE_DRAG, RACE_DATALOG})
    {
        // The map id stays 12, so the official gates would be available. The race type alone keeps
        // them out.
        s.raceType = raceType;
        const BeaconSet_S set = assign(addSession(s, m_path));
        EXPECT_EQ(set.count, 0);
        EXPECT_TRUE(set.lines.empty());
        EXPECT_TRUE(set.beacons.empty());
        EXPECT_EQ(m_current.get().count, 0);
    }
}

TEST_F(TrackAssignmentTest, RallyGatesComeFromTheRallyBeaconFile)
{
    std::filesystem::create_directories(m_data + "/RallyBeacon");
    // The entries headed 5 and 6 are no gates. The 5 announces two lines, but the next gate's
    // header follows at once, and that gate must still be read: three gates in all.
    testenv::writeFile(m_data + "/RallyBeacon/Stage1.bcn", bcnGate(1, 25.001) + "5, 2\r\n" +
                                                               bcnGate(3, 25.005) + "6, 0\r\n" +
                                                               bcnGate(2, 25.009));
    SessList_S s;
    s.raceType = RACE_RALLY;
    s.sName = L"Stage1";
    const int sessId = addSession(s, m_path);
    const BeaconSet_S set = assign(sessId, nullptr, true);
    ASSERT_EQ(set.count, 3);
    EXPECT_EQ(set.beacons[0].type, 1);
    EXPECT_EQ(set.beacons[2].type, 2);
    LocalTrack_S t;
    ASSERT_TRUE(tracks().queryTrackByName(L"Stage1", &t));
    EXPECT_EQ(m_views.beaconReloads, 1);

    // Once made, the track's own file is used; the rally file is not read again.
    std::filesystem::remove(m_data + "/RallyBeacon/Stage1.bcn");
    // Equal lines with the rally file gone can only come from the gate file written for the track.
    EXPECT_EQ(assign(sessId).lines, set.lines);
    EXPECT_EQ(countUserTracks(), 1);

    // A name that is not a plain file name reads no file.
    s.sName = L"../RallyBeacon/Stage1";
    EXPECT_EQ(assign(addSession(s, m_path)).count, 0);
}

TEST_F(TrackAssignmentTest, ASessionWithoutASourceNeverTakesTheLastSessionsGates)
{
    writeMyBeacon("a", "*A", bcnGate(0, 25.002));
    SessList_S s;
    s.sName = L"*A";
    // Leaves this session's gate in the current set, the one that must not leak into the next
    // result.
    assign(addSession(s, m_path));
    ASSERT_EQ(m_current.get().count, 1);
    ASSERT_EQ(countUserTracks(), 1);

    s.sName = L"*B";
    const int b = addSession(s, m_path);
    const BeaconSet_S set = assign(b);
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(countUserTracks(), 1);
    EXPECT_EQ(row(b).sName, CString(L"*B"));

    // Without points no track is made either.
    s.sName = L"*A2";
    writeMyBeacon("a2", "*A2", bcnGate(0, 25.002));
    // The entry has a usable gate, but without points nothing can be crossed, so no track is made
    // and the session keeps its name.
    const int empty = addSession(s, {});
    assign(empty);
    EXPECT_EQ(countUserTracks(), 1);
    EXPECT_EQ(row(empty).sName, CString(L"*A2"));
}

TEST_F(TrackAssignmentTest, TwoThreadsAssigningAtOnceEachGetTheirOwnGates)
{
    writeBcnx(m_data + "/maps/bcnx/Sugo_12.bcnx", 38.1, 140.7);
    writeBcnx(m_data + "/maps/bcnx/Alpha_1.bcnx", 25.0, 121.0);
    SessList_S s;
    s.mapId = 12;
    const int a = addSession(s, m_path);
    s.mapId = 1;
    const int b = addSession(s, m_path);
    // Both threads add to it. They only count mismatches, and the one assertion runs after the
    // joins.
    std::atomic<int> wrong{0};
    auto worker = [&](int sessId, double lat) {
        for (int i = 0; i < 30; ++i)
        {
            // Checks the returned set and not the current one: both threads share m_current, so it
            // may hold the other session's gates at any moment. The size is tested first, so
            // beacons[0] is read only when it exists.
            const BeaconSet_S set = assign(sessId);
            if (set.beacons.size() != 1 || std::fabs(set.beacons[0].lat - lat) > 1e-9)
                ++wrong;
        }
    };
    std::thread ta(worker, a, 38.1);
    std::thread tb(worker, b, 25.0);
    ta.join();
    tb.join();
    EXPECT_EQ(wrong.load(), 0);
}
} // namespace

namespace
{
TEST_F(TrackAssignmentTest, AUserTracksBeaconFileCarriesItsLaneLines)
{
    // Two lanes after the gate, the second announcing more points than the file has.
    writeMyBeacon("lanes", "*Lanes",
                  bcnGate(0, 25.002) + "5, 2\r\n25.0, 121.0\r\n25.1, 121.1\r\n5, 9\r\n25.2, 121.2\r\n");
    SessList_S s;
    s.sName = L"*Lanes";
    const BeaconSet_S set = assign(addSession(s, m_path));
    EXPECT_EQ(set.count, 1);
    CTrackBoundaryDb* lanes = CTrackBoundaryDb::getInstance();
    // Lanes are stored under the track's name, the first one as lane 1 and the second as lane 2.
    // Lane 2 announces nine points but has one line, so one point is stored.
    EXPECT_EQ(lanes->countLane1Points(L"*Lanes"), 2);
    EXPECT_EQ(lanes->countLane2Points(L"*Lanes"), 1);
    BoundaryPoint_S p[2];
    ASSERT_EQ(lanes->queryLane1Points(L"*Lanes", p, 2), 2);
    EXPECT_DOUBLE_EQ(p[1].lat, 25.1);
    EXPECT_DOUBLE_EQ(p[1].lon, 121.1);
}
TEST_F(TrackAssignmentTest, GateLinesAFileGotWrongAreLeftOutAndTheOthersTime)
{
    // A MyBeacon file with gates no number could be: the track is made of the good ones.
    writeMyBeacon("bad", "*Bad",
                  bcnGate(0, 25.002) + "3, 1\r\nnan, 121.0, 25.004, 121.0005\r\n" +
                      "3, 1\r\n25.005, 1e30, 25.005, 121.0005\r\n" + bcnGate(3, 25.006));
    SessList_S s;
    s.sName = L"*Bad";
    const int sessId = addSession(s, m_path);
    const BeaconSet_S set = assign(sessId);
    ASSERT_EQ(set.count, 2);
    ASSERT_EQ(set.beacons.size(), 2u);
    for (const Beacon_S& b : set.beacons)
    {
        EXPECT_TRUE(std::isfinite(b.lat) && std::isfinite(b.lon));
        EXPECT_GT(b.width, 0);
        // A gate 0.001 degree wide at latitude 25 measures about 100 m, well inside the limit,
        // while one built from a wild coordinate would not be.
        EXPECT_LT(b.width, 1000);
    }

    // A stored gate file with such a line loads the others the same way.
    LocalTrack_S t;
    t.trackType = TRACK_USER;
    t.fName = L"*Stored";
    // Lines with a sixth value, the heading, so the file counts as current and is loaded rather
    // than rebuilt. There is no MyBeacon entry named *Stored, so both gates can only come from
    // here.
    addTrack(t, {formatGateLine(0, 25.002, kLon - 0.0005, 25.002, kLon + 0.0005, 90), L"3, 25.004, inf, 25.004, 121.0, 90",
                 formatGateLine(3, 25.006, kLon - 0.0005, 25.006, kLon + 0.0005, 90)});
    SessList_S stored;
    stored.sName = L"*Stored";
    const BeaconSet_S loaded = assign(addSession(stored, m_path));
    EXPECT_EQ(loaded.count, 2);
    EXPECT_EQ(loaded.beacons.size(), 2u);
}
} // namespace

// The track a session's crossed gates make, killed while its gate file is written: the next start
// leaves no track without its gates, and the session then makes the track again, whole.
TEST_F(TrackAssignmentTest, AKillWhileANewTracksGatesAreWrittenLeavesNoTrackWithoutThem)
{
    m_assign->setDbConvertState(2);
    std::filesystem::create_directories(m_data + "/TrackMap/MyBeacon");
    // The folder has to exist before the child runs, because the watch for the first write is
    // placed on it.
    std::filesystem::create_directories(m_data + "/maps/bcns");
    testenv::writeFile(m_data + "/TrackMap/MyBeacon/MyBeacon.bcn", bcnGate(0, 25.002) + bcnGate(3, 25.006));
    const int sessId = addSession(SessList_S{}, m_path);
    int signal = 0;
    // The lambda runs in the child, on its own copy of the memory. Only what it wrote to disk
    // reaches this process, just as after a real kill.
    ASSERT_TRUE(runKilledAtFirstWriteIn(m_data + "/maps/bcns", [&] { assign(sessId); }, &signal));
    ASSERT_NE(signal, 0) << "the child ended before it wrote a gate file";

    // The next start: its recovery, then the MyBeacon import.
    CStartupRecovery(*sessions(), tracks(), data()).run();
    // Runs after the recovery, as at a start, so the import meets a track store whose interrupted
    // change has already been settled.
    CTrackBeaconFiles(data(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                      CSessListDb::getInstance())
        .importMyBeaconTracks();
    LocalTrack_S left[8];
    const int count = tracks().queryUserTracks(left, 8);
    // Finding no track at all passes as well. The rule is only that a track which exists has both
    // of its gates.
    for (int i = 0; i < count; ++i)
    {
        std::vector<CString> lines;
        EXPECT_TRUE(readTextLines(wide(bcnsFile(left[i].id)), &lines) && lines.size() == 2)
            << narrow(left[i].fName) << " was left without its gates";
    }
    EXPECT_TRUE(tracks().pendingChanges().empty());
    // The session must not name a track whose making was interrupted; being unnamed, it goes
    // through the same conversion again below.
    EXPECT_TRUE(row(sessId).sName.IsEmpty());

    EXPECT_EQ(assign(sessId).lines.size(), 2u);
    LocalTrack_S made;
    ASSERT_TRUE(tracks().queryTrackByName(row(sessId).sName, &made));
    // Number 1 again: the interrupted attempt has not used up a name.
    EXPECT_EQ(narrow(row(sessId).sName), "*User Track [1]");
    std::vector<CString> lines;
    EXPECT_TRUE(readTextLines(wide(bcnsFile(made.id)), &lines));
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(countUserTracks(), 1);
}
