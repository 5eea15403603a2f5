// The analysis work area as the lap main page's "Analysis" page in the real frame, over a
// session the frame analyses from its points: showing the page, the frame's refreshes, the
// track assignment's view reload and the report's go-to-map link.

#include "MainFrame.h"

#include "BeaconLines.h"
#include "DlgStatusBar.h"
#include "FrameCommands.h"
#include "LapAnalysisWorkAreaDlg.h"
#include "LapInfoWeb.h"
#include "LocalTrackDb.h"
#include "NotifyData.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "SessListDb.h"
#include "WebBridge.h"
#include "WebPage.h"
#include "hxlNotifyRegistry.h"

#include "LapTimer/laptiming/SyntheticSession.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/tglbtn.h>

#include <filesystem>
#include <functional>

using namespace std::chrono_literals;
using testenv::pumpFor;
using testenv::pumpUntil;

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

class AnalysisPageInFrameTest : public testenv::FrameFixture
{
protected:
    // The tree, the record list and the charts have tests of their own; here they only count.
    void SetUp() override
    {
        FrameFixture::SetUp();
        for (int slot : kStandIns)
            overrideLapPanel(slot, createPlaceholderPanel);
        m_program.frame.dataFolder = wide(m_dataFolder);
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        for (int slot : kStandIns)
            overrideLapPanel(slot, nullptr);
        CSessListDb::getInstance()->setCurSession(0);
    }

    // A user track "*Loop" whose start/finish gate lies 50 m into the loop.
    void addLoopTrack()
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.status = 1;
        t.type = L"CT";
        t.fName = L"*Loop";
        const int id = CLocalTrackDb::getInstance().addTrack(&t);
        const Beacon_S gate = m_track.gate(0, 50.0);
        double ends[4];
        CGeoCalc().gateEndPoints(&gate, ends);
        const std::wstring line =
            formatGateLine(gate.type, ends[0], ends[1], ends[2], ends[3], gate.heading).str() + L"\r\n";
        std::filesystem::create_directories(m_dataFolder + "/maps/bcns");
        std::string bytes("\xFF\xFE", 2);
        for (wchar_t c : line)
            bytes += {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF)};
        testenv::writeFile(m_dataFolder + "/maps/bcns/" + std::to_string(id) + ".bcns", bytes);
    }

    // One lap per pace (m/s) on the loop, from the gate on, sampled at 5 Hz; not yet analysed.
    int addLoopSession(const std::vector<double>& paces)
    {
        synth::Motion motion(0.0, paces.front());
        motion.holdOver(50.0);
        for (double v : paces)
            motion.setSpeed(v).holdOver(m_track.length());
        std::vector<WayPoint_S> points;
        for (const GpsLogPoint_S& s : synth::sampleSession(m_track, motion, 5))
            points.push_back(synth::wayPointOf(s));
        SessList_S s;
        s.raceType = RACE_SPRINT;
        s.dragType = -1;
        s.sName = L"*Loop";
        s.nHz = 5;
        const int id = CSessListDb::getInstance()->insertSession(s);
        CSessDb(id, L"").insertWayPoints(points.data(), static_cast<int>(points.size()));
        return id;
    }

    // The session becomes the current one as the tree makes it so; the pages' reload that its
    // track assignment asks for follows once the GUI thread is free.
    void selectSession(int id)
    {
        const int reloads = placeholder(kPageCharts)->m_nReloadSession;
        SessionSelection_S selection;
        selection.session = CSessListDb::getInstance()->setCurSession(id);
        getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_SELECTED, &selection);
        EXPECT_TRUE(pumpUntil([&] { return placeholder(kPageCharts)->m_nReloadSession == reloads + 1; }));
    }

    CLapAnalysisWorkAreaDlg* area() const
    {
        return dynamic_cast<CLapAnalysisWorkAreaDlg*>(m_pFrame->lapMainPage().page(kPageAnalysis));
    }
    CPlaceholderPanel* placeholder(int slot) const
    {
        return dynamic_cast<CPlaceholderPanel*>(m_pFrame->lapMainPage().page(slot));
    }
    CDlgStatusBar* statusPanel() const
    {
        return dynamic_cast<CDlgStatusBar*>(wxWindow::FindWindowByName("LapMainControlWindow", m_pFrame));
    }
    // The document the lap page wrote last.
    std::wstring pageText() const
    {
        const std::string bytes = testenv::readAll(plat::wideToUtf8(area()->lapInfoPage()->pageFile().str()));
        return bytes.size() < 2 ? std::wstring() : plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
    }
    int modelLaps() const { return area()->analysis() ? area()->analysis()->getLapCount(0) : -1; }
    // The session's lap as the page shows it: its label cell marks it ignored.
    bool pageIgnores(int lapId) const
    {
        const std::wstring cell =
            L"<TD class='data_ignored' noWrap><a href=\"javascript:OnClick=goToMap('0','" +
            std::to_wstring(lapId) + L"')\">";
        return pageText().find(cell) != std::wstring::npos;
    }

    static constexpr int kStandIns[] = {kSlotTreePanel, kPageRecordList, kPageCharts};
    synth::Track m_track{400.0, 300.0, 40.0, 48.0, 11.0};
};
} // namespace

TEST_F(AnalysisPageInFrameTest, TheAnalysisButtonShowsTheRebuiltPageAndItsMapLinkTogglesTheTopRow)
{
    addLoopTrack();
    const int id = addLoopSession({20, 20, 22, 20});
    ASSERT_TRUE(createFrame());
    ASSERT_NE(area(), nullptr);
    EXPECT_EQ(area()->GetName(), "Analysis");
    EXPECT_EQ(area()->GetBackgroundColour(), wxColour(28, 28, 28));
    CDlgStatusBar* status = statusPanel();
    ASSERT_NE(status, nullptr);

    // Selected before its analysis: the track assignment's reload builds an empty report.
    selectSession(id);
    EXPECT_EQ(modelLaps(), 0);
    m_pFrame->reCalculateSession(id, false);
    const SessList_S* cur = CSessListDb::getInstance()->getCurSession();
    ASSERT_GE(cur->laps, 3);
    EXPECT_EQ(modelLaps(), 0) << "the analysis alone does not touch the page";

    // The top row's "Analysis" sends 307 {3}: the page shows, rebuilt with the laps.
    status->onPageButton(CDlgStatusBar::kBtnAnalysis);
    EXPECT_EQ(m_pFrame->lapMainPage().shownPage(), kPageAnalysis);
    EXPECT_EQ(modelLaps(), cur->laps);
    EXPECT_EQ(area()->currentTab(), 0);
    const std::wstring text = pageText();
    EXPECT_NE(text.find(L"*Loop"), std::wstring::npos);
    EXPECT_NE(text.find(L"goToMap('0','" + std::to_wstring(cur->laps) + L"')"), std::wstring::npos);
    EXPECT_EQ(text.find(L"goToMap('0','" + std::to_wstring(cur->laps + 1) + L"')"), std::wstring::npos);

    // A lap's link in the shown page: the chart page shows and "Trace" takes the check.
    CLapInfoWeb* web = area()->lapInfoPage();
    ASSERT_TRUE(pumpUntil([&] { return filePathOfUrl(web->lastUrl()) == web->pageFile(); }, 30s));
    EXPECT_TRUE(status->pageButton(CDlgStatusBar::kBtnAnalysis)->GetValue());
    CString out, error;
    ASSERT_TRUE(CWebPage::runScript(
        web->webView(),
        L"setTimeout(function(){document.querySelector(\"a[href*=\\\"goToMap('0','2')\\\"]\")"
        L".click();}, 0); 1",
        out, error))
        << error.str();
    ASSERT_TRUE(pumpUntil([&] { return m_pFrame->lapMainPage().shownPage() == kPageCharts; }, 10s));
    EXPECT_TRUE(status->pageButton(CDlgStatusBar::kBtnTrace)->GetValue());
    EXPECT_FALSE(status->pageButton(CDlgStatusBar::kBtnAnalysis)->GetValue());
    EXPECT_EQ(m_pFrame->timerNotices().curPage(), kPageAnalysis) << "306 keeps the current page";
}

TEST_F(AnalysisPageInFrameTest, RefreshesOfTheFrameRebuildTheReport)
{
    addLoopTrack();
    // Laps of about 83 s at 20 m/s and one of about 55 s at 30 m/s.
    const int id = addLoopSession({20, 20, 30, 20});
    ASSERT_TRUE(createFrame());
    selectSession(id);
    m_pFrame->reCalculateSession(id, false);
    PageChoice_S show{kPageAnalysis};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SHOW_PAGE, &show);
    SessList_S* cur = CSessListDb::getInstance()->getCurSession();
    ASSERT_GE(modelLaps(), 3);
    int fast = 0;
    for (int i = 0; i < modelLaps(); ++i)
    {
        const LapRecord_S& lap = area()->analysis()->getLaps()[i];
        EXPECT_EQ(lap.bFailed, 0);
        if (lap.duration < 60)
            fast = lap.id;
    }
    ASSERT_GT(fast, 0);
    auto ignoredInModel = [&](int lapId) {
        for (int i = 0; i < modelLaps(); ++i)
            if (area()->analysis()->getLaps()[i].id == lapId)
                return area()->analysis()->getLaps()[i].bFailed != 0;
        return false;
    };

    // 1125 from a worker: the report is rebuilt from the store, which now ignores lap 1.
    ASSERT_TRUE(CSessAnaDb(id, 0).setLapFailed(1, true));
    const CString before = area()->lapInfoPage()->pageFile();
    frameUi_V* ui = m_pFrame->ui();
    testenv::runOnWorker([ui] { ui->postFrameMessage(kMsgRefreshViews, 0, 0); });
    ASSERT_TRUE(pumpUntil([&] { return placeholder(kPageCharts)->m_nReloadSession == 2; }));
    EXPECT_TRUE(ignoredInModel(1));
    EXPECT_NE(area()->lapInfoPage()->pageFile(), before) << "rendered again";
    EXPECT_TRUE(pageIgnores(1));
    EXPECT_FALSE(pageIgnores(fast));

    // A new minimum lap time in the store, then the re-analysis with refresh: the fast lap is
    // ignored on the page and lap 1 counts again.
    cur->minValidLapTime = 60;
    ASSERT_TRUE(CSessListDb::getInstance()->updateSession(cur));
    m_pFrame->reCalculateAndRefresh(id);
    EXPECT_TRUE(ignoredInModel(fast));
    EXPECT_FALSE(ignoredInModel(1));
    EXPECT_TRUE(pageIgnores(fast));
    EXPECT_FALSE(pageIgnores(1));
}

TEST_F(AnalysisPageInFrameTest, ANewTrackAssignmentDropsTheReferenceLap)
{
    addLoopTrack();
    const int id = addLoopSession({20, 22, 20, 21});
    ASSERT_TRUE(createFrame());
    selectSession(id);
    m_pFrame->reCalculateSession(id, false);
    PageChoice_S show{kPageAnalysis};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SHOW_PAGE, &show);
    ASSERT_GE(modelLaps(), 3);
    area()->setReferenceLap(id, 3);
    int refSess = 0, refLap = 0;
    area()->analysis()->getSelectedLap(&refSess, &refLap, nullptr);
    ASSERT_EQ(refLap, 3);

    // The frame's own assignment with refresh (as on a selection): once it has ended, the pages
    // reload and the analysis forgets the reference lap.
    const int chartReloads = placeholder(kPageCharts)->m_nReloadSession;
    LocalTrack_S track{};
    m_pFrame->assignTrackToSession(CSessListDb::getInstance()->getCurSession(), &track, true);
    EXPECT_EQ(area()->refLapId(), 3) << "nothing reloads inside the assignment";
    ASSERT_TRUE(pumpUntil([&] { return placeholder(kPageCharts)->m_nReloadSession == chartReloads + 1; }));
    EXPECT_EQ(area()->refLapId(), 0);
    area()->analysis()->getSelectedLap(&refSess, &refLap, nullptr);
    EXPECT_EQ(refSess, id);
    EXPECT_NE(refLap, 3);
}

// Options OK, a user-track change and a lap-validity change rebuild the Analysis page while
// another page is shown: the keyboard stays where the user has it, and the page turns to the tab
// of the session's race type once it is shown.
TEST_F(AnalysisPageInFrameTest, RebuildsOfTheHiddenPageLeaveTheKeyboardOnTheShownOne)
{
    ASSERT_TRUE(createFrame());
    SessList_S row;
    row.raceType = RACE_DRAG;
    row.sName = L"400 m";
    const int drag = CSessListDb::getInstance()->insertSession(row);
    row.raceType = RACE_SPRINT;
    row.sName = L"*Loop";
    const int circuit = CSessListDb::getInstance()->insertSession(row);
    ASSERT_EQ(m_pFrame->lapMainPage().shownPage(), kPageRecordList);
    // The circuit session chosen, as the list chooses it: the page follows the current session.
    SessionSelection_S selection;
    selection.session = CSessListDb::getInstance()->setCurSession(circuit);
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_SELECTED, &selection);
    pumpFor(100ms);
    ASSERT_EQ(area()->currentTab(), 0);

    wxWindow* keyboard = statusPanel()->comparisonButton();
    m_pFrame->Raise();
    keyboard->SetFocus();
    ASSERT_TRUE(pumpUntil([keyboard] { return wxWindow::FindFocus() == keyboard; }));

    const struct
    {
        const char* what;
        int session; // the current session when it happens: each turns the tab it needs
        std::function<void()> happen;
    } cases[] = {
        {"Options OK", drag,
         [this] {
             testenv::ModalScript script;
             script.interact("Options", [](wxDialog& d) {
                 wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                 ok.SetEventObject(d.FindWindow(wxID_OK));
                 d.FindWindow(wxID_OK)->ProcessWindowEvent(ok);
             });
             sendCommand(kCmdOptions);
             EXPECT_EQ(script.pending(), 0u);
         }},
        {"a user-track change", circuit,
         [] { getAppNotifyRegistry().broadcast(-1, NOTIFY_USER_TRACKS_CHANGED, nullptr); }},
        {"a lap-validity change", drag,
         [] { getAppNotifyRegistry().broadcast(-1, NOTIFY_LAP_VALIDITY_CHANGED, nullptr); }},
    };
    for (const auto& c : cases)
    {
        CSessListDb::getInstance()->setCurSession(c.session);
        c.happen();
        pumpFor(200ms);
        EXPECT_EQ(wxWindow::FindFocus(), keyboard) << "after " << c.what;
        EXPECT_EQ(m_pFrame->lapMainPage().shownPage(), kPageRecordList) << c.what;
    }

    // Shown, the page shows the drag tab of the current (drag) session.
    statusPanel()->onPageButton(CDlgStatusBar::kBtnAnalysis);
    EXPECT_EQ(m_pFrame->lapMainPage().shownPage(), kPageAnalysis);
    EXPECT_EQ(area()->currentTab(), 1);
}
