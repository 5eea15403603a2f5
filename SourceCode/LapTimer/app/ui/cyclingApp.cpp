#include "cyclingApp.h"

#include "AGPSDlg.h"
#include "AboutBoxText.h"
#include "AccountWindows.h"
#include "AppStartup.h"
#include "CheckDialogs.h"
#include "DebugLog.h"
#include "DlgAbout.h"
#include "DlgCutSession.h"
#include "DlgRoadbooName.h"
#include "DlgWiFiConnect.h"
#include "DlgWiFiSession.h"
#include "FrameCommands.h"
#include "FrameServices.h"
#include "InitSplashScreenWnd.h"
#include "LangString.h"
#include "LiteralCatalogue.h"
#include "LoadUnitSettings.h"
#include "MainFrame.h"
#include "MapLanguage.h"
#include "MapProjectExport.h"
#include "ModalStack.h"
#include "PDlgThread.h"
#include "PrjCmdObj.h"
#include "ProgramServices.h"
#include "ProjectExports.h"
#include "RegistrySetting.h"
#include "Restart.h"
#include "SelIgnoreGridListWnd.h"
#include "SelectIgnoreDlg.h"
#include "SerialLoggerLink.h"
#include "ShellHelpers.h"
#include "SingleInstance.h"
#include "SportProjMgr.h"
#include "StartupWebClient.h"
#include "StorePath.h"
#include "TcpSocketConnect.h"
#include "ToolCmdObj.h"
#include "TrackCmdObj.h"
#include "TrackCommandUi.h"
#include "TrackDialogServices.h"
#include "UserUiLanguage.h"
#include "WebServiceImpl.h"
#include "WriteFailure.h"
#include "WxGpsCmdUi.h"
#include "WxGuiServices.h"
#include "hxlImageCodecWx.h"
#include "hxlLib.h"

#include "Platform/Utf.h"
#include "Platform/registry/Registry.h"

#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace
{
std::atomic<bool> g_stopRequested{false};
int g_nStartupExitCode = 1;

void onStopSignal(int)
{
    g_stopRequested = true;
}

// The bound on the running instance's answer; it answers at once once it listens.
constexpr int kInstanceAnswerMs = 5000;

// The display language the options name, for a box shown before the start has set it up: set
// for this process's texts only, with nothing stored and no log line (the log is the holder's).
void useDisplayLanguageQuietly()
{
    bool store = false;
    setLangStringLanguage(
        resolveDisplayLanguage(CRegistrySetting::g_GetDisplayLanguage(), getUserDefaultUiLanguage(), store));
}

// Another instance holds the workspace and does not answer (stopped, or hung): a second window
// on one workspace would write its stores beside the first, so the user chooses between waiting
// for it and quitting. The text goes to the standard error too, for a start from a terminal.
bool askWaitForHolder(const CString& workspace)
{
    useDisplayLanguageQuietly();
    CString format;
    loadLangString(2480, format);
    CString text;
    text.Format(plat::runtimeFormat(format), workspace.GetString());
    std::cerr << plat::wideToUtf8(text.str()) << std::endl;
    wxMessageDialog box(nullptr, wxString(text.GetString()), "Lapmira",
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    return box.ShowModal() == wxID_YES;
}
// The options store cannot be read or written (its disk full or read-only, its file damaged):
// the user chooses between a start on the default options, none of them kept, and quitting. The
// text goes to the standard error too, for a start from a terminal.
bool askStartWithoutOptions()
{
    const std::string file = plat::reg::storeFile();
    const std::string folder = file.substr(0, file.rfind('/'));
    const int cause = folderWriteCause(CString(plat::utf8ToWide(folder)), EIO);
    CString text;
    text.Format(plat::runtimeFormat(langString(2921).GetString()), plat::utf8ToWide(file).c_str(),
                writeFailureReason(cause).GetString());
    std::cerr << plat::wideToUtf8(text.str()) << std::endl;
    wxMessageDialog box(nullptr, wxString(text.GetString()), "Lapmira",
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    return box.ShowModal() == wxID_YES;
}

constexpr int kSplashBitmap = 722;

// Closing the windows ends the main loop the normal way, and OnExit runs the shut-down steps.
// The loop is also told to end, in case a window stays (a progress window, a hidden one).
void closeEveryWindow()
{
    std::vector<wxWindow*> windows;
    for (wxWindow* w : wxTopLevelWindows)
        windows.push_back(w);
    for (wxWindow* w : windows)
    {
        if (!w->IsBeingDeleted())
            w->Close(true);
    }
    if (wxTheApp)
        wxTheApp->ExitMainLoop();
}
} // namespace

int startupExitCode()
{
    return g_nStartupExitCode;
}

CcyclingApp::CcyclingApp() : m_exceptionEnd(closeEveryWindow)
{
    // The frame's table leaves these two rows to the application.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnAppAbout(); }, kCmdAppAbout);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnUsersManual(); }, kCmdUsersManual);
}

CcyclingApp::~CcyclingApp()
{
    setGuiServices(nullptr);
}

bool CcyclingApp::OnInit()
{
    // Before anything that may ask the GUI: a quit asked during start-up ends it before the
    // frame is made, a later one closes the frame.
    // Once the frame is up the quit takes the stop request's way: a window open on a modal loop
    // ends first.
    m_pGuiServices = std::make_unique<CWxGuiServices>([this] {
        m_bQuitRequested = true;
        g_stopRequested = true;
    });
    setGuiServices(m_pGuiServices.get());
    m_pGpsCmdUi = std::make_unique<CScopedWxGpsCmdUi>();
    // A terminating signal closes the main window the normal way, so shut-down runs in full.
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);
    m_signalTimer.Bind(wxEVT_TIMER, &CcyclingApp::onSignalPoll, this);
    m_pModals = std::make_unique<CModalStack>();

    const bool ok = initInstance();
    if (!ok)
    {
        // Shut-down steps that apply to a start that never reached the message loop.
        closeRestartMutex();
        if (m_pSingleInstance)
            m_pSingleInstance->close();
        m_bShutDown = true;
        return false;
    }
    m_signalTimer.Start(100);
    return true;
}

bool CcyclingApp::initInstance()
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i].utf8_string());
    const CString cmdLine = joinCommandLine(args);

    // The hand-over wait comes first: the ending instance may still hold its window and the
    // single-instance lock, and it may have just changed the workspace option.
    if (isRestartLaunch(cmdLine))
        waitRestartMutex();
    // The options name the workspace and everything else: a store that cannot be read or written
    // is said before any of them is taken, never met as a first start with every default.
    if (!plat::reg::storeUsable() && !askStartWithoutOptions())
    {
        g_nStartupExitCode = 1;
        return false;
    }
    // Chosen before the data folder is made, so that "no documents folder" is seen as such.
    const CString workspace = getDefaultWorkspace();

    // Tested before the first log line: a start that hands over to the running instance must
    // not empty that instance's debug log.
    m_pSingleInstance = std::make_unique<CSingleInstance>(kAppTitle, workspace.str());
    const CSingleInstance::Result instance = m_pSingleInstance->check(
        kInstanceAnswerMs, 30000, [&workspace] { return askWaitForHolder(workspace); });
    if (instance == CSingleInstance::Result::kRaisedOther)
    {
        g_nStartupExitCode = 0;
        return false;
    }
    if (instance == CSingleInstance::Result::kNoAnswer)
    {
        g_nStartupExitCode = 1;
        return false;
    }
    if (instance == CSingleInstance::Result::kCannotLock)
    {
        // Not another instance: the lock's folder cannot take the file. Said with its cause, as the
        // user can mend it; the text goes to the standard error too, for a start from a terminal.
        useDisplayLanguageQuietly();
        CString text;
        text.Format(plat::runtimeFormat(langString(2920).GetString()), workspace.GetString(),
                    plat::utf8ToWide(m_pSingleInstance->lockPath()).c_str(),
                    writeFailureReason(m_pSingleInstance->lockError()).GetString());
        std::cerr << plat::wideToUtf8(text.str()) << std::endl;
        wxMessageBox(wxString(text.GetString()), "Lapmira", wxOK | wxICON_ERROR);
        g_nStartupExitCode = 1;
        return false;
    }
    if (instance == CSingleInstance::Result::kStillClosing)
    {
        // The running instance is ending but did not end in time: say so rather than end
        // with nothing on the screen.
        CString text;
        loadLangString(2106, text);
        wxMessageBox(wxString(text.GetString()), "Lapmira", wxOK | wxICON_INFORMATION);
        g_nStartupExitCode = 1;
        return false;
    }

    // The debug log lives in the data folder; it must exist before the first line.
    getHxlLib().getDataFolder();
    writeDebugLog(L"\n[InitInstance] +++++\n\n");
    if (instance == CSingleInstance::Result::kFirst &&
        !m_pSingleInstance->listen([this] { CallAfter(&CcyclingApp::raiseMainWindow); }))
        writeDebugLog(L"[InitInstance] single-instance socket ... [fail]\n");

    auto* splash = new CInitSplashScreenWnd(nullptr, kSplashBitmap);
    splash->setText(wxEmptyString);

    m_startup.initCommandJournal(cmdLine);
    // The windows' literal captions follow every display language set from here on: this start's,
    // the options dialog's and a replayed command's.
    installLiteralCatalogue();
    m_startup.setupDisplayLanguage();
    installCommandHooks();
    loadUnitSettings();
    CAppStartup::prepareAppDataFolder();
    const CString ws = CAppStartup::prepareWorkspace();
    // Every service the windows and the frame reach is filled here, once; the program does not
    // start without one (in every build), rather than meet an empty slot at its first use.
    if (!sayMissingServices(installProgramServices(m_program), std::cerr))
    {
        writeDebugLog(L"[InitInstance] a program service is missing: quit\n");
        splash->DestroyWindow();
        return false;
    }
    m_startup.services() = sportStartupServices(m_program.imageCodec);
    m_startup.services().openProject = [this](const CString& folder) { return openProjectManager(folder); };
    m_startup.prepareConversion(ws);

    writeDebugLog(L"SetRegistryKey: Orbanet Tech - Racing: 1.0 ... [OK]\n\n");
    if (startupWebClient_V* web = m_program.startupWebClient)
        web->openUserInfoStore();

    // The frame's creation steps read the conversion hand-over, so it is set before the window;
    // the hand-over may open the project manager once more.
    const ConversionHandover_S handover = m_startup.handOverConversion();
    if (m_bQuitRequested)
    {
        // Another instance kept the sport database locked for the whole wait.
        writeDebugLog(L"[InitInstance] sport database still locked: quit\n");
        splash->DestroyWindow();
        return false;
    }
    m_pMainFrame = new CMainFrame(m_program);
    m_frameWindow = m_pMainFrame;
    m_handover = handover;
    m_pMainFrame->dbConversion().setStartState(handover.dbConvertState, handover.convertStep);
    if (!m_pMainFrame->loadFrame())
    {
        // The frame has already scheduled its own deletion.
        writeDebugLog(L"CMainFrame init failed\n");
        m_pMainFrame = nullptr;
        splash->DestroyWindow();
        return false;
    }
    SetTopWindow(m_pMainFrame);
    // Once the window closes, a new start on this workspace waits for this instance to end
    // instead of asking the closing window to come forward.
    m_pMainFrame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (m_pSingleInstance)
            m_pSingleInstance->markClosing();
        event.Skip();
    });
    splash->DestroyWindow();

    m_pTrackCommands = std::make_unique<trackCmdObj_C>(m_program.project);
    if (m_startup.services().registerCommandTables)
        m_startup.services().registerCommandTables(*m_pTrackCommands);
    writeDebugLog(L"[InitInstance] RegisterCmdTable\n");
    writeDebugLog(L"[InitInstance] (1)\n");

    writeDebugLog(L"[InitInstance] (2)\n");
    m_pMainFrame->Maximize(true);
    m_pMainFrame->Show(true);
    m_pMainFrame->SetFocus();
    writeDebugLog(L"[InitInstance] set max active frame ... [done]\n");
    m_pMainFrame->DragAcceptFiles(true);
    writeDebugLog(L"[InitInstance] set accept to drag file ... [done]\n");

    writeDebugLog(L"\n[InitInstance] -----\n\n");
    return true;
}

int CcyclingApp::OnExit()
{
    m_signalTimer.Stop();
    const int rc = shutdownApp();
    return rc;
}

int CcyclingApp::shutdownApp()
{
    if (m_bShutDown)
        return 0;
    m_bShutDown = true;
    if (m_pSingleInstance)
        m_pSingleInstance->markClosing();
    if (startupWebClient_V* web = m_program.startupWebClient)
        web->postUsageReport();
    if (isRestartRequested() && !restartApplication())
        writeDebugLog(L"[DB CONVERSION] Restarting ... [fail]\n");
    const int rc = wxApp::OnExit();
    // What is left of the run's temporary work folders goes with it.
    removeTempWorkFolders();
    closeRestartMutex();
    if (m_pSingleInstance)
        m_pSingleInstance->close();
    return rc;
}

void CcyclingApp::installCommandHooks()
{
    m_program.project.shutdown = [this] { return shutdownApp(); };
}

int CcyclingApp::openProjectManager(const CString& folder)
{
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    // Its own progress (a locked database, tracks to upgrade), message box and quit go through
    // the GUI services; this window only keeps the GUI thread serving events while open waits,
    // which may last a minute.
    CPDlgThread window;
    window.hideCancel();
    const int rc = window.run([&] {
        window.hide();
        return mgr->open(folder);
    });
    window.close();
    return rc;
}

void CcyclingApp::raiseMainWindow()
{
    // The top window rather than the frame pointer: it is cleared when the frame goes.
    auto* top = dynamic_cast<wxTopLevelWindow*>(GetTopWindow());
    if (!top || top->IsBeingDeleted())
        return;
    top->Iconize(false);
    top->Show(true);
    top->Raise();
}

void CcyclingApp::OnAppAbout()
{
    CDlgAbout dlg(m_pMainFrame);
    dlg.ShowModal();
}

void CcyclingApp::OnUsersManual()
{
    openUsersManual();
}

void CcyclingApp::onSignalPoll(wxTimerEvent&)
{
    // The timer also runs inside modal loops; a second signal during the stop changes nothing.
    if (g_stopRequested.exchange(false) && !m_bStopping)
    {
        writeDebugLog(L"[Stop] stop requested\n");
        m_bStopping = true;
        if (m_pModals)
            m_pModals->refuseNew();
    }
    if (m_bStopping)
        continueStop();
}

void CcyclingApp::continueStop()
{
    if (m_pModals && m_pModals->endInnermost())
        return;
    // A window's own loop (a worker's progress window) ends with its work; the frame must not
    // go while that loop's caller still runs on it.
    if (wxEventLoopBase* active = wxEventLoopBase::GetActive(); active && active != GetMainLoop())
        return;
    if (!m_bStopClosedFrame)
    {
        m_bStopClosedFrame = true;
        if (CMainFrame* frame = m_frameWindow ? m_pMainFrame : nullptr; frame && !frame->IsBeingDeleted())
        {
            m_stopClosed = frame;
            frame->OnAppExit();
            return;
        }
    }
    // The frame has gone: a window it did not own (a box without a parent) must not keep the
    // program running.
    if (!m_stopClosed)
        closeEveryWindow();
}

void CcyclingApp::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const
{
    try
    {
        wxApp::CallEventHandler(handler, functor, event);
    }
    catch (...)
    {
        // The innermost handler is the place; those around it only pass the exception on.
        if (m_strExceptionPlace.empty())
            m_strExceptionPlace = std::wstring(demangledTypeName(typeid(*handler).name()).GetString()) +
                                  L", event type " + std::to_wstring(event.GetEventType()) + L", id " +
                                  std::to_wstring(event.GetId());
        throw;
    }
}

// Posted events, CallAfter calls and idle handlers run from the toolkit's idle callback, C code
// that no exception may cross: they get the same barrier as the window events.
void CcyclingApp::ProcessPendingEvents()
{
    try
    {
        wxApp::ProcessPendingEvents();
    }
    catch (...)
    {
        wxEvtHandler::WXConsumeException();
    }
}

bool CcyclingApp::ProcessIdle()
{
    try
    {
        return wxApp::ProcessIdle();
    }
    catch (...)
    {
        wxEvtHandler::WXConsumeException();
        return false;
    }
}

bool CcyclingApp::OnExceptionInMainLoop()
{
    reportException(L"OnExceptionInMainLoop", true);
    // The loop goes on, so that the windows close and the program ends the normal way.
    return true;
}

void CcyclingApp::OnUnhandledException()
{
    // The main loop has ended already: the windows close at once.
    reportException(L"OnUnhandledException", false);
}

void CcyclingApp::reportException(const wchar_t* barrier, bool later)
{
    const std::wstring place = m_strExceptionPlace.empty() ? L"unknown" : m_strExceptionPlace;
    m_strExceptionPlace.clear();
    writeDebugLog((L"[" + std::wstring(barrier) + L"] exception: " +
                   std::wstring(describeCurrentException().GetString()) + L"; in handler: " + place + L"\n")
                      .c_str());
    // One message and one end: what the closing windows still throw is only logged.
    if (m_bEndingAfterException)
        return;
    m_bEndingAfterException = true;
    CString text;
    loadLangString(1860, text);
    wxMessageBox(wxString(text.GetString()), "Lapmira", wxOK | wxICON_ERROR);
    if (!m_exceptionEnd)
        return;
    if (later)
        CallAfter([this] { m_exceptionEnd(); });
    else
        m_exceptionEnd();
}
