// The frame's panes after a language change made in Options: each text a pane takes by number is
// read back from its own window in the new language, and the catalogue captions are set again.

#include "DlgCurveGraph.h"
#include "DlgLapTimerControl.h"
#include "DlgRecordList.h"
#include "DlgStatusBar.h"
#include "RecordListGrid.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "SessionGridLayout.h"

#include "FrameCommands.h"
#include "LangString.h"
#include "RegistrySetting.h"

#include "support/ui/CutTexts.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/GridHeadings.h"
#include "support/ui/LanguageSteps.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserEvents.h"
#include "support/ui/UserTrackSteps.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/translation.h>
#include <wx/treectrl.h>

namespace
{
using testenv::usertrack::lang;

// The display language and the current session are reached through statics and a singleton, so
// they outlive the frame a test made; TearDown puts both back for the next test.
class FrameLanguageTest : public testenv::FrameFixture
{
protected:
    // The language is held in two places, the registry setting and the loaded texts. Both go back
    // to US English, as restoring one alone would leave them at odds.
    void TearDown() override
    {
        FrameFixture::TearDown();
        CSessListDb::getInstance()->setCurSession(0);
        CRegistrySetting::g_SetDisplayLanguage(kLangEnglishUS);
        setLangStringLanguage(kLangEnglishUS);
    }
};
} // namespace

// One frame goes through German, Japanese and US English, so from the second row on each switch
// starts from the texts of the row before. Expectations made with lang() follow the current
// language; the two literals in each row do not depend on that lookup and would catch one that
// stays in another language.
TEST_F(FrameLanguageTest, ThePanesSpeakTheLanguageChosenInOptions)
{
    SessList_S s;
    s.raceType = RACE_DRAG;
    s.driver = L"Ann";
    s.startTime = 100;
    CSessDb(CSessListDb::getInstance()->insertSession(s), L"");
    ASSERT_TRUE(createFrame());
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    auto* list = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
    auto* status = dynamic_cast<CDlgStatusBar*>(wxWindow::FindWindowByName("LapMainControlWindow", m_pFrame));
    auto* charts = dynamic_cast<CDlgCurveGraph*>(m_pFrame->lapMainPage().page(kPageCharts));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(status, nullptr);
    ASSERT_NE(charts, nullptr);
    auto* tabs = dynamic_cast<wxNotebook*>(charts->control(CDlgCurveGraph::IDC_TABS));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetPageCount(), 2u);
    CRecordListGrid* grid = list->grid();
    ASSERT_GT(grid->GetNumberCols(), 0);
    ASSERT_GE(grid->columnOfType(kColRacer), 0);

    const struct
    {
        int item;
        WORD language;
        const char* changeTrack; // text 918
        const char* racerHeader; // text 997
    } cases[] = {
        {3, 1031, "Strecke ändern", "Fahrer"},
        {5, 1041, "コースの変更", "ドライバー"},
        {0, kLangEnglishUS, "Change Track", "Racer"},
    };
    for (const auto& c : cases)
    {
        // Blanked, so only a new setting of the catalogue captions shows them again.
        charts->diffBox()->SetLabel(wxEmptyString);
        tabs->SetPageText(0, wxEmptyString);
        tabs->SetPageText(1, wxEmptyString);
        testenv::chooseDisplayLanguage(*m_pFrame, c.item);
        // Without a switch, lang() and the panes would still agree in the old language, so the
        // comparisons below count only after this check.
        ASSERT_EQ(getLangStringLanguage(), c.language);

        // The tool bar.
        EXPECT_EQ(m_pFrame->userLabel()->GetLabel(), lang(181) + ":") << c.language;

        // The status panel.
        for (int b : {CDlgStatusBar::kBtnAnalysis, CDlgStatusBar::kBtnTrace, CDlgStatusBar::kBtnBeacon})
            EXPECT_EQ(status->pageButton(b)->GetLabel(), lang(653 + b)) << c.language;
        EXPECT_EQ(status->comparisonButton()->GetLabel(), lang(656)) << c.language;
        EXPECT_EQ(status->ignoreButton()->GetLabel(), lang(657)) << c.language;

        // The session tree: its groups, the track filter and the button.
        EXPECT_EQ(tree->changeTrackButton()->GetLabel(), wxString::FromUTF8(c.changeTrack));
        EXPECT_EQ(tree->tree()->GetItemText(tree->groupNodeOfRaceType(RACE_DRAG)), lang(651) + " (1)")
            << c.language;
        EXPECT_EQ(tree->tree()->GetItemText(tree->groupNodeOfRaceType(5)), lang(850)) << c.language;
        EXPECT_EQ(tree->tree()->GetItemText(tree->groupNodeOfRaceType(6)), lang(1002)) << c.language;
        EXPECT_EQ(tree->trackCombo()->GetString(0), lang(758)) << c.language;

        // The session list: its labels, buttons and column headers.
        EXPECT_EQ(list->FindWindow(CDlgRecordList::kIdRacerLabel)->GetLabel(), lang(997) + L"\uFF1A");
        // The racer and note labels end in the full-width colon U+FF1A in all three languages,
        // English included, while the tool bar's user label takes the plain one.
        EXPECT_EQ(list->FindWindow(CDlgRecordList::kIdNoteLabel)->GetLabel(), lang(699) + L"\uFF1A");
        EXPECT_EQ(list->FindWindow(CDlgRecordList::kIdHint)->GetLabel(), lang(832)) << c.language;
        EXPECT_EQ(list->uploadButton()->GetLabel(), lang(980)) << c.language;
        EXPECT_EQ(list->exportButton()->GetLabel(), lang(795)) << c.language;
        EXPECT_EQ(list->removeButton()->GetLabel(), lang(674)) << c.language;
        EXPECT_EQ(grid->GetColLabelValue(grid->columnOfType(kColRacer)), wxString::FromUTF8(c.racerHeader));
        for (int col = 0; col < grid->GetNumberCols(); ++col)
        {
            // Each heading is looked up by the column type found at that position, so the check
            // holds for whatever column order the grid has.
            const int type = grid->columns()[static_cast<size_t>(col)].type;
            EXPECT_EQ(grid->GetColLabelValue(col),
                      wxString(columnHeaderText(type, CRegistrySetting::g_GetDistanceUnit()).GetString()))
                << c.language << ", column type " << type;
        }

        // The chart panel: the axis button by number, its catalogue captions set again.
        const bool drag = charts->session() && charts->session()->raceType == RACE_DRAG;
        // The caption follows a setting kept apart for drag and other sessions: text 658 when the
        // chart is time based, 659 when not. With no session on the panel, `drag` is false.
        EXPECT_EQ(charts->button(CDlgCurveGraph::IDC_AXIS)->GetLabel(),
                  lang(CRegistrySetting::g_GetChartTimeBased(drag) ? 658 : 659))
            << c.language;
        // wxGetTranslation gives the source string back when the catalogue has no entry, so the
        // expected caption is not empty and one left blank fails.
        EXPECT_EQ(charts->diffBox()->GetLabel(), wxGetTranslation("DIFF"));
        EXPECT_EQ(tabs->GetPageText(0), wxGetTranslation("SPLIT"));
        EXPECT_EQ(tabs->GetPageText(1), wxGetTranslation("SECTOR"));
    }
}

// The first session is current when the frame is made, and a click then moves to the second, whose
// driver name is too long for its tree node. The language changes with that long name showing,
// which is the tightest case for the layout.
TEST_F(FrameLanguageTest, EveryTextIsWholeAfterALiveSwitch)
{
    SessList_S s;
    s.raceType = RACE_SPRINT;
    s.driver = L"Ann";
    s.startTime = 1781344800;
    const int first = CSessListDb::getInstance()->insertSession(s);
    CSessDb(first, L"");
    // The struct is reused with only the driver and the start changed; the new start is 86400
    // seconds, one day, after the first.
    s.driver = L"Newcomer Maximiliane von Hohenzollern";
    s.startTime = 1781431200; // 2026-06-14 10:00:00 UTC
    const int second = CSessListDb::getInstance()->insertSession(s);
    // The row search below knows the newcomer only as the session whose id is not `first`, so the
    // two ids must differ.
    ASSERT_GT(second, first);
    CSessDb(second, L"");
    CSessListDb::getInstance()->setCurSession(first);
    ASSERT_TRUE(createFrame());
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    auto* list = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);
    wxTreeCtrl* nodes = tree->tree();
    CRecordListGrid* grid = list->grid();
    // The newcomer's session chosen in the list: the tree's current-session node names it.
    int newcomer = -1;
    // The row is found by its session id, so the test does not depend on how the list sorts.
    for (size_t r = 0; r < grid->rows().size(); ++r)
        if (grid->rows()[r].session.id != first)
            newcomer = static_cast<int>(r);
    ASSERT_TRUE(testenv::clickGridCell(*grid, newcomer, grid->columnOfType(kColDate)));
    const auto currentNode = [&] { return nodes->GetItemText(tree->currentSessionNode()); };
    // The first letter is enough to tell the sessions apart, N for the newcomer and A for Ann. The
    // tree follows the click through the event loop, hence the wait.
    ASSERT_TRUE(testenv::pumpUntil([&] { return currentNode().StartsWith("N"); })) << currentNode();
    // Each shown node's text whole inside the tree.
    const auto cutNodes = [nodes] {
        std::vector<std::string> cut;
        const int width = nodes->GetClientSize().x;
        for (wxTreeItemId node = nodes->GetFirstVisibleItem(); node.IsOk(); node = nodes->GetNextVisible(node))
        {
            wxRect text;
            if (!nodes->GetBoundingRect(node, text, true))
                continue;
            // A node counts as cut when its laid-out box is narrower than its text, or when the
            // box runs past the client area. A text that starts at 40 and needs 120 in a box of
            // 100 is reported as ending at 160.
            const int needs = nodes->GetTextExtent(nodes->GetItemText(node)).x;
            if (text.width < needs || text.GetRight() > width)
                cut.push_back(nodes->GetItemText(node).utf8_string() + " ends at " +
                              std::to_string(text.x + needs) + " of " + std::to_string(width));
        }
        return cut;
    };
    // Every column inside the list, its heading whole, and each value of a column of values.
    const auto cutColumns = [grid] {
        std::vector<std::string> cut = testenv::cutHeadings(*grid);
        for (const std::string& past : testenv::columnsPastTheEdge(*grid))
            cut.push_back(past);
        std::vector<int> values;
        // The racer column, which holds the long name, is left out of the value check; its heading
        // and its place inside the list are still checked.
        for (int type : {kColDate, kColFastestLap, kColTotalTime, kColMaxSpeed, kColType})
            values.push_back(grid->columnOfType(type));
        for (const std::string& value : testenv::cutValues(*grid, values))
            cut.push_back(value);
        return cut;
    };
    for (const auto& [item, language] : {std::pair{3, WORD(1031)}, std::pair{5, WORD(1041)}})
    {
        SCOPED_TRACE(language);
        testenv::chooseDisplayLanguage(*m_pFrame, item);
        ASSERT_EQ(getLangStringLanguage(), language);
        // The tree lays its nodes out when it paints, and the panes their controls when sized.
        testenv::pumpUntil([&] {
            return testenv::cutTexts(*m_pFrame).empty() && cutNodes().empty() && cutColumns().empty();
        });
        // The result of the wait is dropped on purpose: if something stays cut, these comparisons
        // with an empty list fail and print each offending text.
        EXPECT_EQ(testenv::cutTexts(*m_pFrame), std::vector<std::string>());
        EXPECT_EQ(cutNodes(), std::vector<std::string>());
        // A name too long for the tree is shortened, its date and group whole.
        EXPECT_TRUE(currentNode().StartsWith("N")) << currentNode();
        // The expected date is the UTC reading of 1781431200, and the bracket after it opens the
        // group, so the shortening may only touch the name.
        EXPECT_TRUE(currentNode().Contains("2026/06/14 10:00:00 (")) << currentNode();
        EXPECT_EQ(cutColumns(), std::vector<std::string>());
    }
}
