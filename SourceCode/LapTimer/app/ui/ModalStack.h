#pragma once
// The modal windows open right now, innermost last, as every ShowModal announces them (the
// toolkit's native message boxes included).
//
// A stop request ends them one at a time, innermost first, as Cancel, before the main window
// closes: a main window deleted under a running modal loop takes that loop's window with it.
// Once the stop has begun, a window asked for afterwards is answered Cancel without showing.

#include <wx/modalhook.h>

#include <vector>

class wxDialog;

class CModalStack : public wxModalDialogHook
{
public:
    CModalStack();
    ~CModalStack() override;
    CModalStack(const CModalStack&) = delete;
    CModalStack& operator=(const CModalStack&) = delete;

    bool empty() const { return m_open.empty(); }
    // From now on every new modal window ends at once as Cancel.
    void refuseNew() { m_bRefuseNew = true; }
    // Asks the innermost window to end as Cancel (once per window); false when none is open.
    // The window ends when its loop next runs, so the caller asks again on a later turn.
    bool endInnermost();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::vector<wxDialog*> m_open;
    wxDialog* m_pAsked = nullptr;
    bool m_bRefuseNew = false;
};
