#pragma once
// The application object: brings the process up and takes it down.

#include "AppStartup.h"
#include "FrameServices.h"

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CMainFrame;
class CModalStack;
class CSingleInstance;
class CWxGuiServices;
class CScopedWxGpsCmdUi;
class trackCmdObj_C;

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

    // The exception barrier: an exception that leaves an event handler, a posted call or the
    // idle processing ends here. Its type, text and place go to the debug log, the user is told
    // once, and the program ends the normal way (every window closed, then OnExit).
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override;
    void ProcessPendingEvents() override;
    bool ProcessIdle() override;
    // How the program ends after an exception; tests put a probe in its place.
    void setExceptionEnd(std::function<void()> end) { m_exceptionEnd = std::move(end); }

    CMainFrame* mainFrame() const { return m_pMainFrame; }
    CAppStartup& startup() { return m_startup; }
    // The legacy-conversion state start-up hands to the frame.
    const ConversionHandover_S& conversionHandover() const { return m_handover; }

private:
    bool initInstance();
    // The command objects' hook into the application: its shut-down.
    void installCommandHooks();
    // The sport project manager's open on a worker while the GUI thread serves events.
    int openProjectManager(const CString& folder);
    void raiseMainWindow();
    void onSignalPoll(wxTimerEvent& event);
    // One step of a stop request's end, on each poll until the program ends: the innermost
    // modal window, then, once no nested loop runs, the main window the way its close command
    // closes it, then any window left.
    void continueStop();
    // Only from inside a catch: logs the exception being handled, and the first time also
    // shows the message and asks for the end (`later`: once the current event has returned).
    void reportException(const wchar_t* barrier, bool later);

    // The program's services: filled once by initInstance, handed to the frame by reference; it
    // lives as long as the application, so longer than the frame.
    ProgramServices_S m_program;
    // The track commands the journal dispatches by name, made with m_program.project once the
    // services are filled.
    std::unique_ptr<trackCmdObj_C> m_pTrackCommands;
    CMainFrame* m_pMainFrame = nullptr;
    // The frame made here, empty once it has gone (a stop must not reach a deleted frame).
    wxWeakRef<wxWindow> m_frameWindow;
    CAppStartup m_startup;
    ConversionHandover_S m_handover;
    std::unique_ptr<CSingleInstance> m_pSingleInstance;
    std::unique_ptr<CWxGuiServices> m_pGuiServices;
    // The serial logger configuration commands' progress windows and messages.
    std::unique_ptr<CScopedWxGpsCmdUi> m_pGpsCmdUi;
    bool m_bShutDown = false;
    // Set by the GUI services' quit (the project manager gave up waiting for another process's
    // database lock).
    std::atomic<bool> m_bQuitRequested{false};
    wxTimer m_signalTimer;
    std::unique_ptr<CModalStack> m_pModals;
    bool m_bStopping = false;
    // The main window a stop has closed; empty once it has gone.
    wxWeakRef<wxWindow> m_stopClosed;
    bool m_bStopClosedFrame = false;
    std::function<void()> m_exceptionEnd;
    bool m_bEndingAfterException = false;
    // The innermost event handler the exception in flight has left (CallEventHandler is const).
    mutable std::wstring m_strExceptionPlace;
};

wxDECLARE_APP(CcyclingApp);

// The exit code of a start that ended before the message loop: 0 when another instance took
// over, 1 after a failure.
int startupExitCode();
