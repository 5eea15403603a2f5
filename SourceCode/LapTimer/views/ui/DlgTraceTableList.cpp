/*
 * Shows trace texts as a table that is rebuilt whole whenever new texts are set. setTable keeps
 * its own copies of the labels and values, buildTraceTable arranges them into rows, and
 * rebuildList moves those into the list control. A right click goes the other way: it may offer a
 * menu and then passes the row to the owner's callback.
 */
#include "DlgTraceTableList.h"

#include "LangString.h"
#include "ListCtrlExtension.h"

#include <wx/menu.h>

CDlgTraceTableList::CDlgTraceTableList(wxWindow* parent)
    : wxPanel(parent, IDD, wxDefaultPosition, wxSize(185, 92))
{
    m_pList = new CListCtrlExtension(this, IDC_LIST, wxDefaultPosition, GetClientSize(), wxLC_NO_HEADER);
    m_pList->SetBackgroundColour(wxColour(0, 0, 0));
    Bind(wxEVT_SIZE, &CDlgTraceTableList::onSize, this);
    m_pList->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK,
                  [this](wxListEvent& e) { onRightClick(static_cast<int>(e.GetIndex())); });
}

void CDlgTraceTableList::setTable(int lapCount, const std::vector<CString>& labels,
                                  const std::vector<CString>* const* values)
{
    // m_values has three slots, so a count of 5 becomes 3 and -1 becomes 0.
    m_nLapCount = std::max(0, std::min(lapCount, 3));
    m_labels = labels;
    // A null table or a null entry gives that lap an empty column. Slots beyond the count keep
    // their old texts; the count passed to buildTraceTable tells how many are current.
    for (int i = 0; i < m_nLapCount; ++i)
        m_values[i] = values && values[i] ? *values[i] : std::vector<CString>();
    rebuildList();
}

void CDlgTraceTableList::rebuildList()
{
    // Freezing until the Thaw below keeps the half-built list from being painted.
    m_pList->Freeze();
    m_pList->DeleteAllItems();
    // The columns go as well as the rows, since their number can differ from one table to the
    // next.
    m_pList->DeleteAllColumns();
    const std::vector<CString>* values[3] = {&m_values[0], &m_values[1], &m_values[2]};
    const TraceTable_S table = buildTraceTable(m_nLapCount, m_labels, values);
    for (int c = 0; c < table.columns; ++c)
        m_pList->AppendColumn(wxString::Format("%d", c + 1),
                              c == 0 ? wxLIST_FORMAT_CENTRE : wxLIST_FORMAT_LEFT);
    for (size_t r = 0; r < table.rows.size(); ++r)
    {
        // The first cell comes with the new row, so the loop below starts at column 1.
        const long row = m_pList->InsertItem(static_cast<long>(r), wxString(table.rows[r][0].GetString()));
        for (size_t c = 1; c < table.rows[r].size(); ++c)
            m_pList->SetItem(row, static_cast<int>(c), wxString(table.rows[r][c].GetString()));
    }
    // Autosizing measures the cell texts, so it has to follow the filling of the rows.
    for (int c = 0; c < table.columns; ++c)
        m_pList->SetColumnWidth(c, wxLIST_AUTOSIZE);
    m_pList->Thaw();
}

void CDlgTraceTableList::onSize(wxSizeEvent& e)
{
    const wxSize sz = GetClientSize();
    if (m_pList && sz.x > 0 && sz.y > 0)
        m_pList->SetSize(0, 0, sz.x, sz.y);
    e.Skip();
}

void CDlgTraceTableList::onRightClick(int row)
{
    if (!m_bMenuEnabled || m_pList->GetSelectedItemCount() < 1)
        return;
    int chosen = 0;
    if (m_menuChooser)
    {
        chosen = m_menuChooser();
    }
    else
    {
        CString text;
        loadLangString(1011, text);
        wxMenu menu;
        menu.Append(CMD_PLAY_FROM_HERE, wxString(text.GetString()));
        const int sel = GetPopupMenuSelectionFromUser(menu);
        // Closing the menu without a choice becomes 0, which matches no command.
        chosen = sel == wxID_NONE ? 0 : sel;
    }
    if (chosen == CMD_PLAY_FROM_HERE && m_pfnRow)
        m_pfnRow(row, m_pRowUser);
}
