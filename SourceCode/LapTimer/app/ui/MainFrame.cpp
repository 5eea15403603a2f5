/*
 * Builds the main window and connects the program's logic, held by the base class and its service
 * objects, to wxWidgets. loadFrame runs the steps in order: workspace check, native window,
 * splitter with the status row and lap pages, menus and toolbar, then the device watcher. Commands
 * come from one table: bindCommands hooks its rows, onMenuItem turns menu ids into program ids,
 * and onCommandEvent calls the row's handler. Worker threads reach the window through m_guiAlive
 * or queued frame messages, because wxWidgets windows belong to the GUI thread. The destructor
 * stops the watcher and the workers before it touches anything else.
 */
#include "MainFrame.h"

#include "AppStartup.h"
#include "ConfigDeviceTXDlg.h"
#include "DebugLog.h"
#include "DeviceInfo.h"
#include "DeviceCommandDialogs.h"
#include "DlgBeacon.h"
#include "DlgCurveGraph.h"
#include "DlgDbConvertRestart.h"
#include "DlgRecordList.h"
#include "ExportWizard.h"
#include "GPSCmdObj.h"
#include "GPSConfigDlg.h"
#include "FrameCommandTable.h"
#include "FramePhotoCommands.h"
#include "GuiAnswer.h"
#include "GuiServices.h"
#include "LangString.h"
#include "OptionsDlg.h"
#include "Restart.h"
#include "ScreenCaptureFile.h"
#include "ScreenCopy.h"
#include "SerialReadProgress.h"
#include "SessListDb.h"
#include "SessionReanalysis.h"
#include "SportProjMgr.h"
#include "SportUser.h"
#include "TrackCommandDialogs.h"
#include "WebService.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"

#include <wx/accel.h>
#include <wx/utils.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <chrono>
#include <memory>
#include <vector>

#include "LapmiraIcon.xpm"

// Carries the message number in the event's int and both parameters in a FrameMessageParams_S
// payload; postFrameMessage fills it and onFrameMessageEvent unpacks it.
wxDEFINE_EVENT(EVT_FRAME_MESSAGE, wxThreadEvent);

namespace
{
// Used both as the first sash position and as the smallest pane size, so the sash cannot be
// dragged to make the top row lower than this.
const int kTopRowHeight = 40;
const int kUserComboWidth = 200;


// The low four bits of the style choose the buttons and the next four the icon, so each group is
// masked and mapped by itself. For example kMbYesNo with kMbIconWarning becomes wxYES_NO |
// wxICON_WARNING. An unknown button value falls back to a single OK, an unknown icon value to no
// icon.
long messageBoxStyle(unsigned style)
{
    long s = 0;
    switch (style & 0xF)
    {
    case kMbOkCancel:
        s = wxOK | wxCANCEL;
        break;
    case kMbYesNoCancel:
        s = wxYES_NO | wxCANCEL;
        break;
    case kMbYesNo:
        s = wxYES_NO;
        break;
    default:
        s = wxOK;
        break;
    }
    switch (style & 0xF0)
    {
    case kMbIconError:
        s |= wxICON_ERROR;
        break;
    case kMbIconQuestion:
        s |= wxICON_QUESTION;
        break;
    case kMbIconWarning:
        s |= wxICON_WARNING;
        break;
    case kMbIconInformation:
        s |= wxICON_INFORMATION;
        break;
    default:
        break;
    }
    return s;
}

// The way back from wxWidgets' answer to the program's ids. Whatever is not yes, no or OK counts
// as cancel, so callers have four answers to handle.
int answerOf(int wxAnswer)
{
    switch (wxAnswer)
    {
    case wxID_YES:
        return kIdYes;
    case wxID_NO:
        return kIdNo;
    case wxID_OK:
        return kIdOk;
    default:
        return kIdCancel;
    }
}
// The watcher's findings, handed to the GUI thread in the order found.
class CFrameWatcherSink : public deviceWatcherSink_V
{
public:
    CFrameWatcherSink(CMainFrame& frame, CGuiPost post) : m_frame(frame), m_post(std::move(post)) {}
    void deviceEvent(const DeviceEvent_S& event) override
    {
        CMainFrame* frame = &m_frame;
        // The event is captured by value, since the posted call may run after the watcher's own
        // object is gone. The dialogs are fetched when the call runs, so a set put in by
        // setDeviceDialogs in the meantime is the one used.
        m_post([frame, event] { frame->deviceImport().onDeviceEvent(event, frame->deviceDialogs()); });
    }

private:
    CMainFrame& m_frame;
    CGuiPost m_post;
};
} // namespace

// The sink must exist before the watcher, which is constructed on a reference to it. The watcher
// gets its probe, link and progress callback here but is not started: loadFrame does that once the
// pages it may need are there.
CMainFrame::CMainFrame(const ProgramServices_S& program)
    : CMainFrameCore(this, program), m_lapMainPage(*this)
{
    m_pDeviceDialogs = std::make_unique<CDeviceCommandDialogs>(this);
    m_pTrackDialogs = std::make_unique<CTrackCommandDialogs>(this);
    m_pWatcherSink = std::make_unique<CFrameWatcherSink>(*this, m_guiAlive.post());
    m_pWatcher = std::make_unique<CDeviceWatcher>(*m_pWatcherSink);
    m_pWatcher->setProbe(services().loggerProbe);
    m_pWatcher->setLink(services().loggerLink);
    m_pWatcher->setSettingsProgress(serialReadProgressCallback);
}

CMainFrame::~CMainFrame()
{
    // The watcher posts to this window: it goes first.
    m_pWatcher->stop();
    // Workers test the flag before they ask the window anything; none may outlive the window.
    stopWorkers();
    // The timers name this window as their owner, so they are stopped while it can still receive
    // events.
    for (auto& [id, timer] : m_timers)
        timer->Stop();
    closePhotoProject(CPhotoManager::getInstance());
    // The session shown and the ones compared with it are this run's choice: the next start
    // begins with none, as a new process does.
    if (CSessListDb* sessions = sessListDb())
        sessions->setCurSession(0);
    // A web job's end that will not come back must not leave the wait cursor behind.
    if (m_nBusyJobs > 0)
        wxEndBusyCursor();
    // Shut-down, after the window is gone, starts the new instance.
    if (dbConversion().restartRequested())
        setRestartRequested(true);
}

// On false, failCreation has already arranged for the frame's deletion, so the caller must not
// delete it or use it further.
bool CMainFrame::loadFrame()
{
    // Checked before any window is created; a failure here leaves failCreation with no native
    // handle.
    if (!checkWorkspace())
    {
        failCreation();
        return false;
    }
    beginCreate();
    if (!wxFrame::Create(nullptr, wxID_ANY, kAppTitle, wxDefaultPosition, wxSize(1280, 800),
                         wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN))
    {
        writeDebugLog(L"create CFrameWnd failed, return \n");
        // onCreateClient normally joins the init thread, but this path never gets there, so it is
        // joined here before the frame is given up.
        joinInitThread();
        failCreation();
        return false;
    }
    Bind(EVT_FRAME_MESSAGE, &CMainFrame::onFrameMessageEvent, this);
    Bind(wxEVT_TIMER, &CMainFrame::onTimerEvent, this);
    Bind(wxEVT_SET_FOCUS, &CMainFrame::onSetFocus, this);
    // Where the keyboard last was in this window, to give it back after the window was held.
    Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
        // Focus inside a dialog belongs to another top-level window and is not remembered;
        // otherwise enableFrame could try to return the keyboard to a dialog that has closed.
        if (wxWindow* focus = wxWindow::FindFocus(); focus && wxGetTopLevelParent(focus) == this)
            m_lastKeyboard = focus;
        event.Skip();
    });
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::onCharHook, this);
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);

    // The client area comes before the bars, and its panels before finishCreate and the watcher,
    // which both count on the pages being there.
    onCreateClient();
    SetTitle(wxString(frameTitle().GetString()));
    SetIcon(wxIcon(lapmira_icon_xpm));
    writeDebugLog(L"[CMainFrame][OnCreate] Load App Icon\n");
    bindCommands();
    if (!createBars())
    {
        failCreation();
        return false;
    }
    applyAccelerators();
    writeDebugLog(L"[CMainFrame][OnCreate] UpdateDisplayTitle\n");
    updateActiveUserLabel();
    Layout();
    writeDebugLog(L"[CMainFrame][OnCreate] RecalcLayout done\n");
    finishCreate();
    // The pages exist: the watcher may offer to read a device from now on.
    deviceImport().setPagesReady();
    m_pWatcher->start();
    openPhotoProject(CPhotoManager::getInstance(), getDefaultWorkspace(), program().imageCodec);
    return true;
}

// Covers both states a failed start can leave. If the native window exists, as when the bars could
// not be made, Destroy() takes it down; if the workspace check or Create failed there is no
// handle, and the application is asked to delete the bare object instead.
void CMainFrame::failCreation()
{
    // The caller drops its pointer; the frame goes once the event loop is idle again.
    if (GetHandle())
        Destroy();
    else
        wxTheApp->ScheduleForDestruction(this);
}

// Splits the frame into the status row above and the view below, then fills both. The order
// matters: each panel needs its parent window, and the panels wait for the init thread.
bool CMainFrame::onCreateClient()
{
    m_pSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxSP_LIVE_UPDATE | wxSP_3DSASH | wxCLIP_CHILDREN);
    m_pSplitter->SetMinimumPaneSize(kTopRowHeight);
    // The top row keeps its height whatever happens to the window.
    m_pSplitter->SetSashGravity(0.0);
    m_pTopContainer = new wxSimplebook(m_pSplitter, wxID_ANY);
    m_pView = new wxPanel(m_pSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxTAB_TRAVERSAL | wxCLIP_CHILDREN, "View");
    m_pView->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_pSplitter->SplitHorizontally(m_pTopContainer, m_pView, kTopRowHeight);

    // No panel is built until the init thread has ended, so panel constructors never run alongside
    // it.
    joinInitThread();

    // Looked up through findLapPanel rather than the table itself, so a factory put in by a test
    // is honoured here too.
    const LapPanelFactory_S* status = findLapPanel(kSlotStatusPanel);
    wxWindow* statusPanel = status->create(m_pTopContainer, *this, *status);
    // If the status panel cannot be made, the lap pages are not built either and the view stays
    // empty. Code that asks for a page or the status panel must therefore cope with null.
    if (statusPanel)
    {
        m_pTopContainer->AddPage(statusPanel, status->name, true);
        m_lapMainPage.createPages(m_pView);
        m_pView->Layout();
    }
    return true;
}

wxWindow* CMainFrame::topRow() const
{
    return m_pTopContainer;
}

// False means the menu bar or the toolbar is missing, and loadFrame then gives the whole frame up.
bool CMainFrame::createBars()
{
    writeDebugLog(L"[CMainFrame][OnCreate] Register cmd manager\n");
    setupMenuBar();
    if (!GetMenuBar())
    {
        writeDebugLog(L"Failed to create menubar \n");
        return false;
    }
    writeDebugLog(L"[CMainFrame][OnCreate] Create Menubar\n");

    m_pToolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_BOTTOM | wxTB_NOICONS | wxTB_TEXT, wxID_ANY);
    if (!m_pToolBar)
    {
        writeDebugLog(L"Failed to create toolbar \n");
        return false;
    }
    writeDebugLog(L"[CMainFrame][OnCreate] Create toolbar\n");
    createToolbarCombos();
    writeDebugLog(L"[CMainFrame][OnCreate] Active user control\n");
    // The bar is built but kept hidden: its label and user list exist as objects, and
    // resetToolbarToDefault hides it again after each rebuild.
    m_pToolBar->Hide();
    return true;
}

void CMainFrame::createToolbarCombos()
{
    m_pToolBar->AddSeparator();
    m_pUserLabel =
        new wxStaticText(m_pToolBar, kCmdUserLabel, wxEmptyString, wxDefaultPosition, wxSize(75, 13));
    m_pUserCombo = new wxChoice(m_pToolBar, kCmdUserCombo, wxDefaultPosition, wxSize(kUserComboWidth, -1));
    m_pToolBar->AddControl(m_pUserLabel);
    m_pToolBar->AddControl(m_pUserCombo);
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    m_pUserLabel->SetFont(font);
    m_pUserCombo->SetFont(font);
    m_pUserCombo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnUserSelChange(); });
    // A wxToolBar shows and lays out added controls only after Realize, so this has to follow the
    // last AddControl.
    m_pToolBar->Realize();
}

void CMainFrame::setupMenuBar()
{
    // Every text from the string tables, so a language switch followed by this rebuild shows
    // the menus in the new language.
    const auto text = [](int id) {
        CString t;
        loadLangString(id, t);
        return wxString(t.GetString());
    };
    size_t popupCount = 0;
    const int* titles = framePopupTitleIds(popupCount);
    std::vector<wxMenu*> popups(popupCount);
    for (wxMenu*& m : popups)
        m = new wxMenu;
    size_t count = 0;
    const FrameCommand_S* commands = frameCommandTable(count);
    for (size_t i = 0; i < count; ++i)
    {
        // A row's popup number is its index in the title array, and rows appear in table order. A
        // row without text, or with a popup outside the range, gets no menu entry but can still be
        // reached by an accelerator. With 5 popups, for instance, indices 0 to 4 are accepted
        // while -1 and 5 are skipped.
        const FrameCommand_S& c = commands[i];
        if (c.textId && c.popup >= 0 && static_cast<size_t>(c.popup) < popupCount)
            popups[c.popup]->Append(frameMenuItemId(c.id), text(c.textId));
    }
    // Each popup belongs to the bar once appended, so nothing here deletes them, and an empty
    // popup still gets its title.
    auto* bar = new wxMenuBar;
    for (size_t i = 0; i < popupCount; ++i)
        bar->Append(popups[i], text(titles[i]));
    // SetMenuBar deletes the previous bar.
    SetMenuBar(bar);
}

// Setting a table replaces the former one, so this can be called again after a menu rebuild
// without piling up keys.
void CMainFrame::applyAccelerators()
{
    size_t count = 0;
    const FrameAccel_S* keys = frameAccelerators(count);
    std::vector<wxAcceleratorEntry> entries;
    for (size_t i = 0; i < count; ++i)
        entries.emplace_back(keys[i].flags, keys[i].key, keys[i].id);
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

// A command can have two ids: the one on its menu item and the program's own. Only where they
// differ is the item bound to onMenuItem for translation; where they are equal the menu event
// reaches onCommandEvent directly. Binding both in that case would send the command round twice.
void CMainFrame::bindCommands()
{
    size_t count = 0;
    const FrameCommand_S* commands = frameCommandTable(count);
    for (size_t i = 0; i < count; ++i)
    {
        const FrameCommand_S& c = commands[i];
        const int itemId = frameMenuItemId(c.id);
        if (itemId != c.id)
            Bind(wxEVT_MENU, &CMainFrame::onMenuItem, this, itemId);
        // The enable rule is bound to the item id, because that is the id wxWidgets puts in the
        // update event for a menu item.
        if (c.enable)
            Bind(wxEVT_UPDATE_UI, &CMainFrame::onUpdateCommand, this, itemId);
        // A row without a handler is the application's: its event goes on to the wxApp.
        if (c.handler)
            Bind(wxEVT_MENU, &CMainFrame::onCommandEvent, this, c.id);
    }
}

// Sends the click again under the program's id. ProcessWindowEvent handles it before returning,
// and starts at this window, so a row with a handler ends in onCommandEvent and one without goes
// on to the wxApp.
void CMainFrame::onMenuItem(wxCommandEvent& event)
{
    wxCommandEvent command(wxEVT_MENU, frameProgramId(event.GetId()));
    command.SetEventObject(this);
    command.SetInt(event.GetInt());
    ProcessWindowEvent(command);
}

void CMainFrame::onCommandEvent(wxCommandEvent& event)
{
    const FrameCommand_S* c = findFrameCommand(event.GetId());
    // The handler is a pointer to a member function, called on this frame. The test repeats the
    // one made when binding, so an id with no row does nothing.
    if (c && c->handler)
        (this->*(c->handler))();
}

void CMainFrame::onUpdateCommand(wxUpdateUIEvent& event)
{
    const FrameCommand_S* c = findFrameCommand(frameProgramId(event.GetId()));
    // The item id is turned back into the program's id before the lookup, since the table is
    // searched by the latter. Without a rule the event is left as it is.
    if (c && c->enable)
        event.Enable((this->*(c->enable))());
}

void CMainFrame::updateActiveUserLabel()
{
    CString text;
    loadLangString(181, text);
    if (m_pUserLabel)
        m_pUserLabel->SetLabel(wxString(text.GetString()) + ":");
}

// Expects the client data of each list entry to be a CSportUser pointer or null. Nothing selected,
// a null entry or the user already active ends here, so picking the same name twice causes no
// second notification.
void CMainFrame::OnUserSelChange()
{
    const int sel = m_pUserCombo ? m_pUserCombo->GetSelection() : wxNOT_FOUND;
    if (sel == wxNOT_FOUND)
        return;
    auto* user = static_cast<CSportUser*>(m_pUserCombo->GetClientData(static_cast<unsigned>(sel)));
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    if (!user || user == mgr->getActiveUser())
        return;
    // The manager is switched first, so a listener that asks it for the active user during the
    // broadcast gets the new one.
    mgr->setActiveUser(user);
    // The record lives on this stack frame; a listener may read it during the broadcast but must
    // not keep the pointer.
    SportUserNotify_S record{3, user};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_USER_CHANGED, &record);
}

// Rebuilds the menus from the string tables and loads the label text again, which makes a change
// of language visible without a restart. The accelerators are set again along with the menus.
void CMainFrame::resetToolbarToDefault()
{
    setupMenuBar();
    applyAccelerators();
    if (m_pToolBar)
    {
        m_pToolBar->Realize();
        m_pToolBar->Hide();
    }
    updateActiveUserLabel();
    Layout();
}

void CMainFrame::OnAppExit()
{
    Close();
}

// An id that was never started has no map entry and counts as not running; find is used so that
// asking does not create one.
bool CMainFrame::isTimerRunning(int id) const
{
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->IsRunning();
}

void CMainFrame::onFrameMessageEvent(wxThreadEvent& event)
{
    const auto params = event.GetPayload<FrameMessageParams_S>();
    onFrameMessage(static_cast<unsigned>(event.GetInt()), params.wParam, params.lParam);
}

void CMainFrame::onTimerEvent(wxTimerEvent& event)
{
    onTimer(event.GetId());
}

void CMainFrame::onCharHook(wxKeyEvent& event)
{
    // The key goes on to the focused control either way.
    m_lapMainPage.stepReplayByKey(event.GetKeyCode());
    // Without Skip the char hook would swallow the key, and typing in the frame's controls would
    // stop working.
    event.Skip();
}

// The frame has nothing of its own to type into, so focus that lands on it is handed to the view.
void CMainFrame::onSetFocus(wxFocusEvent& event)
{
    if (m_pView)
        m_pView->SetFocus();
    event.Skip();
}

// Enabling comes before the focus is moved, because a disabled window cannot take it. The control
// that last had the keyboard gets it back only if it is still visible and enabled; otherwise the
// view takes it, and only when no window has the focus, so focus already placed elsewhere is not
// stolen.
void CMainFrame::enableFrame(bool enable)
{
    m_guiAlive.callOnGui([this, enable] {
        Enable(enable);
        if (!enable)
            return;
        wxWindow* back = m_lastKeyboard.get();
        if (back && back->IsShownOnScreen() && back->IsEnabled())
            back->SetFocus();
        else if (!wxWindow::FindFocus() && m_pView)
            m_pView->SetFocus();
    });
}

// Counts overlapping jobs so that only the first start and the last end touch the cursor. Two jobs
// go 0, 1, 2 and back 2, 1, 0: the wait cursor appears at the step to 1 and leaves at the step to
// 0. An end without a matching start is ignored, so the count never drops below zero.
void CMainFrame::setBusy(bool busy)
{
    if (busy && m_nBusyJobs++ == 0)
        wxBeginBusyCursor();
    else if (!busy && m_nBusyJobs > 0 && --m_nBusyJobs == 0)
        wxEndBusyCursor();
}

int CMainFrame::messageBox(const CString& text, const CString& caption, unsigned style)
{
    const wxString message(text.GetString());
    const wxString title(caption.GetString());
    const long wxStyle = messageBoxStyle(style);
    // The GUI thread shows the dialog itself: if it waited for a posted call, it would be waiting
    // for work that only it can do.
    if (wxIsMainThread())
    {
        // A hidden frame is not used as parent, so a message raised before the window is shown
        // still appears by itself.
        wxMessageDialog dlg(IsShown() ? this : nullptr, message, title, wxStyle);
        return answerOf(dlg.ShowModal());
    }
    // The worker is held until the user has answered. The texts are captured as copies, made
    // before the call is handed over.
    return waitForGuiAnswer(
        m_guiAlive.post(),
        [this, message, title, wxStyle] {
            wxMessageDialog dlg(IsShown() ? this : nullptr, message, title, wxStyle);
            return answerOf(dlg.ShowModal());
        },
        static_cast<int>(kIdCancel));
}

// Can be called from any thread. wxQueueEvent takes ownership of the event, so it is not deleted
// here. The parameters travel as plain integers: whatever they point to must still exist when the
// GUI thread handles the message.
void CMainFrame::postFrameMessage(unsigned message, intptr_t wParam, intptr_t lParam)
{
    auto* event = new wxThreadEvent(EVT_FRAME_MESSAGE);
    event->SetInt(static_cast<int>(message));
    event->SetPayload(FrameMessageParams_S{wParam, lParam});
    wxQueueEvent(this, event);
}

void CMainFrame::refreshViews()
{
    m_guiAlive.callOnGui([this] {
        Layout();
        Refresh();
    });
}

// GUI thread only, as wxTimer requires. The timer for an id is made at first use and then kept;
// starting it again restarts it with the new interval. It repeats until killTimer stops it, so a
// one-time job has to stop its own timer.
bool CMainFrame::startTimerNow(int id, int milliseconds)
{
    auto& timer = m_timers[id];
    if (!timer)
        timer = std::make_unique<wxTimer>(this, id);
    return timer->Start(milliseconds);
}

// The target is classified first, and a refused one is logged and goes no further; only a web
// address or a file reaches the GUI services.
bool CMainFrame::openFileOrAddress(const CString& target)
{
    const OpenTargetKind_E kind = classifyOpenTarget(target);
    if (kind == kOpenRefused)
    {
        writeDebugLog(L"[CMainFrame::openFileOrAddress] refused: " + target + L"\n");
        return false;
    }
    // The GUI services open it from any thread and tell the user when nothing could.
    return kind == kOpenWebAddress ? guiServices().openWebAddress(target) : guiServices().openFile(target);
}

// On the GUI thread the result tells whether the timer started. From a worker, true only means
// that the request was handed over.
bool CMainFrame::setTimer(int id, int milliseconds)
{
    if (wxIsMainThread())
        return startTimerNow(id, milliseconds);
    m_guiAlive.callOnGui([this, id, milliseconds] { startTimerNow(id, milliseconds); });
    return true;
}

// The timer is stopped but stays in the map for the next start. An id that was never used is
// ignored.
void CMainFrame::killTimer(int id)
{
    m_guiAlive.callOnGui([this, id] {
        if (auto it = m_timers.find(id); it != m_timers.end())
            it->second->Stop();
    });
}

void CMainFrame::setDeviceDialogs(std::unique_ptr<deviceCommandUi_V> dialogs)
{
    m_pDeviceDialogs = std::move(dialogs);
}

void CMainFrame::OnReadDeviceData()
{
    wxBusyCursor wait;
    deviceImport().readDeviceData(deviceDialogs());
}

void CMainFrame::OnClearDeviceData()
{
    wxBusyCursor wait;
    deviceImport().clearDeviceData(deviceDialogs());
}

// Chooses one of two dialogs by what the device reports. No connection opens the GPS dialog
// without device data. A device that has none of the three options set gets the same dialog,
// marked as connected and with its data. One option is enough for the other dialog: with only the
// buzzer set, CConfigDeviceTXDlg opens.
void CMainFrame::OnConfigGps()
{
    CGPSCmdObj::getInstance();
    // The dialogs receive a pointer to this local object, which is sound because ShowModal returns
    // before it goes out of scope. A modeless dialog could not be given it this way.
    CDeviceInfo info;
    if (!CGPSCmdObj::gpsConnectAndReadConfig(&info))
    {
        CGPSConfigDlg dlg(this);
        dlg.ShowModal();
        return;
    }
    if (info.vibrationDetector == CDeviceInfo::kOptionNotSet && info.fiveHzLog == CDeviceInfo::kOptionNotSet &&
        info.buzzer == CDeviceInfo::kOptionNotSet)
    {
        CGPSConfigDlg dlg(this);
        dlg.m_bConnected = true;
        dlg.m_pDeviceInfo = &info;
        dlg.ShowModal();
        return;
    }
    CConfigDeviceTXDlg dlg(this);
    dlg.m_bDeviceRead = true;
    dlg.m_pDeviceInfo = &info;
    dlg.ShowModal();
}

void CMainFrame::OnReset2700mZ()
{
    deviceImport().resetDevice(deviceDialogs());
}

void CMainFrame::OnEditSession()
{
    editSession();
}

void CMainFrame::OnViewInGoogleEarth()
{
    captureExport().viewInGoogleEarth();
}

void CMainFrame::OnConfigDevice()
{
    wxBusyCursor wait;
    deviceImport().configDevice(deviceDialogs());
}

void CMainFrame::OnWiFiDevice()
{
    deviceImport().runWiFiDevice(*this);
}

void CMainFrame::OnOptions()
{
    COptionsDlg dlg(this, this);
    dlg.ShowModal();
}

void CMainFrame::OnExportSessions()
{
    // The slot may hold a placeholder or nothing; the cast then gives null and the command does
    // nothing.
    if (auto* records = dynamic_cast<CDlgRecordList*>(m_lapMainPage.page(kPageRecordList)))
        records->OnBnClickedBtnExportSession();
}

void CMainFrame::OnDownloadAgps()
{
    deviceImport().downloadAgps(*this);
}

void CMainFrame::OnLogin()
{
    webAccount().login();
}

void CMainFrame::OnLogout()
{
    webAccount().logout();
}

void CMainFrame::OnDownloadAllSessions()
{
    webAccount().downloadAllSessions();
}

void CMainFrame::OnGoWebSite()
{
    webAccount().goWebSite();
}

void CMainFrame::OnGoSocialPage()
{
    webAccount().goSocialPage();
}

void CMainFrame::OnNews()
{
    webAccount().showNews();
}

void CMainFrame::OnCheckUpdate()
{
    updates().checkUpdate();
}

void CMainFrame::OnUpdateApplication()
{
    updates().updateApplication();
}

void CMainFrame::OnUpdateTrackMaps()
{
    updates().updateTrackMaps();
}

void CMainFrame::OnUpdateDeviceFirmware()
{
    updates().updateDeviceFirmware();
}

void CMainFrame::OnUpdateDeviceTracks()
{
    updates().updateDeviceTracks();
}

void CMainFrame::OnTermsAndPrivacy()
{
    webAccount().openTermsAndPrivacy();
}

void CMainFrame::OnScreenCapture()
{
    captureExport().startScreenCapture(false);
}

void CMainFrame::OnScreenCaptureInverse()
{
    captureExport().startScreenCapture(true);
}

void CMainFrame::OnHotKey()
{
    // Ctrl+P and Ctrl+Shift+P reach their capture commands through the accelerator table; this
    // is Ctrl+Shift+D. An accelerator of a command in no menu is not held back by its update
    // rule, so the rule is asked here too.
    if (!canOpenDevOptions())
        return;
    if (webService_V* web = services().webService)
        web->runDevOptionDialog(*this);
}

void CMainFrame::closeFrame()
{
    // Posted, so the handler that asked returns first.
    CallAfter([this] { Close(); });
}

// This and the other page requests that use callOnGui may come from a worker; the lap page itself
// is touched only on the GUI thread.
void CMainFrame::reloadRecordList()
{
    m_guiAlive.callOnGui([this] { m_lapMainPage.reloadRecordList(); });
}

void CMainFrame::reloadAllPages()
{
    m_guiAlive.callOnGui([this] { m_lapMainPage.reloadAllPages(); });
}

void CMainFrame::stopChartReplay()
{
    m_guiAlive.callOnGui([this] { m_lapMainPage.stopChartReplay(); });
}

// Unlike the requests above it does not switch threads, so it must be called on the GUI thread.
// Once the frame is being deleted its pages may already be going, so they are left alone.
void CMainFrame::refreshBeaconPage()
{
    if (IsBeingDeleted())
        return;
    if (auto* page = dynamic_cast<CDlgBeacon*>(m_lapMainPage.page(kPageBeacon)))
        page->refreshContent();
}

// Follows the same rule as refreshBeaconPage: GUI thread only, and nothing once deletion has
// begun. A placeholder in the chart slot is passed over.
void CMainFrame::reloadChartSession()
{
    if (IsBeingDeleted())
        return;
    if (auto* charts = dynamic_cast<CDlgCurveGraph*>(m_lapMainPage.page(kPageCharts)))
        charts->loadSession(false);
}

void CMainFrame::reloadTrackGates()
{
    m_guiAlive.callOnGui([this] { m_lapMainPage.reloadTrackGates(); });
}

// Page 0 is the only page the top book gets. Null is a normal answer, before the panel is created
// or if it does not implement lapPage_V, so callers test it.
lapPage_V* CMainFrame::statusPanel() const
{
    if (!m_pTopContainer || m_pTopContainer->GetPageCount() == 0)
        return nullptr;
    return dynamic_cast<lapPage_V*>(m_pTopContainer->GetPage(0));
}

void CMainFrame::showNewsIcon()
{
    m_guiAlive.callOnGui([this] {
        if (lapPage_V* status = statusPanel())
            status->showNewsIcon();
    });
}

void CMainFrame::updateUserLabel()
{
    m_guiAlive.callOnGui([this] {
        if (lapPage_V* status = statusPanel())
            status->updateUserLabel();
    });
}

// The ids are copied into the call because the caller's vector need not outlive it. The leading ::
// picks the free function; without it the name would resolve to this member.
void CMainFrame::runExportWizard(const std::vector<CString>& sessionIds)
{
    m_guiAlive.callOnGui([this, sessionIds] { ::runExportWizard(this, sessionIds); });
}

void CMainFrame::runDbConvertRestartDialog()
{
    CDlgDbConvertRestart dlg(this);
    dlg.ShowModal();
}

// GUI thread only. The picture is read from the screen, so a page that is hidden or has no area
// cannot be captured. The output is written only after every step has succeeded, and a false
// result leaves it untouched.
bool CMainFrame::capturePageNow(CapturedImage_S& out)
{
    wxWindow* page = m_lapMainPage.page(m_lapMainPage.shownPage());
    if (!page || !page->IsShownOnScreen())
        return false;
    wxBusyCursor wait;
    // Paints what is still pending at once, so that the copy does not pick up stale content.
    page->Update();
    const wxSize size = page->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return false;
    wxBitmap bitmap(size);
    // What the screen shows of the page's client area, as a copy of its window would.
    if (!copyScreenArea(wxRect(page->ClientToScreen(wxPoint(0, 0)), size), bitmap))
        return false;
    const wxImage image = bitmap.ConvertToImage();
    if (!image.IsOk())
        return false;
    out.width = image.GetWidth();
    out.height = image.GetHeight();
    const unsigned char* data = image.GetData();
    // wxImage holds three bytes a pixel, row after row without padding: 800 by 600 gives 1,440,000
    // bytes. The cast comes first so that the whole product is computed as size_t and not as int.
    out.rgb.assign(data, data + static_cast<size_t>(out.width) * out.height * 3);
    return true;
}

bool CMainFrame::capturePage(CapturedImage_S& out)
{
    if (wxIsMainThread())
        return capturePageNow(out);
    // The worker and the posted call share ownership of this image, so the GUI side always has
    // valid memory to write to, whichever of the two finishes last. The caller's image is filled
    // only after a successful copy.
    auto image = std::make_shared<CapturedImage_S>();
    const bool copied = waitForGuiAnswer(
        m_guiAlive.post(), [this, image] { return capturePageNow(*image); }, false);
    if (!copied)
        return false;
    out = std::move(*image);
    return true;
}
