// Editing a track's gates the user's way: two runs read from a lap timer offered as a drive,
// both on the device's own track with a start/finish and two splits; the beacon page and the
// chart page's trace show those gates and the beacon page offers only the tools they leave; a
// split drawn, a gate moved and a gate deleted with the mouse on the page's trace each leave the
// gate file with the other gates plus the change, and every session of the track is analysed
// again on it.

#include "MainFrame.h"

#include "BatchReanalysis.h"
#include "BeaconLines.h"
#include "BeaconPageRules.h"
#include "DlgBeacon.h"
#include "DlgCurveGraph.h"
#include "DlgLapTimerControl.h"
#include "DlgRecordList.h"
#include "DlgStatusBar.h"
#include "FrameCommands.h"
#include "GeoCalc.h"
#include "LocalTrackDb.h"
#include "RacingTraceWnd.h"
#include "RecordListGrid.h"
#include "SessAnaDb.h"
#include "SessListDb.h"
#include "TrackBeaconFiles.h"

#include "Platform/Utf.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserPathFixture.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/UserEvents.h"
#include "support/ui/UserTrackSteps.h"

#include <gtest/gtest.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <filesystem>
#include <memory>

using testenv::usertrack::mouse;

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

void toggle(wxToggleButton* box)
{
    ASSERT_TRUE(testenv::toggleOn(box));
}

class EditTrackGatesPath : public testenv::UserPathFixture
{
protected:
    void SetUp() override
    {
        UserPathFixture::SetUp();
        m_drive = std::make_unique<testenv::LoopTrackDrive>();
    }
    void TearDown() override
    {
        UserPathFixture::TearDown();
        m_drive.reset();
    }

    CDlgBeacon* beaconPage() const
    {
        return dynamic_cast<CDlgBeacon*>(m_pFrame->lapMainPage().page(kPageBeacon));
    }
    CRacingTraceCore& trace() const { return beaconPage()->trace()->core(); }

    // The track's gate file as stored now.
    std::vector<CString> gateFile() const
    {
        LocalTrack_S track;
        if (!CLocalTrackDb::getInstance().queryTrackByName(L"*BCN01", &track))
            return {};
        std::vector<CString> lines;
        readTextLines(CTrackBeaconFiles(wide(m_dataFolder), CLocalTrackDb::getInstance(),
                                        CTrackMapDb::getInstance(), CSessListDb::getInstance())
                          .bcnsPathOf(track.id),
                      &lines);
        return lines;
    }
    // The gates a session's stored analysis was timed on.
    static std::vector<Beacon_S> analysedGates(int sessId)
    {
        CSessAnaDb analysis(sessId, sessId);
        std::vector<Beacon_S> gates(16);
        gates.resize(static_cast<size_t>(std::max(0, analysis.queryBeacons(gates.data(), 16))));
        return gates;
    }
    static SessList_S row(int id)
    {
        SessList_S s;
        CSessListDb::getInstance()->querySessionById(id, &s);
        return s;
    }

    // The pixel of a position on the page's trace, as it is drawn now.
    wxPoint pixelOf(double lat, double lon) const
    {
        int x = 0, y = 0;
        trace().m_proj.geoToPixel(lon, lat, &x, &y);
        return {x, y};
    }
    // The middle of a gate line on the trace.
    wxPoint middleOf(const CString& line) const
    {
        GateLine_S g;
        parseGateLine(line, &g);
        return pixelOf((g.lat1 + g.lat2) / 2, (g.lon1 + g.lon2) / 2);
    }
    // The trace drawn with the gates of the list it shows.
    bool traceShowsGates(size_t count) const
    {
        return testenv::pumpUntil([&] {
            beaconPage()->trace()->Refresh();
            beaconPage()->trace()->Update();
            return trace().gates().size() == count;
        });
    }
    std::vector<bool> tools() const
    {
        std::vector<bool> out;
        for (int id : {CDlgBeacon::IDC_TOOL_START_FINISH, CDlgBeacon::IDC_TOOL_START,
                       CDlgBeacon::IDC_TOOL_FINISH, CDlgBeacon::IDC_TOOL_SPLIT})
            out.push_back(beaconPage()->FindWindow(id)->IsEnabled());
        return out;
    }
    void chooseTool(int id) const { toggle(static_cast<wxToggleButton*>(beaconPage()->FindWindow(id))); }
    // The gate file holds `count` lines and the session's analysis was made on them.
    bool storedAndAnalysed(int sessId, size_t count) const
    {
        return testenv::pumpUntil(
            [&] { return gateFile().size() == count && analysedGates(sessId).size() == count; },
            std::chrono::seconds(20));
    }

    static constexpr int kWidth = testenv::LoopTrackDrive::kWidth;
    std::unique_ptr<testenv::LoopTrackDrive> m_drive;
};
} // namespace

TEST_F(EditTrackGatesPath, GatesShownDrawnMovedAndDeletedOnTheTraceKeepTheOthersAndReanalyseTheTrack)
{
    ASSERT_TRUE(createFrame());
    m_drive->importInto(*m_pFrame);
    if (HasFatalFailure())
        return;
    CSessListDb* db = CSessListDb::getInstance();
    ASSERT_EQ(db->countAllSessions(), 2);
    const int current = m_pFrame->deviceImport().lastSessionId();
    const int other = current - 1;
    ASSERT_EQ(row(other).id, other);
    for (int id : {current, other})
    {
        EXPECT_EQ(row(id).sName, CString(L"*BCN01")) << id;
        EXPECT_GE(row(id).laps, 3) << id;
        EXPECT_EQ(analysedGates(id).size(), 3u) << id;
    }
    const std::vector<CString> original = gateFile();
    ASSERT_EQ(original.size(), 3u);

    // Page 4 from the status panel's button: the track's three gates, and no second start/finish.
    auto* status = dynamic_cast<CDlgStatusBar*>(m_pFrame->lapMainPage().statusPanel());
    ASSERT_NE(status, nullptr);
    toggle(status->pageButton(CDlgStatusBar::kBtnBeacon));
    ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->lapMainPage().shownPage() == kPageBeacon; }));
    ASSERT_TRUE(traceShowsGates(3));
    EXPECT_EQ(tools(), (std::vector<bool>{false, false, false, true}));

    // The chart page's trace draws the same gates.
    toggle(status->pageButton(CDlgStatusBar::kBtnTrace));
    ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->lapMainPage().shownPage() == kPageCharts; }));
    auto* charts = dynamic_cast<CDlgCurveGraph*>(m_pFrame->lapMainPage().page(kPageCharts));
    ASSERT_NE(charts, nullptr);
    EXPECT_TRUE(testenv::pumpUntil([&] {
        charts->trace()->Refresh();
        charts->trace()->Update();
        return charts->trace()->core().gates().size() == 3;
    }));
    toggle(status->pageButton(CDlgStatusBar::kBtnBeacon));
    ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->lapMainPage().shownPage() == kPageBeacon; }));

    // A split drawn with two clicks across the west straight.
    chooseTool(CDlgBeacon::IDC_TOOL_SPLIT);
    double ends[4];
    const Beacon_S drawn = m_drive->track().gate(3, m_drive->straight(3) + 110, kWidth);
    gateEndPointsSphere(drawn.lat, drawn.lon, drawn.heading, kWidth, ends);
    wxWindow* window = beaconPage()->trace();
    const wxPoint from = pixelOf(ends[0], ends[1]);
    const wxPoint to = pixelOf(ends[2], ends[3]);
    mouse(window, wxEVT_MOTION, from);
    mouse(window, wxEVT_LEFT_DOWN, from);
    mouse(window, wxEVT_LEFT_UP, from);
    mouse(window, wxEVT_MOTION, to);
    mouse(window, wxEVT_LEFT_DOWN, to);
    mouse(window, wxEVT_LEFT_UP, to);
    ASSERT_TRUE(storedAndAnalysed(current, 4));
    std::vector<CString> afterDraw = gateFile();
    for (const CString& line : original)
        EXPECT_NE(std::find(afterDraw.begin(), afterDraw.end(), line), afterDraw.end())
            << "kept: " << plat::wideToUtf8(line.str());
    CString added;
    for (const CString& line : afterDraw)
        if (std::find(original.begin(), original.end(), line) == original.end())
            added = line;
    GateLine_S split;
    ASSERT_GE(parseGateLine(added, &split), 5);
    EXPECT_EQ(split.type, 3);
    EXPECT_NEAR((split.lat1 + split.lat2) / 2, drawn.lat, 2e-5);
    EXPECT_NEAR((split.lon1 + split.lon2) / 2, drawn.lon, 3e-5);
    EXPECT_GE(row(current).laps, 3);
    EXPECT_TRUE(traceShowsGates(4));

    // The other session of the track is analysed again once the user goes on in the tree.
    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(testenv::clickTreeItem(tree->tree(), tree->groupNodeOfRaceType(row(current).raceType)));
    ASSERT_TRUE(storedAndAnalysed(other, 4));
    ASSERT_TRUE(
        testenv::pumpUntil([&] { return !m_pFrame->batchReanalysis().isRunning() && m_pFrame->IsEnabled(); },
                           std::chrono::seconds(20)));
    EXPECT_GE(row(other).laps, 3);
    // Its row chosen in the list: the beacon page shows it on the four gates.
    auto* list = dynamic_cast<CDlgRecordList*>(m_pFrame->lapMainPage().page(kPageRecordList));
    ASSERT_NE(list, nullptr);
    CRecordListGrid* grid = list->grid();
    int clicked = 0;
    while (clicked < static_cast<int>(grid->rows().size()) && grid->rows()[static_cast<size_t>(clicked)].session.id != other)
        ++clicked;
    ASSERT_TRUE(testenv::clickCell(grid, clicked, grid->columnOfType(kColDate)));
    ASSERT_TRUE(testenv::pumpUntil([&] { return db->getCurSession() && db->getCurSession()->id == other; }));
    EXPECT_FALSE(grid->cellValue(clicked, grid->columnOfType(kColFastestLap)).text.IsEmpty());
    toggle(status->pageButton(CDlgStatusBar::kBtnBeacon));
    ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->lapMainPage().shownPage() == kPageBeacon; }));
    EXPECT_TRUE(traceShowsGates(4));

    // The drawn split dragged 20 pixels along the straight: moved whole, the others kept.
    chooseTool(CDlgBeacon::IDC_TOOL_DRAG_VIEW);
    const wxPoint grip = middleOf(added);
    mouse(window, wxEVT_MOTION, grip);
    mouse(window, wxEVT_LEFT_DOWN, grip);
    for (int step = 1; step <= 4; ++step)
        mouse(window, wxEVT_MOTION, grip + wxPoint(0, 5 * step));
    mouse(window, wxEVT_LEFT_UP, grip + wxPoint(0, 20));
    ASSERT_TRUE(testenv::pumpUntil([&] {
        const std::vector<CString> now = gateFile();
        return now.size() == 4 && std::find(now.begin(), now.end(), added) == now.end();
    }));
    const std::vector<CString> afterMove = gateFile();
    CString moved;
    for (const CString& line : afterMove)
        if (std::find(afterDraw.begin(), afterDraw.end(), line) == afterDraw.end())
            moved = line;
    GateLine_S m;
    ASSERT_GE(parseGateLine(moved, &m), 5);
    EXPECT_EQ(m.type, 3);
    EXPECT_NEAR(m.heading, split.heading, 1e-6);
    EXPECT_NEAR(m.lat1 - split.lat1, m.lat2 - split.lat2, 1e-9) << "both ends moved alike";
    EXPECT_LT(m.lat1, split.lat1) << "moved south, down the screen";
    for (const CString& line : original)
        EXPECT_NE(std::find(afterMove.begin(), afterMove.end(), line), afterMove.end());
    ASSERT_TRUE(testenv::pumpUntil(
        [&] {
            const std::vector<Beacon_S> gates = analysedGates(other);
            return std::any_of(gates.begin(), gates.end(), [&](const Beacon_S& b) {
                return b.type == 3 && std::abs(b.lat - (m.lat1 + m.lat2) / 2) < 1e-6;
            });
        },
        std::chrono::seconds(20)))
        << "the moved split is the current session's";

    // The east split deleted from its menu: three lines left, the session timed on them.
    const CString east = original[1];
    int offered = 0;
    beaconPage()->trace()->m_menuChooser = [&](const std::vector<TraceMenuItem_S>& items, int, int) {
        for (const TraceMenuItem_S& item : items)
            if (item.stringId == 805 && item.enabled)
                offered = item.id;
        return offered;
    };
    const wxPoint at = middleOf(east);
    mouse(window, wxEVT_MOTION, at);
    mouse(window, wxEVT_LEFT_DOWN, at);
    mouse(window, wxEVT_LEFT_UP, at);
    beaconPage()->trace()->m_menuChooser = nullptr;
    EXPECT_EQ(offered, CRacingTraceCore::MENU_DELETE_BEACON);
    ASSERT_TRUE(storedAndAnalysed(other, 3));
    const std::vector<CString> afterDelete = gateFile();
    EXPECT_EQ(std::find(afterDelete.begin(), afterDelete.end(), east), afterDelete.end());
    for (const CString& line : {original[0], original[2], moved})
        EXPECT_NE(std::find(afterDelete.begin(), afterDelete.end(), line), afterDelete.end());
    EXPECT_GE(row(other).laps, 3);
    EXPECT_TRUE(traceShowsGates(3));
    EXPECT_EQ(tools(), (std::vector<bool>{false, false, false, true}));
}
