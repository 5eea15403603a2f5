/*
 * Drives CMainFrameCore with a fake UI, or with none at all, over stores in temporary folders.
 * Creation goes through beginCreate, joinInitThread and finishCreate in that order, and the state
 * of dbConversion decides which timer and worker it ends with. Destroying a core raises
 * g_bAppClosing and waits for its workers, so some tests keep the core in an inner block and check
 * results after it. Page notices need no creation: they go straight to timerNotices, and a
 * RecordingPage keeps the resulting calls as text to compare. Open targets are classified without
 * a core.
 */
#include "MainFrameCore.h"

#include "BrowserServices.h"
#include "LocalTrackDb.h"
#include "NotifyData.h"
#include "TrackCommandUi.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "TrackMapDb.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/FakeFrameUi.h"
#include "support/FrameControllerProbe.h"
#include "support/Files.h"
#include "support/FrameStores.h"
#include "support/Poll.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
class MainFrameCoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string root = testenv::makeTempDir("core");
        // The stores are reached through getInstance and outlive a test, so each test points them
        // at new folders and sees no rows of an earlier one.
        testenv::rerootFrameStores(root + "/ws", root + "/data");
        // A worker may loop until this flag is set, so it has to be down before a core starts one.
        g_bAppClosing = false;
    }
    void TearDown() override
    {
        // Cores are locals of the test bodies and are gone by now, which left the flag set; it is
        // lowered for the tests that follow.
        g_bAppClosing = false;
    }
    // The test's own services, handed to every core it makes.
    ProgramServices_S m_program;
    // A member, so it outlives the cores, which hold on to its address while their workers end.
    testenv::FakeFrameUi m_ui;
};

// Records what the page handling asks of the lap main page.
class RecordingPage : public lapMainPageUi_V
{
public:
    void selectPage(int index) override { calls.push_back("select " + std::to_string(index)); }
    void saveRecordListLayout() override { calls.push_back("save"); }
    void preparePage(int index) override { calls.push_back("prepare " + std::to_string(index)); }
    void setTraceRotation(int owner, int heading, bool repaint) override
    {
        // The suffix appears only for a repaint, so "rotate 4 90" also states that none was asked
        // for.
        calls.push_back("rotate " + std::to_string(owner) + " " + std::to_string(heading) +
                        (repaint ? " repaint" : ""));
    }
    void setTraceCenter(int owner, double lat, double lon) override
    {
        // Coordinates are cut to whole degrees, so 48.0 and 11.0 read "48 11" without the decimals
        // of to_string.
        calls.push_back("center " + std::to_string(owner) + " " + std::to_string(static_cast<int>(lat)) +
                        " " + std::to_string(static_cast<int>(lon)));
    }
    std::vector<std::string> calls;
};

// The notices as the lap main page hands them on.
PageNotice_S pageNotice(unsigned code, std::optional<int> page)
{
    PageNotice_S n;
    n.code = code;
    // A missing page also leaves page at 0, which is a real page number; only hasPage tells the
    // two apart.
    n.hasPage = page.has_value();
    n.page = page.value_or(0);
    return n;
}
PageNotice_S rotationNotice(int heading, bool fromUser)
{
    PageNotice_S n;
    n.code = NOTIFY_TRACK_ROTATION_CHANGED;
    n.heading = heading;
    n.fromUser = fromUser;
    return n;
}
PageNotice_S pointerNotice(double lat, double lon)
{
    PageNotice_S n;
    n.code = NOTIFY_MAP_POINTER_MOVED;
    n.lat = lat;
    n.lon = lon;
    return n;
}
} // namespace

TEST_F(MainFrameCoreTest, ConstructionOpensTheStoresAndClearsTheDeviceFields)
{
    // Stored before the core exists, because the level is expected right after construction, with
    // no beginCreate in between.
    CRegistrySetting::g_SetGridFontLevel(2);
    CMainFrameCore core(&m_ui, m_program);
    EXPECT_EQ(core.trackMapDb(), &CTrackMapDb::getInstance());
    EXPECT_EQ(core.sessListDb(), CSessListDb::getInstance());
    EXPECT_NE(core.localTrackDb(), nullptr);
    EXPECT_NE(core.conditionDb(), nullptr);
    EXPECT_EQ(core.deviceImport().deviceType(), -1);
    EXPECT_EQ(CFrameControllerProbe::readDeviceType(core), -1);
    EXPECT_EQ(core.dbConversion().state(), 0);
    EXPECT_EQ(core.timerNotices().curPage(), 0);
    EXPECT_EQ(core.gridFontLevel(), 2);
    EXPECT_GT(core.notifyId(), 0);
}

// A core made without a window runs its creation and its timers' work and closes: what would
// have reached the window goes nowhere, and a question counts as cancelled.
TEST_F(MainFrameCoreTest, ACoreWithoutAWindowRunsItsCreationAndAnswersCancel)
{
    CMainFrameCore core(nullptr, m_program);
    // The constructor was given nullptr, yet ui() has to return an object, so callers can use it
    // without a check of their own.
    ASSERT_NE(core.ui(), nullptr);
    core.beginCreate();
    core.joinInitThread();
    core.finishCreate();
    core.loadTrackGates();
    EXPECT_EQ(core.ui()->messageBox(L"?", L"Lapmira", kMbYesNo), kIdCancel);
    core.stopWorkers();
}

TEST_F(MainFrameCoreTest, AppVerBelowTheBeaconFormatVersionMarksAnOldVersion)
{
    // The border is 3.99.000, which itself is not old, while 3.98.999 just below it is, and so is
    // an empty version. "10.0" counts as old too, as it does in an order by characters, where '1'
    // comes before '3'.
    const struct
    {
        const wchar_t* stored;
        bool old;
    } cases[] = {
        {L"", true}, {L"3.98.999", true}, {L"10.0", true}, {L"3.99.000", false}, {L"3.99.830", false}};
    for (const auto& c : cases)
    {
        // Stored before beginCreate, after which the verdict is read; each case gets a new core,
        // so no verdict carries over from the one before.
        CRegistrySetting::g_SetAppVer(c.stored);
        CMainFrameCore core(&m_ui, m_program);
        core.beginCreate();
        core.joinInitThread();
        EXPECT_EQ(core.dbConversion().oldAppVersion(), c.old) << plat::wideToUtf8(c.stored);
    }
}

TEST_F(MainFrameCoreTest, WithoutConversionTheVersionIsStoredAndTheUpdateTimerRuns)
{
    // An older version than the program's own, so the check below can tell a newly stored version
    // from one left alone.
    CRegistrySetting::g_SetAppVer(L"3.98.000");
    testenv::DebugLogCapture log;
    CMainFrameCore core(&m_ui, m_program);
    core.beginCreate();
    core.joinInitThread();
    core.finishCreate();
    EXPECT_EQ(CRegistrySetting::g_GetAppVer(), CString(L"3.99.830"));
    // The whole map is compared, so this also proves that the conversion timer is not running.
    EXPECT_EQ(m_ui.m_timers, (std::map<int, int>{{kTimerAutoUpdate, 500}}));
    EXPECT_TRUE(m_ui.m_enableCalls.empty());
    EXPECT_TRUE(log.endsWith(
        L"[CMainFrame][OnCreate] SetTimer: TIMER_AUTO_UPDATE\n[CMainFrame][OnCreate] -----\n\n"));
}

TEST_F(MainFrameCoreTest, AFinishedConversionRunsOnlyItsTimerAndKeepsTheStoredVersion)
{
    CRegistrySetting::g_SetAppVer(L"3.98.000");
    CMainFrameCore core(&m_ui, m_program);
    // The state has to be set before beginCreate, since creation picks its path by it. With 5 the
    // conversion timer runs alone, and state and stored version stay as they were.
    core.dbConversion().setState(5);
    core.beginCreate();
    core.joinInitThread();
    core.finishCreate();
    EXPECT_EQ(m_ui.m_timers, (std::map<int, int>{{kTimerDbConvert, 500}}));
    EXPECT_EQ(CRegistrySetting::g_GetAppVer(), CString(L"3.98.000"));
    EXPECT_EQ(core.dbConversion().state(), 5);
}

TEST_F(MainFrameCoreTest, AConversionStartDisablesTheFrameAndRunsTheConversionThread)
{
    // Written on the conversion thread and read by the test, hence atomic. Its start value 0
    // differs from both states used here, so a worker that never ran would show.
    std::atomic<int> ran{0};
    ProgramServices_S& program = m_program;
    program.workers.dbConvert = [&ran](frameWorkerParts_V& core) { ran = core.dbConversion().state(); };
    CRegistrySetting::g_SetAppVer(L"3.98.000");
    {
        CMainFrameCore core(&m_ui, program);
        // State 1 asks for a conversion. finishCreate moves it to 2, disables the frame and starts
        // the timer, and the worker must already find 2 when it looks.
        core.dbConversion().setState(1);
        core.beginCreate();
        core.joinInitThread();
        core.finishCreate();
        EXPECT_EQ(core.dbConversion().state(), 2);
        EXPECT_EQ(m_ui.m_enableCalls, std::vector<bool>{false});
        EXPECT_EQ(m_ui.m_timers, (std::map<int, int>{{kTimerDbConvert, 500}}));
    }
    // The core joined the thread on its way out; it saw the state already moved on.
    EXPECT_EQ(ran, 2);
    // Taking the conversion path leaves the old version in the registry, just as with a finished
    // conversion.
    EXPECT_EQ(CRegistrySetting::g_GetAppVer(), CString(L"3.98.000"));
}

TEST_F(MainFrameCoreTest, ATimerThatCannotStartIsReportedAndCreationGoesOn)
{
    // The fake refuses to start this timer. Creation must answer with one message box and return
    // normally, and the refused timer must not be listed as running.
    m_ui.m_failingTimers[kTimerAutoUpdate] = true;
    CMainFrameCore core(&m_ui, m_program);
    core.beginCreate();
    core.joinInitThread();
    core.finishCreate();
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(m_ui.m_boxes[0].text, CString(L"Error: SetTimer TIMER_AUTO_UPDATE failed..."));
    EXPECT_EQ(m_ui.m_boxes[0].caption, CString(L"Lapmira"));
    EXPECT_TRUE(m_ui.m_timers.empty());
}

TEST_F(MainFrameCoreTest, TheInitThreadGetsTheFrameAndIsWaitedFor)
{
    std::atomic<bool> done{false};
    const frameWorkerParts_V* seen = nullptr;
    ProgramServices_S& program = m_program;
    program.workers.init = [&](frameWorkerParts_V& core) {
        // Long enough that a joinInitThread which did not wait would return while done is still
        // false.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // A plain pointer is enough here: the test reads it only after joinInitThread, when the
        // thread has ended.
        seen = &core;
        done = true;
    };
    CMainFrameCore core(&m_ui, program);
    core.beginCreate();
    core.joinInitThread();
    EXPECT_TRUE(done);
    // Both sides are pointers to the base interface, so the same part of the object is compared.
    EXPECT_EQ(seen, static_cast<const frameWorkerParts_V*>(&core));
}

// The user's MyBeacon entries become user tracks before the panels read the track store, and
// the start-up log says how many.
TEST_F(MainFrameCoreTest, CreationImportsTheMyBeaconTracksAndLogsWhatItDid)
{
    const std::string data = testenv::makeTempDir("data");
    // The program's track store lives in its data folder, beside the gate files it names.
    CLocalTrackDb::getInstance().rootAt(CString(plat::utf8ToWide(data)));
    const std::string folder = data + "/TrackMap/MyBeacon";
    std::filesystem::create_directories(folder);
    // The two entries give the counts in the log: "a" has a name and a beacon file and is added,
    // "b" has only a name and is not usable, so 1 added, 0 already there, 1 not usable.
    testenv::writeFile(folder + "/a.txt", "name\r\n*Home\r\n");
    testenv::writeFile(folder + "/a.bcn", "0, 1\r\n25.0, 121.0, 25.0, 121.001\r\n");
    testenv::writeFile(folder + "/b.txt", "name\r\n*Away\r\n"); // no beacon file
    // Starts from the default services and changes only the data folder, so the import looks in
    // the same folder the track store was rooted at.
    FrameServices_S services = defaultFrameServices();
    services.dataFolder = CString(plat::utf8ToWide(data));
    TrackCommandServices_S tracks;
    BrowserServices_S browser;
    const ProgramServices_S program{services, tracks, browser, defaultFrameWorkers(), {}};
    testenv::DebugLogCapture log;
    {
        CMainFrameCore core(&m_ui, program);
        core.beginCreate();
        core.joinInitThread();
    }
    LocalTrack_S home;
    // The name is stored with its leading asterisk, exactly as it stands in the text file.
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"*Home", &home));
    // The gate file is named after the id the store gave the track, so the row has to be read
    // first.
    EXPECT_TRUE(std::filesystem::exists(data + "/maps/bcns/" + std::to_string(home.id) + ".bcns"));
    // Searched for anywhere in the log, since other lines may come before or after these two.
    EXPECT_NE(log.text().find(L"[CMainFrame][OnCreate] MyBeacon: 1 track(s) added, 0 already there, 1 not usable\n"
                              L"[CMainFrame][OnCreate] convert \"MyBeacon\" into local track db\n"),
              std::wstring::npos);
}

TEST_F(MainFrameCoreTest, GoingAwaySetsTheClosingFlagAndWaitsForItsWorkers)
{
    std::atomic<bool> probeEnded{false};
    ProgramServices_S& program = m_program;
    program.workers.checkNetwork = [&probeEnded](frameWorkerParts_V& core) {
        // Runs until the core goes away, so the test can only finish if the flag is raised before
        // the worker is waited for; the other order would hang.
        while (!g_bAppClosing)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Touches a member of the core after the flag is up. The destructor therefore has to join
        // this thread before its fields are destroyed.
        CFrameControllerProbe::networkChecked(core.webAccount()) = true; // the fields are still there
        probeEnded = true;
    };
    {
        CMainFrameCore core(&m_ui, program);
        core.beginCreate();
        core.joinInitThread();
        // Nothing has raised the flag yet, so the worker cannot have left its loop.
        EXPECT_FALSE(probeEnded);
    }
    EXPECT_TRUE(g_bAppClosing);
    EXPECT_TRUE(probeEnded);
}

TEST_F(MainFrameCoreTest, TheTitleNamesTheWorkspace)
{
    // frameTitle is static and takes the workspace from the registry, so no core is needed.
    CRegistrySetting::g_SetWorkspaceLocation(L"/home/u/Lapmira_Workspace");
    EXPECT_EQ(CMainFrameCore::frameTitle(),
              CString(L"Kelvra - Lapmira Version 3.99.830 (/home/u/Lapmira_Workspace)"));
}

TEST_F(MainFrameCoreTest, PageNoticesSelectPagesAsTheirCodesSay)
{
    CMainFrameCore core(&m_ui, m_program);
    RecordingPage page;
    core.timerNotices().applyPageNotice(pageNotice(NOTIFY_TREE_NODE_SELECTED, 1), page);
    EXPECT_EQ(core.timerNotices().curPage(), 1);

    // The map is selected as page 4, but the current page stays 1, unlike with the other two
    // codes.
    core.timerNotices().applyPageNotice(pageNotice(NOTIFY_GOTO_MAP, 4), page);
    EXPECT_EQ(core.timerNotices().curPage(), 1) << "306 keeps the current page";

    core.timerNotices().applyPageNotice(pageNotice(NOTIFY_SHOW_PAGE, 3), page);
    EXPECT_EQ(core.timerNotices().curPage(), 3);

    core.timerNotices().applyPageNotice(pageNotice(NOTIFY_SHOW_PAGE, 0), page);
    EXPECT_EQ(core.timerNotices().curPage(), 0);

    // One list for all four notices. The tree node and the map give one select each;
    // NOTIFY_SHOW_PAGE with 3 also saves the record list layout and prepares the page, in that
    // order, while with 0 it only selects.
    EXPECT_EQ(page.calls, (std::vector<std::string>{"select 1", "select 4", "select 3", "save", "prepare 3",
                                                    "select 0"}));
}

TEST_F(MainFrameCoreTest, PageNoticesWithoutAUsablePageChangeNothing)
{
    CMainFrameCore core(&m_ui, m_program);
    RecordingPage page;
    // Starts at 2 rather than 0, because a notice without a page carries 0, and taking that for a
    // page would then show.
    CFrameControllerProbe::curPage(core) = 2;
    core.timerNotices().applyPageNotice(pageNotice(NOTIFY_SHOW_PAGE, std::nullopt), page);
    core.timerNotices().applyPageNotice(pageNotice(NOTIFY_GOTO_MAP, std::nullopt), page);
    // 7 and -1 do carry a page, but one outside the usable range, and are dropped like a missing
    // one.
    core.timerNotices().applyPageNotice(pageNotice(NOTIFY_SHOW_PAGE, 7), page);
    core.timerNotices().applyPageNotice(pageNotice(NOTIFY_TREE_NODE_SELECTED, -1), page);
    EXPECT_EQ(core.timerNotices().curPage(), 2);
    EXPECT_TRUE(page.calls.empty());
}

TEST_F(MainFrameCoreTest, RotationRepaintsOnlyTheTraceOfTheCurrentPage)
{
    // A rotation reaches owners -1, 4 and 2 in this order on whichever page is current; only the
    // repaint differs. Owner 4 repaints on the beacon page and owner 2 on the charts page, while
    // -1 repaints in the row where the user made the turn.
    const struct
    {
        int curPage;
        bool fromUser;
        std::vector<std::string> calls;
    } cases[] = {
        {kPageBeacon, false, {"rotate -1 90", "rotate 4 90 repaint", "rotate 2 90"}},
        {kPageCharts, true, {"rotate -1 90 repaint", "rotate 4 90", "rotate 2 90 repaint"}},
        {kPageRecordList, false, {"rotate -1 90", "rotate 4 90", "rotate 2 90"}},
    };
    CMainFrameCore core(&m_ui, m_program);
    for (const auto& c : cases)
    {
        RecordingPage page;
        // Set through the probe rather than by a notice, so no select call gets into the compared
        // list.
        CFrameControllerProbe::curPage(core) = c.curPage;
        core.timerNotices().applyPageNotice(rotationNotice(90, c.fromUser), page);
        EXPECT_EQ(page.calls, c.calls) << c.curPage;
    }
}

TEST_F(MainFrameCoreTest, TracePositionMovesOnlyATraceThatIsShown)
{
    CMainFrameCore core(&m_ui, m_program);
    const TracePosition_S at{48.0, 11.0};
    // On these pages the position is not passed on at all, whereas a rotation is still handed over
    // without a repaint.
    for (int cur : {kPageRecordList, kPageDevice, kPageAnalysis})
    {
        RecordingPage page;
        CFrameControllerProbe::curPage(core) = cur;
        core.timerNotices().applyPageNotice(pointerNotice(at.lat, at.lon), page);
        EXPECT_TRUE(page.calls.empty()) << cur;
    }
    for (int cur : {kPageCharts, kPageBeacon})
    {
        RecordingPage page;
        CFrameControllerProbe::curPage(core) = cur;
        core.timerNotices().applyPageNotice(pointerNotice(at.lat, at.lon), page);
        // Just one call, and its owner is the number of the current page; the other trace is left
        // alone.
        EXPECT_EQ(page.calls, std::vector<std::string>{"center " + std::to_string(cur) + " 48 11"});
    }
}

TEST(OpenTarget, OnlyWebAddressesAndExistingAbsolutePathsAreOpened)
{
    const std::string file = testenv::makeTempDir("open") + "/notes.txt";
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the cases run.
    std::ofstream(file) << "x";
    const CString existing(plat::utf8ToWide(file));
    const struct
    {
        CString target;
        OpenTargetKind_E kind;
    } cases[] = {
        {L"https://example.org/manual", kOpenWebAddress},
        {L"HTTP://example.org", kOpenWebAddress},
        {L"http://", kOpenRefused},
        {L"javascript:alert(1)", kOpenRefused},
        {L"file:///etc/passwd", kOpenRefused},
        {L"notes.txt", kOpenRefused},
        {L"", kOpenRefused},
        {existing, kOpenLocalFile},
        {existing + L".missing", kOpenRefused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifyOpenTarget(c.target), c.kind) << plat::wideToUtf8(c.target.str());
}
