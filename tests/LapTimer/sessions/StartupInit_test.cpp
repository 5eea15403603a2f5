/*
 * Tests the steps the program runs at its start: installing a delivered catalogue, making the data
 * folders, repairing settings, loading drag types and filling in data log sessions. Most tests
 * call one CStartupInit step on temporary folders and then look at what it leaves behind on disk,
 * in the registry, in the project manager or in the session store. The last ones go through
 * CMainFrameCore instead, where beginCreate starts the init thread and joinInitThread must return
 * before anything is checked. The project manager and the stores are singletons, so the fixture
 * points them at fresh folders before each test and closes the manager after it.
 */
#include "StartupInit.h"

#include "MainFrameCore.h"
#include "RegistrySetting.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SportProjMgr.h"

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"
#include "support/CommaDecimalLocale.h"
#include "support/DebugLogCapture.h"
#include "support/FakeFrameUi.h"
#include "support/Files.h"
#include "support/FrameControllerProbe.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
const wchar_t* const kOptionsKey = L"Software\\Kelvra Applications\\Lapmira\\OptionsSetting";

CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// Stores one text option as a REG_SZ value. The size is in bytes and includes the terminating
// null: "4" takes (1 + 1) * sizeof(wchar_t). A failed ASSERT leaves only this helper, not the test
// that called it.
void putOption(const wchar_t* name, const std::wstring& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kOptionsKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

class StartupInitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A registry file of its own for each test, set before any option is touched, so that
        // flags written by one test cannot decide the result of another.
        plat::reg::setStoreFile(testenv::makeTempDir("reg") + "/registry.db");
        m_root = testenv::makeTempDir("init");
        m_data = m_root + "/data";
        m_maps = m_data + "/maps";
        // The stores are re-rooted before the maps folder is made, and the workspace (ws) is kept
        // beside the data folder, not inside it.
        testenv::rerootFrameStores(m_root + "/ws", m_data);
        fs::create_directories(m_maps);
    }
    // The drag types the steps added go with the manager's lists.
    void TearDown() override { CSportProjMgr::getInstance()->close(); }

    // The installer's delivery: its gate folder with two files and its catalogue.
    void deliver()
    {
        fs::create_directories(m_maps + "/bcnx_ins");
        testenv::writeFile(m_maps + "/bcnx_ins/1.bcnx", "one");
        testenv::writeFile(m_maps + "/bcnx_ins/2.bcnx", "two");
        testenv::writeFile(m_maps + "/maps_ins.db", "delivered catalogue");
    }

    // Builds a new CStartupInit for each call, as a new start of the program would. The catalogue
    // step works on files alone, so it gets no session store.
    void installCatalogue()
    {
        CStartupInit init(wide(m_data), *CSportProjMgr::getInstance(), nullptr);
        init.installCatalogue();
    }

    std::string m_root;
    std::string m_data;
    std::string m_maps;
};

TEST_F(StartupInitTest, TheFirstStartPutsTheInstallersCatalogueInPlace)
{
    deliver();
    // An existing maps.db does not make this a reinstall. With no bcnx folder yet, the delivered
    // catalogue replaces the old one.
    testenv::writeFile(m_maps + "/maps.db", "old catalogue");
    testenv::DebugLogCapture log;
    installCatalogue();
    EXPECT_EQ(log.text(), L"[Init] Rename bcnx_ins/ to bcnx/ ... [done]\n"
                          L"[Init] Rename maps_ins.db to maps.db ... [done]\n");
    EXPECT_FALSE(fs::exists(m_maps + "/bcnx_ins"));
    EXPECT_EQ(testenv::readAll(m_maps + "/bcnx/2.bcnx"), "two");
    EXPECT_EQ(testenv::readAll(m_maps + "/maps.db"), "delivered catalogue");
    EXPECT_FALSE(fs::exists(m_maps + "/maps_ins.db"));
}

// The working bcnx folder decides the case: when it exists, the delivery is thrown away whole, so
// neither gate files nor catalogue of the running installation are overwritten.
TEST_F(StartupInitTest, AReinstallsCopiesAreDeletedAndTheWorkingCatalogueStays)
{
    fs::create_directories(m_maps + "/bcnx");
    testenv::writeFile(m_maps + "/bcnx/in_use.bcnx", "in use");
    testenv::writeFile(m_maps + "/maps.db", "working catalogue");
    deliver();
    testenv::DebugLogCapture log;
    installCatalogue();
    EXPECT_EQ(log.text(), L"[Init] Delete bcnx_ins/ and maps_ins.db ... [done]\n");
    EXPECT_FALSE(fs::exists(m_maps + "/bcnx_ins"));
    EXPECT_FALSE(fs::exists(m_maps + "/maps_ins.db"));
    EXPECT_EQ(testenv::readAll(m_maps + "/bcnx/in_use.bcnx"), "in use");
    EXPECT_EQ(testenv::readAll(m_maps + "/maps.db"), "working catalogue");

    // Nothing delivered: nothing is logged.
    log.clear();
    installCatalogue();
    EXPECT_EQ(log.text(), L"");

    // A file named bcnx is not the working gate folder.
    fs::remove_all(m_maps + "/bcnx");
    // The delivery was deleted by the first call, so taking the first-start path here means two
    // moves with nothing to move, and both are logged as failed. Had the file counted as the gate
    // folder, the log would have stayed empty as above.
    testenv::writeFile(m_maps + "/bcnx", "a file");
    log.clear();
    installCatalogue();
    EXPECT_EQ(log.text(), L"[Init] Rename bcnx_ins/ to bcnx/ ... [fail]\n"
                          L"[Init] Rename maps_ins.db to maps.db ... [fail]\n");
}

TEST_F(StartupInitTest, AFailedCatalogueMoveKeepsTheOldCatalogue)
{
    fs::create_directories(m_maps + "/bcnx_ins");
    // Something that cannot be moved over a file.
    fs::create_directories(m_maps + "/maps_ins.db/inside");
    testenv::writeFile(m_maps + "/maps.db", "old catalogue");
    testenv::DebugLogCapture log;
    installCatalogue();
    // The two moves succeed or fail separately: the gate folder is already in place as bcnx/ when
    // the catalogue's move fails.
    EXPECT_EQ(log.text(), L"[Init] Rename bcnx_ins/ to bcnx/ ... [done]\n"
                          L"[Init] Rename maps_ins.db to maps.db ... [fail]\n");
    EXPECT_EQ(testenv::readAll(m_maps + "/maps.db"), "old catalogue");

    // Missing delivery: both moves fail, the catalogue stays.
    fs::remove_all(m_maps + "/bcnx");
    fs::remove_all(m_maps + "/maps_ins.db");
    log.clear();
    installCatalogue();
    EXPECT_EQ(log.text(), L"[Init] Rename bcnx_ins/ to bcnx/ ... [fail]\n"
                          L"[Init] Rename maps_ins.db to maps.db ... [fail]\n");
    EXPECT_EQ(testenv::readAll(m_maps + "/maps.db"), "old catalogue");
}

// Zero is replaced by 2 in the registry as well as in the manager; any other value, here 5, must
// pass through unchanged.
TEST_F(StartupInitTest, GForceTimeZeroBecomesTwoAndIsCached)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    CStartupInit init(wide(m_data), *mgr, nullptr);
    for (const auto& [stored, expected] : {std::pair{0, 2}, std::pair{5, 5}})
    {
        CRegistrySetting::g_SetShowGForceTime(stored);
        // A value neither case expects, so that a match below proves the step wrote the manager's
        // copy in this round.
        mgr->m_nGForceTrailTime = -1;
        init.initGForceTime();
        EXPECT_EQ(CRegistrySetting::g_GetShowGForceTime(), expected);
        EXPECT_EQ(mgr->m_nGForceTrailTime, expected);
    }
}

TEST_F(StartupInitTest, FoldersAndTrackImagesAreMadeAgainWhenMissing)
{
    CStartupInit init(wide(m_data), *CSportProjMgr::getInstance(), nullptr);
    init.makeDataFolders();
    for (const char* folder : {"/RallyBeacon", "/TrackMap", "/TrackMap/MyBeacon"})
        EXPECT_TRUE(fs::is_directory(m_data + folder)) << folder;

    // Downloaded before and the pictures are there: nothing to fetch.
    fs::create_directories(m_maps + "/png");
    // Both conditions are needed for a false result: the flag says downloaded and the png folder
    // exists. Take the folder away and the step makes it again, clears the flag and asks for a
    // download, because the flag alone would hide that the pictures are gone.
    CRegistrySetting::g_SetTrackMapDownloaded(true);
    EXPECT_FALSE(init.checkTrackImages());
    EXPECT_TRUE(CRegistrySetting::g_GetTrackMapDownloaded());

    // The picture folder went between two starts.
    fs::remove_all(m_maps + "/png");
    EXPECT_TRUE(init.checkTrackImages());
    EXPECT_TRUE(fs::is_directory(m_maps + "/png"));
    EXPECT_FALSE(CRegistrySetting::g_GetTrackMapDownloaded());
    // Never downloaded: still to fetch.
    EXPECT_TRUE(init.checkTrackImages());
}

// Runs its tests once per locale. The parameter is true for the one that writes a decimal comma.
class StartupInitDragTypes : public testenv::LocaleParamTest
{
};

TEST_P(StartupInitDragTypes, AreReadInTheCLocaleWithTheirValuesInKm)
{
    struct Case_S
    {
        const wchar_t* text;
        bool ok;
        int kind;
        double start;
        double end;
    };
    // The text holds kind, two values and a unit. For kind 0, unit 0 divides by 1000 (402.336
    // gives 0.402336) and unit 1 divides by 0.621371 (0.25 gives about 0.4023). Kind 1 keeps 100
    // as it is in unit 0 but turns 60 into about 96.56 in unit 1. Kind 5 drops its values to 0,
    // and a text with too few fields is refused.
    const Case_S cases[] = {
        // Metres to km in single precision.
        {L"0 402.336 0 0", true, 0, static_cast<double>(402.336f / 1000.0f), 0},
        {L"0 0.25 0.5 1", true, 0, 0.25 / 0.621371, 0.5 / 0.621371},
        {L"1 0 100 0", true, 1, 0, 100},
        {L"1 0 60 1", true, 1, 0, 60 / 0.621371},
        {L"2 3.5 7.25 0", true, 2, 3.5, 7.25},
        {L"5 3 4 0", true, 5, 0, 0},
        {L"0 402", false, 0, 0, 0},
    };
    for (const Case_S& c : cases)
    {
        // A new object for each case, so no value of the case before can pass for a parsed one.
        CSportProjMgr::DragType t;
        EXPECT_EQ(CStartupInit::dragTypeOfOption(c.text, t), c.ok) << plat::wideToUtf8(c.text);
        if (!c.ok)
            continue;
        EXPECT_EQ(t.kind, c.kind) << plat::wideToUtf8(c.text);
        EXPECT_DOUBLE_EQ(t.start, c.start) << plat::wideToUtf8(c.text);
        EXPECT_DOUBLE_EQ(t.end, c.end) << plat::wideToUtf8(c.text);
    }
    CSportProjMgr::DragType metric;
    ASSERT_TRUE(CStartupInit::dragTypeOfOption(L"0 402.336 0 0", metric));
    // snprintf follows the current locale. The comma in its output shows that the locale was
    // really in force while the options above were read with a dot, and that reading them did not
    // switch it.
    char six[32];
    std::snprintf(six, sizeof six, "%.6f", metric.start);
    EXPECT_STREQ(six, GetParam() ? "0,402336" : "0.402336");
}
LAPMIRA_INSTANTIATE_LOCALES(StartupInitDragTypes);

TEST_F(StartupInitTest, DragTypesOfTheOptionsJoinTheProjectManagerOnce)
{
    // Four entries are announced: two alike, one that does not parse and one good one after it.
    // The last must still be found, so a bad entry is skipped and does not end the loop.
    putOption(L"DragRacingTypeNum", L"4");
    putOption(L"DragRacingType_1", L"0 402.336 0 0");
    putOption(L"DragRacingType_2", L"0 402.336 0 0");
    putOption(L"DragRacingType_3", L"not a drag type");
    putOption(L"DragRacingType_4", L"1 0 100 0");
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    const size_t before = mgr->getDragTypes().size();
    CStartupInit init(wide(m_data), *mgr, nullptr);
    init.loadDragTypes();
    // The second run must add nothing, since an entry already in the manager's list is not added
    // again.
    init.loadDragTypes();
    ASSERT_GE(mgr->getDragTypes().size(), before);
    // The search takes the converted values in km, computed in single precision like the parser
    // does, while the count below compares first with the option's own number, 402.336.
    EXPECT_TRUE(mgr->findDragType(0, static_cast<double>(402.336f / 1000.0f), 0, nullptr));
    EXPECT_TRUE(mgr->findDragType(1, 0, 100, nullptr));
    int same = 0;
    for (const CSportProjMgr::DragType& t : mgr->getDragTypes())
        same += t.kind == 0 && t.first == 402.336f && t.second == 0 && t.unit == 0;
    EXPECT_EQ(same, 1);
}

TEST_F(StartupInitTest, DataLogSessionsGetTheirDurationAndDistanceFromTheirPoints)
{
    CSessListDb* store = CSessListDb::getInstance();
    // Stores a session with two points 3909 seconds apart. Duration and distance are not set on
    // the row, so whatever the checks find there came from the points.
    auto addSession = [&](int raceType) {
        SessList_S row;
        row.raceType = raceType;
        row.nHz = 10;
        row.dragType = -1;
        row.startTime = 1700000000;
        const int id = store->insertSession(row);
        WayPoint_S points[2] = {};
        points[0].id = 1;
        points[0].rcr[0] = 'T';
        points[0].time = 1700000000;
        // Copied before its own id, time and distance are set, so the second point keeps the first
        // one's type letter and differs only in those three.
        points[1] = points[0];
        points[1].id = 2;
        points[1].time = 1700000000 + 3909;
        points[1].distance = 12.5;
        CSessDb sess(id, CString());
        EXPECT_TRUE(sess.insertWayPoints(points, 2));
        return id;
    };
    const int dataLog = addSession(5);
    // Has the same points as the data log session. Its duration staying 0 shows that the step
    // chooses by race type and not by missing values.
    const int circuit = addSession(1);

    CStartupInit init(wide(m_data), *CSportProjMgr::getInstance(), store);
    init.recomputeDataLogSessions();
    SessList_S row;
    store->querySessionById(dataLog, &row);
    EXPECT_DOUBLE_EQ(row.duration, 3909);
    EXPECT_DOUBLE_EQ(row.distance, 12.5);
    // 3909 s = 1 * 3600 + 5 * 60 + 9.
    EXPECT_EQ(row.strTotalTime, CString(L"01:05:09"));
    SessList_S other;
    store->querySessionById(circuit, &other);
    EXPECT_DOUBLE_EQ(other.duration, 0);

    // Without the store the step does nothing.
    CStartupInit(wide(m_data), *CSportProjMgr::getInstance(), nullptr).recomputeDataLogSessions();
}

TEST_F(StartupInitTest, TheFramesInitThreadRunsEveryStepBeforeThePanels)
{
    ProgramServices_S program;
    program.frame.dataFolder = wide(m_data);
    deliver();
    // Claims the pictures were downloaded although no png folder exists, so the thread has to
    // overrule the flag.
    CRegistrySetting::g_SetTrackMapDownloaded(true);
    CRegistrySetting::g_SetShowGForceTime(0);
    testenv::FakeFrameUi ui;
    {
        CMainFrameCore core(&ui, program);
        core.beginCreate();
        core.joinInitThread();
        EXPECT_TRUE(fs::is_directory(m_maps + "/bcnx"));
        EXPECT_TRUE(fs::is_directory(m_data + "/TrackMap/MyBeacon"));
        EXPECT_EQ(CRegistrySetting::g_GetShowGForceTime(), 2);
        // There was no picture folder yet.
        EXPECT_TRUE(CFrameControllerProbe::downloadTrackImages(core));
        EXPECT_TRUE(fs::is_directory(m_maps + "/png"));
    }
    // A global that outlives the core. It is put back once the core is gone, so that later tests
    // in this process start with it false.
    g_bAppClosing = false;
}
} // namespace

namespace
{
// The program's start, as the frame's init thread runs it.
void startProgram(const std::string& data)
{
    ProgramServices_S program;
    program.frame.dataFolder = wide(data);
    testenv::FakeFrameUi ui;
    {
        CMainFrameCore core(&ui, program);
        core.beginCreate();
        // Waits for the init steps, so their effects on disk are complete when startProgram
        // returns and the caller can check them at once.
        core.joinInitThread();
    }
    g_bAppClosing = false;
}
} // namespace

// A WiFi download stopped half way (the program killed) left runs in the workspace's download
// folder: the next start removes them, and nothing outside that folder.
TEST_F(StartupInitTest, TheNextStartRemovesWhatAStoppedWifiDownloadLeft)
{
    const std::string workspace = m_root + "/ws";
    const std::string folder = workspace + "/wifidownload";
    fs::create_directories(folder);
    testenv::writeFile(folder + "/24060101.BIN", "run one");
    testenv::writeFile(folder + "/24060101.DAT", "header one");
    testenv::writeFile(folder + "/24060102.BIN", "half of run two");
    // Shares the folder's name as a prefix and lies right beside it, so a removal that matched
    // names loosely would take it too.
    testenv::writeFile(workspace + "/wifidownload.txt", "the user's");
    testenv::writeFile(workspace + "/sessions/1.sdb", "a session");
    startProgram(m_data);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(testenv::readAll(workspace + "/wifidownload.txt"), "the user's");
    EXPECT_EQ(testenv::readAll(workspace + "/sessions/1.sdb"), "a session");

    // A link in the folder's place leads elsewhere: nothing there is the program's to remove.
    const std::string elsewhere = testenv::makeTempDir("elsewhere");
    testenv::writeFile(elsewhere + "/keep.BIN", "not a download");
    // The first start removed the real folder, which leaves its name free for the link. Both the
    // link and the file behind it must survive the next start.
    fs::create_directory_symlink(elsewhere, folder);
    startProgram(m_data);
    EXPECT_TRUE(fs::is_symlink(folder));
    EXPECT_EQ(testenv::readAll(elsewhere + "/keep.BIN"), "not a download");
}
