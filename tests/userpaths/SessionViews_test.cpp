// Looking at a session, end to end: sessions read from a lap timer's drive, one chosen on the
// session list, then its laps, trace, charts and replay on the chart page, its lap report, a
// drag run's report, and the comparison with another session of the same track, chosen in the
// comparison picker right after a gate change re-analysed that session.

#include "MainFrame.h"

#include "DlgBeacon.h"
#include "DlgCurveGraph.h"
#include "DlgLapTimerControl.h"
#include "DlgRecordList.h"
#include "DlgStatusBar.h"
#include "LapAnalysisWorkAreaDlg.h"
#include "LapInfoWeb.h"
#include "DragAnalysisWeb.h"
#include "RacingChartWnd.h"
#include "RacingTraceWnd.h"
#include "RecordListGrid.h"
#include "SelectTrackDlg.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "SessionGridLayout.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/tglbtn.h>

#include <cmath>

using namespace std::chrono_literals;
using testenv::pumpFor;
using testenv::pumpUntil;

namespace
{
std::string narrow(const CString& text)
{
    return plat::wideToUtf8(text.str());
}

// A report page as written for the embedded browser (UTF-16LE with its mark).
std::wstring readPage(const CString& path)
{
    const std::string bytes = testenv::readAll(narrow(path));
    return bytes.size() < 2 ? std::wstring() : plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
}

class SessionViews : public testenv::DrivePathFixture
{
protected:
    void SetUp() override
    {
        DrivePathFixture::SetUp();
        // Two circuit runs on the device's track BCN01 and a 0-100 km/h drag run.
        m_drive.writeConfig();
        m_drive.addDeviceTrackRun("23051201", {20, 20, 22, 20}, 1683878400, "BCN01", 260.0);
        m_drive.addDeviceTrackRun("23051202", {18, 19, 18, 18}, 1683882000, "BCN01", 260.0);
        m_drive.addDragRun("23051203", 1683885600);
    }
    void TearDown() override
    {
        DrivePathFixture::TearDown();
        CSessListDb::getInstance()->setCurSession(0);
    }

    CDlgStatusBar* topRow() const
    {
        return dynamic_cast<CDlgStatusBar*>(wxWindow::FindWindowByName("LapMainControlWindow", m_pFrame));
    }
    CRecordListGrid* sessionList() const
    {
        auto* page = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
        return page ? page->grid() : nullptr;
    }
    CDlgCurveGraph* charts() const
    {
        return dynamic_cast<CDlgCurveGraph*>(m_pFrame->lapMainPage().page(kPageCharts));
    }
    CLapAnalysisWorkAreaDlg* analysis() const
    {
        return dynamic_cast<CLapAnalysisWorkAreaDlg*>(m_pFrame->lapMainPage().page(kPageAnalysis));
    }
    CDlgBeacon* gatePage() const { return dynamic_cast<CDlgBeacon*>(m_pFrame->lapMainPage().page(kPageBeacon)); }

    SessList_S stored(int id)
    {
        SessList_S row;
        CSessListDb::getInstance()->querySessionById(id, &row);
        return row;
    }

    // The user clicks the session's row on the session list.
    void clickSession(int id)
    {
        CRecordListGrid* list = sessionList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(pumpUntil([&] {
            for (const auto& row : list->rows())
                if (row.session.id == id)
                    return true;
            return false;
        }));
        for (size_t r = 0; r < list->rows().size(); ++r)
        {
            if (list->rows()[r].session.id == id)
            {
                list->onRowLeftClick(static_cast<int>(r), list->columnOfType(kColDate));
                break;
            }
        }
        ASSERT_TRUE(pumpUntil([&] {
            const SessList_S* cur = CSessListDb::getInstance()->getCurSession();
            return cur && cur->id == id && charts()->session() && charts()->session()->id == id;
        }));
        pumpFor(100ms);
    }

    // One click on the trace window of a page, at window pixel (x, y).
    static void clickTrace(wxWindow& trace, int x, int y)
    {
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
        {
            wxMouseEvent e(type);
            e.SetPosition(wxPoint(x, y));
            e.m_x = x;
            e.m_y = y;
            e.SetLeftDown(type == wxEVT_LEFT_DOWN);
            e.SetEventObject(&trace);
            trace.GetEventHandler()->ProcessEvent(e);
        }
    }

    testenv::LapTimerDrive m_drive;
};
} // namespace

TEST_F(SessionViews, ASessionsLapsTraceChartsReplayReportsAndComparison)
{
    ASSERT_TRUE(startProgram());
    // The drag run first, then the two circuit runs: the last one read is the current session.
    importFromDrive(m_drive, [](testenv::ModalScript& script) { chooseAll(script, "VX-5200RR", 4); });
    const int drag = m_pFrame->deviceImport().lastSessionId();
    importFromDrive(m_drive, [](testenv::ModalScript& script) { chooseAll(script); });
    const int second = m_pFrame->deviceImport().lastSessionId();
    const int first = second - 1;
    ASSERT_GT(drag, 0);
    ASSERT_EQ(stored(first).sName, CString(L"*BCN01"));
    ASSERT_EQ(stored(second).sName, CString(L"*BCN01"));
    CDlgStatusBar* top = topRow();
    ASSERT_NE(top, nullptr);

    // The first run chosen on the session list; the chart page shows its laps, trace and charts.
    clickSession(first);
    const SessList_S run = stored(first);
    ASSERT_GE(run.laps, 3);
    top->onPageButton(CDlgStatusBar::kBtnTrace);
    ASSERT_EQ(m_pFrame->lapMainPage().shownPage(), kPageCharts);
    CDlgCurveGraph* page = charts();
    ASSERT_TRUE(pumpUntil([&] { return page->model() && page->model()->getLapCount(0) == run.laps; }, 10s));
    // The laps table: one entry per lap in the lap chooser, the best marked.
    wxChoice* laps = page->lapChooser(0);
    ASSERT_NE(laps, nullptr);
    EXPECT_GE(static_cast<int>(laps->GetCount()), run.laps);
    EXPECT_GT(page->trace()->core().slotCount(), 0) << "the trace draws the session";
    EXPECT_GT(page->trace()->core().slot(0).count, 100);
    EXPECT_GT(page->chart()->core().lapCount(), 0) << "the charts draw its laps";

    // Replay: play moves the position on, stop brings it back.
    page->onReplayPlay();
    ASSERT_NE(page->replay().state(), CChartReplay::STOPPED);
    ASSERT_TRUE(pumpUntil([&] { return page->replay().position() > 0.5; }, 10s));
    page->onReplayStop();
    EXPECT_EQ(page->replay().state(), CChartReplay::STOPPED);

    // The lap report on the analysis page: every lap of the session, linked to the map.
    top->onPageButton(CDlgStatusBar::kBtnAnalysis);
    ASSERT_EQ(m_pFrame->lapMainPage().shownPage(), kPageAnalysis);
    ASSERT_NE(analysis(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !analysis()->lapInfoPage()->pageFile().IsEmpty(); }, 10s));
    {
        const std::wstring report = readPage(analysis()->lapInfoPage()->pageFile());
        EXPECT_NE(report.find(L"*BCN01"), std::wstring::npos);
        for (int lap = 1; lap <= run.laps; ++lap)
            EXPECT_NE(report.find(L"goToMap('0','" + std::to_wstring(lap) + L"')"), std::wstring::npos) << lap;
    }

    // A gate drawn on page 4 across the loop: the session is analysed again at once, the other
    // run of the track waits for the batch that the comparison starts.
    top->onPageButton(CDlgStatusBar::kBtnBeacon);
    ASSERT_EQ(m_pFrame->lapMainPage().shownPage(), kPageBeacon);
    CDlgBeacon* gates = gatePage();
    ASSERT_NE(gates, nullptr);
    CRacingTraceWnd* trace = gates->trace();
    ASSERT_TRUE(pumpUntil([&] { return trace->core().slotCount() > 0 && !trace->core().slot(0).screen.empty(); }));
    {
        wxToggleButton* split = dynamic_cast<wxToggleButton*>(gates->FindWindow(CDlgBeacon::IDC_TOOL_SPLIT));
        ASSERT_NE(split, nullptr);
        split->SetValue(true);
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, CDlgBeacon::IDC_TOOL_SPLIT);
        event.SetEventObject(split);
        event.SetInt(1);
        split->ProcessWindowEvent(event);
        const auto& screen = trace->core().slot(0).screen;
        const size_t at = screen.size() / 5;
        const double dx = screen[at + 1].x - screen[at - 1].x, dy = screen[at + 1].y - screen[at - 1].y;
        const double norm = std::hypot(dx, dy);
        ASSERT_GT(norm, 0);
        const int px = static_cast<int>(std::lround(-dy / norm * 25)), py = static_cast<int>(std::lround(dx / norm * 25));
        const int x = static_cast<int>(screen[at].x), y = static_cast<int>(screen[at].y);
        testenv::ModalScript script;
        clickTrace(*trace, x - px, y - py);
        clickTrace(*trace, x + px, y + py);
        pumpFor(200ms);
    }
    ASSERT_TRUE(m_pFrame->timerNotices().isBatchCalcPending()) << "the other run of the track waits";
    const int gatesNow = CSessAnaDb(first, first).countBeacons();

    // The comparison: the picker lists the other run with the summary its re-analysis left.
    SessList_S offered;
    {
        testenv::ModalScript script;
        script.interact("", [&](wxDialog& shown) {
            auto* picker = dynamic_cast<CSelectTrackDlg*>(&shown);
            ASSERT_NE(picker, nullptr);
            wxGrid* grid = picker->grid();
            int row = -1;
            for (int r = 0; r < grid->GetNumberRows(); ++r)
                if (picker->sessionIdOfRow(r) == second)
                    row = r;
            ASSERT_GE(row, 0) << "the other run is offered";
            offered = stored(second);
            CString cell;
            cell.Format(L"(%d/%d)", offered.bestLapNo, offered.laps);
            bool shows = false;
            for (int c = 0; c < grid->GetNumberCols(); ++c)
                shows = shows || grid->GetCellValue(row, c).ToStdWstring().find(cell.str()) != std::wstring::npos;
            EXPECT_TRUE(shows) << "the picker shows the stored summary " << narrow(cell);
            picker->toggleRow(row);
            ASSERT_TRUE(testenv::pressButton(shown, wxID_OK));
        });
        top->onComparison();
        pumpFor(200ms);
    }
    EXPECT_EQ(CSessAnaDb(second, second).countBeacons(), gatesNow) << "the other run was analysed on the new gates";
    EXPECT_EQ(stored(first).comp1, second);
    CompareSessInfo_S* info1 = nullptr;
    CompareSessInfo_S* info2 = nullptr;
    CSessListDb::getInstance()->getCompareInfos(&info1, &info2);
    ASSERT_NE(info1, nullptr);
    EXPECT_EQ(info1->sessId, second);

    // The drag run's report: the tree's drag group lists it, the user picks it there.
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    ASSERT_NE(tree, nullptr);
    tree->clickItem(tree->groupNodeOfRaceType(RACE_DRAG));
    clickSession(drag);
    top->onPageButton(CDlgStatusBar::kBtnAnalysis);
    ASSERT_NE(analysis()->dragAnalysisPage(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !analysis()->dragAnalysisPage()->pageFile().IsEmpty(); }, 10s));
    const std::wstring dragReport = readPage(analysis()->dragAnalysisPage()->pageFile());
    EXPECT_NE(dragReport.find(L"0-100 km/h"), std::wstring::npos);
}
