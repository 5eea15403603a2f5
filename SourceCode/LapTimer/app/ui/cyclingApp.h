#pragma once
// The application object: brings the process up and takes it down.

#include "AppStartup.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>

class CMainFrame;
class CSingleInstance;
class CWxGuiServices;

class CcyclingApp : public wxApp
{
public:
    CcyclingApp();
    ~CcyclingApp() override;

    bool OnInit() override;
    int OnExit() override;
    // The shut-down steps, once, from OnExit or from the project command "exitProg".
    int shutdownApp();

    // Command 57664: the About box, modal.
    void OnAppAbout();
    // Command 32785: the user manual in the program the desktop opens it with.
    void OnUsersManual();

    CMainFrame* mainFrame() const { return m_pMainFrame; }
    CAppStartup& startup() { return m_startup; }
    // The legacy-conversion state start-up hands to the frame.
    const ConversionHandover_S& conversionHandover() const { return m_handover; }

private:
    bool initInstance();
    // The command objects' hooks into the windows: language, progress window, error box,
    // shut-down.
    void installCommandHooks();
    // The sport project manager's open on a worker while the GUI thread serves events.
    int openProjectManager(const CString& folder);
    void raiseMainWindow();
    void onSignalPoll(wxTimerEvent& event);

    CMainFrame* m_pMainFrame = nullptr;
    CAppStartup m_startup;
    ConversionHandover_S m_handover;
    std::unique_ptr<CSingleInstance> m_pSingleInstance;
    std::unique_ptr<CWxGuiServices> m_pGuiServices;
    bool m_bShutDown = false;
    // Set by the GUI services' quit (the project manager gave up waiting for another process's
    // database lock).
    std::atomic<bool> m_bQuitRequested{false};
    wxTimer m_signalTimer;
};

wxDECLARE_APP(CcyclingApp);

// The exit code of a start that ended before the message loop: 0 when another instance took
// over, 1 after a failure.
int startupExitCode();
