/*
 * Checks how the circuit header of a device log gives a session its track: a device gate file
 * becomes a user track, a catalogue name an official one. A test writes the gate file under the
 * device root and the header under the read-log folder, calls the setup for one of three models,
 * then reads back the session row, the track row and the .bcns lines. The setup returns false once
 * the session has its track and true when the search by position is still needed, which is why
 * success is checked with EXPECT_FALSE.
 */
#include "CircuitSessionSetup.h"

#include "BeaconLines.h"
#include "DeviceFixtures.h"
#include "GeoCalc.h"
#include "StartupRecovery.h"
#include "TrackBeaconFiles.h"

#include "support/LockWaitProbe.h"
#include "support/StoreLock.h"

#include <cmath>
#include <cstdio>
#include <memory>

using namespace sessionstest;
using testenv::LeBytes;

namespace
{
// Chooses both the header layout in headerOf and the entry point in run. The two must be given the
// same value, or a header is read with another model's layout.
enum Model
{
    K3100,
    K3100P,
    K5200RR
};

// A closed track of three gates near (25, 121), crossed heading north.
const std::vector<DevGate> kThreeGates = {
    {25.001f, 121.0f, 0.0f}, {25.004f, 121.0f, 0.0f}, {25.007f, 121.0f, 0.0f}};

// The .bcns line a device gate becomes.
std::string gateLine(int type, const DevGate& g, int width)
{
    // The tests compare the finished text, so the order of the four end values and the ten
    // decimals are part of what is checked.
    double ends[4];
    gateEndPointsSphere(g.lat, g.lon, g.heading, width, ends);
    char text[200];
    std::snprintf(text, sizeof text, "%d, %.10f, %.10f, %.10f, %.10f, %.10f", type, ends[0], ends[1], ends[2],
                  ends[3], static_cast<double>(g.heading));
    return text;
}

class CircuitSessionSetupTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the gate files below are built on its data folder and its stores.
        SessionsTest::SetUp();
        m_device = testenv::makeTempDir("device");
        m_readlog = testenv::makeTempDir("readlog");
        m_context.readDeviceRoot = wide(m_device);
        m_files = std::make_unique<CTrackBeaconFiles>(data(), CLocalTrackDb::getInstance(),
                                                      CTrackMapDb::getInstance(), CSessListDb::getInstance());
        m_setup = std::make_unique<CCircuitSessionSetup>(m_context, *m_files);
    }

    // The row starts with no track name and no points, so a name found in it later was put there
    // by the setup.
    int newSession()
    {
        SessList_S s;
        s.raceType = 0;
        return addSession(s, {});
    }

    CString header(const LeBytes& bytes)
    {
        // The counter gives each header its own file, so a test can hold several header paths at
        // once and run any of them again.
        const std::string path = m_readlog + "/S" + std::to_string(++m_headers) + ".DAT";
        bytes.writeTo(path);
        return wide(path);
    }

    // The header carries the name, the gate count and the gate width. The gate positions are in
    // the device's gate file, so a test has to provide both for a device track.
    static LeBytes headerOf(Model model, const std::string& name, int count, int width)
    {
        if (model == K3100)
            return k3100CircuitHeader(name, count, width);
        if (model == K3100P)
            return k3100pCircuitHeader(name, count, width);
        return k5200CircuitHeader(name, count, width);
    }

    // Passes the setup's answer through unchanged: false for a track found, true for a search
    // still to be done.
    bool run(Model model, int sessId, const CString& headerPath)
    {
        if (model == K3100)
            return m_setup->setupCircuitSessionK3100(sessId, headerPath);
        if (model == K3100P)
            return m_setup->setupCircuitSessionK3100P(sessId, headerPath);
        return m_setup->setupCircuitSession5200RR(sessId, headerPath);
    }

    std::vector<CString> bcnsLines(int trackId)
    {
        std::vector<CString> lines;
        readTextLines(wide(bcnsFile(trackId)), &lines);
        return lines;
    }

    std::string m_device;
    std::string m_readlog;
    int m_headers = 0;
    // The context and the gate files are declared before m_setup, which is built from both, so
    // they are destroyed after it.
    ImportContext m_context;
    std::unique_ptr<CTrackBeaconFiles> m_files;
    std::unique_ptr<CCircuitSessionSetup> m_setup;
};

TEST_F(CircuitSessionSetupTest, DeviceTracksBecomeUserTracksFromTheirBeaconFolder)
{
    struct Case
    {
        Model model;
        std::string name;
        std::string file; // where the device keeps it, in the case it is stored in
    };
    // Each model is tried with a user and a shared track. Names in TRACK or TRK belong under USER
    // and names in BCN under SHARED; K3100 keeps them in BEACON, the other two in C_BEACON. The
    // stored letter case varies on purpose: the header's "TRK03" has to find "trk03.bin", and
    // BCN06 lies in a folder written in small letters.
    const Case cases[] = {
        {K3100, "TRACK01", "BEACON/USER/TRACK01.BIN"}, {K3100, "BCN02", "BEACON/SHARED/BCN02.bin"},
        {K3100P, "TRK03", "C_BEACON/USER/trk03.bin"},  {K3100P, "BCN04", "C_BEACON/SHARED/BCN04.BIN"},
        {K5200RR, "TRK05", "C_BEACON/USER/TRK05.bin"}, {K5200RR, "BCN06", "c_beacon/shared/BCN06.BIN"},
    };
    // Raised before its first use, so the six cases run with widths 30 to 40.
    int width = 28;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each its own gate width, so no two tracks have the same gates.
        width += 2;
        writeDeviceFile(m_device, c.file, deviceBeaconFile(0, kThreeGates));
        const int sessId = newSession();
        EXPECT_FALSE(run(c.model, sessId, header(headerOf(c.model, c.name, 3, width))));

        // A track taken from the device is named with a star before the header's name, and its map
        // id stays 0, unlike that of an official track.
        const CString fName = wide("*" + c.name);
        EXPECT_EQ(row(sessId).sName, fName);
        EXPECT_EQ(row(sessId).mapId, 0);
        LocalTrack_S t;
        ASSERT_TRUE(tracks().queryTrackByName(fName, &t));
        EXPECT_EQ(t.trackType, TRACK_USER);
        EXPECT_EQ(t.status, 1);
        EXPECT_EQ(t.mapId, 0);
        EXPECT_EQ(t.type, CString(L"CT"));
        // The track's position is its first gate, not the middle of the gates at 25.004. The
        // coordinates start as floats, whose steps near 25 are about 1.9e-6, so rounding stays
        // just within the tolerance of 1e-6.
        EXPECT_NEAR(t.lat1, 25.001, 1e-6);
        EXPECT_NEAR(t.lon1, 121.0, 1e-6);
        EXPECT_GT(t.updateDate, 0);
        const std::vector<CString> lines = bcnsLines(t.id);
        ASSERT_EQ(lines.size(), 3u);
        // On a closed track the first gate is written as type 0 and the last as type 3.
        EXPECT_EQ(narrow(lines[0]), gateLine(0, kThreeGates[0], width));
        EXPECT_EQ(narrow(lines[2]), gateLine(3, kThreeGates[2], width));
        // The box spans every gate end: the gates run east and west of their centres.
        EXPECT_NEAR(t.minBoundaryLat, 25.001, 1e-5);
        EXPECT_NEAR(t.maxBoundaryLat, 25.007, 1e-5);
        // The gate width is in metres, with 111195 metres to a degree of latitude. A degree of
        // longitude is shorter by the cosine of the latitude: width 30 gives 30 / 111195 / 0.906,
        // about 0.000298 degrees.
        EXPECT_NEAR(t.maxBoundaryLon - t.minBoundaryLon, width / 111195.0 / std::cos(25.004 * M_PI / 180),
                    2e-6);
    }
    // Six new tracks for six cases: no case reused the track of an earlier one.
    EXPECT_EQ(countUserTracks(), 6);
}

TEST_F(CircuitSessionSetupTest, AFileInTheOtherFolderOrMissingLeavesTheSearchByPosition)
{
    // A user track's name is looked for under USER only.
    writeDeviceFile(m_device, "BEACON/SHARED/TRACK07.BIN", deviceBeaconFile(0, kThreeGates));
    const int a = newSession();
    EXPECT_TRUE(m_setup->setupCircuitSessionK3100(a, header(k3100CircuitHeader("TRACK07", 3, 30))));
    // Here the device has no file of that name in either folder.
    const int b = newSession();
    EXPECT_TRUE(m_setup->setupCircuitSessionK3100P(b, header(k3100pCircuitHeader("TRK08", 3, 30))));
    // The refusal comes before anything is stored: neither session is named and no track is left
    // behind.
    EXPECT_TRUE(row(a).sName.IsEmpty());
    EXPECT_TRUE(row(b).sName.IsEmpty());
    EXPECT_EQ(countUserTracks(), 0);
}

TEST_F(CircuitSessionSetupTest, IdenticalGatesReuseTheTrack)
{
    writeDeviceFile(m_device, "C_BEACON/USER/TRK10.BIN", deviceBeaconFile(0, kThreeGates));
    // The same gates under another device name are still the same track.
    writeDeviceFile(m_device, "C_BEACON/SHARED/BCN11.BIN", deviceBeaconFile(0, kThreeGates));
    // The order matters: the first session makes the track and so fixes its name, and the later
    // two can only find it.
    const int a = newSession();
    const int b = newSession();
    const int c = newSession();
    EXPECT_FALSE(m_setup->setupCircuitSession5200RR(a, header(k5200CircuitHeader("TRK10", 3, 25))));
    EXPECT_FALSE(m_setup->setupCircuitSession5200RR(b, header(k5200CircuitHeader("TRK10", 3, 25))));
    EXPECT_FALSE(m_setup->setupCircuitSessionK3100P(c, header(k3100pCircuitHeader("BCN11", 3, 25))));
    EXPECT_EQ(countUserTracks(), 1);
    EXPECT_EQ(row(a).sName, CString(L"*TRK10"));
    EXPECT_EQ(row(b).sName, CString(L"*TRK10"));
    // The header says BCN11 and comes from another model, yet the session takes the existing
    // track's name, because the gates decide and not the name.
    EXPECT_EQ(row(c).sName, CString(L"*TRK10"));
    // Other gate widths are other gates: a new track.
    const int d = newSession();
    EXPECT_FALSE(m_setup->setupCircuitSession5200RR(d, header(k5200CircuitHeader("TRK10", 3, 40))));
    EXPECT_EQ(countUserTracks(), 2);
}

TEST_F(CircuitSessionSetupTest, AStartAndAFinishMakeAnOpenTrackCentredOnTheStart)
{
    const std::vector<DevGate> stage = {{25.002f, 121.0f, 0.0f}, {25.009f, 121.0f, 0.0f}};
    // The first argument is 1 here and 0 for the closed tracks; it goes with type "OT" instead of
    // "CT" and with other gate types in the .bcns file.
    writeDeviceFile(m_device, "BEACON/USER/TRACK20.BIN", deviceBeaconFile(1, stage));
    const int sessId = newSession();
    EXPECT_FALSE(m_setup->setupCircuitSessionK3100(sessId, header(k3100CircuitHeader("TRACK20", 2, 50))));
    LocalTrack_S t;
    ASSERT_TRUE(tracks().queryTrackByName(L"*TRACK20", &t));
    EXPECT_EQ(t.type, CString(L"OT"));
    // The start gate again, not the midpoint of the stage, which would be 25.0055.
    EXPECT_NEAR(t.lat1, 25.002, 1e-6);
    EXPECT_NEAR(t.lon1, 121.0, 1e-6);
    const std::vector<CString> lines = bcnsLines(t.id);
    ASSERT_EQ(lines.size(), 2u);
    // An open track has type 1 for its start and type 2 for its finish, where a closed one has 0
    // and 3.
    EXPECT_EQ(narrow(lines[0]), gateLine(1, stage[0], 50));
    EXPECT_EQ(narrow(lines[1]), gateLine(2, stage[1], 50));
}

TEST_F(CircuitSessionSetupTest, ABoundOfExactlyZeroCountsAsUnset)
{
    // The first gate lies across the equator's line (both ends at latitude 0): the latitude
    // bounds stay unset after it, and the second gate sets them afresh instead of extending
    // them up to 0.
    const std::vector<DevGate> gates = {{0.0f, 10.0f, 0.0f}, {-0.01f, 10.0f, 0.0f}};
    writeDeviceFile(m_device, "C_BEACON/USER/TRK30.BIN", deviceBeaconFile(0, gates));
    const int sessId = newSession();
    EXPECT_FALSE(m_setup->setupCircuitSessionK3100P(sessId, header(k3100pCircuitHeader("TRK30", 2, 50))));
    LocalTrack_S t;
    ASSERT_TRUE(tracks().queryTrackByName(L"*TRK30", &t));
    // With heading 0 both ends of a gate share its latitude, so the second gate alone gives -0.01
    // for both bounds. Had the first gate's 0 counted as a bound, the maximum would be 0.
    EXPECT_NEAR(t.maxBoundaryLat, -0.01, 1e-6);
    EXPECT_NEAR(t.minBoundaryLat, -0.01, 1e-6);
    // The longitude bounds are not 0, so both gates count. Width 50 reaches 25 metres to each
    // side, about 0.000225 degrees, and this near the equator the cosine is practically 1.
    EXPECT_NEAR(t.minBoundaryLon, 10.0 - 25.0 / 111195.0, 1e-6);
    // The centre comes from the start/finish gate on the equator.
    EXPECT_NEAR(t.lat1, 0.0, 1e-9);
}

TEST_F(CircuitSessionSetupTest, OfficialTracksByNameActiveOnly)
{
    for (Model model : {K3100, K3100P, K5200RR})
    {
        SCOPED_TRACE(model);
        const int active = newSession();
        // No device file is written and the header has no gates and no width, so the name alone
        // has to lead to the track.
        EXPECT_FALSE(run(model, active, header(headerOf(model, "Alpha", 0, 0))));
        EXPECT_EQ(row(active).mapId, 1);
        EXPECT_EQ(row(active).sName, CString(L"Alpha"));

        // "Hotel" is in the catalogue but not active.
        const int inactive = newSession();
        // The name is known, but an inactive track is treated like an unknown one, and the row
        // gets neither its map id nor its name.
        EXPECT_TRUE(run(model, inactive, header(headerOf(model, "Hotel", 0, 0))));
        EXPECT_EQ(row(inactive).mapId, 0);
        EXPECT_TRUE(row(inactive).sName.IsEmpty());
    }
}

TEST_F(CircuitSessionSetupTest, ASimpleLapIsAOneGateTrackWhateverTheName)
{
    // A gate file that fits the header's name is there, so the test shows that the simple lap goes
    // before it.
    writeDeviceFile(m_device, "C_BEACON/USER/TRK40.BIN", deviceBeaconFile(0, kThreeGates));
    const int sessId = newSession();
    EXPECT_FALSE(m_setup->setupCircuitSession5200RR(
        sessId, header(k5200CircuitHeader("TRK40", 3, 20, "SMP", {25.005f, 121.0f, 90.0f}))));
    EXPECT_EQ(row(sessId).sName, CString(L"Simple Lap [1]"));
    LocalTrack_S t;
    ASSERT_TRUE(tracks().queryTrackByName(L"Simple Lap [1]", &t));
    // The single gate is made from the point and heading in the header, with the header's width of
    // 20 and type 0.
    ASSERT_EQ(bcnsLines(t.id).size(), 1u);
    EXPECT_EQ(narrow(bcnsLines(t.id)[0]), gateLine(0, {25.005f, 121.0f, 90.0f}, 20));
    EXPECT_FALSE(tracks().queryTrackByName(L"*TRK40", &t));
    EXPECT_EQ(countUserTracks(), 1);
}

TEST_F(CircuitSessionSetupTest, FailuresLeaveTheSessionToTheSearchByPosition)
{
    // Valid gate files exist for both folder layouts, so the refusals below come from the session,
    // the header or the name and not from a missing file.
    writeDeviceFile(m_device, "C_BEACON/USER/TRK50.BIN", deviceBeaconFile(0, kThreeGates));
    writeDeviceFile(m_device, "BEACON/USER/TRACK50.BIN", deviceBeaconFile(0, kThreeGates));
    writeDeviceFile(m_device, "C_BEACON/USER/TRK51.BIN", LeBytes(136)); // a header and no gates
    // All the calls share this one session, except those given another id on purpose. The checks
    // at the end therefore cover them all: a single call that stored something would show.
    const int sessId = newSession();

    ImportContext wifi; // logs that came over WiFi have no device root
    CCircuitSessionSetup noRoot(wifi, *m_files);
    EXPECT_TRUE(noRoot.setupCircuitSession5200RR(sessId, header(k5200CircuitHeader("TRK50", 3, 30))));

    // The header is good in both of these calls; there is just no session row with id 0 or with an
    // id 100 past the newest.
    EXPECT_TRUE(m_setup->setupCircuitSession5200RR(0, header(k5200CircuitHeader("TRK50", 3, 30))));
    EXPECT_TRUE(m_setup->setupCircuitSession5200RR(sessId + 100, header(k5200CircuitHeader("TRK50", 3, 30))));
    EXPECT_TRUE(m_setup->setupCircuitSession5200RR(sessId, wide(m_readlog + "/missing.DAT")));
    EXPECT_TRUE(m_setup->setupCircuitSessionK3100P(sessId, wide(m_readlog + "/missing.DAT")));
    EXPECT_TRUE(m_setup->setupCircuitSessionK3100(sessId, wide(m_readlog + "/missing.DAT")));
    // The oldest model's header must hold all of its first 100 bytes.
    EXPECT_TRUE(
        m_setup->setupCircuitSessionK3100(sessId, header(k3100CircuitHeader("TRACK50", 3, 30).resize(99))));
    // An empty header file is refused like a missing one.
    EXPECT_TRUE(m_setup->setupCircuitSessionK3100(sessId, header(LeBytes())));
    // No gates in the device file, a device name that is no plain file name.
    EXPECT_TRUE(m_setup->setupCircuitSession5200RR(sessId, header(k5200CircuitHeader("TRK51", 3, 30))));
    // The name begins like a user track's, and as a path it would lead back to TRACK50.BIN, which
    // exists. It has to be refused as a name before any file is looked up.
    EXPECT_TRUE(
        m_setup->setupCircuitSessionK3100(sessId, header(k3100CircuitHeader("TRACK/../TRACK50", 3, 30))));
    EXPECT_TRUE(m_setup->setupCircuitSession5200RR(sessId, header(k5200CircuitHeader("TRK50\x01", 3, 30))));
    // Neither a device track nor an official one.
    EXPECT_TRUE(m_setup->setupCircuitSession5200RR(sessId, header(k5200CircuitHeader("Nowhere", 3, 30))));
    EXPECT_TRUE(m_setup->setupCircuitSession5200RR(sessId, header(k5200CircuitHeader("", 3, 30))));

    EXPECT_TRUE(row(sessId).sName.IsEmpty());
    EXPECT_EQ(row(sessId).mapId, 0);
    EXPECT_EQ(countUserTracks(), 0);
}

// A track the session list did not take is no track: the import still has to find one.
TEST_F(CircuitSessionSetupTest, ARowTheListDidNotTakeLeavesTheSearchByPosition)
{
    writeDeviceFile(m_device, "C_BEACON/USER/TRK60.BIN", deviceBeaconFile(0, kThreeGates));
    // Two sessions, since an official track and a device track reach the session row in different
    // ways and both have to report the failed write.
    const int official = newSession();
    const int device = newSession();
    const CString officialHeader = header(headerOf(K5200RR, "Alpha", 0, 0));
    const CString deviceHeader = header(headerOf(K5200RR, "TRK60", 3, 30));
    {
        // Another program writing the list past the busy timeout: readers go on, writes fail.
        testenv::CLockWaitProbe giveUp(testenv::CLockWaitProbe::kHolderNeverLetsGo);
        testenv::CStoreLock other(sessionsDir() + "/sessionList.db", testenv::CStoreLock::kReserved);
        // Without the lock the writes would succeed and the checks below would mean nothing, so
        // the test stops here.
        ASSERT_TRUE(other.held());
        EXPECT_TRUE(run(K5200RR, official, officialHeader)) << "an official track by name";
        EXPECT_TRUE(run(K5200RR, device, deviceHeader)) << "a device track";
    }
    // Read after the lock is released: the refused writes were not kept back to be done later.
    for (int id : {official, device})
    {
        EXPECT_TRUE(row(id).sName.IsEmpty()) << id;
        EXPECT_EQ(row(id).mapId, 0) << id;
    }
    // Once the list is free the same headers give the tracks.
    EXPECT_FALSE(run(K5200RR, official, officialHeader));
    EXPECT_FALSE(run(K5200RR, device, deviceHeader));
    EXPECT_EQ(row(official).sName, CString(L"Alpha"));
    EXPECT_EQ(row(device).sName, CString(L"*TRK60"));
}

TEST_F(CircuitSessionSetupTest, AFileLinkedFromOutsideTheDeviceIsNotRead)
{
    // The file behind the link is a valid gate file of the right name. Only its place outside the
    // device root sets it apart from the files that other tests read with success.
    const std::string outside = testenv::makeTempDir("outside");
    writeDeviceFile(outside, "TRK60.BIN", deviceBeaconFile(0, kThreeGates));
    std::filesystem::create_directories(m_device + "/C_BEACON/USER");
    // The link stands exactly where TRK60 is looked for. If it were followed, three gates would be
    // read and a track made, so the count of 0 below shows that it was not.
    std::filesystem::create_symlink(outside + "/TRK60.BIN", m_device + "/C_BEACON/USER/TRK60.BIN");
    const int sessId = newSession();
    EXPECT_TRUE(m_setup->setupCircuitSession5200RR(sessId, header(k5200CircuitHeader("TRK60", 3, 30))));
    EXPECT_EQ(countUserTracks(), 0);
}

// A device track's row and gate file: killed while the gate file is written, the next start
// leaves no track without its gates, and the log read again makes the track whole.
TEST_F(CircuitSessionSetupTest, AKillWhileADeviceTracksGatesAreWrittenLeavesNoTrackWithoutThem)
{
    writeDeviceFile(m_device, "C_BEACON/USER/TRK07.BIN", deviceBeaconFile(0, kThreeGates));
    // Made beforehand, so that creating the folder is no part of what gets interrupted.
    std::filesystem::create_directories(m_data + "/maps/bcns");
    const int sessId = newSession();
    const CString headerPath = header(k5200CircuitHeader("TRK07", 3, 30));
    int signal = 0;
    // The setup runs in a child process that is killed at that write. Only what it had put on disk
    // by then reaches the checks below; the objects in this process are untouched by it.
    ASSERT_TRUE(runKilledAtFirstWriteIn(
        m_data + "/maps/bcns", [&] { run(K5200RR, sessId, headerPath); }, &signal));
    ASSERT_NE(signal, 0) << "the child ended before it wrote a gate file";

    // The next start: its recovery, then the MyBeacon import.
    CStartupRecovery(*sessions(), tracks(), data()).run();
    CTrackBeaconFiles(data(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                      CSessListDb::getInstance())
        .importMyBeaconTracks();
    LocalTrack_S left;
    // Either outcome is accepted: the track may be gone, or it may be there with all three gates.
    // Only a track with missing gates fails.
    if (tracks().queryTrackByName(L"*TRK07", &left))
    {
        EXPECT_EQ(bcnsLines(left.id).size(), 3u) << "the track was left without its gates";
    }
    // The recovery has settled what the killed run had begun, so no change waits for a later
    // start.
    EXPECT_TRUE(tracks().pendingChanges().empty());
    // The session still has no track name, so reading the log again has its work to do.
    EXPECT_TRUE(row(sessId).sName.IsEmpty());

    EXPECT_FALSE(run(K5200RR, sessId, headerPath));
    ASSERT_TRUE(tracks().queryTrackByName(L"*TRK07", &left));
    EXPECT_EQ(row(sessId).sName, CString(L"*TRK07"));
    EXPECT_EQ(bcnsLines(left.id).size(), 3u);
    // The second run ends with a single track, whatever the first one left: no duplicate stands
    // beside it.
    EXPECT_EQ(countUserTracks(), 1);
}
} // namespace
