/*
 * Shows laps as grid rows whose tick state lives in the text of column 0. fillLaps rebuilds the
 * whole grid, while toggleRow flips one box, lets onCellCheckChanged take the tick back, and then
 * notes the outcome in m_handTicks for the next fill. The check mode and its limit are read at
 * fill and click time, so they must be set beforehand.
 */
#include "SelIgnoreGridListWnd.h"

#include "HeadingWidth.h"

#include "SelectIgnoreDlg.h"

#include "CompareSessInfo.h"
#include "LangString.h"
#include "LapTimeFormat.h"
#include "SessListDb.h"
#include "UnitSetting.h"
#include "WxText.h"

#include <algorithm>
#include <cwchar>

namespace
{
struct LapLine_S
{
    CString label;
    CString seconds;
    CString distance;
    bool hasSeconds = false;
};

// "label,seconds,distance": the label up to the first comma, the seconds up to the second,
// the rest as it is.
LapLine_S splitLine(const CString& line)
{
    LapLine_S out;
    const std::wstring& s = line.str();
    const size_t first = s.find(L',');
    if (first == std::wstring::npos)
    {
        out.label = s;
        return out;
    }
    out.label = s.substr(0, first);
    const size_t second = s.find(L',', first + 1);
    // One comma is enough to set this, even with nothing after it; the empty text then converts to
    // 0 seconds.
    out.hasSeconds = true;
    // For "Lap 3,75.2,1200" the commas are at 5 and 10, so four characters from position 6 give
    // "75.2" and the rest, "1200", is the distance.
    out.seconds = s.substr(first + 1, second == std::wstring::npos ? std::wstring::npos : second - first - 1);
    if (second != std::wstring::npos)
        out.distance = s.substr(second + 1);
    return out;
}
} // namespace

CSelIgnoreGridListWnd::CSelIgnoreGridListWnd(CSelectIgnoreDlg* dlg, wxWindow* parent, wxWindowID id)
    : wxGrid(parent, id), m_pDlg(dlg)
{
    CreateGrid(0, 0);
    HideRowLabels();
    // Ticks change through onCellClick, not through the grid's own cell editor.
    EnableEditing(false);
    EnableDragRowSize(false);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CSelIgnoreGridListWnd::onCellClick, this);
}

void CSelIgnoreGridListWnd::fillLaps(const std::vector<CString>& items, const std::vector<bool>& checks)
{
    ClearGrid();
    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
    // Old columns go as well, so that the four appended below are again numbers 0 to 3 on a
    // refill.
    if (GetNumberCols() > 0)
        DeleteCols(0, GetNumberCols());

    AppendCols(4);
    if (m_nCheckMode == 0)
    {
        SetColLabelValue(0, langText(657));
        setGridColumnWidth(*this, 0, 50);
    }
    else
    {
        SetColLabelValue(0, wxString());
        SetColSize(0, 22);
        SetColMinimalWidth(0, 22);
        DisableColResize(0);
    }
    SetColLabelValue(1, langText(709));
    SetColLabelValue(2, langText(190));
    SetColLabelValue(3, langText(191) + (getUnitSetting()->m_nDistanceUnit != 0 ? L" (ft)" : L" (m)"));
    for (int c = 1; c <= 3; ++c)
        setGridColumnWidth(*this, c, 80);
    SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);

    // The shorter list decides, so neither is read past its end.
    const size_t rows = std::min(items.size(), checks.size());
    AppendRows(static_cast<int>(rows));
    // This follows the dialog's flag, not m_nCheckMode; a grid without a dialog counts as ignoring
    // laps.
    const bool ignoreMode = m_pDlg == nullptr || !m_pDlg->m_bSelectTwoLaps;
    bool anySeconds = false;
    for (size_t i = 0; i < rows; ++i)
    {
        const int r = static_cast<int>(i);
        const LapLine_S line = splitLine(items[i]);
        // The grid takes ownership of the renderer, so it is not deleted here.
        SetCellRenderer(r, 0, new wxGridCellBoolRenderer);
        for (int c = 0; c <= 3; ++c)
            SetCellAlignment(r, c, wxALIGN_CENTRE, wxALIGN_CENTRE);
        setChecked(r, checks[i]);
        SetCellValue(r, 1, wxString(line.label.GetString()));
        if (line.hasSeconds)
            SetCellValue(r, 2,
                         wxString(formatLapTime(std::wcstod(line.seconds.GetString(), nullptr)).GetString()));
        SetCellValue(r, 3, wxString(line.distance.GetString()));

        if (!ignoreMode || !line.hasSeconds)
            continue;
        anySeconds = true;
        // The laps kept are those of the stored flags at first; afterwards the minimum lap time
        // decides, except for the laps the user ticked or unticked by hand.
        if (!m_bFirstFill)
        {
            // Hand ticks are found by row number, so a refill must list the laps in the same
            // order. With a minimum of 10, a lap of 9.5 s is ticked and one of 10.0 s is not; a
            // stored 0 keeps the 9.5 s lap unticked.
            const signed char hand = i < m_handTicks.size() ? m_handTicks[i] : -1;
            setChecked(r, hand >= 0 ? hand == 1
                                    : std::wcstod(line.seconds.GetString(), nullptr) < m_nMinLapTime);
        }
    }
    // A fill without any lap time does not use up the first fill, so the stored flags still count
    // when the laps arrive.
    if (anySeconds)
        m_bFirstFill = false;
}

void CSelIgnoreGridListWnd::setChecked(int row, bool checked)
{
    // "1" and the empty string are the texts the grid's bool renderer draws as ticked and
    // unticked.
    SetCellValue(row, 0, checked ? L"1" : L"");
}

bool CSelIgnoreGridListWnd::isChecked(int row) const
{
    return row >= 0 && row < GetNumberRows() && GetCellValue(row, 0) == L"1";
}

void CSelIgnoreGridListWnd::getCheckedList(std::vector<bool>& states) const
{
    states.clear();
    for (int r = 0; r < GetNumberRows(); ++r)
        states.push_back(isChecked(r));
}

int CSelIgnoreGridListWnd::getCheckedCount() const
{
    int n = 0;
    for (int r = 0; r < GetNumberRows(); ++r)
        n += isChecked(r) ? 1 : 0;
    return n;
}

void CSelIgnoreGridListWnd::toggleRow(int row)
{
    if (row < 0 || row >= GetNumberRows())
        return;
    setChecked(row, !isChecked(row));
    onCellCheckChanged(row);
    // Rows skipped by the growth get -1: a first click on row 4 makes five entries, the first four
    // untouched.
    if (static_cast<size_t>(row) >= m_handTicks.size())
        m_handTicks.resize(static_cast<size_t>(row) + 1, -1);
    // Read back after the rule has run, so a tick that was refused is remembered as 0, not as 1.
    m_handTicks[static_cast<size_t>(row)] = isChecked(row) ? 1 : 0;
}

void CSelIgnoreGridListWnd::onCellCheckChanged(int row)
{
    CSessListDb* store = CSessListDb::getInstance();
    const SessList_S* current = store ? store->getCurSession() : nullptr;
    // With no current session, or one without laps, neither mode's rule is applied and the flip
    // stands.
    if (!current || current->laps < 1)
        return;
    if (m_nCheckMode == 1)
    {
        // With a limit of 2, a third tick brings the count to 3 and is cleared again; the earlier
        // two stay.
        if (m_nMaxChecked > 0 && getCheckedCount() > m_nMaxChecked)
            setChecked(row, false);
        return;
    }
    // Each session keeps at least one lap: its rows form one block, the session's first, then
    // the comparisons'.
    CompareSessInfo_S* info1 = nullptr;
    CompareSessInfo_S* info2 = nullptr;
    store->getCompareInfos(&info1, &info2);
    // A comparison that is not set gets size 0 and matches no row. Laps of 5, 3 and 0 give rows 0
    // to 4 and 5 to 7.
    const int blocks[3] = {current->laps, info1 && info1->sessId > 0 ? info1->laps : 0,
                           info2 && info2->sessId > 0 ? info2->laps : 0};
    int first = 0;
    for (int size : blocks)
    {
        if (row >= first && row < first + size)
        {
            // The clicked row is part of the test, so unticking never triggers it; only the tick
            // that would complete the block is taken back.
            bool allTicked = true;
            for (int r = first; r < first + size && r < GetNumberRows(); ++r)
                allTicked = allTicked && isChecked(r);
            if (allTicked)
                setChecked(row, false);
            return;
        }
        first += size;
    }
}

void CSelIgnoreGridListWnd::onCellClick(wxGridEvent& event)
{
    // Clicks on the box are used up here; in other columns Skip leaves them to the grid's normal
    // handling.
    if (event.GetCol() == 0)
        toggleRow(event.GetRow());
    else
        event.Skip();
}
