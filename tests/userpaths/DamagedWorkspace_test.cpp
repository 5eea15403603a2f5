// A workspace that fails the user, met the user's way: a gate save on page 4 whose write is cut
// short after its first bytes (as a full disk cuts it), a session list damaged between two runs
// (cut in half, or junk at its start), and a workspace that cannot be written (mounted
// read-only). The old gate file stays whole and the failure is said; a damaged list is named
// with the choice of a new list beside it or quitting, and kept byte for byte; a workspace that
// cannot be written is said at start, and a remove or a drive import says why it failed.

#include "MainFrame.h"

#include "AppClosing.h"
#include "DlgBeacon.h"
#include "DlgNewSession.h"
#include "DlgRecordList.h"
#include "DlgStatusBar.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "RacingTraceWnd.h"
#include "RecordListGrid.h"
#include "SessListDb.h"
#include "TrackBeaconFiles.h"

#include "Platform/Utf.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserEvents.h"
#include "support/ui/UserTrackSteps.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/tglbtn.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// The start of a string-table text, up to its first placeholder: what a shown message must hold.
wxString textBefore(int id)
{
    CString text;
    loadLangString(id, text);
    const int cut = text.Find(L'%');
    return wxString((cut < 0 ? text : text.Left(cut)).GetString());
}

wxString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DamagedWorkspacePath : public testenv::DrivePathFixture
{
protected:
    void TearDown() override
    {
        DrivePathFixture::TearDown();
        if (!m_readOnlyMount.empty())
            ::umount2(m_readOnlyMount.c_str(), MNT_DETACH);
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

    // The program ends; the next start takes up the workspace as it then is.
    void endProgram()
    {
        destroyFrame();
        CSessListDb::getInstance()->setCurSession(0);
    }
    void restartStores()
    {
        testenv::rerootFrameStores(m_workspace, m_dataFolder);
        g_bAppClosing = false;
    }

    // The workspace folder mounted read-only over itself; false (with the reason) when this
    // process may not mount.
    bool mountWorkspaceReadOnly(std::string& why)
    {
        if (::geteuid() != 0)
        {
            why = "not root: a read-only mount needs CAP_SYS_ADMIN, and root ignores folder rights";
            return false;
        }
        if (::mount(m_workspace.c_str(), m_workspace.c_str(), nullptr, MS_BIND, nullptr) != 0)
        {
            why = std::string("bind mount refused: ") + std::strerror(errno);
            return false;
        }
        m_readOnlyMount = m_workspace;
        if (::mount(nullptr, m_workspace.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        {
            why = std::string("read-only remount refused: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    std::string m_readOnlyMount;
    std::unique_ptr<testenv::LoopTrackDrive> m_drive;
};
} // namespace

// Page 4: a split drawn while the gate file's write fails after its first bytes. The user is
// told the change was not saved and why; the gate file is the old one byte for byte, nothing is
// left beside it, and the page shows the track's three gates again.
TEST_F(DamagedWorkspacePath, AGateSaveCutShortKeepsTheOldGateFileAndSaysSo)
{
    importTwoRuns();
    if (HasFatalFailure())
        return;
    LocalTrack_S track;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"*BCN01", &track));
    const std::string gateFile =
        plat::wideToUtf8(CTrackBeaconFiles(wide(m_dataFolder)).bcnsPathOf(track.id).str());
    const std::string before = testenv::readAll(gateFile);
    ASSERT_GT(before.size(), 100u);
    const std::vector<std::string> folderBefore = namesIn(std::filesystem::path(gateFile).parent_path());

    std::optional<testenv::FileSizeLimit> diskFull;
    {
        testenv::ModalScript script;
        script.answer(textBefore(2453), wxID_OK);
        const Beacon_S drawn =
            m_drive->track().gate(3, m_drive->straight(3) + 110, testenv::LoopTrackDrive::kWidth);
        diskFull.emplace(16);
        testenv::drawGateOnBeaconPage(*m_pFrame, CDlgBeacon::IDC_TOOL_SPLIT, drawn.lat, drawn.lon,
                                      drawn.heading, testenv::LoopTrackDrive::kWidth);
        // The disk has room again by the time the user goes on.
        diskFull.reset();
        EXPECT_EQ(script.pending(), 0u);
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_NE(script.messages()[0].find(lang(2452)), wxString::npos) << script.messages()[0];
    }
    EXPECT_EQ(testenv::readAll(gateFile), before);
    EXPECT_EQ(namesIn(std::filesystem::path(gateFile).parent_path()), folderBefore);
    auto* page = dynamic_cast<CDlgBeacon*>(m_pFrame->lapMainPage().page(kPageBeacon));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(testenv::pumpUntil([&] {
        page->trace()->Refresh();
        page->trace()->Update();
        return page->trace()->core().gates().size() == 3;
    })) << "the page shows what the file holds";
}

// The session list damaged between two runs. The next start names the file and offers a new list
// or quitting; No quits with the file untouched; Yes keeps the damaged file beside the new,
// empty list, and the drive's runs read in again land in the new list.
TEST_F(DamagedWorkspacePath, ADamagedSessionListIsNamedKeptAndNeverShownAsEmpty)
{
    struct Damage
    {
        const char* name;
        std::function<void(std::string&)> apply;
    };
    const Damage damages[] = {
        {"cut in half", [](std::string& bytes) { bytes.resize(bytes.size() / 2); }},
        {"junk at its start", [](std::string& bytes) { bytes.replace(0, 64, std::string(64, '#')); }},
    };
    importTwoRuns();
    if (HasFatalFailure())
        return;
    endProgram();
    const std::string whole = testenv::readAll(listFile());
    ASSERT_GT(whole.size(), 8192u);
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        for (const std::string& name : namesIn(m_workspace + "/sessions"))
            if (name.rfind("sessionList.damaged-", 0) == 0)
                std::filesystem::remove(m_workspace + "/sessions/" + name);
        std::string damaged = whole;
        damage.apply(damaged);
        testenv::writeFile(listFile(), damaged);

        // No: the program does not come up, and the file is as it was.
        restartStores();
        {
            testenv::ModalScript script;
            script.answer(textBefore(2454), wxID_NO);
            auto* frame = new CMainFrame(m_program);
            EXPECT_FALSE(frame->loadFrame()) << "the program quits";
            testenv::pumpFor(std::chrono::milliseconds(50));
            EXPECT_EQ(script.pending(), 0u);
            ASSERT_EQ(script.messages().size(), 1u);
            EXPECT_NE(script.messages()[0].find(wxString::FromUTF8(listFile())), wxString::npos);
        }
        EXPECT_EQ(testenv::readAll(listFile()), damaged);
        EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 0)
            << "nothing is read from or stored into it";

        // Yes: a new list, the damaged one kept beside it byte for byte, under the name the
        // question gave, however long the user took to answer (a clock that moves ten seconds on
        // every reading).
        restartStores();
        std::time_t now = 1781000000;
        CSessListDb::getInstance()->setClock([&now] { return now += 10; });
        wxString asked;
        {
            testenv::ModalScript script;
            script.answer(textBefore(2454), wxID_YES);
            ASSERT_TRUE(createFrame());
            EXPECT_EQ(script.pending(), 0u);
            ASSERT_EQ(script.messages().size(), 1u);
            asked = script.messages()[0];
        }
        CSessListDb::getInstance()->setClock(nullptr);
        std::string kept;
        for (const std::string& name : namesIn(m_workspace + "/sessions"))
            if (name.rfind("sessionList.damaged-", 0) == 0)
                kept = m_workspace + "/sessions/" + name;
        ASSERT_FALSE(kept.empty());
        EXPECT_NE(asked.find(wxString::FromUTF8(kept)), wxString::npos)
            << "asked: " << asked.utf8_string() << "\nkept as: " << kept;
        EXPECT_EQ(testenv::readAll(kept), damaged);
        EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 0);

        // The drive's runs read in again are stored in the new list, under ids of their own.
        testenv::LoopTrackDrive drive;
        drive.importInto(*m_pFrame);
        EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 2);
        EXPECT_GT(m_pFrame->deviceImport().lastSessionId(), 2)
            << "no new session writes into a kept one's files";
        EXPECT_EQ(testenv::readAll(kept), damaged);
        drive.offer(false);
        ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->deviceImport().deviceFields().type == -1; },
                                       std::chrono::seconds(10)));
        endProgram();
    }
}

// A session's point store cut in half and its track's gate file turned to junk between two runs.
// Choosing the session names both files and what the user can do, in the display language; the
// files stay byte for byte; the other session is still chosen and shown.
TEST_F(DamagedWorkspacePath, ADamagedPointStoreAndGateFileAreNamedWhenTheSessionIsChosen)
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
        plat::wideToUtf8(CTrackBeaconFiles(wide(m_dataFolder)).bcnsPathOf(track.id).str());
    const std::string pointFile = m_workspace + "/sessions/sess_" + std::to_string(ids[0]) + ".db";
    endProgram();

    std::string points = testenv::readAll(pointFile);
    ASSERT_GT(points.size(), 8192u);
    points.resize(points.size() / 2);
    testenv::writeFile(pointFile, points);
    const std::string junk = "\x01\x02 not a gate \xff\xfe\r\n#### 12, north, south\r\n";
    testenv::writeFile(gateFile, junk);

    restartStores();
    ASSERT_TRUE(createFrame());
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
        script.answer(textBefore(2481), wxID_OK);
        script.answer(textBefore(2483), wxID_OK);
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
        script.answer(textBefore(2483), wxID_OK);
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

// The workspace mounted read-only: the start says so; "Remove sessions" answered Yes says why
// nothing was removed; a drive import says why its logs could not be copied. Nothing is lost.
TEST_F(DamagedWorkspacePath, AReadOnlyWorkspaceIsSaidAtStartAndEachRefusedWriteSaysWhy)
{
    importTwoRuns();
    if (HasFatalFailure())
        return;
    endProgram();
    std::string why;
    if (!mountWorkspaceReadOnly(why))
        GTEST_SKIP() << why;
    const std::string list = testenv::readAll(listFile());

    restartStores();
    {
        testenv::ModalScript script;
        script.answer(textBefore(2455), wxID_OK);
        ASSERT_TRUE(startProgram());
        EXPECT_EQ(script.pending(), 0u);
        ASSERT_GE(script.messages().size(), 1u);
        EXPECT_NE(script.messages()[0].find(lang(2450)), wxString::npos) << script.messages()[0];
    }
    EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 2) << "the sessions are still listed";

    // Remove: both rows chosen in the session list, Yes to the question.
    auto* records = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
    ASSERT_NE(records, nullptr);
    CRecordListGrid* grid = records->grid();
    ASSERT_TRUE(testenv::pumpUntil([grid] { return grid->GetNumberRows() == 2; })) << grid->GetNumberRows();
    grid->SelectRow(0);
    grid->SelectRow(1, true);
    {
        testenv::ModalScript script;
        script.answer(lang(171), wxID_YES);
        script.answer(textBefore(2456), wxID_OK);
        wxButton* button = records->removeButton();
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        EXPECT_EQ(script.pending(), 0u);
        ASSERT_EQ(script.messages().size(), 2u);
        EXPECT_NE(script.messages()[1].find(lang(2450)), wxString::npos) << script.messages()[1];
    }
    EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 2);

    // A drive import: the chooser's Save says why its logs could not be copied.
    testenv::LoopTrackDrive drive;
    {
        testenv::ModalScript script;
        script.answer("Do you want to read log from GPS?", wxID_YES);
        script.interact("Lapmira - VX-5200RR", [](wxDialog& shown) {
            auto& dlg = static_cast<CDlgNewSession&>(shown);
            ASSERT_EQ(dlg.rowCount(), 2u);
            dlg.clickRow(0, true);
            dlg.clickRow(1, true);
            dlg.clickSave();
        });
        script.answer(textBefore(2457), wxID_OK);
        drive.offer(true);
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0 && importDone(); },
                                       std::chrono::seconds(60)));
        ASSERT_GE(script.messages().size(), 2u);
        EXPECT_NE(script.messages()[1].find(lang(2450)), wxString::npos) << script.messages()[1];
        drive.offer(false);
    }
    EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 2);
    EXPECT_EQ(testenv::readAll(listFile()), list) << "nothing was written into the workspace";
}
