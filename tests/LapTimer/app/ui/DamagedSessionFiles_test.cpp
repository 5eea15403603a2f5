// Damaged files of a workspace met in the window: a session's point store and its track's gate
// file damaged between two runs are named when the session is chosen and never written; a damaged
// session list is kept under the name its question showed.

#include "MainFrame.h"

#include "AppClosing.h"
#include "DlgBeacon.h"
#include "DlgCurveGraph.h"
#include "DlgLapTimerControl.h"
#include "DlgTrackSelector.h"
#include "DlgNewSession.h"
#include "DlgRecordList.h"
#include "DlgStatusBar.h"
#include "LangString.h"
#include "LapAnalysisWorkAreaDlg.h"
#include "LocalTrackDb.h"
#include "RacingTraceWnd.h"
#include "RecordListGrid.h"
#include "SessListDb.h"
#include "SessionReanalysis.h"
#include "TrackBeaconFiles.h"

#include "Platform/Utf.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/LangText.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserEvents.h"
#include "support/ui/UserTrackSteps.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/tglbtn.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>
#include <map>
#include <memory>
#include <optional>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}


// The cause in a damaged store's question is the display language's "damaged", never SQLite's
// own English.
void expectSaidDamaged(const wxString& asked)
{
    EXPECT_NE(asked.find(testenv::langText(2905)), wxString::npos) << asked.utf8_string();
    for (const char* sqlite : {"not a database", "malformed", "database main"})
        EXPECT_EQ(asked.find(sqlite), wxString::npos) << asked.utf8_string();
}

class DamagedSessionFiles : public testenv::DrivePathFixture
{
protected:
    void TearDown() override
    {
        DrivePathFixture::TearDown();
        CSessListDb::getInstance()->setCurSession(0);
        CSessListDb::getInstance()->setClock(nullptr);
    }

    std::string listFile() const { return m_workspace + "/sessions/sessionList.db"; }

    // Two runs of the loop track read from the drive into the workspace.
    void importTwoRuns()
    {
        m_drive = std::make_unique<testenv::LoopTrackDrive>();
        ASSERT_TRUE(createFrame());
        m_drive->importInto(*m_pFrame);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CSessListDb::getInstance()->countAllSessions(), 2);
        // The drive is taken out again, so a later one is one the user plugs in.
        m_drive->offer(false);
        ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->deviceImport().deviceFields().type == -1; },
                                       std::chrono::seconds(10)));
    }

    std::unique_ptr<testenv::LoopTrackDrive> m_drive;
};
} // namespace

// A session's point store cut in half and its track's gate file turned to junk between two runs.
// Choosing the session names both files and what the user can do, in the display language; the
// files stay byte for byte; the other session is still chosen and shown.
TEST_F(DamagedSessionFiles, ADamagedPointStoreAndGateFileAreNamedWhenTheSessionIsChosen)
{
    importTwoRuns();
    if (HasFatalFailure())
        return;
    SessList_S rows[2];
    CSessListDb::getInstance()->queryAllSessions(rows, 2);
    const std::vector<int> ids = {rows[0].id, rows[1].id};
    ASSERT_GT(ids[0], 0);
    ASSERT_GT(ids[1], ids[0]);
    LocalTrack_S track;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"*BCN01", &track));
    const std::string gateFile =
        plat::wideToUtf8(CTrackBeaconFiles(wide(m_dataFolder), CLocalTrackDb::getInstance(),
                                           CTrackMapDb::getInstance(), CSessListDb::getInstance())
                             .bcnsPathOf(track.id)
                             .str());
    const std::string pointFile = m_workspace + "/sessions/sess_" + std::to_string(ids[0]) + ".db";
    endProgram();

    std::string points = testenv::readAll(pointFile);
    ASSERT_GT(points.size(), 8192u);
    points.resize(points.size() / 2);
    testenv::writeFile(pointFile, points);
    const std::string junk = "\x01\x02 not a gate \xff\xfe\r\n#### 12, north, south\r\n";
    testenv::writeFile(gateFile, junk);

    restartStores();
    {
        // The session current at start shares the track's gate file.
        testenv::ModalScript script;
        script.answer(testenv::textBefore(2483), wxID_OK);
        ASSERT_TRUE(createFrame());
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; })) << "said at start";
    }
    auto* records = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
    ASSERT_NE(records, nullptr);
    CRecordListGrid* grid = records->grid();
    ASSERT_TRUE(testenv::pumpUntil([grid] { return grid->GetNumberRows() == 2; })) << grid->GetNumberRows();
    const auto rowOf = [grid](int id) {
        int row = 0;
        while (row < grid->GetNumberRows() && grid->rows()[static_cast<size_t>(row)].session.id != id)
            ++row;
        return row;
    };
    {
        testenv::ModalScript script;
        script.answer(testenv::textBefore(2481), wxID_OK);
        script.answer(testenv::textBefore(2483), wxID_OK);
        ASSERT_TRUE(testenv::clickCell(grid, rowOf(ids[0]), grid->columnOfType(kColDate)));
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; })) << "both files are said";
        ASSERT_EQ(script.messages().size(), 2u);
        EXPECT_NE(script.messages()[0].find(wxString::FromUTF8(pointFile)), wxString::npos)
            << script.messages()[0];
        EXPECT_NE(script.messages()[1].find(wxString::FromUTF8(gateFile)), wxString::npos)
            << script.messages()[1];
    }
    ASSERT_NE(CSessListDb::getInstance()->getCurSession(), nullptr);
    EXPECT_EQ(CSessListDb::getInstance()->getCurSession()->id, ids[0]);

    // The other session: its own files are whole, only the shared gate file is said.
    {
        testenv::ModalScript script;
        script.answer(testenv::textBefore(2483), wxID_OK);
        ASSERT_TRUE(testenv::clickCell(grid, rowOf(ids[1]), grid->columnOfType(kColDate)));
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; }));
        EXPECT_EQ(script.messages().size(), 1u);
    }
    ASSERT_TRUE(testenv::pumpUntil([&] {
        const SessList_S* cur = CSessListDb::getInstance()->getCurSession();
        return cur && cur->id == ids[1];
    }));
    endProgram();
    EXPECT_EQ(testenv::readAll(pointFile), points) << "the damaged point store is never written";
    EXPECT_EQ(testenv::readAll(gateFile), junk) << "the damaged gate file is never written";
}


// The first look at a chosen session's files reads them off the GUI thread: while a long look
// reads, the window goes on (the session is current and shown, nothing said yet); what it finds
// is said when it comes, and the file is never written.
TEST_F(DamagedSessionFiles, TheFirstLookAtAChosenSessionsFilesRunsOffTheGuiThread)
{
    importTwoRuns();
    if (HasFatalFailure())
        return;
    auto* records = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
    ASSERT_NE(records, nullptr);
    CRecordListGrid* grid = records->grid();
    ASSERT_TRUE(testenv::pumpUntil([grid] { return !grid->checkingFiles(); }));
    const SessList_S* current = CSessListDb::getInstance()->getCurSession();
    ASSERT_NE(current, nullptr);
    int other = 0;
    for (const CRecordListGrid::Row_S& r : grid->rows())
        if (r.session.id != current->id)
            other = r.session.id;
    ASSERT_GT(other, 0);
    const std::string pointFile = m_workspace + "/sessions/sess_" + std::to_string(other) + ".db";
    std::string points = testenv::readAll(pointFile);
    points.resize(points.size() / 2);
    testenv::writeFile(pointFile, points);

    // The look at the point file is held until the window has been seen going on.
    struct Hold_S
    {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> heldOffGui{false};
    };
    auto hold = std::make_shared<Hold_S>();
    CSessionFileDamage& damage = m_pFrame->sessionReanalysis().fileDamage();
    const std::thread::id gui = std::this_thread::get_id();
    damage.setBeforeRead([hold, gui, pointFile](const CString& path) {
        if (plat::wideToUtf8(path.str()) != pointFile || std::this_thread::get_id() == gui)
            return;
        hold->heldOffGui = true;
        hold->released.wait_for(std::chrono::seconds(60));
    });
    struct Release_S
    {
        Hold_S& hold;
        ~Release_S()
        {
            try
            {
                hold.release.set_value();
            }
            catch (const std::future_error&)
            {
            }
        }
    } release{*hold};
    {
        testenv::ModalScript script;
        script.answer(testenv::textBefore(2481), wxID_OK);
        int row = 0;
        while (row < grid->GetNumberRows() && grid->rows()[static_cast<size_t>(row)].session.id != other)
            ++row;
        ASSERT_TRUE(testenv::clickCell(grid, row, grid->columnOfType(kColDate)));
        ASSERT_TRUE(testenv::pumpUntil([&] { return hold->heldOffGui.load(); })) << "read off the GUI thread";
        ASSERT_NE(CSessListDb::getInstance()->getCurSession(), nullptr);
        EXPECT_EQ(CSessListDb::getInstance()->getCurSession()->id, other) << "the window goes on";
        EXPECT_TRUE(script.messages().empty()) << "nothing said before the look ends";
        hold->release.set_value();
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; })) << "said when the look ends";
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_NE(script.messages()[0].find(wxString::FromUTF8(pointFile)), wxString::npos)
            << script.messages()[0];
    }
    damage.setBeforeRead(nullptr);
    endProgram();
    EXPECT_EQ(testenv::readAll(pointFile), points) << "the damaged point store is never written";
}

// The roads of the window into a session whose file is damaged: the start, which makes the last
// session current, the session tree's Change Track, and a gate drawn on page 4. Each says the
// file in the display language and leaves it byte for byte; the other session stays as it was.
class DamagedCurrentSession : public DamagedSessionFiles
{
protected:
    // Both runs read, then the file `prefix`_<id>.db of each damaged by `damage` while the
    // program is not running; the next start says the current one's.
    void startWithDamaged(const std::string& prefix, int text, void (*damage)(std::string&))
    {
        importTwoRuns();
        if (HasFatalFailure())
            return;
        SessList_S rows[2];
        CSessListDb::getInstance()->queryAllSessions(rows, 2);
        endProgram();
        for (const SessList_S& row : rows)
        {
            const std::string path = m_workspace + "/sessions/" + prefix + "_" + std::to_string(row.id) + ".db";
            std::string bytes = testenv::readAll(path);
            ASSERT_GT(bytes.size(), 4096u);
            damage(bytes);
            testenv::writeFile(path, bytes);
            m_files[path] = bytes;
        }
        restartStores();
        testenv::ModalScript script;
        script.answer(testenv::textBefore(text), wxID_OK);
        ASSERT_TRUE(createFrame());
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; })) << "said at start";
        ASSERT_NE(CSessListDb::getInstance()->getCurSession(), nullptr);
        m_current = CSessListDb::getInstance()->getCurSession()->id;
        const std::string current = m_workspace + "/sessions/" + prefix + "_" + std::to_string(m_current) + ".db";
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_NE(script.messages()[0].find(wxString::FromUTF8(current)), wxString::npos) << script.messages()[0];
    }
    void expectFilesAsDamaged()
    {
        for (const auto& [path, bytes] : m_files)
            EXPECT_EQ(testenv::readAll(path), bytes) << path << " is never written";
    }

    std::map<std::string, std::string> m_files;
    int m_current = 0;
};

TEST_F(DamagedCurrentSession, APointStoreCutInHalfIsSaidAtStartAndChangeTrackWritesNothing)
{
    startWithDamaged("sess", 2481, [](std::string& b) { b.resize(b.size() / 2); });
    if (HasFatalFailure())
        return;
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    ASSERT_NE(tree, nullptr);
    {
        testenv::ModalScript script;
        // The session's own track chosen again and applied.
        script.drive(testenv::usertrack::lang(637), [](wxDialog& shown) {
            auto* dlg = dynamic_cast<CDlgTrackSelector*>(&shown);
            ASSERT_NE(dlg, nullptr);
            wxChoice* users = dlg->list(kTrackListUser);
            const int at = users->FindString("*BCN01");
            ASSERT_NE(at, wxNOT_FOUND);
            users->SetSelection(at);
            wxCommandEvent choice(wxEVT_CHOICE, users->GetId());
            choice.SetEventObject(users);
            choice.SetInt(at);
            users->ProcessWindowEvent(choice);
            testenv::pressButton(*dlg, wxID_OK);
        });
        script.answer(testenv::textBefore(2481), wxID_OK);
        EXPECT_TRUE(testenv::pressButton(*tree, tree->changeTrackButton()->GetId()));
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; })) << "Change Track says it";
    }
    endProgram();
    expectFilesAsDamaged();
}

// The chart page's replay and the analysis page's report export of a session whose point store
// is cut: each says the file, and nothing is played or written.
TEST_F(DamagedCurrentSession, TheReplayAndTheReportExportSayTheDamagedPointStore)
{
    startWithDamaged("sess", 2481, [](std::string& b) { b.resize(b.size() / 2); });
    if (HasFatalFailure())
        return;
    const std::string pointFile = m_workspace + "/sessions/sess_" + std::to_string(m_current) + ".db";
    auto* charts = dynamic_cast<CDlgCurveGraph*>(m_pFrame->lapMainPage().page(kPageCharts));
    ASSERT_NE(charts, nullptr);
    {
        testenv::ModalScript script;
        script.answer(testenv::textBefore(2481), wxID_OK);
        ASSERT_TRUE(testenv::pressButton(*charts, CDlgCurveGraph::IDC_PLAY));
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; })) << "the replay says it";
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_NE(script.messages()[0].find(wxString::FromUTF8(pointFile)), wxString::npos);
        EXPECT_EQ(charts->replay().state(), CChartReplay::STOPPED);
    }
    auto* area = dynamic_cast<CLapAnalysisWorkAreaDlg*>(m_pFrame->lapMainPage().page(kPageAnalysis));
    ASSERT_NE(area, nullptr);
    bool pathAsked = false;
    area->chooseExportKind = [] { return static_cast<int>(CLapAnalysisWorkAreaDlg::EXPORT_CSV); };
    area->chooseExportPath = [&](bool) {
        pathAsked = true;
        return CString(plat::utf8ToWide(m_workspace + "/report.csv"));
    };
    {
        testenv::ModalScript script;
        script.answer(testenv::textBefore(2481), wxID_OK);
        area->exportLapInfo();
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; })) << "the export says it";
    }
    EXPECT_FALSE(pathAsked) << "refused before a file is chosen";
    EXPECT_FALSE(std::filesystem::exists(m_workspace + "/report.csv"));
    endProgram();
    expectFilesAsDamaged();
}

TEST_F(DamagedCurrentSession, AnAnalysisStoreWithJunkIsSaidAtStartAndAGateEditWritesNothingToIt)
{
    startWithDamaged("sana", 2482, [](std::string& b) { b.replace(0, 100, std::string(100, '#')); });
    if (HasFatalFailure())
        return;
    SessList_S row;
    CSessListDb::getInstance()->querySessionById(m_current, &row);
    const SessList_S before = row;
    {
        testenv::ModalScript script;
        script.answer(testenv::textBefore(2482), wxID_OK);
        const Beacon_S gate = m_drive->track().gate(3, 200.0);
        testenv::drawGateOnBeaconPage(*m_pFrame, CDlgBeacon::IDC_TOOL_SPLIT, gate.lat, gate.lon, gate.heading,
                                      gate.width);
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; })) << "the gate edit says it";
    }
    CSessListDb::getInstance()->querySessionById(m_current, &row);
    EXPECT_EQ(row.laps, before.laps);
    endProgram();
    expectFilesAsDamaged();
}

// The damaged list's question names the file it will be kept under, and Yes keeps it under that
// very name however long the user took to answer (a clock that moves ten seconds on every reading).
TEST_F(DamagedSessionFiles, ADamagedListIsKeptUnderTheNameItsQuestionGave)
{
    importTwoRuns();
    if (HasFatalFailure())
        return;
    endProgram();
    std::string damaged = testenv::readAll(listFile());
    ASSERT_GT(damaged.size(), 8192u);
    damaged.replace(0, 64, std::string(64, '#'));
    testenv::writeFile(listFile(), damaged);

    restartStores();
    std::time_t now = 1781000000;
    CSessListDb::getInstance()->setClock([&now] { return now += 10; });
    wxString asked;
    {
        testenv::ModalScript script;
        script.answer(testenv::textBefore(2454), wxID_YES);
        ASSERT_TRUE(createFrame());
        EXPECT_EQ(script.pending(), 0u);
        ASSERT_EQ(script.messages().size(), 1u);
        asked = script.messages()[0];
    }
    CSessListDb::getInstance()->setClock(nullptr);
    std::string kept;
    for (const std::string& name : testenv::namesIn(m_workspace + "/sessions"))
        if (name.rfind("sessionList.damaged-", 0) == 0)
            kept = m_workspace + "/sessions/" + name;
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(asked.find(wxString::FromUTF8(kept)), wxString::npos)
        << "asked: " << asked.utf8_string() << "\nkept as: " << kept;
    expectSaidDamaged(asked);
    EXPECT_EQ(testenv::readAll(kept), damaged);
    endProgram();
}

// The track list damaged between two runs (junk at its start): the next start asks, naming the
// file and the name it will be kept under; Yes keeps it there byte for byte and starts a new
// list, so the sessions stay listed and the program runs on.
TEST_F(DamagedSessionFiles, ADamagedTrackListIsSaidAtStartAndKeptUnderTheNameShown)
{
    importTwoRuns();
    if (HasFatalFailure())
        return;
    endProgram();
    const std::string trackList = m_dataFolder + "/maps/local_tracks.db";
    std::string damaged = testenv::readAll(trackList);
    ASSERT_GT(damaged.size(), 4096u);
    damaged.replace(0, 64, std::string(64, '#'));
    testenv::writeFile(trackList, damaged);

    restartStores();
    wxString asked;
    {
        testenv::ModalScript script;
        script.answer(testenv::textBefore(2488), wxID_YES);
        ASSERT_TRUE(createFrame());
        EXPECT_EQ(script.pending(), 0u);
        ASSERT_EQ(script.messages().size(), 1u);
        asked = script.messages()[0];
    }
    std::string kept;
    for (const std::string& name : testenv::namesIn(m_dataFolder + "/maps"))
        if (name.rfind("local_tracks.damaged-", 0) == 0)
            kept = m_dataFolder + "/maps/" + name;
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(asked.find(wxString::FromUTF8(kept)), wxString::npos)
        << "asked: " << asked.utf8_string() << "\nkept as: " << kept;
    EXPECT_NE(asked.find(wxString::FromUTF8(trackList)), wxString::npos) << asked.utf8_string();
    expectSaidDamaged(asked);
    EXPECT_EQ(testenv::readAll(kept), damaged);
    EXPECT_FALSE(CLocalTrackDb::getInstance().isDamaged());
    EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 2);
    endProgram();
}
