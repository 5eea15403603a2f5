/*
 * Catches key events at the dialog before the focused control handles them, and turns a plain
 * Return into a click on the default button. This happens only where keepsReturn finds a control
 * that would use up the key; elsewhere the event is skipped and takes its normal course.
 */
#include "DialogReturn.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/listbox.h>

namespace
{
bool keepsReturn(wxWindow* window)
{
    // The walk up the parents is needed because the event may come from a child window inside the
    // grid or list.
    for (; window && !window->IsTopLevel(); window = window->GetParent())
    {
        if (dynamic_cast<wxChoice*>(window) || dynamic_cast<wxListBox*>(window))
            return true;
        if (auto* grid = dynamic_cast<wxGrid*>(window))
            return !grid->IsCellEditControlShown();
    }
    return false;
}
} // namespace

bool isPlainReturn(const wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    return (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers();
}

void returnPressesDefault(wxDialog& dialog)
{
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        auto* button = dynamic_cast<wxButton*>(dialog.GetDefaultItem());
        if (!isPlainReturn(event) || !button || !button->IsEnabled() || !button->IsShownOnScreen() ||
            !keepsReturn(dynamic_cast<wxWindow*>(event.GetEventObject())))
        {
            event.Skip();
            return;
        }
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    });
}
