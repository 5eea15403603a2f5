/*
 * Runs the gate file code of tracks against a real data folder and the track, map and session
 * stores, and checks both sides after each call. The first tests need no files: they order gate
 * lines along a driven path and derive a gate's heading from the segment that crosses it. The
 * others make a track from a centre point, save edited gates, look tracks up by content, or bring
 * in gates from the MyBeacon, catalogue and older per-track files. In the save tests the session
 * names the track, the driven path gives the order, and the list, the current set, the .bcns file
 * and the track row must agree afterwards.
 */
#include "TrackBeaconFiles.h"

#include "BeaconLines.h"
#include "SessionsFixture.h"
#include "support/DebugLogCapture.h"
#include "support/FileSizeLimit.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

using namespace sessionstest;

namespace
{
// The paths run north along this meridian, and the gates written out as numbers end 0.0005 degrees
// either side of it, at 120.9995 and 121.0005, so the path crosses them in the middle.
constexpr double kLon = 121.0;

class TrackBeaconFilesTest : public SessionsTest
{
protected:
    // Builds a new object on each call, so a test that calls it twice does not depend on members
    // kept from the earlier call.
    CTrackBeaconFiles files()
    {
        return CTrackBeaconFiles(data(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                                 CSessListDb::getInstance());
    }

    // Takes the lines by value because the ordering works in place; the caller's gates keep their
    // order and can be used in several expectations.
    std::vector<CString> ordered(std::vector<CString> lines, const std::vector<WayPoint_S>& path)
    {
        orderBeaconLines(&lines, path.data(), static_cast<int>(path.size()));
        return lines;
    }

    // An entry is a pair of files with the same stem: the .txt holds the names, the .bcn the
    // gates. The folder may already exist, so a test can call this once for each entry.
    void writeMyBeacon(const std::string& stem, const std::string& txt, const std::string& bcn)
    {
        const std::string folder = m_data + "/TrackMap/MyBeacon";
        std::filesystem::create_directories(folder);
        testenv::writeFile(folder + "/" + stem + ".txt", txt);
        testenv::writeFile(folder + "/" + stem + ".bcn", bcn);
    }
};

// The path runs from latitude 25.0 to 25.01, so a gate's latitude tells when it is crossed. Type 1
// is the start, 2 the finish, 0 both in one, and 3 a split.
TEST_F(TrackBeaconFilesTest, GateLinesComeInDrivingOrder)
{
    const std::vector<WayPoint_S> path = northPath(25.0, 25.01, kLon, 101);
    const CString start = gateAcross(1, 25.001, kLon);
    const CString startFinish = gateAcross(0, 25.001, kLon);
    const CString finish = gateAcross(2, 25.009, kLon);
    const CString splitA = gateAcross(3, 25.007, kLon);
    const CString splitB = gateAcross(3, 25.004, kLon);
    // Latitude 26.0 lies far beyond the end of the path at 25.01, so this split is not crossed at
    // all.
    const CString never = gateAcross(3, 26.0, kLon);

    EXPECT_EQ(ordered({start, finish, splitA}, path), (std::vector<CString>{start, splitA, finish}));
    // The input is out of order on purpose: by latitude the result must read 25.001, 25.004,
    // 25.007, 25.009.
    EXPECT_EQ(ordered({finish, startFinish, splitA, splitB}, path),
              (std::vector<CString>{startFinish, splitB, splitA, finish}));
    // The uncrossed split is kept, not dropped. It goes behind the crossed splits but still ahead
    // of the finish, which closes the list.
    EXPECT_EQ(ordered({never, splitA, finish, start, splitB}, path),
              (std::vector<CString>{start, splitB, splitA, never, finish}));
    // A split crossed before the start comes round on the second pass, after those crossed later.
    const CString early = gateAcross(3, 25.0005, kLon);
    EXPECT_EQ(ordered({early, splitA, start}, path), (std::vector<CString>{start, splitA, early}));
    // No points: nothing moves.
    std::vector<CString> lines = {finish, start};
    // The count of 0 decides here, although the pointer still leads to real points. Even the
    // finish stays ahead of the start, so the gate types alone do not reorder a list.
    orderBeaconLines(&lines, path.data(), 0);
    EXPECT_EQ(lines, (std::vector<CString>{finish, start}));
}

TEST_F(TrackBeaconFilesTest, TheHeadingIsTheSideThePathCrossesTo)
{
    struct Case
    {
        // One of the two steps is zero and the other 1 or -1, so each case travels along one
        // compass direction.
        double dLat; // direction of travel
        double dLon;
        double heading;
    };
    const Case cases[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.heading);
        // The second round swaps the gate's two ends. The heading must come from the travel, so
        // both rounds expect the same value.
        for (int flip = 0; flip < 2; ++flip)
        {
            // A gate across the travel, its end points given either way round.
            const double s = flip ? -1 : 1;
            GateLine_S gate;
            gate.type = 0;
            // The offsets are the travel turned by a right angle. For travel north (dLat 1, dLon
            // 0) and s = 1 the gate runs from longitude 120.9995 to 121.0005 at latitude 25.0;
            // with s = -1 the same ends come the other way round.
            gate.lat1 = 25.0 + s * c.dLon * 0.0005;
            gate.lon1 = kLon - s * c.dLat * 0.0005;
            gate.lat2 = 25.0 - s * c.dLon * 0.0005;
            gate.lon2 = kLon + s * c.dLat * 0.0005;
            // One point 0.001 degrees before the gate and one as far behind it, so the path has a
            // single segment, number 0, and it passes through the gate's centre.
            const std::vector<WayPoint_S> path = {point(1, 25.0 - c.dLat * 0.001, kLon - c.dLon * 0.001),
                                                  point(2, 25.0 + c.dLat * 0.001, kLon + c.dLon * 0.001)};
            // Stops the test if no crossing is found, because the heading below is asked for
            // exactly this segment.
            ASSERT_EQ(firstCrossingSegment(gate, path.data(), 2), 0);
            const double h = gateHeadingForSegment(gate, path.data(), 0);
            // The heading lies above 0 and up to 360, so due north may come back as 360 but not as
            // 0.
            EXPECT_GT(h, 0.0);
            EXPECT_LE(h, 360.0);
            // Compares on the circle: 360 against an expected 0 leaves a remainder of 0, and
            // 359.995 leaves -0.005, where a plain difference would be almost a full turn.
            EXPECT_NEAR(std::remainder(h - c.heading, 360.0), 0.0, 0.01);
        }
    }
}

TEST_F(TrackBeaconFilesTest, AGateFromItsCentreIsAUserTrackOfItsOwn)
{
    SessList_S s;
    // A name that no track made here bears, so the change to the new track's name shows in the
    // session row.
    s.sName = L"before";
    const int sessId = addSession(s, {});
    // Both values are exact in binary (49/2 and 485/4), so widening them to double adds no
    // rounding to the comparisons below.
    const float lat = 24.5f;
    const float lon = 121.25f;
    files().makeGateBcnsFromCentre(sessId, lat, lon, 0.0f, 30);

    LocalTrack_S t;
    ASSERT_TRUE(tracks().queryTrackByName(L"Simple Lap [1]", &t));
    EXPECT_EQ(row(sessId).sName, CString(L"Simple Lap [1]"));
    EXPECT_EQ(t.trackType, TRACK_USER);
    EXPECT_EQ(t.status, 1);
    // CT goes with a type 0 gate, here and in the import; the tests whose gates include a type 1
    // start expect OT.
    EXPECT_EQ(t.type, CString(L"CT"));
    // The track row holds the gate's centre as it was given. The mean of the two ends would not
    // do: on the sphere they lie about 7e-11 degrees south of the centre, more than this
    // comparison allows.
    EXPECT_DOUBLE_EQ(t.lat1, lat);

    // The ends 15 m east and west on a 6371 km sphere, turned about the earth's centre.
    const double phi = lat * M_PI / 180;
    const double lambda = lon * M_PI / 180;
    // Half the gate's width as an angle at the earth's centre: 0.015 km / 6371 km, about 2.35e-6
    // radians.
    const double d = 0.015 / 6371.0;
    double ends[2][2];
    for (int k = 0; k < 2; ++k)
    {
        const double side = k == 0 ? 1 : -1; // heading + 90 is east
        const double p[3] = {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                             std::sin(phi)};
        // The unit vector pointing east at p. It is perpendicular to p, so the mix of both by
        // cosine and sine of d keeps length 1, which the asin below relies on to give a latitude.
        const double east[3] = {-std::sin(lambda), std::cos(lambda), 0};
        double q[3];
        for (int i = 0; i < 3; ++i)
            q[i] = std::cos(d) * p[i] + side * std::sin(d) * east[i];
        ends[k][0] = std::asin(q[2]) * 180 / M_PI;
        ends[k][1] = std::atan2(q[1], q[0]) * 180 / M_PI;
    }
    const std::string text = testenv::readAll(bcnsFile(t.id));
    ASSERT_GT(text.size(), 2u);
    EXPECT_EQ(text.substr(0, 2), "\xFF\xFE");
    std::wstring line;
    // Skips the two-byte mark and joins each pair low byte first, so 0x30 0x00 becomes the digit
    // 0. The casts to unsigned char keep bytes from 0x80 up from turning negative before they are
    // combined.
    for (size_t i = 2; i + 1 < text.size(); i += 2)
        line += static_cast<wchar_t>(static_cast<unsigned char>(text[i]) |
                                     static_cast<unsigned char>(text[i + 1]) << 8);
    ASSERT_EQ(line.back(), L'\n');
    EXPECT_EQ(line.substr(0, 3), L"0, ");
    // This file ends its line with a bare line feed, whereas the gates written by a save end
    // theirs with carriage return and line feed.
    EXPECT_EQ(line.find(L'\r'), std::wstring::npos);
    GateLine_S g;
    // Six values are the type, two pairs of latitude and longitude, and the heading.
    ASSERT_EQ(parseGateLine(CString(line), &g), 6);
    EXPECT_NEAR(g.lat1, ends[0][0], 1e-9);
    EXPECT_NEAR(g.lon1, ends[0][1], 1e-9);
    EXPECT_NEAR(g.lat2, ends[1][0], 1e-9);
    EXPECT_NEAR(g.lon2, ends[1][1], 1e-9);
    // The first end is the eastern one, on the right-hand side when driving north; the box checks
    // below therefore take their maximum from it and their minimum from the second.
    EXPECT_GT(g.lon1, lon);
    EXPECT_EQ(g.heading, 0.0);
    EXPECT_NEAR(t.maxBoundaryLon, g.lon1, 1e-9);
    EXPECT_NEAR(t.minBoundaryLon, g.lon2, 1e-9);

    // Another run on the same gate is the same circuit: it takes that track.
    SessList_S other;
    other.sName = L"before";
    const int otherId = addSession(other, {});
    files().makeGateBcnsFromCentre(otherId, lat, lon, 0.0f, 30);
    EXPECT_EQ(row(otherId).sName, CString(L"Simple Lap [1]"));
    EXPECT_FALSE(tracks().queryTrackByName(L"Simple Lap [2]", &t));

    // Another gate takes the next name.
    files().makeGateBcnsFromCentre(sessId, lat, lon, 90.0f, 30);
    EXPECT_EQ(row(sessId).sName, CString(L"Simple Lap [2]"));

    // A gate off the globe makes no track and leaves the session alone.
    files().makeGateBcnsFromCentre(otherId, std::nanf(""), lon, 0.0f, 30);
    files().makeGateBcnsFromCentre(otherId, lat, lon, 0.0f, -3);
    EXPECT_EQ(row(otherId).sName, CString(L"Simple Lap [1]"));
    EXPECT_FALSE(tracks().queryTrackByName(L"Simple Lap [3]", &t));
}

TEST_F(TrackBeaconFilesTest, SavedGatesAreWrittenByteForByteAndSetTheTrack)
{
    const std::vector<WayPoint_S> path = northPath(25.0, 25.01, kLon, 101);
    LocalTrack_S t;
    t.trackType = TRACK_USER;
    t.fName = L"*Mine";
    const int trackId = addTrack(t, {});
    SessList_S s;
    s.sName = L"*Mine";
    const int sessId = addSession(s, path);

    CCurrentBeaconSet set;
    BeaconSet_S value;
    // The finish is listed first, so the save has to reorder the lines before it writes them.
    value.lines = {formatGateLine(2, 25.009, 120.9995, 25.009, 121.0005, 0),
                   formatGateLine(1, 25.001, 120.9995, 25.001, 121.0005, 0)};
    set.set(value);
    SessList_S session = row(sessId);
    files().saveTrackBeacons(&session, true, &set);

    // Compares the raw file, because encoding, line ends, ten decimals and the trailing heading
    // are all part of the format.
    EXPECT_EQ(
        testenv::readAll(bcnsFile(trackId)),
        utf16File(L"1, 25.0010000000, 120.9995000000, 25.0010000000, 121.0005000000, 0.0000000000\r\n"
                  L"2, 25.0090000000, 120.9995000000, 25.0090000000, 121.0005000000, 0.0000000000\r\n"));
    // The save also puts the ordered lines back into the set, so the start, second in the input,
    // is now at the front, and the parsed beacons follow the same order.
    EXPECT_EQ(set.get().lines.front(), value.lines[1]);
    ASSERT_EQ(set.get().beacons.size(), 2u);
    EXPECT_EQ(set.get().beacons[0].type, 1);
    LocalTrack_S back;
    tracks().queryTrackById(trackId, &back);
    EXPECT_EQ(back.type, CString(L"OT"));
    // The row takes its position from the middle of the start gate, while its box spans both
    // gates, from 25.001 up to 25.009.
    EXPECT_NEAR(back.lat1, 25.001, 1e-12);
    EXPECT_NEAR(back.maxBoundaryLat, 25.009, 1e-12);
    EXPECT_NEAR(back.minBoundaryLon, 120.9995, 1e-12);

    // A track without its gate file is not written to.
    std::filesystem::remove(bcnsFile(trackId));
    files().saveTrackBeacons(&session, false, &set);
    EXPECT_FALSE(std::filesystem::exists(bcnsFile(trackId)));
}

// An edited list is saved only while no assignment holds the set: a batch that is rebuilding
// the set from the stores finishes first, and the list then becomes the set and the file.
TEST_F(TrackBeaconFilesTest, AnEditedListIsSavedWholeOnlyOutsideTheSetsOperation)
{
    const std::vector<WayPoint_S> path = northPath(25.0, 25.01, kLon, 101);
    LocalTrack_S t;
    t.trackType = TRACK_USER;
    t.fName = L"*Mine";
    const int trackId = addTrack(t, {formatGateLine(0, 25.001, 120.9995, 25.001, 121.0005, 0)});
    SessList_S s;
    s.sName = L"*Mine";
    const SessList_S session = row(addSession(s, path));
    // Differs from the stored file in two ways: it has one more gate, and the split comes before
    // the start/finish, so both the waiting and the ordering can be seen.
    std::vector<CString> edited = {formatGateLine(3, 25.009, 120.9995, 25.009, 121.0005, 0),
                                   formatGateLine(0, 25.001, 120.9995, 25.001, 121.0005, 0)};
    const std::string before = testenv::readAll(bcnsFile(trackId));

    CCurrentBeaconSet set;
    // The test itself plays the batch by holding the lock that the save has to take.
    std::unique_lock<std::mutex> batch(set.operationLock());
    std::atomic<bool> saved{false};
    // The save needs a thread of its own: on this one it would wait for a lock that this very
    // thread holds.
    std::thread editor([&] {
        saved = files().saveTrackGateLines(&session, true, &set, &edited);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Only non-fatal checks may stand between the start of the thread and its join. A fatal one
    // would leave the function with the thread still joinable, and its destructor would end the
    // whole program.
    EXPECT_FALSE(saved);
    EXPECT_EQ(testenv::readAll(bcnsFile(trackId)), before) << "nothing written under the batch";
    // Has to come before the join, or the two threads would wait for each other for good.
    batch.unlock();
    editor.join();
    ASSERT_TRUE(saved);
    // Driving order: the start/finish first; the list, the set and the file agree.
    ASSERT_EQ(edited.size(), 2u);
    EXPECT_EQ(edited[0].Left(1), CString(L"0"));
    // The edited list is an output as well: the save reorders the caller's own vector, so it can
    // be compared directly with the set and the file.
    EXPECT_EQ(set.get().lines, edited);
    EXPECT_EQ(set.get().beacons.size(), 2u);
    std::vector<CString> file;
    readTextLines(CString(plat::utf8ToWide(bcnsFile(trackId))), &file);
    EXPECT_EQ(file, edited);

    // No gate file: nothing is written and the caller hears so.
    std::filesystem::remove(bcnsFile(trackId));
    EXPECT_FALSE(files().saveTrackGateLines(&session, false, &set, &edited));
    EXPECT_FALSE(std::filesystem::exists(bcnsFile(trackId)));
}

// The save's writes fail after their first bytes (a full disk): the save says so with a cause,
// and the track keeps every gate it had. The change's record in the track store is its first
// write, so the cause is the store's (SQLite names no more than an I/O error then).
TEST_F(TrackBeaconFilesTest, AGateSaveCutShortKeepsTheOldGateFile)
{
    const std::vector<WayPoint_S> path = northPath(25.0, 25.01, kLon, 101);
    LocalTrack_S t;
    t.trackType = TRACK_USER;
    t.fName = L"*Mine";
    const int trackId = addTrack(t, {formatGateLine(0, 25.001, 120.9995, 25.001, 121.0005, 0),
                                     formatGateLine(3, 25.005, 120.9995, 25.005, 121.0005, 0)});
    SessList_S s;
    s.sName = L"*Mine";
    const SessList_S session = row(addSession(s, path));
    const std::string before = testenv::readAll(bcnsFile(trackId));
    std::vector<CString> edited = {formatGateLine(0, 25.001, 120.9995, 25.001, 121.0005, 0),
                                   formatGateLine(3, 25.005, 120.9995, 25.005, 121.0005, 0),
                                   formatGateLine(2, 25.009, 120.9995, 25.009, 121.0005, 0)};

    CCurrentBeaconSet set;
    // Starts as true, so the false expected below can only come from the save.
    bool saved = true;
    int err = 0;
    {
        // The limit covers the save alone. The cause is copied inside the block, before lifting
        // the limit or a check's own output can change errno.
        testenv::FileSizeLimit limit(16);
        saved = files().saveTrackGateLines(&session, false, &set, &edited);
        err = errno;
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(err == EFBIG || err == EIO) << err;
    EXPECT_EQ(testenv::readAll(bcnsFile(trackId)), before);
    // A change left recorded here would be taken up by the next start's recovery, although the
    // caller was told that the save failed.
    EXPECT_TRUE(tracks().pendingChanges().empty());
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(bcnsFile(trackId)).parent_path()))
        names.push_back(entry.path().filename().string());
    // Listing the folder shows that the failed save left no partly written file beside the old
    // one.
    EXPECT_EQ(names, std::vector<std::string>{std::to_string(trackId) + ".bcns"});
}

TEST_F(TrackBeaconFilesTest, ATrackIsFoundByTheExactContentOfItsGateFile)
{
    const std::vector<CString> lines = {formatGateLine(0, 25.0, 121.0, 25.0, 121.001, 90),
                                        formatGateLine(3, 25.1, 121.0, 25.1, 121.001, 90)};
    LocalTrack_S other;
    other.trackType = TRACK_USER;
    other.fName = L"Other";
    const int first = addTrack(other, lines);
    LocalTrack_S mine = other;
    mine.fName = L"Mine";
    // Bears the wanted name but has only the first gate, so the search by name must pass over it
    // and go on to the third track.
    addTrack(mine, {lines[0]});
    const int third = addTrack(mine, lines);
    ASSERT_LT(first, third);

    CTrackBeaconFiles f = files();
    // With an empty name any track may match. The first and the third have the same content, and
    // the one with the lower id is returned.
    EXPECT_EQ(f.findTrackByBcnsContent(&lines, L""), first);
    EXPECT_EQ(f.findTrackByBcnsContent(&lines, L"Mine"), third);
    EXPECT_EQ(f.findTrackByBcnsContent(&lines, L"Nobody"), 0);
    // One trailing space is enough to miss: lines are compared as text, not as the numbers they
    // hold.
    const std::vector<CString> spaced = {lines[0] + L" ", lines[1]};
    EXPECT_EQ(f.findTrackByBcnsContent(&spaced, L""), 0);
    const std::vector<CString> none;
    // An empty list finds no track and gives 0, the same answer as for no match.
    EXPECT_EQ(f.findTrackByBcnsContent(&none, L""), 0);
    // A narrow file with the same lines matches as well.
    testenv::writeFile(bcnsFile(first), narrow(lines[0]) + "\r\n" + narrow(lines[1]) + "\r\n");
    EXPECT_EQ(f.findTrackByBcnsContent(&lines, L"Other"), first);
}

TEST_F(TrackBeaconFilesTest, MyBeaconTracksAreImportedOnce)
{
    // In the .bcn file a line with the type comes before the line with its coordinates; in the
    // .txt file each label has its value on the next line.
    writeMyBeacon("a", "name\r\nHome\r\n",
                  "0, 1\r\n25.0, 121.0, 25.0, 121.001\r\n3, 1\r\n25.1, 121.0, 25.1, 121.001\r\n");
    // The second entry, type 6, has no coordinate line after it, and the import must still take
    // the start gate before it.
    writeMyBeacon("b", "name\r\nAtSugo\r\ntrackMapName\r\nSugo\r\n",
                  "1, 1\r\n38.1, 140.7, 38.1, 140.701\r\n6, 0\r\n");
    writeMyBeacon("c", "name\r\nTaken\r\n", "0, 1\r\n25.0, 121.0, 25.0, 121.001\r\n");
    // Not usable: no gate on the globe; no beacon file beside the name file.
    writeMyBeacon("d", "name\r\nOffGlobe\r\n", "0, 1\r\n95.0, 121.0, 95.0, 121.001\r\n");
    writeMyBeacon("e", "name\r\nNoGates\r\n", "");
    std::filesystem::remove(m_data + "/TrackMap/MyBeacon/e.bcn");
    LocalTrack_S taken;
    taken.trackType = TRACK_USER;
    taken.fName = L"Taken";
    addTrack(taken, {});

    CTrackBeaconFiles::MyBeaconImport_S done = files().importMyBeaconTracks();
    // Home and AtSugo are added, Taken already exists, and the entries d and e cannot be used. The
    // user tracks are then the two new ones and Taken, three in all.
    EXPECT_EQ((std::vector<int>{done.added, done.existing, done.unusable}), (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(countUserTracks(), 3);
    LocalTrack_S home;
    ASSERT_TRUE(tracks().queryTrackByName(L"Home", &home));
    EXPECT_EQ(home.mapId, 0);
    EXPECT_EQ(home.type, CString(L"CT"));
    EXPECT_NEAR(home.lat1, 25.0, 1e-12);
    // The middle of the first gate, halfway between 121.0 and 121.001.
    EXPECT_NEAR(home.lon1, 121.0005, 1e-12);
    EXPECT_NEAR(home.maxBoundaryLat, 25.1, 1e-12);
    // The imported lines end after the coordinates: five values, with no heading as the sixth.
    EXPECT_EQ(testenv::readAll(bcnsFile(home.id)),
              utf16File(L"0, 25.0000000000, 121.0000000000, 25.0000000000, 121.0010000000\r\n"
                        L"3, 25.1000000000, 121.0000000000, 25.1000000000, 121.0010000000\r\n"));
    LocalTrack_S sugo;
    ASSERT_TRUE(tracks().queryTrackByName(L"AtSugo", &sugo));
    // The highest mapId of that name among the active catalogue rows, with its box.
    EXPECT_EQ(sugo.mapId, 40);
    EXPECT_EQ(sugo.type, CString(L"OT"));
    EXPECT_NEAR(sugo.minBoundaryLat, 38.09, 1e-9);
    EXPECT_NEAR(sugo.maxBoundaryLon, 140.71, 1e-9);

    done = files().importMyBeaconTracks();
    // The tracks added by the first run now count as existing together with Taken. Unusable
    // entries are not remembered, so they are tried and counted again.
    EXPECT_EQ((std::vector<int>{done.added, done.existing, done.unusable}), (std::vector<int>{0, 3, 2}));
    EXPECT_EQ(countUserTracks(), 3);
}

// A name file whose name line is empty (or blank) names no track any start could find again.
TEST_F(TrackBeaconFilesTest, AMyBeaconEntryWithoutANameAddsNothingAtAnyStart)
{
    // Both entries have a gate that would do for a track, so the missing name is the only reason
    // to skip them.
    writeMyBeacon("empty", "name\r\n\r\ntrackMapName\r\n\r\n", "0, 1\r\n25.0, 121.0, 25.0, 121.001\r\n");
    writeMyBeacon("blank", "name\r\n  \r\n", "0, 1\r\n25.2, 121.0, 25.2, 121.001\r\n");
    testenv::DebugLogCapture log;
    for (int start = 1; start <= 2; ++start)
    {
        const CTrackBeaconFiles::MyBeaconImport_S done = files().importMyBeaconTracks();
        EXPECT_EQ((std::vector<int>{done.added, done.unusable}), (std::vector<int>{0, 2})) << "start " << start;
        EXPECT_EQ(countUserTracks(), 0) << "start " << start;
    }
    EXPECT_NE(log.text().find(L"/TrackMap/MyBeacon/empty.txt: skipped"), std::wstring::npos) << narrow(log.text());
}

TEST_F(TrackBeaconFilesTest, TheCatalogueGateFileBecomesTheTracksBcns)
{
    LocalTrack_S t;
    ASSERT_TRUE(tracks().queryTrackByMapId(12, &t));
    // The catalogue file is found by the track's name and its mapId, here Sugo and 12.
    writeBcnx(m_data + "/maps/bcnx/Sugo_12.bcnx", 38.1, 140.7);
    CString path;
    files().prepareTrackBcnsFile(&t, &path);
    EXPECT_EQ(narrow(path), bcnsFile(t.id));
    std::vector<CString> lines;
    ASSERT_TRUE(readTextLines(path, &lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Left(3), CString(L"0, "));
}

TEST_F(TrackBeaconFilesTest, TheOlderPerTrackFileIsRebuiltWithHeadings)
{
    const std::vector<WayPoint_S> path = northPath(25.0, 25.01, kLon, 101);
    SessList_S s;
    s.sName = L"Old";
    const int sessId = addSession(s, path);
    std::filesystem::create_directories(m_data + "/TrackMap/Old");
    // The older format has the type alone on a line, then the coordinates, and no heading. The
    // split comes before the start/finish, and the last gate, at latitude 26.0, is out of the
    // path's reach.
    testenv::writeFile(m_data + "/TrackMap/Old/Old.bcn",
                       "3\r\n25.005,120.9995,25.005,121.0005\r\n0\r\n25.001,120.9995,25.001,121.0005\r\n"
                       "3\r\n26.0,120.9995,26.0,121.0005\r\n");
    LocalTrack_S t;
    t.trackType = TRACK_USER;
    t.fName = L"Old";
    t.id = addTrack(t, {});
    const SessList_S session = row(sessId);
    files().readTrackBeaconFile(&session, &t, wide(bcnsFile(t.id)));
    std::vector<CString> lines;
    readTextLines(wide(bcnsFile(t.id)), &lines);
    // Three gates went in. The one the path does not cross is dropped, as no segment could give it
    // a heading; a plain reordering of lines would have kept it.
    ASSERT_EQ(lines.size(), 2u);
    GateLine_S g;
    parseGateLine(lines[0], &g);
    EXPECT_EQ(g.type, 0);
    // The path runs north, and north may be stored as 360, so this too is compared on the circle.
    EXPECT_NEAR(std::remainder(g.heading, 360.0), 0.0, 0.01);
    LocalTrack_S back;
    tracks().queryTrackById(t.id, &back);
    EXPECT_EQ(back.type, CString(L"CT"));
    EXPECT_NEAR(back.lat1, 25.001, 1e-12);

    // A name that is not a plain file name reads nothing.
    SessList_S bad = session;
    bad.sName = L"../Old";
    // Removed first, so that a file found afterwards could only have been written by the call with
    // the bad name.
    std::filesystem::remove(bcnsFile(t.id));
    files().readTrackBeaconFile(&bad, &t, wide(bcnsFile(t.id)));
    EXPECT_FALSE(std::filesystem::exists(bcnsFile(t.id)));
}
} // namespace
