// The trace value table under Xvfb: no laps, no rows or columns; two laps, three columns with
// the rows in label order; the "Play from here" menu only with a row selected and never in the
// instance whose menu is off.

#include "DlgTraceTableList.h"

#include "ListCtrlExtension.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

namespace
{
class DlgTraceTableListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "table");
        dlg = new CDlgTraceTableList(frame);
        frame->Show();
        dlg->m_menuChooser = [this]() {
            ++menus;
            return static_cast<int>(CDlgTraceTableList::CMD_PLAY_FROM_HERE);
        };
        dlg->m_pfnRow = [](int row, void* user) { static_cast<std::vector<int>*>(user)->push_back(row); };
        dlg->m_pRowUser = &rows;
    }
    void TearDown() override { frame->Destroy(); }

    wxFrame* frame = nullptr;
    CDlgTraceTableList* dlg = nullptr;
    int menus = 0;
    std::vector<int> rows;
};

const std::vector<CString> kLabels{L"S1", L"S2", L"S3"};
const std::vector<CString> kLap1{L"10.1", L"20.2", L"30.3"};
const std::vector<CString> kLap2{L"11.1", L"22.2"};
} // namespace

TEST_F(DlgTraceTableListTest, ColumnsFollowTheLapCount)
{
    const std::vector<CString>* values[3] = {&kLap1, &kLap2, &kLap1};
    dlg->setTable(0, kLabels, values);
    EXPECT_EQ(0, dlg->list()->GetColumnCount());
    EXPECT_EQ(0, dlg->list()->GetItemCount());
    dlg->setTable(2, kLabels, values);
    EXPECT_EQ(3, dlg->list()->GetColumnCount());
    ASSERT_EQ(3, dlg->list()->GetItemCount());
    EXPECT_EQ("S1", dlg->list()->GetItemText(0, 0));
    EXPECT_EQ("20.2", dlg->list()->GetItemText(1, 1));
    EXPECT_EQ("22.2", dlg->list()->GetItemText(1, 2));
    EXPECT_EQ("", dlg->list()->GetItemText(2, 2)); // the second lap has no third row
    EXPECT_EQ(wxColour(0, 180, 235), dlg->list()->cellTextColour(0, 2));
}

TEST_F(DlgTraceTableListTest, PlayFromHereOnlyWithASelectedRowAndTheMenuOn)
{
    const std::vector<CString>* values[3] = {&kLap1, &kLap2, nullptr};
    dlg->setTable(2, kLabels, values);
    dlg->onRightClick(1); // the SPLIT table: menu off
    EXPECT_EQ(0, menus);
    dlg->m_bMenuEnabled = true;
    dlg->onRightClick(1); // nothing selected yet
    EXPECT_EQ(0, menus);
    dlg->list()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dlg->onRightClick(2);
    EXPECT_EQ(1, menus);
    EXPECT_EQ(std::vector<int>{2}, rows);
}
