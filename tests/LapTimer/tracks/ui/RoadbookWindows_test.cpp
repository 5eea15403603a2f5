// The roadbook grid and its cell editor side by side in a test frame, on a real session list
// and analysis file: clicks, typing and notifications as the beacon page will host them.

#include "DlgRoadbookCell.h"
#include "WndRoadbookGrid.h"

#include "RegistrySetting.h"
#include "RoadbookDb.h"
#include "UnitSetting.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"
#include "support/RoadbookSession.h"
#include "support/TestEnv.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testenv::roadbookGate;

namespace
{
// Every 324 that passes, as the two windows exchange them.
struct RoadbookListener
{
    // The registry gets a raw pointer to this object as user data, so the id is kept for the
    // destructor: a subscription outliving the listener would call back into a dead object.
    RoadbookListener() { id = getAppNotifyRegistry().subscribe(&RoadbookListener::onNotify, this); }
    ~RoadbookListener() { getAppNotifyRegistry().unsubscribe(id); }
    static int onNotify(int sender, unsigned code, void* data, void* user)
    {
        // The payload is cast only once the code matches and the pointer is set, because other
        // broadcasts reach this callback too, such as the language change, which carries null.
        if (code == NOTIFY_ROADBOOK_CHANGED && data)
            static_cast<RoadbookListener*>(user)->seen.push_back(
                {sender, *static_cast<RoadbookNotify_S*>(data)});
        return 0;
    }
    // Picks the texts of one kind in the order they arrived, so a test can compare a whole typing
    // sequence and not just its last state.
    std::vector<std::wstring> texts(int kind) const
    {
        std::vector<std::wstring> out;
        for (const auto& [sender, n] : seen)
        {
            if (n.kind == kind)
                out.push_back(n.text.str());
        }
        return out;
    }
    int id = 0;
    // Sender and a copy of the payload. The sender lets a test tell which window spoke, by
    // comparing it with that window's subscription id.
    std::vector<std::pair<int, RoadbookNotify_S>> seen;
};

// Each test gets its own workspace with one session, number 9, whose analysis holds five gates.
// The two windows share only the frame and the notifications, so what a test does in one shows up
// in the other without a direct call.
class RoadbookWindowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_workspace = testenv::makeTempDir("rbui");
        std::filesystem::create_directories(m_workspace + "/sessions");
        CRegistrySetting::g_SetWorkspaceLocation(CString(plat::utf8ToWide(m_workspace)));
        CRoadbookDb::getInstance()->reRoot(CString(plat::utf8ToWide(m_workspace)));
        // The unit is a program-wide setting that one test switches to miles, so it is set here
        // and put back in TearDown.
        getUnitSetting()->m_nDistanceUnit = CUnitSetting::DIST_METRIC;
        // The fifth gate lies 12.5 km down the stage and is passed heading 89.5.
        testenv::writeRoadbookAnalysis(9,
                                       {roadbookGate(1, 24.0, 121.0, 0), roadbookGate(3, 24.01, 121.0, 10),
                                        roadbookGate(3, 24.02, 121.0, 20), roadbookGate(3, 24.03, 121.0, 30),
                                        roadbookGate(2, 24.04, 121.0, 89.5)},
                                       {2.0, 5.0, 9.0, 12.5});
        // This must be the id the analysis above was written under, since the grid and storedName
        // look the rows up by session.
        m_session.id = 9;
        m_session.raceType = RACE_RALLY;

        m_pFrame = new wxFrame(nullptr, wxID_ANY, "roadbook");
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        // Both windows are children of the frame, which destroys them with itself. The members are
        // plain pointers and are not to be used after TearDown.
        m_pCell = new CDlgRoadbookCell(m_pFrame);
        m_pGrid = new CWndRoadbookGrid(m_pFrame);
        sizer->Add(m_pCell, 0, wxFIXED_MINSIZE);
        sizer->Add(m_pGrid, 1, wxEXPAND);
        m_pFrame->SetSizerAndFit(sizer);
        m_pFrame->Show();
        // Simulated keys go to the window that has the focus, so the frame is shown, raised and
        // given time to settle before a test types.
        m_pFrame->Raise();
        testenv::pumpFor(50ms);
    }
    void TearDown() override
    {
        m_pFrame->Destroy();
        // A frame's Destroy only queues it for deletion. Running the event loop lets the windows
        // really go, and their subscriptions with them, before the next test starts.
        testenv::pumpFor(20ms);
        getUnitSetting()->m_nDistanceUnit = CUnitSetting::DIST_METRIC;
    }

    // Hands the grid a click event directly instead of moving a mouse, so it works wherever the
    // row is on screen. Rows count from 0, and the column is fixed at 1.
    void click(int row)
    {
        wxGridEvent event(m_pGrid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, m_pGrid, row, 1);
        m_pGrid->GetEventHandler()->ProcessEvent(event);
    }
    wxString cell(int id) const { return m_pCell->field(id)->GetValue(); }
    // Reads the name back from the store rather than from either window, so it proves that an edit
    // was saved. The buffer of five matches the five gates of session 9, and row must stay below
    // 5.
    std::wstring storedName(int row)
    {
        std::vector<Roadbook_S> rows(5);
        CRoadbookDb::getInstance()->queryRoadbookOfSession(9, rows.data(), 5);
        return rows[static_cast<size_t>(row)].name.str();
    }
    void typeInto(wxTextCtrl* field, const char* keys)
    {
        field->SetFocus();
        // The simulator types into whatever window has the focus, and the focus moves
        // asynchronously, so keys sent too early would land elsewhere.
        testenv::pumpUntil([field] { return wxWindow::FindFocus() == field; }, 2s);
        wxUIActionSimulator sim;
        sim.Text(keys);
        // The simulated keys come back through the event loop, so it has to run before the field
        // or the store is looked at.
        testenv::pumpFor(100ms);
    }

    std::string m_workspace;
    SessList_S m_session;
    wxFrame* m_pFrame = nullptr;
    CDlgRoadbookCell* m_pCell = nullptr;
    CWndRoadbookGrid* m_pGrid = nullptr;
};
} // namespace

TEST_F(RoadbookWindowsTest, GridShowsTheRowsAndAClickFillsTheCellEditor)
{
    m_pGrid->loadRoadbook(&m_session);
    ASSERT_EQ(5, m_pGrid->GetNumberRows());
    // Four distances serve five gates: each belongs to the gate after it, so the last row shows
    // 12.5.
    EXPECT_EQ("Stage Total Dist.(km)", m_pGrid->GetColLabelValue(1));
    EXPECT_EQ("F", m_pGrid->GetRowLabelValue(4));
    EXPECT_EQ("12.50", m_pGrid->GetCellValue(4, 1));
    // The heading 89.5 is shown in whole degrees, rounded up to 90.
    EXPECT_EQ(L"90\u00B0", m_pGrid->GetCellValue(4, 3));
    // Loading the grid selects nothing, so the editor still shows its empty pattern.
    EXPECT_EQ("-.--", cell(CDlgRoadbookCell::kIdStage));

    // Subscribed after the load, so the single entry expected below can only come from the click.
    RoadbookListener listener;
    click(4);
    ASSERT_EQ(1u, listener.seen.size());
    EXPECT_EQ(m_pGrid->subscriptionId(), listener.seen[0].first);
    EXPECT_EQ(RoadbookNotify_S::kSelected, listener.seen[0].second.kind);
    EXPECT_EQ("12.50 km", cell(CDlgRoadbookCell::kIdStage));
    // 12.5 km times 0.62137 is 7.767, shown with two decimals in the unit that is not the chosen
    // one.
    EXPECT_EQ("7.77 mi", cell(CDlgRoadbookCell::kIdStageOther));
    // The trip distance is the step from the gate before: 12.5 less 9.0.
    EXPECT_EQ("3.50 km", cell(CDlgRoadbookCell::kIdTrip));
    EXPECT_EQ("F", cell(CDlgRoadbookCell::kIdLabel));
    EXPECT_EQ(L"C.90\u00B0", cell(CDlgRoadbookCell::kIdHeading));
    EXPECT_EQ("lat: 24.040000", cell(CDlgRoadbookCell::kIdLat));
    EXPECT_EQ("Name...", cell(CDlgRoadbookCell::kIdName));
    // Grey marks the placeholder; the next test sees the same field turn black once something is
    // typed.
    EXPECT_EQ(wxColour(130, 130, 130), m_pCell->field(CDlgRoadbookCell::kIdName)->GetForegroundColour());

    // Miles swap the two stage fields; the grid's captions follow on its next load.
    getUnitSetting()->m_nDistanceUnit = CUnitSetting::DIST_NAUTICAL;
    m_pGrid->loadRoadbook(&m_session);
    click(4);
    EXPECT_EQ("7.77 mi", cell(CDlgRoadbookCell::kIdStage));
    EXPECT_EQ("12.50 km", cell(CDlgRoadbookCell::kIdStageOther));
    EXPECT_EQ("Trip Dist.(mi)", m_pGrid->GetColLabelValue(2));
    // Showing a row is no edit.
    EXPECT_TRUE(listener.texts(RoadbookNotify_S::kNameEdited).empty());
}

TEST_F(RoadbookWindowsTest, TypingStoresEachChangeOnTheClickedRow)
{
    m_pGrid->loadRoadbook(&m_session);
    click(2);
    RoadbookListener listener;
    wxTextCtrl* name = m_pCell->field(CDlgRoadbookCell::kIdName);
    typeInto(name, "ab");
    // One notification comes for each key. The first is "a" and not an empty text, so clearing the
    // placeholder on focus is not taken for an edit.
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"ab"}), listener.texts(RoadbookNotify_S::kNameEdited));
    EXPECT_EQ(*wxBLACK, name->GetForegroundColour());
    // The edit has travelled from the editor by notification to row 2 of both the store and the
    // grid, while its neighbour stays empty.
    EXPECT_EQ(L"ab", storedName(2));
    EXPECT_EQ("ab", m_pGrid->GetCellValue(2, 0));
    EXPECT_EQ(L"", storedName(1));

    // Exactly the placeholder is never sent; a note longer than its limit is cut.
    name->SetValue("Name...");
    EXPECT_EQ(L"ab", storedName(2));
    // 150 characters go in and 100 are expected back from the store.
    m_pCell->field(CDlgRoadbookCell::kIdNote)->SetValue(wxString(150, 'n'));
    std::vector<Roadbook_S> rows(5);
    CRoadbookDb::getInstance()->queryRoadbookOfSession(9, rows.data(), 5);
    EXPECT_EQ(std::wstring(100, L'n'), rows[2].note.str());
}

TEST_F(RoadbookWindowsTest, TypingWithNoRowClickedStoresNothing)
{
    m_pGrid->loadRoadbook(&m_session);
    wxTextCtrl* note = m_pCell->field(CDlgRoadbookCell::kIdNote);
    typeInto(note, "xy");
    EXPECT_EQ("xy", note->GetValue()); // the placeholder went on focus
    // The field took the text, yet with no clicked row there is nothing to store it on, so each of
    // the five rows keeps its empty name.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(L"", storedName(row));
    EXPECT_EQ(5, m_pGrid->GetNumberRows());

    // A newly loaded session forgets the click of the one before.
    click(1);
    SessList_S other = m_session;
    other.id = 10;
    testenv::writeRoadbookAnalysis(10, {roadbookGate(1, 25, 121, 0), roadbookGate(2, 25.1, 121, 0)}, {1.0});
    // Going to session 10 and back brings the same rows into view again, but the click on row 1
    // must not survive the trip: "late" would otherwise be written to it.
    m_pGrid->loadRoadbook(&other);
    m_pGrid->loadRoadbook(&m_session);
    m_pCell->field(CDlgRoadbookCell::kIdName)->SetValue("late");
    EXPECT_EQ(L"", storedName(1));
}

TEST_F(RoadbookWindowsTest, LanguageChangeReloadsTheTextsButNotTheValues)
{
    m_pGrid->loadRoadbook(&m_session);
    click(4);
    wxTextCtrl* stage = m_pCell->field(CDlgRoadbookCell::kIdStage);
    // The language does not really change here, so a wrong tip is planted first. Only a reload of
    // the texts can replace it.
    stage->SetToolTip("stale");
    getAppNotifyRegistry().broadcast(-1, NOTIFY_LANGUAGE_CHANGED, nullptr);
    ASSERT_TRUE(stage->GetToolTip());
    EXPECT_EQ("Stage Total Dist.", stage->GetToolTip()->GetTip());
    // The clicked row's value survives the reload; only resetFields below brings the empty
    // patterns and placeholders back.
    EXPECT_EQ("12.50 km", cell(CDlgRoadbookCell::kIdStage));

    m_pCell->resetFields();
    EXPECT_EQ("-.--", cell(CDlgRoadbookCell::kIdStage));
    EXPECT_EQ(L"C.---\u00B0", cell(CDlgRoadbookCell::kIdHeading));
    EXPECT_EQ("Note...", cell(CDlgRoadbookCell::kIdNote));
}
