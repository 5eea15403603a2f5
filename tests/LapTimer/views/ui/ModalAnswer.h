#pragma once
// Answers every modal dialog or message box of a test without showing it, and keeps the texts
// of the message boxes it answered.

#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <vector>

namespace charttest
{
class ModalAnswer : public wxModalDialogHook
{
public:
    explicit ModalAnswer(int answer) : m_answer(answer) { Register(); }
    ~ModalAnswer() override { Unregister(); }

    std::vector<wxString> messages;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            messages.push_back(box->GetMessage());
        return m_answer;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};
} // namespace charttest
