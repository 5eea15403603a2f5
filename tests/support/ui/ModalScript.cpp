#include "support/ui/ModalScript.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <exception>

namespace testenv
{
namespace
{
// The script that answers the dialogs now; none while no script lives.
const ModalScript* g_pLiveScript = nullptr;

// "file:line", as a failure names where a script was made.
std::string sourcePlace(const std::source_location& where)
{
    const std::string file = where.file_name();
    return file.substr(file.find_last_of('/') + 1) + ":" + std::to_string(where.line());
}

const testing::TestInfo* currentTest()
{
    return testing::UnitTest::GetInstance()->current_test_info();
}

// Answers the modal dialogs of a test that scripts its dialogs while none of its scripts lives.
class CUnscriptedDialogs : public wxModalDialogHook
{
public:
    // The running test scripts its dialogs.
    static void armForCurrentTest()
    {
        static CUnscriptedDialogs hook;
        hook.m_pScriptedTest = currentTest();
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (g_pLiveScript || !m_pScriptedTest || m_pScriptedTest != currentTest())
            return wxID_NONE;
        ADD_FAILURE() << "modal dialog with no script to answer it: " << describeDialog(dialog).utf8_string();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    CUnscriptedDialogs() { Register(); }
    ~CUnscriptedDialogs() override { Unregister(); }

    const testing::TestInfo* m_pScriptedTest = nullptr;
};

// Runs a step's act and tells whether it failed (an assertion or an exception). Its failures are
// caught on their way and reported again as they were, so they still reach whoever listens.
bool actFailed(const std::function<void(wxDialog&)>& act, wxDialog& dialog)
{
    testing::TestPartResultArray parts;
    std::string thrown;
    {
        testing::ScopedFakeTestPartResultReporter catcher(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
        try
        {
            act(dialog);
        }
        catch (const std::exception& e)
        {
            thrown = std::string("an exception: ") + e.what();
        }
        catch (...)
        {
            thrown = "an exception";
        }
    }
    bool failed = !thrown.empty();
    for (int i = 0; i < parts.size(); ++i)
    {
        const testing::TestPartResult& part = parts.GetTestPartResult(i);
        failed = failed || part.failed();
        testing::internal::AssertHelper(part.type(), part.file_name(), part.line_number(), part.message()) =
            testing::Message();
    }
    if (!thrown.empty())
        ADD_FAILURE() << "the step for \"" << describeDialog(&dialog).utf8_string() << "\" threw " << thrown;
    return failed;
}
} // namespace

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

ModalScript::ModalScript(std::source_location made) : m_made(sourcePlace(made))
{
    CUnscriptedDialogs::armForCurrentTest();
    if (g_pLiveScript)
    {
        m_bRefused = true;
        ADD_FAILURE() << "a second modal script made at " << m_made << " while the one made at "
                      << g_pLiveScript->m_made << " still lives: end the first before making another";
        return;
    }
    Register();
    g_pLiveScript = this;
}

ModalScript::~ModalScript()
{
    *m_pAlive = false;
    // A refused script never answered: its steps were not waited for.
    if (m_bRefused)
        return;
    g_pLiveScript = nullptr;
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

ModalScript& ModalScript::limitOpen(std::chrono::milliseconds limit)
{
    m_openLimit = limit;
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
    auto& limit = m_limits[dialog];
    limit = std::make_unique<COpenLimit>(*this, dialog);
    limit->StartOnce(static_cast<int>(m_openLimit.count()));
    // Runs from inside the dialog's own modal loop.
    wxTheApp->CallAfter([this, alive = std::weak_ptr<bool>(m_pAlive), dialog, act = std::move(step.act),
                         cancel = step.cancelLeftOpen] {
        const auto live = alive.lock();
        if (live && *live)
            runAct(dialog, act, cancel);
    });
    return wxID_NONE;
}

void ModalScript::runAct(wxDialog* dialog, const std::function<void(wxDialog&)>& act, bool cancelLeftOpen)
{
    if (m_entered.find(dialog) == m_entered.end())
    {
        ADD_FAILURE() << "a modal dialog ended before its step could work it";
        return;
    }
    const bool failed = actFailed(act, *dialog);
    if ((cancelLeftOpen || failed) && dialog->IsModal())
        dialog->EndModal(wxID_CANCEL);
    if (failed)
        dropSteps();
}

// What the test wrote down after a failed step no longer fits what happens.
void ModalScript::dropSteps()
{
    if (m_steps.empty())
        return;
    wxString dropped;
    for (const Step_S& s : m_steps)
        dropped += "\n  " + (s.expect.empty() ? wxString("(any)") : s.expect);
    m_steps.clear();
    ADD_FAILURE() << "steps dropped after the failed one:" << dropped.utf8_string();
}

void ModalScript::endOverdue(wxDialog* dialog)
{
    if (m_entered.find(dialog) == m_entered.end() || !dialog->IsModal())
        return;
    ADD_FAILURE() << "the dialog \"" << describeDialog(dialog).utf8_string() << "\" was still open "
                  << m_openLimit.count() << " ms after it came: the test waited for its step to end it";
    dialog->EndModal(wxID_CANCEL);
    dropSteps();
}

void ModalScript::Exit(wxDialog* dialog)
{
    auto it = m_entered.find(dialog);
    if (it != m_entered.end() && --it->second <= 0)
    {
        m_entered.erase(it);
        m_limits.erase(dialog);
    }
}
} // namespace testenv
