// The import dialogs, shown for real and worked through their controls.

#include "DlgAddSessNote.h"
#include "DlgNewSession.h"
#include "DlgTypeSetting.h"
#include "K3kReadLog.h"
#include "RegistrySetting.h"
#include "SessList.h"
#include "SessPackageFormat.h"

#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace
{
// The test environment and the device fixture hand out paths as UTF-8 std::string, while the
// dialogs take and return CString. Paths pass through here on the way in and again when a result
// is compared.
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// Hands the event straight to the button's handler chain, so the dialog has already reacted when
// this returns. No real mouse input is involved; userClick further down is the variant that goes
// through the window system.
void click(wxWindow* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->HandleWindowEvent(event);
}

// A lap timer's session folder with these runs (a .BIN and its .DAT each) in `type`.
std::string sessionFolder(const std::string& type, const std::vector<std::string>& runs)
{
    // Each run gets the same log content, so only the file names can tell the runs apart in a
    // list. The .DAT text carries the run's name, which lets a test trace a copied file back to
    // its source.
    const std::string root = testenv::makeTempDir("device") + "/SESSION";
    for (const std::string& run : runs)
        devlog::writeRun(root + "/" + type, run, devlog::binLog({{24.0, 121.0, 1683849600}}), "DAT " + run);
    // The trailing slash is part of the result: callers append a type folder directly, as in
    // folder + "DRAG".
    return root + "/";
}

// Writes `s` as package entry number `n`. The ASSERT leaves only this helper when writing fails;
// the calling test runs on and would then see a missing row.
void writeSummary(const std::string& folder, int n, const SessList_S& s)
{
    const CString path = wide(folder) + packageEntryName(L"summary", n, L"txt");
    ASSERT_TRUE(writeUnicodeTextFile(path, makeSessionSummaryText(s, true, true, CString())));
}
} // namespace

TEST(DlgTypeSetting, EachPositionGivesItsRaceTypeAndThePromptKeepsTheDialogOpen)
{
    // The first three positions run against the race types: 1, 2, 3 give 2, 1, 0. From position 4
    // on the race type is the position less one, so 7 gives 6. Position 0 is the prompt, which
    // makes seven entries without the roadbook and eight with it.
    const struct
    {
        bool roadbook;
        int position;
        int raceType;
    } cases[] = {{false, 1, 2}, {false, 2, 1}, {false, 3, 0}, {false, 4, 3},
                 {false, 5, 4}, {false, 6, 5}, {true, 7, 6}};
    for (const auto& c : cases)
    {
        // ShowModal blocks until the dialog ends, so what is to be done inside must be registered
        // before it. The lambda runs while the dialog is modal.
        testenv::ModalScript script;
        script.interact("Racing Type Setting", [&c](wxDialog& dlg) {
            auto* combo = static_cast<wxChoice*>(dlg.FindWindow(DlgTypeSetting::IDC_RACE_TYPE));
            EXPECT_EQ(combo->GetCount(), c.roadbook ? 8u : 7u);
            EXPECT_EQ(combo->GetString(1), "Data Analysis -- Category 1");
            click(dlg.FindWindow(wxID_OK)); // the prompt: nothing happens
            EXPECT_TRUE(dlg.IsModal());
            combo->SetSelection(c.position);
            click(dlg.FindWindow(wxID_OK));
        });
        DlgTypeSetting dlg(nullptr);
        // Set between construction and ShowModal: the number of choices the script sees depends on
        // it.
        dlg.m_bAllowRoadbook = c.roadbook;
        EXPECT_EQ(dlg.ShowModal(), wxID_OK);
        EXPECT_EQ(dlg.m_nRaceType, c.raceType) << c.position;
        EXPECT_EQ(dlg.m_pUser, nullptr);
    }
}

TEST(DlgAddSessNote, OkStoresBothTextsAndCancelNeither)
{
    CString driver = L"Kim";
    CString note = L"Dry";
    // Cancel has to come first. It leaves Kim and Dry in place, which the script expects to find
    // in the fields on both passes; after an OK the second pass would open with Lee.
    for (int button : {wxID_CANCEL, wxID_OK})
    {
        testenv::ModalScript script;
        script.interact("Lapmira", [button](wxDialog& dlg) {
            auto* racer = static_cast<wxTextCtrl*>(dlg.FindWindow(CDlgAddSessNote::IDC_RACER));
            EXPECT_EQ(racer->GetValue(), "Kim");
            EXPECT_EQ(static_cast<wxTextCtrl*>(dlg.FindWindow(CDlgAddSessNote::IDC_NOTE))->GetValue(), "Dry");
            racer->SetValue("Lee");
            static_cast<wxTextCtrl*>(dlg.FindWindow(CDlgAddSessNote::IDC_NOTE))->SetValue("Wet\nand cold");
            if (button == wxID_OK)
                click(dlg.FindWindow(wxID_OK));
            else
                dlg.EndModal(wxID_CANCEL);
        });
        // The dialog gets pointers to the caller's strings, so both must outlive it. The checks
        // after the loop show what the OK pass wrote through them, with the note's line break
        // still a plain "\n".
        CDlgAddSessNote dlg(&driver, &note, nullptr);
        EXPECT_EQ(dlg.ShowModal(), button);
        if (button == wxID_CANCEL)
        {
            EXPECT_EQ(driver, CString(L"Kim"));
            EXPECT_EQ(note, CString(L"Dry"));
        }
    }
    EXPECT_EQ(driver, CString(L"Lee"));
    EXPECT_EQ(note, CString(L"Wet\nand cold"));
}

TEST(DlgNewSession, DeviceRunsAreListedNewestFirstAndTheChosenOnesCopiedByRow)
{
    const std::string workspace = testenv::makeTempDir("ws");
    CRegistrySetting::g_SetWorkspaceLocation(wide(workspace));
    // A name such as 23051204 is split into date and run number for its label, "2023-05-12 Run04".
    // TRACK does not have that form, is shown as it stands and sorts ahead of the dated runs.
    const std::string folder =
        sessionFolder("CIRCUIT", {"23051201", "23051202", "23051203", "23051204", "TRACK"});
    // One run in the drag folder, so that a switch to drag is visible in the row count: five rows
    // become one.
    devlog::writeRun(folder + "DRAG", "23051301", devlog::binLog({}), "");
    std::vector<CString> files, racers, notes;
    testenv::ModalScript script;
    script.interact("Lapmira - VX-5200RR", [&](wxDialog& shown) {
        auto& dlg = static_cast<CDlgNewSession&>(shown);
        ASSERT_EQ(dlg.rowCount(), 5u);
        EXPECT_EQ(dlg.rowCheck(0)->GetLabel(), " [1] TRACK");
        EXPECT_EQ(dlg.rowCheck(1)->GetLabel(), " [2] 2023-05-12 Run04");
        EXPECT_EQ(dlg.rowCheck(4)->GetLabel(), " [5] 2023-05-12 Run01");
        EXPECT_EQ(dlg.rowCheck(0)->GetId(), CDlgNewSession::IDC_ROW_CHECK);
        EXPECT_EQ(dlg.racerEdit(3)->GetValue(), "Kim");
        dlg.clickRow(1, true);
        dlg.racerEdit(1)->SetValue("Lee");
        dlg.noteEdit(1)->SetValue("first");
        // Unticking hides the row's fields but must not clear them, so that a tick removed by
        // mistake costs no typing.
        dlg.clickRow(1, false);
        EXPECT_FALSE(dlg.racerEdit(1)->IsShown());
        dlg.clickRow(1, true);
        EXPECT_EQ(dlg.racerEdit(1)->GetValue(), "Lee") << "unticking keeps the texts";
        dlg.clickRow(4, true);
        // Another circuit category keeps the list and its ticks; drag relists.
        dlg.chooseType(3);
        EXPECT_TRUE(dlg.rowCheck(4)->GetValue());
        dlg.chooseType(4);
        EXPECT_EQ(dlg.rowCount(), 1u);
        EXPECT_FALSE(dlg.allBox()->GetValue());
        // The list has been filled anew for drag and again for this return to circuit. The script
        // therefore enters its ticks and texts once more instead of relying on the earlier ones.
        dlg.chooseType(2);
        ASSERT_EQ(dlg.rowCount(), 5u);
        dlg.clickRow(1, true);
        dlg.racerEdit(1)->SetValue("Lee");
        dlg.noteEdit(1)->SetValue("first");
        dlg.clickRow(4, true);
        dlg.clickSave();
    });
    CDlgNewSession dlg(wide(folder), 0, 0, nullptr);
    // The device type selects the title and the folders listed. The three output vectors are
    // filled through these pointers when the dialog is saved, so they are declared ahead of the
    // dialog and outlive it.
    dlg.m_nDeviceType = 4;
    dlg.m_strDefaultRacer = L"Kim";
    dlg.m_pSelectedOut = &files;
    dlg.m_pRacersOut = &racers;
    dlg.m_pNotesOut = &notes;
    ASSERT_EQ(dlg.ShowModal(), wxID_OK);
    // chooseType counts from 0 and has no prompt entry, unlike the positions in DlgTypeSetting:
    // index 2 is the third category, whose race type is 0.
    EXPECT_EQ(dlg.getRaceType(), 0) << "the third category is race type 0";
    const std::string readlog = workspace + "/readlog/";
    // Copies are named after the row index, counted from 0, and not after the run or the number in
    // the label. Row 1 is labelled "[2]" and holds Run04, so 1.BIN and 1.DAT come from 23051204;
    // row 4 holds Run01.
    EXPECT_EQ(files, (std::vector<CString>{wide(readlog + "1.BIN"), wide(readlog + "4.BIN")}));
    EXPECT_EQ(racers, (std::vector<CString>{L"Lee", L"Kim"}));
    // The three vectors run in parallel, one entry for each copied row. Row 4 was ticked without
    // typing, so it brings the default racer and an empty note.
    EXPECT_EQ(notes, (std::vector<CString>{L"first", L""}));
    EXPECT_EQ(testenv::readAll(readlog + "1.DAT"), "DAT 23051204");
    EXPECT_EQ(testenv::readAll(readlog + "4.DAT"), "DAT 23051201");
    EXPECT_FALSE(std::filesystem::exists(readlog + "0.BIN"));
}

TEST(DlgNewSession, TheDataLoggerListsGpsLogForEveryTypeAndALostLogIsLeftOut)
{
    const std::string workspace = testenv::makeTempDir("ws");
    CRegistrySetting::g_SetWorkspaceLocation(wide(workspace));
    const std::string folder = sessionFolder("GPSLOG", {"23051201", "23051202"});
    std::vector<CString> files, racers, notes;
    testenv::ModalScript script;
    script.interact("HB-7500RR", [&](wxDialog& shown) {
        auto& dlg = static_cast<CDlgNewSession&>(shown);
        ASSERT_EQ(dlg.rowCount(), 2u);
        // Drag is chosen, but this device type has its runs in GPSLOG whatever the type, so the
        // same two rows stay.
        dlg.chooseType(4);
        ASSERT_EQ(dlg.rowCount(), 2u);
        dlg.clickAll(true);
        EXPECT_TRUE(dlg.rowCheck(0)->GetValue() && dlg.rowCheck(1)->GetValue());
        // The log disappears after the list was built from it. The newest run is on top, so this
        // is row 0, and its copy is the one that fails on saving.
        std::filesystem::remove(folder + "GPSLOG/23051202.BIN");
        dlg.clickSave();
    });
    // The failure message comes up while the chooser's save is still running, so its answer must
    // be registered before ShowModal as well.
    script.answer("could not be copied", wxID_OK);
    CDlgNewSession dlg(wide(folder), 0, 0, nullptr);
    dlg.m_nDeviceType = 3;
    dlg.m_pSelectedOut = &files;
    dlg.m_pRacersOut = &racers;
    dlg.m_pNotesOut = &notes;
    ASSERT_EQ(dlg.ShowModal(), wxID_OK);
    // Only row 1 was copied, and it keeps its own number instead of moving up to 0. The lost row's
    // racer and note are dropped too, or the vectors would no longer match by index.
    EXPECT_EQ(files, std::vector<CString>{wide(workspace + "/readlog/1.BIN")});
    EXPECT_EQ(racers.size(), 1u);
    EXPECT_EQ(notes.size(), 1u);
    EXPECT_EQ(dlg.getRaceType(), 4);
}

TEST(DlgNewSession, APackageIsListedFromItsSummariesAndStartsChosen)
{
    const std::string folder = testenv::makeTempDir("package") + "/";
    SessList_S drag;
    drag.raceType = 4;
    drag.startTime = 1683849600;
    // In minutes: the start time is midnight UTC on 2023-05-12, and 120 minutes make it the
    // 02:00:00 seen in the labels.
    drag.timezone = 120;
    drag.sName = L"Christmas Tree";
    drag.driver = L"";
    drag.desc = L"line one\r\nline two";
    writeSummary(folder, 0, drag);
    // The struct is reused, so race type, start time and time zone carry over and only the texts
    // differ between the two entries.
    drag.sName = L"0-100 km/h";
    drag.driver = L"Kim";
    drag.desc = L"";
    writeSummary(folder, 1, drag);

    testenv::ModalScript script;
    script.interact("Lapmira - pack.lqzx", [](wxDialog& shown) {
        auto& dlg = static_cast<CDlgNewSession&>(shown);
        ASSERT_EQ(dlg.rowCount(), 2u);
        // The stored name "Christmas Tree" is shown as "0-1/4 mile", while "0-100 km/h" appears
        // unchanged. Code that looks for a row by its label has to allow for that.
        EXPECT_EQ(dlg.rowCheck(0)->GetLabel(), "2023/05/12 02:00:00 - 0-1/4 mile");
        EXPECT_EQ(dlg.rowCheck(1)->GetLabel(), "2023/05/12 02:00:00 - 0-100 km/h");
        EXPECT_TRUE(dlg.rowCheck(0)->GetValue() && dlg.rowCheck(1)->GetValue() && dlg.allBox()->GetValue());
        // The type comes from the package's summaries here, so the user cannot change it.
        EXPECT_FALSE(dlg.typeCombo()->IsEnabled());
        EXPECT_EQ(dlg.typeCombo()->GetString(0), "Drag Racing");
        EXPECT_EQ(dlg.FindWindow(CDlgNewSession::IDC_SAVE)->GetLabel(), "Save");
        dlg.clickSave();
    });
    // The second argument selects the source of the rows: 0 a device folder, 1 a package, 2 the
    // lists of names and paths given by pointer.
    CDlgNewSession dlg(CString(), 1, 0, nullptr);
    sessionChooser_V& chooser = dlg;
    std::vector<CString> indexes, racers, notes;
    ASSERT_TRUE(chooser.choosePackageSessions(wide(folder), L"pack.lqzx", indexes, racers, notes));
    // The indexes are the summary numbers as text. An empty driver comes back as "--", and a note
    // that has text gains a closing line break while an empty one stays empty.
    EXPECT_EQ(indexes, (std::vector<CString>{L"0", L"1"}));
    EXPECT_EQ(racers, (std::vector<CString>{L"--", L"Kim"}));
    EXPECT_EQ(notes, (std::vector<CString>{L"line one\r\nline two\r\n", L""}));
    EXPECT_EQ(chooser.getRaceType(), 4);
}

namespace
{
// A left click where the user points at `target`, through the window system; true once `done`
// holds.
bool userClick(wxWindow* target, const std::function<bool()>& done)
{
    // A click on a control that is hidden or disabled would go nowhere, so this waits for it first
    // and reports failure when the wait runs out.
    if (!target || !testenv::pumpUntil([target] { return target->IsShownOnScreen() && target->IsEnabled(); }))
        return false;
    const wxRect on = target->GetScreenRect();
    wxUIActionSimulator mouse;
    // Eight pixels in from the left edge, or half the width if that is less: a control 10 pixels
    // wide is hit at 5, so the point stays inside it.
    mouse.MouseMove(on.GetLeft() + std::min(8, on.width / 2), on.GetTop() + on.height / 2);
    mouse.MouseClick();
    // The simulated input arrives through the event queue after MouseClick has returned. Without
    // pumping until `done` holds, the caller would look at the old state.
    return testenv::pumpUntil(done);
}
} // namespace

// The package chooser worked with the mouse and the keyboard: a click on "All" gives every row
// the state "All" then has, whatever the rows were (a row's own click leaves "All" alone); Return
// in a field does not end the chooser; Save ends it also with nothing ticked.
TEST(DlgNewSession, AllGivesEveryRowItsStateAndSaveEndsTheChooserAlsoWithNothingTicked)
{
    const std::string folder = testenv::makeTempDir("package") + "/";
    SessList_S s;
    s.raceType = 1;
    s.sName = L"*Home";
    for (int n = 0; n < 3; ++n)
    {
        s.startTime = 1683849600 + n * 3600;
        writeSummary(folder, n, s);
    }
    // Writes the state as text, one character per row and then " all" if that box is ticked: "x-x
    // all" is the middle row unticked with "All" still on.
    auto ticks = [](CDlgNewSession& dlg) {
        std::string out;
        for (size_t i = 0; i < dlg.rowCount(); ++i)
            out += dlg.rowCheck(i)->GetValue() ? 'x' : '-';
        return out + (dlg.allBox()->GetValue() ? " all" : "");
    };
    testenv::ModalScript script;
    script.drive("Lapmira - p.lqzx", [&](wxDialog& shown) {
        auto& dlg = static_cast<CDlgNewSession&>(shown);
        ASSERT_EQ(dlg.rowCount(), 3u);
        EXPECT_EQ(ticks(dlg), "xxx all");
        ASSERT_TRUE(userClick(dlg.rowCheck(1), [&] { return !dlg.rowCheck(1)->GetValue(); }));
        EXPECT_EQ(ticks(dlg), "x-x all");
        // "All" was ticked: the click unticks it, and with it every row.
        ASSERT_TRUE(userClick(dlg.allBox(), [&] { return !dlg.allBox()->GetValue(); }));
        EXPECT_EQ(ticks(dlg), "---");
        ASSERT_TRUE(userClick(dlg.rowCheck(0), [&] { return dlg.rowCheck(0)->GetValue(); }));
        EXPECT_EQ(ticks(dlg), "x--");
        ASSERT_TRUE(userClick(dlg.allBox(), [&] { return dlg.allBox()->GetValue(); }));
        EXPECT_EQ(ticks(dlg), "xxx all");

        // Return in the racer field, then a click behind it: once the click is seen, so was the
        // Return, and the chooser is still there.
        wxTextCtrl* racer = dlg.racerEdit(2);
        // Keys go to whichever window has the focus, so the dialog is brought to the front and the
        // focus awaited before Return is sent.
        dlg.Raise();
        racer->SetFocus();
        ASSERT_TRUE(testenv::pumpUntil([racer] { return wxWindow::FindFocus() == racer; }));
        wxUIActionSimulator keys;
        keys.Char(WXK_RETURN);
        ASSERT_TRUE(userClick(dlg.allBox(), [&] { return !dlg.allBox()->GetValue(); }));
        EXPECT_TRUE(dlg.IsModal());
        // Still 0, as no handler has ended the dialog with a result.
        EXPECT_EQ(dlg.GetReturnCode(), 0);
        EXPECT_EQ(ticks(dlg), "---");

        // Return on the focused "All", then on a focused row: neither ticks nor unticks (the
        // toolkit takes it for a click). A click on the first row behind each: once its tick has
        // changed, the Return before it was seen too.
        const struct
        {
            wxCheckBox* focused;
            // The click behind the Return toggles the first row, so this alternates: true on the
            // first pass, false on the second.
            bool firstRowAfter;
            const char* ticks;
        } returns[] = {{dlg.allBox(), true, "x--"}, {dlg.rowCheck(1), false, "---"}};
        // The rows start at "---". If Return on "All" did nothing, the click on the first row
        // gives "x--"; if Return on row 1 did nothing either, the second click gives "---" again.
        // A Return that counted as a click would leave further ticks in the string.
        for (const auto& r : returns)
        {
            r.focused->SetFocus();
            ASSERT_TRUE(testenv::pumpUntil([&r] { return wxWindow::FindFocus() == r.focused; }));
            keys.Char(WXK_RETURN);
            ASSERT_TRUE(
                userClick(dlg.rowCheck(0), [&] { return dlg.rowCheck(0)->GetValue() == r.firstRowAfter; }));
            EXPECT_EQ(ticks(dlg), r.ticks);
        }
        EXPECT_TRUE(dlg.IsModal());

        // The dialog object belongs to the test's stack and outlives its modal loop, so its return
        // code can still be polled after Save has ended it.
        ASSERT_TRUE(userClick(dlg.FindWindow(CDlgNewSession::IDC_SAVE),
                              [&] { return dlg.GetReturnCode() == wxID_OK; }));
    });
    CDlgNewSession dlg(CString(), 1, 0, nullptr);
    std::vector<CString> indexes, racers, notes;
    // True means that the chooser was ended with Save, not that something was chosen: the vectors
    // can be empty.
    EXPECT_TRUE(dlg.choosePackageSessions(wide(folder), L"p.lqzx", indexes, racers, notes))
        << "Save ended it";
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(indexes.empty());
    EXPECT_TRUE(racers.empty());
}

TEST(DlgNewSession, AnUntouchedCircuitPackageKeepsItsCategory)
{
    // The categories in the order they are offered, which is not the numeric order. A mix-up of
    // list position and race type would show here, for instance position 0 returned for race type
    // 2.
    for (int raceType : {2, 1, 0, 3})
    {
        const std::string folder = testenv::makeTempDir("package") + "/";
        SessList_S s;
        s.raceType = raceType;
        s.sName = L"*Home";
        s.startTime = 1683849600;
        writeSummary(folder, 0, s);
        testenv::ModalScript script;
        script.interact("Lapmira", [](wxDialog& shown) {
            auto& dlg = static_cast<CDlgNewSession&>(shown);
            EXPECT_EQ(dlg.rowCheck(0)->GetLabel(), "2023/05/12 00:00:00 - *Home");
            dlg.clickSave();
        });
        CDlgNewSession dlg(CString(), 1, 0, nullptr);
        std::vector<CString> indexes, racers, notes;
        ASSERT_TRUE(dlg.choosePackageSessions(wide(folder), L"p", indexes, racers, notes));
        EXPECT_EQ(dlg.getRaceType(), raceType);
    }
}

TEST(DlgNewSession, MoreThanNineHundredNinetyNineRowsCanBeChosen)
{
    const std::string workspace = testenv::makeTempDir("ws");
    CRegistrySetting::g_SetWorkspaceLocation(wide(workspace));
    const std::string downloads = testenv::makeTempDir("dl");
    std::vector<CString> names, paths;
    for (int i = 0; i < 1001; ++i)
    {
        const std::string p = downloads + "/" + std::to_string(i) + ".BIN";
        // The content is no valid log; listing and copying must work without reading it.
        testenv::writeFile(p, "x");
        names.push_back(wide("run " + std::to_string(i)));
        paths.push_back(wide(p));
    }
    std::vector<CString> files, racers, notes;
    testenv::ModalScript script;
    script.interact("Lapmira", [&](wxDialog& shown) {
        auto& dlg = static_cast<CDlgNewSession&>(shown);
        ASSERT_EQ(dlg.rowCount(), 1001u);
        EXPECT_EQ(dlg.rowCheck(1000)->GetLabel(), " [1001] run 1000");
        // Row ids start at IDC_ROW_CHECK. A list this long must not run into the id of another
        // control, or events of the two would be confused.
        EXPECT_NE(dlg.rowCheck(1000)->GetId(), CDlgNewSession::IDC_WAIT);
        dlg.clickRow(1000, true);
        dlg.clickSave();
    });
    CDlgNewSession dlg(CString(), 2, 2, nullptr);
    dlg.m_nDeviceType = 4;
    // The two lists go together by index: names[i] labels row i and paths[i] is the file copied
    // for it. The rows keep the given order.
    dlg.m_pNameList = &names;
    dlg.m_pPathList = &paths;
    dlg.m_pSelectedOut = &files;
    dlg.m_pRacersOut = &racers;
    dlg.m_pNotesOut = &notes;
    ASSERT_EQ(dlg.ShowModal(), wxID_OK);
    // Row index 1000 names the copy, although the label counts from 1 and says 1001.
    EXPECT_EQ(files, std::vector<CString>{wide(workspace + "/readlog/1000.BIN")});
    // The script leaves the type alone, so 5 is what the dialog arrives at from the way it was set
    // up.
    EXPECT_EQ(dlg.getRaceType(), 5);
}

TEST(K3kReadLog, RunsListNewestFirstAndTheHeaderBoxTicksThemAll)
{
    const std::string folder = sessionFolder("CIRCUIT", {"23051201", "23051202"});
    std::vector<CString> result;
    testenv::ModalScript script;
    script.interact("Clear Log...", [&](wxDialog& shown) {
        auto& dlg = static_cast<CK3kReadLog&>(shown);
        // The same control is refilled when the type changes, so this pointer stays good through
        // the whole script.
        wxCheckListBox* rows = dlg.grid().m_pRows;
        ASSERT_EQ(rows->GetCount(), 2u);
        EXPECT_EQ(rows->GetString(0), "2023-05-12 Run02");
        EXPECT_EQ(rows->GetString(1), "2023-05-12 Run01");
        EXPECT_EQ(dlg.typeCombo()->GetCount(), 4u) << "no roadbook for this model";
        // Position 0 stands for no folder: the list is emptied and disabled until a type is
        // chosen.
        dlg.chooseType(0);
        EXPECT_EQ(rows->GetCount(), 0u);
        EXPECT_FALSE(rows->IsEnabled());
        dlg.chooseType(1);
        ASSERT_EQ(rows->GetCount(), 2u);
        dlg.clickHeader(true);
        EXPECT_TRUE(rows->IsChecked(0) && rows->IsChecked(1));
        dlg.clickHeader(false);
        EXPECT_FALSE(rows->IsChecked(0) || rows->IsChecked(1));
        dlg.clickHeader(true);
        // One row is taken out after ticking all, so the result shows that the row ticks count and
        // not the header box.
        rows->Check(1, false);
        dlg.clickOk();
    });
    CK3kReadLog dlg(4, nullptr);
    dlg.m_strSessionFolder = wide(folder);
    dlg.m_pResult = &result;
    ASSERT_EQ(dlg.ShowModal(), wxID_OK);
    // These are paths inside the session folder itself. Nothing is copied to the workspace, unlike
    // in the new session dialog.
    EXPECT_EQ(result, std::vector<CString>{wide(folder + "CIRCUIT/23051202.BIN")});
}

TEST(K3kReadLog, TheDataLoggerHasOneFolderAndNoChoice)
{
    const std::string folder = sessionFolder("GPSLOG", {"23051201"});
    testenv::ModalScript script;
    script.interact("Clear Log...", [](wxDialog& shown) {
        auto& dlg = static_cast<CK3kReadLog&>(shown);
        // With a single folder there is nothing to choose, so the type controls are hidden and the
        // run is listed at once.
        EXPECT_FALSE(dlg.typeCombo()->IsShown());
        EXPECT_FALSE(dlg.label()->IsShown());
        EXPECT_EQ(dlg.grid().m_pRows->GetCount(), 1u);
        dlg.EndModal(wxID_CANCEL);
    });
    // Filled beforehand, so that a Cancel which cleared the vector would be noticed as well as one
    // which added to it.
    std::vector<CString> result{L"kept"};
    CK3kReadLog dlg(3, nullptr);
    dlg.m_strSessionFolder = wide(folder);
    dlg.m_pResult = &result;
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(result, std::vector<CString>{L"kept"});
}
