#pragma once
// The main window: the frame core (it derives from CMainFrameCore, so every thread and command
// reaches the frame's controllers through its accessors) plus the wx window, its menu bar,
// hidden tool bar, layout, timers and the command table's bindings. It also implements
// frameUi_V for its core.
//
// Life: `new CMainFrame` opens the stores and subscribes (no window yet); the application hands
// over its start-up decisions (dbConversion().setStartState); loadFrame() creates the
// window. A false loadFrame ends start-up: the frame has then already scheduled its own
// deletion, so the caller only drops its pointer.

#include "DeviceCommandUi.h"
#include "GuiServices.h"
#include "LapMainPage.h"
#include "MainFrameCore.h"
#include "TrackCommandUi.h"

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <functional>
#include <map>
#include <memory>

class wxChoice;
class wxPanel;
class wxSimplebook;
class wxSplitterWindow;
class wxStaticText;
class wxTimer;
class wxToolBar;

// A frame message (FrameMessage_E) as one event: the number in GetInt(), the two parameters in
// the payload (FrameMessageParams_S).
struct FrameMessageParams_S
{
    intptr_t wParam = 0;
    intptr_t lParam = 0;
};
wxDECLARE_EVENT(EVT_FRAME_MESSAGE, wxThreadEvent);

class CMainFrame : public wxFrame, private frameUi_V, public CMainFrameCore
{
public:
    // `program`: what installProgramServices() filled; the frame core takes its sets from it,
    // and it must outlive the frame.
    explicit CMainFrame(const ProgramServices_S& program);
    ~CMainFrame() override;

    bool loadFrame();

    void resetToolbarToDefault();
    void setupMenuBar();
    void updateActiveUserLabel();
    // The user combo's choice becomes the active sport user.
    void OnUserSelChange();

    CLapMainPage& lapMainPage() { return m_lapMainPage; }
    wxSplitterWindow* frameSplitter() const { return m_pSplitter; }
    wxWindow* topRow() const;
    wxWindow* view() const { return m_pView; }
    wxToolBar* toolBar() const { return m_pToolBar; }
    wxStaticText* userLabel() const { return m_pUserLabel; }
    wxChoice* userCombo() const { return m_pUserCombo; }
    bool isTimerRunning(int id) const;

    // Commands of this frame's own.
    void OnCmd1351() {}
    void OnCmd1352() {}
    void OnCmd32775() {}
    void OnAppExit();
    // Ctrl+P, Ctrl+Shift+P and the menu: the capture worker; Ctrl+Shift+D: the developer options.
    void OnScreenCapture();
    void OnScreenCaptureInverse();
    void OnHotKey();
    // Device commands: read (enabled while a device is attached), clear, reset.
    void OnReadDeviceData();
    void OnClearDeviceData();
    void OnReset2700mZ();
    // "Config device..." (32777): reads the serial logger, then the settings dialog (not read,
    // or none of the extra options) or the device configuration window.
    void OnConfigGps();
    // Exchange files (MainFrameExchange.cpp): "Import sessions..." and a drop on the window,
    // whose first file only counts.
    void OnImportSessions();
    void OnDropFiles(wxDropFilesEvent& event);

    // Device, account and view commands (the work is the core's).
    void OnEditSession();
    void OnViewInGoogleEarth();
    void OnConfigDevice();
    void OnWiFiDevice();
    void OnOptions();
    void OnExportSessions();
    void OnDownloadAgps();
    void OnLogin();
    void OnLogout();
    void OnDownloadAllSessions();
    void OnGoWebSite();
    void OnGoSocialPage();
    void OnNews();
    void OnTermsAndPrivacy();
    // Online updates (the work is the core's): Check update, Update Lapmira, Update Track Maps.
    void OnCheckUpdate();
    void OnUpdateApplication();
    void OnUpdateTrackMaps();
    bool canUpdateApplication() const { return updates().canUpdateApplication(); }
    bool canUpdateTrackMaps() const { return updates().canUpdateTrackMaps(); }
    // Update device firmware (32994) and Update device tracks (32993).
    void OnUpdateDeviceFirmware();
    void OnUpdateDeviceTracks();
    bool canUpdateDeviceFirmware() const { return updates().canUpdateDeviceFirmware(); }
    bool canUpdateDeviceTracks() const { return updates().canUpdateDeviceTracks(); }
    // "Export tracks..." (MainFrameTrackExport.cpp): every sport track's line to one GPS file.
    void OnExportTracks();
    bool canExportTracks() const;
    // "Track map..." (a modeless map of one chosen sport track) and "Export tracks as HTML
    // page..." (MainFrameMapPage.cpp).
    void OnTrackMap();
    void OnExportTracksHtml();
    // The photo and package commands (MainFramePhotos.cpp).
    void OnAddPhotosFromFolder();
    void OnExportKmz();
    void OnViewProjectInGoogleEarth();
    // The package and the viewer need a photo or a recorded track to show.
    bool hasPhotoOrTrack() const;

    // The enable rules of the device and account commands, as the controllers decide them.
    bool canReadDeviceData() const { return deviceImport().canReadDeviceData(); }
    bool hasWlanInterface() const { return deviceImport().hasWlanInterface(); }
    bool canLogin() const { return webAccount().canLogin(); }
    bool isLoggedIn() const { return webAccount().isLoggedIn(); }
    bool canDownloadAllSessions() const { return webAccount().canDownloadAllSessions(); }
    bool canShowNews() const { return webAccount().canShowNews(); }
    bool canOpenDevOptions() const { return webAccount().canOpenDevOptions(); }

    // The windows the device commands bring up (tests may put a scripted set in their place).
    deviceCommandUi_V& deviceDialogs() { return *m_pDeviceDialogs; }
    void setDeviceDialogs(std::unique_ptr<deviceCommandUi_V> dialogs);

    // Track and beacon commands (MainFrameTrackCommands.cpp) and their enable rules.
    void OnBeaconImport();
    void OnBeaconExport();
    void OnBeaconExportToDevice();
    void OnPmjUserTracks();
    void OnDeleteAllBeacons();
    void OnSetRefCoordinate();
    void OnManageUserTracks();
    void OnSetInnerOuterLanes();
    void OnDeleteInnerOuterLanes();
    void OnRecoverOfficialBeacon();
    bool canEditTrackBeacons() const;
    bool canExportTrackToDevice() const;
    bool canOpenPmjUserTracks() const;
    bool canSetRefCoordinate() const;
    bool canEditLanes() const;
    bool canRecoverOfficialBeacon() const;
    // The file choices of the track commands (tests may put scripted ones in their place).
    trackCommandUi_V& trackDialogs() { return *m_pTrackDialogs; }
    void setTrackDialogs(std::unique_ptr<trackCommandUi_V> dialogs);
    CDeviceWatcher& deviceWatcher() { return *m_pWatcher; }

    // frameDialogHost_V: the frame as it hands itself to the dialogs it runs.
    wxWindow* dialogParent() override { return this; }
    void refreshBeaconPage() override;
    void reloadChartSession() override;

private:
    // frameUi_V
    void enableFrame(bool enable) override;
    void setBusy(bool busy) override;
    int messageBox(const CString& text, const CString& caption, unsigned style) override;
    void postFrameMessage(unsigned message, intptr_t wParam, intptr_t lParam) override;
    void refreshViews() override;
    bool openFileOrAddress(const CString& target) override;
    bool setTimer(int id, int milliseconds) override;
    void killTimer(int id) override;
    void closeFrame() override;
    void reloadRecordList() override;
    void reloadAllPages() override;
    void stopChartReplay() override;
    void reloadTrackGates() override;
    void showNewsIcon() override;
    void updateUserLabel() override;
    void runExportWizard(const std::vector<CString>& sessionIds) override;
    void runDbConvertRestartDialog() override;
    bool capturePage(CapturedImage_S& out) override;
    bool capturePageNow(CapturedImage_S& out);
    bool startTimerNow(int id, int milliseconds);
    lapPage_V* statusPanel() const;

    bool onCreateClient();
    bool createBars();
    void createToolbarCombos();
    void bindCommands();
    void applyAccelerators();
    void failCreation();

    void onFrameMessageEvent(wxThreadEvent& event);
    void onTimerEvent(wxTimerEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onMenuItem(wxCommandEvent& event);
    void onCommandEvent(wxCommandEvent& event);
    void onUpdateCommand(wxUpdateUIEvent& event);

    CLapMainPage m_lapMainPage;
    wxSplitterWindow* m_pSplitter = nullptr;
    wxSimplebook* m_pTopContainer = nullptr;
    wxPanel* m_pView = nullptr;
    wxToolBar* m_pToolBar = nullptr;
    wxStaticText* m_pUserLabel = nullptr;
    wxChoice* m_pUserCombo = nullptr;
    std::map<int, std::unique_ptr<wxTimer>> m_timers;
    std::unique_ptr<deviceCommandUi_V> m_pDeviceDialogs;
    std::unique_ptr<trackCommandUi_V> m_pTrackDialogs;
    std::unique_ptr<deviceWatcherSink_V> m_pWatcherSink;
    std::unique_ptr<CDeviceWatcher> m_pWatcher;
    // Web jobs running with the wait cursor shown.
    int m_nBusyJobs = 0;
    // The control of this window that last held the keyboard: the toolkit takes the keyboard
    // from a disabled window (an import, a batch) and does not give it back on its own.
    wxWeakRef<wxWindow> m_lastKeyboard;
    // The frame's work for the GUI thread (guiServices().callOnGui): what is still queued when
    // the window goes is dropped with it.
    CGuiAlive m_guiAlive;
};
