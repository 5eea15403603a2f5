#pragma once
// The application object: brings the process up and takes it down.

#include <wx/app.h>
#include <wx/timer.h>

class CMainFrame;

class CcyclingApp : public wxApp
{
public:
    bool OnInit() override;
    int OnExit() override;

    CMainFrame* mainFrame() const { return m_pMainFrame; }

private:
    void onSignalPoll(wxTimerEvent& event);

    CMainFrame* m_pMainFrame = nullptr;
    wxTimer m_signalTimer;
};

wxDECLARE_APP(CcyclingApp);
