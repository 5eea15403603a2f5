/*
 * Calls the frame core's timer and message handlers directly and checks what reaches recording
 * fakes: status texts, bar positions, timers, message boxes and notifications. A typical test puts
 * the core into a state through CFrameControllerProbe or a controller's setters, enters the timer
 * in the fake UI's map, calls onTimer and looks whether the entry is still there, which tells a
 * timer that goes on from one that was stopped. The stores, the two global flags and the
 * CSportProjMgr pointers are process-wide, so the fixture sets them around each test. Results that
 * come from workers are read only after polling for them or after stopWorkers.
 */
#include "MainFrameCore.h"

#include "LangString.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "SportProjMgr.h"
#include "StatusWindows.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"
#include "support/CircuitSessionRow.h"
#include "support/FakeFrameUi.h"
#include "support/FakeWebService.h"
#include "support/FrameControllerProbe.h"
#include "support/FrameStores.h"
#include "support/Poll.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The shared status label and progress bar, recorded.
class RecordingStatus : public statusLabel_V, public progressBar_V
{
public:
    // Kept as UTF-8 so that the tests can compare with plain std::string values.
    void setText(const CString& text) override { texts.push_back(plat::wideToUtf8(text.str())); }
    void setPos(int position) override { positions.push_back(position); }
    void show(bool visible) override { shows.push_back(visible); }
    std::vector<std::string> texts;
    std::vector<int> positions;
    std::vector<bool> shows;
};

// Every notification the frame sends, with the data it carried.
class NoticeLog
{
public:
    // The registry is given this object's address, so a log has to stay where it was made until
    // its destructor unsubscribes. The tests declare it before the core, so it also outlives the
    // core that sends to it.
    NoticeLog() { m_id = getAppNotifyRegistry().subscribe(&NoticeLog::onNotify, this); }
    ~NoticeLog() { getAppNotifyRegistry().unsubscribe(m_id); }
    // The values are copied out of the payload during the callback, because the tests look at them
    // long after the sender's data may be gone. A -1 means that the notice had another code or
    // carried no data.
    struct Entry_S
    {
        int sender;
        unsigned code;
        int raceType = -1;
        int sessionId = -1; // 301: 0 for none
        bool dataNull = false;
    };
    std::vector<Entry_S> entries;
    // Gives the codes in the order they were sent, so comparing the whole vector also catches a
    // notice too many or in the wrong order.
    std::vector<unsigned> codes() const
    {
        std::vector<unsigned> c;
        for (const Entry_S& e : entries)
            c.push_back(e.code);
        return c;
    }

private:
    // A static function, as the registry calls back through a plain pointer; the log itself comes
    // back in user. The payload type depends on the code, so data is cast only after the code has
    // been compared.
    static int onNotify(int sender, unsigned code, void* data, void* user)
    {
        Entry_S e{sender, code};
        e.dataNull = data == nullptr;
        if (code == NOTIFY_SESSIONS_IMPORTED && data)
            e.raceType = *static_cast<int*>(data);
        if (code == NOTIFY_SESSION_SELECTED && data)
        {
            // A selection notice can carry data whose session is null. That is recorded as 0 and
            // stays distinct from the -1 of a notice without data.
            const SessList_S* s = static_cast<SessionSelection_S*>(data)->session;
            e.sessionId = s ? s->id : 0;
        }
        static_cast<NoticeLog*>(user)->entries.push_back(e);
        return 0;
    }
    int m_id = 0;
};

class FrameTimersTest : public testing::Test
{
protected:
    // Gives each test its own empty workspace and data folder before a core is made, then sets the
    // flags as they are at a program start: not closing, and the news not yet asked for.
    void SetUp() override
    {
        const std::string root = testenv::makeTempDir("timers");
        m_workspace = root + "/ws";
        testenv::rerootFrameStores(m_workspace, root + "/data");
        g_bAppClosing = false;
        // While this is true, the first auto-update tick only asks for the news. A test of the
        // login work has to set it to false first.
        g_bNewsCheckPending = true;
        // One recorder plays both roles, so the same object is registered through each of its two
        // base classes.
        CSportProjMgr::getInstance()->m_pStatusLabel = &m_status;
        CSportProjMgr::getInstance()->m_pProgressBar = &m_status;
    }
    // m_status dies with the fixture while CSportProjMgr lives on, so its pointers are cleared
    // here; otherwise the next user of the label would reach a destroyed object.
    void TearDown() override
    {
        CSportProjMgr::getInstance()->m_pStatusLabel = nullptr;
        CSportProjMgr::getInstance()->m_pProgressBar = nullptr;
        g_bAppClosing = false;
        g_bNewsCheckPending = true;
    }
    // Takes the expected wording from the same language table by id, so the tests hold whatever
    // the wording is.
    CString text(int id)
    {
        CString t;
        loadLangString(id, t);
        return t;
    }

    std::string m_workspace;
    // The test's own services, handed to every core it makes.
    ProgramServices_S m_program;
    // Cores are locals of the test bodies and are given this object's address; as a fixture member
    // it outlives them.
    testenv::FakeFrameUi m_ui;
    RecordingStatus m_status;
};

// Starting and running are independent here: startBatch only counts, and the test sets running
// itself to choose what the next tick finds.
class FakeBatch : public batchController_V
{
public:
    void startBatch(frameHost_V&) override { ++starts; }
    bool isBatchRunning() override { return running; }
    int starts = 0;
    bool running = false;
};

// Reads in binary mode, so the bytes are compared as written. A missing file gives an empty string
// just as an empty file does, so a test for existence needs its own check.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

// Walks the import timer through its phases. Phase 1 counts read log files and shows them for
// device types 1, 3 and 5 but not for 0, 6 or -1; phase 2 counts against the total for each type
// tried; phase 3 shows nothing.
TEST_F(FrameTimersTest, ImportProgressShowsPerPhaseAndDeviceType)
{
    const std::string reading = plat::wideToUtf8(text(109).str());
    const std::string analysing = plat::wideToUtf8(text(901).str());
    const struct
    {
        int phase;
        int deviceType;
        int index;
        // The length of the list of read log files, which is the divisor in phase 1. Row {1, 3, 1,
        // 3, 0} shows 1 / 3 although its total is 0.
        int files;
        // The divisor in phase 2, where the list of files plays no part: {2, 0, 2, 0, 8} gives 2 /
        // 8 and 25 %.
        int total;
        const char* text; // null: nothing shown
        // Rounded down: 1 of 3 is 33, and 7 of 8 is 87.5 and shows as 87.
        int percent;
    } cases[] = {
        {1, 0, 1, 3, 0, nullptr, 0},  // the serial receiver reads no files
        {1, 6, 1, 3, 0, nullptr, 0},  // nor does type 6
        {1, -1, 1, 3, 0, nullptr, 0}, // nothing attached
        {1, 3, 1, 3, 0, "(1 / 3)", 33},
        {1, 1, 3, 3, 0, "(3 / 3)", 100},
        {1, 5, 0, 0, 0, "(0 / 0)", 0}, // no files: 0 %, no division
        {2, 0, 2, 0, 8, "... (2 / 8)", 25},
        {2, 6, 7, 0, 8, "... (7 / 8)", 87},
        {2, 3, 8, 0, 8, "... (8 / 8)", 100},
        {2, 3, 1, 0, 0, "... (1 / 0)", 0}, // a total of 0 is never divided by
        {3, 3, 1, 3, 8, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        // Empties the recorder by assignment, so the object stays at the address that
        // CSportProjMgr holds.
        m_status = RecordingStatus();
        CMainFrameCore core(&m_ui, m_program);
        CFrameControllerProbe::importPhase(core) = c.phase;
        CFrameControllerProbe::deviceType(core) = c.deviceType;
        CFrameControllerProbe::importIndex(core) = c.index;
        CFrameControllerProbe::importTotal(core) = c.total;
        // Only the length of this list matters to the progress, so all entries have the same name.
        CFrameControllerProbe::readLogFiles(core).assign(c.files, CString(L"a.BIN"));
        // onTimer is called by hand, so the interval has no effect. The entry is there for the
        // handler to remove or to leave.
        m_ui.m_timers[kTimerImport] = 10;
        core.onTimer(kTimerImport);
        const std::string where =
            "phase " + std::to_string(c.phase) + " type " + std::to_string(c.deviceType);
        // A tick that shows nothing must still keep the timer, because the import has not ended in
        // any of these phases.
        EXPECT_EQ(m_ui.m_timers.count(kTimerImport), 1u) << where;
        if (!c.text)
        {
            EXPECT_TRUE(m_status.texts.empty()) << where;
            EXPECT_TRUE(m_status.positions.empty()) << where;
            continue;
        }
        ASSERT_EQ(m_status.texts.size(), 1u) << where;
        EXPECT_EQ(m_status.texts[0], (c.phase == 1 ? reading : analysing) + c.text) << where;
        EXPECT_EQ(m_status.positions, std::vector<int>{c.percent}) << where;
    }
}

// Phase 0 is the end of the import: the tick stops the timer and enables the frame again. Only
// when a last session id is known does it also announce the import and select that session.
TEST_F(FrameTimersTest, ImportEndSelectsTheLastSessionOrOnlyEnables)
{
    CSessListDb* db = CSessListDb::getInstance();
    SessList_S row = testenv::circuitSessionRow(L"Track");
    const int id = db->insertSession(row);
    ASSERT_GT(id, 0);
    // 0 stands for an import that brought no session, id for one whose last session is the row
    // just inserted.
    for (int lastId : {0, id})
    {
        m_ui.m_enableCalls.clear();
        NoticeLog log;
        CMainFrameCore core(&m_ui, m_program);
        CFrameControllerProbe::importPhase(core) = 0;
        CFrameControllerProbe::lastSessionId(core) = lastId;
        // Has to come back unchanged as the data of notice 310.
        CFrameControllerProbe::lastRaceType(core) = 6;
        m_ui.m_timers[kTimerImport] = 10;
        core.onTimer(kTimerImport);
        EXPECT_EQ(m_ui.m_timers.count(kTimerImport), 0u);
        EXPECT_EQ(m_ui.m_enableCalls, std::vector<bool>{true});
        if (lastId == 0)
        {
            EXPECT_TRUE(log.entries.empty());
            continue;
        }
        // The import is announced first and the selection second. The check is an ASSERT because
        // the entries are indexed below.
        ASSERT_EQ(log.codes(), (std::vector<unsigned>{310, 301}));
        EXPECT_EQ(log.entries[0].sender, core.notifyId());
        EXPECT_EQ(log.entries[0].raceType, 6);
        EXPECT_EQ(log.entries[1].sender, core.notifyId());
        EXPECT_EQ(log.entries[1].sessionId, id);
        ASSERT_NE(db->getCurSession(), nullptr);
        EXPECT_EQ(db->getCurSession()->id, id);
    }
    // The current session belongs to a singleton that outlives this test, so it is taken back to
    // none.
    db->setCurSession(0);
}

// Two ticks with different jobs: the first spends the pending news check and does nothing else,
// the second finds the network probe unfinished and only waits. The timer has to survive both.
TEST_F(FrameTimersTest, AutoUpdateAsksForNewsFirstThenWaitsForTheProbe)
{
    testenv::FakeWebService web;
    web.m_nNews = 2;
    m_program.frame.webService = &web;
    ProgramServices_S& program = m_program;
    // With no probe function, no worker can change networkChecked behind the test's back.
    program.workers.checkNetwork = nullptr; // the probe is the test's
    CMainFrameCore core(&m_ui, program);
    m_ui.m_timers[kTimerAutoUpdate] = 500;
    CFrameControllerProbe::networkChecked(core) =
        true; // even with the probe done, the first tick only asks news
    core.onTimer(kTimerAutoUpdate);
    // The count is asked on a worker; the icon follows.
    EXPECT_TRUE(testenv::pollUntil([this] { return m_ui.newsIcons() == 1; }, std::chrono::seconds(5)));
    // The icon follows the answer, so once it has been seen the query has been counted.
    EXPECT_EQ(web.m_nNewsQueries, 1);
    // No login work may happen on the news tick, although networkChecked is already true. The sum
    // is 0 only if all three counters are.
    EXPECT_EQ(web.m_nRenewals + web.m_nSaves + web.m_nLoginDialogs, 0);
    EXPECT_EQ(m_ui.m_timers.count(kTimerAutoUpdate), 1u);

    // From here the news flag is used up, so the next tick gets as far as the probe, finds it open
    // and leaves query count and user label as they were.
    CFrameControllerProbe::networkChecked(core) = false;
    core.onTimer(kTimerAutoUpdate);
    EXPECT_EQ(m_ui.m_timers.count(kTimerAutoUpdate), 1u);
    EXPECT_EQ(web.m_nNewsQueries, 1);
    EXPECT_EQ(m_ui.m_nUserLabels, 0);
}

TEST_F(FrameTimersTest, NoNewsLeavesTheIconAndNoWebClientAsksNothing)
{
    testenv::FakeWebService web;
    web.m_nNews = 0;
    m_program.frame.webService = &web;
    {
        CMainFrameCore core(&m_ui, m_program);
        core.onTimer(kTimerAutoUpdate);
        // With no news there is no icon to poll for, so the workers are stopped before the query
        // count is read.
        core.stopWorkers();
        EXPECT_EQ(web.m_nNewsQueries, 1);
    }
    m_program.frame.webService = nullptr;
    // The flags are global and the first core has already run with them, so they are set again to
    // give the second core the same start.
    g_bNewsCheckPending = true;
    g_bAppClosing = false;
    CMainFrameCore core(&m_ui, m_program);
    core.onTimer(kTimerAutoUpdate);
    EXPECT_EQ(m_ui.m_nNewsIcons, 0);
    EXPECT_EQ(core.webAccount().queryNewsCount(), 0);
}

// Runs the login part of the auto-update tick. With a network the update check starts in every
// row, and the login switch decides whether the token is renewed or the login dialog runs. Without
// one, the user is cleared and notice 325 goes out, whatever the switch says.
TEST_F(FrameTimersTest, AutoUpdateLoginWorkByNetworkSwitchAndRenewal)
{
    const struct
    {
        bool network;
        bool loginSwitch;
        bool hasToken;
        // Counts only if there is a token to renew: the third row has true here and still ends in
        // the login dialog, because its token is empty.
        bool renewOk;
        bool userInfo;    // the account was refreshed
        bool loginDialog; // the login dialog ran
        bool cleared;     // uid and token cleared and saved
        bool updateCheck;
        bool notice325;
    } cases[] = {
        {true, true, true, true, true, false, false, true, false},
        {true, true, true, false, false, true, true, true, false},
        {true, true, false, true, false, true, true, true, false},
        {true, false, true, false, false, false, false, true, false},
        {false, true, true, true, false, false, true, false, true},
        {false, false, true, true, false, false, true, false, true},
    };
    for (const auto& c : cases)
    {
        testenv::FakeWebService web;
        web.m_bUserLogin = c.loginSwitch;
        web.m_bRenewOk = c.renewOk;
        WebUser_S user;
        // Not 0, so that a cleared uid can be told from an untouched one, also in the row without
        // a token.
        user.uid = 42;
        user.name = L"ann";
        if (c.hasToken)
            user.token = L"tok";
        web.setUser(user);
        int updateChecks = 0;
        m_program.frame.webService = &web;
        // The callbacks refer to counters that live for one pass of the loop, so each pass
        // installs its own before it makes a core.
        m_program.frame.startUpdateCheck = [&updateChecks] { ++updateChecks; };
        int wifiRuns = 0;
        ProgramServices_S& program = m_program;
        program.workers.checkNetwork = nullptr;
        program.workers.downloadWiFiModelUpdates = [&wifiRuns](frameWorkerParts_V&) { ++wifiRuns; };
        // Skips the news tick, so the single onTimer call below already does the login work.
        g_bNewsCheckPending = false;
        g_bAppClosing = false;
        testenv::FakeFrameUi ui;
        NoticeLog log;
        {
            CMainFrameCore core(&ui, program);
            ui.m_timers[kTimerAutoUpdate] = 500;
            CFrameControllerProbe::networkAvailable(core) = c.network;
            CFrameControllerProbe::networkChecked(core) = true;
            core.onTimer(kTimerAutoUpdate);
            EXPECT_EQ(ui.m_timers.count(kTimerAutoUpdate), 0u);
            // The requests run on a worker; the label is the last the start-up work sets.
            EXPECT_TRUE(testenv::pollUntil([&ui] { return ui.userLabels() > 0; }, std::chrono::seconds(5)));
            // The counters are written by workers, so these are stopped before anything is
            // compared. It comes after the wait for the label, so stopping does not cut the
            // start-up work short.
            core.stopWorkers();
            EXPECT_EQ(web.m_nUserInfos, c.userInfo ? 1 : 0);
            EXPECT_EQ(web.m_nLoginDialogs, c.loginDialog ? 1 : 0);
            EXPECT_EQ(updateChecks, c.updateCheck ? 1 : 0);
            const WebUser_S after = web.user();
            // All three conditions together mean cleared. In the first row uid stays 42, so the
            // left side is false as the table expects.
            EXPECT_EQ(after.uid == 0 && after.token.IsEmpty() && web.m_nSaves > 0, c.cleared);
            EXPECT_EQ(ui.userLabels(), 1);
            // The Wi-Fi model update runs once in every row, also without a network and with the
            // login switched off.
            EXPECT_EQ(wifiRuns, 1);
            std::vector<unsigned> expected;
            if (c.notice325)
                expected.push_back(325);
            EXPECT_EQ(log.codes(), expected);
            if (c.notice325)
            {
                EXPECT_EQ(log.entries[0].sender, core.notifyId());
                EXPECT_TRUE(log.entries[0].dataNull);
            }
        }
    }
}

// With the service's track image switch off, one tick goes from state 0 to 2, drops the request
// flag, stops the timer and shows message 829, without asking the question first.
TEST_F(FrameTimersTest, TrackImagesSwitchedOffGoStraightToTheLastVersionMessage)
{
    testenv::FakeWebService web;
    web.m_bTrackPng = false;
    m_program.frame.webService = &web;
    CMainFrameCore core(&m_ui, m_program);
    CFrameControllerProbe::downloadTrackImages(core) = true;
    CFrameControllerProbe::trackImageState(core) = 0;
    m_ui.m_timers[kTimerTrackImages] = 750;
    core.onTimer(kTimerTrackImages);
    EXPECT_FALSE(CFrameControllerProbe::downloadTrackImages(core));
    EXPECT_EQ(CFrameControllerProbe::trackImageState(core), 2);
    EXPECT_EQ(m_ui.m_timers.count(kTimerTrackImages), 0u);
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(m_ui.m_boxes[0].text, text(829));
    EXPECT_EQ(m_ui.m_boxes[0].caption, CString(L"Lapmira"));
    EXPECT_EQ(m_ui.m_boxes[0].style, unsigned(kMbOk | kMbIconInformation));
}

// Follows the image download through its states: 0 asks, 1 downloads, 2 reports the end. Cancel
// stays in 0 so that the question can come again; OK moves on to 1.
TEST_F(FrameTimersTest, TrackImagesCancelKeepsStateZeroAndOkDownloadsToTheEnd)
{
    int downloads = 0;
    ProgramServices_S& program = m_program;
    program.workers.downloadMapImages = [&downloads](frameWorkerParts_V&) { ++downloads; };
    // Starts from false, so the true found at the end must have been stored by this run.
    CRegistrySetting::g_SetTrackMapDownloaded(false);
    CMainFrameCore core(&m_ui, program);
    CFrameControllerProbe::downloadTrackImages(core) = true;
    m_ui.m_timers[kTimerTrackImages] = 750;
    m_ui.m_answers = {kIdCancel};
    core.onTimer(kTimerTrackImages);
    EXPECT_EQ(CFrameControllerProbe::trackImageState(core), 0);
    EXPECT_EQ(m_ui.m_timers.count(kTimerTrackImages), 0u);
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(m_ui.m_boxes[0].text, text(957));
    EXPECT_EQ(m_ui.m_boxes[0].style, unsigned(kMbOkCancel | kMbIconInformation));
    EXPECT_EQ(downloads, 0);

    // The next catalogue update asks again; OK starts the download.
    m_ui.m_answers = {kIdOk};
    core.onTimer(kTimerTrackImages);
    EXPECT_EQ(CFrameControllerProbe::trackImageState(core), 1);
    // The cancelled tick removed the entry, and operator[] would create it with 0, so a 750 here
    // was set by the tick that got the OK.
    EXPECT_EQ(m_ui.m_timers[kTimerTrackImages], 750);
    // Addresses and names are parallel lists with one entry per image, and the total is their
    // common length.
    EXPECT_EQ(static_cast<int>(CFrameControllerProbe::trackImageUrls(core).size()),
              CFrameControllerProbe::trackImageTotal(core).load());
    EXPECT_EQ(CFrameControllerProbe::trackImageUrls(core).size(),
              CFrameControllerProbe::trackImageNames(core).size());
    CString status;
    status.Format(plat::runtimeFormat(text(958).GetString()),
                  CFrameControllerProbe::trackImageTotal(core).load());
    EXPECT_EQ(m_status.texts.back(), plat::wideToUtf8(status.str()));
    // The download runs on a worker; its counter is read only after the workers were stopped.
    core.stopWorkers();
    EXPECT_EQ(downloads, 1);

    // Downloading: the bar follows done / total; the end hides it and stores the flag.
    CFrameControllerProbe::trackImageTotal(core) = 4;
    // Progress is now set by hand: 1 of 4 gives 25 and the state stays 1, while 4 of 4 ends the
    // download.
    CFrameControllerProbe::trackImageDone(core) = 1;
    m_status.positions.clear();
    core.onTimer(kTimerTrackImages);
    EXPECT_EQ(m_status.positions, std::vector<int>{25});
    EXPECT_EQ(CFrameControllerProbe::trackImageState(core), 1);
    CFrameControllerProbe::trackImageDone(core) = 4;
    core.onTimer(kTimerTrackImages);
    EXPECT_EQ(CFrameControllerProbe::trackImageState(core), 2);
    EXPECT_TRUE(CRegistrySetting::g_GetTrackMapDownloaded());
    EXPECT_EQ(m_status.shows.back(), false);
    // The tick that reached the total only changed the state. It takes one more tick, now in state
    // 2, to stop the timer and show message 829.
    core.onTimer(kTimerTrackImages);
    EXPECT_EQ(m_ui.m_timers.count(kTimerTrackImages), 0u);
    EXPECT_EQ(m_ui.m_boxes.back().text, text(829));
}

// With 0 of 0 images the download counts as finished at once: the bar gets 0, nothing is divided
// by the total, and the state goes to 2 instead of waiting for an image that never comes.
TEST_F(FrameTimersTest, TrackImagesWithNoImagesFinishAtTheirFirstDownloadTick)
{
    CMainFrameCore core(&m_ui, m_program);
    CFrameControllerProbe::downloadTrackImages(core) = true;
    CFrameControllerProbe::trackImageState(core) = 1;
    CFrameControllerProbe::trackImageTotal(core) = 0;
    CFrameControllerProbe::trackImageDone(core) = 0;
    core.onTimer(kTimerTrackImages);
    EXPECT_EQ(m_status.positions, std::vector<int>{0});
    EXPECT_EQ(CFrameControllerProbe::trackImageState(core), 2);
}

// Gives the conversion timer one tick or more in each of the states 2 to 5, with a new core per
// state. State 2 keeps the timer; 3, 4 and 5 stop it, and of these only 3 and 4 ask for a restart
// and close the frame.
TEST_F(FrameTimersTest, ConversionStatesOnARealWorkspace)
{
    const std::string sessions = m_workspace + "/sessions/";
    // 2: progress only.
    {
        CMainFrameCore core(&m_ui, m_program);
        core.dbConversion().setState(2);
        core.dbConversion().setProgressIndex(2);
        core.dbConversion().setProgressTotal(8);
        m_ui.m_timers[kTimerDbConvert] = 500;
        core.onTimer(kTimerDbConvert);
        // The index counts from 0, so index 2 is the third item: 3 of 8 is 37.5, rounded down to
        // 37.
        EXPECT_EQ(m_status.positions, std::vector<int>{37});
        core.dbConversion().setProgressTotal(0);
        core.onTimer(kTimerDbConvert);
        EXPECT_EQ(m_status.positions.back(), 0);
        EXPECT_EQ(m_ui.m_timers.count(kTimerDbConvert), 1u);
        EXPECT_FALSE(core.dbConversion().restartRequested());
    }
    // 3: the pass count for the next start, the countdown, restart and close.
    {
        testenv::FakeFrameUi ui;
        CMainFrameCore core(&ui, m_program);
        core.dbConversion().setState(3);
        core.dbConversion().setStep(3);
        ui.m_timers[kTimerDbConvert] = 500;
        core.onTimer(kTimerDbConvert);
        EXPECT_EQ(ui.m_timers.count(kTimerDbConvert), 0u);
        // The step set above is written as bare text, with no line end, so the comparison is
        // exact.
        EXPECT_EQ(readFile(sessions + "conversion_continue.txt"), "3");
        EXPECT_EQ(ui.m_nRestartDialogs, 1);
        EXPECT_TRUE(core.dbConversion().restartRequested());
        EXPECT_EQ(ui.m_nCloses, 1);
    }
    // 4: the done file, the version, restart and close.
    {
        // An older version goes in first, so the one read back below must have been written by the
        // tick.
        CRegistrySetting::g_SetAppVer(L"3.98.000");
        testenv::FakeFrameUi ui;
        m_status.positions.clear();
        CMainFrameCore core(&ui, m_program);
        core.dbConversion().setState(4);
        ui.m_timers[kTimerDbConvert] = 500;
        core.onTimer(kTimerDbConvert);
        EXPECT_EQ(ui.m_timers.count(kTimerDbConvert), 0u);
        EXPECT_EQ(m_status.positions, std::vector<int>{100});
        // Existence is checked on its own because the file holds nothing, and file_size throws
        // when there is no file.
        EXPECT_TRUE(std::filesystem::is_regular_file(sessions + "conversion_done.txt"));
        EXPECT_EQ(std::filesystem::file_size(sessions + "conversion_done.txt"), 0u);
        EXPECT_EQ(CRegistrySetting::g_GetAppVer(), CString(L"3.99.830"));
        EXPECT_TRUE(core.dbConversion().restartRequested());
        EXPECT_EQ(ui.m_nCloses, 1);
        EXPECT_EQ(ui.m_nRestartDialogs, 0);
    }
    // 5: the message and 325, the state stays.
    {
        testenv::FakeFrameUi ui;
        NoticeLog log;
        CMainFrameCore core(&ui, m_program);
        core.dbConversion().setState(5);
        ui.m_timers[kTimerDbConvert] = 500;
        core.onTimer(kTimerDbConvert);
        EXPECT_EQ(ui.m_timers.count(kTimerDbConvert), 0u);
        ASSERT_EQ(ui.m_boxes.size(), 1u);
        EXPECT_EQ(ui.m_boxes[0].text, text(963));
        EXPECT_EQ(ui.m_boxes[0].style, unsigned(kMbOk | kMbIconInformation));
        EXPECT_EQ(log.codes(), std::vector<unsigned>{325});
        EXPECT_EQ(core.dbConversion().state(), 5);
        EXPECT_FALSE(core.dbConversion().restartRequested());
        EXPECT_EQ(ui.m_nCloses, 0);
    }
}

// The pending flag decides whether a start does anything, and the start uses it up. After that
// each tick posts one refresh of the session list and asks whether the batch still runs; the timer
// ends at the first tick that finds it does not.
TEST_F(FrameTimersTest, BatchTimerStopsAtItsFirstTickWhenNoBatchRuns)
{
    FakeBatch batch;
    m_program.frame.batch = &batch;
    CMainFrameCore core(&m_ui, m_program);
    core.timerNotices().startSessionBatchCalc(); // nothing pending
    EXPECT_EQ(batch.starts, 0);
    EXPECT_EQ(m_ui.m_timers.count(kTimerBatch), 0u);

    CFrameControllerProbe::batchCalcPending(core) = true;
    core.timerNotices().startSessionBatchCalc();
    EXPECT_FALSE(core.timerNotices().isBatchCalcPending());
    EXPECT_EQ(batch.starts, 1);
    EXPECT_EQ(m_ui.m_timers[kTimerBatch], 500);
    // running is false, so this tick stops the timer, but it still posts its refresh.
    core.onTimer(kTimerBatch);
    EXPECT_EQ(m_ui.m_timers.count(kTimerBatch), 0u);
    ASSERT_EQ(m_ui.m_messages.size(), 1u);
    EXPECT_EQ(m_ui.m_messages[0].message, unsigned(kMsgRefreshSessionGrid));

    // While a batch runs the timer goes on, refreshing the list at every tick.
    batch.running = true;
    CFrameControllerProbe::batchCalcPending(core) = true;
    core.timerNotices().startSessionBatchCalc();
    core.onTimer(kTimerBatch);
    core.onTimer(kTimerBatch);
    EXPECT_EQ(m_ui.m_timers.count(kTimerBatch), 1u);
    batch.running = false;
    core.onTimer(kTimerBatch);
    EXPECT_EQ(m_ui.m_timers.count(kTimerBatch), 0u);
    // One refresh from the first batch and three from the second: two ticks while it ran and the
    // one that found it ended.
    EXPECT_EQ(m_ui.m_messages.size(), 4u);
}

TEST_F(FrameTimersTest, BatchTimerThatCannotStartSaysSo)
{
    CMainFrameCore core(&m_ui, m_program);
    // Makes the fake UI refuse this timer, so the start has to report the failure in a message
    // box.
    m_ui.m_failingTimers[kTimerBatch] = true;
    CFrameControllerProbe::batchCalcPending(core) = true;
    core.timerNotices().startSessionBatchCalc();
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(m_ui.m_boxes[0].text, CString(L"Error: SetTimer TIMER_SESS_BAT_CALC failed..."));
}

// Opening the wizard also starts a batch that is still pending. The wizard gets the session ids
// set before, and these serve one run only: afterwards the list is empty.
TEST_F(FrameTimersTest, ExportWizardStartsAPendingBatchThenEmptiesTheIds)
{
    FakeBatch batch;
    m_program.frame.batch = &batch;
    CMainFrameCore core(&m_ui, m_program);
    const std::vector<CString> ids = {L"3", L"7"};
    core.captureExport().setExportSessionIds(&ids);
    core.captureExport().setExportSessionIds(nullptr); // keeps them
    CFrameControllerProbe::batchCalcPending(core) = true;
    core.captureExport().openExportWizard();
    EXPECT_EQ(batch.starts, 1);
    ASSERT_EQ(m_ui.m_wizardRuns.size(), 1u);
    EXPECT_EQ(m_ui.m_wizardRuns[0], ids);
    EXPECT_TRUE(CFrameControllerProbe::exportSessionIds(core).empty());
}

// The first two messages reload the record list and the page once each and must not close the
// frame; only the quit request does that.
TEST_F(FrameTimersTest, FrameMessagesReachTheirViews)
{
    CMainFrameCore core(&m_ui, m_program);
    core.onFrameMessage(kMsgRefreshSessionGrid, 0, 0);
    core.onFrameMessage(kMsgRefreshViews, 0, 17);
    EXPECT_EQ(m_ui.m_nRecordListReloads, 1);
    EXPECT_EQ(m_ui.m_nPageReloads, 1);
    EXPECT_EQ(m_ui.m_nCloses, 0);
    core.onFrameMessage(kMsgQuitRequest, 0, 0);
    EXPECT_EQ(m_ui.m_nCloses, 1);
}
