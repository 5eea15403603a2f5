// The window's commands that analyse several sessions again, met with damaged sessions among
// them: four runs of one track read from a drive, two of them damaged between two runs of the
// program. Each command leaves the damaged ones byte for byte as they were, says them in one box
// in the display language, and analyses the whole ones as it means to.

#include "MainFrame.h"

#include "BatchReanalysis.h"
#include "BeaconLines.h"
#include "DlgBeacon.h"
#include "DlgRecordList.h"
#include "FrameCommandTable.h"
#include "FrameCommands.h"
#include "LocalTrackDb.h"
#include "RecordListGrid.h"
#include "SessListDb.h"
#include "TrackBeaconFiles.h"
#include "TrackDialogServices.h"

#include "Platform/Utf.h"
#include "support/DisplayLanguage.h"
#include "support/Files.h"
#include "support/FrameStores.h"
#include "support/TestEnv.h"
#include "support/ui/ChosenTrackFile.h"
#include "support/ui/LangText.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserTrackSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Runs five commands against three kinds of damage, one parameter row for each pair. A case
// imports the runs, starts once more to see which session becomes current, sorts the ids into
// current, whole and damaged, and spoils the files while no program runs; only then does the
// command come. Answers to the expected boxes are queued on a ModalScript before the step that
// raises them. File contents and lap counts noted during the preparation are compared afterwards,
// the damaged files once the program has ended.
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// Four runs round the loop on the device's track BCN01, as LoopTrackDrive's two.
class FourRunDrive : public testenv::LapTimerDrive
{
public:
    FourRunDrive()
    {
        writeConfig("VX-5200RR", "Kim");
        // The same gates and width go to each run, so the four sessions share one track and a
        // change to its gates concerns all of them.
        const std::vector<double> gates{straight(0) + 100, straight(1) + 100, straight(2) + 160};
        const int width = testenv::LoopTrackDrive::kWidth;
        addDeviceTrackRun("23051201", {20, 20, 20, 20}, 1683878400, "BCN01", gates, width);
        addDeviceTrackRun("23051202", {18, 18, 18, 18}, 1683882000, "BCN01", gates, width);
        addDeviceTrackRun("23051203", {19, 19, 19, 19}, 1683885600, "BCN01", gates, width);
        addDeviceTrackRun("23051204", {21, 21, 21, 21}, 1683889200, "BCN01", gates, width);
        offer(false);
    }
};

// The text that says the damaged sessions, after its count, in the display language.
wxString damagedSessionsText()
{
    // The part up to and including the two characters of the placeholder is cut off, so the rest
    // matches whatever count is filled in. For a text such as "%d sessions", Find gives 0 and "
    // sessions" remains.
    const wxString text = testenv::langText(2900);
    return text.Mid(text.Find("%d") + 2);
}

// What is done to each damaged session's file while the program is not running.
enum class Damage_E
{
    // This and kPointsMissing hit the "sess" file; kAnalysisJunk hits the "sana" file. damagedFile
    // makes the same choice, so a new kind has to be added there, in damageText and in
    // startWithTwoDamaged.
    kPointsCutInHalf,
    kAnalysisJunk,
    kPointsMissing,
};

enum class Command_E
{
    kImportTrack,     // Beacon > Import track: a gate file with the start line alone
    kDeleteAllBeacons,
    kBatch,           // a split drawn on page 4, then the batch over the track's other sessions
    kStart,           // a start that finds the sessions recorded for a re-analysis
    kTypeToDrag,      // the list's Type cell set to drag on a damaged session's row
};

struct Case_S
{
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char* name;
    Command_E command;
    Damage_E damage;
    WORD language;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of Case_S;
// without it a failure would print the case as raw bytes.
void PrintTo(const Case_S& c, std::ostream* out)
{
    *out << c.name;
}

// GoogleTest makes a new fixture object for each case, so the ids and saved bytes below start
// empty and are filled by startWithTwoDamaged, which a test calls before any of the other helpers.
class DamagedSessionCommands : public testenv::DrivePathFixture, public ::testing::WithParamInterface<Case_S>
{
protected:
    void TearDown() override
    {
        // The session list is one shared instance that outlives the test, so its current session
        // is cleared last, and the next test does not begin with this one's.
        DrivePathFixture::TearDown();
        CSessListDb::getInstance()->setCurSession(0);
    }

    std::string sessionFile(const char* prefix, int id) const
    {
        // For example, "sana" and 7 give sessions/sana_7.db in the workspace.
        return m_workspace + "/sessions/" + prefix + "_" + std::to_string(id) + ".db";
    }
    std::string damagedFile(int id) const
    {
        return sessionFile(GetParam().damage == Damage_E::kAnalysisJunk ? "sana" : "sess", id);
    }
    int damageText() const
    {
        // The number of the language text that reports this kind of damage when a single session
        // is refused. A missing points file leaves the switch and takes the last return.
        switch (GetParam().damage)
        {
        case Damage_E::kPointsCutInHalf:
            return 2481;
        case Damage_E::kAnalysisJunk:
            return 2482;
        case Damage_E::kPointsMissing:
            break;
        }
        return 2487;
    }

    // The four runs read in; the program started again to learn the session its start makes
    // current, which stays whole with one other; the two others damaged before the next start.
    // `beforeStart` runs while the program is not running, after the damage.
    void startWithTwoDamaged(const std::function<void()>& beforeStart = {})
    {
        FourRunDrive drive;
        ASSERT_TRUE(startProgram());
        importFromDrive(drive, [](testenv::ModalScript& script) { chooseAll(script); });
        // A failed ASSERT leaves only the function it stands in, so a failure inside the import
        // has to be looked for here; the callers of this function do the same.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CSessListDb::getInstance()->countAllSessions(), 4);
        // Copied now because the drive and its track are gone when this function returns; the
        // batch case draws this gate later.
        m_gate = drive.track().gate(3, 200.0);
        endProgram();
        restartStores();
        ASSERT_TRUE(createFrame());
        ASSERT_NE(CSessListDb::getInstance()->getCurSession(), nullptr);
        // The id is kept, not the pointer, because the program ends and the stores are restarted
        // before it is used.
        m_current = CSessListDb::getInstance()->getCurSession()->id;
        // Room for exactly the four sessions counted above.
        SessList_S rows[4];
        CSessListDb::getInstance()->queryAllSessions(rows, 4);
        LocalTrack_S track;
        ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"*BCN01", &track));
        m_gateFile = m_dataFolder + "/maps/bcns/" + std::to_string(track.id) + ".bcns";
        endProgram();

        for (const SessList_S& row : rows)
        {
            if (row.id == m_current)
                continue;
            // 0 means that no whole session is chosen yet. With rows 1, 2, 3, 4 and 4 current, 1
            // becomes the whole one and 2 and 3 are damaged.
            if (!m_whole)
                m_whole = row.id;
            else
                m_damaged.push_back(row.id);
        }
        ASSERT_EQ(m_damaged.size(), 2u);
        // Saved before anything is analysed again, as the state that expectAnalysedAgain compares
        // with.
        for (int id : {m_current, m_whole})
            m_analysisBefore[id] = testenv::readAll(sessionFile("sana", id));
        for (int id : m_damaged)
        {
            const std::string path = damagedFile(id);
            std::string bytes = testenv::readAll(path);
            // Makes sure there is a real file to spoil: an unreadable one would come back empty,
            // and the 100 bytes replaced below need at least that length.
            ASSERT_GT(bytes.size(), 4096u);
            switch (GetParam().damage)
            {
            case Damage_E::kPointsCutInHalf:
                bytes.resize(bytes.size() / 2);
                break;
            case Damage_E::kAnalysisJunk:
                // As many bytes go in as come out, so the length stays and only the start of the
                // file is junk.
                bytes.replace(0, 100, std::string(100, '#'));
                break;
            case Damage_E::kPointsMissing:
                fs::remove(path);
                // No bytes means that the file must still be absent at the end. The continue goes
                // on to the next session, past the write and the lap count below.
                m_files[path] = std::nullopt;
                continue;
            }
            testenv::writeFile(path, bytes);
            m_files[path] = bytes;
            SessList_S row;
            CSessListDb::getInstance()->querySessionById(id, &row);
            m_lapsBefore[id] = row.laps;
        }
        // Runs on the stores of the ended program, before they are restarted, so that what it
        // records is there for the next start to find.
        if (beforeStart)
            beforeStart();
        restartStores();
        // Switched last, so that the import and the restart above run in the language the test
        // began with and only the start that follows uses the case's own.
        m_language.switchTo(GetParam().language);
    }

    // The damaged files as the damage left them, their rows' laps as before.
    void expectDamagedUntouched()
    {
        for (const auto& [path, bytes] : m_files)
        {
            if (bytes)
                EXPECT_EQ(testenv::readAll(path), *bytes) << path << " is never written";
            else
                EXPECT_FALSE(fs::exists(path)) << path << " is never made anew";
        }
        for (const auto& [id, laps] : m_lapsBefore)
        {
            SessList_S row;
            CSessListDb::getInstance()->querySessionById(id, &row);
            EXPECT_EQ(row.laps, laps) << "session " << id;
        }
    }

    // The one box of the command that says the damaged sessions: each one's file named in it.
    void expectOneBoxNamingBoth(const testenv::ModalScript& script)
    {
        // The script also holds other boxes, such as the question before a deletion, so they are
        // sorted out by text before counting.
        std::vector<wxString> said;
        for (const wxString& text : script.messages())
            if (text.Contains(damagedSessionsText()))
                said.push_back(text);
        ASSERT_EQ(said.size(), 1u) << "said once";
        for (int id : m_damaged)
            EXPECT_NE(said[0].find(wxString::FromUTF8(damagedFile(id))), wxString::npos) << said[0].utf8_string();
    }

    // A whole session analysed again: its analysis file is another now.
    void expectAnalysedAgain(int id)
    {
        // Only for m_whole and m_current: no bytes were saved for other ids, and the lookup would
        // then compare with an empty string.
        EXPECT_NE(testenv::readAll(sessionFile("sana", id)), m_analysisBefore[id]) << "session " << id;
    }

    int laps(int id)
    {
        SessList_S row;
        CSessListDb::getInstance()->querySessionById(id, &row);
        return row.laps;
    }

    bool sendCommand(int id)
    {
        // The event is handled before this returns, with any modal box the handler opens, so the
        // answers must be queued on the script before the call.
        wxCommandEvent event(wxEVT_MENU, frameMenuItemId(id));
        event.SetEventObject(m_pFrame);
        return m_pFrame->ProcessWindowEvent(event);
    }

    testenv::DisplayLanguage m_language;
    int m_current = 0;
    int m_whole = 0;
    // In the order in which queryAllSessions gave the rows. The comparisons with the sorted list
    // of pending sessions rely on that being ascending.
    std::vector<int> m_damaged;
    std::string m_gateFile;
    Beacon_S m_gate{};
    // The expected content of each damaged file by its path; an empty optional stands for a
    // removed file.
    std::map<std::string, std::optional<std::string>> m_files;
    std::map<int, std::string> m_analysisBefore;
    // Filled only for damaged sessions whose file still exists.
    std::map<int, int> m_lapsBefore;
};

TEST_P(DamagedSessionCommands, TheDamagedSessionsAreSaidOnceAndLeftAndTheOthersAnalysed)
{
    const Case_S c = GetParam();
    if (c.command == Command_E::kStart)
    {
        // What a gate change a stop cut short leaves: every session of the track recorded.
        startWithTwoDamaged([this] {
            ASSERT_TRUE(CSessListDb::getInstance()->beginReanalysis({m_whole, m_damaged[0], m_damaged[1], m_current}));
        });
        // Also catches the ASSERT in the hook above, which leaves only the lambda.
        if (HasFatalFailure())
            return;
        testenv::ModalScript script;
        // Queued before the frame is created, because here the start itself raises the box.
        script.answer(damagedSessionsText(), wxID_OK);
        ASSERT_TRUE(createFrame());
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; })) << "said at start";
        expectOneBoxNamingBoth(script);
        std::vector<int> left = CSessListDb::getInstance()->pendingReanalyses();
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, m_damaged) << "the damaged ones stay recorded, the whole ones are analysed";
        // Ended before the files are compared, so that a late write by the running program or at
        // its end would be noticed too.
        endProgram();
        expectDamagedUntouched();
        return;
    }

    startWithTwoDamaged();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(createFrame());
    ASSERT_EQ(CSessListDb::getInstance()->getCurSession()->id, m_current) << "the same start, nothing said";
    // A copy, because the current row may change while the commands run.
    const SessList_S current = *CSessListDb::getInstance()->getCurSession();
    testenv::ModalScript script;
    switch (c.command)
    {
    case Command_E::kImportTrack: {
        std::vector<CString> lines;
        ASSERT_TRUE(readTextLines(wide(m_gateFile), &lines));
        // With a start line alone the import would change nothing; further lines make sure that
        // keeping only the first one alters the track.
        ASSERT_GT(lines.size(), 1u);
        const std::string chosen = testenv::makeTempDir("pick") + "/start.bcns";
        ASSERT_TRUE(writeGateFile(wide(chosen), {lines[0]}));
        // Takes the place of the file dialog and hands the command the path just written; the
        // frame owns it from here on.
        m_pFrame->setTrackDialogs(std::make_unique<testenv::ChosenTrackFile>(wide(chosen)));
        script.answer(damagedSessionsText(), wxID_OK);
        sendCommand(kCmdBeaconImport);
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; }));
        expectAnalysedAgain(m_whole);
        expectAnalysedAgain(m_current);
        break;
    }
    case Command_E::kDeleteAllBeacons:
        // Two boxes in this order: the question whether to delete, answered with yes, then the one
        // about the damaged sessions.
        script.answer(testenv::langText(718), wxID_YES).answer(damagedSessionsText(), wxID_OK);
        sendCommand(kCmdDeleteAllBeacons);
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; }));
        EXPECT_EQ(laps(m_whole), 0) << "no gate, no lap";
        EXPECT_EQ(laps(m_current), 0);
        break;
    case Command_E::kBatch:
        script.answer(damagedSessionsText(), wxID_OK);
        testenv::drawGateOnBeaconPage(*m_pFrame, CDlgBeacon::IDC_TOOL_SPLIT, m_gate.lat, m_gate.lon, m_gate.heading,
                                      m_gate.width);
        // Drawing the split only leaves the batch pending; the test starts it itself once that is
        // so.
        ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->timerNotices().isBatchCalcPending(); }));
        m_pFrame->timerNotices().startSessionBatchCalc();
        // An answered box alone does not mean that the batch is over. The analysis files are read
        // right after this, so the wait also asks for full progress, no running job and an enabled
        // frame.
        EXPECT_TRUE(testenv::pumpUntil([&] {
            return script.pending() == 0 && m_pFrame->batchReanalysis().getJobProgress() == 100 &&
                   !m_pFrame->batchReanalysis().isRunning() && m_pFrame->IsEnabled();
        }));
        expectAnalysedAgain(m_whole);
        expectAnalysedAgain(m_current);
        {
            std::vector<int> left = CSessListDb::getInstance()->pendingReanalyses();
            // Sorted because the comparison is by position, while the order of the pending list
            // does not matter here.
            std::sort(left.begin(), left.end());
            EXPECT_EQ(left, m_damaged) << "the damaged ones stay recorded for the next start";
        }
        break;
    case Command_E::kTypeToDrag: {
        auto* records = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
        ASSERT_NE(records, nullptr);
        CRecordListGrid* grid = records->grid();
        int row = 0;
        // The grid's order need not be that of the ids, so the row is searched for; reaching the
        // end means that the session is not listed, which the ASSERT below catches.
        while (row < grid->GetNumberRows() && grid->rows()[static_cast<size_t>(row)].session.id != m_damaged[0])
            ++row;
        ASSERT_LT(row, grid->GetNumberRows());
        // Refused before the conditions are asked for: the file is said, the type stays.
        script.answer(testenv::textBefore(damageText()), wxID_OK);
        grid->changeRaceType(row, RACE_DRAG);
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; }));
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_NE(script.messages()[0].find(wxString::FromUTF8(damagedFile(m_damaged[0]))), wxString::npos)
            << script.messages()[0].utf8_string();
        SessList_S after;
        CSessListDb::getInstance()->querySessionById(m_damaged[0], &after);
        // The current session's type serves as the expected one, since all four runs were imported
        // alike.
        EXPECT_EQ(after.raceType, current.raceType);
        // This case ends here: its box names one file and uses another text, so the shared check
        // after the switch does not fit.
        endProgram();
        expectDamagedUntouched();
        return;
    }
    // Dealt with before the switch and listed only so that each command has its case.
    case Command_E::kStart:
        break;
    }
    // Shared by the import, the deletion and the batch. A failed ASSERT inside returns only from
    // the helper, so the program is still ended and the files are still compared.
    expectOneBoxNamingBoth(script);
    endProgram();
    expectDamagedUntouched();
}

constexpr WORD kEnglish = kLangEnglishUS;
constexpr WORD kGerman = 1031;

// Five commands with three kinds of damage give fifteen cases, one of them in German so that the
// box is also checked in another language. A new command needs a row for each kind of damage.
INSTANTIATE_TEST_SUITE_P(
    Commands, DamagedSessionCommands,
    ::testing::Values(
        Case_S{"ImportTrack_PointsCut", Command_E::kImportTrack, Damage_E::kPointsCutInHalf, kEnglish},
        Case_S{"ImportTrack_AnalysisJunk", Command_E::kImportTrack, Damage_E::kAnalysisJunk, kEnglish},
        Case_S{"ImportTrack_PointsMissing", Command_E::kImportTrack, Damage_E::kPointsMissing, kEnglish},
        Case_S{"DeleteAllBeacons_PointsCut_German", Command_E::kDeleteAllBeacons, Damage_E::kPointsCutInHalf,
               kGerman},
        Case_S{"DeleteAllBeacons_AnalysisJunk", Command_E::kDeleteAllBeacons, Damage_E::kAnalysisJunk, kEnglish},
        Case_S{"DeleteAllBeacons_PointsMissing", Command_E::kDeleteAllBeacons, Damage_E::kPointsMissing, kEnglish},
        Case_S{"Batch_PointsCut", Command_E::kBatch, Damage_E::kPointsCutInHalf, kEnglish},
        Case_S{"Batch_AnalysisJunk", Command_E::kBatch, Damage_E::kAnalysisJunk, kEnglish},
        Case_S{"Batch_PointsMissing", Command_E::kBatch, Damage_E::kPointsMissing, kEnglish},
        Case_S{"Start_PointsCut", Command_E::kStart, Damage_E::kPointsCutInHalf, kEnglish},
        Case_S{"Start_AnalysisJunk", Command_E::kStart, Damage_E::kAnalysisJunk, kEnglish},
        Case_S{"Start_PointsMissing", Command_E::kStart, Damage_E::kPointsMissing, kEnglish},
        Case_S{"TypeToDrag_PointsCut", Command_E::kTypeToDrag, Damage_E::kPointsCutInHalf, kEnglish},
        Case_S{"TypeToDrag_AnalysisJunk", Command_E::kTypeToDrag, Damage_E::kAnalysisJunk, kEnglish},
        Case_S{"TypeToDrag_PointsMissing", Command_E::kTypeToDrag, Damage_E::kPointsMissing, kEnglish}),
    [](const ::testing::TestParamInfo<Case_S>& info) { return std::string(info.param.name); });
} // namespace
