/*
 * Shows sessions in a grid with a tick column in front and reads the ticked ones back as ids.
 * ShowModal sets the prompt and calls fill, so m_nPromptId and setCheckedSessions have to be set
 * before it. fill rebuilds the whole grid and notes in m_rowSessions which session each row shows,
 * because sorting and the marked-only filter break the link between row number and array position.
 * The ticks themselves live only in the cells of column 0.
 */
#include "SelectTrackDlg.h"

#include "HeadingWidth.h"

#include "CategoryNames.h"
#include "LangString.h"
#include "SessionPickColumns.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/persist/toplevel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>
#include <numeric>

CSelectTrackDlg::CSelectTrackDlg(const SessList_S* sessions, int count, bool checkAll, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, langText(173), wxDefaultPosition, wxSize(760, 420),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, L"CSelectTrackDlg"),
      m_bCheckAll(checkAll)
{
    if (sessions != nullptr && count > 0)
        m_sessions.assign(sessions, sessions + count);
    // The first session decides the column layout for the whole list; an empty list gets the
    // layout that is not for drag races.
    m_bDragLayout = !m_sessions.empty() && m_sessions.front().raceType == RACE_DRAG;

    m_pPrompt = new wxStaticText(this, IDC_PROMPT, wxString());
    m_pGrid = new wxGrid(this, IDC_GRID);
    m_pGrid->CreateGrid(0, 0);
    m_pGrid->HideRowLabels();
    m_pGrid->EnableEditing(false);
    m_pGrid->EnableDragRowSize(false);
    m_pOnlyMarked = new wxCheckBox(this, IDC_ONLY_MARKED, langText(833));
    auto* ok = new wxButton(this, wxID_OK, langText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));
    ok->SetDefault();

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(m_pOnlyMarked, 0, wxALIGN_CENTER_VERTICAL);
    bottom->AddStretchSpacer();
    bottom->Add(ok, 0, wxLEFT, 6);
    bottom->Add(cancel, 0, wxLEFT, 6);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pPrompt, 0, wxALL, 8);
    top->Add(m_pGrid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(new wxStaticLine(this, 1002), 0, wxEXPAND | wxALL, 8);
    top->Add(bottom, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(top);

    m_pGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CSelectTrackDlg::onCellClick, this);
    m_pOnlyMarked->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { showOnlyMarked(e.IsChecked()); });
    cancel->SetFocus();
}

int CSelectTrackDlg::ShowModal()
{
    m_pPrompt->SetLabel(langText(m_nPromptId));
    fill();
    // Size and place as the user left them last time.
    wxPersistenceManager::Get().RegisterAndRestore(this);
    return wxDialog::ShowModal();
}

// Only stores the ids, which fill turns into ticks. Clicks do not change them, so each refill
// brings back these ticks and not the user's.
void CSelectTrackDlg::setCheckedSessions(int comp1, int comp2)
{
    m_nComp1Id = comp1;
    m_nComp2Id = comp2;
}

void CSelectTrackDlg::fill()
{
    m_pGrid->ClearGrid();
    if (m_pGrid->GetNumberRows() > 0)
        m_pGrid->DeleteRows(0, m_pGrid->GetNumberRows());
    if (m_pGrid->GetNumberCols() > 0)
        m_pGrid->DeleteCols(0, m_pGrid->GetNumberCols());
    m_rowSessions.clear();

    const std::vector<PickColumn_S> columns = sessionPickColumns(m_bDragLayout);
    std::vector<CString> categoryNames;
    loadCategoryNames(&categoryNames);
    // Grid column 0 holds the tick box, so entry c of columns appears in grid column c + 1, here
    // and in the cell loop below.
    m_pGrid->AppendCols(static_cast<int>(columns.size()) + 1);
    m_pGrid->SetColLabelValue(0, wxString());
    m_pGrid->SetColSize(0, 22);
    m_pGrid->DisableColResize(0);
    for (size_t c = 0; c < columns.size(); ++c)
    {
        const int col = static_cast<int>(c) + 1;
        m_pGrid->SetColLabelValue(col, wxString(columns[c].title.GetString()));
        setGridColumnWidth(*m_pGrid, col, columns[c].width);
        if (columns[c].number == 0)
            m_pGrid->DisableColResize(col);
    }

    std::vector<const SessList_S*> rows;
    for (const SessList_S& s : m_sessions)
    {
        if (!m_bOnlyMarked || s.mark == 1)
            rows.push_back(&s);
    }
    // The session list's order: its sorted column, else the date.
    bool ascending = false;
    int sortNumber = sessionPickSortColumn(m_bDragLayout, ascending);
    // A sort column that this layout does not show is replaced by number 4, the start time, if
    // that is shown, else by -1, which leaves the rows in array order.
    if (std::none_of(columns.begin(), columns.end(),
                     [&](const PickColumn_S& c) { return c.number == sortNumber; }))
        sortNumber =
            std::any_of(columns.begin(), columns.end(), [](const PickColumn_S& c) { return c.number == 4; })
                ? 4
                : -1;
    if (sortNumber >= 0)
    {
        auto key = [&](const SessList_S* s) { return sessionPickCell(*s, sortNumber, categoryNames); };
        // Columns 9 and 4 compare the stored values, the others the cell text. The descending form
        // swaps the operands instead of negating the test, so equal rows never count as less than
        // each other, as std::stable_sort requires, and they keep their array order.
        std::stable_sort(rows.begin(), rows.end(), [&](const SessList_S* a, const SessList_S* b) {
            if (sortNumber == 9)
                return ascending ? a->maxSpd < b->maxSpd : a->maxSpd > b->maxSpd;
            if (sortNumber == 4)
                return ascending ? a->startTime < b->startTime : a->startTime > b->startTime;
            return ascending ? key(a).str() < key(b).str() : key(b).str() < key(a).str();
        });
    }

    m_pGrid->AppendRows(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const SessList_S& s = *rows[r];
        const int row = static_cast<int>(r);
        m_rowSessions.push_back(s.id);
        m_pGrid->SetCellRenderer(row, 0, new wxGridCellBoolRenderer);
        // The test for an id above 0 is needed because unset comparison ids are 0 and would match
        // a session with id 0. m_bCheckAll ticks each listed row, even when there are more than
        // two.
        const bool ticked = m_bCheckAll || (s.id > 0 && (s.id == m_nComp1Id || s.id == m_nComp2Id));
        // The bool renderer draws "1" as ticked and an empty text as unticked; isTicked relies on
        // the same values.
        m_pGrid->SetCellValue(row, 0, ticked ? L"1" : L"");
        m_pGrid->SetCellAlignment(row, 0, wxALIGN_CENTRE, wxALIGN_CENTRE);
        for (size_t c = 0; c < columns.size(); ++c)
        {
            const int col = static_cast<int>(c) + 1;
            const int number = columns[c].number;
            CString text = sessionPickCell(s, number, categoryNames);
            if (number == 0)
                text = s.mark == 1 ? L"\u2605" : L"\u2606";
            m_pGrid->SetCellValue(row, col, wxString(text.GetString()));
            const bool left = number == 7 || number == 8;
            m_pGrid->SetCellAlignment(row, col, left ? wxALIGN_LEFT : wxALIGN_CENTRE, wxALIGN_CENTRE);
        }
    }
}

int CSelectTrackDlg::sessionIdOfRow(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_rowSessions.size()
               ? m_rowSessions[static_cast<size_t>(row)]
               : 0;
}

bool CSelectTrackDlg::isTicked(int row) const
{
    return m_pGrid->GetCellValue(row, 0) == L"1";
}

int CSelectTrackDlg::tickedCount() const
{
    int n = 0;
    for (int r = 0; r < m_pGrid->GetNumberRows(); ++r)
        n += isTicked(r) ? 1 : 0;
    return n;
}

// Row numbers outside the grid are ignored. The tick is set first and counted afterwards: with
// rows 2 and 5 ticked, a click on row 7 makes three, so row 7 is cleared again and the earlier two
// stay.
void CSelectTrackDlg::toggleRow(int row)
{
    if (row < 0 || row >= m_pGrid->GetNumberRows())
        return;
    m_pGrid->SetCellValue(row, 0, isTicked(row) ? L"" : L"1");
    // At most two sessions can be compared: a third tick is taken back.
    if (tickedCount() > 2)
        m_pGrid->SetCellValue(row, 0, L"");
}

void CSelectTrackDlg::showOnlyMarked(bool only)
{
    m_bOnlyMarked = only;
    // SetValue sends no checkbox event, so this does not call the handler again.
    m_pOnlyMarked->SetValue(only);
    fill();
}

void CSelectTrackDlg::onCellClick(wxGridEvent& event)
{
    // A click in the tick column is not skipped, which keeps the grid from also handling it as a
    // cell selection.
    if (event.GetCol() == 0)
        toggleRow(event.GetRow());
    else
        event.Skip();
}

// Sessions hidden by the marked-only filter have no row and are passed over. With ids 3, 8, 5 in
// the array and 5 and 8 ticked, the result is 8 and 5 however the rows are sorted; with a single
// tick the second id is 0. Either pointer may be null.
void CSelectTrackDlg::getCheckedSessions(int* comp1, int* comp2) const
{
    int ids[2] = {0, 0};
    int found = 0;
    // In the order of the session array, not of the (sorted) rows.
    for (const SessList_S& s : m_sessions)
    {
        if (found == 2)
            break;
        const auto at = std::find(m_rowSessions.begin(), m_rowSessions.end(), s.id);
        if (at != m_rowSessions.end() && isTicked(static_cast<int>(at - m_rowSessions.begin())))
            ids[found++] = s.id;
    }
    if (comp1)
        *comp1 = ids[0];
    if (comp2)
        *comp2 = ids[1];
}
