#include "DeviceImportDriver.h"

#include "ConditionDb.h"
#include "DeviceLogFixture.h"
#include "ImportRecovery.h"
#include "ImportedSessionWriter.h"
#include "LogPointList.h"
#include "ReanalysisRecord.h"
#include "SessionsFixture.h"
#include "StartupRecovery.h"
#include "StorePath.h"
#include "TrackAssignment.h"
#include "TrackBeaconFiles.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <set>

using namespace sessionstest;

namespace
{
class CountingAnalyser : public sessionReanalysis_V
{
public:
    explicit CountingAnalyser(sessionReanalysis_V& real, ImportContext& context) : m_real(real), m_context(context)
    {}
    void reCalculateSession(int sessId, bool batch) override
    {
        ids.push_back(sessId);
        phases.push_back(m_context.importPhase);
        m_real.reCalculateSession(sessId, batch);
    }
    std::vector<int> ids;
    std::vector<int> phases;

private:
    sessionReanalysis_V& m_real;
    ImportContext& m_context;
};

class RecordingSetup : public sessionSetup_V
{
public:
    bool setupCircuitSession(int deviceType, int sessId, const CString& headerPath) override
    {
        calls.push_back("circuit " + std::to_string(deviceType) + " " + std::to_string(sessId) + " " + narrow(headerPath));
        return needsTrack;
    }
    void setupDragSession(int deviceType, int sessId, const CString& headerPath) override
    {
        calls.push_back("drag " + std::to_string(deviceType) + " " + std::to_string(sessId) + " " + narrow(headerPath));
    }
    void saveRallyBeacons(int sessId, const CString& headerPath) override
    {
        calls.push_back("rally " + std::to_string(sessId) + " " + narrow(headerPath));
    }
    std::vector<std::string> calls;
    bool needsTrack = true;
};

class FakeDownloader : public logDownloader_V
{
public:
    int downloadLog(CLogPointList* points, const LogDownloadProgress_F&) override
    {
        for (const devlog::Sample_S& s : samples)
        {
            LogPoint_S p;
            p.valid = 1;
            p.time = s.time;
            p.ms = s.ms;
            p.lat = s.lat;
            p.lon = s.lon;
            p.speed = s.speed;
            p.heading = s.heading;
            points->add(p, false, false, false);
        }
        return 0;
    }
    std::vector<devlog::Sample_S> samples;
};

// The real analysis, but the one of session failOn cannot be stored.
class FailingAnalyser : public sessionReanalysis_V
{
public:
    explicit FailingAnalyser(sessionReanalysis_V& real) : m_real(real) {}
    void reCalculateSession(int sessId, bool batch) override { m_real.reCalculateSession(sessId, batch); }
    bool analyseImportedSession(int sessId) override
    {
        return sessId != failOn && m_real.analyseImportedSession(sessId);
    }
    int failOn = 0;

private:
    sessionReanalysis_V& m_real;
};

// No file of this process may grow past `bytes` while it lives (the write fails, as on a
// disk that has no room for it).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

class DeviceImportDriverTest : public SessionsTest
{
protected:
    void SetUp() override
    {
        SessionsTest::SetUp();
        CConditionDb::getInstance()->reRoot(wide(testenv::makeTempDir("env")));
        m_files = std::make_unique<CTrackBeaconFiles>(data(), CLocalTrackDb::getInstance(),
                                                      CTrackMapDb::getInstance(), CSessListDb::getInstance());
        m_assignment = std::make_unique<CTrackAssignment>(*m_files, m_current);
        m_reanalysis = std::make_unique<CSessionReanalysis>(*m_assignment, *m_files);
        m_counting = std::make_unique<CountingAnalyser>(*m_reanalysis, m_context);
        m_driver = std::make_unique<CDeviceImportDriver>(m_context, m_total, m_last, *m_counting);
        m_driver->setClearTrackBeacons([this] { m_current.clear(); });
        m_driver->setDuplicateReporter([this](int n) { m_reported.push_back(n); });
        m_driver->setFailureReporter([this](const ImportFailure_S& f) { m_failures.push_back(f); });
        m_readlog = m_workspace + "/readlog";
    }

    // A user track round the loop, its box around it, with the loop's gate.
    void addLoopTrack()
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.status = 1;
        t.type = L"CT";
        t.fName = L"*Loop";
        t.lat1 = 48.001;
        t.lon1 = 11.002;
        t.minBoundaryLat = 47.99;
        t.maxBoundaryLat = 48.01;
        t.minBoundaryLon = 10.99;
        t.maxBoundaryLon = 11.02;
        addTrack(t, {devlog::loopGateLine(m_track)});
    }

    // Log k of the read-log folder: three laps of the loop (or of a loop far away).
    CString writeLog(int k, int32_t start, double lat0 = 48.0)
    {
        const synth::Track track(400.0, 300.0, 40.0, lat0, 11.0);
        devlog::writeRun(m_readlog, std::to_string(k), devlog::binLog(devlog::loopSamples(track, {20, 20, 20}, start)));
        return wide(m_readlog + "/" + std::to_string(k) + ".BIN");
    }

    DeviceImportJob_S job(int deviceType, int raceType, std::vector<CString> files)
    {
        DeviceImportJob_S j;
        j.deviceType = deviceType;
        j.raceType = raceType;
        j.files = files;
        for (size_t i = 0; i < files.size(); ++i)
        {
            j.drivers.push_back(wide("Racer " + std::to_string(i)));
            j.descs.push_back(wide("Note " + std::to_string(i)));
        }
        return j;
    }

    bool analysed(int id) const
    {
        return std::filesystem::exists(narrow(sanaDbPath(wide(m_workspace), id)));
    }

    int idOf(const CString& text) const { return std::stoi(narrow(text)); }

    // A log of `laps` laps of the loop.
    CString writeLapsLog(int k, int32_t start, int laps)
    {
        const std::vector<double> paces(static_cast<size_t>(laps), 20.0);
        devlog::writeRun(m_readlog, std::to_string(k),
                         devlog::binLog(devlog::loopSamples(m_track, paces, start)));
        return wide(m_readlog + "/" + std::to_string(k) + ".BIN");
    }

    // Every stored session is whole (points, track, laps, analysis), none is marked unfinished,
    // and no file in the sessions folder belongs to a session that is not listed.
    void expectOnlyWholeSessions()
    {
        EXPECT_TRUE(sessions()->queryUnfinishedImports().empty());
        std::vector<SessList_S> rows(static_cast<size_t>(countSessions()));
        sessions()->queryAllSessions(rows.data(), static_cast<int>(rows.size()));
        std::set<std::string> expected{"sessionList.db"};
        for (const SessList_S& r : rows)
        {
            SCOPED_TRACE(r.id);
            EXPECT_GT(CSessDb(r.id, L"").countWayPoints(), 0);
            EXPECT_EQ(r.sName, CString(L"*Loop"));
            EXPECT_GE(r.laps, 2);
            EXPECT_TRUE(analysed(r.id));
            expected.insert("sess_" + std::to_string(r.id) + ".db");
            expected.insert("sana_" + std::to_string(r.id) + ".db");
        }
        std::set<std::string> present;
        for (const auto& e : std::filesystem::directory_iterator(sessionsDir()))
            present.insert(e.path().filename().string());
        EXPECT_EQ(present, expected);
    }

    // The start time of each listed session, in id order.
    std::vector<int> listedStarts()
    {
        std::vector<SessList_S> rows(static_cast<size_t>(countSessions()));
        sessions()->queryAllSessions(rows.data(), static_cast<int>(rows.size()));
        std::vector<int> starts;
        for (const SessList_S& r : rows)
            starts.push_back(r.startTime);
        return starts;
    }

    synth::Track m_track{400.0, 300.0, 40.0, 48.0, 11.0};
    CCurrentBeaconSet m_current;
    std::unique_ptr<CTrackBeaconFiles> m_files;
    std::unique_ptr<CTrackAssignment> m_assignment;
    std::unique_ptr<CSessionReanalysis> m_reanalysis;
    std::unique_ptr<CountingAnalyser> m_counting;
    ImportContext m_context;
    std::atomic<int> m_total{0};
    std::atomic<int> m_last{0};
    std::unique_ptr<CDeviceImportDriver> m_driver;
    std::vector<int> m_reported;
    std::vector<ImportFailure_S> m_failures;
    std::string m_readlog;
};
} // namespace

TEST_F(DeviceImportDriverTest, CircuitSessionsGetTheNearTrackAndLaps)
{
    addLoopTrack();
    const std::vector<CString> ids =
        m_driver->importDeviceLogs(job(4, 2, {writeLog(0, 1683849600), writeLog(1, 1683936000)}));
    ASSERT_EQ(ids.size(), 2u);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const SessList_S r = row(idOf(ids[i]));
        EXPECT_EQ(r.sName, CString(L"*Loop"));
        EXPECT_EQ(r.driver, wide("Racer " + std::to_string(i)));
        EXPECT_EQ(r.desc, wide("Note " + std::to_string(i)));
        EXPECT_GE(r.laps, 2);
        EXPECT_TRUE(analysed(r.id));
    }
    EXPECT_EQ(m_counting->ids, (std::vector<int>{idOf(ids[0]), idOf(ids[1])}));
    EXPECT_EQ(m_counting->phases, (std::vector<int>{2, 2}));
    EXPECT_EQ(m_last, idOf(ids[1]));
    EXPECT_EQ(m_total, 2);
    EXPECT_EQ(m_context.progressIndex, 2);
    EXPECT_TRUE(m_reported.empty());
    EXPECT_FALSE(std::filesystem::exists(m_readlog)) << "the read-log folder goes at the end";

    // The same logs again: nothing stored, the duplicates told once.
    const std::vector<CString> again =
        m_driver->importDeviceLogs(job(4, 2, {writeLog(0, 1683849600), writeLog(1, 1683936000)}));
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(m_reported, std::vector<int>{2});
    EXPECT_EQ(countSessions(), 2);
}

TEST_F(DeviceImportDriverTest, EachRaceTypeAndDeviceTypeIsSetUpAndAnalysedAsItShould)
{
    addLoopTrack();
    struct Case
    {
        const char* what;
        int deviceType;
        int raceType;
        double lat0;
        bool analysed;
        int storedRaceType;
    };
    const Case cases[] = {
        {"circuit with no track near", 4, 2, -40.0, false, 2},
        {"drag from the data logger", 3, 4, 48.0, false, 4},
        {"drag from the VX-5200P", 5, 4, 48.0, true, 4},
        {"data log", 4, 5, 48.0, false, 5},
        {"rally from the VX-5200RR", 4, 6, 48.0, true, 6},
    };
    int32_t start = 1690000000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BeaconSet_S set;
        set.lines = {L"1, 0, 0, 0, 0, 0"};
        set.count = 1;
        m_current.set(set);
        m_counting->ids.clear();
        const std::vector<CString> ids = m_driver->importDeviceLogs(job(c.deviceType, c.raceType, {writeLog(0, start += 100000, c.lat0)}));
        ASSERT_EQ(ids.size(), 1u);
        const SessList_S r = row(idOf(ids[0]));
        EXPECT_EQ(analysed(r.id), c.analysed);
        EXPECT_EQ(m_counting->ids.size(), c.analysed ? 1u : 0u);
        EXPECT_EQ(r.raceType, c.storedRaceType);
        EXPECT_EQ(m_context.progressIndex, 1);
        if (c.lat0 < 0)
        {
            EXPECT_EQ(r.mapId, 0);
            EXPECT_EQ(r.sName, CString());
            EXPECT_TRUE(m_current.get().lines.empty()) << "the current track's gates are emptied";
        }
        else if (!c.analysed)
        {
            EXPECT_EQ(m_current.get().lines.size(), 1u) << "a session not analysed leaves them";
        }
    }
}

TEST_F(DeviceImportDriverTest, DeviceSetUpsGetTheHeaderOfTheirLog)
{
    RecordingSetup setup;
    m_driver->setSetup(&setup);
    // A set-up that found the device's track: no search by position, straight to the analysis.
    setup.needsTrack = false;
    const CString log = writeLog(0, 1691000000, -40.0);
    std::vector<CString> ids = m_driver->importDeviceLogs(job(4, 1, {log}));
    ASSERT_EQ(ids.size(), 1u);
    CString header = log;
    header.Replace(L".BIN", L".DAT");
    EXPECT_EQ(setup.calls, std::vector<std::string>{"circuit 4 " + narrow(ids[0]) + " " + narrow(header)});
    EXPECT_EQ(m_counting->ids.size(), 1u);

    setup.calls.clear();
    ids = m_driver->importDeviceLogs(job(2, 6, {writeLog(0, 1691100000)}));
    ASSERT_EQ(ids.size(), 1u);
    ASSERT_EQ(setup.calls.size(), 1u);
    EXPECT_EQ(setup.calls[0].rfind("rally " + narrow(ids[0]) + " ", 0), 0u);

    // The data logger's drag runs have no set-up; types 1, 2 and 4 get theirs.
    setup.calls.clear();
    m_driver->importDeviceLogs(job(3, 4, {writeLog(0, 1691200000)}));
    EXPECT_TRUE(setup.calls.empty());
    ids = m_driver->importDeviceLogs(job(1, 4, {writeLog(0, 1691300000)}));
    ASSERT_EQ(setup.calls.size(), 1u);
    EXPECT_EQ(setup.calls[0].rfind("drag 1 " + narrow(ids[0]) + " ", 0), 0u);
}

TEST_F(DeviceImportDriverTest, TheReceiversMemoryBecomesSessionsWithTheTypedRacerAndNote)
{
    addLoopTrack();
    FakeDownloader device;
    device.samples = devlog::loopSamples(m_track, {20, 20, 20}, 1692000000);
    m_context.downloader = &device;
    m_context.readDriver = L"Kim";
    m_context.readDesc = L"Dry";
    const std::vector<CString> ids = m_driver->importDeviceLogs(job(0, 2, {}));
    ASSERT_EQ(ids.size(), 1u);
    const SessList_S r = row(idOf(ids[0]));
    EXPECT_EQ(r.driver, CString(L"Kim"));
    EXPECT_EQ(r.desc, CString(L"Dry"));
    EXPECT_TRUE(analysed(r.id));

    EXPECT_EQ(m_last, r.id);

    // Without a link phase 1 fails: nothing is set up, and the previous import's session is no
    // longer the last one (the timer would select it again).
    m_context.downloader = nullptr;
    m_counting->ids.clear();
    EXPECT_TRUE(m_driver->importDeviceLogs(job(0, 2, {})).empty());
    EXPECT_TRUE(m_counting->ids.empty());
    EXPECT_EQ(m_last, 0);
    // Nor does a type without a reader.
    m_last = r.id;
    EXPECT_TRUE(m_driver->importDeviceLogs(job(6, 2, {writeLog(0, 1692100000)})).empty());
    EXPECT_EQ(m_last, 0);
}

TEST_F(DeviceImportDriverTest, AWriteTheDiskRefusesStopsTheImportLeavingNoHalfSessionAndSaysWhich)
{
    addLoopTrack();
    ASSERT_EQ(m_driver->importDeviceLogs(job(4, 2, {writeLog(0, 1693000000)})).size(), 1u);
    std::uintmax_t largest = 0;
    for (const auto& e : std::filesystem::directory_iterator(sessionsDir()))
        largest = std::max(largest, e.file_size());

    // Room for another session like the first, not for a long one after it.
    const std::vector<CString> logs{writeLog(1, 1693100000), writeLapsLog(2, 1693200000, 40)};
    {
        FileSizeLimit limit(largest + 128 * 1024);
        EXPECT_TRUE(m_driver->importDeviceLogs(job(4, 2, logs)).empty());
    }
    ASSERT_EQ(m_failures.size(), 1u);
    const ImportFailure_S failure = m_failures[0];
    const CString text = importFailureText(failure);
    EXPECT_NE(text.Find(formatSessStartDateTime(failure.startTime, failure.timezone)), -1) << narrow(text);
    EXPECT_TRUE(m_reported.empty());
    EXPECT_EQ(m_last, 0);
    EXPECT_FALSE(std::filesystem::exists(m_readlog));
    const std::vector<int> kept = listedStarts();
    EXPECT_EQ(kept.size(), 1u) << "what the import had not finished is gone";
    expectOnlyWholeSessions();

    // With room again the drive reads in whole: the runs that failed are no duplicates.
    m_failures.clear();
    const std::vector<CString> ids =
        m_driver->importDeviceLogs(job(4, 2, {writeLog(1, 1693100000), writeLapsLog(2, 1693200000, 40)}));
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_TRUE(m_failures.empty());
    EXPECT_TRUE(m_reported.empty());
    const std::vector<int> all = listedStarts();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], kept[0]);
    EXPECT_EQ(failure.startTime, all[2]) << "the message named the session that did not fit";
    expectOnlyWholeSessions();
}

TEST_F(DeviceImportDriverTest, AnAnalysisThatCannotBeStoredEndsTheImportAtItsSession)
{
    addLoopTrack();
    FailingAnalyser analyser(*m_reanalysis);
    CDeviceImportDriver driver(m_context, m_total, m_last, analyser);
    std::vector<ImportFailure_S> failures;
    driver.setFailureReporter([&](const ImportFailure_S& f) { failures.push_back(f); });
    // The ids continue from the sessions stored so far: none yet, so the second is 2.
    analyser.failOn = 2;
    const std::vector<CString> ids = driver.importDeviceLogs(
        job(4, 2, {writeLog(0, 1694000000), writeLog(1, 1694100000), writeLog(2, 1694200000)}));
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(idOf(ids[0]), 1);
    EXPECT_EQ(m_last, 1) << "the last finished session is the one to select";
    ASSERT_EQ(failures.size(), 1u);
    const std::vector<int> kept = listedStarts();
    ASSERT_EQ(kept.size(), 1u);
    // The logs start 100000 s apart, and so do their sessions.
    EXPECT_EQ(failures[0].startTime - kept[0], 100000);
    expectOnlyWholeSessions();
}

TEST_F(DeviceImportDriverTest, WhatAKilledImportLeftGoesAtStartAndTheDriveThenReadsInWhole)
{
    addLoopTrack();
    const std::vector<CString> first = m_driver->importDeviceLogs(job(4, 2, {writeLog(0, 1695000000)}));
    ASSERT_EQ(first.size(), 1u);
    const SessList_S stored = row(idOf(first[0]));
    // A run of the next two logs killed in phase 2: one session with its points, one with its
    // row only, neither finished, and the copy of the device's logs still there. The logs start
    // 100000 s apart, and so do their sessions.
    CImportedSessionWriter writer(*sessions(), L"VX-5200RR");
    SessList_S withPoints;
    withPoints.raceType = 2;
    withPoints.startTime = stored.startTime + 100000;
    withPoints.centerLat = stored.centerLat;
    withPoints.centerLon = stored.centerLon;
    const std::vector<WayPoint_S> points = northPath(48.0, 48.001, 11.0, 20);
    ASSERT_GT(writer.store(withPoints, points, 48.001, 48.0, 11.0, 11.0, 10), 0);
    SessList_S rowOnly = withPoints;
    rowOnly.startTime = stored.startTime + 200000;
    ASSERT_GT(sessions()->insertImportedSession(rowOnly, nullptr), 0);
    writeLog(1, 1695100000);
    ASSERT_TRUE(std::filesystem::exists(m_readlog));
    EXPECT_FALSE(sessions()->existsSessionAtStartTime(rowOnly.startTime, rowOnly.centerLat, rowOnly.centerLon))
        << "a row without its points keeps out no run";

    EXPECT_EQ(CImportRecovery(*sessions()).run(), 2);
    EXPECT_EQ(listedStarts(), std::vector<int>{stored.startTime});
    EXPECT_FALSE(std::filesystem::exists(m_readlog));
    expectOnlyWholeSessions();

    // Read again: the finished session is the one duplicate, the other two come in whole.
    const std::vector<CString> ids = m_driver->importDeviceLogs(
        job(4, 2, {writeLog(0, 1695000000), writeLog(1, 1695100000), writeLog(2, 1695200000)}));
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(m_reported, std::vector<int>{1});
    EXPECT_EQ(listedStarts(), (std::vector<int>{stored.startTime, withPoints.startTime, rowOnly.startTime}));
    expectOnlyWholeSessions();
}

// The session list made anew beside kept session files (the user answered Yes to a damaged list,
// or the list was lost), or put back from an older copy: the next drive import leaves every kept
// file as it was, byte for byte, and its sessions take ids above them. A new session given the id
// of a kept file used to fail on that file's points and then delete it.
TEST_F(DeviceImportDriverTest, AListPutBackOrMadeAnewBesideKeptFilesLetsADriveImportTakeIdsAboveThem)
{
    addLoopTrack();
    const std::string list = sessionsDir() + "/sessionList.db";
    const auto importLog = [&](int k, int32_t start) {
        const std::vector<CString> ids = m_driver->importDeviceLogs(job(4, 2, {writeLog(k, start)}));
        return ids.size() == 1 ? idOf(ids[0]) : 0;
    };
    const auto keptFiles = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(sessionsDir()))
            if (e.path().filename().string().rfind("sess_", 0) == 0 ||
                e.path().filename().string().rfind("sana_", 0) == 0)
                files[e.path().filename().string()] = testenv::readAll(e.path().string());
        return files;
    };
    const auto nextStart = [&] {
        sessions()->initPath();
        CStartupRecovery(*sessions(), tracks(), data(), m_reanalysis.get()).run();
    };

    const int first = importLog(0, 1696000000);
    ASSERT_GT(first, 0);
    const std::string olderCopy = testenv::readAll(list);
    const int second = importLog(1, 1696100000);
    ASSERT_GT(second, first);

    struct Case
    {
        const char* what;
        std::function<void()> loseList;
    } cases[] = {
        {"an older copy put back", [&] { testenv::writeFile(list, olderCopy); }},
        {"a list made anew", [&] { std::filesystem::remove(list); }},
    };
    int32_t start = 1696200000;
    int highest = second;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::map<std::string, std::string> before = keptFiles();
        c.loseList();
        nextStart();
        const int id = importLog(2, start += 100000);
        EXPECT_GT(id, highest) << "a new session took the id of a kept file";
        for (const auto& [name, bytes] : before)
            EXPECT_TRUE(testenv::readAll(sessionsDir() + "/" + name) == bytes)
                << name << " is no longer as it was";
        EXPECT_TRUE(m_failures.empty());
        highest = std::max(highest, id);
    }
}

// Beacon > Delete all beacons (as a gate edit or an import of gates) empties the track's gate file
// and analyses the track's sessions again. Stopped half way, some sessions kept laps of gates the
// track no longer has, for good; under the record the next start analyses the rest again.
TEST_F(DeviceImportDriverTest, AReanalysisOfATracksSessionsCutShortIsFinishedAtTheNextStart)
{
    addLoopTrack();
    const std::vector<CString> imported = m_driver->importDeviceLogs(
        job(4, 2, {writeLog(0, 1697000000), writeLog(1, 1697100000), writeLog(2, 1697200000)}));
    ASSERT_EQ(imported.size(), 3u);
    std::vector<int> ids;
    for (const CString& text : imported)
    {
        ids.push_back(idOf(text));
        ASSERT_GE(row(ids.back()).laps, 2);
    }
    LocalTrack_S loop;
    ASSERT_TRUE(tracks().queryTrackByName(L"*Loop", &loop));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        int analysed = 0;
        CReanalysisRecord(*sessions(), *m_reanalysis)
            .run(
                ids,
                [&] {
                    writeGateFile(wide(bcnsFile(loop.id)), {});
                    return CReanalysisRecord::Change_E::made;
                },
                [&](int id) {
                    // Killed as the second session's analysis begins.
                    if (analysed++ == 1)
                        _exit(0);
                    return m_reanalysis->reanalyse(id);
                });
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(row(ids[0]).laps, 0);
    EXPECT_GE(row(ids[2]).laps, 2) << "the stop came before the last session";

    const CStartupRecovery::Report_S report =
        CStartupRecovery(*sessions(), tracks(), data(), m_reanalysis.get()).run();
    EXPECT_EQ(report.reanalysed, 2);
    for (int id : ids)
        EXPECT_EQ(row(id).laps, 0) << id;
    EXPECT_TRUE(sessions()->pendingReanalyses().empty());
}
