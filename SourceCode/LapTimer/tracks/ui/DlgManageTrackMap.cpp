/*
 * Shows the track manager's list in a grid and turns the user's clicks into calls on that manager.
 * A grid row number is also the index of its list entry, so the two selections must stay in step:
 * onSelectCell carries the user's choice to the manager, and reloadRows carries the manager's
 * choice back to the grid. An action that reports a change rebuilds every row, while one that does
 * not leaves the grid alone. Rename and Delete follow the manager's view of the selected entry.
 */
#include "DlgManageTrackMap.h"

#include "HeadingWidth.h"

#include "DlgUserTrackName.h"
#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "TrackDialogText.h"
#include "TrackMapDb.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

// The hook captures the data folder by value, so its copy lasts as long as the manager does,
// beyond the constructor's reference parameter. It also captures this window, which owns the
// manager and so outlives the hook held there.
CDlgManageTrackMap::CDlgManageTrackMap(const CString& dataFolder, std::function<void(int sessId)> reAnalyse,
                                       wxWindow* parent)
    : wxDialog(parent, wxID_ANY, trackDialogText(991), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_manager(CSessListDb::getInstance(), CTrackMapDb::getInstance(), CLocalTrackDb::getInstance(),
                dataFolder, CRegistrySetting::g_GetDisplayLanguage(),
                // The name dialog opens over this window; it runs only once the window is built.
                UserTrackManagerHooks_S{[this, dataFolder](CString* name, bool creating) {
                                            return runUserTrackNameDialog(name, creating, dataFolder, this);
                                        },
                                        std::move(reAnalyse)})
{
    auto* explain = new wxStaticText(this, IDC_EXPLAIN,
                                     trackDialogText(821) + ": " + trackDialogText(966) + "\n" +
                                         trackDialogText(822) + ": " + trackDialogText(967));
    m_pGrid = new wxGrid(this, IDC_GRID, wxDefaultPosition, wxSize(460, 280));
    // The grid starts without rows, since reloadRows adds them, and it selects whole rows because
    // the manager knows only a row index, not a cell.
    m_pGrid->CreateGrid(0, 2, wxGrid::wxGridSelectRows);
    m_pGrid->HideRowLabels();
    m_pGrid->EnableEditing(false);
    m_pGrid->DisableDragRowSize();
    m_pGrid->SetColLabelValue(0, trackDialogText(955));
    m_pGrid->SetColLabelValue(1, trackDialogText(560));
    setGridColumnWidth(*m_pGrid, 0, 310);
    setGridColumnWidth(*m_pGrid, 1, 120);
    // The chosen row shows as selected; the cell cursor alone would suggest a choice before one
    // is made.
    m_pGrid->SetCellHighlightPenWidth(0);
    m_pGrid->SetCellHighlightROPenWidth(0);
    // Tab leaves the list, so the buttons beside it can be reached without a mouse.
    m_pGrid->SetTabBehaviour(wxGrid::Tab_Leave);
    auto* fromLabel = new wxStaticText(this, IDC_FROM_LABEL, trackDialogText(820));
    auto* copy = new wxButton(this, IDC_COPY, trackDialogText(821) + "...");
    auto* create = new wxButton(this, IDC_CREATE, trackDialogText(822) + "...");
    m_pRename = new wxButton(this, IDC_RENAME, trackDialogText(103) + "...");
    m_pDelete = new wxButton(this, IDC_DELETE, trackDialogText(599) + "...");
    auto* apply = new wxButton(this, wxID_OK, trackDialogText(285));
    auto* close = new wxButton(this, wxID_CANCEL, trackDialogText(601));

    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(fromLabel, 0, wxBOTTOM, 4);
    side->Add(copy, 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(create, 0, wxEXPAND | wxBOTTOM, 16);
    side->Add(m_pRename, 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(m_pDelete, 0, wxEXPAND);
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(m_pGrid, 1, wxEXPAND | wxRIGHT, 10);
    middle->Add(side, 0);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(apply, 0, wxRIGHT, 6);
    buttons->Add(close);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(explain, 0, wxALL, 10);
    top->Add(middle, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    apply->SetDefault();

    m_pGrid->Bind(wxEVT_GRID_SELECT_CELL, &CDlgManageTrackMap::onSelectCell, this);
    // The four buttons share one handler that tells them apart by id, so a new button needs a case
    // there as well.
    for (wxButton* b : {copy, create, m_pRename, m_pDelete})
        b->Bind(wxEVT_BUTTON, &CDlgManageTrackMap::onAction, this);
    // onApply does not skip the event, so wxDialog does not close on this wxID_OK button by
    // itself; a refused Apply keeps the window open.
    apply->Bind(wxEVT_BUTTON, &CDlgManageTrackMap::onApply, this);

    // The manager must load its list before the rows are copied from it. reloadRows also sets the
    // first state of Rename and Delete.
    m_manager.reload();
    reloadRows();
}

void CDlgManageTrackMap::reloadRows()
{
    wxBusyCursor wait;
    // The grid puts its cursor on a row of its own accord while rows come and go; only the
    // user's moves choose a track.
    m_bReloading = true;
    // This refers to the manager's own list, not a copy, so nothing may change that list until the
    // rows are filled.
    const std::vector<TrackListEntry_S>& entries = m_manager.entries();
    // All old rows go before the new ones are appended, so that row i shows entry i again: with 3
    // old rows and 5 entries, 3 are deleted and 5 added.
    if (m_pGrid->GetNumberRows() > 0)
        m_pGrid->DeleteRows(0, m_pGrid->GetNumberRows());
    m_pGrid->AppendRows(static_cast<int>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const int row = static_cast<int>(i);
        m_pGrid->SetCellValue(row, 0, wxString(entries[i].name.GetString()));
        m_pGrid->SetCellValue(row, 1, wxString(trackListTypeText(entries[i]).GetString()));
    }
    // Moving the cursor reports a selection; the manager's choice is the one to show again.
    const int selected = m_manager.selected();
    // The index may be negative or past the end of a shorter list. With 4 entries, 3 is still
    // shown again, while 4 or -1 clears the selection.
    if (selected >= 0 && selected < static_cast<int>(entries.size()))
    {
        m_pGrid->SetGridCursor(selected, 0);
        m_pGrid->SelectRow(selected);
    }
    else
        m_pGrid->ClearSelection();
    m_manager.select(selected);
    // The flag falls only after the cursor has moved, since onSelectCell would otherwise take
    // those moves for the user's. As it skipped them, the buttons are updated here instead.
    m_bReloading = false;
    updateButtons();
    m_pGrid->ForceRefresh();
}

void CDlgManageTrackMap::updateButtons()
{
    // Must follow every change of the manager's selection. Copy and Create are not touched here
    // and stay enabled whatever is chosen.
    const bool editable = m_manager.canEditSelected();
    m_pRename->Enable(editable);
    m_pDelete->Enable(editable);
}

void CDlgManageTrackMap::onSelectCell(wxGridEvent& event)
{
    // Skipping lets the grid finish its own handling of the move, also while the rows are being
    // reloaded.
    event.Skip();
    if (m_bReloading)
        return;
    // The manager is told first because updateButtons asks it about the row just chosen.
    m_manager.select(event.GetRow());
    // Arrow keys move only the cell cursor, which is drawn with zero width here; selecting the row
    // makes the choice visible.
    m_pGrid->SelectRow(event.GetRow());
    updateButtons();
}

void CDlgManageTrackMap::onAction(wxCommandEvent& event)
{
    bool changed = false;
    switch (event.GetId())
    {
    case IDC_COPY:
        changed = m_manager.copy();
        break;
    case IDC_CREATE:
        changed = m_manager.createNew();
        break;
    case IDC_RENAME:
        changed = m_manager.rename();
        break;
    case IDC_DELETE:
        changed = m_manager.remove();
        break;
    default:
        return;
    }
    // The grid is rebuilt only on a reported change, so otherwise the scroll position and
    // selection stay as they were.
    if (changed)
        reloadRows();
}

void CDlgManageTrackMap::onApply(wxCommandEvent&)
{
    if (m_manager.apply())
        EndModal(wxID_OK);
}

// Blocks until the window closes. The callback is kept inside the dialog, so whatever it refers to
// must stay valid for the whole call.
void runUserTrackManager(const CString& dataFolder, std::function<void(int sessId)> reAnalyse)
{
    CDlgManageTrackMap dlg(dataFolder, std::move(reAnalyse), nullptr);
    dlg.ShowModal();
}
