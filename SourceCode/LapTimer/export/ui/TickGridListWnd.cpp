/*
 * Keeps tick boxes in the first column of a read-only grid, with the cell text itself as the
 * state: "1" is ticked, empty is not. Mouse events go to clickRowCheck() and clickHeaderCheck(),
 * which also apply the single-tick rule. A derived grid calls setUpColumns() and supplies
 * rowCount().
 */
#include "TickGridListWnd.h"

#include "HeadingWidth.h"

#include "LangString.h"

CTickGridListWnd::CTickGridListWnd(wxWindow* parent, wxWindowID id, int columns)
    : wxGrid(parent, id, wxDefaultPosition, wxSize(600, 240)), m_nColumns(columns)
{
    CreateGrid(0, columns);
    HideRowLabels();
    EnableEditing(false);
    SetSelectionMode(wxGridSelectRows);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CTickGridListWnd::onCellClick, this);
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &CTickGridListWnd::onLabelClick, this);
}

// Both arrays need an entry for each column, although titles[0] is never read.
void CTickGridListWnd::setUpColumns(const int* titles, const int* widths)
{
    for (int c = 0; c < m_nColumns; ++c)
    {
        if (c > 0)
        {
            CString title;
            loadLangString(titles[c], title);
            SetColLabelValue(c, wxString(title.GetString()));
        }
        setGridColumnWidth(*this, c, widths[c]);
    }
    DisableColResize(0);
    SetColFormatBool(0);
    SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    setHeaderChecked(m_bCheckAllDefault);
}

void CTickGridListWnd::removeAllRows()
{
    m_bHeaderChecked = false;
    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
}

bool CTickGridListWnd::isRowChecked(int row) const
{
    return row >= 0 && row < GetNumberRows() && GetCellValue(row, 0) == L"1";
}

void CTickGridListWnd::setRowChecked(int row, bool checked)
{
    SetCellValue(row, 0, checked ? L"1" : L"");
}

void CTickGridListWnd::setHeaderChecked(bool checked)
{
    m_bHeaderChecked = checked;
    // The header's tick-all box, drawn as a character in the column's label.
    SetColLabelValue(0, checked ? wxString(L"\u2611") : wxString(L"\u2610"));
}

void CTickGridListWnd::clickRowCheck(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const bool ticked = !isRowChecked(row);
    setRowChecked(row, ticked);
    // In single mode the older tick wins: with row 2 ticked, a click on row 5 makes the count 2
    // and row 5 is cleared again. The user has to untick row 2 first.
    if (m_bSingleSelect && ticked)
    {
        int count = 0;
        for (int r = 0; r < rowCount(); ++r)
            count += isRowChecked(r) ? 1 : 0;
        if (count > 1)
            setRowChecked(row, false);
    }
}

void CTickGridListWnd::clickHeaderCheck()
{
    // Ticking all would break the single-tick rule, so the header box stays empty and the rows are
    // left alone.
    if (m_bSingleSelect)
    {
        setHeaderChecked(false);
        return;
    }
    setHeaderChecked(!m_bHeaderChecked);
    for (int r = 0; r < rowCount(); ++r)
        setRowChecked(r, m_bHeaderChecked);
}

void CTickGridListWnd::onCellClick(wxGridEvent& event)
{
    if (event.GetCol() == 0)
        clickRowCheck(event.GetRow());
    event.Skip();
}

void CTickGridListWnd::onLabelClick(wxGridEvent& event)
{
    if (event.GetCol() == 0 && event.GetRow() < 0)
    {
        clickHeaderCheck();
        // Returns without Skip(), so the grid does not also treat the click as a column selection.
        return;
    }
    event.Skip();
}
