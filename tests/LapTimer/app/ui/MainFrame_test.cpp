/*
 * Builds the main frame inside the test process and checks how commands, registry notices, key
 * events and messages posted from other threads end up in its pages, menus, timers and dialogs.
 * The usual path is that the fixture swaps the panels for counting placeholders, createFrame
 * builds the window from them, one event goes in, and the counters or page indices are read back.
 * The panel overrides outlive a single frame, so they are set before createFrame and withdrawn in
 * TearDown. Effects of a worker thread are awaited by pumping events on the test's own thread,
 * which is the GUI thread. A test that closes the frame itself clears m_pFrame afterwards, because
 * the window is gone by then.
 */
#include "MainFrame.h"

#include "FrameCommandTable.h"
#include "LangString.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "SportProjMgr.h"
#include "SportUser.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"
#include "support/DebugLogCapture.h"
#include "support/TestEnv.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/simplebook.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using testenv::pumpFor;
using testenv::pumpUntil;

namespace
{
class MainFrameTest : public testenv::FrameFixture
{
protected:
    // The routing is checked on named placeholders in every slot; the browser's own panels have
    // tests of their own.
    void SetUp() override
    {
        // The overrides have to be in place before a test body calls createFrame, as the panels
        // are made while the frame is built. A test may still replace one of them before that
        // call.
        FrameFixture::SetUp();
        for (int slot : kStandIns)
            overrideLapPanel(slot, createPlaceholderPanel);
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        for (int slot : kStandIns)
            overrideLapPanel(slot, nullptr);
    }

    // Two slots beside the book (status and tree) and its five pages. SetUp and TearDown both walk
    // this list, so a slot added here is also withdrawn again.
    static constexpr int kStandIns[] = {kSlotStatusPanel, kSlotTreePanel, kPageRecordList, kPageDevice,
                                        kPageCharts,      kPageAnalysis,  kPageBeacon};

    // The tree panel sits outside the right-hand book and has its own accessor; any other slot is
    // taken as a page index. The cast gives null for a panel of another class, and the tests use
    // the result without a check, so ask only for slots that hold a placeholder.
    CPlaceholderPanel* placeholder(int slot)
    {
        wxWindow* w =
            slot == kSlotTreePanel ? m_pFrame->lapMainPage().treePanel() : m_pFrame->lapMainPage().page(slot);
        return dynamic_cast<CPlaceholderPanel*>(w);
    }

    // Passes the address of the caller's record, usually a local of the test, through the same
    // registry the program uses.
    void broadcast(unsigned code, void* data) { getAppNotifyRegistry().broadcast(-1, code, data); }

    // Runs the handler before it returns, without the event queue. The result is true only if a
    // handler took the event and did not skip it, which is how a command without a frame handler
    // is told apart.
    bool sendCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_pFrame);
        return m_pFrame->ProcessWindowEvent(event);
    }
};

// Notes the thread that prepared the page, so a test sees where a notice was applied.
class CThreadRecordingPanel : public CPlaceholderPanel
{
public:
    using CPlaceholderPanel::CPlaceholderPanel;
    void preparePage() override
    {
        // Noted before the base class counts the call, so a counted preparation has its thread
        // recorded too.
        m_preparedOn = std::this_thread::get_id();
        CPlaceholderPanel::preparePage();
    }
    // Until the first preparation this is the default id, which equals no running thread, so a
    // page that was never prepared cannot pass for one prepared on the GUI thread.
    std::thread::id m_preparedOn;
};

// Has the signature overrideLapPanel expects. The parent window owns the new panel and deletes it
// with its other children.
wxWindow* createThreadRecordingPanel(wxWindow* parent, CMainFrame&, const LapPanelFactory_S& entry)
{
    return new CThreadRecordingPanel(parent, entry);
}

// Looked up by handler name, not by command id. A handler renamed in the table but not here would
// no longer be skipped in EveryTableCommandReachesItsHandler and would run for real there.
const std::set<std::wstring> kTrackCommandHandlers = {
    L"OnBeaconImport",          L"OnBeaconExport",         L"OnBeaconExportToDevice", L"OnPmjUserTracks",
    L"OnDeleteAllBeacons",      L"OnSetRefCoordinate",     L"OnManageUserTracks",     L"OnSetInnerOuterLanes",
    L"OnDeleteInnerOuterLanes", L"OnRecoverOfficialBeacon"};

const int kRemovedFromMenus[] = {kCmdDownloadAgps, kCmdClearDeviceData, kCmdReset2700mZ, kCmdCheckUpdate,
                                 kCmdGoWebSite};
} // namespace

TEST_F(MainFrameTest, TitleNamesTheWorkspace)
{
    ASSERT_TRUE(createFrame());
    EXPECT_EQ(m_pFrame->GetTitle(), wxString("Kelvra - Lapmira Version 3.99.830 (") + m_workspace + ")");
}

TEST_F(MainFrameTest, TopRowStaysFortyPixelsAndThePageFillsTheView)
{
    ASSERT_TRUE(createFrame());
    CLapMainPage& page = m_pFrame->lapMainPage();
    // The sizes shrink, grow and shrink again, so that each step is a real resize in one direction
    // or the other.
    for (const wxSize size : {wxSize(1280, 800), wxSize(900, 600), wxSize(1500, 950), wxSize(700, 500)})
    {
        m_pFrame->SetSize(size);
        pumpUntil([&] { return m_pFrame->GetSize() == size; }, std::chrono::seconds(2));
        // The frame can report its new size before its children are laid out; this lets the
        // remaining layout events run before the sizes are read.
        pumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(m_pFrame->topRow()->GetSize().GetHeight(), 40) << size.x << "x" << size.y;
        EXPECT_EQ(page.splitter()->GetSize(), m_pFrame->view()->GetClientSize()) << size.x << "x" << size.y;
        // The tree side keeps its 260 pixels at each width, so the right-hand book takes up the
        // whole difference.
        EXPECT_EQ(page.splitter()->GetSashPosition(), 260) << size.x << "x" << size.y;
    }
}

TEST_F(MainFrameTest, PanelsComeFromTheTableWithTheirNames)
{
    ASSERT_TRUE(createFrame());
    CLapMainPage& page = m_pFrame->lapMainPage();
    ASSERT_EQ(page.rightBook()->GetPageCount(), static_cast<size_t>(kPageCount));
    // Listed in page index order. The loop runs to kPageCount, so a new page needs its name here
    // as well.
    const char* names[] = {"Record Table", "User Setting", "CurveGraph", "Analysis", "Beacon"};
    for (int i = 0; i < kPageCount; ++i)
    {
        EXPECT_EQ(page.page(i)->GetName(), names[i]);
        EXPECT_EQ(page.rightBook()->GetPage(i), page.page(i));
    }
    EXPECT_EQ(page.treePanel()->GetName(), "ControlWindow");
    EXPECT_NE(wxWindow::FindWindowByName("LapMainControlWindow", m_pFrame), nullptr);
    EXPECT_EQ(page.shownPage(), 0);
    EXPECT_EQ(page.page(kPageAnalysis)->GetBackgroundColour(), wxColour(28, 28, 28));
}

TEST_F(MainFrameTest, PageNoticesSwitchTheRightHandPages)
{
    ASSERT_TRUE(createFrame());
    CLapMainPage& page = m_pFrame->lapMainPage();
    // Page 0 is shown at the start, so kind 1 comes first; with 0 first, that step would pass
    // without any switch.
    for (int kind : {1, 0})
    {
        TreeSelection_S selection;
        selection.kind = kind;
        broadcast(NOTIFY_TREE_NODE_SELECTED, &selection);
        EXPECT_EQ(page.shownPage(), kind);
        EXPECT_EQ(m_pFrame->timerNotices().curPage(), kind);
    }
    for (int k = 0; k < kPageCount; ++k)
    {
        PageChoice_S choice{k};
        broadcast(NOTIFY_SHOW_PAGE, &choice);
        EXPECT_EQ(page.shownPage(), k);
        EXPECT_EQ(m_pFrame->timerNotices().curPage(), k);
    }
    // The charts, analysis and beacon pages were prepared once each, the record list saved its
    // layout before each of them.
    EXPECT_EQ(placeholder(kPageRecordList)->m_nSaveLayoutCalls, 3);
    // The loop above also showed the record list and the device page. Neither adds to the three
    // layout saves, and the device page is not prepared at all.
    for (int k : {kPageCharts, kPageAnalysis, kPageBeacon})
        EXPECT_EQ(placeholder(k)->m_nPrepareCalls, 1) << k;
    EXPECT_EQ(placeholder(kPageDevice)->m_nPrepareCalls, 0);

    // 306's record: the page, the comparison and the lap.
    int32_t map[3] = {kPageCharts, 0, 0};
    // The loop ended with the beacon page both shown and current. This notice moves only the shown
    // page, so the two indices differ from here on.
    broadcast(NOTIFY_GOTO_MAP, map);
    EXPECT_EQ(page.shownPage(), kPageCharts);
    EXPECT_EQ(m_pFrame->timerNotices().curPage(), kPageBeacon) << "306 keeps the current page";
}

TEST_F(MainFrameTest, APageNoticeFromAWorkerIsAppliedOnTheGuiThread)
{
    // Replaces the placeholder that SetUp put in this slot. TearDown withdraws it like the others,
    // since the slot is in kStandIns.
    overrideLapPanel(kPageAnalysis, createThreadRecordingPanel);
    ASSERT_TRUE(createFrame());
    auto* analysis = dynamic_cast<CThreadRecordingPanel*>(m_pFrame->lapMainPage().page(kPageAnalysis));
    ASSERT_TRUE(analysis);
    std::thread::id workerId;
    std::thread worker([this, &workerId] {
        workerId = std::this_thread::get_id();
        PageChoice_S choice{kPageAnalysis};
        broadcast(NOTIFY_SHOW_PAGE, &choice);
    });
    // The worker and the choice on its stack are gone before any event is pumped, so the page can
    // only change if the frame took over the record's content before broadcast returned.
    worker.join();
    EXPECT_TRUE(pumpUntil([this] { return m_pFrame->lapMainPage().shownPage() == kPageAnalysis; }));
    EXPECT_EQ(m_pFrame->timerNotices().curPage(), kPageAnalysis);
    EXPECT_EQ(analysis->m_nPrepareCalls, 1);
    EXPECT_EQ(analysis->m_preparedOn, std::this_thread::get_id()) << "applied on the GUI thread";
    EXPECT_NE(analysis->m_preparedOn, workerId);
}

TEST_F(MainFrameTest, RotationRepaintsOnlyTheCurrentPagesTrace)
{
    ASSERT_TRUE(createFrame());
    PageChoice_S beacon{kPageBeacon};
    broadcast(NOTIFY_SHOW_PAGE, &beacon);
    // The heading goes to all three owners of a trace, but only the page in view repaints: with
    // the beacon page current and fromUser false, the beacon counts 1 and the charts and the tree
    // 0.
    TrackRotation_S rotation{135, false};
    broadcast(NOTIFY_TRACK_ROTATION_CHANGED, &rotation);
    EXPECT_EQ(placeholder(kPageBeacon)->m_nRepaints, 1);
    EXPECT_EQ(placeholder(kPageCharts)->m_nRepaints, 0);
    EXPECT_EQ(placeholder(kSlotTreePanel)->m_nRepaints, 0);
    for (int owner : {int(kSlotTreePanel), int(kPageCharts), int(kPageBeacon)})
    {
        EXPECT_EQ(placeholder(owner)->m_nRotationCalls, 1) << owner;
        EXPECT_EQ(placeholder(owner)->m_nHeading, 135) << owner;
    }

    // The record list has no trace of its own, so the second notice leaves the page counters at 1
    // and 0. Only the tree goes from 0 to 1, because fromUser is now set.
    PageChoice_S records{kPageRecordList};
    broadcast(NOTIFY_SHOW_PAGE, &records);
    rotation.fromUser = true;
    broadcast(NOTIFY_TRACK_ROTATION_CHANGED, &rotation);
    EXPECT_EQ(placeholder(kPageBeacon)->m_nRepaints, 1);
    EXPECT_EQ(placeholder(kPageCharts)->m_nRepaints, 0);
    EXPECT_EQ(placeholder(kSlotTreePanel)->m_nRepaints, 1)
        << "the tree's map repaints when the user turned it";
}

TEST_F(MainFrameTest, TracePositionOnTheRecordListDoesNothing)
{
    ASSERT_TRUE(createFrame());
    TracePosition_S at{47.5, 8.25};
    broadcast(NOTIFY_MAP_POINTER_MOVED, &at);
    for (int owner : {kPageCharts, kPageBeacon})
        EXPECT_EQ(placeholder(owner)->m_nCenterCalls, 0);
    EXPECT_EQ(m_pFrame->lapMainPage().shownPage(), kPageRecordList);

    // The same position now has a page to act on: the charts centre once on latitude 47.5, while
    // the beacon page, which is not in view, stays at 0.
    PageChoice_S charts{kPageCharts};
    broadcast(NOTIFY_SHOW_PAGE, &charts);
    broadcast(NOTIFY_MAP_POINTER_MOVED, &at);
    EXPECT_EQ(placeholder(kPageCharts)->m_nCenterCalls, 1);
    EXPECT_EQ(placeholder(kPageCharts)->m_dCenterLat, 47.5);
    EXPECT_EQ(placeholder(kPageBeacon)->m_nCenterCalls, 0);
}

// Sends each command that can run unattended and expects it to be handled without a log line. The
// skipped handlers would open dialogs, start captures or ask a service, and no script is waiting
// here to answer them; the tests named beside them cover those.
TEST_F(MainFrameTest, EveryTableCommandReachesItsHandler)
{
    ASSERT_TRUE(createFrame());
    size_t count = 0;
    const FrameCommand_S* commands = frameCommandTable(count);
    std::set<int> ids;
    for (size_t i = 0; i < count; ++i)
    {
        const FrameCommand_S& c = commands[i];
        // Checked before any skip, so the total of 49 below counts the skipped commands too.
        EXPECT_TRUE(ids.insert(c.id).second) << "id twice in the table: " << c.id;
        if (c.id == kCmdAppExit)
            continue; // closes the frame: below
        // A table entry may have no handler name, and a std::wstring must not be built from a null
        // pointer.
        const std::wstring handlerName = c.handlerName ? c.handlerName : L"";
        if (handlerName == L"OnScreenCapture" || handlerName == L"OnScreenCaptureInverse")
            continue; // start a capture: FrameTimers_test
        if (handlerName == L"OnReadDeviceData" || handlerName == L"OnClearDeviceData" ||
            handlerName == L"OnReset2700mZ")
            continue; // bring up their dialogs: DeviceCommands_test
        if (handlerName == L"OnImportSessions")
            continue; // brings up the file dialog: ExchangeDrop_test
        if (handlerName == L"OnConfigGps")
            continue; // reads the logger and brings up its settings: ConfigGpsCommand_test
        if (handlerName == L"OnExportTracks")
            continue; // brings up its save dialog: ExportTracksUi_test
        if (handlerName == L"OnTrackMap" || handlerName == L"OnExportTracksHtml")
            continue; // the map window or the save dialog: MapFrameCommands_test
        if (handlerName == L"OnAddPhotosFromFolder" || handlerName == L"OnExportKmz" ||
            handlerName == L"OnViewProjectInGoogleEarth")
            continue; // folder and save dialogs, the viewer: PhotoCommandsUi_test

        if (std::set<std::wstring>{L"OnEditSession", L"OnViewInGoogleEarth", L"OnConfigDevice",
                                   L"OnWiFiDevice", L"OnOptions", L"OnExportSessions", L"OnDownloadAgps",
                                   L"OnLogin", L"OnLogout", L"OnDownloadAllSessions", L"OnGoWebSite",
                                   L"OnGoSocialPage", L"OnNews", L"OnTermsAndPrivacy"}
                .count(handlerName))
            continue; // messages and windows of their own: FrameToolCommands_test, FrameToolCommandsUi_test
        if (kTrackCommandHandlers.count(handlerName))
            continue; // ask and change the track: TrackCommands_test
        if (handlerName == L"OnCheckUpdate" || handlerName == L"OnUpdateApplication" ||
            handlerName == L"OnUpdateTrackMaps" || handlerName == L"OnUpdateDeviceFirmware" ||
            handlerName == L"OnUpdateDeviceTracks")
            continue; // ask the web service and tell the user: UpdateCommandsUi_test
        // A fresh capture for each command, so that a line in the log is blamed on the command
        // that wrote it.
        testenv::DebugLogCapture log;
        const bool handled = sendCommand(c.id);
        // An entry without a handler must come back unhandled, so that the event can travel on
        // beyond the frame.
        if (!c.handler)
        {
            EXPECT_FALSE(handled) << c.id << " belongs to the application";
            continue;
        }
        EXPECT_TRUE(handled) << c.id;
        EXPECT_EQ(log.text(), L"") << c.id;
    }
    EXPECT_EQ(ids.size(), 49u);

    {
        // Without a web client the command says so (not that the server cannot be reached).
        CString offline;
        loadLangString(2100, offline);
        // The script answers the box that the command opens inside sendCommand. Nothing pending
        // afterwards proves that a box with exactly this text did appear.
        testenv::ModalScript script;
        script.answer(wxString(offline.GetString()), wxID_OK);
        EXPECT_TRUE(sendCommand(frameMenuItemId(kCmdUpdateDeviceFirmware))) << "a menu item's own id";
        EXPECT_EQ(script.pending(), 0u);
    }

    // Kept only to be compared with the list of top-level windows. The frame is destroyed while
    // events are pumped, so this pointer must not be dereferenced after the exit command.
    wxWindow* frame = m_pFrame;
    sendCommand(kCmdAppExit);
    EXPECT_TRUE(pumpUntil([frame] { return !wxTopLevelWindows.Find(frame); }));
    m_pFrame = nullptr;
}

TEST_F(MainFrameTest, MenusOfferTheTableButNotTheWithdrawnCommands)
{
    ASSERT_TRUE(createFrame());
    wxMenuBar* bar = m_pFrame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const wxString titles[] = {"&File", "&Beacon", "&Tools", "PMJ", "&Help", "Update"};
    ASSERT_EQ(bar->GetMenuCount(), std::size(titles));
    for (size_t i = 0; i < std::size(titles); ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);
    for (int id : kRemovedFromMenus)
        EXPECT_EQ(bar->FindItem(frameMenuItemId(id)), nullptr) << id;
    EXPECT_EQ(bar->FindItem(frameMenuItemId(kCmdNoOp32775)), nullptr);
    // The serial logger's settings sit in File beside its read command, under a text of their
    // own, so they cannot be taken for Tools > "Config device...".
    wxMenu* owner = nullptr;
    // FindItem also hands back the menu that holds the item, which the position checks below rely
    // on: position 1 of File, right after the read command at position 0.
    wxMenuItem* configGps = bar->FindItem(frameMenuItemId(kCmdConfigGps), &owner);
    ASSERT_NE(configGps, nullptr);
    EXPECT_EQ(owner, bar->GetMenu(0));
    EXPECT_EQ(frameProgramId(owner->FindItemByPosition(1)->GetId()), kCmdConfigGps);
    wxMenuItem* configDevice = bar->FindItem(frameMenuItemId(kCmdConfigDevice));
    ASSERT_NE(configDevice, nullptr);
    EXPECT_NE(configGps->GetItemLabelText(), configDevice->GetItemLabelText());
    size_t count = 0;
    const FrameCommand_S* commands = frameCommandTable(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Any command with a text must be in the menu bar. Together with the check on
        // kRemovedFromMenus this means that a withdrawn command may stay in the table only without
        // a text id.
        if (commands[i].textId)
        {
            EXPECT_NE(bar->FindItem(frameMenuItemId(commands[i].id)), nullptr) << commands[i].id;
        }
    }
    EXPECT_EQ(frameProgramId(bar->GetMenu(0)->FindItemByPosition(0)->GetId()), kCmdReadDeviceData);
}

TEST_F(MainFrameTest, HotKeysAreWindowAccelerators)
{
    ASSERT_TRUE(createFrame());
    // Looks the keys up in the table instead of pressing them, so no capture starts here.
    const wxAcceleratorTable* table = m_pFrame->GetAcceleratorTable();
    ASSERT_TRUE(table && table->IsOk());
    const struct
    {
        bool shift;
        int key;
        int id;
    } keys[] = {{false, 'P', kCmdScreenCapture},
                {true, 'P', kCmdScreenCaptureInverse},
                {true, 'D', kCmdDebugDumpHotKey}};
    for (const auto& k : keys)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = k.key;
        event.m_controlDown = true;
        event.m_shiftDown = k.shift;
        EXPECT_EQ(table->GetCommand(event), k.id) << k.id;
    }
    // P without Control must find nothing; GetCommand reports that as -1.
    wxKeyEvent plain(wxEVT_KEY_DOWN);
    plain.m_keyCode = 'P';
    EXPECT_EQ(table->GetCommand(plain), -1);
}

TEST_F(MainFrameTest, VersionAndTimersFollowTheConversionState)
{
    // The timers are read before any event is served: their first tick, half a second on,
    // stops them, and a loaded machine can take longer than that to show the window.
    bool autoUpdate = false;
    bool dbConvert = false;
    // createFrame runs this on the new frame before events are served; the values are kept in the
    // two flags because the timers may have stopped by the time createFrame returns.
    const auto readTimers = [&](CMainFrame& f) {
        autoUpdate = f.isTimerRunning(kTimerAutoUpdate);
        dbConvert = f.isTimerRunning(kTimerDbConvert);
    };
    // No stored version counts as an old one. With no conversion pending, the start writes the
    // current version and runs the update timer.
    CRegistrySetting::g_SetAppVer(L"");
    ASSERT_TRUE(createFrame({}, readTimers));
    EXPECT_TRUE(m_pFrame->dbConversion().oldAppVersion());
    EXPECT_EQ(CRegistrySetting::g_GetAppVer(), CString(L"3.99.830"));
    EXPECT_TRUE(autoUpdate);
    EXPECT_FALSE(dbConvert);
    destroyFrame();

    CRegistrySetting::g_SetAppVer(L"3.98.999");
    // The state is set through createFrame's first callback, so that the start already sees it.
    // The conversion timer then runs instead of the update timer, and the stored version stays at
    // 3.98.999.
    ASSERT_TRUE(createFrame([](CMainFrame& f) { f.dbConversion().setState(5); }, readTimers));
    EXPECT_TRUE(m_pFrame->dbConversion().oldAppVersion());
    EXPECT_EQ(CRegistrySetting::g_GetAppVer(), CString(L"3.98.999"));
    EXPECT_TRUE(dbConvert);
    EXPECT_FALSE(autoUpdate);
}

TEST_F(MainFrameTest, TheClientAreaWaitsForTheInitThread)
{
    std::atomic<bool> initDone{false};
    // The delay makes a missing wait visible: pages built without waiting would exist while
    // initDone is still false. The flag is atomic because another thread sets it.
    m_program.workers.init = [&initDone](frameWorkerParts_V&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        initDone = true;
    };
    bool doneWhenPagesExist = false;
    ASSERT_TRUE(createFrame());
    // Read directly after createFrame with no pumping in between, so a late init thread cannot
    // catch up unnoticed.
    doneWhenPagesExist = initDone && m_pFrame->lapMainPage().page(kPageBeacon);
    EXPECT_TRUE(doneWhenPagesExist);
}

TEST_F(MainFrameTest, FrameMessagesFromAWorkerAreHandledOnTheGuiThread)
{
    ASSERT_TRUE(createFrame());
    frameUi_V* ui = m_pFrame->ui();
    std::thread worker([ui] {
        ui->postFrameMessage(kMsgRefreshSessionGrid, 0, 0);
        ui->postFrameMessage(kMsgRefreshViews, 0, 0);
    });
    worker.join();
    // Only the second message reloads the beacon page, so once its counter is 1 the first message
    // has been handled as well and the other counters can be read.
    EXPECT_TRUE(pumpUntil([&] { return placeholder(kPageBeacon)->m_nReloadSession == 1; }));
    // 1124 reloads the record list; 1125 reloads it again and every other page's session.
    EXPECT_EQ(placeholder(kPageRecordList)->m_nReloadRecords, 2);
    EXPECT_EQ(placeholder(kPageRecordList)->m_nReloadSession, 0);
    for (int slot : {int(kPageCharts), int(kPageAnalysis), int(kPageBeacon), int(kSlotTreePanel)})
        EXPECT_EQ(placeholder(slot)->m_nReloadSession, 1) << slot;
    EXPECT_EQ(placeholder(kPageDevice)->m_nReloadSession, 0);

    wxWindow* frame = m_pFrame;
    std::thread quitter([ui] { ui->postFrameMessage(kMsgQuitRequest, 0, 0); });
    quitter.join();
    EXPECT_TRUE(pumpUntil([frame] { return !wxTopLevelWindows.Find(frame); }));
    m_pFrame = nullptr;
}

TEST_F(MainFrameTest, MessageBoxesAnswerOnTheGuiThreadAlsoForAWorker)
{
    ASSERT_TRUE(createFrame());
    frameUi_V* ui = m_pFrame->ui();
    testenv::ModalScript script;
    // The answers are used up in this order, each tied to its text. The wx ids given here come
    // back from messageBox as the program's own kId values.
    script.answer("Delete it?", wxID_YES).answer("Really?", wxID_NO).answer("Continue?", wxID_OK);
    EXPECT_EQ(ui->messageBox(L"Delete it?", L"Lapmira", kMbYesNo | kMbIconQuestion), kIdYes);
    EXPECT_EQ(ui->messageBox(L"Really?", L"Lapmira", kMbYesNoCancel), kIdNo);

    std::atomic<int> answer{0};
    std::thread worker([&] { answer = ui->messageBox(L"Continue?", L"Lapmira", kMbOkCancel); });
    // The worker is blocked in messageBox until the GUI thread has shown the box, so pumping comes
    // before the join; joining first would hang both threads. Zero stands for no answer yet.
    EXPECT_TRUE(pumpUntil([&] { return answer != 0; }));
    worker.join();
    EXPECT_EQ(answer, kIdOk);
    EXPECT_EQ(script.seen().back(), "Lapmira | Continue?");
}

TEST_F(MainFrameTest, OpeningRefusesAnythingButWebAddressesAndFiles)
{
    ASSERT_TRUE(createFrame());
    testenv::DebugLogCapture log;
    // Two different refusals: an address whose scheme is not accepted, and a plain path where no
    // file exists.
    EXPECT_FALSE(m_pFrame->ui()->openFileOrAddress(L"javascript:alert(1)"));
    EXPECT_FALSE(m_pFrame->ui()->openFileOrAddress(L"/no/such/file.pdf"));
    EXPECT_NE(log.text().find(L"refused: javascript:alert(1)"), std::wstring::npos);
}

TEST_F(MainFrameTest, EnablingTheFrameFromAWorkerTakesEffectOnTheGuiThread)
{
    ASSERT_TRUE(createFrame());
    frameUi_V* ui = m_pFrame->ui();
    // The thread has already ended when pumping starts, so the request must wait in the event
    // queue. From the GUI thread, as below, the change is expected at once.
    std::thread([ui] { ui->enableFrame(false); }).join();
    EXPECT_TRUE(pumpUntil([this] { return !m_pFrame->IsEnabled(); }));
    ui->enableFrame(true);
    EXPECT_TRUE(m_pFrame->IsEnabled());
}

TEST_F(MainFrameTest, ResetPutsMenusKeysAndTheUserLabelBack)
{
    ASSERT_TRUE(createFrame());
    EXPECT_EQ(m_pFrame->userLabel()->GetLabel(), "Active User:");
    EXPECT_FALSE(m_pFrame->toolBar()->IsShown());
    wxMenuBar* bar = m_pFrame->GetMenuBar();
    // Remove hands the detached menu to the caller, who has to delete it; Delete on the next line
    // destroys its item itself.
    delete bar->Remove(1);
    bar->GetMenu(0)->Delete(frameMenuItemId(kCmdImportSessions));
    m_pFrame->userLabel()->SetLabel("x");
    m_pFrame->SetAcceleratorTable(wxNullAcceleratorTable);

    m_pFrame->resetToolbarToDefault();
    // Fetched again, because the old pointer need not survive the reset.
    bar = m_pFrame->GetMenuBar();
    EXPECT_EQ(bar->GetMenuCount(), 6u);
    EXPECT_EQ(bar->GetMenuLabel(1), "&Beacon");
    EXPECT_NE(bar->FindItem(frameMenuItemId(kCmdImportSessions)), nullptr);
    EXPECT_EQ(m_pFrame->userLabel()->GetLabel(), "Active User:");
    EXPECT_TRUE(m_pFrame->GetAcceleratorTable()->IsOk());
    EXPECT_FALSE(m_pFrame->toolBar()->IsShown());
    CString offline;
    loadLangString(2100, offline);
    testenv::ModalScript script;
    script.answer(wxString(offline.GetString()), wxID_OK);
    // Shows that commands still reach their handlers after the reset, this time by the program's
    // own id rather than the menu item's.
    EXPECT_TRUE(sendCommand(kCmdUpdateDeviceFirmware));
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(MainFrameTest, TheMenusSpeakTheDisplayLanguage)
{
    ASSERT_TRUE(createFrame());
    // The language is shared by the whole process. The destructor puts English back even when an
    // ASSERT leaves the test early.
    struct Restore
    {
        ~Restore() { setLangStringLanguage(kLangEnglishUS); }
    } restore;
    const struct
    {
        WORD language;
        const char* file;
        const char* readDevice;
        const char* exit;
        const char* update;
    } cases[] = {
        {1031, "&Datei", "Daten vom Gerät lesen...", "&Beenden", "Aktualisierung"},
        {1041, "ファイル(&F)", "デバイスからデータを読み込む...", "終了(&X)", "更新"},
        {1049, "&Файл", "Считать данные с устройства...", "В&ыход", "Обновление"},
        {kLangEnglishUS, "&File", "Read data from device...", "E&xit", "Update"},
    };
    for (const auto& c : cases)
    {
        setLangStringLanguage(c.language);
        // Setting the language does not by itself relabel an existing menu bar here; the texts are
        // loaded when the menus are built again.
        m_pFrame->resetToolbarToDefault();
        wxMenuBar* bar = m_pFrame->GetMenuBar();
        ASSERT_EQ(bar->GetMenuCount(), 6u);
        EXPECT_EQ(bar->GetMenuLabel(0), wxString::FromUTF8(c.file)) << c.language;
        EXPECT_EQ(bar->GetMenuLabel(5), wxString::FromUTF8(c.update)) << c.language;
        EXPECT_EQ(bar->GetLabel(frameMenuItemId(kCmdReadDeviceData)), wxString::FromUTF8(c.readDevice))
            << c.language;
        EXPECT_EQ(bar->GetLabel(frameMenuItemId(kCmdAppExit)), wxString::FromUTF8(c.exit)) << c.language;
    }

    // Every language has every text of the menus, none left to the English fallback.
    std::vector<int> ids;
    size_t count = 0;
    const int* titles = framePopupTitleIds(count);
    // Copied at once, because count is reused for the command table on the next line.
    ids.assign(titles, titles + count);
    const FrameCommand_S* commands = frameCommandTable(count);
    for (size_t i = 0; i < count; ++i)
        if (commands[i].textId)
            ids.push_back(commands[i].textId);
    // ... and none left in English: the words that are the same in a language are named here.
    const std::set<std::pair<WORD, int>> sameAsEnglish = {
        {1036, 32774}, // "&Options..."
        {1040, 32760}, // "&File"
        {1040, 32761}, // "&Beacon"
        {1043, 32764}, // "&Help"
    };
    constexpr int kBrandMenu = 32763; // a name, in every language
    size_t tableCount = 0;
    const LangStringTable_S* tables = langStringTables(tableCount);
    for (size_t t = 0; t < tableCount; ++t)
    {
        const WORD language = tables[t].language;
        for (int id : ids)
        {
            CString text;
            // With a single table handed in, the loader has no English table to fall back on, so a
            // missing text stays empty and is reported with its language and id.
            loadLangStringFrom(&tables[t], 1, language, id, text);
            EXPECT_FALSE(text.IsEmpty()) << "language " << language << " has no text " << id;
            if (language == kLangEnglishUS || text.IsEmpty() || id == kBrandMenu ||
                sameAsEnglish.count({language, id}))
                continue;
            CString english;
            // Relies on the English table being the first one in the list.
            loadLangStringFrom(&tables[0], 1, kLangEnglishUS, id, english);
            EXPECT_NE(text.str(), english.str()) << "language " << language << " leaves text " << id << " in English";
        }
    }
}

TEST_F(MainFrameTest, CommandsThatWorkAreOfferedEnabled)
{
    ASSERT_TRUE(createFrame());
    wxMenuBar* bar = m_pFrame->GetMenuBar();
    // Runs the update handlers that grey items out. Without this the items would still have the
    // state they were created with, and the check below would prove little.
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        bar->GetMenu(i)->UpdateUI(m_pFrame);
    for (int id : {kCmdImportSessions, kCmdScreenCapture, kCmdOptions, kCmdAppAbout, kCmdNews,
                   kCmdUpdateApplication, kCmdUpdateTrackMaps, kCmdUsersManual, kCmdTermsAndPrivacy})
    {
        ASSERT_NE(bar->FindItem(frameMenuItemId(id)), nullptr) << id;
        EXPECT_TRUE(bar->IsEnabled(frameMenuItemId(id))) << id;
    }
}

TEST_F(MainFrameTest, ArrowKeysStepTheChartReplayOnlyWhileItRuns)
{
    ASSERT_TRUE(createFrame());
    CPlaceholderPanel* charts = placeholder(kPageCharts);
    auto press = [this](int key) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = key;
        event.SetEventObject(m_pFrame);
        m_pFrame->ProcessWindowEvent(event);
    };
    // The flag is still off, so this press must not count. Afterwards one right and two left
    // presses give 1 and 2, and the up key adds to neither.
    press(WXK_RIGHT);
    EXPECT_EQ(charts->m_nStepsForward, 0);
    charts->m_bReplayRunning = true;
    press(WXK_RIGHT);
    press(WXK_LEFT);
    press(WXK_LEFT);
    press(WXK_UP);
    EXPECT_EQ(charts->m_nStepsForward, 1);
    EXPECT_EQ(charts->m_nStepsBack, 2);
}

TEST_F(MainFrameTest, ChoosingAnotherUserInTheComboMakesItActiveWithOneNotice)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    // The manager is one instance for the whole process, so whatever an earlier test left open is
    // closed first, and it is closed again at the end.
    mgr->close();
    ASSERT_EQ(mgr->open(CString(plat::utf8ToWide(testenv::makeTempDir("sport")))), 0);
    CSportUser* ann = mgr->createUser(L"Ann", true);
    CSportUser* bob = mgr->createUser(L"Bob", false);
    ASSERT_TRUE(ann && bob);
    ASSERT_EQ(mgr->getActiveUser(), ann);

    std::vector<SportUserNotify_S> notes;
    // A lambda without captures, so the vector travels as the self pointer. Each record is copied,
    // since the data belongs to the sender, and the subscription ends before the vector goes out
    // of scope.
    const int subscriber = getAppNotifyRegistry().subscribe(
        [](int, unsigned code, void* data, void* self) {
            if (code == NOTIFY_USER_CHANGED)
                static_cast<std::vector<SportUserNotify_S>*>(self)->push_back(
                    *static_cast<SportUserNotify_S*>(data));
            return 0;
        },
        &notes);
    ASSERT_TRUE(createFrame());
    wxChoice* combo = m_pFrame->userCombo();
    // The positions passed to choose take the combo to be empty at this point: Ann is 0, Bob 1 and
    // the entry without a user 2.
    combo->Append("Ann", ann);
    combo->Append("Bob", bob);
    // The cast picks the overload for untyped client data; a bare nullptr would be ambiguous.
    combo->Append("nobody", static_cast<void*>(nullptr));
    auto choose = [&](int item) {
        combo->SetSelection(item);
        // SetSelection changes the choice without sending an event, so the one a user's click
        // would cause is built by hand.
        wxCommandEvent event(wxEVT_CHOICE, combo->GetId());
        event.SetEventObject(combo);
        event.SetInt(item);
        combo->ProcessWindowEvent(event);
    };

    choose(0); // already active: nothing
    choose(2); // an entry without a user: nothing
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(mgr->getActiveUser(), ann);
    choose(1);
    EXPECT_EQ(mgr->getActiveUser(), bob);
    // Exactly one notice, from choosing Bob; a second would mean that the change is announced
    // twice on its way through the manager and the frame.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, 3);
    EXPECT_EQ(notes[0].user, bob);

    getAppNotifyRegistry().unsubscribe(subscriber);
    mgr->close();
}
