// The "Beacon" menu in the real frame: its items follow the current session, and the commands
// ask through real message boxes and change the real stores and files.

#include "MainFrame.h"

#include "BeaconLines.h"
#include "BrowserServices.h"
#include "DlgManageTrackMap.h"
#include "FrameCommandTable.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "RacingTraceCore.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "TrackBoundaryDb.h"
#include "TrackDialogServices.h"
#include "WriteFailure.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"
#include "support/DiskFullText.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/FullDiskVfs.h"
#include "support/FrameControllerProbe.h"
#include "support/TestEnv.h"
#include "support/WriteLock.h"
#include "support/ui/ChosenTrackFile.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/menu.h>

#include <cerrno>
#include <filesystem>
#include <optional>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// Message boxes are recognised by their text, so the tests look it up by id in the language in
// force rather than spell it out.
wxString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}

using ScriptedFiles = testenv::ChosenTrackFile;

// Tests call createFrame() themselves, after SetUp() has put the placeholders and the data folder
// in place, and then makeCurrentSession() when they need a track and a session. The stores are
// singletons, so what they hold is shared with the frame's commands.
class TrackCommandsTest : public testenv::FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        for (int slot : {int(kSlotStatusPanel), int(kSlotTreePanel), int(kPageRecordList)})
            overrideLapPanel(slot, createPlaceholderPanel);
        m_program.frame.dataFolder = wide(m_dataFolder);
        // The boundary store is a singleton with a root of its own; without this it would not
        // follow the folder given to the frame above.
        CTrackBoundaryDb::getInstance()->reRoot(wide(m_dataFolder));
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        for (int slot : {int(kSlotStatusPanel), int(kSlotTreePanel), int(kPageRecordList)})
            overrideLapPanel(slot, nullptr);
        // The current session is held by a singleton, so it would otherwise still be set for a
        // later test in the same process.
        CSessListDb::getInstance()->setCurSession(0);
    }

    // A user track "*Home" with one gate and a current circuit session on it with points.
    void makeCurrentSession()
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.status = 1;
        t.fName = L"*Home";
        // The track goes in first because its id names the gate file; in the same way the
        // session's id is needed before its points can be stored. The session is made current
        // last, when gates and points are in place.
        m_trackId = CLocalTrackDb::getInstance().addTrack(&t);
        std::filesystem::create_directories(m_dataFolder + "/maps/bcns");
        writeGateFile(wide(bcnsFile()), {L"0, 25.0, 120.9995, 25.0, 121.0005, 0.0"});
        SessList_S s;
        s.raceType = RACE_SPRINT;
        s.dragType = -1;
        s.sName = L"*Home";
        s.nHz = 10;
        m_sessId = CSessListDb::getInstance()->insertSession(s);
        std::vector<WayPoint_S> points;
        // The trace runs north along longitude 121.0, the middle of the gate, from latitude 24.999
        // to 25.0019. The gate lies at 25.0, which is reached at i = 10 (24.999 + 10 * 0.0001), so
        // the trace crosses it once.
        for (int i = 0; i < 30; ++i)
        {
            WayPoint_S w{};
            w.id = i + 1;
            w.rcr[0] = 'T';
            w.time = 1700000000 + i;
            w.lat = 24.999 + 0.0001 * i;
            w.lon = 121.0;
            points.push_back(w);
        }
        CSessDb(m_sessId, L"").insertWayPoints(points.data(), static_cast<int>(points.size()));
        CSessListDb::getInstance()->setCurSession(m_sessId);
    }

    std::string bcnsFile() const
    {
        return m_dataFolder + "/maps/bcns/" + std::to_string(m_trackId) + ".bcns";
    }

    // The event goes straight to the frame and does not look at whether the menu item is enabled,
    // so a test can also send a command the menu would refuse. The result says whether a handler
    // took the event.
    bool sendCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, frameMenuItemId(id));
        event.SetEventObject(m_pFrame);
        return m_pFrame->ProcessWindowEvent(event);
    }

    // The item as the menu shows it once opened.
    bool itemEnabled(int id)
    {
        wxMenuBar* bar = m_pFrame->GetMenuBar();
        wxMenu* menu = nullptr;
        wxMenuItem* item = bar->FindItem(frameMenuItemId(id), &menu);
        if (!item || !menu)
        {
            ADD_FAILURE() << "no menu item " << id;
            return false;
        }
        // UpdateUI() makes the frame decide the item's state now, as opening the menu does.
        // Without it IsEnabled() would give the state left by the last update.
        menu->UpdateUI(m_pFrame);
        return item->IsEnabled();
    }

    int m_trackId = 0;
    int m_sessId = 0;
};
} // namespace

TEST_F(TrackCommandsTest, TheBeaconMenuFollowsTheCurrentSession)
{
    ASSERT_TRUE(createFrame());
    const int tracks[] = {kCmdBeaconImport,          kCmdBeaconExport,          kCmdDeleteAllBeacons,
                          kCmdSetRefCoordinate,      kCmdManageUserTracks,      kCmdSetInnerOuterLanes,
                          kCmdDeleteInnerOuterLanes, kCmdRecoverOfficialBeacon, kCmdBeaconExportToDevice,
                          kCmdPmjUserTracks};
    for (int id : tracks)
        EXPECT_FALSE(itemEnabled(id)) << id << " without a session";

    makeCurrentSession();
    for (int id : {kCmdBeaconImport, kCmdBeaconExport, kCmdDeleteAllBeacons, kCmdManageUserTracks,
                   kCmdSetInnerOuterLanes, kCmdDeleteInnerOuterLanes, kCmdSetRefCoordinate})
        EXPECT_TRUE(itemEnabled(id)) << id << " on a user track";
    // The session is on a user track, so there is no official beacon to recover, and the export to
    // a device stays off until the probe below sets a device type and a network.
    EXPECT_FALSE(itemEnabled(kCmdRecoverOfficialBeacon));
    EXPECT_FALSE(itemEnabled(kCmdBeaconExportToDevice));

    CFrameControllerProbe::deviceType(*m_pFrame) = 2;
    CFrameControllerProbe::networkAvailable(*m_pFrame) = true;
    EXPECT_TRUE(itemEnabled(kCmdBeaconExportToDevice));
    EXPECT_TRUE(itemEnabled(kCmdPmjUserTracks));
}

TEST_F(TrackCommandsTest, CommandsAskThroughRealMessageBoxes)
{
    ASSERT_TRUE(createFrame());
    {
        testenv::ModalScript script;
        // Without a session the import ends in a message. A pending count of 0 shows that the box
        // really came up and took the answer.
        script.answer(lang(746), wxID_OK);
        sendCommand(kCmdBeaconImport);
        EXPECT_EQ(script.pending(), 0u);
    }

    makeCurrentSession();
    const int sender = m_pFrame->notifyId();
    int lanesChanged = 0;
    struct Counter
    {
        // The registry takes a plain function and a user pointer, so the pair carries both the
        // frame's id and the address of the count. Notices from another sender or with another
        // code are let through uncounted.
        static int onNotify(int from, unsigned code, void*, void* user)
        {
            auto* self = static_cast<std::pair<int, int*>*>(user);
            if (code == NOTIFY_LANES_CHANGED && from == self->first)
                ++*self->second;
            return 0;
        }
    };
    std::pair<int, int*> counter{sender, &lanesChanged};
    const int subscription = getAppNotifyRegistry().subscribe(&Counter::onNotify, &counter);
    // Two lane points are stored directly, so that the delete command has something to remove and
    // the count of 0 at the end means something.
    const BoundaryPoint_S old[] = {{1, 1}, {2, 2}};
    CTrackBoundaryDb::getInstance()->insertBoundaryPoints(L"*Home", 1, old, 2);
    {
        testenv::ModalScript script;
        // One answer for each command, in the order they are sent: recover is answered with OK,
        // and the two deletes are confirmed with Yes.
        script.answer(lang(817), wxID_OK).answer(lang(725), wxID_YES).answer(lang(718), wxID_YES);
        sendCommand(kCmdRecoverOfficialBeacon);
        sendCommand(kCmdDeleteInnerOuterLanes);
        sendCommand(kCmdDeleteAllBeacons);
        EXPECT_EQ(script.pending(), 0u);
    }
    // The callback writes through a pointer to locals of this test, so the subscription must end
    // before they do.
    getAppNotifyRegistry().unsubscribe(subscription);
    EXPECT_EQ(CTrackBoundaryDb::getInstance()->countLane1Points(L"*Home"), 0);
    EXPECT_EQ(lanesChanged, 1);
    // The gate file itself stays; what is left in it is the two-byte UTF-16 byte order mark.
    EXPECT_EQ(testenv::readAll(bcnsFile()), "\xFF\xFE") << "every gate deleted";
}

// Delete all beacons notes the track's sessions for analysing again before the gates change: when
// the session list cannot take that note the gates stay, and the user hears the system's cause.
TEST_F(TrackCommandsTest, DeletingAllBeaconsOnAFullDiskKeepsTheGatesAndSaysTheDiskIsFull)
{
    ASSERT_TRUE(createFrame());
    makeCurrentSession();
    const std::string gates = testenv::readAll(bcnsFile());
    // Built before the disk is made full, and compared with the second box: first the
    // confirmation, then the message with the cause.
    const CString said = testenv::diskFullText(2813);
    {
        testenv::ModalScript script;
        script.answer(lang(718), wxID_YES).answer(wxString(said.str()), wxID_OK);
        // Starts after the frame, track and session have been written, since those writes have to
        // succeed, and ends with the block.
        testenv::FullDiskVfs full(m_workspace + "/sessions");
        sendCommand(kCmdDeleteAllBeacons);
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(testenv::readAll(bcnsFile()), gates);
}

TEST_F(TrackCommandsTest, ImportingAGateFileReplacesTheTracksGates)
{
    ASSERT_TRUE(createFrame());
    makeCurrentSession();
    const std::string chosen = testenv::makeTempDir("pick") + "/open.bcns";
    // This gate lies at latitude 25.001, which the session's trace reaches at i = 20, so the
    // session can still be analysed against the imported gate.
    testenv::writeFile(chosen, "1, 25.0010000000, 120.9990000000, 25.0010000000, 121.0010000000, 0.0\r\n");
    // The frame takes over the dialogs object, which answers the file question with this path; a
    // second one is set further down for the export.
    m_pFrame->setTrackDialogs(std::make_unique<ScriptedFiles>(wide(chosen)));
    sendCommand(kCmdBeaconImport);
    EXPECT_EQ(testenv::readAll(bcnsFile()), testenv::readAll(chosen));
    LocalTrack_S t;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackById(m_trackId, &t));
    EXPECT_EQ(t.type, CString(L"OT"));
    // The track row has taken its boundary from the new gate, whose eastern end is at 121.001; the
    // old gate ended at 121.0005.
    EXPECT_NEAR(t.maxBoundaryLon, 121.001, 1e-9);
    EXPECT_TRUE(std::filesystem::exists(m_workspace + "/sessions/sana_" + std::to_string(m_sessId) + ".db"))
        << "the session was analysed again";

    const std::string exported = testenv::makeTempDir("out") + "/copy.bcns";
    m_pFrame->setTrackDialogs(std::make_unique<ScriptedFiles>(wide(exported)));
    sendCommand(kCmdBeaconExport);
    EXPECT_EQ(testenv::readAll(exported), testenv::readAll(bcnsFile()));
}

// Beacon > Export into a file the system does not take (a folder nothing may be made in; a copy
// cut short by a file-size limit, as a full disk cuts it): the user hears which file and the
// system's cause, and the file of that name stays as it was, alone in its folder.
TEST_F(TrackCommandsTest, ExportingTheGatesWhereTheyCannotBeWrittenSaysWhyAndKeepsTheOldFile)
{
    ASSERT_TRUE(createFrame());
    makeCurrentSession();
    // The limit used below is 8 bytes, so a gate file no longer than that would be copied whole
    // and the EFBIG round would prove nothing.
    ASSERT_GT(testenv::readAll(bcnsFile()).size(), 8u);
    const std::string out = testenv::makeTempDir("out");
    const std::string target = out + "/copy.bcns";
    const std::string old = "last year's gates";
    testenv::writeFile(target, old);
    m_pFrame->setTrackDialogs(std::make_unique<ScriptedFiles>(wide(target)));
    bool lockable = true;
    for (const int cause : {EACCES, EFBIG})
    {
        SCOPED_TRACE(cause);
        CString expected;
        // The message is put together from the same format text and reason the program uses, so it
        // must name both the full path and the cause of this round.
        expected.Format(plat::runtimeFormat(langString(2495).GetString()), plat::utf8ToWide(target).c_str(),
                        writeFailureReason(cause).GetString());
        // A folder that cannot be locked drops this round but not the EFBIG one; the skip is
        // reported after the loop, when the other round has been checked.
        if (cause == EACCES && !testenv::lockFolder(out, true))
        {
            lockable = false;
            continue;
        }
        {
            testenv::ModalScript script;
            script.answer(wxString(expected.str()), wxID_OK);
            std::optional<testenv::FileSizeLimit> limit;
            // The limit is set just before the command and lifted right after it, so the test's
            // own writes are not cut short.
            if (cause == EFBIG)
                limit.emplace(8);
            sendCommand(kCmdBeaconExport);
            limit.reset();
            EXPECT_EQ(script.pending(), 0u);
        }
        // Unlocked before the next round, which needs to get as far as writing in this folder to
        // meet the size limit.
        if (cause == EACCES)
            testenv::lockFolder(out, false);
        EXPECT_EQ(testenv::readAll(target), old);
        // The old file alone in the folder also means that no partly written copy was left beside
        // it.
        EXPECT_EQ(testenv::namesIn(out), std::vector<std::string>{"copy.bcns"});
    }
    if (!lockable)
        GTEST_SKIP() << "this file system cannot keep a folder from being written: the read-only row did not run";
}

TEST_F(TrackCommandsTest, ManageUserTracksOpensTheManagerOnTheCurrentSession)
{
    ASSERT_TRUE(createFrame());
    makeCurrentSession();
    installTrackDialogServices(m_program);
    int roadbookDialogs = 0;
    // Set after the install, so that the command finds this counting function and not what the
    // install put there.
    m_program.trackCommands.editRoadbookName = [&roadbookDialogs](frameDialogHost_V&, const SessList_S&) {
        ++roadbookDialogs;
    };
    {
        testenv::ModalScript script;
        // The function runs while the manager is open. The cast relies on the title: the box with
        // text 991 is taken to be the manager. An ASSERT in here leaves the function, not the
        // test.
        script.drive(lang(991), [](wxDialog& shown) {
            auto& dlg = static_cast<CDlgManageTrackMap&>(shown);
            ASSERT_EQ(dlg.grid()->GetNumberRows(), 1);
            EXPECT_EQ(dlg.grid()->GetCellValue(0, 0), "*Home");
            EXPECT_EQ(dlg.grid()->GetCellValue(0, 1), "User track");
            // The grid's cursor marks the chosen track, and OK applies it. Here it is the track
            // the session already has, so the name and the map id are expected unchanged.
            dlg.grid()->SetGridCursor(0, 0);
            testenv::pressButton(dlg, wxID_OK);
            EXPECT_FALSE(dlg.IsModal());
        });
        sendCommand(kCmdManageUserTracks);
        EXPECT_EQ(script.pending(), 0u);
    }
    SessList_S s;
    CSessListDb::getInstance()->querySessionById(m_sessId, &s);
    EXPECT_EQ(s.mapId, 0);
    EXPECT_EQ(s.sName, CString(L"*Home"));
    EXPECT_EQ(roadbookDialogs, 0);

    // A roadbook session keeps its own name dialog.
    s.raceType = 6;
    ASSERT_TRUE(CSessListDb::getInstance()->updateSession(&s));
    // The stored row is changed first and the session made current again, so that the command
    // meets race type 6 and asks for the roadbook name instead of opening the manager.
    CSessListDb::getInstance()->setCurSession(m_sessId);
    sendCommand(kCmdManageUserTracks);
    EXPECT_EQ(roadbookDialogs, 1);
}

TEST_F(TrackCommandsTest, ApplyInTheManagerReanalysesTheSessionInTheFrame)
{
    ASSERT_TRUE(createFrame());
    makeCurrentSession();
    // The session starts on a track without gates and so without laps; "*Home" has a
    // start/finish gate the trace crosses northwards three times.
    LocalTrack_S other;
    other.trackType = TRACK_USER;
    other.status = 1;
    other.fName = L"*Other";
    ASSERT_GT(CLocalTrackDb::getInstance().addTrack(&other), 0);
    std::vector<WayPoint_S> points;
    // Three passes of 20 points, each from latitude 24.9991 up to 25.0010. The gate at 25.0 is
    // reached at i % 20 = 9, so at points 10, 30 and 50. From one pass to the next the trace jumps
    // back south.
    for (int i = 0; i < 60; ++i)
    {
        WayPoint_S w{};
        w.id = i + 1;
        w.rcr[0] = 'T';
        w.time = 1700000000 + i;
        w.lat = 24.9991 + 0.0001 * (i % 20);
        w.lon = 121.0;
        w.speed = 40;
        points.push_back(w);
    }
    // Replaces the 30 points makeCurrentSession() stored, which pass the gate a single time.
    CSessDb(m_sessId, L"").replaceAllWayPoints(points.data(), static_cast<int>(points.size()));
    SessList_S s;
    CSessListDb::getInstance()->querySessionById(m_sessId, &s);
    s.sName = L"*Other";
    ASSERT_TRUE(CSessListDb::getInstance()->updateSession(&s));
    CSessListDb::getInstance()->setCurSession(m_sessId);
    // The session must be saved on "*Other" and made current before this analysis, or it would be
    // counted with the gate of "*Home". The row is read again afterwards because s is a copy from
    // before it.
    m_pFrame->reCalculateAndRefresh(m_sessId);
    CSessListDb::getInstance()->querySessionById(m_sessId, &s);
    ASSERT_EQ(s.laps, 0) << "no gates, no laps";

    installTrackDialogServices(m_program);
    {
        testenv::ModalScript script;
        script.drive(lang(991), [](wxDialog& shown) {
            auto& dlg = static_cast<CDlgManageTrackMap&>(shown);
            // Two user tracks are listed now, so the row is looked up by name rather than taken
            // from a fixed position.
            int home = -1;
            for (int row = 0; row < dlg.grid()->GetNumberRows(); ++row)
            {
                if (dlg.grid()->GetCellValue(row, 0) == "*Home")
                    home = row;
            }
            ASSERT_GE(home, 0);
            dlg.grid()->SetGridCursor(home, 0);
            testenv::pressButton(dlg, wxID_OK);
        });
        sendCommand(kCmdManageUserTracks);
        EXPECT_EQ(script.pending(), 0u);
    }
    CSessListDb::getInstance()->querySessionById(m_sessId, &s);
    EXPECT_EQ(s.sName, CString(L"*Home"));
    EXPECT_EQ(s.mapId, 0);
    EXPECT_GT(s.laps, 0) << "the frame analysed the session again with the new track's gate";
    // The lap count is compared in two places: the row read from the store and the current
    // session, which the frame's views could otherwise still show with 0 laps.
    const SessList_S* current = CSessListDb::getInstance()->getCurSession();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->laps, s.laps) << "the current session shows the new analysis";
}
