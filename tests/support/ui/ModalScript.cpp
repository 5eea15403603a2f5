#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

namespace testenv
{
wxString describeDialog(wxDialog* dialog)
{
    wxString text = dialog->GetTitle();
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
        text += " | " + box->GetMessage();
    return text;
}

bool pressButton(wxWindow& window, int id)
{
    wxWindow* button = window.FindWindow(id);
    if (!button || !button->IsShown() || !button->IsEnabled())
        return false;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
    return true;
}

ModalScript::ModalScript()
{
    Register();
}

ModalScript::~ModalScript()
{
    Unregister();
    for (const Step_S& s : m_steps)
        ADD_FAILURE() << "expected modal dialog never came: " << s.expect.utf8_string();
}

ModalScript& ModalScript::answer(const wxString& expect, int answer)
{
    m_steps.push_back(Step_S{expect, answer, {}});
    return *this;
}

ModalScript& ModalScript::interact(const wxString& expect, std::function<void(wxDialog&)> act)
{
    m_steps.push_back(Step_S{expect, wxID_NONE, std::move(act)});
    return *this;
}

ModalScript& ModalScript::drive(const wxString& expect, std::function<void(wxDialog&)> act)
{
    m_steps.push_back(Step_S{expect, wxID_NONE, std::move(act), true});
    return *this;
}

int ModalScript::Enter(wxDialog* dialog)
{
    // Native file and folder dialogs pass the hook twice (their own ShowModal and the dialog's
    // it calls): the inner pass is the same showing, not another dialog.
    if (auto inner = m_entered.find(dialog); inner != m_entered.end())
    {
        ++inner->second;
        return wxID_NONE;
    }
    const int answer = enterStep(dialog);
    // Only a dialog that goes on showing passes Exit; an answered one never does, and its
    // address may be the next dialog's.
    if (answer == wxID_NONE)
        m_entered[dialog] = 1;
    return answer;
}

int ModalScript::enterStep(wxDialog* dialog)
{
    const wxString what = describeDialog(dialog);
    m_seen.push_back(what);
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
        m_messages.push_back(box->GetMessage());
    if (m_steps.empty())
    {
        ADD_FAILURE() << "unexpected modal dialog: " << what.utf8_string();
        return wxID_CANCEL;
    }
    Step_S step = std::move(m_steps.front());
    m_steps.pop_front();
    if (!step.expect.empty() && !what.Contains(step.expect))
    {
        ADD_FAILURE() << "modal dialog \"" << what.utf8_string() << "\" where \"" << step.expect.utf8_string()
                      << "\" was expected";
        return wxID_CANCEL;
    }
    if (!step.act)
        return step.answer;
    // Runs from inside the dialog's own modal loop.
    wxTheApp->CallAfter([dialog, act = std::move(step.act), cancel = step.cancelLeftOpen] {
        act(*dialog);
        if (cancel && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    });
    return wxID_NONE;
}

void ModalScript::Exit(wxDialog* dialog)
{
    auto it = m_entered.find(dialog);
    if (it != m_entered.end() && --it->second <= 0)
        m_entered.erase(it);
}
} // namespace testenv
