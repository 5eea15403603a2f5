/*
 * Tests the work the main frame core does behind its window: answering broadcasts, watching the
 * login, exporting to Google Earth and capturing the screen. The fixture points the stores at a
 * fresh temporary folder, and most tests then build a core from a fake UI and a services struct.
 * Hooks such as the clock, the web client and the KML writer go into that struct before the core
 * is made. Where a test runs a worker on a real thread, it waits for a visible effect or stops the
 * core, then joins before it reads the results. g_bAppClosing is global and outlives a core, so
 * the fixture, and each test that builds a second core, sets it back to false.
 */
#include "MainFrameCore.h"

#include "LangString.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "ScreenCaptureFile.h"
#include "SessListDb.h"
#include "WriteFailure.h"
#include "hxlNotifyRegistry.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"
#include "support/CircuitSessionRow.h"
#include "support/DebugLogCapture.h"
#include "support/FakeFrameUi.h"
#include "support/FakeGuiServices.h"
#include "support/FakeWebService.h"
#include "support/FileSizeLimit.h"
#include "support/FolderNames.h"
#include "support/FrameControllerProbe.h"
#include "support/FrameStores.h"
#include "support/Poll.h"
#include "support/TestEnv.h"
#include "support/WriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Cores are locals of the test bodies, so they are destroyed before the m_ui whose address they
// were given.
class FrameWorkersTest : public testing::Test
{
protected:
    // The stores are rerooted before the test body can make a core. The flag is cleared here as
    // well as in TearDown, because a leftover true would make isNetworkAvailable answer false
    // without a probe.
    void SetUp() override
    {
        const std::string root = testenv::makeTempDir("workers");
        m_workspace = root + "/ws";
        testenv::rerootFrameStores(m_workspace, root + "/data");
        g_bAppClosing = false;
    }
    void TearDown() override { g_bAppClosing = false; }
    // Paths the fake services were asked to open, in order, as UTF-8 so that they compare with
    // m_workspace and std::filesystem names. Nothing is cleared by reading; a test that wants a
    // fresh list resets the services itself.
    std::vector<std::string> opened()
    {
        std::vector<std::string> paths;
        for (const CString& path : testenv::testGuiServices().opened())
            paths.push_back(plat::wideToUtf8(path.str()));
        return paths;
    }

    // Holds no trailing slash; the tests append "/name" to it.
    std::string m_workspace;
    // The test's own services, handed to every core it makes.
    ProgramServices_S m_program;
    testenv::FakeFrameUi m_ui;
};

// What the views receive of the frame's broadcasts.
class DeviceNoticeLog
{
public:
    // The registry is given this object's address, so the destructor must unsubscribe by the same
    // id, or a later broadcast would call into a dead object.
    DeviceNoticeLog() { m_id = getAppNotifyRegistry().subscribe(&DeviceNoticeLog::onNotify, this); }
    ~DeviceNoticeLog() { getAppNotifyRegistry().unsubscribe(m_id); }
    // Grows in step with senders: index i in both describes the same notice.
    std::vector<unsigned> codes;
    std::vector<int> senders;
    // This and selection hold a copy of the latest payload of their kind, since the sender's data
    // may be a local that is gone once the broadcast returns.
    DeviceStateInfo_S device;
    TreeSelection_S selection;

private:
    // The payload arrives untyped, so the code alone decides the cast. A code paired with another
    // struct here would read foreign memory.
    static int onNotify(int sender, unsigned code, void* data, void* user)
    {
        auto* self = static_cast<DeviceNoticeLog*>(user);
        self->codes.push_back(code);
        self->senders.push_back(sender);
        if (code == NOTIFY_DEVICE_STATE)
            self->device = *static_cast<DeviceStateInfo_S*>(data);
        if (code == NOTIFY_TREE_NODE_SELECTED)
            self->selection = *static_cast<TreeSelection_S*>(data);
        return 0;
    }
    int m_id = 0;
};

// Reads raw bytes without skipping whitespace. A file that cannot be opened gives an empty vector,
// so check the size before indexing.
std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Assembles a little-endian value, for example 36 00 00 00 in hex gives 54. The top byte is
// widened to unsigned first, because it would otherwise promote to int and a value of 0x80 or more
// would shift into the sign bit. The caller makes sure that at + 3 is inside the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Fills the rows from the top, unpadded, as red, green and blue. Each pixel depends on its
// position, so a swapped channel or flipped row shows: x = 4, y = 0 gives 160, 0, 204. Larger
// images wrap at 256, so x = 7 gives red 280 - 256 = 24.
CapturedImage_S testImage(int width, int height)
{
    CapturedImage_S image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            image.rgb.push_back(static_cast<uint8_t>(x * 40));
            image.rgb.push_back(static_cast<uint8_t>(y * 60));
            image.rgb.push_back(static_cast<uint8_t>(200 + x));
        }
    }
    return image;
}

// 2024-03-05 08:07:09 UTC.
const std::time_t kCaptureTime = 1709626029;
} // namespace

// One core takes all the cases in turn, so each must also replace what the one before left. An
// attached device of type -1 loses its model name but keeps its drive, type 0 is a real type that
// keeps its model, and a removal empties everything whatever the notice carries.
TEST_F(FrameWorkersTest, DeviceStateTakesAttachedValuesAndEmptiesOnRemoval)
{
    const struct
    {
        DeviceStateInfo_S info;
        int type;
        const wchar_t* model;
        const wchar_t* drive;
    } cases[] = {
        {{3, L"HB-7500RR", L"/media/u/LAP", 40, true, L""}, 3, L"HB-7500RR", L"/media/u/LAP"},
        {{-1, L"ghost", L"/media/u/X", 0, true, L""}, -1, L"", L"/media/u/X"},
        {{0, L"WN-K2700MZ", L"", 10, true, L""}, 0, L"WN-K2700MZ", L""},
        {{3, L"HB-7500RR", L"/media/u/LAP", 40, false, L""}, -1, L"", L""},
    };
    CMainFrameCore core(&m_ui, m_program);
    for (const auto& c : cases)
    {
        // A mutable copy, since the cases are const and the payload is passed as a plain pointer.
        // It stays alive until the posted work has run.
        DeviceStateInfo_S info = c.info;
        // From the device watcher's thread, as in the program.
        std::thread watcher([&info] { getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_STATE, &info); });
        watcher.join();
        // Joining the watcher is not enough: work it posted to the GUI must run before the fields
        // are read.
        testenv::letPostedGuiWorkRun();
        const CDeviceImportController::DeviceFields_S d = core.deviceImport().deviceFields();
        EXPECT_EQ(d.type, c.type) << plat::wideToUtf8(c.info.modelName.str());
        EXPECT_EQ(d.model, CString(c.model));
        EXPECT_EQ(d.drive, CString(c.drive));
        EXPECT_EQ(core.deviceImport().deviceType(), c.type);
    }
}

// The first request carries true and the second false. Both sessions are recalculated in order,
// and the second must not clear the pending batch that the first one set.
TEST_F(FrameWorkersTest, ReanalyseNoticeKeepsAPendingBatch)
{
    struct Core : CMainFrameCore
    {
        using CMainFrameCore::CMainFrameCore;
        // Records the id in place of the real recalculation, so the test sees just which sessions
        // the notice led to.
        void reCalculateAndRefresh(int sessId) override { ids.push_back(sessId); }
        std::vector<int> ids;
    } core(&m_ui, m_program);
    ReanalyseRequest_S first{5, true};
    ReanalyseRequest_S second{6, false};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_BEACONS_MOVED, &first);
    getAppNotifyRegistry().broadcast(-1, NOTIFY_BEACONS_MOVED, &second);
    EXPECT_EQ(core.ids, (std::vector<int>{5, 6}));
    EXPECT_TRUE(core.timerNotices().isBatchCalcPending());
    // The frame's own broadcasts are not its business.
    getAppNotifyRegistry().broadcast(core.notifyId(), NOTIFY_BEACONS_MOVED, &second);
    EXPECT_EQ(core.ids.size(), 2u);
}

// Checks the order as well as the calls: the headings are repaired before the track is assigned.
TEST_F(FrameWorkersTest, SessionSelectionRepairsHeadingsThenAssignsTheTrack)
{
    struct Core : CMainFrameCore
    {
        using CMainFrameCore::CMainFrameCore;
        void repairHeadings(int sessId) override { calls.push_back("repair " + std::to_string(sessId)); }
        void assignTrackToSession(SessList_S* s, LocalTrack_S* track, bool refresh) override
        {
            // The suffix appears only with both a track and the refresh flag, so "assign 9
            // refresh" proves that a non-null track was handed over too.
            calls.push_back("assign " + std::to_string(s->id) + (track && refresh ? " refresh" : ""));
        }
        std::vector<std::string> calls;
    } core(&m_ui, m_program);
    SessList_S session;
    session.id = 9;
    SessionSelection_S none;
    // A selection without a session must lead to no call; the expected list below holds the calls
    // of the second broadcast alone.
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_SELECTED, &none);
    SessionSelection_S some{0, &session};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_SELECTED, &some);
    EXPECT_EQ(core.calls, (std::vector<std::string>{"repair 9", "assign 9 refresh"}));
}

// The first notice goes out under the core's own id, which its handler skips, and the second under
// -1, as if from outside. That is why the views hear both while the core's device type stays -1.
TEST_F(FrameWorkersTest, DeviceConfiguredSendsTheDeviceThenItsNode)
{
    CMainFrameCore core(&m_ui, m_program);
    DeviceNoticeLog log;
    core.deviceImport().notifyDeviceConfigured(4, 37, L"/media/u/LAP", L"HB-7500RR");
    // The order matters to the views: the device state comes before the selection of its node. The
    // size is asserted so that the sender comparison below speaks of these two notices.
    ASSERT_EQ(log.codes, (std::vector<unsigned>{308, 305}));
    EXPECT_EQ(log.senders, (std::vector<int>{core.notifyId(), -1}));
    EXPECT_EQ(log.device.devModel, 4);
    EXPECT_EQ(log.device.modelName, CString(L"HB-7500RR")) << "the tree labels the device's node by it";
    EXPECT_EQ(log.device.drivePath, CString(L"/media/u/LAP"));
    EXPECT_EQ(log.device.usedPercent, 37);
    EXPECT_TRUE(log.device.attached);
    EXPECT_EQ(log.selection.kind, 1);
    EXPECT_EQ(log.selection.listKind, 0);
    EXPECT_FALSE(log.selection.marked);
    EXPECT_EQ(log.selection.markName, CString());
    EXPECT_EQ(log.selection.usedPercent, 37);
    EXPECT_EQ(log.selection.trackFilter, 0);
    // The frame did not hear its own 308.
    EXPECT_EQ(core.deviceImport().deviceType(), -1);
}

TEST_F(FrameWorkersTest, NetworkQuestionProbesOnlyWithAClientAndNotWhileClosing)
{
    testenv::FakeWebService web;
    {
        CMainFrameCore core(&m_ui, m_program);
        CFrameControllerProbe::networkAvailable(core) = true;
        EXPECT_TRUE(core.webAccount().isNetworkAvailable()); // no client: the last probe's answer
    }
    // Cleared again between the two cores, because with the flag set the second would refuse to
    // probe and the checks below would say nothing about the client.
    g_bAppClosing = false;
    m_program.frame.webService = &web;
    CMainFrameCore core(&m_ui, m_program);
    web.m_bNetwork = false;
    // Set opposite to what the client will report, so that the false read back from
    // networkAvailable shows the probe stored its answer.
    CFrameControllerProbe::networkAvailable(core) = true;
    EXPECT_FALSE(core.webAccount().isNetworkAvailable());
    EXPECT_FALSE(core.webAccount().networkAvailable());
    web.m_bNetwork = true;
    EXPECT_TRUE(core.webAccount().isNetworkAvailable());
    // The last probe said true, so the false below comes from the closing flag and not from a
    // remembered answer. The unchanged counter shows that the client was not asked.
    g_bAppClosing = true;
    const int probes = web.m_nNetworkChecks;
    EXPECT_FALSE(core.webAccount().isNetworkAvailable());
    EXPECT_EQ(web.m_nNetworkChecks, probes);
}

// There are three outcomes: a territory code, "Other" for a locale that yields none, and an empty
// location for C, POSIX or no locale at all. The null entry keeps the function callable with an
// unset locale.
TEST_F(FrameWorkersTest, NewsLocationComesFromTheLocalesTerritory)
{
    const struct
    {
        const char* locale;
        const wchar_t* location;
    } cases[] = {{"de_DE.UTF-8", L"DE"},
                 {"ja_JP.UTF-8", L"JP"},
                 {"zh_TW.UTF-8", L"TW"},
                 {"de_AT", L"Other"},
                 {"en_US.UTF-8@euro", L"Other"},
                 {"C", L""},
                 {"POSIX", L""},
                 {nullptr, L""}};
    for (const auto& c : cases)
        EXPECT_EQ(newsLocationOfLocale(c.locale), CString(c.location)) << (c.locale ? c.locale : "null");
}

// The result does not depend on which thread gets ahead. If stopWorkers comes first, the sleep
// refuses to begin; if the sleep comes first, it is cut short. Both return false.
TEST_F(FrameWorkersTest, ClosingWakesAWorkersSleep)
{
    CMainFrameCore core(&m_ui, m_program);
    // A sleep far longer than any test's limit: only the close can end it in time.
    std::atomic<int> slept{-1};
    // The start value -1 differs from both stored results, so a worker that never got an answer
    // would not pass for a woken one.
    std::thread worker([&] { slept = core.sleepUnlessClosing(3600 * 1000) ? 1 : 0; });
    core.stopWorkers();
    worker.join();
    EXPECT_EQ(slept, 0) << "the sleep did not see the close";
    // Once closing, a sleep does not begin.
    EXPECT_FALSE(core.sleepUnlessClosing(3600 * 1000));
}

// An expired token moves the login state from 1 to 0 and clears the token but keeps the user's id.
// The user is told once, by a single message box.
TEST_F(FrameWorkersTest, LoginLoopLogsOutAnExpiredTokenOnceAndEndsAtClose)
{
    testenv::FakeWebService web;
    web.m_nLoginState = 1;
    web.m_bTokenValid = false;
    WebUser_S user;
    user.uid = 7;
    user.token = L"secret-token";
    web.setUser(user);
    m_program.frame.webService = &web;
    testenv::DebugLogCapture log;
    CMainFrameCore core(&m_ui, m_program);
    log.clear(); // the stores' opening lines
    std::thread loop([&core] { core.webAccount().checkUserLoginStatus(); });
    // The box serves as the signal that the logout has been reported. Stopping the core earlier
    // could end the loop before it had checked the token.
    ASSERT_TRUE(testenv::pollUntil([&] { return m_ui.boxCount() == 1; }, std::chrono::seconds(5)));
    // The loop now sleeps; closing wakes it (FrameWorkersTest.ClosingWakesAWorkersSleep).
    core.stopWorkers();
    loop.join();

    // From here on the loop is joined, so the fakes' plain fields can be read without a lock.
    EXPECT_EQ(web.m_nLoginState, 0);
    EXPECT_EQ(web.user().token, CString());
    EXPECT_EQ(web.user().uid, 7);
    EXPECT_EQ(m_ui.userLabels(), 1);
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    CString notice;
    // The expected text comes from the same string table as the program's. The check that it is
    // not empty keeps two failed lookups from comparing equal.
    loadLangString(1013, notice);
    EXPECT_FALSE(notice.IsEmpty());
    EXPECT_EQ(m_ui.m_boxes[0].text, notice);
    EXPECT_EQ(m_ui.m_boxes[0].caption, CString(L"Lapmira"));
    EXPECT_EQ(log.text(), L"\n[checkUserLoginStatus] Check token ... [expired]\n"
                          L"[checkUserLoginStatus] Logout ... [done]\n");
    // The token must stay out of the log even when its check fails.
    EXPECT_EQ(log.text().find(L"secret-token"), std::wstring::npos);
}

// Runs the loop twice on the same rows and client. Online, the user's own three sessions are
// synced and the login stays; offline, the user is logged out with a different notice from that of
// an expired token.
TEST_F(FrameWorkersTest, LoginLoopOfflineLogsOutAndOnlineSyncsTheUsersSessions)
{
    CSessListDb* db = CSessListDb::getInstance();
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i)
    {
        SessList_S row = testenv::circuitSessionRow(L"Track");
        row.uid = 7;
        ids.push_back(db->insertSession(row));
    }
    SessList_S other = testenv::circuitSessionRow(L"Track");
    // A row of another user, which the sync for user 7 has to leave out: four rows are stored and
    // three syncs are awaited.
    other.uid = 8;
    db->insertSession(other);

    testenv::FakeWebService web;
    web.m_nLoginState = 1;
    WebUser_S user;
    user.uid = 7;
    user.token = L"t";
    web.setUser(user);
    // One of the three synced sessions is reported as changed, which accounts for the single grid
    // refresh message expected below.
    web.m_nChangedSessionId = ids[1];
    m_program.frame.webService = &web;
    {
        CMainFrameCore core(&m_ui, m_program);
        std::thread loop([&core] { core.webAccount().checkUserLoginStatus(); });
        ASSERT_TRUE(testenv::pollUntil([&] { return web.m_nSyncs == 3; }, std::chrono::seconds(5)));
        core.stopWorkers();
        loop.join();
        std::lock_guard<std::mutex> lock(m_ui.m_mutex);
        ASSERT_EQ(m_ui.m_messages.size(), 1u);
        EXPECT_EQ(m_ui.m_messages[0].message, unsigned(kMsgRefreshSessionGrid));
        EXPECT_TRUE(m_ui.m_boxes.empty());
        EXPECT_EQ(web.m_nLoginState, 1);
    }

    g_bAppClosing = false;
    web.m_bNetwork = false;
    // A separate UI for the second run, so that its box count starts at zero and m_boxes[0] is
    // surely the offline notice.
    testenv::FakeFrameUi ui;
    testenv::DebugLogCapture log;
    CMainFrameCore core(&ui, m_program);
    log.clear();
    std::thread loop([&core] { core.webAccount().checkUserLoginStatus(); });
    ASSERT_TRUE(testenv::pollUntil([&] { return ui.boxCount() == 1; }, std::chrono::seconds(5)));
    core.stopWorkers();
    loop.join();
    CString offline;
    loadLangString(1039, offline);
    EXPECT_EQ(ui.m_boxes[0].text, offline);
    EXPECT_EQ(web.m_nLoginState, 0);
    EXPECT_EQ(web.user().token, CString());
    EXPECT_FALSE(core.webAccount().networkAvailable());
    EXPECT_EQ(log.text(), L"\n[checkUserLoginStatus] No network\n");
}

// Called on the test's own thread: if the loop did not return without a client, the test would
// hang here.
TEST_F(FrameWorkersTest, LoginLoopWithoutWebClientEndsAtOnce)
{
    CMainFrameCore core(&m_ui, m_program);
    core.webAccount().checkUserLoginStatus();
    EXPECT_TRUE(m_ui.m_boxes.empty());
}

// The export has a progress field of its own. The batch's field is preset to 55 and must still
// read 55 after both runs, or an export could disturb the display of a running batch.
TEST_F(FrameWorkersTest, GoogleEarthWorkerReportsIntoItsOwnField)
{
    std::atomic<int> writtenId{0};
    // Stands in for the real writer. It runs on the worker's thread, hence the atomic id, and it
    // reports through the progress pointer it is handed, which the test later reads back as
    // kmlProgress.
    m_program.frame.writeSessionKml = [&writtenId](int id, std::atomic<int>* progress) {
        writtenId = id;
        progress->store(100);
        return CString(L"/tmp/x/t.kml");
    };
    CSessListDb* db = CSessListDb::getInstance();
    SessList_S row = testenv::circuitSessionRow(L"Track");
    const int id = db->insertSession(row);
    CMainFrameCore core(&m_ui, m_program);
    CFrameControllerProbe::jobProgress(core) = 55; // a batch's; untouched

    // With no current session the writer is not called: the path is empty, the progress is -1 and
    // writtenId stays 0.
    db->setCurSession(0);
    CFrameControllerProbe::kmlProgress(core) = 100; // from an earlier run: reset before the worker starts
    core.captureExport().startViewInGoogleEarth();
    EXPECT_EQ(core.captureExport().finishViewInGoogleEarth(), CString());
    EXPECT_EQ(core.captureExport().kmlProgress(), -1);
    EXPECT_EQ(writtenId, 0);

    db->setCurSession(id);
    core.captureExport().startViewInGoogleEarth();
    // finishViewInGoogleEarth hands over the worker's path, so the progress and the id are read
    // after it and not before.
    EXPECT_EQ(core.captureExport().finishViewInGoogleEarth(), CString(L"/tmp/x/t.kml"));
    EXPECT_EQ(core.captureExport().kmlProgress(), 100);
    EXPECT_EQ(writtenId, id);
    EXPECT_EQ(CFrameControllerProbe::jobProgress(core), 55);
    // The session database is a singleton, so the selection is undone rather than left to whatever
    // uses it next.
    db->setCurSession(0);
}

TEST_F(FrameWorkersTest, GoogleEarthWorkerWritesARealKmlFile)
{
    CSessListDb* db = CSessListDb::getInstance();
    SessList_S row = testenv::circuitSessionRow(L"Track");
    const int id = db->insertSession(row);
    db->setCurSession(id);
    CMainFrameCore core(&m_ui, m_program);
    core.captureExport().startViewInGoogleEarth();
    const CString path = core.captureExport().finishViewInGoogleEarth();
    // A session without points writes nothing, which the field says.
    if (path.IsEmpty())
    {
        EXPECT_EQ(core.captureExport().kmlProgress(), -1);
    }
    else
    {
        EXPECT_EQ(core.captureExport().kmlProgress(), 100);
        EXPECT_TRUE(std::filesystem::is_regular_file(plat::wideToUtf8(path.str())));
    }
    db->setCurSession(0);
}

// The name strings the date and time parts together without leading zeros: 2024, 3, 5, 8, 7, 9
// become 202435879, and time 0 gives 1970, 1, 1, 0, 0, 0. A folder with a trailing slash does not
// get a second one.
TEST_F(FrameWorkersTest, CaptureNamesTheFileAfterTheUtcDigitsAndNeverOverwrites)
{
    EXPECT_EQ(captureFileName(L"/ws", kCaptureTime), CString(L"/ws/202435879.bmp"));
    EXPECT_EQ(captureFileName(L"/ws/", 0), CString(L"/ws/197011000.bmp"));
    // Unpadded digits collide: 2024-01-11 and 2024-11-01 at the same time of day.
    EXPECT_EQ(captureFileName(L"/ws", 1704931200), captureFileName(L"/ws", 1730419200));

    m_program.frame.clock = [] { return kCaptureTime; };
    m_ui.m_capture = testImage(5, 3);
    CMainFrameCore core(&m_ui, m_program);
    // The clock stands still, so both captures ask for the same name, and the second must move on
    // to the suffix _2 instead of replacing the first.
    core.captureExport().screenCapture(false);
    core.captureExport().screenCapture(false);
    const std::string first = m_workspace + "/202435879.bmp";
    const std::string second = m_workspace + "/202435879_2.bmp";
    EXPECT_EQ(opened(), (std::vector<std::string>{first, second}));
    const std::vector<uint8_t> a = readBytes(first);
    EXPECT_EQ(a, readBytes(second));
    // Guards the fixed offsets read below: a bitmap starts with a 14-byte file header and a
    // 40-byte info header, 54 bytes in all. The file size is at 2, the start of the pixels at 10,
    // the width at 18, the height at 22 and the bits per pixel at 28.
    ASSERT_GE(a.size(), 54u);
    EXPECT_EQ(a[0], 'B');
    EXPECT_EQ(a[1], 'M');
    EXPECT_EQ(le32(a, 2), a.size());
    EXPECT_EQ(le32(a, 10), 54u);
    EXPECT_EQ(le32(a, 18), 5u);
    EXPECT_EQ(le32(a, 22), 3u);
    EXPECT_EQ(a[28], 24);
    // Rows of 5 pixels take 15 bytes padded to 16, from the bottom; pixels are blue, green, red.
    EXPECT_EQ(a.size(), 54u + 16 * 3);
    // The top row is stored last, after two rows of 16 bytes, and its fifth pixel starts 12 bytes
    // in: 54 + 32 + 12 = 98. The image gives that pixel red 160, green 0 and blue 204, so the file
    // must hold 204, 0, 160.
    const size_t topRowLastPixel = 54 + 2 * 16 + 4 * 3;
    EXPECT_EQ(a[topRowLastPixel], 204);
    EXPECT_EQ(a[topRowLastPixel + 1], 0);
    EXPECT_EQ(a[topRowLastPixel + 2], 160);
}

TEST_F(FrameWorkersTest, InverseCaptureComplementsEveryColourByte)
{
    m_program.frame.clock = [] { return kCaptureTime; };
    m_ui.m_capture = testImage(5, 3);
    CMainFrameCore core(&m_ui, m_program);
    core.captureExport().screenCapture(false);
    core.captureExport().screenCapture(true);
    const std::vector<uint8_t> plain = readBytes(m_workspace + "/202435879.bmp");
    const std::vector<uint8_t> inverse = readBytes(m_workspace + "/202435879_2.bmp");
    // Equal sizes are required first, because std::equal is given no end for the second range.
    ASSERT_EQ(plain.size(), inverse.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 54, inverse.begin()));
    for (size_t row = 0; row < 3; ++row)
    {
        for (size_t i = 0; i < 16; ++i)
        {
            const size_t at = 54 + row * 16 + i;
            // The sixteenth byte of each row is padding, not colour, and stays 0; inverting it as
            // well would give 255.
            const uint8_t expected = i < 15 ? static_cast<uint8_t>(255 - plain[at]) : 0;
            EXPECT_EQ(inverse[at], expected) << at;
        }
    }
    EXPECT_FALSE(invertBmpFile(L"/no/such.bmp"));
}

// A capture that cannot be written (its folder gone; cut short by a file-size limit, as a full disk
// cuts it) says the file and the system's cause, leaves nothing, and still asks to open the file.
TEST_F(FrameWorkersTest, FailedCaptureSaysWhyAndStillAsksToOpen)
{
    m_program.frame.clock = [] { return kCaptureTime; };
    m_ui.m_capture = testImage(20, 20);
    const struct
    {
        const char* what;
        std::string workspace;
        int cause;
    } stops[] = {{"folder gone", "/no/such/folder", ENOENT}, {"cut short", m_workspace, EFBIG}};
    CMainFrameCore core(&m_ui, m_program);
    for (const auto& s : stops)
    {
        SCOPED_TRACE(s.what);
        // Both fakes collect across captures, so they are emptied for each stop; otherwise the
        // second round would see the first one's box and path.
        m_ui.m_boxes.clear();
        testenv::testGuiServices().reset();
        // The core was built before this, so the capture has to take the workspace in force when
        // it runs.
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(s.workspace)));
        const std::string file = s.workspace + "/202435879.bmp";
        {
            // Applies to the second stop alone and is lifted when this block ends, before the
            // checks. The 20 by 20 image needs 54 + 20 * 60 = 1254 bytes, far more than the limit
            // of 64.
            std::optional<testenv::FileSizeLimit> limit;
            if (s.cause == EFBIG)
                limit.emplace(64);
            core.captureExport().screenCapture(false);
        }
        CString expected;
        // Takes the format from the language table and puts in the file, then the reason, so the
        // check holds whatever the table's wording is.
        expected.Format(plat::runtimeFormat(langString(2495).GetString()), plat::utf8ToWide(file).c_str(),
                        writeFailureReason(s.cause).GetString());
        ASSERT_EQ(m_ui.m_boxes.size(), 1u);
        EXPECT_EQ(plat::wideToUtf8(m_ui.m_boxes[0].text.str()), plat::wideToUtf8(expected.str()));
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(opened(), std::vector<std::string>{file});
    }
}

// The inverted capture takes the plain one's place only whole. Its replacement cannot be
// recorded (the folder of the records of replacements takes no file), which the plain capture,
// made new, does not need: the user hears the file and the cause, the plain capture stays byte
// for byte, nothing is left beside it, and it is still offered to open.
TEST_F(FrameWorkersTest, AnInvertedCaptureThatCannotBeWrittenSaysWhyAndKeepsThePlainOneWhole)
{
    m_program.frame.clock = [] { return kCaptureTime; };
    m_ui.m_capture = testImage(20, 20);
    CMainFrameCore core(&m_ui, m_program);
    const std::string records = plat::replaceRecordFolder();
    // The folder must exist before it can be locked, as nothing has been replaced in this test
    // yet.
    std::filesystem::create_directories(records);
    if (!testenv::lockFolder(records, true))
        GTEST_SKIP() << "no way to make a folder read-only here";
    core.captureExport().screenCapture(true);
    // Unlocked before the first assertion that can leave the test, so that the folder is not left
    // read-only.
    testenv::lockFolder(records, false);
    const std::string file = m_workspace + "/202435879.bmp";
    ASSERT_EQ(m_ui.m_boxes.size(), 1u);
    EXPECT_EQ(plat::wideToUtf8(m_ui.m_boxes[0].text.str()),
              plat::wideToUtf8(fileWriteFailureText(CString(plat::utf8ToWide(file)), EACCES).str()));
    EXPECT_EQ(opened(), std::vector<std::string>{file});
    EXPECT_TRUE(std::filesystem::is_empty(records));

    // A second, plain capture of the same image lands in the _2 file and serves as the reference:
    // equal bytes prove that the first file is neither inverted nor cut.
    core.captureExport().screenCapture(false);
    EXPECT_EQ(readBytes(file), readBytes(m_workspace + "/202435879_2.bmp")) << "the plain capture, whole";
    // The full listing would also reveal a temporary file left beside the capture.
    EXPECT_EQ(testenv::namesIn(m_workspace),
              (std::vector<std::string>{"202435879.bmp", "202435879_2.bmp", "sessions"}));
}

// An image is ready to be captured, so the absence of an opened file comes from the close and not
// from a failed capture. A failure would also have shown a box.
TEST_F(FrameWorkersTest, CaptureWorkerStartedAtCloseEndsWithoutCapturing)
{
    m_ui.m_capture = testImage(2, 2);
    {
        CMainFrameCore core(&m_ui, m_program);
        core.captureExport().startScreenCapture(false);
        core.stopWorkers(); // wakes its 500 ms wait
    }
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(m_ui.m_boxes.empty());
}
