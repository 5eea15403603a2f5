#pragma once
// The main frame's state and the work it does without touching a window: the store pointers,
// the fields that workers write and timers poll, the beacon sets, the batch list, the page
// choice of the lap main page, and the steps of window creation that decide what runs. The
// window (CMainFrame) derives from this core; the core reaches the window only through
// frameUi_V and lapMainPageUi_V.
//
// Threads: fields that a worker writes and another thread reads are atomic or behind a lock
// (CSharedText, the batch mutex); the others belong to the GUI thread.

#include "Beacon.h"
#include "CurrentBeaconSet.h"
#include "DeviceImportDriver.h"
#include "DeviceWatcher.h"
#include "FrameCommands.h"
#include "FrameDisableCount.h"
#include "FrameServices.h"
#include "FrameUi.h"
#include "GeoCalc.h"
#include "ImportContext.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CBatchReanalysis;
class CConditionDb;
class CDeviceInfo;
class CLocalTrackDb;
class CMainFrameCore;
class CSessListDb;
class CSessionReanalysis;
class CTrackAssignment;
class CTrackBeaconFiles;
class CTrackMapDb;
class deviceCommandUi_V;
class exchangeImportUi_V;
struct LocalTrack_S;
struct SessList_S;

// The program's version as the AppVer option stores it.
extern const wchar_t* const kAppVersionText;

// Set when the main frame goes; worker loops and web-dependent commands stop on it.
extern std::atomic<bool> g_bAppClosing;
// True until the first tick of timer 2 has asked for the news count.
extern std::atomic<bool> g_bNewsCheckPending;

// The location text the news count is asked for, from a locale name such as "de_DE.UTF-8":
// "DE", "JP", "TW", "Other", or empty when the name carries no territory.
CString newsLocationOfLocale(const char* localeName);

// A text one thread writes and another reads.
class CSharedText
{
public:
    CString get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }
    void set(const CString& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text = text;
    }

private:
    mutable std::mutex m_mutex;
    CString m_text;
};

// The bodies of the threads the frame starts while it is created. A new frame takes the
// process-wide set; tests replace a body before creating the frame.
struct FrameWorkers_S
{
    std::function<void(CMainFrameCore*)> checkNetwork; // sets m_bNetworkAvailable, m_bNetworkChecked
    std::function<void(CMainFrameCore*)> init;         // prepares the stores; joined before the panels exist
    std::function<void(CMainFrameCore*)> dbConvert;    // the legacy data conversion
    // Started later by the timers; empty until the online updates land.
    std::function<void(CMainFrameCore*)> downloadWiFiModelUpdates; // timer 2
    std::function<void(CMainFrameCore*)> downloadMapImages;        // timer 3: counts m_nTrackImageDone
};
FrameWorkers_S& frameWorkers();
// The set the program starts with.
FrameWorkers_S defaultFrameWorkers();

// One page notification (305, 306, 307, 319, 329) reduced to plain values, so it can be handed
// from the broadcasting thread to the GUI thread without the broadcaster's record.
struct PageNotice_S
{
    unsigned code = 0;
    bool hasPage = false;
    int page = 0;
    int heading = 0;
    bool fromUser = false;
    double lat = 0;
    double lon = 0;
};
// False for codes the lap main page does not handle.
bool decodePageNotice(unsigned code, const void* data, PageNotice_S& out);

// The lap main page as the notice handling drives it. Trace owners: -1 the session tree's
// small map, kPageCharts, kPageBeacon.
class lapMainPageUi_V
{
public:
    virtual ~lapMainPageUi_V() = default;
    virtual void selectPage(int index) = 0;
    // The record list keeps its grid's sort order and column layout before another page shows.
    virtual void saveRecordListLayout() = 0;
    // The page's own preparation when shown by 307 (charts, analysis, beacon page).
    virtual void preparePage(int index) = 0;
    virtual void setTraceRotation(int owner, int heading, bool repaint) = 0;
    virtual void setTraceCenter(int owner, double lat, double lon) = 0;
};

// What openFileOrAddress may open.
enum OpenTargetKind_E
{
    kOpenRefused,
    kOpenWebAddress, // http:// or https://
    kOpenLocalFile,  // an absolute path to an existing file or folder
};
OpenTargetKind_E classifyOpenTarget(const CString& target);

class CMainFrameCore
{
public:
    // Opens the stores and subscribes the frame; `ui` is only stored here (the window may not
    // exist yet).
    explicit CMainFrameCore(frameUi_V* ui);
    virtual ~CMainFrameCore();
    CMainFrameCore(const CMainFrameCore&) = delete;
    CMainFrameCore& operator=(const CMainFrameCore&) = delete;

    // Window creation, toolkit-free parts in their order: before the window is made (AppVer,
    // network probe, beacon import, init thread) ...
    void beginCreate();
    // ... while the client area is built: waits for the init thread ...
    void joinInitThread();
    // ... and once the window and its bars exist: conversion start and timers.
    void finishCreate();

    // "Kelvra - Lapmira Version 3.99.830 (<workspace>)".
    static CString frameTitle();
    // The stored AppVer is older than the version that changed the beacon files.
    static bool isOldAppVersion(const CString& appVer);

    void onTimer(int id);
    void onFrameMessage(unsigned message, intptr_t wParam, intptr_t lParam);
    // Timer ticks (FrameTimers.cpp), GUI thread.
    void onImportTimer();
    void onAutoUpdateTimer();
    void onTrackImageTimer();
    void onDbConvertTimer();
    void onBatchTimer();

    // Starts a pending batch re-analysis and timer 5.
    void startSessionBatchCalc();
    // Null keeps the list as it is.
    void setExportSessionIds(const std::vector<CString>* ids);
    // Starts a pending batch, then runs the export wizard over the export ids and empties them.
    void openExportWizard();
    // Probes the network again when there is a web client; false while closing.
    bool isNetworkAvailable();
    int queryNewsCount();
    // Tells the views that a configured device is attached (308) and shows its node (305).
    void notifyDeviceConfigured(int deviceType, int usedPercent, const CString& driveRoot);

    // Workers the frame starts (FrameWorkers.cpp). Every one is joined by stopWorkers().
    // The login-status loop, from timer 2 until the frame closes.
    void checkUserLoginStatus();
    // Waits 500 ms, captures the shown page of the lap main page into the workspace and opens
    // the file; the inverse variant complements its colours first.
    void startScreenCapture(bool inverse);
    void screenCapture(bool inverse);
    // Writes the current session as KML for the desktop viewer, reporting into
    // m_nKmlProgress (reset to 0 before the worker starts).
    void startViewInGoogleEarth();
    // Waits for the Google Earth worker and returns the KML path it wrote (empty when none).
    CString finishViewInGoogleEarth();
    // Sets g_bAppClosing, wakes the login loop's sleep and joins every worker. Called by the
    // window before it goes, and by the core's destructor.
    void stopWorkers();

    // The attached device, all three fields read under one lock.
    struct DeviceFields_S
    {
        int type = -1;
        CString model;
        CString drive;
    };
    DeviceFields_S deviceFields() const;
    // What 308 sets; callable from the device watcher's thread.
    void applyDeviceState(const struct DeviceStateInfo_S& info);

    const FrameServices_S& services() const { return m_services; }
    // The data folder of the track gate files, the catalogue and the track images.
    const CString& dataFolder() const { return m_strDataFolder; }

    // The lap main page's reaction to a page notice; GUI thread.
    void applyPageNotice(const PageNotice_S& notice, lapMainPageUi_V& page);

    frameUi_V* ui() const { return m_pUi; }

    // Frame operations of later work, named as the callers know them.
    void importMyBeaconTracks();
    void OnRefreshSessionGrid();
    void OnRefreshViews();
    void OnQuitRequest();
    void OnDownloadJobDone(intptr_t job);
    // Session work of the re-analysis and track assignment, reached from notifications 301 and
    // 332 (sessions/ does the work).
    virtual void repairHeadings(int sessId);
    virtual void assignTrackToSession(SessList_S* session, LocalTrack_S* track, bool refresh);
    virtual void reCalculateSession(int sessId, bool batch);
    // The re-analysis, then 323, the views and the session list.
    virtual void reCalculateAndRefresh(int sessId);
    // Every other session of the session's track (by mapId, or a user track's sessions by
    // name), then the session itself with the refresh.
    virtual void reCalculateSessionsOfTrack(const SessList_S* session);

    // Device import (FrameImport.cpp). "Read data from device...": lets the user choose what to
    // read and starts the import; refused (and logged) while an import runs. GUI thread.
    void readDeviceData(deviceCommandUi_V& dialogs);
    // Its enable rule: a device of type 0 to 6 is attached.
    bool canReadDeviceData() const;
    // The WiFi download's entry: a VX-5200RR's logs fetched into the read-log folder.
    void startReadLog(int deviceType, int raceType, const std::vector<CString>* files,
                      const std::vector<CString>* drivers, const std::vector<CString>* descs);
    // Disables the frame and starts the import thread over the import fields and timer 1;
    // false (nothing started) while an import runs.
    bool startImport();
    // An import runs from its start until timer 1 has seen its end.
    bool isImportRunning() const;
    // The import thread's body: both phases, then phase 0.
    void importDeviceLogs(const DeviceImportJob_S& job);
    // Device commands (FrameImport.cpp), GUI thread: "Clear data from device..." and "Reset
    // Device...".
    void clearDeviceData(deviceCommandUi_V& dialogs);
    void resetDevice(deviceCommandUi_V& dialogs);
    // Device, account and view commands (FrameToolCommands.cpp), GUI thread. Their enable
    // rules: a current session; a WLAN interface; the web client's login state 0 (also without a
    // web client) or 1.
    bool hasCurrentSession() const;
    bool hasWlanInterface() const;
    bool canLogin() const;
    bool isLoggedIn() const;
    // "Edit Session...": the cutting window over the current session.
    void editSession();
    // "View in Google Earth...": starts the KML worker and timer 6, whose ticks follow its
    // progress on the shared progress bar and open the file; refused while one is followed.
    void viewInGoogleEarth();
    void onGoogleEarthTimer();
    // "Config device...": refreshes the attached device's assisted-GPS data and announces it
    // (308, 305) so that the device panel opens filled; string 135 when there is none.
    void configDevice(deviceCommandUi_V& dialogs);
    void downloadAgps();
    void runWiFiDevice();
    void login();
    void logout();
    void downloadAllSessions();
    void goWebSite();
    void goSocialPage();
    void showNews();
    void openTermsAndPrivacy();
    // An import, a batch re-analysis or the legacy conversion runs (the workspace must not
    // change under them).
    bool isDataWorkRunning();

    // Deletes a lap timer's run: the .BIN and its .DAT and .POI companions (by the file name's
    // extension only); missing files are skipped.
    static void deleteDeviceRun(const CString& binPath);
    // What the device watcher found, on the GUI thread in the order found: 308 (and 314), then
    // the question whether to read the device's logs (only once the pages exist and no import
    // runs) and the read command.
    void onDeviceEvent(const DeviceEvent_S& event, deviceCommandUi_V& dialogs);
    // Exchange files (FrameExchange.cpp), GUI thread: a dropped or chosen ".lqzx" or ".lqz"
    // imported; on success every view is told (notifySessionSelected). Any other path does
    // nothing.
    bool importExchangeFile(const CString& path, exchangeImportUi_V& ui);
    // 310 with the current session's race type, then 301 with it; a session without a track
    // clears the current gates first.
    void notifySessionSelected();

    // The pages exist: the watcher's question may be asked.
    std::atomic<bool> m_bPagesReady{false};
    // The user's name for the attached drive device, the chooser's default racer.
    CSharedText m_strDeviceName;

    // The session import and analysis objects, one each.
    CCurrentBeaconSet& currentBeacons() { return m_currentBeacons; }
    CFrameDisableCount& frameDisable() { return m_frameDisable; }
    CTrackAssignment& trackAssignment() { return *m_pAssignment; }
    CSessionReanalysis& sessionReanalysis() { return *m_pReanalysis; }
    CBatchReanalysis& batchReanalysis() { return *m_pBatch; }
    CTrackBeaconFiles& beaconFiles() { return *m_pBeaconFiles; }

    // Stores.
    CTrackMapDb* m_pTrackMapDb = nullptr;
    CLocalTrackDb* m_pLocalTrackDb = nullptr;
    CSessListDb* m_pSessListDb = nullptr;
    CConditionDb* m_pConditionDb = nullptr;
    CGeoCalc m_geoCalc;

    // Import. The read fields, the phase, the progress index and the receiver's driver and note
    // are the import context's, under the program's names.
    ImportContext m_importContext;
    std::atomic<int>& m_nLastRaceType = m_importContext.lastRaceType;
    std::atomic<int> m_nLastSessionId{0};
    CString& m_strReadDriver = m_importContext.readDriver;
    CString& m_strReadDesc = m_importContext.readDesc;
    std::atomic<int>& m_nImportPhase = m_importContext.importPhase; // 0 idle, 1 reading logs, 2 analysing
    std::atomic<int>& m_nReadDeviceType = m_importContext.readDeviceType;
    std::vector<CString>& m_arrReadLogFiles = m_importContext.readLogFiles;
    std::vector<CString>& m_arrReadDrivers = m_importContext.readDrivers;
    std::vector<CString>& m_arrReadDescs = m_importContext.readDescs;
    std::atomic<int> m_nProgressTotal{0};
    std::atomic<int>& m_nProgressIndex = m_importContext.progressIndex;

    // Background jobs and views.
    std::atomic<int> m_nJobProgress{0}; // percent; -1 when the job did not start
    // The Google Earth worker's own progress (the batch writes m_nJobProgress) and its file.
    std::atomic<int> m_nKmlProgress{0};
    CSharedText m_strKmlPath;
    std::vector<CString> m_exportSessionIds;

    // Legacy conversion and restart.
    bool m_bOldAppVersion = false;
    std::atomic<int> m_nDbConvertState{0}; // 0 to 5
    std::atomic<int> m_nConvertStep{0};
    std::atomic<bool> m_bRestart{false};

    // Track catalogue and images.
    std::atomic<bool> m_bManualTrackUpdate{false};
    std::atomic<bool> m_bDownloadTrackImages{false};
    std::atomic<int> m_nTrackImageState{0};
    std::atomic<int> m_nTrackImageTotal{0};
    std::atomic<int> m_nTrackImageDone{0};
    // Filled before the download worker starts and read only by it.
    std::vector<CString> m_trackImageUrls;
    std::vector<CString> m_trackImageNames;

    // Network.
    std::atomic<bool> m_bNetworkChecked{false};
    std::atomic<bool> m_bNetworkAvailable{false};

    // Batch re-analysis: the id list and its count only under m_batchMutex.
    std::atomic<bool> m_bBatchCalcPending{false};
    CSharedText m_strBatchProgress;
    std::mutex m_batchMutex;
    std::vector<int> m_batchSessIds;
    int m_nBatchSessCount = 0;

    // Beacon sets: the current track's (GUI thread) and a batch's copy (its workers; empty
    // while no batch runs).
    std::vector<CString> m_arrTrackBeaconLines;
    std::vector<Beacon_S> m_beacons;
    std::vector<Beacon_S> m_batchBeacons;

    // Attached device (notification 308 comes from the device watcher's thread); 308 writes the
    // three together under m_deviceMutex.
    std::atomic<int> m_nDeviceType{-1};
    CSharedText m_strDeviceModel;
    CSharedText m_strDeviceDrive;

    int m_nGridFontLevel = 0;
    int m_nNotifyId = 0;

    // Right-hand page of the lap main page last shown by 305 or 307.
    std::atomic<int> m_nCurPage{0};

protected:
    frameUi_V* m_pUi;

    static int onAppNotify(int senderId, unsigned code, void* data, void* user);
    void onNotify(int senderId, unsigned code, void* data);

private:
    void startWorker(std::thread& slot, const std::function<void(CMainFrameCore*)>& body);
    // A worker joined by stopWorkers().
    void startJob(std::function<void()> body);
    // Sleeps up to `ms`; false when the frame closes meanwhile.
    bool sleepUnlessClosing(int ms);
    void logOutStoredUser(webService_V& web);
    // Asks 698 and runs the read command on Yes, unless an import runs.
    void offerDeviceRead(deviceCommandUi_V& dialogs);
    // Opens an http(s) address in the browser; anything else is refused and logged.
    void openWebAddress(const CString& address, const wchar_t* command);

    FrameWorkers_S m_workers;
    FrameServices_S m_services;
    CString m_strDataFolder;
    std::thread m_initThread;
    std::thread m_networkThread;
    std::thread m_convertThread;
    std::thread m_kmlThread;
    std::mutex m_jobMutex;
    std::vector<std::thread> m_jobThreads;
    std::mutex m_closeMutex;
    std::condition_variable m_closeCv;
    std::atomic<bool> m_bStopping{false};
    mutable std::mutex m_deviceMutex;

    CCurrentBeaconSet m_currentBeacons;
    CFrameDisableCount m_frameDisable;
    std::unique_ptr<frameWindow_V> m_pWindowHold;
    std::unique_ptr<CTrackBeaconFiles> m_pBeaconFiles;
    std::unique_ptr<CTrackAssignment> m_pAssignment;
    std::unique_ptr<CSessionReanalysis> m_pReanalysis;
    std::unique_ptr<CBatchReanalysis> m_pBatch;
    std::unique_ptr<batchController_V> m_pBatchController;
    // The device set-ups the import runs unless the services bring their own (tests).
    std::unique_ptr<sessionSetup_V> m_pSessionSetup;
    std::unique_ptr<CDeviceImportDriver> m_pImportDriver;
    std::thread m_importThread;
    // Timer 1 runs for the import (cleared by its end tick); the import holds the frame.
    std::atomic<bool> m_bImportTimerAlive{false};
    std::atomic<bool> m_bImportHolds{false};
    std::atomic<bool> m_bImportTimerFailed{false};
    // Timer 6 follows the Google Earth worker (GUI thread).
    bool m_bKmlPolling = false;
};
