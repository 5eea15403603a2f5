// The status panel: page switches and what they send, the buttons a session's kind allows, the
// ignored-lap choice written into real analysis files, and the list font level.

#include "DlgStatusBar.h"

#include "RegistrySetting.h"

#include "BrowserUiFixture.h"

#include "support/Files.h"
#include "support/ui/LangText.h"
#include "support/ui/ModalScript.h"

#include <wx/button.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

using namespace sessionstest;

namespace
{
// Drives the status panel through its button handlers and through the broadcasts that the list and
// the tree would send. The results are read from the panel's controls, the recorded notifications,
// the fake frame's counters and the analysis files on disk. The panel has to exist before a
// session is selected, because it sets its buttons when it hears of the selection. Choices
// normally made in a dialog come from functions set on the fake frame, which a test can replace
// between two steps.
class StatusPanelTest : public BrowserUiTest
{
protected:
    CDlgStatusBar* makePanel() { return show(new CDlgStatusBar(m_pHost, m_frame)); }
};
} // namespace

TEST_F(StatusPanelTest, ADataLogSessionDisablesFourButtonsAndBeaconShowsTheTrace)
{
    const int log = addRow(RACE_DATALOG);
    const int circuit = addRow(RACE_SPRINT);
    CDlgStatusBar* p = makePanel();
    EXPECT_EQ(p->pageButton(CDlgStatusBar::kBtnAnalysis)->GetLabel(), "Analysis");
    selectSession(log);
    EXPECT_FALSE(p->pageButton(CDlgStatusBar::kBtnAnalysis)->IsEnabled());
    EXPECT_FALSE(p->pageButton(CDlgStatusBar::kBtnTrace)->IsEnabled());
    EXPECT_FALSE(p->comparisonButton()->IsEnabled());
    EXPECT_FALSE(p->ignoreButton()->IsEnabled());
    EXPECT_TRUE(p->pageButton(CDlgStatusBar::kBtnBeacon)->IsEnabled());

    // Recording starts after the first selection. Four requests follow: Beacon on the data log
    // gives page 2, Beacon on the circuit session page 4, Analysis page 3, and the page toggle
    // with value 1 gives page 2.
    NotifyRecorder& r = record();
    p->onPageButton(CDlgStatusBar::kBtnBeacon);
    selectSession(circuit);
    EXPECT_TRUE(p->ignoreButton()->IsEnabled());
    p->onPageButton(CDlgStatusBar::kBtnBeacon);
    p->onPageButton(CDlgStatusBar::kBtnAnalysis);
    int toggle = 1;
    broadcast(NOTIFY_SESSION_PAGE_TOGGLE, &toggle); // the grid's double click asks for a page
    const auto sent = r.of(NOTIFY_SHOW_PAGE);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].page, 2) << "Beacon on a data-log session";
    EXPECT_EQ(sent[1].page, 4);
    EXPECT_EQ(sent[2].page, 3);
    EXPECT_EQ(sent[3].page, 2);
    for (const auto& e : sent)
        EXPECT_EQ(e.sender, p->notifyId());
    // The pressed button follows the last page sent, page 2, although Analysis was clicked after
    // Beacon.
    EXPECT_TRUE(p->pageButton(CDlgStatusBar::kBtnTrace)->GetValue());
    EXPECT_FALSE(p->pageButton(CDlgStatusBar::kBtnAnalysis)->GetValue());
    EXPECT_FALSE(p->fontBar()->IsShown()) << "the font controls belong to the list";

    // A default selection stands for a group and brings the list back, so the page buttons are
    // released and the font controls return. Kind 1 below is a device, which hides them again.
    TreeSelection_S group;
    broadcast(NOTIFY_TREE_NODE_SELECTED, &group);
    EXPECT_TRUE(p->fontBar()->IsShown());
    EXPECT_FALSE(p->pageButton(CDlgStatusBar::kBtnTrace)->GetValue());
    TreeSelection_S device;
    device.kind = 1;
    broadcast(NOTIFY_TREE_NODE_SELECTED, &device);
    EXPECT_FALSE(p->fontBar()->IsShown());
}

TEST_F(StatusPanelTest, IgnoringLapTwoRewritesTheAnalysisAndTheBestLap)
{
    const int cur = addRow(RACE_SPRINT);
    const int comp = addRow(RACE_SPRINT, L"Bo");
    writeLaps(cur, 0, {lap(1, 62.0, 1.2, 150.0), lap(2, 60.0, 1.2, 170.0), lap(3, 63.0, 1.2, 160.0)});
    // The comparison session's laps are stored under the pair of both ids, apart from the
    // session's own laps under 0.
    writeLaps(cur, comp, {lap(1, 65.0, 1.2, 140.0), lap(2, 64.0, 1.2, 145.0)});
    SessList_S s = row(cur);
    s.laps = 3;
    s.comp1 = comp;
    ASSERT_TRUE(sessions()->updateSession(&s));
    CDlgStatusBar* p = makePanel();
    selectSession(cur);
    // The comparison info is attached to the current session, so this has to come after
    // selectSession.
    CompareSessInfo_S info;
    info.sessId = comp;
    info.laps = 2;
    sessions()->setCompareInfo(sessions()->getCurSession(), &info);

    std::vector<CString> shown;
    // The lines hold the session's three laps and then the comparison's two, five in all. The
    // flags run parallel to them, so index 1 is lap 2 of the session itself.
    m_frame.browser.chooseIgnoredLaps = [&shown](const std::vector<CString>& lines,
                                                   std::vector<bool>& flags) {
        shown = lines;
        flags.assign(lines.size(), false);
        flags[1] = true; // lap 2 of the session
        return true;
    };
    NotifyRecorder& r = record();
    p->onIgnore();
    ASSERT_EQ(shown.size(), 5u);
    // The time is shown with six decimals and the distance multiplied by 1000, so 1.2 reads
    // 1200.00.
    EXPECT_EQ(shown[1], L"Lap 02,60.000000,1200.00");
    EXPECT_EQ(shown[4], L"C1 - Lap 02,64.000000,1200.00");
    const std::vector<LapRecord_S> laps = readLaps(cur, 0);
    ASSERT_EQ(laps.size(), 3u);
    EXPECT_EQ(laps[0].bFailed, 0);
    EXPECT_EQ(laps[1].bFailed, 1);
    EXPECT_EQ(laps[2].bFailed, 0);
    // Lap 2 was both the fastest and the quickest on speed. Without it, 62.0 beats 63.0, so lap 1
    // is best, and 160.0 beats 150.0, so the top speed comes from lap 3.
    EXPECT_EQ(row(cur).bestLapNo, 1);
    EXPECT_EQ(row(cur).maxSpdLapNo, 3);
    EXPECT_DOUBLE_EQ(row(cur).maxSpd, 160.0);
    EXPECT_EQ(r.count(NOTIFY_LAP_VALIDITY_CHANGED), 1u);

    // Cancel writes nothing and sends nothing.
    r.clear();
    m_frame.browser.chooseIgnoredLaps = [](const std::vector<CString>&, std::vector<bool>&) {
        return false;
    };
    // The broadcast opens the same choice as the button, so the cancel is tested on the second way
    // in. Lap 2 keeps its earlier mark.
    broadcast(NOTIFY_SHOW_IGNORED_LAPS, nullptr);
    EXPECT_EQ(readLaps(cur, 0)[1].bFailed, 1);
    EXPECT_EQ(r.count(NOTIFY_LAP_VALIDITY_CHANGED), 0u);
}

// A lap analysis file with junk at its start: the choice is not offered, the file is named and
// left as it is.
TEST_F(StatusPanelTest, IgnoringLapsOfADamagedAnalysisFileSaysItAndWritesNothing)
{
    const int cur = addRow(RACE_SPRINT);
    writeLaps(cur, 0, {lap(1, 62.0, 1.2, 150.0), lap(2, 60.0, 1.2, 170.0)});
    CDlgStatusBar* p = makePanel();
    selectSession(cur);
    const std::string file = sessionsDir() + "/sana_" + std::to_string(cur) + ".db";
    std::string bytes = testenv::readAll(file);
    // The first 100 bytes of an SQLite file are its header. Overwriting them at the same length
    // makes the file unreadable as a database while its size stays the same.
    bytes.replace(0, 100, std::string(100, '#'));
    testenv::writeFile(file, bytes);
    bool offered = false;
    m_frame.browser.chooseIgnoredLaps = [&offered](const std::vector<CString>&, std::vector<bool>&) {
        offered = true;
        return true;
    };
    NotifyRecorder& r = record();
    {
        testenv::ModalScript box;
        box.answer(testenv::textBefore(2482), wxID_OK);
        p->onIgnore();
        ASSERT_EQ(box.messages().size(), 1u);
        EXPECT_NE(box.messages()[0].find(wxString::FromUTF8(file)), wxString::npos) << box.messages()[0];
    }
    EXPECT_FALSE(offered);
    // The whole content is compared, so even a small write to the damaged file would be noticed.
    EXPECT_EQ(testenv::readAll(file), bytes);
    EXPECT_EQ(r.count(NOTIFY_LAP_VALIDITY_CHANGED), 0u);
}

TEST_F(StatusPanelTest, TheFontLevelStaysWithinItsRangeAndAskForAListReload)
{
    // Set before the panel is built, because the slider takes its starting value from the frame.
    m_frame.fontLevel = 2;
    CDlgStatusBar* p = makePanel();
    EXPECT_EQ(p->fontBar()->GetValue(), 2);
    // 2 is the top level, so asking for 3 changes nothing and posts no list refresh.
    p->setFontLevel(p->fontBar()->GetValue() + 1); // A+ at 2
    EXPECT_EQ(m_frame.gridRefreshPosts, 0);
    EXPECT_EQ(p->fontBar()->GetValue(), 2);

    p->fontBar()->SetValue(0);
    // Setting the slider from code sends no event, so the test builds the one a user's drag would
    // send, with the new value and the slider as its source.
    wxCommandEvent moved(wxEVT_SLIDER, p->fontBar()->GetId());
    moved.SetInt(0);
    moved.SetEventObject(p->fontBar());
    p->fontBar()->ProcessWindowEvent(moved);
    EXPECT_EQ(m_frame.fontLevel, 0);
    EXPECT_EQ(CRegistrySetting::g_GetGridFontLevel(), 0);
    EXPECT_EQ(m_frame.gridRefreshPosts, 1);

    wxMouseEvent click(wxEVT_LEFT_DOWN);
    // At level 0 the smaller label has no effect and the refresh count stays at 1. The larger
    // label then moves to level 1, which is stored in the frame and the registry and posts one
    // more refresh.
    p->smallerLabel()->ProcessWindowEvent(click); // A- at 0
    EXPECT_EQ(m_frame.gridRefreshPosts, 1);
    p->largerLabel()->ProcessWindowEvent(click);
    EXPECT_EQ(m_frame.fontLevel, 1);
    EXPECT_EQ(CRegistrySetting::g_GetGridFontLevel(), 1);
    EXPECT_EQ(m_frame.gridRefreshPosts, 2);
}

TEST_F(StatusPanelTest, TheLoginLabelFollowsTheStoredUser)
{
    CDlgStatusBar* p = makePanel();
    EXPECT_EQ(p->loginLabel()->GetLabel(), "") << "no web client";
    BrowserWebUser_S user;
    // These functions are set after the panel was built with an empty label, so the label has to
    // be updated by hand. The user is captured by reference, and the later changes to it show at
    // the next update.
    m_frame.browser.webClientPresent = [] { return true; };
    m_frame.browser.lastUser = [&user] { return user; };
    p->updateUserLabel();
    EXPECT_EQ(p->loginLabel()->GetLabel(), "Login");
    user.hasToken = true;
    user.name = L"ann_web";
    // A language change makes the panel write its texts anew, and the login label must then show
    // the user's name instead of "Login".
    broadcast(NOTIFY_LANGUAGE_CHANGED, nullptr);
    EXPECT_EQ(p->loginLabel()->GetLabel(), "ann_web");
    EXPECT_FALSE(p->newsIcon()->IsShown());
    p->showNewsIcon();
    EXPECT_TRUE(p->newsIcon()->IsShown());
}
