#include "FrameTrackCommands.h"
#include "ShellHelpers.h"

#include "BeaconLines.h"
#include "ConditionDb.h"
#include "DevBcnFile.h"
#include "FrameCommands.h"
#include "LangString.h"
#include "MessageLocale.h"
#include "MainFrameCore.h"
#include "SessAnaDb.h"
#include "TrackBeaconFiles.h"
#include "UnitSetting.h"
#include "WriteFailure.h"

#include "LapTimer/sessions/NotifyRecorder.h"
#include "LapTimer/sessions/SessionsFixture.h"
#include "Platform/FormatW.h"
#include "Platform/KnownFolders.h"
#include "support/DebugLogCapture.h"
#include "support/FakeFrameUi.h"
#include "support/FakeWebService.h"
#include "support/FileSizeLimit.h"
#include "support/FrameControllerProbe.h"

#include <cerrno>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>

using namespace sessionstest;

namespace
{
// Expected box texts are looked up by id instead of being spelled out, so the checks do not depend
// on the wording in the language table.
CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

std::vector<CString> fileLines(const std::string& path)
{
    std::vector<CString> lines;
    readTextLines(wide(path), &lines);
    return lines;
}

bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Lists one level of names only. The set sorts them, so two snapshots compare equal whatever order
// the directory iterator returns.
std::set<std::string> folderEntries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The core with its re-analyses counted; `analyse` false keeps the counting only.
class CountingCore : public CMainFrameCore
{
public:
    using CMainFrameCore::CMainFrameCore;
    // The id is recorded before the switch is looked at, so the order of analyses can be checked
    // even when the analysis itself is turned off.
    void reCalculateSession(int sessId, bool batch) override
    {
        analysed.push_back(sessId);
        if (analyse)
            CMainFrameCore::reCalculateSession(sessId, batch);
    }
    // The base version runs in every case. The tests expect a refreshed session in `analysed` as
    // well, because the refresh is expected to come back through reCalculateSession.
    void reCalculateAndRefresh(int sessId) override
    {
        refreshed.push_back(sessId);
        CMainFrameCore::reCalculateAndRefresh(sessId);
    }
    bool analyse = true;
    std::vector<int> analysed;
    std::vector<int> refreshed;
};

// Answers both file dialogs with `chosen`, where an empty path plays the user cancelling. The log
// in `asked` lets a test show that a command refused before any dialog was opened.
class ScriptedFiles : public trackCommandUi_V
{
public:
    bool chooseTrackFileToImport(CString& path) override
    {
        asked.push_back("import");
        path = chosen;
        return !chosen.IsEmpty();
    }
    bool chooseTrackExportPath(bool roadbook, CString& path) override
    {
        // The roadbook flag decides which file kind is offered, so the logged word shows which
        // kind of session the command thought it was exporting.
        asked.push_back(roadbook ? "export bcn" : "export bcns");
        path = chosen;
        return !chosen.IsEmpty();
    }
    CString chosen;
    std::vector<std::string> asked;
};

// Counts the starts and runs nothing, so sessions queued for the batch are still pending when the
// test looks for them.
class RecordingBatch : public batchController_V
{
public:
    void startBatch(frameHost_V&) override { ++starts; }
    bool isBatchRunning() override { return false; }
    int starts = 0;
};

// 2026-03-04 05:06:07 local time.
std::time_t fixedClock()
{
    std::tm t{};
    // Years count from 1900 and months from 0, so 126 and 2 give March 2026.
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 5;
    t.tm_min = 6;
    t.tm_sec = 7;
    // A negative value lets mktime work out whether daylight saving applies, so converting back to
    // local time gives 05:06:07 and the file stem 20260304_050607 that the import tests expect.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// A gate line holds the type, then latitude and longitude of one end, the same for the other end,
// and a last number. This gate's midpoint is 25.001, 121.0.
const CString kGateA = L"1, 25.0010000000, 120.9990000000, 25.0010000000, 121.0010000000, 0.0000000000";
const CString kGateB = L"3, 25.0050000000, 120.9980000000, 25.0060000000, 121.0020000000, 10.0000000000";

// The core is built on m_program, m_ui and, through m_program, m_batch. They are declared before
// m_core, so they outlive it even when a test ends without an explicit reset.
class FrameTrackCommandsTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        // The condition database is a singleton, so it has to be pointed at this test's data
        // folder before a core can use it.
        CConditionDb::getInstance()->reRoot(data());
        m_program.frame.dataFolder = data();
        m_program.frame.batch = &m_batch;
        m_program.frame.clock = fixedClock;
        // This flag is global, so a value left by an earlier test would otherwise carry over into
        // this one.
        g_bAppClosing = false;
        // The core comes last because the data folder, batch and clock must already be in
        // m_program when it is built.
        m_core = std::make_unique<CountingCore>(&m_ui, m_program);
    }
    void TearDown() override
    {
        // The core goes before the base fixture takes down what it was built on.
        m_core.reset();
        // The unit setting is shared by the whole process. The lanes test switches it to imperial,
        // and without this line later tests would format distances in feet.
        getUnitSetting()->m_nDistanceUnit = CUnitSetting::DIST_METRIC;
        SessionsTest::TearDown();
    }

    // A fresh command object is made for each call, so nothing is carried from one command to the
    // next, and a core replaced in mid-test is picked up.
    CFrameTrackCommands commands() { return CFrameTrackCommands(*m_core, m_files); }

    // A user track "*Home" with a gate file of one start/finish gate and a box, and two of its
    // sessions (the second current).
    void makeUserTrackSessions()
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.status = 1;
        t.type = L"CT";
        t.fName = L"*Home";
        t.lat1 = 25.0;
        t.lon1 = 121.0;
        t.maxBoundaryLat = 25.01;
        t.minBoundaryLat = 24.99;
        t.maxBoundaryLon = 121.01;
        t.minBoundaryLon = 120.99;
        m_trackId = addTrack(t, {gateAcross(0, 25.0, 121.0)});
        // The sessions get no map id, so the name "*Home", equal to the track's fName, is what
        // ties them to the track.
        SessList_S s;
        s.raceType = RACE_SPRINT;
        s.sName = L"*Home";
        // The path runs north along longitude 121.0 from 24.999 to 25.002, so it crosses the gate
        // at latitude 25.0.
        m_otherId = addSession(s, northPath(24.999, 25.002, 121.0, 40));
        m_sessId = addSession(s, northPath(24.999, 25.002, 121.0, 40));
        // The second session is the current one. Tests rely on this when they expect m_otherId to
        // be analysed first and m_sessId last, with the views.
        sessions()->setCurSession(m_sessId);
    }

    // The local copy of catalogue track 12 "Sugo" with its .bcnx, and a current session on it.
    void makeOfficialTrackSession(double diffLat = 0, double diffLon = 0)
    {
        // The catalogue file has to exist before the query below. This helper inserts no track row
        // itself and counts on one being found for map id 12.
        writeBcnx(m_data + "/maps/bcnx/Sugo_12.bcnx", 38.1, 140.7);
        LocalTrack_S t;
        // A failed ASSERT leaves only this helper, not the calling test, which would then carry on
        // with m_trackId still 0.
        ASSERT_TRUE(tracks().queryTrackByMapId(12, &t));
        m_trackId = t.id;
        SessList_S s;
        s.raceType = RACE_SPRINT;
        // Here the map id links the session to the track, unlike the user track sessions, which
        // are linked by name.
        s.mapId = 12;
        s.sName = L"Sugo";
        s.diffLat = diffLat;
        s.diffLon = diffLon;
        m_sessId = addSession(s, northPath(38.099, 38.102, 140.7, 40));
        sessions()->setCurSession(m_sessId);
    }

    // The choice stays in m_files until it is replaced, so later commands in the same test are
    // answered with the same file.
    std::string chooseFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = testenv::makeTempDir("chosen") + "/" + name;
        testenv::writeFile(path, bytes);
        m_files.chosen = wide(path);
        return path;
    }

    // Reads the row again on each call, so a test sees what a command stored and not an older
    // copy. When no row is found, a default record comes back.
    LocalTrack_S track()
    {
        LocalTrack_S t;
        tracks().queryTrackById(m_trackId, &t);
        return t;
    }

    // The test's own services, handed to every core it makes.
    ProgramServices_S m_program;
    testenv::FakeFrameUi m_ui;
    RecordingBatch m_batch;
    ScriptedFiles m_files;
    std::unique_ptr<CountingCore> m_core;
    // Zero means that no track has been made yet; the table of refused imports uses this to build
    // its track only once.
    int m_trackId = 0;
    int m_sessId = 0;
    int m_otherId = 0;
};
} // namespace

// This needs no fixture, because whether a command is enabled follows from the state record alone.
TEST(TrackCommandRules, EnableRulesAsATable)
{
    // These four commands share one rule and so one expected value, the first in each row.
    const int beacon[] = {kCmdBeaconImport, kCmdBeaconExport, kCmdDeleteAllBeacons, kCmdManageUserTracks};
    struct Case
    {
        const char* what;
        TrackCommandState_S state;
        // import/export/delete/manage, ref, to device, pmj, lanes, recover
        bool expect[6];
    };
    // Both stores count as open by default, so a row differs from the usual state only in the
    // arguments it names.
    auto st = [](bool session, int raceType, int mapId, int device = -1, bool network = false,
                 bool userTrack = false) {
        TrackCommandState_S s;
        s.sessListDb = true;
        s.localTrackDb = true;
        s.hasSession = session;
        s.raceType = raceType;
        s.mapId = mapId;
        s.deviceType = device;
        s.networkAvailable = network;
        s.userTrackOfName = userTrack;
        return s;
    };
    // A default state has neither store open, which is what the last row of the table checks.
    TrackCommandState_S noStores;
    // The network is up here, which alone enables the user track list in the "network up" row. The
    // expected false for "closing" shows that closing outweighs it.
    TrackCommandState_S closing = st(true, 1, 0, -1, true);
    closing.closing = true;
    // Session and user track flag match the row where the lanes are enabled, so the missing track
    // store is what turns them off.
    TrackCommandState_S noTrackStore = st(true, 1, 0, -1, false, true);
    noTrackStore.localTrackDb = false;
    // For circuits, device codes 1, 2 and 4 enable the export to the device, while 3 and 5 do not;
    // drag, data log and roadbook sessions refuse it even with code 1. Lanes need both a user
    // track of the session's name and map id 0: the row with map id 12 sets the flag and still
    // expects false. Recovering a beacon needs a circuit with a map id, so the roadbook with map
    // id 7 is refused.
    const Case cases[] = {
        {"no session", st(false, 0, 0), {false, false, false, false, false, false}},
        {"circuit on a user track", st(true, 1, 0, -1, false, true), {true, true, false, false, true, false}},
        {"circuit without a user track of its name",
         st(true, 2, 0),
         {true, true, false, false, false, false}},
        {"circuit on an official track",
         st(true, 0, 12, -1, false, true),
         {true, true, false, false, false, true}},
        {"other circuit, K3100", st(true, 3, 12, 1), {true, true, true, false, false, true}},
        {"P2 attached", st(true, 1, 0, 2), {true, true, true, false, false, false}},
        {"5200RR attached", st(true, 1, 0, 4), {true, true, true, false, false, false}},
        {"HB-7500RR attached", st(true, 1, 0, 3), {true, true, false, false, false, false}},
        {"5200P attached", st(true, 1, 0, 5), {true, true, false, false, false, false}},
        {"drag", st(true, 4, 0, 1, false, true), {false, true, false, false, false, false}},
        {"data log", st(true, 5, 3, 1), {false, true, false, false, false, false}},
        {"roadbook", st(true, 6, 0, 1, false, true), {true, true, false, false, false, false}},
        {"roadbook with a map id", st(true, 6, 7), {true, true, false, false, false, false}},
        {"network up", st(false, 0, 0, -1, true), {false, false, false, true, false, false}},
        {"closing", closing, {true, true, false, false, false, false}},
        {"no local track store", noTrackStore, {true, true, false, false, false, false}},
        {"no stores: items left alone", noStores, {true, true, false, false, false, true}},
    };
    for (const Case& c : cases)
    {
        for (int id : beacon)
            EXPECT_EQ(isTrackCommandEnabled(id, c.state), c.expect[0]) << c.what << " " << id;
        EXPECT_EQ(isTrackCommandEnabled(kCmdSetRefCoordinate, c.state), c.expect[1]) << c.what;
        EXPECT_EQ(isTrackCommandEnabled(kCmdBeaconExportToDevice, c.state), c.expect[2]) << c.what;
        EXPECT_EQ(isTrackCommandEnabled(kCmdPmjUserTracks, c.state), c.expect[3]) << c.what;
        EXPECT_EQ(isTrackCommandEnabled(kCmdSetInnerOuterLanes, c.state), c.expect[4]) << c.what;
        EXPECT_EQ(isTrackCommandEnabled(kCmdDeleteInnerOuterLanes, c.state), c.expect[4]) << c.what;
        EXPECT_EQ(isTrackCommandEnabled(kCmdRecoverOfficialBeacon, c.state), c.expect[5]) << c.what;
    }
}

TEST_F(FrameTrackCommandsTest, TheStateReadsTheCurrentSessionAndItsUserTrack)
{
    makeUserTrackSessions();
    // The device type and network state are set directly through the probe, so no device or
    // connection is needed.
    CFrameControllerProbe::deviceType(*m_core) = 4;
    CFrameControllerProbe::networkAvailable(*m_core) = true;
    TrackCommandState_S s = trackCommandState(*m_core, kCmdSetInnerOuterLanes);
    EXPECT_TRUE(s.hasSession);
    EXPECT_EQ(s.raceType, RACE_SPRINT);
    EXPECT_EQ(s.deviceType, 4);
    EXPECT_TRUE(s.networkAvailable);
    EXPECT_TRUE(s.userTrackOfName);
    EXPECT_FALSE(trackCommandState(*m_core, kCmdBeaconImport).userTrackOfName) << "asked only for the lanes";

    // A track of that name that is a catalogue copy is not a user track.
    LocalTrack_S copy;
    ASSERT_TRUE(tracks().queryTrackById(m_trackId, &copy));
    // The row keeps its name "*Home" but now belongs to the catalogue, so a lookup by name alone
    // would still find it. The lanes must be refused all the same.
    ASSERT_TRUE(tracks().attachToCatalogue(m_trackId, 3, 0, 0, 0, 0));
    EXPECT_FALSE(trackCommandState(*m_core, kCmdSetInnerOuterLanes).userTrackOfName);

    // Id 0 leaves no session current.
    sessions()->setCurSession(0);
    EXPECT_FALSE(trackCommandState(*m_core, kCmdSetInnerOuterLanes).hasSession);
}

TEST_F(FrameTrackCommandsTest, ABcnsImportReplacesTheGatesAndTheUserTracksGeometryThenAnalysesTheTrack)
{
    makeUserTrackSessions();
    // The upper-case extension checks that the file kind is recognised whatever the case of its
    // letters.
    chooseFile("mine.BCNS", utf16File(kGateA.str() + L"\r\n" + kGateB.str() + L"\r\n"));
    commands().beaconImport();

    EXPECT_EQ(fileLines(bcnsFile(m_trackId)), (std::vector<CString>{kGateA, kGateB}));
    const LocalTrack_S t = track();
    // The track was stored as "CT". The first imported gate has type 1 and not 0, and the track
    // becomes "OT".
    EXPECT_EQ(t.type, CString(L"OT"));
    // The position is the midpoint of the first gate: latitude 25.001 at both ends, and longitudes
    // 120.999 and 121.001 averaging 121.0.
    EXPECT_NEAR(t.lat1, 25.001, 1e-9);
    EXPECT_NEAR(t.lon1, 121.0, 1e-9);
    // The box spans the ends of both gates. Latitudes run from 25.001 in the first to 25.006 in
    // the second, and the second gate's 120.998 and 121.002 are the outer longitudes.
    EXPECT_NEAR(t.maxBoundaryLat, 25.006, 1e-9);
    EXPECT_NEAR(t.minBoundaryLat, 25.001, 1e-9);
    EXPECT_NEAR(t.maxBoundaryLon, 121.002, 1e-9);
    EXPECT_NEAR(t.minBoundaryLon, 120.998, 1e-9);
    // The other session first, then the current one with the views.
    EXPECT_EQ(m_core->analysed, (std::vector<int>{m_otherId, m_sessId}));
    EXPECT_EQ(m_core->refreshed, (std::vector<int>{m_sessId}));
    EXPECT_EQ(m_ui.m_nPageReloads, 1);
    // The analysis is left switched on in this test, so the other session must also have its
    // analysis database on disk.
    EXPECT_TRUE(exists(m_workspace + "/sessions/sana_" + std::to_string(m_otherId) + ".db"));
}

TEST_F(FrameTrackCommandsTest, AnOfficialTrackKeepsItsBoxOnImport)
{
    makeOfficialTrackSession();
    const LocalTrack_S before = track();
    // A single gate of type 0 keeps the track "CT". Its ends at 38.1, 140.699 and 38.102, 140.701
    // give the midpoint 38.101, 140.7 expected below.
    chooseFile("closed.bcns", "0, 38.1000000000, 140.6990000000, 38.1020000000, 140.7010000000, 90.0\r\n");
    m_core->analyse = false;
    commands().beaconImport();
    const LocalTrack_S t = track();
    EXPECT_EQ(t.type, CString(L"CT"));
    EXPECT_NEAR(t.lat1, 38.101, 1e-9);
    EXPECT_NEAR(t.lon1, 140.7, 1e-9);
    // Exact equality is right here, because the box must be left alone and not computed again. The
    // gate's own box would end at latitude 38.102.
    EXPECT_EQ(t.maxBoundaryLat, before.maxBoundaryLat);
    EXPECT_EQ(t.minBoundaryLon, before.minBoundaryLon);
    EXPECT_EQ(m_core->refreshed, (std::vector<int>{m_sessId}));
}

TEST_F(FrameTrackCommandsTest, ALapTimersBinFileIsConvertedThroughATemporaryFolderThatGoes)
{
    makeUserTrackSessions();
    testenv::LeBytes bin(CDevBcnFile::kHeaderSize);
    bin.put<int32_t>(132, 0);
    // Each point is three floats with the latitude first, so the first starts at offset 136 and
    // the second 12 bytes on, at 148. After conversion they are the midpoints of a gate of type 0
    // and a gate of type 3.
    bin.put<float>(136, 25.0f).put<float>(140, 121.0f).put<float>(144, 0.0f);
    bin.put<float>(148, 25.004f).put<float>(152, 121.0f).put<float>(156, 0.0f);
    const std::string path = testenv::makeTempDir("bin") + "/TRACK.BIN";
    bin.writeTo(path);
    m_files.chosen = wide(path);
    const std::string temp = plat::wideToUtf8(tempWorkBaseFolder().str());
    // Taken before the import, so entries already in the shared temporary folder do not count
    // against the command.
    const std::set<std::string> before = folderEntries(temp);

    m_core->analyse = false;
    commands().beaconImport();

    const std::vector<CString> lines = fileLines(bcnsFile(m_trackId));
    ASSERT_EQ(lines.size(), 2u);
    GateLine_S first;
    GateLine_S second;
    parseGateLine(lines[0], &first);
    parseGateLine(lines[1], &second);
    EXPECT_EQ(first.type, 0);
    EXPECT_EQ(second.type, 3);
    // The coordinates went through 32-bit floats, whose step near 25 is about 0.000002, so the
    // tolerance is wider than the 1e-9 used for gates read from text.
    EXPECT_NEAR((first.lat1 + first.lat2) / 2, 25.0, 1e-5);
    EXPECT_NEAR((second.lat1 + second.lat2) / 2, 25.004, 1e-5);
    EXPECT_EQ(track().type, CString(L"CT"));
    EXPECT_EQ(folderEntries(temp), before) << "the conversion folder is removed";
}

TEST_F(FrameTrackCommandsTest, ABcnImportOverwritesTheTracksMyBeaconFileAndDropsTheGateFile)
{
    makeUserTrackSessions();
    const std::string myBeacon = m_data + "/TrackMap/MyBeacon";
    std::filesystem::create_directories(myBeacon);
    // The second line of a .txt description names its track, and the .bcn of the same stem holds
    // the beacons. This pair belongs to another track and must stay untouched, though it may be
    // met first.
    testenv::writeFile(myBeacon + "/a.txt", utf16File(L"name\r\nOther\r\n"));
    testenv::writeFile(myBeacon + "/a.bcn", "other");
    testenv::writeFile(myBeacon + "/b.txt", utf16File(L"name\r\n*Home\r\ntrackMapName\r\n"));
    testenv::writeFile(myBeacon + "/b.bcn", "old");
    chooseFile("new.Bcn", "0, 1\r\n25.0, 120.9995, 25.0, 121.0005\r\n");
    const LocalTrack_S before = track();

    m_core->analyse = false;
    commands().beaconImport();

    // The bytes are compared as they stand, because a .bcn is copied and not converted. The target
    // is b.bcn, found through its description, not a file called new.Bcn.
    EXPECT_EQ(testenv::readAll(myBeacon + "/b.bcn"), "0, 1\r\n25.0, 120.9995, 25.0, 121.0005\r\n");
    EXPECT_EQ(testenv::readAll(myBeacon + "/a.bcn"), "other");
    EXPECT_EQ(folderEntries(myBeacon).size(), 4u) << "no new description";
    // The fixture gave the track a gate file, so its absence shows that the import removed it.
    EXPECT_FALSE(exists(bcnsFile(m_trackId)));
    // No gate file to read: the track keeps what it had.
    const LocalTrack_S t = track();
    EXPECT_EQ(t.type, before.type);
    EXPECT_EQ(t.lat1, before.lat1);
    EXPECT_EQ(t.maxBoundaryLat, before.maxBoundaryLat);
    EXPECT_EQ(m_core->analysed, (std::vector<int>{m_otherId, m_sessId}));
}

TEST_F(FrameTrackCommandsTest, ABcnImportWithoutADescriptionMakesOneUnderTheLocalTimeStamp)
{
    makeUserTrackSessions();
    const std::string myBeacon = m_data + "/TrackMap/MyBeacon";
    chooseFile("x.bcn", "0, 1\r\n");
    m_core->analyse = false;
    // The test makes no MyBeacon folder, so the command has to create it before it can write the
    // pair.
    commands().beaconImport();
    EXPECT_EQ(testenv::readAll(myBeacon + "/20260304_050607.txt"),
              utf16File(L"name\r\n*Home\r\ntrackMapName\r\n"));
    EXPECT_EQ(testenv::readAll(myBeacon + "/20260304_050607.bcn"), "0, 1\r\n");

    // The same second again for another track: the stem moves on rather than take its files.
    SessList_S s;
    s.raceType = RACE_SPRINT;
    s.sName = L"*Away";
    LocalTrack_S away;
    away.trackType = TRACK_USER;
    away.fName = L"*Away";
    addTrack(away, {});
    // The session on "*Away" becomes current, so this import finds no description for its track
    // and needs a stem of its own.
    sessions()->setCurSession(addSession(s, {}));
    chooseFile("y.bcn", "0, 2\r\n");
    commands().beaconImport();
    // The clock still says 050607, but that stem belongs to "*Home". The new pair goes to 050608,
    // and the first pair must keep its bytes.
    EXPECT_EQ(testenv::readAll(myBeacon + "/20260304_050607.bcn"), "0, 1\r\n");
    EXPECT_EQ(testenv::readAll(myBeacon + "/20260304_050608.txt"),
              utf16File(L"name\r\n*Away\r\ntrackMapName\r\n"));
}

TEST_F(FrameTrackCommandsTest, ImportAndExportRefuseASessionWithoutALocalTrack)
{
    SessList_S s;
    s.raceType = RACE_SPRINT;
    s.sName = L"*Nowhere";
    sessions()->setCurSession(addSession(s, {}));
    // A file is really chosen, so the refusal cannot be mistaken for a cancelled dialog.
    chooseFile("t.bcns", "0, 1, 2, 3, 4, 5\r\n");
    testenv::DebugLogCapture log;
    commands().beaconImport();
    commands().beaconExport();
    // Zero is the id that remains when no track is found. A command that went on regardless would
    // leave its gates under that number.
    EXPECT_FALSE(exists(bcnsFile(0)));
    EXPECT_TRUE(m_core->analysed.empty());
    EXPECT_NE(log.text().find(L"[CMainFrame::OnBeaconImport] no local track"), std::wstring::npos);
    EXPECT_NE(log.text().find(L"[CMainFrame::OnBeaconExport] no local track"), std::wstring::npos);
}

TEST_F(FrameTrackCommandsTest, ImportWithoutASessionAsksForATrackAndSkipsDragAndDataLogs)
{
    commands().beaconImport();
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(m_ui.m_boxes[0].text, lang(746));
    // The empty log shows that the missing session is noticed before the file dialog opens.
    EXPECT_TRUE(m_files.asked.empty());

    for (int raceType : {RACE_DRAG, RACE_DATALOG})
    {
        SessList_S s;
        s.raceType = raceType;
        sessions()->setCurSession(addSession(s, {}));
        commands().beaconImport();
    }
    EXPECT_TRUE(m_files.asked.empty());
    // The count stays at one, the box from the first import: drag and data log sessions are
    // skipped without a word.
    EXPECT_EQ(m_ui.m_boxes.size(), 1u);
}

TEST_F(FrameTrackCommandsTest, RoadbookImportOnlyReplacesAnExistingRallyFile)
{
    SessList_S s;
    s.raceType = RACE_RALLY;
    // The session's name is also the stem of its file in the RallyBeacon folder.
    s.sName = L"20260101_101010";
    const int id = addSession(s, {});
    sessions()->setCurSession(id);
    const std::string rally = m_data + "/RallyBeacon/20260101_101010.bcn";
    std::filesystem::create_directories(m_data + "/RallyBeacon");
    m_core->analyse = false;

    CString refusal;
    // The pattern comes from the language table at run time, so it has to be wrapped before it can
    // serve as a format. The refusal names the rally file and not the chosen one.
    refusal.Format(plat::runtimeFormat(lang(2880).GetString()), wide(rally).GetString());
    chooseFile("r.bcn", "new gates");
    commands().beaconImport();
    EXPECT_FALSE(exists(rally)) << "no rally file yet: nothing is made";

    testenv::writeFile(rally, "old gates");
    chooseFile("r.bcns", "gate file");
    commands().beaconImport();
    EXPECT_EQ(testenv::readAll(rally), "old gates") << "a .bcns is not a rally file";
    EXPECT_TRUE(m_core->analysed.empty());
    ASSERT_EQ(m_ui.m_boxes.size(), 2u) << "each refusal is said";
    EXPECT_EQ(m_ui.m_boxes[0].text, refusal);
    EXPECT_EQ(m_ui.m_boxes[1].text, refusal);

    // Now both conditions hold: the rally file exists and the chosen file is a .bcn. The copy goes
    // ahead, and only the current session is analysed.
    chooseFile("r.bcn", "new gates");
    commands().beaconImport();
    EXPECT_EQ(testenv::readAll(rally), "new gates");
    EXPECT_EQ(m_core->refreshed, (std::vector<int>{id}));

    // A track name that is not a plain file name reaches no file.
    SessList_S odd = s;
    odd.sName = L"../20260101_101010";
    sessions()->setCurSession(addSession(odd, {}));
    chooseFile("r.bcn", "elsewhere");
    commands().beaconImport();
    EXPECT_EQ(testenv::readAll(rally), "new gates");
}

namespace
{
// Every file under `folder` with a hash of its bytes: what a refused import must leave as it was.
std::map<std::string, size_t> folderBytes(const std::string& folder)
{
    // Keying by path means that an added or removed file breaks the comparison just as changed
    // bytes do. Folders are not entered, so a new empty folder would not show.
    std::map<std::string, size_t> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[e.path().string()] = std::hash<std::string>{}(testenv::readAll(e.path().string()));
    return files;
}
} // namespace

// A chosen file that cannot be imported, or a rally file that cannot be written, is said with
// its cause, and the track's files and sessions stay as they were.
TEST_F(FrameTrackCommandsTest, AnImportThatCannotBeMadeSaysWhyAndChangesNothing)
{
    // The header and one whole entry are followed by 6 more bytes, so the file ends inside its
    // second entry.
    const std::string cutBin(CDevBcnFile::kHeaderSize + CDevBcnFile::kEntrySize + 6, '\0');
    // At 512 KiB the data is twice the 256 KiB limit set below, so the write must fail part way.
    const std::string rallyBytes(512 * 1024, 'g');
    struct Case_S
    {
        const char* what;
        bool rally;
        const char* name;
        std::string bytes; // empty: the chosen name is a folder
        int text;
        // Zero means that the message takes only the path. Otherwise this is the error number
        // whose system text the message also gives.
        int err;
    };
    // The .bcns stops in its fourth field, at "25.00", so the line has too few fields although
    // that last piece still reads as a number.
    const Case_S cases[] = {
        {"a .bcns cut inside a number", false, "cut.bcns", "1, 25.0010000000, 120.9990000000, 25.00", 2878, 0},
        {"a .bin cut inside an entry", false, "cut.bin", cutBin, 2878, 0},
        {"a .bcn that cannot be read", false, "folder.bcn", "", 2877, EISDIR},
        {"a rally file cut short by its write", true, "r.bcn", rallyBytes, 2495, EFBIG},
    };
    int rallyId = 0;
    for (const Case_S& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rally session and its old file are made once. The fixture is set up once for the
        // whole test, not once per row.
        if (c.rally && rallyId == 0)
        {
            SessList_S s;
            s.raceType = RACE_RALLY;
            s.sName = L"20260101_101010";
            rallyId = addSession(s, {});
            std::filesystem::create_directories(m_data + "/RallyBeacon");
            testenv::writeFile(m_data + "/RallyBeacon/20260101_101010.bcn", "old gates");
        }
        if (m_trackId == 0)
            makeUserTrackSessions();
        // The session is chosen again in each round, because the previous row or the track helper
        // may have left another one current.
        sessions()->setCurSession(c.rally ? rallyId : m_sessId);
        std::string chosen;
        if (c.bytes.empty())
        {
            // A folder carrying the file's name can be picked but not read as a file, which gives
            // EISDIR.
            chosen = testenv::makeTempDir("chosen") + "/" + c.name;
            std::filesystem::create_directories(chosen);
            m_files.chosen = wide(chosen);
        }
        else
            chosen = chooseFile(c.name, c.bytes);
        // Taken after this row's setup and right before the command, so any difference comes from
        // the import alone.
        const auto before = folderBytes(m_data);
        // Records from the previous row would otherwise count against this one.
        m_core->analysed.clear();
        m_ui.m_boxes.clear();
        {
            // The rally file is written beside its old self and cut as a full disk cuts it.
            std::optional<testenv::FileSizeLimit> limit;
            // The limit ends with the enclosing block, so it is in force only while the command
            // runs and not during the checks that follow.
            if (c.rally)
                limit.emplace(256 * 1024);
            commands().beaconImport();
        }
        CString expected;
        // A failed write is reported against the rally file being replaced, while the other
        // failures name the chosen file.
        if (c.rally)
            expected = fileWriteFailureText(wide(m_data + "/RallyBeacon/20260101_101010.bcn"), c.err);
        else if (c.err)
            expected.Format(plat::runtimeFormat(lang(c.text).GetString()), wide(chosen).GetString(),
                            systemErrorText(c.err).GetString());
        else
            expected.Format(plat::runtimeFormat(lang(c.text).GetString()), wide(chosen).GetString());
        std::vector<CString> said;
        for (const auto& box : m_ui.m_boxes)
            said.push_back(box.text);
        // Comparing the whole list checks both the text and that exactly one box was shown.
        EXPECT_EQ(said, std::vector<CString>{expected});
        EXPECT_EQ(folderBytes(m_data), before);
        EXPECT_TRUE(m_core->analysed.empty());
    }
}

TEST_F(FrameTrackCommandsTest, ExportCopiesTheGateFileOrTheRallyFile)
{
    makeUserTrackSessions();
    const std::string out = testenv::makeTempDir("out");
    m_files.chosen = wide(out + "/copy.bcns");
    commands().beaconExport();
    EXPECT_EQ(testenv::readAll(out + "/copy.bcns"), testenv::readAll(bcnsFile(m_trackId)));
    EXPECT_EQ(m_files.asked, (std::vector<std::string>{"export bcns"}));

    SessList_S s;
    s.raceType = RACE_RALLY;
    s.sName = L"R1";
    sessions()->setCurSession(addSession(s, {}));
    m_files.chosen = wide(out + "/r.bcn");
    commands().beaconExport();
    EXPECT_FALSE(exists(out + "/r.bcn")) << "no source, nothing";
    // The same command is run again once the source exists, so the missing file was the only thing
    // that stopped the first attempt.
    std::filesystem::create_directories(m_data + "/RallyBeacon");
    testenv::writeFile(m_data + "/RallyBeacon/R1.bcn", "rally");
    commands().beaconExport();
    EXPECT_EQ(testenv::readAll(out + "/r.bcn"), "rally");
    EXPECT_EQ(m_files.asked.back(), "export bcn");
    // Even the export without a source stayed silent.
    EXPECT_TRUE(m_ui.m_boxes.empty());
}

TEST_F(FrameTrackCommandsTest, DeletingAllBeaconsWritesAnEmptyGateFileAndAnalysesTheTrack)
{
    makeUserTrackSessions();
    m_ui.m_answers = {kIdNo};
    commands().deleteAllBeacons();
    // The fixture's single gate is still there after the answer No.
    EXPECT_EQ(fileLines(bcnsFile(m_trackId)).size(), 1u);
    EXPECT_TRUE(m_core->analysed.empty());

    // The core's beacon set in memory is filled first, so the zero count further down shows that
    // the command cleared it as well as the file.
    BeaconSet_S loaded;
    loaded.lines = fileLines(bcnsFile(m_trackId));
    loaded.count = 1;
    loaded.beacons = beaconsFromLines(loaded.lines);
    CFrameControllerProbe::currentBeacons(*m_core).set(loaded);
    m_ui.m_answers = {kIdYes};
    commands().deleteAllBeacons();
    ASSERT_EQ(m_ui.m_boxes.size(), 2u);
    EXPECT_EQ(m_ui.m_boxes[1].text, lang(718));
    EXPECT_EQ(m_ui.m_boxes[1].style, unsigned(kMbYesNo | kMbIconQuestion));
    // What remains is only the UTF-16 little-endian byte order mark: an empty text file, not a
    // missing one.
    EXPECT_EQ(testenv::readAll(bcnsFile(m_trackId)), "\xFF\xFE");
    EXPECT_EQ(m_core->currentBeacons().get().count, 0);
    EXPECT_EQ(m_core->analysed, (std::vector<int>{m_otherId, m_sessId}));
    EXPECT_EQ(m_core->refreshed, (std::vector<int>{m_sessId}));
}

TEST_F(FrameTrackCommandsTest, LanesAreTheFirstTwoTickedLapsAndEveryCloseTellsTheViews)
{
    makeUserTrackSessions();
    {
        // The inner block closes this analysis database before the command reads the laps from it.
        CSessAnaDb ana(m_sessId, 0);
        ana.createTables();
        const struct
        {
            int start, finish;
            double duration, distance;
        } laps[] = {{1, 10, 61.5, 1.2345}, {10, 20, 60.25, -0.5}, {20, 30, 59.0, 1.0}};
        // Lap ids start at 1, while the table is indexed from 0.
        for (int i = 0; i < 3; ++i)
        {
            LapRecord_S lap{};
            lap.id = i + 1;
            lap.start_wp = laps[i].start;
            lap.finish_wp = laps[i].finish;
            lap.duration = laps[i].duration;
            lap.distance = laps[i].distance;
            ASSERT_TRUE(ana.insertLap(lap, 0));
        }
    }
    SessList_S* cur = sessions()->getCurSession();
    // The lap count is also kept in the session row, so it is stored there to match the three laps
    // inserted above.
    cur->laps = 3;
    ASSERT_TRUE(sessions()->updateSession(cur));
    CTrackBoundaryDb& lanes = *CTrackBoundaryDb::getInstance();
    // Two old points give a count that differs from both the 10 and 11 of the new lanes and the 0
    // after deletion.
    const BoundaryPoint_S old[] = {{1, 1}, {2, 2}};
    lanes.insertBoundaryPoints(L"*Home", 1, old, 2);
    NotifyRecorder notices;

    std::vector<std::vector<CString>> shown;
    std::vector<bool> ticks;
    bool ok = false;
    // The callback reads `ticks` and `ok` by reference, so changing them between runs scripts the
    // next answer.
    m_program.trackCommands.chooseLaneLaps = [&](frameDialogHost_V&, const std::vector<CString>& lines,
                                                 std::vector<bool>& flags) {
        shown.push_back(lines);
        // Every opening must start with one unticked flag per lap, even after an earlier run had
        // ticks.
        EXPECT_EQ(flags, std::vector<bool>(lines.size(), false));
        flags = ticks;
        return ok;
    };

    // Cancel: nothing stored or deleted, but the views hear of it.
    commands().setInnerOuterLanes();
    EXPECT_EQ(lanes.countLane1Points(L"*Home"), 2);
    EXPECT_EQ(notices.count(NOTIFY_LANES_CHANGED), 1u);
    ASSERT_EQ(shown.size(), 1u);
    // Distances are stored in kilometres and shown in metres, so 1.2345 becomes 1234.50. The
    // negative -0.5 is shown as 0.00.
    EXPECT_EQ(shown[0], (std::vector<CString>{L"Lap 01,61.500000,1234.50", L"Lap 02,60.250000,0.00",
                                              L"Lap 03,59.000000,1000.00"}));

    // Three ticked: the first two become the lanes.
    ok = true;
    ticks = {true, true, true};
    commands().setInnerOuterLanes();
    // A lane takes the points from start to finish with both ends included: 1 to 10 gives 10
    // points, and 10 to 20 gives 11. The third ticked lap is ignored.
    EXPECT_EQ(lanes.countLane1Points(L"*Home"), 10);
    EXPECT_EQ(lanes.countLane2Points(L"*Home"), 11);
    EXPECT_EQ(notices.count(NOTIFY_LANES_CHANGED), 2u);
    EXPECT_EQ(notices.of(NOTIFY_LANES_CHANGED)[1].sender, m_core->notifyId());

    // One ticked: the stored lanes go and none come.
    ticks = {false, false, true};
    // Two laps are needed for a pair of lanes. Confirming with one still deletes the old pair,
    // which is why both counts fall to zero.
    commands().setInnerOuterLanes();
    EXPECT_EQ(lanes.countLane1Points(L"*Home"), 0);
    EXPECT_EQ(lanes.countLane2Points(L"*Home"), 0);
    EXPECT_EQ(notices.count(NOTIFY_LANES_CHANGED), 3u);

    getUnitSetting()->m_nDistanceUnit = CUnitSetting::DIST_IMPERIAL;
    ok = false;
    commands().setInnerOuterLanes();
    // Lap 3 is 1.0 km, or 1000 m, and divided by 0.3048 that gives 3280.84 feet.
    EXPECT_EQ(shown.back()[2], CString(L"Lap 03,59.000000,3280.84"));
}

TEST_F(FrameTrackCommandsTest, DeletingTheLanesAsksFirst)
{
    makeUserTrackSessions();
    CTrackBoundaryDb& lanes = *CTrackBoundaryDb::getInstance();
    const BoundaryPoint_S old[] = {{1, 1}, {2, 2}};
    lanes.insertBoundaryPoints(L"*Home", 1, old, 2);
    NotifyRecorder notices;
    // One answer is used per run: the first command is refused and the second confirmed.
    m_ui.m_answers = {kIdNo, kIdYes};
    commands().deleteInnerOuterLanes();
    EXPECT_EQ(lanes.countLane1Points(L"*Home"), 2);
    // Answering No sends no notice, unlike a cancelled lane choice, which still tells the views.
    EXPECT_EQ(notices.count(NOTIFY_LANES_CHANGED), 0u);
    commands().deleteInnerOuterLanes();
    EXPECT_EQ(lanes.countLane1Points(L"*Home"), 0);
    EXPECT_EQ(notices.count(NOTIFY_LANES_CHANGED), 1u);
    EXPECT_EQ(m_ui.m_boxes[0].text, lang(725));
}

TEST_F(FrameTrackCommandsTest, RecoveringAUserTracksBeaconIsRefused)
{
    makeUserTrackSessions();
    // The gate file's bytes are kept so that the refusal can be shown to have left them alone.
    const std::string gates = testenv::readAll(bcnsFile(m_trackId));
    commands().recoverOfficialBeacon();
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(m_ui.m_boxes[0].text, lang(817));
    EXPECT_EQ(testenv::readAll(bcnsFile(m_trackId)), gates);
    EXPECT_TRUE(m_core->analysed.empty());
    EXPECT_EQ(m_batch.starts, 0);
}

TEST_F(FrameTrackCommandsTest, RecoveringAnOfficialBeaconRebuildsItAndAnalysesTheTrackAgain)
{
    // A second run on the track, before the one shown.
    SessList_S other;
    other.raceType = RACE_SPRINT;
    other.mapId = 12;
    other.sName = L"Sugo";
    // The session starts with offsets that are not zero, so finding zeros later shows that the
    // recovery reset them.
    makeOfficialTrackSession(0.001, -0.002);
    const int otherId = addSession(other, northPath(38.099, 38.102, 140.7, 40));
    sessions()->setCurSession(m_sessId);
    std::filesystem::create_directories(m_data + "/maps/bcns");
    // The old file holds a gate of type 3, so a line beginning with "0, " later can only come from
    // the rebuilt gates.
    testenv::writeFile(bcnsFile(m_trackId), "3, 1, 1, 2, 2, 0\r\n");

    m_ui.m_answers = {kIdNo};
    commands().recoverOfficialBeacon();
    EXPECT_EQ(m_ui.m_boxes.back().text, lang(816));
    EXPECT_EQ(testenv::readAll(bcnsFile(m_trackId)), "3, 1, 1, 2, 2, 0\r\n");

    // The track is marked as edited first, so that the cleared mark below is a real change.
    ASSERT_TRUE(tracks().markOfficialEdit(m_trackId));
    m_ui.m_answers = {kIdYes};
    commands().recoverOfficialBeacon();
    LocalTrack_S now;
    ASSERT_TRUE(tracks().queryTrackByMapId(12, &now));
    EXPECT_EQ(now.id, m_trackId) << "the row keeps its id under the one recorded change";
    EXPECT_EQ(now.officialEdit, 0);
    const std::vector<CString> lines = fileLines(bcnsFile(m_trackId));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Left(3), CString(L"0, ")) << "the catalogue's gates";
    // The offsets are checked both in the stored row and in the current session held in memory,
    // since a reset of only one would leave them disagreeing.
    const SessList_S s = row(m_sessId);
    EXPECT_EQ(s.diffLat, 0);
    EXPECT_EQ(s.diffLon, 0);
    EXPECT_EQ(sessions()->getCurSession()->diffLat, 0);
    // The session shown analysed at once with the views; the track's other run waits, recorded,
    // for the batch, which is started on its workers.
    EXPECT_EQ(m_core->refreshed, (std::vector<int>{m_sessId}));
    EXPECT_EQ(m_core->analysed, (std::vector<int>{m_sessId}));
    EXPECT_EQ(sessions()->pendingReanalyses(), (std::vector<int>{otherId}));
    EXPECT_EQ(m_batch.starts, 1);
    // The rebuild records a change while it works, and none may be left open once it has finished.
    EXPECT_TRUE(tracks().pendingChanges().empty());

    // Without the catalogue file nothing is asked.
    std::filesystem::remove(m_data + "/maps/bcnx/Sugo_12.bcnx");
    const size_t boxes = m_ui.m_boxes.size();
    commands().recoverOfficialBeacon();
    EXPECT_EQ(m_ui.m_boxes.size(), boxes);
}

TEST_F(FrameTrackCommandsTest, TheEditorsAndTheUserTrackListAreReachedThroughTheirServices)
{
    std::vector<std::string> calls;
    // False plays the coordinate editor being cancelled: the first run must stop after "ref", with
    // no page or chart refreshed.
    bool refOk = false;
    TrackCommandServices_S& s = m_program.trackCommands;
    // Each is handed the frame that runs the command.
    const auto onFrame = [&](frameDialogHost_V& frame, const std::string& what) {
        // Comparing addresses shows whether the service was given the very core that ran the
        // command.
        calls.push_back(&frame == static_cast<frameDialogHost_V*>(m_core.get()) ? what : "another frame");
    };
    s.inputRefCoordinate = [&](frameDialogHost_V& frame) {
        onFrame(frame, "ref");
        return refOk;
    };
    s.refreshBeaconPage = [&](frameDialogHost_V& frame) { onFrame(frame, "beacon page"); };
    s.reloadChartSession = [&](frameDialogHost_V& frame) { onFrame(frame, "charts"); };
    s.manageUserTracks = [&](frameDialogHost_V& frame) { onFrame(frame, "manage"); };
    s.editRoadbookName = [&](frameDialogHost_V& frame, const SessList_S& session) {
        onFrame(frame, "roadbook " + narrow(session.sName));
    };
    s.exportBeaconToDevice = [&](frameDialogHost_V& frame) { onFrame(frame, "to device"); };
    s.runPmjUserTracks = [&](frameDialogHost_V& frame) { onFrame(frame, "user tracks"); };

    makeUserTrackSessions();
    commands().setRefCoordinate();
    refOk = true;
    commands().setRefCoordinate();
    commands().manageUserTracks();
    commands().beaconExportToDevice();
    SessList_S rally;
    rally.raceType = RACE_RALLY;
    rally.sName = L"Stage";
    sessions()->setCurSession(addSession(rally, {}));
    // With a roadbook session current, the same command opens the roadbook name editor instead of
    // the user track list.
    commands().manageUserTracks();
    // The first "ref" is the cancelled run. The second is followed by the beacon page and then the
    // charts, in that order.
    EXPECT_EQ(calls, (std::vector<std::string>{"ref", "ref", "beacon page", "charts", "manage", "to device",
                                               "roadbook Stage"}));
    calls.clear();

    // The user tracks: without a web client nothing; logged out, the login first; still logged
    // out afterwards, no list.
    commands().pmjUserTracks();
    struct LoggingInWeb : testenv::FakeWebService
    {
        void runLoginDialog() override
        {
            FakeWebService::runLoginDialog();
            // Set after the base call, so the scripted answer is the login state that the command
            // finds when the dialog returns.
            m_nLoginState = loginAnswer;
        }
        int loginAnswer = 1;
    } web;
    m_program.frame.webService = &web;
    // The web client is put into m_program first and a new core is built on it, because the one
    // from SetUp was made without a client.
    m_core = std::make_unique<CountingCore>(&m_ui, m_program);
    web.loginAnswer = 0;
    commands().pmjUserTracks();
    EXPECT_EQ(web.m_nLoginDialogs, 1);
    // The user label is refreshed after the login dialog even though the user is still logged out.
    EXPECT_EQ(m_ui.m_nUserLabels, 1);
    EXPECT_TRUE(calls.empty());
    web.loginAnswer = 1;
    commands().pmjUserTracks();
    commands().pmjUserTracks();
    // One dialog came from the failed attempt and one from the successful one. The third command
    // finds the user logged in and goes straight to the list.
    EXPECT_EQ(web.m_nLoginDialogs, 2) << "logged in: no second login";
    EXPECT_EQ(calls, (std::vector<std::string>{"user tracks", "user tracks"}));
    // `web` is a local object that ends with this test body, before TearDown runs, so the core
    // that uses it has to go first.
    m_core.reset();
}
