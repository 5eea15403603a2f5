// The chart settings dialog driven through its controls: what OK stores and hands back, the
// row rules, the number rules of the axis panel and the grid-density check.

#include "DlgChartConfig.h"

#include "ChartConfigRules.h"
#include "RegistrySetting.h"
#include "SessListDb.h"

#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace
{
// Writes the list the dialog reads when it is constructed, so a test must call this before it
// creates its CDlgChartConfig. The list is taken by value because the setter wants a pointer to a
// vector it may change.
void storeChannels(std::vector<CString> ids)
{
    CRegistrySetting::g_SetChartType(false, &ids);
}

std::vector<CString> storedChannels()
{
    std::vector<CString> ids;
    CRegistrySetting::g_GetChartType(false, &ids);
    return ids;
}

// Setting a wxCheckBox from code sends no event, so the click is built by hand. The value is set
// first, so a handler sees the same state whether it asks the box or the event.
void tick(CDlgChartConfig& dlg, int row, bool on)
{
    dlg.rowCheck(row)->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, dlg.rowCheck(row)->GetId());
    e.SetInt(on);
    e.SetEventObject(dlg.rowCheck(row));
    dlg.rowCheck(row)->ProcessWindowEvent(e);
}

class DlgChartConfigTest : public ::testing::Test
{
protected:
    // The settings outlive a test. The distance test leaves the time base off and the first test
    // leaves the reference lines off, so both are put back on here.
    void SetUp() override
    {
        CSessListDb::getInstance()->setCurSession(0);
        CRegistrySetting::g_SetChartTimeBased(false, true);
        CRegistrySetting::g_SetAxisRefLine(true);
    }
};
} // namespace

TEST_F(DlgChartConfigTest, OkStoresTickedRowsAndHandsTheirAxesBack)
{
    // Channel ids are not list positions: 5, 2 and 13 show up as items 3, 5 and 2 of the row
    // choices. Only three ids are stored, so the fourth row opens unticked although rows[3] holds
    // a fixed axis.
    storeChannels({L"5", L"2", L"13"});
    ChartRowCfg_S rows[4] = {{1, 3, -2, 1}, {1, 900, 100, 100}, {1, 2, -2, 1}, {1, 7, 7, 7}};
    CDlgChartConfig dlg(rows, 4, 10, nullptr);
    EXPECT_TRUE(dlg.rowCheck(0)->GetValue());
    EXPECT_TRUE(dlg.rowCheck(2)->GetValue());
    EXPECT_FALSE(dlg.rowCheck(3)->GetValue());
    EXPECT_FALSE(dlg.rowChoice(3)->IsEnabled());
    EXPECT_EQ(3, dlg.rowChoice(0)->GetSelection());
    EXPECT_EQ(5, dlg.rowChoice(1)->GetSelection());
    EXPECT_EQ(2, dlg.rowChoice(2)->GetSelection());

    // Rows 1 and 2 as speed and speed difference, row 3 off.
    dlg.rowChoice(0)->SetSelection(0);
    dlg.rowChoice(1)->SetSelection(1);
    // With the third row off, two rows are left. OK hands back two records and clears fixedMin in
    // the other two, including the {1, 7, 7, 7} that never had a channel.
    tick(dlg, 2, false);
    dlg.refLines()->SetValue(false);
    ASSERT_TRUE(dlg.onOk());
    EXPECT_EQ(wxID_OK, dlg.GetReturnCode());
    const std::vector<CString> ids = storedChannels();
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(CString(L"1"), ids[0]);
    EXPECT_EQ(CString(L"12"), ids[1]);
    EXPECT_FALSE(CRegistrySetting::g_GetAxisRefLine());
    EXPECT_EQ(900, rows[1].max);
    EXPECT_EQ(0, rows[2].fixedMin);
    EXPECT_EQ(0, rows[3].fixedMin);
}

TEST_F(DlgChartConfigTest, RowsOneAndThreeBecomeTheChartsFirstAndSecond)
{
    storeChannels({L"1", L"12", L"2"});
    ChartRowCfg_S rows[4] = {{1, 200, 0, 50}, {1, 10, -10, 5}, {1, 300, 100, 50}, {}};
    CDlgChartConfig dlg(rows, 4, 10, nullptr);
    // Switching off the middle row leaves a gap that OK closes: the record with maximum 300 moves
    // from index 2 to index 1, and channel 2 becomes the second stored id with it.
    tick(dlg, 1, false);
    ASSERT_TRUE(dlg.onOk());
    EXPECT_EQ(200, rows[0].max);
    EXPECT_EQ(300, rows[1].max);
    EXPECT_EQ(0, rows[2].fixedMin);
    const std::vector<CString> ids = storedChannels();
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(CString(L"2"), ids[1]);
}

TEST_F(DlgChartConfigTest, EmptyListGivesSpeedAndTheLastTickedRowStays)
{
    storeChannels({});
    CDlgChartConfig dlg(nullptr, 0, 10, nullptr);
    EXPECT_TRUE(dlg.rowCheck(0)->GetValue());
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(0, dlg.rowChoice(r)->GetSelection());
    EXPECT_EQ(wxString(L"Speed"), dlg.rowChoice(0)->GetStringSelection());
    // The handler takes back the untick of the only ticked row, so the dialog cannot reach OK with
    // no chart at all.
    tick(dlg, 0, false);
    EXPECT_TRUE(dlg.rowCheck(0)->GetValue());
    EXPECT_TRUE(dlg.rowChoice(0)->IsEnabled());
}

TEST_F(DlgChartConfigTest, AxisPanelNumbersAndTheDensityCheck)
{
    storeChannels({L"1", L"5"});
    ChartRowCfg_S rows[4] = {};
    CDlgChartConfig dlg(rows, 4, 10, nullptr);
    // The row button opens the axis panel for its row and turns its sign to a minus. The three
    // fields stay locked until onManual switches the row to a fixed axis.
    dlg.onRowButton(0);
    EXPECT_EQ(0, dlg.openRow());
    EXPECT_EQ(wxString(L"\uFF0D"), dlg.rowButton(0)->GetLabel());
    EXPECT_FALSE(dlg.edit(0)->IsEnabled());
    dlg.onManual();
    // Unlike a check box, wxTextCtrl::SetValue sends a text event, so each line reaches the row's
    // copy at once. Fields 0, 1 and 2 are maximum, minimum and interval.
    dlg.edit(0)->SetValue("100");
    dlg.edit(1)->SetValue("-5");
    dlg.edit(2)->SetValue("5");
    EXPECT_EQ(1, dlg.rowCopy(0).fixedMin);
    EXPECT_EQ(100, dlg.rowCopy(0).max);
    EXPECT_EQ(0, dlg.rowCopy(0).min); // speed stays at or above 0
    EXPECT_EQ(5, dlg.rowCopy(0).step);
    dlg.edit(2)->SetValue("x5"); // rejected: the interval stays
    EXPECT_EQ(5, dlg.rowCopy(0).step);

    {
        testenv::ModalScript answer;
        // A range of 0 to 100 at an interval of 5 makes 20 steps, and the message asks for an
        // interval above 10.0. The answer is queued before onOk because the message box blocks
        // until it is closed.
        answer.answer("", wxID_OK);
        EXPECT_FALSE(dlg.onOk());
        ASSERT_EQ(1u, answer.messages().size());
        EXPECT_EQ(
            wxString(L"For display effect, please increase the interval to more than 10.0 for chart [Speed]"),
            answer.messages()[0]);
    }
    EXPECT_EQ(2u, storedChannels().size()); // nothing stored

    // The second row, acceleration, keeps a negative minimum; 1.2.3 reads as 1.2.
    dlg.onRowButton(1);
    // Opening the second row's panel closes the first one, which is why button 0 shows the plus
    // again. At most one row is open, and openRow gives -1 when none is.
    EXPECT_EQ(wxString(L"\uFF0B"), dlg.rowButton(0)->GetLabel());
    dlg.onManual();
    dlg.edit(1)->SetValue("-5");
    dlg.edit(2)->SetValue("1.2.3");
    EXPECT_EQ(-5, dlg.rowCopy(1).min);
    EXPECT_DOUBLE_EQ(1.2, dlg.rowCopy(1).step);
    // Back to automatic: the record is cleared.
    dlg.onAuto();
    EXPECT_EQ(0, dlg.rowCopy(1).fixedMin);
    EXPECT_EQ(0, dlg.rowCopy(1).min);
    // Same button again closes the panel.
    dlg.onRowButton(1);
    EXPECT_EQ(-1, dlg.openRow());
}

TEST_F(DlgChartConfigTest, DistanceAxisTurnsItemFourIntoTime)
{
    // Id 3 is the distance channel and sits at item 4 while the axis is time. With a distance axis
    // the same item means time and is stored as id 4, so the selection stays while the channel
    // changes.
    storeChannels({L"3"});
    CDlgChartConfig dlg(nullptr, 0, 10, nullptr);
    EXPECT_EQ(4, dlg.rowChoice(0)->GetSelection());
    EXPECT_EQ(wxString(L"Distance"), dlg.rowChoice(0)->GetStringSelection());
    dlg.distRadio()->SetValue(true);
    dlg.onXAxis(false);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(wxString(L"Time"), dlg.rowChoice(r)->GetString(4));
    EXPECT_EQ(4, dlg.rowChoice(0)->GetSelection());
    ASSERT_TRUE(dlg.onOk());
    EXPECT_FALSE(CRegistrySetting::g_GetChartTimeBased(false));
    EXPECT_EQ(CString(L"4"), storedChannels()[0]);
}

TEST(ChartConfigRules, PositionalDensityMessage)
{
    // The arguments are passed as value, then name. The numbered form lets a translated text put
    // the name first; the plain form takes them in the order given.
    EXPECT_EQ(CString(L"[Speed] 10.0"), CChartConfigRules::densityMessage(L"[%2$s] %1$.1f", 10.0, L"Speed"));
    EXPECT_EQ(CString(L"10.0 [Speed]"), CChartConfigRules::densityMessage(L"%.1f [%s]", 10.0, L"Speed"));
}
