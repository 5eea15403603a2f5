#pragma once
// The countdown shown between two passes of the legacy data conversion: "Lapmira will restart
// to continue database converting." with a large 10 ... 0 that steps every 950 ms; the dialog
// closes by itself one tick after 0, or at once with its button. Either way the caller then
// restarts the program.

#include <wx/dialog.h>
#include <wx/timer.h>

class wxStaticText;

class CDlgDbConvertRestart : public wxDialog
{
public:
    enum
    {
        IDD = 880,
        IDC_MESSAGE = 1717,
        IDC_COUNTDOWN = 1718,
        kTimerCountdown = 1,
        kTickMs = 950,
    };

    explicit CDlgDbConvertRestart(wxWindow* parent);
    ~CDlgDbConvertRestart() override;

    // One step of the countdown (the timer's tick): shows the number and lowers it; below 0 the
    // timer stops and the dialog closes with OK.
    void onCountdownTick();

    int countdown() const { return m_nCountdown; }
    bool isCountdownRunning() const { return m_timer.IsRunning(); }
    int tickInterval() const { return m_timer.GetInterval(); }
    wxStaticText* countdownLabel() const { return m_pCountdown; }

private:
    void onTimer(wxTimerEvent& event);
    void onRestartNow(wxCommandEvent& event);
    void close();

    int m_nCountdown = 10;
    wxStaticText* m_pMessage = nullptr;
    wxStaticText* m_pCountdown = nullptr;
    wxTimer m_timer;
};
