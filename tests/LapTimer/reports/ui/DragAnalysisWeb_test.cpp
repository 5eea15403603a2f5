// The drag-analysis page in a real browser inside the work area, the work area's minimum lap
// time button, and the session selection dialog of the comparison choice.

#include "DlgSetWeight.h"
#include "DragAnalysisWeb.h"
#include "LapAnalysisWorkAreaDlg.h"
#include "LapInfoWeb.h"
#include "SelectTrackDlg.h"

#include "CategoryNames.h"
#include "LapTimer/reports/DragFixture.h"
#include "RegistrySetting.h"
#include "WebBridge.h"
#include "WebPage.h"
#include "hxlNotifyRegistry.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

using namespace std::chrono_literals;
using testenv::pumpFor;
using testenv::pumpUntil;

namespace
{
class DragWebTest : public reportfix::Workspace
{
protected:
    void SetUp() override
    {
        reportfix::Workspace::SetUp();
        m_pFrame = new wxFrame(nullptr, wxID_ANY, L"work area", wxDefaultPosition, wxSize(900, 700));
        area = new CLapAnalysisWorkAreaDlg(m_pFrame);
        m_pFrame->Show();
        m_listener = getAppNotifyRegistry().subscribe(&DragWebTest::onNotify, this);
    }
    void TearDown() override
    {
        getAppNotifyRegistry().unsubscribe(m_listener);
        m_pFrame->Destroy();
        pumpFor(50ms);
        reportfix::Workspace::TearDown();
    }
    static int onNotify(int, unsigned code, void* data, void* user)
    {
        auto* self = static_cast<DragWebTest*>(user);
        self->codes.push_back(code);
        if (code == NOTIFY_GOTO_MAP)
            self->data.assign(static_cast<int32_t*>(data), static_cast<int32_t*>(data) + 3);
        return 0;
    }
    void selectSession(int id)
    {
        reportfix::select(id);
        getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_SELECTED, nullptr);
    }
    CString eval(const CString& script, CReportWebWnd* web = nullptr)
    {
        CString out, error;
        web = web ? web : area->dragAnalysisPage();
        EXPECT_TRUE(CWebPage::runScript(web->webView(), script, out, error)) << error.str();
        return out;
    }
    // Runs a page script (in the drag page unless another is named) and gives the program time
    // to see what it sent.
    void run(const CString& script, CReportWebWnd* web = nullptr)
    {
        CString out, error;
        web = web ? web : area->dragAnalysisPage();
        CWebPage::runScript(web->webView(), L"setTimeout(function(){" + script + L"}, 0); 1", out, error);
        pumpFor(400ms);
    }
    bool waitForPage(CReportWebWnd* web = nullptr)
    {
        web = web ? web : area->dragAnalysisPage();
        return pumpUntil([&] { return filePathOfUrl(web->lastUrl()) == web->pageFile(); }, 30s);
    }
    // A drag session of two 400 m runs of 16 and 12 s.
    int addDragSession()
    {
        const int id = dragfix::addDragRow(L"400 m", 0, 0, 2, 2, 1000, 80);
        dragfix::writeConditions(id, {{"400 m", 1, 0, 0.0, 400.0}});
        dragfix::writeRuns(id, 0, 0, {dragfix::distanceRun(16.0, 150.0), dragfix::distanceRun(12.0, 151.5)});
        return id;
    }
    // Runs of the drag session marked ignored.
    int ignoredRuns(int id)
    {
        CSessAnaDb store(id, 0);
        LapRecord_S rows[2] = {};
        const int n = store.queryAllLaps(rows, 2);
        EXPECT_EQ(2, n);
        return rows[0].bFailed + rows[1].bFailed;
    }

    CLapAnalysisWorkAreaDlg* area = nullptr;
    std::vector<unsigned> codes;
    std::vector<int> data;

private:
    wxFrame* m_pFrame = nullptr;
    int m_listener = 0;
};
} // namespace

TEST_F(DragWebTest, DragSessionRendersItsPageAndItsLinksAct)
{
    const int id = addDragSession();
    selectSession(id);
    area->refreshAnalysis(true);
    EXPECT_EQ(1, area->currentTab());
    CDragAnalysisWeb* web = area->dragAnalysisPage();
    ASSERT_NE(nullptr, web);
    EXPECT_NE(std::wstring::npos, web->pageFile().str().find(L"/DragAnalysisTempFile"));
    ASSERT_TRUE(waitForPage());
    EXPECT_EQ(CString(L"Summary"), eval(L"document.querySelector('h3').textContent"));

    codes.clear();
    run(L"document.querySelector(\"a[href*=\\\"goToMap('0','2')\\\"]\").click();");
    ASSERT_TRUE(pumpUntil([&] { return !codes.empty(); }, 10s));
    EXPECT_EQ(std::vector<unsigned>{NOTIFY_GOTO_MAP}, codes);
    EXPECT_EQ((std::vector<int>{2, 0, 2}), data);

    // The weight link opens the dialog; its values are stored and the page shows them.
    testenv::ModalScript script;
    script.interact(wxString(), [](wxDialog& dlg) {
        auto& weights = static_cast<CDlgSetWeight&>(dlg);
        weights.carField()->ChangeValue(L"900");
        weights.racerField()->ChangeValue(L"75.5");
        dlg.EndModal(weights.applyOk() ? wxID_OK : wxID_CANCEL);
    });
    const CString before = web->pageFile();
    run(L"updateWeight();");
    ASSERT_TRUE(pumpUntil([&] { return script.pending() == 0; }, 10s));
    SessList_S stored;
    CSessListDb::getInstance()->querySessionById(id, &stored);
    EXPECT_EQ(900.0, stored.carWeight);
    EXPECT_EQ(75.5, stored.racerWeight);
    ASSERT_TRUE(waitForPage());
    EXPECT_NE(before, web->pageFile());
    EXPECT_EQ(CString(L"1"),
              eval(L"String(document.body.innerHTML.indexOf('Car Weight : 900 kg') > 0 ? 1 : 0)"));

    // Zoom and the hidden runs reach the drag page.
    area->zoomIn();
    area->zoomIn();
    ASSERT_TRUE(waitForPage());
    EXPECT_EQ(CString(L"120%"), eval(L"document.body.style.zoom"));
}

// A tab left over from an earlier session keeps nothing that acts: its page is emptied when the
// session changes, and a page still showing (its row refilled before the rebuild) is refused.
TEST_F(DragWebTest, LeftOverDragTabDoesNotActOnACircuitSession)
{
    const int drag = addDragSession();
    selectSession(drag);
    area->refreshAnalysis(true);
    ASSERT_TRUE(waitForPage());

    const int circuit = reportfix::addRow(L"Ring", L"Me", 3, 2);
    reportfix::writeLaps(circuit, 0, reportfix::threeLaps());
    selectSession(circuit);
    area->refreshAnalysis(true);
    EXPECT_EQ(0, area->currentTab());
    ASSERT_TRUE(waitForPage());
    EXPECT_EQ(CString(L"0"), eval(L"String(document.querySelectorAll('a').length)"));

    // The weight link's command: no dialog, the circuit row keeps its weights.
    testenv::ModalScript noDialog;
    run(L"updateWeight();");
    run(L"window.location = 'cmd:updateWeight:';");
    EXPECT_TRUE(noDialog.seen().empty());
    SessList_S stored;
    CSessListDb::getInstance()->querySessionById(circuit, &stored);
    EXPECT_EQ(0.0, stored.carWeight);
    EXPECT_EQ(0.0, stored.racerWeight);
}

TEST_F(DragWebTest, LeftOverLapTabDoesNotMarkDragRunsIgnored)
{
    const int circuit = reportfix::addRow(L"Ring", L"Me", 3, 2);
    reportfix::writeLaps(circuit, 0, reportfix::threeLaps());
    const int drag = addDragSession();
    selectSession(circuit);
    area->refreshAnalysis(true);
    CLapInfoWeb* lapTab = area->lapInfoPage();
    ASSERT_TRUE(waitForPage(lapTab));

    // Selected but not rebuilt yet: the lap page still shows, its row now the drag session's.
    selectSession(drag);
    codes.clear();
    run(L"window.location = 'cmd:SetMinLapTime:35';", lapTab);
    run(L"window.location = 'cmd:goToMap:0:,:1';", lapTab);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(0, ignoredRuns(drag));

    // Rebuilt: the lap tab is emptied and stays without effect.
    area->refreshAnalysis(true);
    EXPECT_EQ(1, area->currentTab());
    ASSERT_TRUE(waitForPage(lapTab));
    codes.clear();
    EXPECT_EQ(CString(L"0"), eval(L"String(document.querySelectorAll('a, select').length)", lapTab));
    run(L"window.location = 'cmd:SetMinLapTime:35';", lapTab);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(0, ignoredRuns(drag));
    SessList_S stored;
    CSessListDb::getInstance()->querySessionById(drag, &stored);
    EXPECT_NE(35, stored.minValidLapTime);

    // The drag tab, written for the drag session, still acts.
    ASSERT_TRUE(waitForPage());
    run(L"window.location = 'cmd:goToMap:0:,:2';");
    EXPECT_EQ(std::vector<unsigned>{NOTIFY_GOTO_MAP}, codes);
}

TEST_F(DragWebTest, MinimumLapTimeButtonAppliesTheChosenTime)
{
    const int a = reportfix::addRow(L"Ring", L"Me", 3, 2);
    reportfix::writeLaps(a, 0, reportfix::threeLaps());
    selectSession(a);
    area->refreshAnalysis(true);
    std::pair<int, int> offered;
    area->chooseMinLapTime = [&](int first, int last) {
        offered = {first, last};
        return 85;
    };
    codes.clear();
    area->chooseAndApplyMinLapTime();
    EXPECT_EQ(std::make_pair(70, 180), offered);
    CSessAnaDb store(a, 0);
    LapRecord_S rows[3] = {};
    ASSERT_EQ(3, store.queryAllLaps(rows, 3));
    EXPECT_EQ(1, rows[0].bFailed); // 80.5 s
    EXPECT_EQ(1, rows[1].bFailed); // 73.4 s
    EXPECT_EQ(0, rows[2].bFailed); // 95 s
    SessList_S stored;
    CSessListDb::getInstance()->querySessionById(a, &stored);
    EXPECT_EQ(85, stored.minValidLapTime);
    EXPECT_EQ(3, stored.bestLapNo);
    // No 312 from here: the area rebuilds by itself.
    EXPECT_TRUE(codes.empty());
    int sess = 0, lap = 0;
    area->analysis()->getSelectedLap(&sess, &lap, nullptr);
    EXPECT_EQ(3, lap);

    // A dismissed menu does nothing.
    area->chooseMinLapTime = [](int, int) { return 0; };
    area->chooseAndApplyMinLapTime();
    CSessListDb::getInstance()->querySessionById(a, &stored);
    EXPECT_EQ(85, stored.minValidLapTime);
}

TEST_F(DragWebTest, SessionSelectionDialogTicksAtMostTwo)
{
    CRegistrySetting::g_SetGridTableColumnOrder(L"0,3,9,10,7");
    CRegistrySetting::g_SetGridTableColumnWidth(L"24,120");
    CRegistrySetting::g_SetDistanceUnit(1);
    std::vector<SessList_S> rows(3);
    for (int i = 0; i < 3; ++i)
    {
        rows[i].id = 10 + i;
        rows[i].raceType = RACE_SPRINT;
        rows[i].dragType = -1;
        rows[i].sName = L"Ring";
        rows[i].startTime = 1700000000 + i;
        rows[i].maxSpd = 160.934;
    }
    rows[2].mark = 1;
    int c1 = -1, c2 = -1;
    {
        CSelectTrackDlg dlg(rows.data(), 3, false, nullptr);
        dlg.m_nPromptId = 627;
        dlg.setCheckedSessions(11, 0);
        testenv::ModalScript script;
        script.interact(wxString(), [&](wxDialog&) {
            wxGrid* grid = dlg.grid();
            // The layout's columns without the upload column, behind the tick column.
            ASSERT_EQ(5, grid->GetNumberCols());
            EXPECT_EQ(wxString(L"Condition"), grid->GetColLabelValue(2));
            EXPECT_EQ(wxString(L"Max Speed (mph)"), grid->GetColLabelValue(3));
            EXPECT_EQ(120, grid->GetColSize(2));
            EXPECT_EQ(160, grid->GetColSize(3));
            ASSERT_EQ(3, grid->GetNumberRows());
            EXPECT_EQ(wxString(L"100.00"), grid->GetCellValue(0, 3));
            // In the array's order (the layout sorts by a column it does not show); the comparison
            // already ticked; a third tick is taken back.
            EXPECT_EQ(10, dlg.sessionIdOfRow(0));
            EXPECT_EQ(wxString(L"1"), grid->GetCellValue(1, 0));
            dlg.toggleRow(0);
            dlg.toggleRow(2);
            EXPECT_EQ(wxString(), grid->GetCellValue(2, 0));
            dlg.getCheckedSessions(&c1, &c2);
            EXPECT_EQ(10, c1);
            EXPECT_EQ(11, c2);
            // Only marked: one row, the hand ticks gone.
            dlg.showOnlyMarked(true);
            EXPECT_EQ(1, grid->GetNumberRows());
            dlg.EndModal(wxID_OK);
        });
        ASSERT_EQ(wxID_OK, dlg.ShowModal());
        dlg.getCheckedSessions(&c1, &c2);
        EXPECT_EQ(0, c1);
        EXPECT_EQ(0, c2);
        CRegistrySetting::g_SetDistanceUnit(0);
    }

    // Only marked with no marked candidate: nothing listed, nothing returned.
    rows[2].mark = 0;
    CSelectTrackDlg none(rows.data(), 3, true, nullptr);
    testenv::ModalScript script2;
    script2.interact(wxString(), [&](wxDialog&) {
        none.showOnlyMarked(true);
        EXPECT_EQ(0, none.grid()->GetNumberRows());
        none.EndModal(wxID_OK);
    });
    ASSERT_EQ(wxID_OK, none.ShowModal());
    none.getCheckedSessions(&c1, &c2);
    EXPECT_EQ(0, c1);
}

TEST_F(DragWebTest, SessionSelectionDialogNamesTypesByTheUsersCategories)
{
    ASSERT_TRUE(saveCategoryNames({L"All", L"Club", L"Trackday", L"Sprint", L"Endurance"}));
    CRegistrySetting::g_SetGridTableColumnOrder(L"0,2");
    std::vector<SessList_S> rows(2);
    rows[0].id = 10;
    rows[0].raceType = 0;
    rows[1].id = 11;
    rows[1].raceType = RACE_DRAG;
    CSelectTrackDlg dlg(rows.data(), 2, false, nullptr);
    testenv::ModalScript script;
    script.interact(wxString(), [&](wxDialog&) {
        wxGrid* grid = dlg.grid();
        ASSERT_EQ(2, grid->GetNumberRows());
        for (int r = 0; r < 2; ++r)
        {
            const wxString expected = dlg.sessionIdOfRow(r) == 10 ? L"Sprint" : L"Drag Racing";
            EXPECT_EQ(expected, grid->GetCellValue(r, 2)) << r;
        }
        dlg.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(wxID_CANCEL, dlg.ShowModal());
}
