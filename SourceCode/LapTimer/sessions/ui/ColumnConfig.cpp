/*
 * Lets the user tick and reorder list columns in a dialog that edits a CColumnChooserModel. The
 * grid is only a view: row r shows entry r of the model, ticks and cursor moves are passed on to
 * the model by event handlers, and the move and default buttons change the model and then refill
 * the grid. The options are touched only when OK commits the model, so leaving by Cancel drops the
 * edits along with the dialog.
 */
#include "ColumnConfig.h"

#include "DialogReturn.h"
#include "LangString.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace
{
wxString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}
} // namespace

// The model is held by reference and belongs to the dialog. Dragging columns is disabled because
// column 0 has to remain the check box that the change handler looks for.
CColumnConfigGridList::CColumnConfigGridList(wxWindow* parent, wxWindowID id, CColumnChooserModel& model)
    : wxGrid(parent, id, wxDefaultPosition, wxSize(320, 300)), m_model(model)
{
    CreateGrid(0, 2, wxGridSelectRows);
    SetRowLabelSize(0);
    SetColLabelSize(20);
    DisableDragRowSize();
    DisableDragColMove();
    // Tab goes on to the buttons instead of walking the cells.
    SetTabBehaviour(Tab_Leave);
}

// Rebuilds every row instead of patching the moved ones, so the grid cannot drift from the model's
// order. Call it after each change of that order.
void CColumnConfigGridList::fillItems()
{
    wxBusyCursor wait;
    if (GetNumberRows() > 0)
        DeleteRows(0, GetNumberRows());
    SetColLabelValue(0, wxEmptyString);
    SetColLabelValue(1, langText(539));
    SetColSize(0, 22);
    SetColMinimalWidth(0, 22);
    DisableColResize(0);
    SetColSize(1, 270);
    const auto& entries = m_model.entries();
    AppendRows(static_cast<int>(entries.size()));
    for (size_t r = 0; r < entries.size(); ++r)
    {
        const int row = static_cast<int>(r);
        // The grid takes over the renderer and editor, so each cell gets objects of its own.
        SetCellRenderer(row, 0, new wxGridCellBoolRenderer);
        SetCellEditor(row, 0, new wxGridCellBoolEditor);
        // "1" and the empty string are the texts wxGrid's bool renderer and editor use for ticked
        // and unticked.
        SetCellValue(row, 0, entries[r].shown ? "1" : "");
        SetCellValue(row, 1, wxString(columnChooserName(entries[r].type).GetString()));
        SetReadOnly(row, 1);
    }
    ForceRefresh();
    // With no entries there are 0 rows and the test fails, which avoids putting the cursor on a
    // row that does not exist.
    if (m_model.selected() < GetNumberRows())
    {
        SetGridCursor(m_model.selected(), 1);
        SelectRow(m_model.selected());
    }
    SetFocus();
}

CColumnConfig::CColumnConfig(int listKind, const CString& order, const CString& widths, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, langText(577), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(listKind, order, widths)
{
    m_pList = new CColumnConfigGridList(this, kIdList, m_model);
    auto* hint = new wxStaticText(this, kIdHint, langText(849));
    auto* up = new wxButton(this, kIdUp, langText(735));
    auto* down = new wxButton(this, kIdDown, langText(736));
    auto* reset = new wxButton(this, kIdDefault, langText(1000));
    auto* ok = new wxButton(this, wxID_OK, langText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));
    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(up, 0, wxEXPAND | wxBOTTOM, 5);
    side->Add(down, 0, wxEXPAND | wxBOTTOM, 5);
    side->Add(reset, 0, wxEXPAND);
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(m_pList, 1, wxEXPAND | wxRIGHT, 8);
    middle->Add(side, 0);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 5);
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(hint, 0, wxALL, 8);
    top->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    up->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onUp(); });
    down->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onDown(); });
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onDefault(); });
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); });
    ok->SetDefault();
    returnPressesDefault(*this);
    m_pList->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent& e) {
        // Skip lets the grid's own handling of the event go on.
        e.Skip();
        m_model.select(e.GetRow());
    });
    m_pList->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& e) {
        if (e.GetCol() == 0)
            m_model.setShown(e.GetRow(), !m_pList->GetCellValue(e.GetRow(), 0).IsEmpty() &&
                                             m_pList->GetCellValue(e.GetRow(), 0) != "0");
    });
    // Filling comes last, once the handlers are bound, and leaves the focus in the grid.
    m_pList->fillItems();
}

void CColumnConfig::selectRow(int row)
{
    m_model.select(row);
}

// Setting a cell from code raises no change event, so the model and the cell are both written
// here. The range test keeps the grid from being asked for a row it lacks.
void CColumnConfig::setShown(int row, bool shown)
{
    m_model.setShown(row, shown);
    if (row >= 0 && row < m_pList->GetNumberRows())
        m_pList->SetCellValue(row, 0, shown ? "1" : "");
}

// The refill takes the selection from the model, so the highlight lands on the row the model names
// after the move.
void CColumnConfig::onUp()
{
    m_model.moveUp();
    m_pList->fillItems();
}

void CColumnConfig::onDown()
{
    m_model.moveDown();
    m_pList->fillItems();
}

void CColumnConfig::onDefault()
{
    m_model.restoreDefault();
    m_pList->fillItems();
}

void CColumnConfig::onOk()
{
    // Nothing ticked stores nothing: an empty order would leave the list a single column.
    m_model.commit();
    EndModal(wxID_OK);
}
