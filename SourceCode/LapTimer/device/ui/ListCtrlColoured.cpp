/*
 * A virtual report list: the native control knows only the number of rows and asks for texts and
 * colours as it paints. Each change to m_rows therefore has to be followed by rowsChanged or
 * RefreshItem. Derived lists choose colours and extra width by overriding the virtual methods.
 */
#include "ListCtrlColoured.h"

CListCtrlColoured::CListCtrlColoured(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_REPORT | wxLC_VIRTUAL)
{}

long CListCtrlColoured::InsertItem(long index, const wxString& label)
{
    // An index out of range appends: with 3 rows, index 10 becomes row 3, and that real index is
    // returned for the SetItem calls that follow.
    if (index < 0 || index > static_cast<long>(m_rows.size()))
        index = static_cast<long>(m_rows.size());
    m_rows.insert(m_rows.begin() + index, std::vector<wxString>{label});
    rowsChanged();
    return index;
}

bool CListCtrlColoured::SetItem(long index, int column, const wxString& label)
{
    if (index < 0 || index >= static_cast<long>(m_rows.size()) || column < 0)
        return false;
    auto& row = m_rows[static_cast<size_t>(index)];
    // Rows hold only as many texts as were set. Setting column 3 of a row with one text grows it
    // to four, with 1 and 2 empty.
    if (row.size() <= static_cast<size_t>(column))
        row.resize(static_cast<size_t>(column) + 1);
    row[static_cast<size_t>(column)] = label;
    RefreshItem(index);
    return true;
}

bool CListCtrlColoured::DeleteItem(long index)
{
    if (index < 0 || index >= static_cast<long>(m_rows.size()))
        return false;
    m_rows.erase(m_rows.begin() + index);
    rowsChanged();
    return true;
}

bool CListCtrlColoured::DeleteAllItems()
{
    m_rows.clear();
    rowsChanged();
    return true;
}

void CListCtrlColoured::rowsChanged()
{
    SetItemCount(static_cast<long>(m_rows.size()));
    // Every row after a change may have moved, and with it its colour.
    Refresh();
}

void CListCtrlColoured::autoSizeColumns()
{
    if (HasFlag(wxLC_NO_HEADER))
        return;
    const int columns = GetColumnCount();
    // Hides the trial widths set in the loop.
    Freeze();
    for (int c = 0; c < columns; ++c)
    {
        // Each automatic width has to be applied before it can be read back. With content 80,
        // header 60 and an extra of 10 the column ends at 90.
        SetColumnWidth(c, wxLIST_AUTOSIZE);
        const int content = GetColumnWidth(c);
        SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
        const int header = GetColumnWidth(c);
        SetColumnWidth(c, std::max(content, header) + autoSizeExtra(c));
    }
    Thaw();
}

wxColour CListCtrlColoured::rowBackground(long) const
{
    return wxNullColour;
}

wxColour CListCtrlColoured::cellTextColour(long, long) const
{
    return wxNullColour;
}

int CListCtrlColoured::autoSizeExtra(int) const
{
    return 0;
}

wxString CListCtrlColoured::OnGetItemText(long item, long column) const
{
    if (item < 0 || item >= static_cast<long>(m_rows.size()) || column < 0)
        return wxString();
    const auto& row = m_rows[static_cast<size_t>(item)];
    // A row shorter than the column count shows empty cells.
    return static_cast<size_t>(column) < row.size() ? row[static_cast<size_t>(column)] : wxString();
}

wxItemAttr* CListCtrlColoured::OnGetItemAttr(long item) const
{
    // The attribute for a whole row takes its text colour from column 0.
    return OnGetItemColumnAttr(item, 0);
}

wxItemAttr* CListCtrlColoured::OnGetItemColumnAttr(long item, long column) const
{
    const wxColour back = rowBackground(item);
    const wxColour text = cellTextColour(item, column);
    if (!back.IsOk() && !text.IsOk())
        return nullptr;
    // The control gets a pointer, so the attribute lives in a member and is good until the next
    // call. Resetting it first keeps the last cell's colours from carrying over.
    m_attr = wxItemAttr();
    if (back.IsOk())
        m_attr.SetBackgroundColour(back);
    if (text.IsOk())
        m_attr.SetTextColour(text);
    return &m_attr;
}
