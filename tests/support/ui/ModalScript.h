#pragma once
// Answers the modal dialogs and message boxes a test brings up, in the order the test wrote
// them down. Each step names a text the dialog must show (in its title or its message; empty
// matches any) and either answers it without showing it or lets the test work the shown dialog.
// A dialog with no step left, or one that does not match its step, fails the test and is
// cancelled; steps still waiting when the script ends fail it too.
//
// A step whose act fails (a failed assertion or an exception) ends its dialog as Cancel and the
// script's later steps are dropped, so the test fails at once instead of waiting in a dialog's
// loop. A dialog a step works that is still open kOpenLimit after it came (a button that does
// nothing, a worker that never ends it) fails the test the same way, naming the dialog the test
// waited on, well inside the test's own time limit.
//
// Once a test has made a script, a modal dialog that comes while none lives (a worker's message
// after a failure ended the script, say) fails the test and is cancelled too: nothing else would
// answer it.
//
// One script lives at a time: a second one made while another lives is refused (it answers
// nothing, and the test fails naming where both were made), since which of two would answer a
// dialog is not what a reader of the test can see.

#include <wx/modalhook.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <deque>
#include <functional>
#include <chrono>
#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

class wxDialog;

namespace testenv
{
class ModalScript : public wxModalDialogHook
{
public:
    static constexpr std::chrono::seconds kOpenLimit{60};

    explicit ModalScript(std::source_location made = std::source_location::current());
    ~ModalScript() override;
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // The next modal dialog ends with `answer` (wxID_OK, wxID_YES, ...) without being shown.
    ModalScript& answer(const wxString& expect, int answer);
    // The next modal dialog is shown; once its modal loop runs, `act` works it and must end it
    // (EndModal), there or later (a worker the act started may end it).
    ModalScript& interact(const wxString& expect, std::function<void(wxDialog&)> act);
    // Like interact, but what `act` leaves open is cancelled once it returns, so a step that
    // fails halfway never leaves the test waiting in the dialog's loop.
    ModalScript& drive(const wxString& expect, std::function<void(wxDialog&)> act);
    // How long a dialog a step works may stay open once it came (kOpenLimit unless set).
    ModalScript& limitOpen(std::chrono::milliseconds limit);

    size_t pending() const { return m_steps.size(); }
    // "title | message" of every modal dialog met, in order.
    const std::vector<wxString>& seen() const { return m_seen; }
    // The message of every message box met, in order.
    const std::vector<wxString>& messages() const { return m_messages; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    int enterStep(wxDialog* dialog);
    void runAct(wxDialog* dialog, const std::function<void(wxDialog&)>& act, bool cancelLeftOpen);
    void dropSteps();
    void endOverdue(wxDialog* dialog);

    // Ends its dialog once the open limit has passed.
    class COpenLimit : public wxTimer
    {
    public:
        COpenLimit(ModalScript& script, wxDialog* dialog) : m_script(script), m_pDialog(dialog) {}
        void Notify() override { m_script.endOverdue(m_pDialog); }

    private:
        ModalScript& m_script;
        wxDialog* m_pDialog;
    };

    struct Step_S
    {
        wxString expect;
        int answer;
        std::function<void(wxDialog&)> act;
        bool cancelLeftOpen = false;
    };
    // "file:line" of the code that made the script, and whether it was refused.
    std::string m_made;
    bool m_bRefused = false;
    std::deque<Step_S> m_steps;
    std::vector<wxString> m_seen;
    std::vector<wxString> m_messages;
    std::map<wxDialog*, int> m_entered; // dialogs showing now, by how often the hook met them
    std::map<wxDialog*, std::unique_ptr<COpenLimit>> m_limits; // of the shown dialogs steps work
    std::chrono::milliseconds m_openLimit = kOpenLimit;
    // Tells an act posted to a dialog's loop whether its script still lives.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};

// Title and, for a message box, its message.
wxString describeDialog(wxDialog* dialog);
// Presses button `id` inside `window` as the user would; false when it is missing, hidden or
// disabled.
bool pressButton(wxWindow& window, int id);
} // namespace testenv
