// Looking at a session, end to end: sessions read from a lap timer's drive, one chosen on the
// session list, then its laps, trace, charts and replay on the chart page, its lap report, a
// drag run's report, and the comparison with another session of the same track, chosen in the
// comparison picker right after a gate move re-analysed that session. Every control is worked
// with the user's own events (clicks on its buttons, cells and tree items).

#include "MainFrame.h"

#include "BatchReanalysis.h"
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
#include "support/ui/UserEvents.h"
#include "support/ui/UserTrackSteps.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/tglbtn.h>

using namespace std::chrono_literals;
using testenv::pumpFor;
using testenv::pumpUntil;
using testenv::usertrack::mouse;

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

// The other run of the track: long enough that its re-analysis is still running when a picker
// that does not wait for it would list it. Its one fast lap between slow ones makes its best lap
// time depend on where the start/finish lies.
std::vector<double> longRunPaces()
{
    std::vector<double> paces(30, 18.0);
    paces[15] = 24.0;
    return paces;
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
        m_drive.addDeviceTrackRun("23051202", longRunPaces(), 1683882000, "BCN01", 260.0);
        m_drive.addDragRun("23051203", 1683885600);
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

    static SessList_S stored(int id)
    {
        SessList_S row;
        CSessListDb::getInstance()->querySessionById(id, &row);
        return row;
    }
    // The gates a session's stored analysis was timed on.
    static std::vector<Beacon_S> analysedGates(int sessId)
    {
        CSessAnaDb analysis(sessId, sessId);
        std::vector<Beacon_S> gates(16);
        gates.resize(static_cast<size_t>(std::max(0, analysis.queryBeacons(gates.data(), 16))));
        return gates;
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
        int row = 0;
        while (list->rows()[static_cast<size_t>(row)].session.id != id)
            ++row;
        ASSERT_TRUE(testenv::clickCell(list, row, list->columnOfType(kColDate)));
        ASSERT_TRUE(pumpUntil([&] {
            const SessList_S* cur = CSessListDb::getInstance()->getCurSession();
            return cur && cur->id == id && charts()->session() && charts()->session()->id == id;
        }));
    }
    // One of the page buttons on the top row, pressed in; the page it names is then shown.
    void showPage(CDlgStatusBar::PageButton_E button, int page)
    {
        ASSERT_TRUE(testenv::toggleOn(topRow()->pageButton(button)));
        ASSERT_TRUE(pumpUntil([&] { return m_pFrame->lapMainPage().shownPage() == page; }));
    }
    // The re-analyses the comparison starts have all ended.
    bool batchDone()
    {
        return pumpUntil(
            [&] { return !m_pFrame->timerNotices().isBatchCalcPending() && !m_pFrame->batchReanalysis().isRunning(); },
            60s);
    }

    testenv::LapTimerDrive m_drive;
};
} // namespace

TEST_F(SessionViews, ASessionsLapsTraceChartsReplayReportsAndComparison)
{
    ASSERT_TRUE(startProgram());
    // The drag run first, then the two circuit runs.
    importFromDrive(m_drive, [](testenv::ModalScript& script) { chooseAll(script, "VX-5200RR", 4); });
    const int drag = m_pFrame->deviceImport().lastSessionId();
    importFromDrive(m_drive, [](testenv::ModalScript& script) { chooseAll(script); });
    // The short run is looked at first; the long one is the other run of the track.
    const int last = m_pFrame->deviceImport().lastSessionId();
    const bool lastIsLong = stored(last).laps > stored(last - 1).laps;
    const int first = lastIsLong ? last - 1 : last;
    const int second = lastIsLong ? last : last - 1;
    ASSERT_GT(drag, 0);
    ASSERT_EQ(stored(first).sName, CString(L"*BCN01"));
    ASSERT_EQ(stored(second).sName, CString(L"*BCN01"));
    ASSERT_GE(stored(second).laps, 25);
    CDlgStatusBar* top = topRow();
    ASSERT_NE(top, nullptr);

    // The first run chosen on the session list; the chart page shows its laps, trace and charts.
    clickSession(first);
    const SessList_S run = stored(first);
    ASSERT_GE(run.laps, 3);
    showPage(CDlgStatusBar::kBtnTrace, kPageCharts);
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
    ASSERT_TRUE(testenv::pressButton(*page, CDlgCurveGraph::IDC_PLAY));
    ASSERT_NE(page->replay().state(), CChartReplay::STOPPED);
    ASSERT_TRUE(pumpUntil([&] { return page->replay().position() > 0.5; }, 10s));
    ASSERT_TRUE(testenv::pressButton(*page, CDlgCurveGraph::IDC_STOP));
    EXPECT_EQ(page->replay().state(), CChartReplay::STOPPED);

    // The lap report on the analysis page: every lap of the session, linked to the map.
    showPage(CDlgStatusBar::kBtnAnalysis, kPageAnalysis);
    ASSERT_NE(analysis(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !analysis()->lapInfoPage()->pageFile().IsEmpty(); }, 10s));
    {
        const std::wstring report = readPage(analysis()->lapInfoPage()->pageFile());
        EXPECT_NE(report.find(L"*BCN01"), std::wstring::npos);
        for (int lap = 1; lap <= run.laps; ++lap)
            EXPECT_NE(report.find(L"goToMap('0','" + std::to_wstring(lap) + L"')"), std::wstring::npos) << lap;
    }

    // The start/finish dragged 40 pixels down the north straight on page 4: the session is
    // analysed again at once, the other run of the track waits for the batch that the
    // comparison starts.
    const SessList_S before = stored(second);
    const std::vector<Beacon_S> gatesBefore = analysedGates(second);
    ASSERT_EQ(gatesBefore.size(), 1u);
    showPage(CDlgStatusBar::kBtnBeacon, kPageBeacon);
    CDlgBeacon* gates = gatePage();
    ASSERT_NE(gates, nullptr);
    CRacingTraceWnd* trace = gates->trace();
    ASSERT_TRUE(pumpUntil([&] {
        trace->Refresh();
        trace->Update();
        return trace->core().slotCount() > 0 && trace->core().gates().size() == 1;
    }));
    {
        ASSERT_TRUE(testenv::toggleOn(
            dynamic_cast<wxToggleButton*>(gates->FindWindow(CDlgBeacon::IDC_TOOL_DRAG_VIEW))));
        const TraceGate_S& line = trace->core().gates()[0];
        int x = 0, y = 0;
        trace->core().m_proj.geoToPixel((line.lon1 + line.lon2) / 2, (line.lat1 + line.lat2) / 2, &x, &y);
        const wxPoint grip(x, y);
        testenv::ModalScript script;
        mouse(trace, wxEVT_MOTION, grip);
        mouse(trace, wxEVT_LEFT_DOWN, grip);
        for (int step = 1; step <= 8; ++step)
            mouse(trace, wxEVT_MOTION, grip + wxPoint(0, 5 * step));
        mouse(trace, wxEVT_LEFT_UP, grip + wxPoint(0, 40));
    }
    ASSERT_TRUE(pumpUntil([&] { return m_pFrame->timerNotices().isBatchCalcPending(); }, 20s))
        << "the other run of the track waits";
    const std::vector<Beacon_S> moved = analysedGates(first);
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_GT(std::abs(moved[0].lat - gatesBefore[0].lat), 1e-5) << "the current session is timed on the moved gate";
    EXPECT_EQ(analysedGates(second)[0].lat, gatesBefore[0].lat) << "the other run is not analysed yet";

    // The comparison button: the picker lists the other run with the laps its re-analysis left.
    std::wstring shown;
    {
        testenv::ModalScript script;
        script.drive("", [&](wxDialog& dialog) {
            auto* picker = dynamic_cast<CSelectTrackDlg*>(&dialog);
            ASSERT_NE(picker, nullptr);
            wxGrid* grid = picker->grid();
            int row = -1;
            for (int r = 0; r < grid->GetNumberRows(); ++r)
                if (picker->sessionIdOfRow(r) == second)
                    row = r;
            ASSERT_GE(row, 0) << "the other run is offered";
            for (int c = 0; c < grid->GetNumberCols(); ++c)
                shown += grid->GetCellValue(row, c).ToStdWstring() + L" | ";
            ASSERT_TRUE(testenv::clickCell(grid, row, 0));
            ASSERT_TRUE(testenv::pressButton(dialog, wxID_OK));
        });
        ASSERT_TRUE(testenv::pressButton(*top, CDlgStatusBar::kIdComparison));
        ASSERT_EQ(script.pending(), 0u) << "the picker opened";
    }
    ASSERT_TRUE(batchDone());
    const SessList_S after = stored(second);
    ASSERT_NE(after.strBestLapTime, before.strBestLapTime) << "the move changed the other run's best lap";
    auto summary = [](const SessList_S& s) {
        CString text;
        text.Format(L"| %s (%d/%d) |", s.strBestLapTime.GetString(), s.bestLapNo, s.laps);
        return narrow(text);
    };
    EXPECT_NE(plat::wideToUtf8(shown).find(summary(after)), std::string::npos)
        << "the picker shows the laps of the re-analysis: " << summary(after) << " in " << plat::wideToUtf8(shown);
    EXPECT_EQ(plat::wideToUtf8(shown).find(summary(before)), std::string::npos) << "not those before it";
    ASSERT_EQ(analysedGates(second).size(), 1u);
    EXPECT_EQ(analysedGates(second)[0].lat, moved[0].lat) << "the other run was analysed on the moved gate";
    EXPECT_EQ(stored(first).comp1, second);
    CompareSessInfo_S* info1 = nullptr;
    CompareSessInfo_S* info2 = nullptr;
    CSessListDb::getInstance()->getCompareInfos(&info1, &info2);
    ASSERT_NE(info1, nullptr);
    EXPECT_EQ(info1->sessId, second);

    // The drag run's report: the tree's drag group lists it, the user picks it there.
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(testenv::clickTreeItem(tree->tree(), tree->groupNodeOfRaceType(RACE_DRAG)));
    clickSession(drag);
    showPage(CDlgStatusBar::kBtnAnalysis, kPageAnalysis);
    ASSERT_NE(analysis()->dragAnalysisPage(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !analysis()->dragAnalysisPage()->pageFile().IsEmpty(); }, 10s));
    const std::wstring dragReport = readPage(analysis()->dragAnalysisPage()->pageFile());
    EXPECT_NE(dragReport.find(L"0-100 km/h"), std::wstring::npos);
}
