// The lap selection dialog under Xvfb on a real session list: the minimum lap time list and the
// ticks it sets, the rules a click has to keep in each mode, and what OK stores.

#include "SelectIgnoreDlg.h"

#include "LapTimeFormat.h"
#include "UnitSetting.h"

#include "LangString.h"
#include "LapTimer/sessions/ui/BrowserUiFixture.h"
#include "support/ui/CutTexts.h"
#include "support/ui/GridHeadings.h"
#include "support/ui/ModalScript.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>

using namespace sessionstest;
using testenv::ModalScript;

namespace
{
// Builds a session with laps of given lengths, opens the dialog on the same laps passed as text
// lines, and acts on it from a script that runs while ShowModal blocks. The helpers send the grid,
// choice and button events a user would cause, so the dialog's own handlers decide what is ticked
// and whether OK closes it. Results are read from the grid, which outlives the modal loop, and
// from the session row. Tests of the minimum lap time pass the current session; the two
// lap-picking modes pass none.
class SelectIgnoreDlgTest : public BrowserUiTest
{
protected:
    // A circuit session with laps of these lengths, current, with its minimum lap time.
    int sessionWithLaps(const std::vector<double>& seconds, int minValidLapTime = 0)
    {
        const int id = addRow(RACE_SPRINT);
        std::vector<LapRecord_S> laps;
        for (size_t i = 0; i < seconds.size(); ++i)
            laps.push_back(lap(static_cast<int>(i) + 1, seconds[i], 1.2, 150.0));
        writeLaps(id, 0, laps);
        SessList_S s = row(id);
        s.laps = static_cast<int>(seconds.size());
        s.minValidLapTime = minValidLapTime;
        EXPECT_TRUE(sessions()->updateSession(&s));
        // Selected after the update, so that the current session the tests hand to the dialog
        // carries the new lap count and minimum.
        selectSession(id);
        return id;
    }
    // Makes the dialog's input, one line per lap with name, seconds and distance in metres
    // separated by commas: 65.2 as the first lap gives "Lap 01,65.200000,1200.00". The three parts
    // end up in grid columns 1 to 3.
    static std::vector<CString> lines(const std::vector<double>& seconds, const wchar_t* prefix = L"")
    {
        std::vector<CString> out;
        for (size_t i = 0; i < seconds.size(); ++i)
        {
            CString line;
            line.Format(L"%sLap %02d,%f,%.2f", prefix, static_cast<int>(i) + 1, seconds[i], 1200.0);
            out.push_back(line);
        }
        return out;
    }
    static void click(CSelIgnoreGridListWnd* grid, int row)
    {
        wxGridEvent e(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, 0);
        grid->ProcessWindowEvent(e);
    }
    // The value has to be in the list, or the ASSERT ends the helper before the event is sent. The
    // event is needed because SetStringSelection alone does not notify the dialog, and the ticks
    // would stay as they were.
    static void chooseMinimum(CSelectIgnoreDlg& dlg, int seconds)
    {
        wxChoice* c = dlg.minLapTimeList();
        ASSERT_TRUE(c->SetStringSelection(wxString::Format(L"%d", seconds)));
        wxCommandEvent e(wxEVT_CHOICE, c->GetId());
        e.SetEventObject(c);
        c->ProcessWindowEvent(e);
    }
    // Sends the click without closing anything itself, so a dialog that refuses OK stays modal and
    // the script can go on.
    static void pressOk(wxDialog& dlg)
    {
        wxWindow* ok = dlg.FindWindow(wxID_OK);
        wxCommandEvent e(wxEVT_BUTTON, wxID_OK);
        e.SetEventObject(ok);
        ok->ProcessWindowEvent(e);
    }
    static std::vector<bool> ticks(const CSelectIgnoreDlg& dlg)
    {
        std::vector<bool> out;
        dlg.grid()->getCheckedList(out);
        return out;
    }
};
} // namespace

TEST_F(SelectIgnoreDlgTest, TheMinimumLapTimeTicksTheShorterLapsAndIsStoredOnOk)
{
    const std::vector<double> seconds = {65.2, 58.9, 61.0};
    const int id = sessionWithLaps(seconds);
    CSelectIgnoreDlg dlg(lines(seconds), {false, true, false}, sessions()->getCurSession(), nullptr);
    ModalScript script;
    script.interact(L"Lapmira", [&](wxDialog&) {
        EXPECT_EQ(wxString(L"Please select ignored laps:"), dlg.prompt()->GetLabel());
        CSelIgnoreGridListWnd* g = dlg.grid();
        if (g->GetNumberCols() != 4 || g->GetNumberRows() != 3)
        {
            ADD_FAILURE() << "grid " << g->GetNumberCols() << " x " << g->GetNumberRows();
            dlg.EndModal(wxID_CANCEL);
            return;
        }
        EXPECT_EQ(wxString(L"Ignore"), g->GetColLabelValue(0));
        EXPECT_GE(g->GetColSize(0), 50);
        EXPECT_EQ(wxString(L"Distance (m)"), g->GetColLabelValue(3));
        EXPECT_EQ(wxString(L"Lap 01"), g->GetCellValue(0, 1));
        EXPECT_EQ(wxString(formatLapTime(65.2).GetString()), g->GetCellValue(0, 2));
        EXPECT_EQ(wxString(L"1200.00"), g->GetCellValue(0, 3));
        // 50 .. 180, the stored minimum 0 counting as 10: offered before them and chosen.
        wxChoice* list = dlg.minLapTimeList();
        EXPECT_TRUE(list->IsShown());
        // 50 to 180 makes 131 entries, and the 10 in front of them makes 132, so 180 has index
        // 131.
        ASSERT_EQ(132u, list->GetCount());
        EXPECT_EQ(wxString(L"10"), list->GetString(0));
        EXPECT_EQ(wxString(L"50"), list->GetString(1));
        EXPECT_EQ(wxString(L"180"), list->GetString(131));
        EXPECT_EQ(0, list->GetSelection());
        EXPECT_EQ((std::vector<bool>{false, true, false}), ticks(dlg)) << "the stored flags";

        chooseMinimum(dlg, 60);
        EXPECT_EQ((std::vector<bool>{false, true, false}), ticks(dlg));
        // The minimum may tick all laps, although a click may not tick the last kept one.
        chooseMinimum(dlg, 66);
        EXPECT_EQ((std::vector<bool>{true, true, true}), ticks(dlg)) << "every lap is shorter";
        // Going back to 60 clears the 65.2 s and 61.0 s laps again: ticks that came from the
        // minimum are worked out anew at each change.
        chooseMinimum(dlg, 60);
        EXPECT_EQ((std::vector<bool>{false, true, false}), ticks(dlg));
        // A lap ticked by hand stays ticked when the minimum changes.
        click(dlg.grid(), 2);
        // 58.9 is still below 59, so lap 2 stays ticked by the minimum; 61.0 is not, so lap 3 is
        // ticked by hand alone.
        chooseMinimum(dlg, 59);
        EXPECT_EQ((std::vector<bool>{false, true, true}), ticks(dlg));
        // The session's last kept lap cannot be ticked.
        click(dlg.grid(), 0);
        EXPECT_EQ((std::vector<bool>{false, true, true}), ticks(dlg));
        pressOk(dlg);
    });
    ASSERT_EQ(wxID_OK, dlg.ShowModal());
    EXPECT_EQ((std::vector<bool>{false, true, true}), ticks(dlg)) << "readable after the dialog closed";
    EXPECT_EQ(59, row(id).minValidLapTime);
}

TEST_F(SelectIgnoreDlgTest, OkWithoutTouchingTheListStoresTheMinimumItShows)
{
    struct Case
    {
        int stored;
        int expected;
    };
    // Whatever the stored minimum, inside the list or outside it, it stays.
    for (const Case c : {Case{0, 0}, Case{20, 20}, Case{75, 75}, Case{300, 300}})
    {
        const int id = sessionWithLaps({65.2, 58.9}, c.stored);
        CSelectIgnoreDlg dlg(lines({65.2, 58.9}), {false, false}, sessions()->getCurSession(), nullptr);
        ModalScript script;
        script.interact(wxString(), [&](wxDialog&) { pressOk(dlg); });
        ASSERT_EQ(wxID_OK, dlg.ShowModal());
        EXPECT_EQ(c.expected, row(id).minValidLapTime) << c.stored;
    }
}

TEST_F(SelectIgnoreDlgTest, TwoLapsModeWantsExactlyTwo)
{
    const std::vector<double> seconds = {65.2, 58.9, 61.0};
    sessionWithLaps(seconds);
    CSelectIgnoreDlg dlg(lines(seconds), {false, false, false}, nullptr, nullptr);
    // Set after the constructor has run and before ShowModal, so the prompt, the hidden minimum
    // list and the narrow tick column have to be arranged when the dialog is shown.
    dlg.m_bSelectTwoLaps = true;
    ModalScript script;
    script.interact(wxString(), [&](wxDialog&) {
        EXPECT_EQ(wxString(L"Please select two laps as racing track:"), dlg.prompt()->GetLabel());
        EXPECT_FALSE(dlg.minLapTimeList()->IsShown());
        EXPECT_EQ(wxString(), dlg.grid()->GetColLabelValue(0));
        EXPECT_EQ(22, dlg.grid()->GetColSize(0));
        click(dlg.grid(), 0);
        pressOk(dlg);
        EXPECT_TRUE(dlg.IsModal()) << "one lap is not enough";
        click(dlg.grid(), 1);
        click(dlg.grid(), 2);
        EXPECT_EQ((std::vector<bool>{true, true, false}), ticks(dlg)) << "a third tick is undone";
        pressOk(dlg);
    });
    // Answers the message that the first OK brings up while the script above is still running, so
    // it has to be queued before ShowModal.
    script.answer(L"Please select two laps", wxID_OK);
    ASSERT_EQ(wxID_OK, dlg.ShowModal());
    EXPECT_EQ(2, dlg.grid()->getCheckedCount());
}

TEST_F(SelectIgnoreDlgTest, KmlModeTakesAnyNumberOfLapsAndShowsFeet)
{
    const std::vector<double> seconds = {65.2, 58.9, 61.0, 62.0, 63.0};
    sessionWithLaps(seconds);
    getUnitSetting()->m_nDistanceUnit = 1;
    CSelectIgnoreDlg dlg(lines(seconds, L"T1 - "), std::vector<bool>(5, false), nullptr, nullptr);
    dlg.m_bSelectTwoLaps = true;
    // With both flags set the KML mode wins: it has its own prompt, and the rule of exactly two
    // laps no longer holds.
    dlg.m_bSelectKmlLaps = true;
    ModalScript script;
    script.interact(wxString(), [&](wxDialog&) {
        EXPECT_EQ(wxString(L"Please select the lap for exporting to KML:"), dlg.prompt()->GetLabel());
        EXPECT_EQ(wxString(L"Distance (ft)"), dlg.grid()->GetColLabelValue(3));
        EXPECT_EQ(wxString(L"T1 - Lap 01"), dlg.grid()->GetCellValue(0, 1));
        pressOk(dlg); // nothing ticked: closes all the same
    });
    ASSERT_EQ(wxID_OK, dlg.ShowModal());
    EXPECT_EQ(0, dlg.grid()->getCheckedCount());
    // The grid still handles clicks after the dialog has closed. Four ticks stay, where the
    // two-lap mode would have undone the third.
    for (int r = 0; r < 4; ++r)
        click(dlg.grid(), r);
    EXPECT_EQ(4, dlg.grid()->getCheckedCount());
    // The unit setting is shared by the whole program, so metres are put back for the tests that
    // follow.
    getUnitSetting()->m_nDistanceUnit = 0;
}

// The laps' headings, the buttons and the labels show whole in each language, and no column is
// narrower than its own width nor beyond the list's right edge.
TEST_F(SelectIgnoreDlgTest, EveryHeadingAndButtonShowsWholeInEachLanguage)
{
    // A destructor puts the language back even when a failed ASSERT leaves the test early.
    struct Restore
    {
        ~Restore() { setLangStringLanguage(kLangEnglishUS); }
    } restore;
    const std::vector<double> seconds = {65.2, 58.9};
    sessionWithLaps(seconds);
    {
        // Left small by the user last time: kept, but not below what the texts need.
        CSelectIgnoreDlg dlg(lines(seconds), {false, false}, sessions()->getCurSession(), nullptr);
        ModalScript script;
        script.interact(wxString(), [&](wxDialog& d) {
            // The minimum size is lifted first, as it would otherwise keep the dialog from
            // shrinking to 200 x 160.
            d.SetMinSize(wxDefaultSize);
            d.SetSize(wxSize(200, 160));
            d.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(wxID_CANCEL, dlg.ShowModal());
    }
    for (WORD language : {kLangEnglishUS, WORD(1031), WORD(1041), WORD(1034)})
    {
        // Set before the dialog is built, so that its texts are created in this language.
        setLangStringLanguage(language);
        CSelectIgnoreDlg dlg(lines(seconds), {false, false}, sessions()->getCurSession(), nullptr);
        ModalScript script;
        script.interact(wxString(), [&](wxDialog& d) {
            CSelIgnoreGridListWnd* g = dlg.grid();
            EXPECT_EQ(testenv::cutHeadings(*g), std::vector<std::string>()) << language;
            EXPECT_EQ(testenv::cutTexts(d), std::vector<std::string>()) << language;
            // Adds up the row labels and all columns, which must fit the visible width. The
            // smallest widths checked below already come to 50 + 3 x 80 = 290, more than the 200
            // the dialog was left at.
            int right = g->GetRowLabelSize();
            for (int c = 0; c < g->GetNumberCols(); ++c)
                right += g->GetColSize(c);
            EXPECT_LE(right, g->GetClientSize().x) << language;
            EXPECT_GE(g->GetColSize(0), 50);
            for (int c = 1; c <= 3; ++c)
                EXPECT_GE(g->GetColSize(c), 80) << c;
            dlg.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(wxID_CANCEL, dlg.ShowModal());
    }
}
