// Session files, end to end: sessions read from a lap timer's drive are packed the program's
// way, then come back into another workspace through "Import sessions..." and through a file
// dropped on the window, each through the real chooser, and twice when imported twice; a file of
// another type, or one that is no package, is named in a message and nothing is stored.

#include "MainFrame.h"

#include "DlgNewSession.h"
#include "FrameCommands.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessPackageExport.h"
#include "StorePath.h"

#include "Platform/Utf.h"
#include "support/FrameStores.h"
#include "support/Files.h"
#include "support/TestEnv.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/FileDialogs.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

using namespace std::chrono_literals;

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// What a stored session shows the user: its track, laps, best lap and racer.
struct Summary
{
    std::wstring track;
    int laps;
    int bestLapNo;
    std::wstring bestLap;
    std::wstring racer;
    int points;
    bool operator==(const Summary&) const = default;
};

void PrintTo(const Summary& s, std::ostream* out)
{
    *out << plat::wideToUtf8(s.track) << " " << s.bestLapNo << "/" << s.laps << " " << plat::wideToUtf8(s.bestLap)
         << " " << plat::wideToUtf8(s.racer) << " " << s.points << " points";
}

std::map<int32_t, Summary> storedSessions()
{
    std::map<int32_t, Summary> out;
    CSessListDb* db = CSessListDb::getInstance();
    const int n = db->countAllSessions();
    std::vector<SessList_S> rows(static_cast<size_t>(std::max(n, 0)));
    if (n > 0)
        db->queryAllSessions(rows.data(), n);
    for (const SessList_S& r : rows)
        out[r.startTime] = {r.sName.str(), r.laps, r.bestLapNo, r.strBestLapTime.str(), r.driver.str(),
                            CSessDb(r.id, L"").countWayPoints()};
    return out;
}

void dropFile(wxWindow* frame, const std::string& path)
{
    // The event owns the array and deletes it.
    auto* files = new wxString[1];
    files[0] = wxString::FromUTF8(path);
    wxDropFilesEvent event(wxEVT_DROP_FILES, 1, files);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}

class SessionFiles : public testenv::DrivePathFixture
{
protected:
    void SetUp() override
    {
        DrivePathFixture::SetUp();
        m_out = testenv::makeTempDir("files");
    }
    void TearDown() override
    {
        DrivePathFixture::TearDown();
    }

    // Two circuit runs read from a drive, packed by the program's package export; the sessions
    // as they were stored are returned. The program is closed again and the next one starts on
    // an empty workspace.
    std::map<int32_t, Summary> packageFromDrive(const std::string& package)
    {
        testenv::LapTimerDrive drive;
        drive.writeConfig("VX-5200RR", "Kim");
        drive.addDeviceTrackRun("23051201", {20, 20, 22, 20}, 1683878400, "BCN01", 260.0);
        drive.addDeviceTrackRun("23051202", {18, 19, 18, 18}, 1683882000, "BCN01", 260.0);
        if (!startProgram())
            return {};
        importFromDrive(drive, [](testenv::ModalScript& script) { chooseAll(script); });
        const std::map<int32_t, Summary> before = storedSessions();
        std::vector<CString> ids;
        const int last = m_pFrame->deviceImport().lastSessionId();
        for (int id : {last - 1, last})
            ids.push_back(wide(std::to_string(id)));
        EXPECT_TRUE(exportSessionPackage(&ids, wide(package), true, true));
        destroyFrame();
        // A workspace of its own on the same computer: the tracks stay.
        m_workspace = testenv::makeTempDir("again") + "/Lapmira_Workspace";
        testenv::rerootFrameStores(m_workspace, m_dataFolder);
        return before;
    }

    // The package chooser: every session ticked and saved.
    static void chooseAllPackaged(testenv::ModalScript& script, const std::string& name)
    {
        script.interact(name, [](wxDialog& shown) {
            auto& dlg = static_cast<CDlgNewSession&>(shown);
            ASSERT_EQ(dlg.rowCount(), 2u);
            for (size_t i = 0; i < dlg.rowCount(); ++i)
                dlg.clickRow(i, true);
            ASSERT_TRUE(testenv::pressButton(dlg, CDlgNewSession::IDC_SAVE));
        });
    }

    // "Import sessions...": the file dialog is given `path` as the user picks it.
    static void pickFile(testenv::ModalScript& script, const std::string& path)
    {
        script.interact("", [path](wxDialog& shown) { testenv::acceptFileDialog(shown, wxString::FromUTF8(path)); });
    }

    std::string m_out;
};
} // namespace

TEST_F(SessionFiles, ASessionPackageComesBackThroughImportSessionsAndThroughADrop)
{
    const std::string package = m_out + "/runs.lqzx";
    const std::map<int32_t, Summary> packed = packageFromDrive(package);
    ASSERT_EQ(packed.size(), 2u);
    for (const auto& [start, s] : packed)
        ASSERT_GE(s.laps, 3) << start;

    // Through "Import sessions...".
    ASSERT_TRUE(createFrame());
    {
        testenv::ModalScript script;
        pickFile(script, package);
        chooseAllPackaged(script, "runs.lqzx");
        sendCommand(kCmdImportSessions);
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(storedSessions(), packed) << "stored as they were packed, analysed again";
    const SessList_S* current = CSessListDb::getInstance()->getCurSession();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(packed.count(current->startTime)) << "an imported session is the current one";
    EXPECT_TRUE(std::filesystem::exists(plat::wideToUtf8(sanaDbPath(wide(m_workspace), current->id).str())));

    // The same package dropped on the window, into a workspace of its own.
    destroyFrame();
    m_workspace = testenv::makeTempDir("dropped") + "/Lapmira_Workspace";
    testenv::rerootFrameStores(m_workspace, m_dataFolder);
    ASSERT_EQ(CSessListDb::getInstance()->countAllSessions(), 0);
    ASSERT_TRUE(createFrame());
    {
        testenv::ModalScript script;
        chooseAllPackaged(script, "runs.lqzx");
        dropFile(m_pFrame, package);
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(storedSessions(), packed);
}

// A file of another type, or one named as a package that is none (not a zip, cut short), is
// named in a message and nothing is stored.
TEST_F(SessionFiles, AnotherFileTypeOrAFileThatIsNoPackageIsNamedInAMessageAndNothingIsStored)
{
    const struct
    {
        const char* name;
        const char* bytes;
        const char* said;
    } cases[] = {
        {"runs.gpx", "<gpx/>", "only session packages (.lqzx) and track packages (.lqz)"},
        {"runs.lqzx", "PK\x03\x04 cut short", "is not a whole session or track package"},
    };
    ASSERT_TRUE(createFrame());
    for (const auto& c : cases)
    {
        const std::string other = m_out + "/" + c.name;
        testenv::writeFile(other, c.bytes);
        testenv::ModalScript script;
        pickFile(script, other);
        script.answer(c.name, wxID_OK);
        sendCommand(kCmdImportSessions);
        EXPECT_EQ(script.pending(), 0u) << c.name;
        ASSERT_EQ(script.messages().size(), 1u) << c.name;
        EXPECT_NE(script.messages()[0].Find(c.said), wxNOT_FOUND) << script.messages()[0];
    }
    EXPECT_EQ(CSessListDb::getInstance()->countAllSessions(), 0);
}

// The package import makes no duplicate test: the same package imported twice gives every
// session twice, each whole and analysed, under ids of its own.
TEST_F(SessionFiles, ASessionPackageImportedTwiceGivesEverySessionTwice)
{
    const std::string package = m_out + "/runs.lqzx";
    const std::map<int32_t, Summary> packed = packageFromDrive(package);
    ASSERT_EQ(packed.size(), 2u);

    ASSERT_TRUE(createFrame());
    for (int round = 0; round < 2; ++round)
    {
        testenv::ModalScript script;
        pickFile(script, package);
        chooseAllPackaged(script, "runs.lqzx");
        sendCommand(kCmdImportSessions);
        EXPECT_EQ(script.pending(), 0u) << "round " << round;
        EXPECT_TRUE(script.messages().empty()) << "round " << round;
    }
    CSessListDb* db = CSessListDb::getInstance();
    const int n = db->countAllSessions();
    ASSERT_EQ(n, 4);
    std::vector<SessList_S> rows(4);
    db->queryAllSessions(rows.data(), n);
    std::map<int32_t, int> copies;
    std::set<int> ids;
    for (const SessList_S& r : rows)
    {
        ASSERT_TRUE(packed.count(r.startTime)) << r.startTime;
        const Summary& p = packed.at(r.startTime);
        EXPECT_EQ((Summary{r.sName.str(), r.laps, r.bestLapNo, r.strBestLapTime.str(), r.driver.str(),
                           CSessDb(r.id, L"").countWayPoints()}),
                  p)
            << "session " << r.id;
        EXPECT_TRUE(std::filesystem::exists(plat::wideToUtf8(sanaDbPath(wide(m_workspace), r.id).str())));
        ++copies[r.startTime];
        ids.insert(r.id);
    }
    EXPECT_EQ(ids.size(), 4u);
    for (const auto& [start, count] : copies)
        EXPECT_EQ(count, 2) << start;
    EXPECT_TRUE(db->queryUnfinishedImports().empty());
}
