#pragma once
// Drives a wizard that runs modally: the script runs inside the wizard's own modal loop and
// presses its buttons as a user would; whatever the script leaves open is cancelled, so a
// failed step never hangs the test.

#include <wx/app.h>
#include <wx/button.h>
#include <wx/wizard.h>

#include <functional>

namespace wizardtest
{
// Presses a button of the wizard (wxID_FORWARD, wxID_BACKWARD, wxID_CANCEL); false when it is
// missing, hidden or disabled.
inline bool press(wxWizard& wizard, int id)
{
    wxWindow* button = wizard.FindWindow(id);
    if (!button || !button->IsShown() || !button->IsEnabled())
        return false;
    wxCommandEvent ev(wxEVT_BUTTON, id);
    ev.SetEventObject(button);
    button->ProcessWindowEvent(ev);
    return true;
}

// Runs the wizard with `run` (which shows it modally) while `script` drives it.
template <class Wizard>
bool runScripted(Wizard& wizard, const std::function<bool(Wizard&)>& run,
                 const std::function<void(Wizard&)>& script)
{
    wxTheApp->CallAfter([&wizard, script] {
        script(wizard);
        if (wizard.IsModal())
            wizard.EndModal(wxID_CANCEL);
    });
    return run(wizard);
}
} // namespace wizardtest
