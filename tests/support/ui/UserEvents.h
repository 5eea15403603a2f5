#pragma once
// The events a user's click makes, sent to the control the user clicks the way the toolkit
// sends them: whatever the program bound to that control answers, so a binding that is gone
// fails the test that goes through it. Each returns false where the user could not click (the
// control or item missing, hidden or disabled).

#include "FrameCommandTable.h"

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/tglbtn.h>
#include <wx/treectrl.h>

namespace testenv
{
// A toggle button pressed in.
inline bool toggleOn(wxToggleButton* button)
{
    if (!button || !button->IsShownOnScreen() || !button->IsEnabled())
        return false;
    button->SetValue(true);
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
    event.SetEventObject(button);
    event.SetInt(1);
    button->ProcessWindowEvent(event);
    return true;
}

// A grid cell clicked with the left button.
inline bool clickCell(wxGrid* grid, int row, int col)
{
    if (!grid || !grid->IsShownOnScreen() || row < 0 || row >= grid->GetNumberRows() || col < 0 ||
        col >= grid->GetNumberCols())
        return false;
    // At the cell's top left corner, in the grid window's scrolled position as the grid sends it.
    const wxRect cell = grid->CellToRect(row, col);
    int x = 0, y = 0;
    grid->CalcScrolledPosition(cell.x + 2, cell.y + 2, &x, &y);
    wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, col, x, y);
    grid->ProcessWindowEvent(event);
    return true;
}

// A click of the left button on a cell (with `control`, a control-click that adds the row to
// the selection or takes it out), as the mouse gives it to the grid's cell window: the grid's
// own handling selects, and tells the program's handlers.
inline bool clickGridCell(wxGrid& grid, int row, int col, bool control = false)
{
    if (!grid.IsShownOnScreen() || row < 0 || row >= grid.GetNumberRows() || col < 0 ||
        col >= grid.GetNumberCols())
        return false;
    const wxRect cell = grid.CellToRect(row, col);
    const wxPoint at =
        grid.CalcScrolledPosition(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
    {
        wxMouseEvent mouse(type);
        mouse.SetPosition(at);
        mouse.m_leftDown = type == wxEVT_LEFT_DOWN;
        mouse.SetControlDown(control);
        mouse.SetEventObject(grid.GetGridWindow());
        grid.GetGridWindow()->ProcessWindowEvent(mouse);
    }
    return true;
}

// The item at `position` chosen in a drop-down list, as the list sends it.
inline bool chooseItem(wxChoice* choice, int position)
{
    if (!choice || !choice->IsShown() || !choice->IsEnabled() || position < 0 ||
        position >= static_cast<int>(choice->GetCount()))
        return false;
    choice->SetSelection(position);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(position);
    event.SetString(choice->GetString(position));
    choice->ProcessWindowEvent(event);
    return true;
}

// A tree item clicked on its label (the item must be visible: its parents open).
inline bool clickTreeItem(wxTreeCtrl* tree, const wxTreeItemId& item)
{
    wxRect rect;
    if (!tree || !item.IsOk() || !tree->IsShownOnScreen() || !tree->GetBoundingRect(item, rect, true))
        return false;
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(rect.GetPosition() + wxPoint(2, rect.height / 2));
    down.SetEventObject(tree);
    tree->ProcessWindowEvent(down);
    return true;
}

// The frame's menu item of the program command `programId` chosen, after the menu's update
// has enabled it, as the menu bar sends it.
inline bool chooseMenuItem(wxFrame& frame, int programId)
{
    wxMenuBar* bar = frame.GetMenuBar();
    wxMenu* menu = nullptr;
    const int itemId = frameMenuItemId(programId);
    wxMenuItem* item = bar ? bar->FindItem(itemId, &menu) : nullptr;
    if (!item || !menu)
        return false;
    wxUpdateUIEvent update(itemId);
    update.SetEventObject(&frame);
    frame.ProcessWindowEvent(update);
    if (update.GetSetEnabled() ? !update.GetEnabled() : !item->IsEnabled())
        return false;
    return menu->SendEvent(itemId, item->IsCheckable() ? !item->IsChecked() : -1);
}
} // namespace testenv
