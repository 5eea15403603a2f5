/*
 * Shows the laps in a grid with a tick column and returns which ones were chosen. The constructor
 * splits each line into cells and sets the initial ticks; the ticks then live only in column 0 of
 * the grid, as "1" or an empty text, where the click handler flips them and getCheckedList() reads
 * them back.
 */
#include "ExportLapChoiceDlg.h"

#include "LangString.h"
#include "UnitSetting.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

namespace
{
wxString text(int id)
{
    CString s;
    loadLangString(id, s);
    return wxString(s.GetString());
}
} // namespace

CExportLapChoiceDlg::CExportLapChoiceDlg(wxWindow* parent, const std::vector<wxString>& lines,
                                         const std::vector<bool>& states)
    : wxDialog(parent, wxID_ANY, L"Lapmira", wxDefaultPosition, wxSize(460, 400),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, 1378, text(800)), 0, wxALL, 6);
    m_pGrid = new wxGrid(this, 1379);
    m_pGrid->CreateGrid(static_cast<int>(lines.size()), 4);
    m_pGrid->HideRowLabels();
    m_pGrid->EnableEditing(false);
    m_pGrid->SetColFormatBool(0);
    m_pGrid->SetColLabelValue(0, wxString());
    m_pGrid->SetColSize(0, 22);
    m_pGrid->SetColLabelValue(1, text(709));
    m_pGrid->SetColLabelValue(2, text(190));
    // Only the heading follows the unit setting; the distances are shown as they were passed in.
    m_pGrid->SetColLabelValue(3, text(191) + (getUnitSetting()->m_nDistanceUnit != 0 ? L" (ft)" : L" (m)"));
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const int r = static_cast<int>(i);
        // Empty fields are kept as tokens, so "Lap,,1200" still puts 1200 in the third column
        // rather than the second.
        wxStringTokenizer cells(lines[i], L",", wxTOKEN_RET_EMPTY_ALL);
        for (int c = 1; c <= 3 && cells.HasMoreTokens(); ++c)
            m_pGrid->SetCellValue(r, c, cells.GetNextToken());
        // A state list shorter than the lines leaves the remaining rows unticked.
        m_pGrid->SetCellValue(r, 0, i < states.size() && states[i] ? L"1" : L"");
    }
    // Editing is switched off for the whole grid, so ticks are changed here by hand. Skip() lets
    // the grid go on with its own handling of the click.
    m_pGrid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& e) {
        if (e.GetCol() == 0)
            m_pGrid->SetCellValue(e.GetRow(), 0, m_pGrid->GetCellValue(e.GetRow(), 0) == L"1" ? L"" : L"1");
        e.Skip();
    });
    sizer->Add(m_pGrid, 1, wxEXPAND | wxLEFT | wxRIGHT, 6);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, text(90)));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, text(91)));
    buttons->Realize();
    sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 6);
    SetSizer(sizer);
}

std::vector<bool> CExportLapChoiceDlg::getCheckedList() const
{
    // One entry per row in row order, so the indexes match the lines given to the constructor.
    std::vector<bool> states;
    for (int r = 0; r < m_pGrid->GetNumberRows(); ++r)
        states.push_back(m_pGrid->GetCellValue(r, 0) == L"1");
    return states;
}

bool chooseKmlLaps(wxWindow* parent, const std::vector<wxString>& lines, std::vector<bool>& states)
{
    CExportLapChoiceDlg dlg(parent, lines, states);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    // Reached only after OK, so a cancelled dialog leaves the caller's choice as it was.
    states = dlg.getCheckedList();
    return true;
}
