// Managing tracks the user's way: two runs read from a lap timer offered as a drive onto the
// device's own track "*BCN01"; "Manage user tracks..." then renames it (the sessions and the
// beacon page follow), fails to rename it while its store cannot be written (nothing changes and
// the user is told), creates and copies tracks, puts a session on the copy through the track
// selector, and deletes tracks (one that sessions use is kept). A rally stage read from another
// lap timer as a roadbook session gets its roadbook on the beacon page: the rows built from the
// stage's gates, names and notes typed in the cell editor after a click on a row, stored, printed
// through "Export Roadbook" under the name given with "Manage user tracks..." (the browser an
// xdg-open stand-in) and still there after a restart.

#include "MainFrame.h"

#include "BeaconLines.h"
#include "DlgBeacon.h"
#include "DlgLapTimerControl.h"
#include "DlgManageTrackMap.h"
#include "DlgNewSession.h"
#include "DlgRecordList.h"
#include "DlgRoadbooName.h"
#include "DlgRoadbookCell.h"
#include "DlgTrackSelector.h"
#include "DlgUserTrackName.h"
#include "FrameCommands.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "RacingTraceWnd.h"
#include "RecordListGrid.h"
#include "SessListDb.h"
#include "SessionGridLayout.h"
#include "StorePath.h"
#include "TrackBeaconFiles.h"
#include "UserTrackManager.h"
#include "WndRoadbookGrid.h"

#include "LapTimer/sessions/DeviceFixtures.h"
#include "LapTimer/sessions/DeviceLogFixture.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"
#include "support/ui/FileDialogs.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UserEvents.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserPathFixture.h"
#include "support/ui/LapTimerDrive.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

std::string narrow(const CString& text)
{
    return plat::wideToUtf8(text.str());
}

wxString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}

// One stored roadbook row as the file holds it.
struct StoredRoadbookRow
{
    int beaconType;
    std::string name;
    std::string note;
    double splitDist;
};

// The session's rows in <workspace>/sessions/sessionList.db, read with SQLite itself.
std::vector<StoredRoadbookRow> storedRoadbook(const std::string& workspace, int sessId)
{
    std::vector<StoredRoadbookRow> rows;
    sqlite3* db = nullptr;
    const std::string path = narrow(sessionListDbPath(wide(workspace)));
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT beaconType, name, note, splitDist FROM Roadbook WHERE sessId=? ORDER BY id;", -1, &st,
            nullptr) == SQLITE_OK)
    {
        sqlite3_bind_int(st, 1, sessId);
        auto text = [st](int column) {
            const unsigned char* t = sqlite3_column_text(st, column);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back({sqlite3_column_int(st, 0), text(1), text(2), sqlite3_column_double(st, 3)});
    }
    else
        ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// A UTF-16LE text file with its byte-order mark, as UTF-8.
std::string utf16File(const std::string& path)
{
    const std::string bytes = testenv::readAll(path);
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0)
        return bytes;
    std::wstring text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return plat::wideToUtf8(text);
}


class ManageTracksPath : public testenv::UserPathFixture
{
protected:
    void SetUp() override
    {
        UserPathFixture::SetUp();
        m_drive = std::make_unique<userpaths::LoopTrackDrive>();
    }
    void TearDown() override
    {
        UserPathFixture::TearDown();
        m_drive.reset();
    }

    static SessList_S row(int id)
    {
        SessList_S s;
        CSessListDb::getInstance()->querySessionById(id, &s);
        return s;
    }
    static bool trackNamed(const CString& name, LocalTrack_S* track = nullptr)
    {
        LocalTrack_S found;
        const bool have = CLocalTrackDb::getInstance().queryTrackByName(name, &found);
        if (track)
            *track = found;
        return have;
    }
    std::vector<CString> gateFileOf(int trackId) const
    {
        std::vector<CString> lines;
        readTextLines(CTrackBeaconFiles(wide(m_dataFolder), CLocalTrackDb::getInstance(),
                                        CTrackMapDb::getInstance(), CSessListDb::getInstance())
                          .bcnsPathOf(trackId),
                      &lines);
        return lines;
    }
    bool gateFileExists(int trackId) const
    {
        return std::filesystem::exists(
            narrow(CTrackBeaconFiles(wide(m_dataFolder), CLocalTrackDb::getInstance(),
                                     CTrackMapDb::getInstance(), CSessListDb::getInstance())
                       .bcnsPathOf(trackId)));
    }

    // Chooses the manager's row of the named track as a click on it would.
    static void chooseRow(CDlgManageTrackMap& dlg, const CString& name)
    {
        const std::vector<TrackListEntry_S>& entries = dlg.manager().entries();
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (entries[i].name != name)
                continue;
            dlg.grid()->SetGridCursor(static_cast<int>(i), 0);
            ASSERT_EQ(dlg.manager().selected(), static_cast<int>(i));
            return;
        }
        FAIL() << "no row " << narrow(name);
    }
    // The name dialog: the name typed and OK pressed; `beforeOk` runs just before.
    static std::function<void(wxDialog&)> typeName(const wxString& name, std::function<void()> beforeOk = {})
    {
        return [name, beforeOk](wxDialog& shown) {
            auto& dlg = static_cast<CDlgUserTrackName&>(shown);
            dlg.nameEdit()->SetValue(name);
            if (beforeOk)
                beforeOk();
            testenv::pressButton(dlg, wxID_OK);
        };
    }
    // "Manage user tracks..." from the menu; `act` works the manager, which is then closed, and
    // `inside` answers the windows it opens meanwhile, in their order.
    void manageTracks(const std::function<void(CDlgManageTrackMap&)>& act,
                      const std::function<void(testenv::ModalScript&)>& inside)
    {
        testenv::ModalScript script;
        script.drive(lang(991), [act](wxDialog& shown) {
            auto& dlg = static_cast<CDlgManageTrackMap&>(shown);
            act(dlg);
            dlg.EndModal(wxID_CANCEL);
        });
        inside(script);
        ASSERT_TRUE(commandEnabled(kCmdManageUserTracks));
        sendCommand(kCmdManageUserTracks);
        EXPECT_EQ(script.pending(), 0u);
    }

    std::unique_ptr<userpaths::LoopTrackDrive> m_drive;
};
} // namespace

TEST_F(ManageTracksPath, RenameCreateCopyAndDeleteKeepSessionsAndTracksConsistent)
{
    ASSERT_TRUE(createFrame());
    m_drive->importInto(*m_pFrame);
    if (HasFatalFailure())
        return;
    const int current = m_pFrame->deviceImport().lastSessionId();
    const int other = current - 1;
    LocalTrack_S device;
    ASSERT_TRUE(trackNamed(L"*BCN01", &device));
    const std::vector<CString> gates = gateFileOf(device.id);
    ASSERT_EQ(gates.size(), 3u);
    for (int id : {current, other})
        ASSERT_EQ(row(id).sName, CString(L"*BCN01")) << id;

    // A rename that the track store refuses (its file cannot be opened meanwhile): the track, its
    // sessions and its gate file stay as they were, and the user is told.
    const std::string store = narrow(CLocalTrackDb::getInstance().getPath());
    manageTracks(
        [&](CDlgManageTrackMap& dlg) {
            chooseRow(dlg, L"*BCN01");
            EXPECT_TRUE(testenv::pressButton(dlg, CDlgManageTrackMap::IDC_RENAME));
            std::filesystem::remove(store);
            std::filesystem::rename(store + ".away", store);
        },
        [&](testenv::ModalScript& script) {
            script.interact(lang(783), typeName("Elsewhere", [&] {
                                std::filesystem::rename(store, store + ".away");
                                std::filesystem::create_directory(store);
                            }));
            script.answer("could not be renamed", wxID_OK);
        });
    EXPECT_TRUE(trackNamed(L"*BCN01"));
    EXPECT_FALSE(trackNamed(L"*Elsewhere"));
    for (int id : {current, other})
        EXPECT_EQ(row(id).sName, CString(L"*BCN01")) << id;
    EXPECT_EQ(CSessListDb::getInstance()->getCurSession()->sName, CString(L"*BCN01"));
    EXPECT_EQ(gateFileOf(device.id), gates);

    // The rename that works carries both sessions along; the beacon page still finds the gates.
    manageTracks(
        [&](CDlgManageTrackMap& dlg) {
            chooseRow(dlg, L"*BCN01");
            EXPECT_TRUE(testenv::pressButton(dlg, CDlgManageTrackMap::IDC_RENAME));
        },
        [&](testenv::ModalScript& script) { script.interact(lang(783), typeName("Home Loop")); });
    LocalTrack_S renamed;
    ASSERT_TRUE(trackNamed(L"*Home Loop", &renamed));
    EXPECT_EQ(renamed.id, device.id);
    EXPECT_FALSE(trackNamed(L"*BCN01"));
    for (int id : {current, other})
        EXPECT_EQ(row(id).sName, CString(L"*Home Loop")) << id;
    EXPECT_EQ(gateFileOf(renamed.id), gates);
    m_pFrame->lapMainPage().selectPage(kPageBeacon);
    auto* page = dynamic_cast<CDlgBeacon*>(m_pFrame->lapMainPage().page(kPageBeacon));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(testenv::pumpUntil([&] {
        page->trace()->Refresh();
        page->trace()->Update();
        return page->trace()->core().gates().size() == 3;
    }));

    // A new empty track and a copy of the renamed one, each with its own gate file.
    manageTracks(
        [&](CDlgManageTrackMap& dlg) {
            EXPECT_TRUE(testenv::pressButton(dlg, CDlgManageTrackMap::IDC_CREATE));
            chooseRow(dlg, L"*Home Loop");
            EXPECT_TRUE(testenv::pressButton(dlg, CDlgManageTrackMap::IDC_COPY));
        },
        [&](testenv::ModalScript& script) {
            script.interact(lang(783), typeName("Fresh"));
            script.interact(lang(783), typeName("Copied"));
        });
    LocalTrack_S fresh, copied;
    ASSERT_TRUE(trackNamed(L"*Fresh", &fresh));
    ASSERT_TRUE(trackNamed(L"*Copied", &copied));
    EXPECT_TRUE(gateFileExists(fresh.id));
    EXPECT_TRUE(gateFileOf(fresh.id).empty());
    EXPECT_EQ(gateFileOf(copied.id), gates);
    EXPECT_EQ(row(current).sName, CString(L"*Home Loop")) << "a copy moves no session";

    // "Change Track" in the session tree puts the current session on the copy: the selector's
    // choice is stored, the session analysed on the copy's gates, the other session left alone.
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    ASSERT_NE(tree, nullptr);
    {
        testenv::ModalScript script;
        script.interact(lang(637), [&](wxDialog& shown) {
            auto* dlg = dynamic_cast<CDlgTrackSelector*>(&shown);
            ASSERT_NE(dlg, nullptr);
            wxChoice* users = dlg->list(kTrackListUser);
            const int at = users->FindString("*Copied");
            ASSERT_NE(at, wxNOT_FOUND);
            users->SetSelection(at);
            wxCommandEvent choice(wxEVT_CHOICE, users->GetId());
            choice.SetEventObject(users);
            choice.SetInt(at);
            users->ProcessWindowEvent(choice);
            EXPECT_EQ(dlg->beaconLines(), gates) << "the preview shows the copy's gates";
            testenv::pressButton(*dlg, wxID_OK);
        });
        EXPECT_TRUE(testenv::pressButton(*tree, tree->changeTrackButton()->GetId()));
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(row(current).sName, CString(L"*Copied"));
    EXPECT_EQ(row(other).sName, CString(L"*Home Loop"));
    EXPECT_EQ(m_pFrame->trackBeaconLines(), gates);
    EXPECT_GE(row(current).laps, 3);

    // Deleting: the track the sessions use is refused; the unused one goes with its gate file.
    manageTracks(
        [&](CDlgManageTrackMap& dlg) {
            chooseRow(dlg, L"*Home Loop");
            EXPECT_TRUE(testenv::pressButton(dlg, CDlgManageTrackMap::IDC_DELETE));
            chooseRow(dlg, L"*Fresh");
            EXPECT_TRUE(testenv::pressButton(dlg, CDlgManageTrackMap::IDC_DELETE));
        },
        [&](testenv::ModalScript& script) {
            script.answer(lang(986), wxID_OK);
            script.answer(lang(550), wxID_YES);
        });
    EXPECT_TRUE(trackNamed(L"*Home Loop"));
    EXPECT_EQ(gateFileOf(renamed.id), gates);
    EXPECT_FALSE(trackNamed(L"*Fresh"));
    EXPECT_FALSE(gateFileExists(fresh.id));
    EXPECT_TRUE(trackNamed(L"*Copied"));
}

TEST_F(ManageTracksPath, ARoadbookSessionsRowsAreFilledInItsGridStoredPrintedAndKept)
{
    // The browser that "Export Roadbook" opens the printable page in: it keeps what it got.
    const std::string outside = testenv::makeTempDir("outside");
    const std::string bin = testenv::makeTempDir("bin");
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\ncp \"$1\" \"" << outside << "/opened.part\" && mv \""
                                     << outside << "/opened.part\" \"" << outside << "/opened.html\"\n";
    ::chmod((bin + "/xdg-open").c_str(), 0700);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    struct RestorePath
    {
        std::string path;
        ~RestorePath() { ::setenv("PATH", path.c_str(), 1); }
    } restorePath{path};

    // A lap timer that times rally stages: one run of an open stage whose header names the
    // device's beacon list of a start, two splits and a finish round the loop.
    testenv::LapTimerDrive drive;
    drive.writeConfig("VX-K3100P2", "Kim");
    std::vector<sessionstest::DevGate> stage;
    for (int k = 0; k < 4; ++k)
    {
        const Beacon_S g = drive.track().gate(0, drive.track().straightStart(k) + (k == 2 ? 160 : 100));
        stage.push_back(
            {static_cast<float>(g.lat), static_cast<float>(g.lon), static_cast<float>(g.heading)});
    }
    sessionstest::writeDeviceFile(drive.root(), "RB1.BIN", sessionstest::deviceBeaconFile(1, stage));
    const std::string rally = drive.root() + "/SESSION/RALLY";
    devlog::writeRun(rally, "23051301", devlog::binLog(devlog::loopSamples(drive.track(), {20}, 1683964800)),
                     "");
    // The run's header (its second version, 88 bytes): the gate count at 44, the list's name at 48.
    testenv::LeBytes header(88);
    header.put<int32_t>(44, 4).putText(48, "RB1.BIN");
    sessionstest::writeDeviceFile(rally, "23051301.DAT", header);

    ASSERT_TRUE(createFrame());
    ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->deviceWatcher().passesDone() > 0; },
                                   std::chrono::seconds(30)));
    {
        testenv::ModalScript script;
        script.answer("Do you want to read log from GPS?", wxID_YES);
        script.interact("Lapmira - VX-K3100P2", [](wxDialog& shown) {
            auto& dlg = static_cast<CDlgNewSession&>(shown);
            ASSERT_EQ(dlg.typeCombo()->GetString(6), lang(1002)) << "this lap timer offers roadbooks";
            ASSERT_TRUE(testenv::chooseItem(dlg.typeCombo(), 6));
            ASSERT_EQ(dlg.rowCount(), 1u);
            dlg.clickRow(0, true);
            ASSERT_TRUE(testenv::pressButton(dlg, CDlgNewSession::IDC_SAVE));
        });
        drive.offer(true);
        ASSERT_TRUE(testenv::pumpUntil(
            [&] {
                return script.pending() == 0 && m_pFrame->deviceImport().lastSessionId() > 0 &&
                       !m_pFrame->deviceImport().isImportRunning() && m_pFrame->IsEnabled() &&
                       !m_pFrame->isTimerRunning(kTimerImport);
            },
            std::chrono::seconds(60)));
    }
    drive.offer(false);
    const int id = m_pFrame->deviceImport().lastSessionId();
    ASSERT_EQ(row(id).raceType, 6);
    const SessList_S* imported = CSessListDb::getInstance()->getCurSession();
    ASSERT_TRUE(imported && imported->id == id) << "the stage read is the current session";

    // The beacon page of the roadbook session: one row per gate of the stage, start to finish.
    m_pFrame->lapMainPage().selectPage(kPageBeacon);
    auto* page = dynamic_cast<CDlgBeacon*>(m_pFrame->lapMainPage().page(kPageBeacon));
    ASSERT_NE(page, nullptr);
    CWndRoadbookGrid& grid = *page->roadbookGrid();
    ASSERT_TRUE(testenv::pumpUntil([&] { return grid.IsShownOnScreen() && grid.GetNumberRows() == 4; }))
        << grid.GetNumberRows() << " rows";
    EXPECT_EQ(grid.GetRowLabelValue(0), "S");
    EXPECT_EQ(grid.GetRowLabelValue(3), "F");
    ASSERT_EQ(storedRoadbook(m_workspace, id).size(), 4u);

    // A click on a row, its name and note typed in the cell editor; then the next row's name.
    CDlgRoadbookCell& cell = *page->cellEditor();
    const struct
    {
        int row;
        const char* name;
        const char* note;
    } typed[] = {{1, "Bridge", "Keep left after the bridge"}, {2, "Quarry", ""}};
    for (const auto& t : typed)
    {
        testenv::clickGridCell(grid, t.row, 0);
        EXPECT_EQ(cell.field(CDlgRoadbookCell::kIdLabel)->GetValue(), grid.GetRowLabelValue(t.row));
        cell.field(CDlgRoadbookCell::kIdName)->SetValue(t.name);
        if (*t.note)
            cell.field(CDlgRoadbookCell::kIdNote)->SetValue(t.note);
    }
    EXPECT_EQ(grid.GetCellValue(1, 0), "Bridge");
    EXPECT_EQ(grid.GetCellValue(2, 0), "Quarry");
    const std::vector<StoredRoadbookRow> stored = storedRoadbook(m_workspace, id);
    ASSERT_EQ(stored.size(), 4u);
    const int types[] = {1, 3, 3, 2};
    const char* names[] = {"", "Bridge", "Quarry", ""};
    const char* notes[] = {"", "Keep left after the bridge", "", ""};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(stored[i].beaconType, types[i]) << i;
        EXPECT_EQ(stored[i].name, names[i]) << i;
        EXPECT_EQ(stored[i].note, notes[i]) << i;
    }
    EXPECT_EQ(stored[0].splitDist, 0.0);
    EXPECT_GT(stored[3].splitDist, stored[2].splitDist);

    // "Manage user tracks..." on a roadbook session names the roadbook; the printed page
    // carries the name.
    {
        testenv::ModalScript script;
        script.interact(lang(783), [](wxDialog& shown) {
            auto* name = dynamic_cast<wxTextCtrl*>(shown.FindWindow(CDlgRoadbooName::kIdName));
            ASSERT_NE(name, nullptr);
            name->SetValue("Hill Stage");
            testenv::pressButton(shown, wxID_OK);
        });
        ASSERT_TRUE(commandEnabled(kCmdManageUserTracks));
        sendCommand(kCmdManageUserTracks);
        EXPECT_EQ(script.pending(), 0u);
    }

    // "Export Roadbook": the page is written where the user says and opened in the browser.
    const std::string printed = outside + "/stage.html";
    {
        testenv::ModalScript script;
        script.interact(
            "", [&](wxDialog& shown) { testenv::acceptFileDialog(shown, wxString::FromUTF8(printed)); });
        EXPECT_TRUE(testenv::pressButton(*page, CDlgBeacon::IDC_EXPORT_ROADBOOK));
        EXPECT_EQ(script.pending(), 0u);
    }
    ASSERT_TRUE(testenv::pumpUntil([&] { return std::filesystem::exists(outside + "/opened.html"); },
                                   std::chrono::seconds(10)));
    const std::string html = utf16File(outside + "/opened.html");
    EXPECT_EQ(html, utf16File(printed));
    EXPECT_NE(html.find("ROADBOOK"), std::string::npos);
    EXPECT_NE(html.find("Hill Stage"), std::string::npos);
    for (const char* text : {"Bridge", "Keep left after the bridge", "Quarry"})
        EXPECT_NE(html.find(text), std::string::npos) << text;
    EXPECT_LT(html.find("Bridge"), html.find("Quarry"));

    // The program ends and starts again: the roadbook is still the session's, and its page
    // shows the names.
    destroyFrame();
    // Nothing of the ended run answers for the next start: it reads the workspace.
    EXPECT_EQ(CSessListDb::getInstance()->getCurSession(), nullptr);
    const std::vector<StoredRoadbookRow> kept = storedRoadbook(m_workspace, id);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[1].name, "Bridge");
    EXPECT_EQ(kept[1].note, "Keep left after the bridge");
    startProject();
    ASSERT_TRUE(createFrame());
    // The roadbook group in the session tree, then the session's row in its list.
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    ASSERT_NE(tree, nullptr);
    wxTreeItemId group;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->tree()->GetFirstChild(tree->tree()->GetRootItem(), cookie);
         item.IsOk() && !group.IsOk(); item = tree->tree()->GetNextChild(tree->tree()->GetRootItem(), cookie))
    {
        if (tree->tree()->GetItemText(item).StartsWith(lang(1002)))
            group = item;
    }
    ASSERT_TRUE(group.IsOk());
    tree->clickItem(group);
    auto* list = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
    ASSERT_NE(list, nullptr);
    CRecordListGrid& sessions = *list->grid();
    ASSERT_TRUE(testenv::pumpUntil([&] { return sessions.rows().size() == 1; }));
    ASSERT_EQ(sessions.rows()[0].session.id, id);
    testenv::clickGridCell(sessions, 0, sessions.columnOfType(kColDate));
    ASSERT_TRUE(testenv::pumpUntil([&] {
        const SessList_S* current = CSessListDb::getInstance()->getCurSession();
        return current && current->id == id;
    }));
    m_pFrame->lapMainPage().selectPage(kPageBeacon);
    auto* again = dynamic_cast<CDlgBeacon*>(m_pFrame->lapMainPage().page(kPageBeacon));
    ASSERT_NE(again, nullptr);
    CWndRoadbookGrid& shown = *again->roadbookGrid();
    ASSERT_TRUE(testenv::pumpUntil([&] { return shown.IsShownOnScreen() && shown.GetNumberRows() == 4; }));
    EXPECT_EQ(shown.GetCellValue(1, 0), "Bridge");
    EXPECT_EQ(shown.GetCellValue(2, 0), "Quarry");
    testenv::clickGridCell(shown, 1, 0);
    EXPECT_EQ(again->cellEditor()->field(CDlgRoadbookCell::kIdNote)->GetValue(),
              "Keep left after the bridge");
}
