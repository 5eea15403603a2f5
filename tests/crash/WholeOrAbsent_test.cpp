// Every operation that writes sessions or tracks, ended at each of its writes in turn (killed,
// with the disk full from that write on, or by a power cut that loses what was not synced),
// then the next start: every listed session whole,
// every track with its gate file, nothing that was there before changed or removed unless the
// operation changes it whole, nothing left behind, no id given out twice, every database intact.

#include "BatchReanalysis.h"
#include "BeaconLines.h"
#include "CatalogueUpdate.h"
#include "ConditionDb.h"
#include "DeviceImportDriver.h"
#include "ExchangeImport.h"
#include "FrameTrackCommands.h"
#include "GeoCalc.h"
#include "MainFrameCore.h"
#include "RecordListActions.h"
#include "SessPackageExport.h"
#include "SessionChooser.h"
#include "SessionChooserModel.h"
#include "SessionCut.h"
#include "SessionReanalysis.h"
#include "ShellHelpers.h"
#include "TrackAssignment.h"
#include "TrackBeaconFiles.h"
#include "TrackMapDb.h"
#include "TrackSelection.h"
#include "UserTrackChange.h"
#include "UserTrackManager.h"
#include "WiFiReadLog.h"
#include "WifiSessionDownload.h"

#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/ReplaceFile.h"
#include "LapTimer/sessions/SessionsFixture.h"
#include "support/FakeFrameUi.h"
#include "support/LeBytes.h"
#include "support/crash/CutRun.h"
#include "support/crash/NextStart.h"
#include "support/crash/WorkspaceState.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using namespace sessionstest;
using crashtest::CutMode_E;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Three laps and a bit round a small loop whose west side crosses the start/finish gate across
// (25.0, 121.0) heading north, a point a second.
std::vector<WayPoint_S> loopLaps(int startTime)
{
    std::vector<WayPoint_S> pts;
    const double r = 0.0003;
    for (int i = 0; i < 3 * 36 + 10; ++i)
    {
        // Clockwise from the west side.
        const double angle = kPi - i * (2 * kPi / 36);
        WayPoint_S w = point(i + 1, 25.0 + r * std::sin(angle), 121.0003 + r * std::cos(angle), i);
        w.time = startTime + i;
        w.speed = 60;
        pts.push_back(w);
    }
    return pts;
}

class PackageChooser : public sessionChooser_V
{
public:
    bool choosePackageSessions(const CString& folder, const CString&, std::vector<CString>& indexes,
                               std::vector<CString>& racers, std::vector<CString>& notes) override
    {
        for (int n = 0; fs::exists(narrow(folder) + "summary_" + std::to_string(n) + ".txt"); ++n)
        {
            indexes.push_back(wide(std::to_string(n)));
            racers.push_back(L"Kim");
            notes.push_back(L"");
        }
        return true;
    }
    int getRaceType() override { return RACE_SPRINT; }
};

// The file the user picks in Beacon > Import track....
class ChosenFile : public trackCommandUi_V
{
public:
    explicit ChosenFile(const std::string& path) : m_path(wide(path)) {}
    bool chooseTrackFileToImport(CString& path) override
    {
        path = m_path;
        return !m_path.IsEmpty();
    }
    bool chooseTrackExportPath(bool, CString&) override { return false; }

private:
    CString m_path;
};

class PackageUi : public exchangeImportUi_V
{
public:
    void withPackageChooser(const std::function<void(sessionChooser_V&)>& use) override { use(m_chooser); }
    bool chooseRaceType(int& raceType) override
    {
        raceType = RACE_SPRINT;
        return true;
    }
    void setBusy(bool) override {}
    void setProgress(int) override {}

private:
    PackageChooser m_chooser;
};

// A catalogue gate file (.bcnx) of these gates: type, centre, heading; 20 m wide.
std::string bcnxBytes(const std::vector<std::tuple<int, double, double, float>>& gates)
{
    testenv::LeBytes b(180 + 64 * gates.size());
    b.put<int32_t>(176, static_cast<int32_t>(gates.size()));
    for (size_t k = 0; k < gates.size(); ++k)
    {
        const size_t at = 180 + 64 * k;
        b.put<int32_t>(at, std::get<0>(gates[k]))
            .put<double>(at + 36, std::get<1>(gates[k]))
            .put<double>(at + 44, std::get<2>(gates[k]))
            .put<float>(at + 52, std::get<3>(gates[k]))
            .put<int32_t>(at + 56, 20);
    }
    return std::string(b.bytes().begin(), b.bytes().end());
}

// The web service's files of the new catalogue version: its gate files and pictures.
class CatalogueFiles : public trackFileFetcher_V
{
public:
    bool fetchToFile(const CString& address, const CString& path) override
    {
        const bool gates = narrow(address).ends_with(".bcnx");
        // The start/finish gate as it was, and a split across the loop's east side heading south.
        const std::string bytes =
            gates ? bcnxBytes({{0, 25.0, 121.0, 0.0f}, {3, 25.0, 121.0006, 180.0f}}) : "PNG!";
        std::ofstream out(narrow(path), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        return static_cast<bool>(out);
    }
};

class CatalogueFrame : public catalogueFrame_V
{
public:
    explicit CatalogueFrame(CMainFrameCore& core) : m_core(core) {}
    void reCalculateSession(int sessId) override { m_core.reCalculateSession(sessId, false); }
    void postRefreshViews() override {}
    bool startTrackImagePhase() override { return true; }

private:
    CMainFrameCore& m_core;
};

// Whether a changed entry moves with the others of its session only (an import or removal of
// several sessions may keep those it finished), or with everything the operation changes.
enum class Whole_E
{
    PerSession,
    Operation,
};

class CrashFixture;

struct Operation_S
{
    const char* name;
    Whole_E whole;
    std::function<bool(CrashFixture&)> run;
    // Empty: tried with every run. Else why its rows wait (disabled) for the store layer's one
    // change record, and what a cut still breaks.
    const char* awaiting = "";
    // What the user did before, in the parent once (no cut); every run starts from what it left.
    std::function<void(CrashFixture&)> before = nullptr;
};

class CrashFixture : public SessionsTest
{
public:
    using SessionsTest::addSession;
    using SessionsTest::bcnsFile;
    using SessionsTest::data;
    using SessionsTest::m_data;
    using SessionsTest::m_workspace;
    using SessionsTest::row;

    // A user track "*Home" with one start/finish gate and two analysed sessions on it, an unused
    // track "*Spare", a session package of two other runs, and a file of the user's that an
    // export replaces.
    void SetUp() override
    {
        SessionsTest::SetUp();
        CConditionDb::getInstance()->reRoot(data());
        m_program.frame.dataFolder = data();
        // Names made from the time (a MyBeacon entry's) are the same in every run.
        m_program.frame.clock = [] { return std::time_t(kStart); };
        m_core = std::make_unique<CMainFrameCore>(&m_ui, m_program);
        m_out = testenv::makeTempDir("out");

        m_trackId = addUserTrack(L"*Home", 25.0, 121.0);
        m_spareId = addUserTrack(L"*Spare", 30.0, 125.0);
        // The package's runs, from a workspace of their own.
        const std::string source = m_workspace;
        m_workspace = testenv::makeTempDir("source");
        useWorkspace();
        std::vector<CString> packaged;
        for (int k = 0; k < 2; ++k)
            packaged.push_back(wide(std::to_string(addAnalysedSession(kStart + 86400 * (k + 1)))));
        m_package = m_out + "/runs.lqzx";
        ASSERT_TRUE(exportSessionPackage(&packaged, wide(m_package), true, true));
        m_workspace = source;
        useWorkspace();
        m_first = addAnalysedSession(kStart);
        m_second = addAnalysedSession(kStart + 3600);
        // A drive's two logs of three laps each round a loop with a track of its own.
        LocalTrack_S loop;
        loop.trackType = TRACK_USER;
        loop.status = 1;
        loop.type = L"CT";
        loop.fName = L"*Loop";
        loop.lat1 = 48.001;
        loop.lon1 = 11.002;
        loop.minBoundaryLat = 47.99;
        loop.maxBoundaryLat = 48.01;
        loop.minBoundaryLon = 10.99;
        loop.maxBoundaryLon = 11.02;
        addTrack(loop, {devlog::loopGateLine(m_loop)});
        for (int k = 0; k < 2; ++k)
        {
            devlog::writeRun(m_out + "/drive", std::to_string(k),
                             devlog::binLog(devlog::loopSamples(m_loop, {20, 20, 20}, 1695000000 + 100000 * k)));
            m_logs.push_back(wide(m_workspace + "/readlog/" + std::to_string(k) + ".BIN"));
        }
        sessions()->setCurSession(m_second);
        testenv::writeFile(m_out + "/mine.lqzx", "an earlier export of the user's");

        fs::create_directories(plat::replaceRecordFolder());
        m_pristine = keep("pristine");
        for (const auto& e : fs::directory_iterator(narrow(tempWorkBaseFolder())))
            m_ownWork.push_back(e.path().filename().string());
    }
    void TearDown() override
    {
        m_core.reset();
        SessionsTest::TearDown();
    }

    std::vector<crashtest::Folder_S> folders() const
    {
        // The replacements' records too: a killed replacement's record is what the next start
        // removes its temporary file by.
        return {{"ws", m_workspace},
                {"data", m_data},
                {"out", m_out},
                {"work", narrow(tempWorkBaseFolder())},
                {"records", plat::replaceRecordFolder()}};
    }

    // The files of every folder as they were made above. The work folder holds this process's
    // own work folders (their locks held): those stay, everything else there goes.
    void reset() { restore(m_pristine, m_second); }

    // The files of every folder as a copy in `from` holds them, with `current` the current session.
    void restore(const std::string& from, int current)
    {
        sessions()->setCurSession(0);
        for (const crashtest::Folder_S& f : folders())
        {
            if (f.label == "work")
            {
                for (const auto& e : fs::directory_iterator(f.path))
                    if (!isOwnWork(e.path().filename().string()))
                        fs::remove_all(e.path());
                if (fs::is_directory(from + "/work"))
                    for (const auto& e : fs::directory_iterator(from + "/work"))
                        fs::copy(e.path(), f.path + "/" + e.path().filename().string(), fs::copy_options::recursive);
                continue;
            }
            crashtest::restoreFolder(from + "/" + f.label, f.path);
        }
        useWorkspace();
        sessions()->setCurSession(current);
    }

    // What every folder holds now into `copy` (the work folder without the fixture's own work),
    // as `restore` puts it back; files as they are in the copy `previous` linked (keepFolder).
    void keepInto(const std::string& copy, const std::string& previous) const
    {
        for (const crashtest::Folder_S& f : folders())
        {
            const std::string earlier = previous.empty() ? previous : previous + "/" + f.label;
            if (f.label != "work")
            {
                crashtest::keepFolder(f.path, copy + "/" + f.label, earlier);
                continue;
            }
            fs::create_directories(copy + "/work");
            for (const auto& e : fs::directory_iterator(f.path))
            {
                const std::string name = e.path().filename().string();
                if (!isOwnWork(name) && e.is_directory())
                    crashtest::keepFolder(e.path().string(), copy + "/work/" + name,
                                          earlier.empty() ? earlier : earlier + "/" + name);
                else if (!isOwnWork(name))
                    fs::copy(e.path(), copy + "/work/" + name);
            }
        }
    }

    // A copy of every folder but the work folder, in a new folder named `name`.
    std::string keep(const char* name) const
    {
        const std::string copy = testenv::makeTempDir(name);
        for (const crashtest::Folder_S& f : folders())
            if (f.label != "work")
                fs::copy(f.path, copy + "/" + f.label, fs::copy_options::recursive);
        return copy;
    }

    bool isOwnWork(const std::string& name) const
    {
        for (const std::string& own : m_ownWork)
            if (name.rfind(own, 0) == 0)
                return true;
        return false;
    }

    // A journal SQLite does not take for hot (empty, or of a finished transaction) is its own
    // business: the next transaction writes over it.
    crashtest::State_T capture() const
    {
        std::vector<std::string> ignored = m_ownWork;
        ignored.insert(ignored.end(), {"racing_debug.log", "-journal"});
        return crashtest::captureState(folders(), ignored);
    }

    void nextStart() { crashtest::runNextStartRecovery(wide(m_workspace), data(), m_core.get()); }

    // What the next start leaves: `before` and `after` are the states without a cut and after
    // an uncut run.
    testing::AssertionResult check(const Operation_S& op, const crashtest::State_T& before,
                                   const crashtest::State_T& after)
    {
        nextStart();
        const crashtest::State_T now = capture();
        auto groupOf = [&op](const std::string& entry) {
            return op.whole == Whole_E::Operation ? std::string("the operation") : crashtest::sessionOf(entry);
        };
        testing::AssertionResult whole = crashtest::wholeOrAbsent(before, after, now, groupOf);
        if (!whole)
            return whole;
        testing::AssertionResult intact = crashtest::databasesIntact(folders());
        if (!intact)
            return intact;
        return idsNeverReused(before, now);
    }

    // The next session stored takes an id that names no file there is, nor a session there was.
    testing::AssertionResult idsNeverReused(const crashtest::State_T& before, const crashtest::State_T& now)
    {
        SessList_S s;
        s.raceType = RACE_SPRINT;
        s.startTime = 1;
        const int id = sessions()->insertSession(s);
        const std::string mine = "session " + std::to_string(id);
        for (const crashtest::State_T* state : {&before, &now})
            for (const auto& [entry, digest] : *state)
                if (crashtest::sessionOf(entry) == mine)
                    return testing::AssertionFailure() << "the next session got id " << id << ", which " << entry
                                                       << " bears";
        return testing::AssertionSuccess();
    }

    // A user track round (lat, lon) with these gates; without, one start/finish gate across it.
    int addUserTrack(const wchar_t* name, double lat, double lon, std::vector<CString> gates = {})
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.status = 1;
        t.type = L"CT";
        t.fName = name;
        t.lat1 = lat;
        t.lon1 = lon;
        t.maxBoundaryLat = lat + 0.01;
        t.minBoundaryLat = lat - 0.01;
        t.maxBoundaryLon = lon + 0.01;
        t.minBoundaryLon = lon - 0.01;
        if (gates.empty())
            gates.push_back(gateAcross(0, lat, lon));
        return addTrack(t, gates);
    }

    int addAnalysedSession(int startTime)
    {
        SessList_S s;
        s.raceType = RACE_SPRINT;
        s.sName = L"*Home";
        s.startTime = startTime;
        s.timezone = 60;
        s.minValidLapTime = 10;
        const int id = addSession(s, loopLaps(startTime));
        m_core->reCalculateSession(id, false);
        return id;
    }

    void useWorkspace()
    {
        CRegistrySetting::g_SetWorkspaceLocation(wide(m_workspace));
        sessions()->initPath();
    }

    SessList_S current() { return row(m_second); }

    static constexpr int kStart = 1700000000;
    ProgramServices_S m_program;
    testenv::FakeFrameUi m_ui;
    std::unique_ptr<CMainFrameCore> m_core;
    CGeoCalc m_geo;
    std::string m_out;
    std::string m_package;
    std::string m_pristine;
    std::vector<std::string> m_ownWork;
    synth::Track m_loop{400.0, 300.0, 40.0, 48.0, 11.0};
    std::vector<CString> m_logs;
    int m_trackId = 0;
    int m_spareId = 0;
    int m_first = 0;
    int m_second = 0;
};

class WholeOrAbsent : public CrashFixture, public testing::WithParamInterface<std::tuple<int, CutMode_E>>
{
public:
    static const std::vector<Operation_S>& operations();
};

const std::vector<Operation_S>& WholeOrAbsent::operations()
{
    static const std::vector<Operation_S> all = {
        {"DriveImport", Whole_E::PerSession,
         [](CrashFixture& t) {
             // What File > "Read data from device..." runs once the user ticked both logs of a
             // lap timer's drive: the logs copied into the workspace, then read from there.
             std::error_code ec;
             fs::copy(t.m_out + "/drive", t.m_workspace + "/readlog", fs::copy_options::recursive, ec);
             if (ec)
                 return false;
             CTrackBeaconFiles files(t.data(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                                     CSessListDb::getInstance());
             CCurrentBeaconSet current;
             CTrackAssignment assignment(files, current);
             CSessionReanalysis analysis(assignment, files);
             ImportContext context;
             std::atomic<int> total{0}, last{0};
             CDeviceImportDriver driver(context, total, last, analysis);
             DeviceImportJob_S job;
             job.deviceType = 4;
             job.raceType = RACE_QUALIFY;
             job.files = t.m_logs;
             job.drivers = {L"Kim", L"Kim"};
             job.descs = {L"", L""};
             return driver.importDeviceLogs(job).size() == 2;
         }},
        {"PackageImport", Whole_E::PerSession,
         [](CrashFixture& t) {
             PackageUi ui;
             CExchangeImport import(sessions(), &tracks(), *t.m_core, t.m_geo);
             return import.importFile(wide(t.m_package), ui);
         }},
        {"CreateNew", Whole_E::Operation,
         [](CrashFixture& t) { return cutSession(t.row(t.m_first), 5, 60, L"Kim", L"cut", *t.m_core) > 0; }},
        {"DeleteAllBeacons", Whole_E::Operation,
         [](CrashFixture& t) {
             // What Beacon > Delete all beacons does once the user said Yes.
             const SessList_S session = t.current();
             auto changed = CReanalysisRecord::Change_E::none;
             t.m_core->reCalculateSessionsOfTrack(&session, [&] {
                 std::vector<CString> none;
                 changed = t.m_core->changeTrackGates(&session, false, &none);
                 return changed;
             });
             return changed == CReanalysisRecord::Change_E::made;
         }},
        {"GateEdit", Whole_E::Operation,
         [](CrashFixture& t) {
             // A gate drawn on the Beacon page: the page saves the list, then the session is
             // analysed again at its request and the track's other sessions by the batch.
             const SessList_S session = t.current();
             std::vector<CString> gates = {gateAcross(0, 25.0, 121.0), gateAcross(2, 25.0003, 121.0006)};
             if (!t.m_core->saveTrackGates(&session, false, &gates))
                 return false;
             t.m_core->reCalculateAndRefresh(session.id);
             batchController_V* batch = t.m_core->services().batch;
             batch->startBatch(*t.m_core);
             batch->waitForBatch();
             return true;
         }},
        {"ImportTrack", Whole_E::Operation,
         [](CrashFixture& t) {
             // Beacon > Import track... with a gate file of two gates for the current session's
             // track, chosen from outside every folder the table watches (beside the copies the
             // fixture is put back from).
             const std::string file = t.m_pristine + "/two.bcns";
             if (!writeGateFile(wide(file), {gateAcross(0, 25.0, 121.0), gateAcross(2, 25.0003, 121.0006)}))
                 return false;
             ChosenFile dialogs(file);
             CFrameTrackCommands(*t.m_core, dialogs).beaconImport();
             return testenv::readAll(narrow(t.m_core->beaconFiles().bcnsPathOf(t.m_trackId))) ==
                    testenv::readAll(file);
         }},
        {"ImportTrackBcn", Whole_E::Operation,
         [](CrashFixture& t) {
             // The same with a MyBeacon gate file for a track that has no MyBeacon entry yet: its
             // description is made under the clock's stem beside it.
             const std::string file = t.m_pristine + "/one.bcn";
             const std::string bytes = "0, 1\r\n25.0, 120.9995, 25.0, 121.0005\r\n";
             testenv::writeFile(file, bytes);
             ChosenFile dialogs(file);
             CFrameTrackCommands(*t.m_core, dialogs).beaconImport();
             const std::string myBeacon = narrow(t.m_core->beaconFiles().myBeaconFolder());
             std::error_code ec;
             for (const auto& e : fs::directory_iterator(myBeacon, ec))
                 if (e.path().extension() == ".bcn" && testenv::readAll(e.path().string()) == bytes)
                     return true;
             return false;
         }},
        {"Reanalyse", Whole_E::Operation,
         [](CrashFixture& t) {
             // Change Track > Apply with the user track "*Twin" chosen for the current session,
             // which is then analysed again against it alone.
             SessList_S* session = sessions()->getCurSession();
             CTrackSelection model(sessions(), CTrackMapDb::getInstance(), tracks(), t.data(), 0, session);
             model.load();
             const std::vector<TrackChoice_S>& users = model.items(kTrackListUser);
             for (size_t i = 0; i < users.size(); ++i)
                 if (users[i].text == L"*Twin")
                     model.choose(kTrackListUser, static_cast<int>(i) + 1);
             bool changed = false;
             if (!model.apply(&changed) || !changed)
                 return false;
             t.m_core->reCalculateAndRefresh(session->id);
             return t.row(t.m_second).laps > 0;
         },
         "",
         [](CrashFixture& t) {
             // A user track "*Twin" whose start/finish gate the loop crosses heading north, with a
             // split across its east side; then Change Track opened on the session: its lists
             // found from its box, which the point store keeps from then on.
             t.addUserTrack(L"*Twin", 25.0, 121.0,
                            {formatGateLine(0, 25.0, 120.9995, 25.0, 121.0005, 0),
                             formatGateLine(2, 25.0, 121.0001, 25.0, 121.0011, 180)});
             CTrackSelection(sessions(), CTrackMapDb::getInstance(), tracks(), t.data(), 0,
                             sessions()->getCurSession())
                 .load();
         }},
        {"RecoverOfficialBeacon", Whole_E::Operation,
         [](CrashFixture& t) {
             // Beacon > Recover official beacon on the current session, answered Yes.
             t.m_ui.m_answers = {kIdYes};
             ChosenFile dialogs("");
             CFrameTrackCommands(*t.m_core, dialogs).recoverOfficialBeacon();
             LocalTrack_S sugo;
             return tracks().queryTrackByMapId(12, &sugo) && sugo.officialEdit == 0 &&
                    t.row(sessions()->getCurSession()->id).diffLat == 0;
         },
         "",
         [](CrashFixture& t) {
             // Catalogue track 12 "Sugo" with its official gate file, whose local copy the user's
             // gates replaced, and a current session on it whose trace the user shifted.
             writeBcnx(t.m_data + "/maps/bcnx/Sugo_12.bcnx", 38.1, 140.7);
             LocalTrack_S sugo;
             ASSERT_TRUE(tracks().queryTrackByMapId(12, &sugo));
             ASSERT_TRUE(writeGateFile(wide(t.bcnsFile(sugo.id)), {gateAcross(0, 38.1005, 140.7)}));
             ASSERT_TRUE(tracks().markOfficialEdit(sugo.id));
             SessList_S s;
             s.raceType = RACE_SPRINT;
             s.mapId = 12;
             s.sName = L"Sugo";
             s.diffLat = 0.001;
             s.diffLon = -0.002;
             s.startTime = kStart + 7200;
             const int id = t.addSession(s, northPath(38.099, 38.102, 140.7, 40));
             t.m_core->reCalculateSession(id, false);
             sessions()->setCurSession(id);
         }},
        {"TrackRename", Whole_E::Operation,
         [](CrashFixture& t) {
             return CUserTrackChange(tracks(), sessions(), t.data()).rename(t.m_trackId, L"*Away");
         }},
        {"TrackDelete", Whole_E::Operation,
         [](CrashFixture& t) {
             return CUserTrackChange(tracks(), sessions(), t.data()).remove(t.m_spareId);
         }},
        {"TrackCopy", Whole_E::Operation,
         [](CrashFixture& t) {
             UserTrackManagerHooks_S hooks;
             hooks.askName = [](CString* name, bool) {
                 *name = L"*Home copy";
                 return true;
             };
             hooks.reAnalyse = [&t](int id) { t.m_core->reCalculateSession(id, false); };
             CUserTrackManager manager(sessions(), CTrackMapDb::getInstance(), tracks(), t.data(), 0, hooks,
                                       [] { return std::time_t(kStart); });
             manager.reload();
             for (size_t i = 0; i < manager.entries().size(); ++i)
                 if (manager.entries()[i].localId == t.m_trackId)
                     manager.select(static_cast<int>(i));
             return manager.copy();
         }},
        {"SessionRemoval", Whole_E::PerSession,
         [](CrashFixture& t) {
             return removeSessions(*sessions(), {t.m_first, t.m_second}) == 2;
         }},
        {"ExportOverAnExistingFile", Whole_E::Operation,
         [](CrashFixture& t) {
             std::vector<CString> ids = {wide(std::to_string(t.m_first)), wide(std::to_string(t.m_second))};
             return exportSessionPackage(&ids, wide(t.m_out + "/mine.lqzx"), true, true);
         }},
        {"WiFiImport", Whole_E::PerSession,
         [](CrashFixture& t) {
             // What the WiFi page does once the logger's two runs are in the download folder:
             // the chooser copies each ticked run for the read, the frame's import reads them,
             // the page clears the download folder.
             const CString download = CWifiSessionDownload::folderPath();
             std::error_code ec;
             fs::copy(t.m_out + "/drive", narrow(download), fs::copy_options::recursive, ec);
             if (ec)
                 return false;
             std::vector<CString> files, drivers, descs;
             for (int k = 0; k < 2; ++k)
             {
                 CString entry;
                 // A run that cannot be copied is left out, as the chooser leaves it.
                 if (!copyChosenLog(download + wide(std::to_string(k)) + L".BIN", readLogFolder(), k, entry, nullptr))
                     continue;
                 files.push_back(entry);
                 drivers.push_back(L"Kim");
                 descs.push_back(L"");
             }
             ImportContext context;
             if (!prepareWiFiReadLog(context, 4, RACE_QUALIFY, &files, &drivers, &descs))
                 return false;
             CTrackBeaconFiles beacons(t.data(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                                       CSessListDb::getInstance());
             CCurrentBeaconSet current;
             CTrackAssignment assignment(beacons, current);
             CSessionReanalysis analysis(assignment, beacons);
             std::atomic<int> total{0}, last{0};
             CDeviceImportDriver driver(context, total, last, analysis);
             DeviceImportJob_S job;
             job.deviceType = 4;
             job.raceType = RACE_QUALIFY;
             job.files = files;
             job.drivers = drivers;
             job.descs = descs;
             const bool imported = driver.importDeviceLogs(job).size() == 2;
             CWifiSessionDownload::clearFolder(download);
             return imported;
         }},
        {"BatchReanalysis", Whole_E::Operation,
         [](CrashFixture& t) {
             // What the frame's batch runs for the other sessions of the current session's track,
             // one worker so that every run makes its writes in the same order.
             CTrackBeaconFiles files(t.data(), CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                                     CSessListDb::getInstance());
             CCurrentBeaconSet current;
             CTrackAssignment assignment(files, current);
             CSessionReanalysis analysis(assignment, files);
             CFrameDisableCount disable;
             CBatchReanalysis batch(analysis, analysis.batchBeacons(), assignment, disable);
             batch.setWorkerCount(1);
             const SessList_S session = *sessions()->getCurSession();
             batch.thread_re_calculate_sessions(&session);
             return batch.getJobProgress() == 100;
         },
         "",
         [](CrashFixture& t) {
             // A third run on *Home, current, whose gates the user edited and which was analysed
             // at once: the two others wait for the batch.
             const int third = t.addAnalysedSession(kStart + 7200);
             sessions()->setCurSession(third);
             const SessList_S session = t.row(third);
             // The start/finish gate across the loop's west side heading north, a split across
             // its east side heading south.
             std::vector<CString> gates = {formatGateLine(0, 25.0, 120.9995, 25.0, 121.0005, 0),
                                           formatGateLine(2, 25.0, 121.0001, 25.0, 121.0011, 180)};
             ASSERT_TRUE(t.m_core->saveTrackGates(&session, false, &gates));
             t.m_core->reCalculateSession(third, false);
         }},
        {"CatalogueUpdate", Whole_E::Operation,
         [](CrashFixture& t) {
             // What the frame's worker runs once the web service reports a newer "Alpha", whose
             // gate file gains a split.
             TrackMap_S alpha;
             if (!CTrackMapDb::getInstance().queryTrackMapById(1, &alpha, false))
                 return false;
             alpha.updateDate += 1000;
             CatalogueFiles files;
             CatalogueFrame frame(*t.m_core);
             CatalogueUpdateInputs_S in;
             in.maps = &CTrackMapDb::getInstance();
             in.localTracks = &tracks();
             in.sessions = sessions();
             in.changedTracks = [&alpha](int) { return std::vector<TrackMap_S>{alpha}; };
             in.fetcher = &files;
             return runCatalogueUpdate(in, frame, false);
         },
         "",
         [](CrashFixture& t) {
             // Two runs on the catalogue's "Alpha" (the loop's west side crosses its gate),
             // analysed against its one start/finish gate.
             writeBcnx(t.m_data + "/maps/bcnx/Alpha_1.bcnx", 25.0, 121.0);
             for (int k = 0; k < 2; ++k)
             {
                 SessList_S s;
                 s.raceType = RACE_SPRINT;
                 s.mapId = 1;
                 s.sName = L"Alpha";
                 s.startTime = kStart + 10800 + 3600 * k;
                 s.timezone = 60;
                 s.minValidLapTime = 10;
                 t.m_core->reCalculateSession(t.addSession(s, loopLaps(s.startTime)), false);
             }
         }},
    };
    return all;
}

TEST_P(WholeOrAbsent, EveryCutLeavesTheWorkspaceWholeAfterTheNextStart)
{
    const Operation_S& op = operations()[static_cast<size_t>(std::get<0>(GetParam()))];
    crashtest::CutTrial_S trial;
    int current = m_second;
    std::string from = m_pristine;
    if (op.before)
    {
        reset();
        op.before(*this);
        current = sessions()->getCurSession()->id;
        from = keep("prepared");
    }
    trial.reset = [this, current, from] { restore(from, current); };
    trial.keepAt = [this](const std::string& copy, const std::string& previous) { keepInto(copy, previous); };
    trial.putBack = [this, current](const std::string& copy) { restore(copy, current); };
    trial.operation = [this, &op] { return op.run(*this); };
    ASSERT_TRUE(crashtest::runUncut(trial));
    nextStart();
    const crashtest::State_T after = capture();
    trial.reset();
    const crashtest::State_T before = capture();
    ASSERT_NE(before, after) << "the operation changes something";
    trial.check = [&](int64_t) { return check(op, before, after); };
    int64_t writes = 0;
    EXPECT_TRUE(crashtest::cutAtEveryWrite(std::get<1>(GetParam()), trial, &writes));
    RecordProperty("writes", static_cast<int>(writes));
}

std::string nameOf(const testing::TestParamInfo<std::tuple<int, CutMode_E>>& info)
{
    return std::string(WholeOrAbsent::operations()[static_cast<size_t>(std::get<0>(info.param))].name) +
           (std::get<1>(info.param) == CutMode_E::Kill       ? "_Killed"
            : std::get<1>(info.param) == CutMode_E::DiskFull ? "_DiskFull"
                                                             : "_PowerCut");
}

std::vector<int> operationsWhose(bool awaiting)
{
    std::vector<int> chosen;
    for (size_t i = 0; i < WholeOrAbsent::operations().size(); ++i)
        if ((*WholeOrAbsent::operations()[i].awaiting != '\0') == awaiting)
            chosen.push_back(static_cast<int>(i));
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(Operations, WholeOrAbsent,
                         testing::Combine(testing::ValuesIn(operationsWhose(false)),
                                          testing::Values(CutMode_E::Kill, CutMode_E::DiskFull, CutMode_E::PowerCut)),
                         nameOf);
// The operations that still break (see `awaiting`), kept ready for the change record.
INSTANTIATE_TEST_SUITE_P(DISABLED_AwaitingTheChangeRecord, WholeOrAbsent,
                         testing::Combine(testing::ValuesIn(operationsWhose(true)),
                                          testing::Values(CutMode_E::Kill, CutMode_E::DiskFull, CutMode_E::PowerCut)),
                         nameOf);
} // namespace

namespace
{
using Leftovers = CrashFixture;

// What only the making process used to remove: a package import's unpacked copy in the runtime
// folder and an export's temporary file beside the user's file. Each is killed at the first
// write that leaves it there; the next start removes it.
TEST_F(Leftovers, AKilledPackageImportsUnpackedCopyAndAKilledExportsTemporaryFileGoAtTheNextStart)
{
    const std::string work = narrow(tempWorkBaseFolder());
    const struct
    {
        const char* what;
        std::function<bool(CrashFixture&)> run;
        std::function<bool()> left;
    } cases[] = {
        {"package import",
         [](CrashFixture& t) {
             PackageUi ui;
             return CExchangeImport(sessions(), &tracks(), *t.m_core, t.m_geo).importFile(wide(t.m_package), ui);
         },
         [&work] {
             for (const auto& e : fs::recursive_directory_iterator(work))
                 if (e.path().filename().string().rfind("summary_", 0) == 0)
                     return true;
             return false;
         }},
        {"export",
         [](CrashFixture& t) {
             std::vector<CString> ids = {wide(std::to_string(t.m_first))};
             return exportSessionPackage(&ids, wide(t.m_out + "/mine.lqzx"), true, true);
         },
         [this] {
             for (const auto& e : fs::directory_iterator(m_out))
                 if (e.path().filename().string().rfind(".mine.lqzx.lmtmp", 0) == 0)
                     return true;
             return false;
         }},
    };
    for (const auto& c : cases)
    {
        crashtest::CutTrial_S trial;
        trial.operation = [this, &c] { return c.run(*this); };
        bool left = false;
        bool reached = true;
        for (int64_t n = 1; reached && !left; ++n)
        {
            reset();
            ASSERT_TRUE(crashtest::runCutAt(CutMode_E::Kill, n, trial, &reached)) << c.what;
            left = c.left();
        }
        ASSERT_TRUE(left) << c.what << ": no kill left it behind";
        nextStart();
        EXPECT_FALSE(c.left()) << c.what << ": still there after the next start";
        EXPECT_EQ(testenv::readAll(m_out + "/mine.lqzx"), "an earlier export of the user's") << c.what;
    }
}
} // namespace
