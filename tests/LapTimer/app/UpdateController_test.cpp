#include "MainFrameCore.h"

#include "DevTrackMapFlow.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "TrackMapDb.h"
#include "UpdateCheck.h"
#include "hxlNotifyRegistry.h"

#include "support/FakeFrameUi.h"
#include "support/FakeGuiServices.h"
#include "support/FakeWebService.h"
#include "support/FrameStores.h"
#include "support/Poll.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace std::chrono_literals;

// Device steps that report a series, may throw, may pretend the installer started, and may
// hold the check until released.
class ScriptedSteps : public deviceUpdateSteps_V
{
public:
    void scanDeviceVersions(UpdateCheckContext& ctx) override
    {
        if (m_bHold)
            m_release.get_future().wait();
        if (m_bThrow)
            throw std::runtime_error("device step failed");
        ctx.m_bInstallerStarted = m_bInstallerStarted;
        ctx.m_nSeries = m_nSeries;
        ctx.m_strOnlineTrackMapVersion = L"20240131";
    }
    // The real step: asked, and on Yes the download (from no storage, so it fails).
    void doDevTrackMapCheck(UpdateCheckContext& ctx) override { ::doDevTrackMapCheck(ctx, DeviceUpdateEnv_S{}); }
    void do3100SeriesFwCheck(UpdateCheckContext&) override {}
    void do7500RRFwCheck(UpdateCheckContext&) override {}
    void do5200FwCheck(UpdateCheckContext&) override {}
    bool m_bThrow = false;
    bool m_bInstallerStarted = false;
    bool m_bHold = false;
    int m_nSeries = 0;
    std::promise<void> m_release;
};

class CountOfficialDataChanged
{
public:
    CountOfficialDataChanged() { m_id = getAppNotifyRegistry().subscribe(&onNotify, this); }
    ~CountOfficialDataChanged() { getAppNotifyRegistry().unsubscribe(m_id); }
    int count = 0;

private:
    static int onNotify(int, unsigned code, void*, void* user)
    {
        if (code == NOTIFY_OFFICIAL_DATA_CHANGED)
            ++static_cast<CountOfficialDataChanged*>(user)->count;
        return 0;
    }
    int m_id = 0;
};

class UpdateControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string root = testenv::makeTempDir("updates");
        testenv::rerootFrameStores(root + "/ws", root + "/data");
        m_program.frame.webService = &m_web;
        g_bAppClosing = false;
        testenv::testGuiServices().reset();
        CRegistrySetting::g_SetTrackMapDownloaded(true);
    }
    void TearDown() override
    {
        g_bAppClosing = false;
        CRegistrySetting::g_SetTrackMapDownloaded(false);
    }
    static CString text(int id)
    {
        CString t;
        loadLangString(id, t);
        return t;
    }
    void prepare(CMainFrameCore& core)
    {
        core.updates().m_pDeviceSteps = &m_steps;
        core.updates().m_fnWait = [](int) {};
        core.updates().m_fnQueryAppForCheck = [this](std::wstring& v, std::wstring& c) {
            v = m_online;
            c.clear();
            return true;
        };
    }
    // From here on the checks' ends wait for this (the GUI) thread.
    static void holdCheckEnds() { testenv::testGuiServices().holdPosts(true); }
    // Whether that many ends came to wait.
    static bool checkEndsWaiting(size_t count)
    {
        return testenv::pollUntil([count] { return testenv::testGuiServices().postedCount() == count; }, 10s);
    }
    // Runs the waiting ends on this thread, as the GUI thread takes them; later ones run at once.
    static void runCheckEnds()
    {
        testenv::testGuiServices().holdPosts(false);
        testenv::testGuiServices().runPosted();
    }

    // A command whose requests run on a worker, to its end on this (the GUI) thread.
    template <class Command> void run(Command command)
    {
        testenv::runWebCommand(m_ui, testenv::testGuiServices(), command);
    }

    // The test's own services, handed to every core it makes.
    ProgramServices_S m_program;
    testenv::FakeFrameUi m_ui;
    testenv::FakeWebService m_web;
    ScriptedSteps m_steps;
    std::wstring m_online = L"3.99.830";
};

TEST_F(UpdateControllerTest, OfflineCommandsSayTheServerCannotBeReached)
{
    m_web.m_bNetwork = false;
    CMainFrameCore core(&m_ui, m_program);
    run([&] { core.updates().updateTrackMaps(); });
    run([&] { core.updates().checkUpdate(); });
    run([&] { core.updates().updateApplication(); });
    ASSERT_EQ(m_ui.m_boxes.size(), 3u);
    for (const auto& box : m_ui.m_boxes)
    {
        EXPECT_EQ(box.text, text(905));
        EXPECT_EQ(box.style, unsigned(kMbOk | kMbIconInformation));
    }
    EXPECT_EQ(m_web.m_nAppQueries, 0);
}

TEST_F(UpdateControllerTest, ProgramCommandComparesVersionsAsText)
{
    CMainFrameCore core(&m_ui, m_program);
    const auto update = [&] { run([&] { core.updates().updateApplication(); }); };
    // Failed query, or an answer without the version: said, nothing else.
    m_web.m_bAppQueryOk = false;
    update();
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(m_ui.m_boxes.back().text, text(2223));
    m_web.m_bAppQueryOk = true;
    m_web.m_strOnlineVersion.clear();
    update();
    ASSERT_EQ(m_ui.m_boxes.size(), 2u);
    EXPECT_EQ(m_ui.m_boxes.back().text, text(2223));
    // Equal, or only a larger number: the last version.
    for (const wchar_t* online : {L"3.99.830", L"3.100.0"})
    {
        m_web.m_strOnlineVersion = online;
        update();
        EXPECT_EQ(m_ui.m_boxes.back().text, text(792));
    }
    // Newer: asked; Cancel downloads nothing, OK without a storage fails with 876.
    m_web.m_strOnlineVersion = L"3.99.9";
    update();
    EXPECT_EQ(m_ui.m_boxes.back().text, text(790));
    EXPECT_EQ(m_ui.m_boxes.back().style, unsigned(kMbOkCancel | kMbIconInformation));
    EXPECT_TRUE(core.updates().canUpdateApplication());
    m_ui.m_answers = {kIdOk};
    update();
    ASSERT_TRUE(testenv::pollUntil([&] { return core.updates().canUpdateApplication(); }, 10s));
    EXPECT_EQ(testenv::testGuiServices().messages(), std::vector<CString>{text(876)});
    EXPECT_EQ(m_ui.m_nCloses, 0);
}

TEST_F(UpdateControllerTest, FinishedCheckEnablesTheFrameAndUpdatesTheCatalogue)
{
    CMainFrameCore core(&m_ui, m_program);
    prepare(core);
    CountOfficialDataChanged notices;
    m_steps.m_bHold = true;
    run([&] { core.updates().checkUpdate(); });
    EXPECT_FALSE(core.updates().canCheckUpdate());
    EXPECT_EQ(core.frameDisable().count(), 1);
    holdCheckEnds();
    m_steps.m_release.set_value();
    ASSERT_TRUE(checkEndsWaiting(1));
    EXPECT_EQ(core.frameDisable().count(), 1);

    runCheckEnds();
    EXPECT_TRUE(core.updates().canCheckUpdate());
    EXPECT_EQ(notices.count, 1);
    // The catalogue update follows: it asks the service for the changes, holding the frame
    // while it runs; then nothing holds it any more.
    ASSERT_TRUE(testenv::pollUntil([&] { return core.updates().canUpdateTrackMaps(); }, 10s));
    EXPECT_EQ(core.frameDisable().count(), 0);
    std::lock_guard<std::mutex> lock(m_web.m_mutex);
    EXPECT_EQ(m_web.m_sinceDates.size(), 1u);
}

TEST_F(UpdateControllerTest, ThrowingStepStillEndsTheCheckAndTheInstallerEndsTheProgram)
{
    CMainFrameCore core(&m_ui, m_program);
    prepare(core);
    m_steps.m_bThrow = true;
    holdCheckEnds();
    core.updates().startUpdateCheck(false);
    ASSERT_TRUE(checkEndsWaiting(1));
    runCheckEnds();
    EXPECT_TRUE(core.updates().canCheckUpdate());
    EXPECT_EQ(testenv::testGuiServices().quits(), 0);
    // The catalogue update that follows ends before the next check.
    ASSERT_TRUE(testenv::pollUntil([&] { return core.updates().canUpdateTrackMaps(); }, 10s));

    m_steps.m_bThrow = false;
    m_steps.m_bInstallerStarted = true;
    holdCheckEnds();
    core.updates().startUpdateCheck(false);
    ASSERT_TRUE(checkEndsWaiting(1));
    runCheckEnds();
    EXPECT_EQ(testenv::testGuiServices().quits(), 1);
}

TEST_F(UpdateControllerTest, SecondCheckWhileOneRunsIsIgnoredAndAnUntakenJobIsFreed)
{
    m_steps.m_bHold = true;
    {
        CMainFrameCore core(&m_ui, m_program);
        prepare(core);
        holdCheckEnds();
        core.updates().startUpdateCheck(false);
        core.updates().startUpdateCheck(true);
        EXPECT_EQ(core.frameDisable().count(), 0) << "the second check never started";
        m_steps.m_release.set_value();
        ASSERT_TRUE(checkEndsWaiting(1));
        core.stopWorkers();
        EXPECT_EQ(testenv::testGuiServices().postedCount(), 1u);
        // The frame goes without taking the end: the controller frees the job (the sanitizer
        // build finds a leak or a double free).
    }
    // Run late, the end finds its controller gone and does nothing.
    runCheckEnds();
    EXPECT_EQ(testenv::testGuiServices().postedCount(), 0u);
}

TEST_F(UpdateControllerTest, MenuCatalogueUpdateTellsWhenNothingIsNew)
{
    CMainFrameCore core(&m_ui, m_program);
    run([&] { core.updates().updateTrackMaps(); });
    ASSERT_TRUE(testenv::pollUntil([&] { return !testenv::testGuiServices().messages().empty(); }, 10s));
    EXPECT_EQ(testenv::testGuiServices().messages(), std::vector<CString>{text(829)});

    // Pictures switched off: told at the start, the update still runs.
    m_web.m_bTrackPng = false;
    core.updates().manualUpdateTrackMaps();
    EXPECT_EQ(m_ui.m_boxes.back().text, text(961));
    ASSERT_TRUE(testenv::pollUntil([&] { return core.updates().canUpdateTrackMaps(); }, 10s));
    EXPECT_FALSE(core.trackMapDb()->getDownloadPictures());
}
TEST_F(UpdateControllerTest, TrackMapInstallHoldsTheFrameOnceUntilTheCheckEnds)
{
    CMainFrameCore core(&m_ui, m_program);
    prepare(core);
    m_steps.m_nSeries = 5;
    for (const bool menu : {false, true})
    {
        SCOPED_TRACE(menu ? "menu check" : "automatic check");
        testenv::testGuiServices().answerNext(true);
        holdCheckEnds();
        core.updates().startUpdateCheck(menu);
        ASSERT_TRUE(checkEndsWaiting(1));
        EXPECT_EQ(core.frameDisable().count(), 1);
        runCheckEnds();
        // The catalogue update that follows holds the frame for a moment of its own.
        ASSERT_TRUE(testenv::pollUntil([&] { return core.updates().canUpdateTrackMaps(); }, 10s));
        EXPECT_EQ(core.frameDisable().count(), 0);
    }
    EXPECT_EQ(testenv::testGuiServices().questions().size(), 2u);
}
} // namespace
