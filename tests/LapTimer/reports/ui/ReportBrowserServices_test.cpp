// The session browser's openers with the real report dialogs behind their browser services: the
// record list's condition button and Type cell with the condition chooser, and the status
// panel's Ignore button with the lap selection dialog, checked in the stores and analysis files.

#include "ReportBrowserServices.h"

#include "DlgMultiCondition.h"
#include "DlgRecordList.h"
#include "DlgStatusBar.h"
#include "RecordListGrid.h"
#include "SelectIgnoreDlg.h"
#include "SelectTrackDlg.h"

#include "LapTimer/sessions/ui/BrowserUiFixture.h"
#include "support/ui/ModalScript.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>

#include <cstring>

using namespace sessionstest;
using testenv::ModalScript;

namespace
{
// Seeds sessions and analysis files, opens the record list or the status bar panel on them, and
// calls the panel's own handler with a real report dialog behind it. The handler returns after the
// modal dialog has closed, so the script that will act inside the dialog has to be queued before
// the call. What the dialog did is then read back from three places: the session row, the analysis
// files, and the frame and notification recorders. SetUp installs the report services on the
// frame's browser before a test shows its panel.
class ReportBrowserServicesTest : public BrowserUiTest
{
protected:
    void SetUp() override
    {
        BrowserUiTest::SetUp();
        installReportBrowserServices(m_frame.browser);
    }
    void showGroup(int kind)
    {
        TreeSelection_S sel;
        sel.listKind = kind;
        broadcast(NOTIFY_TREE_NODE_SELECTED, &sel);
    }
    // SetStringSelection changes the choice without sending an event, so wxEVT_CHOICE is sent by
    // hand to let the dialog react as to a user. A failed ASSERT leaves this helper but not the
    // script that called it.
    static void choose(CDlgMultiCondition& dlg, int id, const wxString& text)
    {
        wxChoice* c = dlg.list(id);
        ASSERT_TRUE(c->SetStringSelection(text)) << text;
        wxCommandEvent e(wxEVT_CHOICE, id);
        e.SetEventObject(c);
        c->ProcessWindowEvent(e);
    }
    static void press(wxWindow* button)
    {
        wxCommandEvent e(wxEVT_BUTTON, button->GetId());
        e.SetEventObject(button);
        button->ProcessWindowEvent(e);
    }
    // Reads the conditions of the session's own analysis file (variant 0) in the order the query
    // returns them. A negative count or query result is clamped to 0, so a failed read gives an
    // empty list instead of a huge vector size.
    static std::vector<std::string> storedConditions(int sessId)
    {
        CSessAnaDb ana(sessId, 0);
        std::vector<DragCondition_S> rows(static_cast<size_t>(std::max(ana.countConditions(), 0)));
        rows.resize(static_cast<size_t>(
            std::max(ana.queryConditions(rows.data(), static_cast<int>(rows.size())), 0)));
        std::vector<std::string> names;
        for (const DragCondition_S& c : rows)
            names.push_back(c.name);
        return names;
    }
};
} // namespace

TEST_F(ReportBrowserServicesTest, TheConditionButtonRewritesTheSessionsConditions)
{
    const int id = addRow(RACE_DRAG);
    {
        // The inner scope destroys this store object before the panel and the dialog service work
        // on the same analysis file.
        CSessAnaDb ana(id, 0);
        ana.createTables();
        DragCondition_S c{};
        c.type = 0;
        std::strcpy(c.name, "0-100 km/h");
        c.v2 = 100;
        ana.insertCondition(&c);
    }
    auto* p = show(new CDlgRecordList(m_pHost, m_frame));
    showGroup(5);
    ASSERT_EQ(1u, p->grid()->rows().size());
    // Emptied after the list has loaded, so that the id found later comes from the condition
    // button alone.
    m_frame.refreshed.clear();

    {
        ModalScript script;
        script.interact(L"Choose a drag condition...", [](wxDialog& d) {
            // The cast to a reference throws if another kind of dialog came up, so the steps below
            // cannot run on the wrong one.
            auto& dlg = dynamic_cast<CDlgMultiCondition&>(d);
            EXPECT_EQ(wxString(L"0-100 km/h"),
                      dlg.list(CDlgMultiCondition::IDC_SPEED_MAIN)->GetStringSelection());
            choose(dlg, CDlgMultiCondition::IDC_SPEED_MAIN, L"0-160 km/h");
            choose(dlg, CDlgMultiCondition::IDC_SPEED_SUB1, L"0-60 km/h");
            press(dlg.FindWindow(CDlgMultiCondition::IDC_OK));
        });
        p->grid()->onConditionButton(0);
        // Nothing pending means the dialog really opened; without this check a button that does
        // nothing would fail less clearly further down.
        EXPECT_EQ(0u, script.pending());
    }
    EXPECT_EQ((std::vector<std::string>{"0-160 km/h", "0-60 km/h"}), storedConditions(id));
    // The main condition names the session, while the sub condition just follows it in the file.
    // The row's dragType is 1 for this speed condition and 0 for the distance in the next test.
    EXPECT_EQ(row(id).sName, L"0-160 km/h");
    EXPECT_EQ(row(id).dragType, 1);
    EXPECT_EQ(m_frame.refreshed, std::vector<int>{id});

    // Cancel leaves everything as it was.
    ModalScript cancel;
    cancel.answer(L"Choose a drag condition...", wxID_CANCEL);
    p->grid()->onConditionButton(0);
    EXPECT_EQ((std::vector<std::string>{"0-160 km/h", "0-60 km/h"}), storedConditions(id));
    // Still one id: a refresh after Cancel would have added a second.
    EXPECT_EQ(m_frame.refreshed, std::vector<int>{id});
}

TEST_F(ReportBrowserServicesTest, ACircuitSessionBecomesADistanceDragSession)
{
    const int id = addRow(RACE_SPRINT);
    auto* p = show(new CDlgRecordList(m_pHost, m_frame));
    p->reloadRecords();
    m_frame.reanalysed.clear();

    ModalScript script;
    script.interact(wxString(), [](wxDialog& d) {
        auto& dlg = dynamic_cast<CDlgMultiCondition&>(d);
        choose(dlg, CDlgMultiCondition::IDC_DISTANCE_MAIN, L"1/4 mile (1320 ft)");
        // ChangeValue sends no text event, so the dialog has to read the start speed from the box
        // itself.
        dlg.startSpeedBox()->ChangeValue(L"30");
        press(dlg.FindWindow(CDlgMultiCondition::IDC_OK));
    });
    p->grid()->changeRaceType(0, RACE_DRAG);
    EXPECT_EQ(row(id).raceType, RACE_DRAG);
    EXPECT_EQ(row(id).dragType, 0) << "a distance";
    EXPECT_EQ(row(id).unit, 1);
    CSessAnaDb ana(id, 0);
    DragCondition_S stored{};
    ASSERT_EQ(1, ana.queryConditions(&stored, 1));
    EXPECT_STREQ("1/4 mile (1320 ft)", stored.name);
    // The speed is typed in mph but stored in km/h: 30 x 1.609344 = 48.28.
    EXPECT_NEAR(48.28, stored.v1, 0.01) << "30 mph";
    EXPECT_EQ(m_frame.reanalysed, std::vector<int>{id});
}

TEST_F(ReportBrowserServicesTest, IgnoringKeepsALapPerSessionAndRewritesThreeAnalysisFiles)
{
    const int cur = addRow(RACE_SPRINT);
    const int comp1 = addRow(RACE_SPRINT, L"Bo");
    const int comp2 = addRow(RACE_SPRINT, L"Cy");
    // One session owns three analysis files here: variant 0 for its own laps, and one for each
    // comparison under that session's id. Lap 2 starts out ignored.
    writeLaps(cur, 0, {lap(1, 62.0, 1.2, 150.0), lap(2, 60.0, 1.2, 170.0, true)});
    writeLaps(cur, comp1, {lap(1, 65.0, 1.2, 140.0), lap(2, 64.0, 1.2, 145.0)});
    writeLaps(cur, comp2, {lap(1, 66.0, 1.2, 140.0)});
    SessList_S s = row(cur);
    s.laps = 2;
    s.comp1 = comp1;
    s.comp2 = comp2;
    ASSERT_TRUE(sessions()->updateSession(&s));
    CDlgStatusBar* p = show(new CDlgStatusBar(m_pHost, m_frame));
    selectSession(cur);
    // The lap counts have to match the files written above. The dialog lists 2 own laps (rows 0
    // and 1), 2 of comparison 1 (rows 2 and 3) and 1 of comparison 2 (row 4), five in all.
    CompareSessInfo_S info1;
    info1.sessId = comp1;
    info1.laps = 2;
    CompareSessInfo_S info2;
    info2.sessId = comp2;
    info2.laps = 1;
    sessions()->setCompareInfo(sessions()->getCurSession(), &info1);
    sessions()->setCompareInfo(sessions()->getCurSession(), &info2);

    ModalScript script;
    script.interact(L"Lapmira", [](wxDialog& d) {
        auto& dlg = dynamic_cast<CSelectIgnoreDlg&>(d);
        CSelIgnoreGridListWnd* g = dlg.grid();
        // Leaving early also has to end the dialog, or the modal loop would go on waiting; the
        // steps below need all five rows.
        if (g->GetNumberRows() != 5)
        {
            ADD_FAILURE() << g->GetNumberRows() << " rows";
            dlg.EndModal(wxID_CANCEL);
            return;
        }
        EXPECT_EQ(wxString(L"C2 - Lap 01"), g->GetCellValue(4, 1));
        EXPECT_TRUE(g->isChecked(1)) << "the stored flag";
        // The order matters. Lap 2 is still ticked here, so ticking row 0 would leave the session
        // no lap and is refused; after row 1 is cleared below, the same click would be allowed.
        g->toggleRow(0); // the session's last kept lap
        g->toggleRow(4); // comparison 2's only lap
        g->toggleRow(2); // comparison 1 keeps lap 2
        g->toggleRow(1); // lap 2 counts again
        std::vector<bool> ticks;
        g->getCheckedList(ticks);
        EXPECT_EQ((std::vector<bool>{false, false, true, false, false}), ticks);
        press(dlg.FindWindow(wxID_OK));
    });
    NotifyRecorder& r = record();
    p->onIgnore();
    EXPECT_EQ(0u, script.pending());
    auto failed = [](int sessId, int variant) {
        std::vector<int> out;
        for (const LapRecord_S& l : readLaps(sessId, variant))
            out.push_back(l.bFailed);
        return out;
    };
    EXPECT_EQ((std::vector<int>{0, 0}), failed(cur, 0));
    EXPECT_EQ((std::vector<int>{1, 0}), failed(cur, comp1));
    EXPECT_EQ((std::vector<int>{0}), failed(cur, comp2));
    EXPECT_EQ(r.count(NOTIFY_LAP_VALIDITY_CHANGED), 1u);
    // Lap 2 counts again, and its 60.0 s beats the 62.0 s of lap 1.
    EXPECT_EQ(row(cur).bestLapNo, 2);
}

TEST_F(ReportBrowserServicesTest, TheComparisonButtonStoresTheTickedSessionAndRebuildsIt)
{
    // The rows share race type, drag type and start time, so the name is what tells them apart for
    // the dialog.
    auto dragRow = [this](const wchar_t* name) {
        SessList_S row;
        row.raceType = RACE_DRAG;
        row.dragType = 0;
        row.sName = name;
        row.startTime = 1700000000;
        const int id = sessions()->insertSession(row);
        CSessDb(id, L"");
        return id;
    };
    const int cur = dragRow(L"400 m");
    const int other = dragRow(L"400 m");
    // Must not be offered: its name differs from the current session's, which leaves one candidate
    // out of three rows.
    dragRow(L"0-100 km/h");
    CDlgStatusBar* p = show(new CDlgStatusBar(m_pHost, m_frame));
    selectSession(cur);

    ModalScript script;
    script.interact(wxString(), [other](wxDialog& d) {
        auto& dlg = dynamic_cast<CSelectTrackDlg&>(d);
        // The other drag session of the same name (the session itself is not offered).
        EXPECT_EQ(1, dlg.grid()->GetNumberRows());
        EXPECT_EQ(other, dlg.sessionIdOfRow(0));
        dlg.toggleRow(0);
        dlg.EndModal(wxID_OK);
    });
    NotifyRecorder& r = record();
    p->onComparison();
    EXPECT_EQ(0u, script.pending());
    EXPECT_EQ(row(cur).comp1, other);
    EXPECT_EQ(row(cur).comp2, 0);
    // Through the asking panel's own frame, after its waiting re-analyses ended.
    EXPECT_EQ(m_frame.compareRebuilt, std::vector<int>{cur});
    EXPECT_EQ(m_frame.batchFinishes, 1);
    EXPECT_EQ(r.count(NOTIFY_COMPARE_SESSIONS_CHOSEN), 1u);
}
