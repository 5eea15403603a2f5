/*
 * Drives the conversion of an older workspace through whole program starts, then checks the
 * session rows, point files, marker files and messages. runStart does one start in the calling
 * process. startInHelper launches this same test binary again, where DbConversionHelper calls
 * runStart and leaves its results in the file outcome for startInHelper to read back. Layout_S
 * gives both processes the same folders and registry store, and through these files one start
 * passes its progress to the next. After a helper run the tests point their own stores at the
 * workspace with rerootFrameStores before they first read it.
 */
#include "DbConversion.h"

#include "AppStartup.h"
#include "GeoCalc.h"
#include "LangString.h"
#include "LegacyWorkspace.h"
#include "MainFrameCore.h"
#include "RefBeaconDb.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "StorePath.h"
#include "hxlNotifyRegistry.h"
#include "zqGeoMath.h"

#include "Platform/registry/Registry.h"
#include "support/DiskFullText.h"
#include "support/FakeFrameUi.h"
#include "support/FakeGuiServices.h"
#include "support/Files.h"
#include "support/FullDiskVfs.h"
#include "support/FrameStores.h"
#include "support/Poll.h"
#include "support/Process.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using legacytest::LegacyTrack_S;

namespace
{
const wchar_t* const kOptionsKey = L"Software\\Kelvra Applications\\Lapmira\\OptionsSetting";
const char* const kHelperRootVar = "LAPMIRA_CONVERSION_HELPER_ROOT";

CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

void putOption(const wchar_t* name, const std::wstring& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kOptionsKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // The length is in bytes and includes the terminating null: with a 4-byte wchar_t, L"2" is
    // stored as (1 + 1) * 4 = 8 bytes.
    ASSERT_EQ(RegSetValueExW(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The folders of one converted workspace below `root`, shared with the helper process.
struct Layout_S
{
    // Each path derives from root, so handing the helper this one string is enough for it to find
    // the same files.
    std::string root;
    std::string workspace() const { return root + "/ws"; }
    std::string data() const { return root + "/data"; }
    std::string sessions() const { return root + "/ws/sessions"; }
    std::string registry() const { return root + "/registry.db"; }
};

// The options of the older program: a metric 0-100 km/h speed drag and a 402.336 m distance drag.
void writeOptions(const Layout_S& layout)
{
    // The store file must be chosen before the first option is written. The helper selects the
    // same file, which is how the options set here reach it.
    plat::reg::setStoreFile(layout.registry());
    putOption(L"DragRacingTypeNum", L"2");
    // The text starts with kind, start and end, as dragConditionName takes them: kind 1 from 0 to
    // 100 later gives the name "0-100 km/h", and kind 0 up to 402.336 gives "402 m".
    putOption(L"DragRacingType_1", L"1 0 100 0");
    putOption(L"DragRacingType_2", L"0 0 402.336 0");
    CRegistrySetting::g_SetDistanceUnit(0);
    CRegistrySetting::g_SetAppVer(L"3.98.000");
}

struct StartOutcome_S
{
    int stateAfterPass = 0; // the state the pass left (3 or 4), or the start's own (0, 5)
    int step = 0;
};

// One start of the program as far as the conversion goes: the start-up decision, the frame's
// creation with its init thread and conversion pass, and timer 4's tick once the pass ended.
// `hook` sees each track a pass handled.
StartOutcome_S runStart(const Layout_S& layout, testenv::FakeFrameUi& ui,
                        std::function<void(int)> hook = nullptr)
{
    StartOutcome_S out;
    CRegistrySetting::g_SetWorkspaceLocation(wide(layout.workspace()));
    CAppStartup startup;
    startup.services() = sportStartupServices(nullptr);
    startup.services().registerCommandTables = nullptr;
    startup.prepareConversion(wide(layout.workspace()));
    // The handover carries the decided state and step to the frame core, which takes them through
    // setStartState before its creation begins.
    const ConversionHandover_S handover = startup.handOverConversion();
    // The stores follow the sessions folder the decision made.
    testenv::rerootFrameStores(layout.workspace(), layout.data());
    CRefBeaconDb::getInstance()->reRoot(wide(layout.data()));
    // This start's own services, as the application makes them.
    ProgramServices_S program;
    program.frame.dataFolder = wide(layout.data());
    // With a hook, the pass runs through a replacement worker that attaches the hook before
    // runPass. Without one, the program's own dbConvert worker stays in place.
    if (hook)
        program.workers.dbConvert = [hook](frameWorkerParts_V& frame) {
            CDbConversion conversion(frame);
            conversion.setTrackHandledHook(hook);
            conversion.runPass();
        };
    // This flag is global to the process. It is cleared before the core exists and again after it
    // is gone, so that one test can call runStart twice.
    g_bAppClosing = false;
    {
        // The inner block destroys the core before the closing flag is cleared and the project
        // manager is closed.
        CMainFrameCore core(&ui, program);
        core.dbConversion().setStartState(handover.dbConvertState, handover.convertStep);
        core.beginCreate();
        core.joinInitThread();
        core.finishCreate();
        // State 2 means a pass is still running. A start that has no pass to run is already in
        // another state, so the wait ends at once.
        EXPECT_TRUE(testenv::pollUntil([&] { return core.dbConversion().state() != 2; }, 240s));
        // State and step are read before the timer tick below, so they show what the pass left and
        // not what the tick makes of it.
        out.stateAfterPass = core.dbConversion().state();
        out.step = core.dbConversion().step();
        core.onTimer(kTimerDbConvert);
    }
    g_bAppClosing = false;
    CSportProjMgr::getInstance()->close();
    return out;
}

std::vector<SessList_S> allRows()
{
    // The count sizes the buffer that the query fills, both under one open scope. An empty store
    // gives an empty vector without a query.
    CSessListDb* store = CSessListDb::getInstance();
    CSessListDb::COpenScope scope(*store);
    std::vector<SessList_S> rows(static_cast<size_t>(store->countAllSessions()));
    if (!rows.empty())
        store->queryAllSessions(rows.data(), static_cast<int>(rows.size()));
    return rows;
}

int pointCount(int sessId)
{
    // Returns -1 for a session without a point file, which keeps it apart from a file holding no
    // points. The path comes from the workspace location in the registry settings, not from a
    // Layout_S.
    if (!fs::exists(plat::wideToUtf8(sessDbPath(CRegistrySetting::g_GetWorkspaceLocation(), sessId).str())))
        return -1;
    CSessDb sess(sessId, CString());
    return sess.countWayPoints();
}

std::string fileText(const std::string& path)
{
    // The marker text tells a missing file from an empty one.
    return fs::exists(path) ? testenv::readAll(path) : std::string("<none>");
}

// Counts notification 325.
struct OfficialDataRecorder
{
    // The registry is given a pointer to this object, so the destructor must unsubscribe before
    // the memory goes. The handler is static and gets the object back through user.
    OfficialDataRecorder() { id = getAppNotifyRegistry().subscribe(&OfficialDataRecorder::onNotify, this); }
    ~OfficialDataRecorder() { getAppNotifyRegistry().unsubscribe(id); }
    static int onNotify(int, unsigned code, void*, void* user)
    {
        if (code == NOTIFY_OFFICIAL_DATA_CHANGED)
            ++static_cast<OfficialDataRecorder*>(user)->count;
        return 0;
    }
    int id = 0;
    // Atomic, so the count stays right even if a notification arrives on another thread than the
    // one reading it.
    std::atomic<int> count{0};
};

// A unique track file name: opened track databases stay open for the whole test program.
std::string trackFile(const std::string& base, int n)
{
    static int run = 0;
    // For example, the first call in process 4242 with base "TrackFile_" and n 0 gives
    // "TrackFile_4242_1_0". The run number grows with each call, so tests that use the same n
    // still get different files.
    return base + std::to_string(getpid()) + "_" + std::to_string(++run) + "_" + std::to_string(n);
}

// `count` older tracks of three users: every other one a data-log track, the fifth without the
// "TrackFile_" prefix; with `drags` also a drag run of model 2 stored with kind 0, a 402.336 m
// distance drag and a drag run whose drag type no option holds.
std::vector<LegacyTrack_S> olderTracks(int count, bool drags)
{
    std::vector<LegacyTrack_S> tracks;
    for (int i = 0; i < count; ++i)
    {
        LegacyTrack_S t;
        t.file = trackFile(i == 4 ? "Imported_" : "TrackFile_", i);
        // An index into kUsers: track 0 belongs to Anna, track 1 to Guest and track 2 to the user
        // with an empty name. The tests rely on this mapping when they check the driver.
        t.user = i % 3;
        t.racingType = i % 2 ? L"DataLog" : L"Sprint";
        t.deviceModel = i % 4;
        t.points = legacytest::pointsFor(i, 4);
        t.fields[L"UsedBcn"] = L"Somewhere";
        tracks.push_back(t);
    }
    // Tracks 10, 12 and 14 are changed in place, so drags needs a count of at least 15. The
    // references are taken only after the loop, because a push_back could move the elements.
    if (drags)
    {
        LegacyTrack_S& speed = tracks[10];
        speed.racingType = L"DragRacing";
        speed.deviceModel = 2;
        speed.fields[L"FieldDragType"] = L"0";
        speed.fields[L"FieldDragDistanceStart"] = L"0";
        speed.fields[L"FieldDragDistance"] = L"100";
        LegacyTrack_S& distance = tracks[12];
        distance.racingType = L"DragRacing";
        distance.deviceModel = 1;
        distance.fields[L"FieldDragIsDistance"] = L"1";
        distance.fields[L"FieldDragDistanceStart"] = L"0";
        // Kilometres, while the option holds metres: 0.402336 * 1000 = 402.336 matches
        // DragRacingType_2. The 0.5 of track 14 would be 500 m, which no option has, so that track
        // gets no row.
        distance.fields[L"FieldDragDistance"] = L"0.402336";
        distance.fields[L"MarkedTrack"] = L"1";
        distance.fields[L"MarkedTrackName"] = L"Best";
        distance.fields[L"FieldNote"] = L"dry";
        distance.fields[L"CarWeight"] = L"1200";
        LegacyTrack_S& unknown = tracks[14];
        unknown.racingType = L"DragRacing";
        unknown.deviceModel = 1;
        unknown.fields[L"FieldDragIsDistance"] = L"1";
        unknown.fields[L"FieldDragDistanceStart"] = L"0";
        unknown.fields[L"FieldDragDistance"] = L"0.5";
    }
    return tracks;
}

const std::vector<std::wstring> kUsers = {L"Anna", L"Guest", L""};

struct HelperOutcome_S
{
    // The -1 defaults are what a caller gets when the helper was killed or could not be started.
    int state = -1;
    int step = -1;
    int restartDialogs = -1;
    int closes = -1;
    int enableCalls = -1;
    int officialDataChanged = -1;
    std::string boxes;
};

// Runs one start in the helper process; with killAfter > 0 the helper is killed (SIGKILL) once
// its pass has handled that many tracks.
HelperOutcome_S startInHelper(const Layout_S& layout, int killAfter = 0)
{
    HelperOutcome_S out;
    // Leftovers of an earlier run must go first: an old stopped file would end the wait below at
    // once and kill the helper too early, and an old outcome could be read as this run's.
    fs::remove(layout.root + "/outcome");
    fs::remove(layout.root + "/stopped");
    char self[4096] = {};
    // readlink writes no terminating null. The zeroed buffer and the one byte held back supply it.
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return out;
    // The child inherits these variables. They are unset right after the launch so that a later
    // helper doesn't stop at a track count meant for this one.
    setenv(kHelperRootVar, layout.root.c_str(), 1);
    if (killAfter > 0)
        setenv("LAPMIRA_CONVERSION_KILL_AFTER", std::to_string(killAfter).c_str(), 1);
    // The helper test carries the DISABLED_ prefix, so a normal run passes over it. The flag lifts
    // that, and the filter keeps the child from running anything else.
    const int pid = testenv::startProcess(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=DbConversionHelper.DISABLED_OneStart"});
    unsetenv(kHelperRootVar);
    unsetenv("LAPMIRA_CONVERSION_KILL_AFTER");
    EXPECT_GT(pid, 0);
    if (pid <= 0)
        return out;
    if (killAfter > 0)
    {
        EXPECT_TRUE(testenv::pollUntil([&] { return fs::exists(layout.root + "/stopped"); }, 240s))
            << "the helper never stopped after its tracks";
        // The helper sleeps forever inside its pass once it has written stopped, so only a signal
        // ends it. SIGKILL can't be caught, so no destructor or closing code runs, as in a real
        // crash.
        kill(pid, SIGKILL);
        EXPECT_EQ(testenv::waitProcess(pid, 30000), -1);
        return out;
    }
    // The limit is longer than the 240 s runStart waits for a pass, so a stuck pass is first
    // reported by the helper itself.
    EXPECT_EQ(testenv::waitProcess(pid, 280000), 0);
    std::istringstream in(fileText(layout.root + "/outcome"));
    in >> out.state >> out.step >> out.restartDialogs >> out.closes >> out.enableCalls >>
        out.officialDataChanged;
    // The message texts contain spaces, so the rest of the line is taken whole. The helper turns
    // line breaks into spaces to keep them on this one line.
    std::getline(in >> std::ws, out.boxes);
    return out;
}

class DbConversionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_layout.root = testenv::makeTempDir("conv");
        writeOptions(m_layout);
    }
    void TearDown() override
    {
        g_bAppClosing = false;
    }
    Layout_S m_layout;
};
} // namespace

TEST(DbConversionNames, DragConditionsAreNamedByKindUnitAndValue)
{
    // Speeds lose their decimals: 60.9 to 130.2 gives "60-130 km/h", where rounding would give 61.
    // Imperial distances are in miles, and the listed fractions of a mile have fixed names;
    // another value such as 0.3 is printed with two decimals. Kind 2 has no name in either unit.
    struct Case_S
    {
        int kind;
        float start, end;
        bool imperial;
        const wchar_t* name;
    } cases[] = {
        {0, 0, 402.336f, false, L"402 m"},
        {0, 0, 1000, false, L"1000 m"},
        {1, 0, 100, false, L"0-100 km/h"},
        {1, 60.9f, 130.2f, false, L"60-130 km/h"},
        {1, 0, 60, true, L"0-60 mph"},
        {2, 1, 2, false, L""},
        {2, 1, 2, true, L""},
        {0, 0, 0.03125f, true, L"1/32 mile"},
        {0, 0, 0.0625f, true, L"1/16 mile (330 ft)"},
        {0, 0, 0.125f, true, L"1/8 mile (660 ft)"},
        {0, 0, 0.25f, true, L"1/4 mile (1320 ft)"},
        {0, 0, 0.5f, true, L"1/2 mile (2640 ft)"},
        {0, 0, 1, true, L"1 mile (5280 ft)"},
        {0, 0, 0.3f, true, L"0.30 mile"},
    };
    for (const Case_S& c : cases)
        EXPECT_EQ(CDbConversion::dragConditionName(c.kind, c.start, c.end, c.imperial), CString(c.name))
            << c.kind << " " << c.end << " " << c.imperial;
    EXPECT_EQ(CDbConversion::deviceModelText(3), CString(L"HB-7500RR"));
    EXPECT_EQ(CDbConversion::deviceModelText(4), CString());
}

TEST_F(DbConversionTest, RunsInPassesOfAHundredAcrossFourStarts)
{
    std::vector<LegacyTrack_S> tracks = olderTracks(250, true);
    legacytest::writeLegacyWorkspace(m_layout.workspace(), kUsers, tracks, {{46.5, 7.5, 46.5002, 7.5002}});
    ASSERT_FALSE(fs::exists(m_layout.sessions()));
    const std::string continueFile = m_layout.sessions() + "/conversion_continue.txt";
    const std::string doneFile = m_layout.sessions() + "/conversion_done.txt";

    // 250 tracks make passes of 100, 100 and 50. The first two starts end in state 3 with more to
    // do, the third in state 4, and the fourth only announces the end.
    HelperOutcome_S run = startInHelper(m_layout);
    EXPECT_EQ(run.state, 3);
    EXPECT_EQ(run.step, 1);
    // The file holds the number of finished passes: "1" here, "2" after the next start.
    EXPECT_EQ(fileText(continueFile), "1");
    EXPECT_EQ(run.restartDialogs, 1);
    EXPECT_EQ(run.closes, 1);
    EXPECT_EQ(run.enableCalls, 1) << "the frame disabled once";
    // Every row at once: all tracks but the one without the prefix and the unknown drag run.
    testenv::rerootFrameStores(m_layout.workspace(), m_layout.data());
    std::vector<SessList_S> rows = allRows();
    EXPECT_EQ(rows.size(), 248u);
    std::map<std::wstring, SessList_S> byFile;
    for (const SessList_S& r : rows)
        byFile[r.folderName.str()] = r;
    // The map keeps one entry per folder name, so a second row for the same track would make it
    // smaller than the list.
    EXPECT_EQ(byFile.size(), rows.size()) << "one row per track";
    // Captures byFile by reference, so after the map is refilled further down it returns the final
    // rows. A missing track yields a default row, not an error.
    auto rowOf = [&](int i) { return byFile[plat::utf8ToWide(tracks[static_cast<size_t>(i)].file)]; };
    // Points for the first hundred tracks walked (less those that have no row).
    auto withPoints = [&] {
        int n = 0;
        for (const SessList_S& r : rows)
            n += pointCount(r.id) == 4;
        return n;
    };
    const int afterFirst = withPoints();
    // Tracks 4 and 14 get no row but can still use up a place in the hundred, so a pass may write
    // points for as few as 98 sessions.
    EXPECT_GE(afterFirst, 98);
    EXPECT_LE(afterFirst, 100);
    // The reference gate became a reference beacon at its middle.
    CRefBeaconDb::getInstance()->reRoot(wide(m_layout.data()));
    // The gate's ends are averaged, which puts the beacon at 46.5001, 7.5001.
    EXPECT_TRUE(CRefBeaconDb::getInstance()->existsBeaconAt((46.5 + 46.5002) / 2, (7.5 + 7.5002) / 2));

    run = startInHelper(m_layout);
    EXPECT_EQ(run.state, 3);
    EXPECT_EQ(fileText(continueFile), "2");
    const int afterSecond = withPoints();
    EXPECT_GE(afterSecond, 198);
    EXPECT_LE(afterSecond, 200);
    EXPECT_GE(afterSecond - afterFirst, 98);

    run = startInHelper(m_layout);
    EXPECT_EQ(run.state, 4);
    EXPECT_EQ(run.restartDialogs, 0);
    EXPECT_EQ(run.closes, 1);
    // The last pass replaces the continue file with the done file, which tells the next start to
    // announce the end.
    EXPECT_TRUE(fs::exists(doneFile));
    EXPECT_FALSE(fs::exists(continueFile));
    // The helper wrote the version into the shared registry store. It was 3.98.000 before the
    // conversion.
    EXPECT_EQ(CRegistrySetting::g_GetAppVer(), CString(L"3.99.830"));
    EXPECT_EQ(withPoints(), 248);

    run = startInHelper(m_layout);
    EXPECT_EQ(run.state, 5);
    // The helper ends each message with a bar, so this is exactly one message.
    EXPECT_EQ(run.boxes, "Database update completed|");
    EXPECT_EQ(run.officialDataChanged, 1);
    EXPECT_FALSE(fs::exists(doneFile));
    EXPECT_EQ(run.closes, 0);
    EXPECT_EQ(run.enableCalls, 0);

    // The rows as converted.
    rows = allRows();
    EXPECT_EQ(rows.size(), 248u);
    byFile.clear();
    for (const SessList_S& r : rows)
        byFile[r.folderName.str()] = r;
    EXPECT_EQ(byFile.count(plat::utf8ToWide(tracks[4].file)), 0u) << "no prefix, no row";
    EXPECT_EQ(byFile.count(plat::utf8ToWide(tracks[14].file)), 0u) << "no drag type, no row";
    const SessList_S speed = rowOf(10);
    EXPECT_EQ(speed.raceType, 4);
    EXPECT_EQ(speed.dragType, 1) << "model 2's kind 0 is a speed drag";
    EXPECT_EQ(speed.sName, CString(L"0-100 km/h"));
    EXPECT_EQ(speed.devModel, 2);
    const SessList_S distance = rowOf(12);
    EXPECT_EQ(distance.dragType, 0);
    EXPECT_EQ(distance.unit, 0);
    EXPECT_EQ(distance.sName, CString(L"402 m"));
    EXPECT_EQ(distance.mark, 1);
    EXPECT_EQ(distance.markName, CString(L"Best"));
    EXPECT_EQ(distance.desc, CString(L"dry"));
    EXPECT_DOUBLE_EQ(distance.carWeight, 1200);
    const SessList_S anna = rowOf(0);
    EXPECT_EQ(anna.driver, CString(L"Anna"));
    EXPECT_EQ(anna.userName, CString(L"--"));
    EXPECT_EQ(anna.sName, CString(L"Somewhere"));
    EXPECT_EQ(anna.devModel, 0);
    EXPECT_EQ(anna.nHz, 10);
    EXPECT_EQ(anna.timezone, 60);
    EXPECT_EQ(anna.startTime, 1600000000);
    // 1600000000 is 12:26:40 UTC; the time zone of 60 minutes makes it 13:26:40 local time.
    EXPECT_EQ(anna.startDateTime, CString(L"2020/09/13 13:26:40"));
    EXPECT_NE(anna.centerLat, 0);
    EXPECT_EQ(rowOf(1).driver, CString(L"--")) << "Guest";
    EXPECT_EQ(rowOf(2).driver, CString(L"--")) << "no name";
    EXPECT_EQ(rowOf(3).devModel, 3);
    EXPECT_EQ(rowOf(3).raceType, 5);
    EXPECT_EQ(rowOf(7).devModel, 3);
    EXPECT_EQ(rowOf(2).devModel, 2);
}

TEST_F(DbConversionTest, PointsCarryTimeHeadingAndDistanceOfTheOlderTrack)
{
    std::vector<LegacyTrack_S> tracks = olderTracks(6, false);
    legacytest::writeLegacyWorkspace(m_layout.workspace(), kUsers, tracks);
    testenv::FakeFrameUi ui;
    // Six tracks fit into one pass, so a single start reaches state 4 and no helper process is
    // needed.
    ASSERT_EQ(runStart(m_layout, ui).stateAfterPass, 4);

    SessList_S row;
    // A lookup that finds nothing leaves the id at 0, which the assertion below catches.
    row.id = 0;
    CSessListDb::getInstance()->querySessionByFolderName(wide(tracks[1].file), &row);
    ASSERT_GT(row.id, 0);
    CSessDb sess(row.id, CString());
    std::vector<WayPoint_S> stored(4);
    ASSERT_EQ(sess.queryAllWayPoints(stored.data(), 4), 4);
    // A data-log track: the analysis of a circuit session would mend its last heading.
    const std::vector<legacytest::Point_S>& src = tracks[1].points;
    CGeoCalc geo;
    double distance = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        const WayPoint_S& p = stored[i];
        EXPECT_EQ(p.id, static_cast<int>(i) + 1);
        EXPECT_EQ(p.rcr[0], 'T');
        // The start time 1600000000 plus 60 minutes of time zone is 1600003600, and each point
        // comes one second after the one before.
        EXPECT_EQ(p.time, 1600003600 + static_cast<int>(i));
        EXPECT_EQ(p.ms, 250);
        EXPECT_DOUBLE_EQ(p.lat, src[i].lat);
        EXPECT_DOUBLE_EQ(p.lon, src[i].lon);
        EXPECT_DOUBLE_EQ(p.speed, src[i].speed);
        EXPECT_DOUBLE_EQ(p.Gx, src[i].gx);
        EXPECT_DOUBLE_EQ(p.Gz, src[i].gz);
        // Distance adds up from the first point, which itself stays at 0.
        if (i > 0)
            distance += geo.ecefDistance(src[i - 1].lat, src[i - 1].lon, src[i].lat, src[i].lon);
        EXPECT_NEAR(p.distance, distance, 1e-12);
        // A heading points to the next point, so the last of the four has none and stays 0.
        const double heading =
            i + 1 < 4 ? bearingDeg(src[i].lon, src[i].lat, src[i + 1].lon, src[i + 1].lat) : 0.0;
        EXPECT_NEAR(p.heading, heading, 1e-9);
    }
    EXPECT_EQ(stored[0].distance, 0);
    double maxLat = 0, minLat = 0, maxLon = 0, minLon = 0;
    sess.getBoundary(&maxLat, &minLat, &maxLon, &minLon);
    EXPECT_DOUBLE_EQ(maxLat, src[3].lat);
    EXPECT_DOUBLE_EQ(minLon, src[0].lon);
    EXPECT_DOUBLE_EQ(row.centerLat, (src[0].lat + src[3].lat) / 2);
}

// One start in a process of its own, as the program starts again between passes: the project
// library keeps every track database it opened until the process ends. With
// LAPMIRA_CONVERSION_KILL_AFTER the pass stops after that many tracks until the test kills it.
// A pass done again after a kill meets two converted sessions whose point files were damaged
// since (cut in half, junk at the start): neither is written, both are said in one message and
// stay recorded for a re-analysis; every other session has its points once.
TEST_F(DbConversionTest, APassDoneAgainLeavesDamagedPointFilesAsTheyAreAndSaysThemOnce)
{
    std::vector<LegacyTrack_S> tracks = olderTracks(12, false);
    legacytest::writeLegacyWorkspace(m_layout.workspace(), kUsers, tracks);
    // Killing after 10 of 12 tracks leaves the pass unfinished, so the next start goes over all of
    // them again and meets the sessions already written.
    startInHelper(m_layout, 10);
    testenv::rerootFrameStores(m_layout.workspace(), m_layout.data());
    std::vector<int> damaged;
    std::map<std::string, std::string> files;
    for (int t : {0, 1})
    {
        SessList_S row;
        row.id = 0;
        CSessListDb::getInstance()->querySessionByFolderName(wide(tracks[static_cast<size_t>(t)].file), &row);
        ASSERT_GT(row.id, 0);
        // Confirms that the file was complete before it is damaged, so what follows can only come
        // from the damage.
        ASSERT_EQ(pointCount(row.id), 4);
        damaged.push_back(row.id);
        const std::string path = plat::wideToUtf8(sessDbPath(wide(m_layout.workspace()), row.id).str());
        std::string bytes = testenv::readAll(path);
        ASSERT_GT(bytes.size(), 2048u);
        if (t == 0)
            bytes.resize(bytes.size() / 2);
        else
            bytes.replace(0, 100, std::string(100, '#'));
        testenv::writeFile(path, bytes);
        // Keeps the damaged bytes to compare with the file after the repeated pass.
        files[path] = bytes;
    }

    const HelperOutcome_S run = startInHelper(m_layout);
    EXPECT_EQ(run.state, 4);
    testenv::rerootFrameStores(m_layout.workspace(), m_layout.data());
    // Each message of the run: the damaged ones are named in one, together.
    std::vector<std::string> naming;
    std::istringstream said(run.boxes);
    // Splits at the bars the helper adds. Just one message may name the first path, and below that
    // same message must name the other one too.
    for (std::string text; std::getline(said, text, '|');)
        if (text.find(files.begin()->first) != std::string::npos)
            naming.push_back(text);
    ASSERT_EQ(naming.size(), 1u) << "said once: " << run.boxes;
    for (const auto& [path, bytes] : files)
    {
        EXPECT_EQ(testenv::readAll(path), bytes) << path << " is never written";
        EXPECT_NE(naming[0].find(path), std::string::npos) << naming[0];
    }
    std::vector<int> left = CSessListDb::getInstance()->pendingReanalyses();
    // Both lists are sorted because the order of the recorded ids doesn't matter here.
    std::sort(left.begin(), left.end());
    std::sort(damaged.begin(), damaged.end());
    EXPECT_EQ(left, damaged);
    for (const SessList_S& r : allRows())
    {
        if (std::find(damaged.begin(), damaged.end(), r.id) == damaged.end())
        {
            EXPECT_EQ(pointCount(r.id), 4) << plat::wideToUtf8(r.folderName.str());
        }
    }
}

TEST(DbConversionHelper, DISABLED_OneStart)
{
    const char* root = std::getenv(kHelperRootVar);
    // Without the variable there is no workspace to work on, so a direct run of this test is
    // skipped.
    if (!root)
        GTEST_SKIP() << "only as the helper process";
    Layout_S layout{root};
    plat::reg::setStoreFile(layout.registry());
    const char* killAfter = std::getenv("LAPMIRA_CONVERSION_KILL_AFTER");
    // Without the kill variable the value is 0, which stands for running the pass to its end.
    const int stopAt = killAfter ? std::atoi(killAfter) : 0;
    // Subscribed before the start begins, so a notification sent at any moment of it is counted.
    OfficialDataRecorder recorder;
    testenv::FakeFrameUi ui;
    const StartOutcome_S out = runStart(layout, ui, [&layout, stopAt](int handled) {
        if (handled != stopAt)
            return;
        // The file tells the parent that the count is reached. The endless sleep then holds the
        // pass there, so it can't go on to further tracks before the kill.
        testenv::writeFile(layout.root + "/stopped", "");
        for (;;)
            std::this_thread::sleep_for(1s);
    });
    std::string boxes;
    for (const testenv::FakeFrameUi::Box_S& box : ui.m_boxes)
        boxes += plat::wideToUtf8(box.text.str()) + "|";
    // What the core said through the GUI services, the start's and the pass's words alike.
    // One line for the outcome file: paragraphs joined by spaces.
    for (const CString& text : testenv::testGuiServices().messages())
    {
        std::string line = plat::wideToUtf8(text.str());
        std::replace(line.begin(), line.end(), '\n', ' ');
        boxes += line + "|";
    }
    // The order must match the reads in startInHelper. The messages come last because they contain
    // spaces.
    testenv::writeFile(layout.root + "/outcome",
                       std::to_string(out.stateAfterPass) + " " + std::to_string(out.step) + " " +
                           std::to_string(ui.m_nRestartDialogs) + " " + std::to_string(ui.m_nCloses) + " " +
                           std::to_string(ui.m_enableCalls.size()) + " " +
                           std::to_string(recorder.count.load()) + " " + boxes);
}

// A pass whose point files cannot be written (the disk full under them) is done again at the
// next start, and the user is told once why the older sessions are not all there yet.
TEST_F(DbConversionTest, APassThatCannotWriteItsPointFilesSaysTheCauseOnceAndIsDoneAgain)
{
    std::vector<LegacyTrack_S> tracks = olderTracks(3, false);
    legacytest::writeLegacyWorkspace(m_layout.workspace(), kUsers, tracks);
    // The message list belongs to the whole process, so earlier texts are dropped before each
    // start that is checked.
    testenv::testGuiServices().reset();
    {
        testenv::FakeFrameUi ui;
        // The block ends the disk-full condition before the second start, which must be able to
        // write.
        testenv::FullDiskVfs full(m_layout.sessions(), "sess_");
        EXPECT_EQ(runStart(m_layout, ui).stateAfterPass, 3);
    }
    const auto texts = [] {
        std::string all;
        for (const CString& text : testenv::testGuiServices().messages())
            all += plat::wideToUtf8(text.str()) + "|";
        return all;
    };
    // Three tracks are affected, but exactly one message may appear.
    EXPECT_EQ(texts(), plat::wideToUtf8(testenv::diskFullText(2903).str()) + "|");

    testenv::testGuiServices().reset();
    testenv::FakeFrameUi ui;
    EXPECT_EQ(runStart(m_layout, ui).stateAfterPass, 4);
    EXPECT_EQ(texts(), "");
    for (const LegacyTrack_S& track : tracks)
    {
        SessList_S row;
        row.id = 0;
        CSessListDb::getInstance()->querySessionByFolderName(wide(track.file), &row);
        ASSERT_GT(row.id, 0);
        EXPECT_EQ(pointCount(row.id), 4) << track.file;
    }
}

TEST_F(DbConversionTest, APassKilledAfterThirtyTracksIsDoneAgainWithoutDoubles)
{
    std::vector<LegacyTrack_S> tracks = olderTracks(60, false);
    legacytest::writeLegacyWorkspace(m_layout.workspace(), kUsers, tracks, {{45.1, 6.1, 45.1002, 6.1002}});
    // All 60 tracks belong to one pass, so the kill falls in the middle of it and no pass is
    // counted as finished.
    startInHelper(m_layout, 30);

    // The killed pass had marked itself; its rows and 30 tracks' points are in.
    EXPECT_EQ(fileText(m_layout.sessions() + "/conversion_continue.txt"), "0");
    testenv::rerootFrameStores(m_layout.workspace(), m_layout.data());
    // Rows for all tracks but the one without the prefix are written before the points, so 59
    // exist although only 30 tracks were handled.
    EXPECT_EQ(allRows().size(), 59u);

    const HelperOutcome_S run = startInHelper(m_layout);
    EXPECT_EQ(run.state, 4);
    testenv::rerootFrameStores(m_layout.workspace(), m_layout.data());
    const std::vector<SessList_S> rows = allRows();
    EXPECT_EQ(rows.size(), 59u) << "no second row for a track";
    std::set<std::wstring> files;
    for (const SessList_S& r : rows)
    {
        files.insert(r.folderName.str());
        EXPECT_EQ(pointCount(r.id), 4) << plat::wideToUtf8(r.folderName.str()) << ": no doubled points";
    }
    EXPECT_EQ(files.size(), 59u);
    CRefBeaconDb::getInstance()->reRoot(wide(m_layout.data()));
    // The order is north, west, south, east. The beacon at the gate's middle, 45.1001, 6.1001,
    // lies inside, and a repeated pass that added it again would make the count 2.
    const double box[4] = {45.2, 6.0, 45.0, 6.2};
    EXPECT_EQ(CRefBeaconDb::getInstance()->countBeaconsInBox(box), 1) << "the reference beacon once";
    EXPECT_TRUE(fs::exists(m_layout.sessions() + "/conversion_done.txt"));
    EXPECT_FALSE(fs::exists(m_layout.sessions() + "/conversion_continue.txt"));
}
