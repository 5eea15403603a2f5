#pragma once
// The main frame without its window: what all of the frame shares (the stores, the
// current beacons, the frame-disable count, the services, the window's interface), the steps
// of window creation, the session work of the notifications, and the frame's controllers, one
// per concern (FrameController.h), each with its own state. The window (CMainFrame) derives
// from this core; the core reaches the window only through frameUi_V and lapMainPageUi_V.
//
// Threads: state that a worker writes and another thread reads is atomic or behind a lock in
// the controller that owns it; the shared jobs and their stop are the core's.

#include "AppClosing.h"
#include "CaptureExportController.h"
#include "CurrentBeaconSet.h"
#include "DbConversionController.h"
#include "DeviceImportController.h"
#include "FrameCommands.h"
#include "FrameDialogHost.h"
#include "FrameDisableCount.h"
#include "FrameHost.h"
#include "FrameServices.h"
#include "FrameUi.h"
#include "GeoCalc.h"
#include "ReanalysisRecord.h"
#include "SessionReanalysis.h"
#include "SharedText.h"
#include "TimerNoticeController.h"
#include "UpdateController.h"
#include "WebAccountController.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CBatchReanalysis;
class beaconViews_V;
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

class CMainFrameCore : public frameHost_V,
                       public frameWorkerParts_V,
                       public trackGatesLoader_V,
                       public frameDialogHost_V,
                       public frameSessionWork_V,
                       public sessionReanalysis_V,
                       private deviceStateSink_V
{
public:
    // Opens the stores, makes the controllers and subscribes the frame; `ui` is only stored
    // here (the window may not exist yet). The frame keeps a copy of `services.frame` and reads
    // the track commands' set from `services` at each use, so `services` outlives the core.
    // Without a window (`ui` null) the core answers through its own CNoWindowUi.
    explicit CMainFrameCore(frameUi_V* ui, const ProgramServices_S& services);
    ~CMainFrameCore() override;
    CMainFrameCore(const CMainFrameCore&) = delete;
    CMainFrameCore& operator=(const CMainFrameCore&) = delete;

    // Window creation, toolkit-free parts in their order: before the window is made (AppVer,
    // network probe, beacon import, init thread) ...
    // Before anything reads the workspace: its session list and its rights said to the user;
    // false when the program is to quit instead.
    bool checkWorkspace();
    void beginCreate();
    // ... while the client area is built: waits for the init thread ...
    void joinInitThread();
    // ... and once the window and its bars exist: conversion start and timers.
    void finishCreate();

    // "Kelvra - Lapmira Version 3.99.830 (<workspace>)".
    static CString frameTitle();

    // A frame timer's tick goes to the controller that owns the timer.
    void onTimer(int id);
    void onFrameMessage(unsigned message, intptr_t wParam, intptr_t lParam);

    // The controllers.
    CDeviceImportController& deviceImport() { return *m_pDeviceImport; }
    const CDeviceImportController& deviceImport() const { return *m_pDeviceImport; }
    CWebAccountController& webAccount() override { return *m_pWebAccount; }
    const CWebAccountController& webAccount() const { return *m_pWebAccount; }
    CCaptureExportController& captureExport() { return *m_pCaptureExport; }
    CDbConversionController& dbConversion() override { return *m_pDbConversion; }
    const CDbConversionController& dbConversion() const { return *m_pDbConversion; }
    CTimerNoticeController& timerNotices() override { return *m_pTimerNotices; }
    const CTimerNoticeController& timerNotices() const { return *m_pTimerNotices; }
    CUpdateController& updates() override { return *m_pUpdates; }
    const CUpdateController& updates() const { return *m_pUpdates; }

    // Stores.
    CTrackMapDb* trackMapDb() const override { return m_pTrackMapDb; }
    CLocalTrackDb* localTrackDb() const { return m_pLocalTrackDb; }
    CSessListDb* sessListDb() const override { return m_pSessListDb; }
    CString startupRecoveryText() const override { return m_strRecoveryText; }
    const CConditionDb* conditionDb() const { return m_pConditionDb; }

    const FrameServices_S& services() const override { return m_services; }
    // The track editor's dialogs and the lane chooser, as installed at start-up.
    const TrackCommandServices_S& trackServices() const { return m_program.trackCommands; }
    // The set the frame was made with (its browser set goes down to the session panels).
    const ProgramServices_S& program() const { return m_program; }
    const FrameWorkers_S& workers() const override { return m_workers; }
    // The data folder of the track gate files, the catalogue and the track images.
    const CString& dataFolder() const override { return m_strDataFolder; }
    frameUi_V* ui() const override { return m_pUi; }
    // The sender id of the frame's broadcasts (its own do not reach it).
    int notifyId() const override { return m_pTimerNotices->notifyId(); }
    // The record grids' font level, kept for the session of the program.
    int gridFontLevel() const { return m_nGridFontLevel; }
    void setGridFontLevel(int level) { m_nGridFontLevel = level; }

    // The session import and analysis objects, one each. The current set is the analysis's
    // working value: a batch re-analysis replaces it with other sessions' gates.
    const CCurrentBeaconSet& currentBeacons() const { return m_currentBeacons; }
    // The gate list of the current session's track, the one list that the beacon page, the
    // chart's trace and the gate tool rules read (GUI thread). Filled where the track is
    // assigned for a selection and after every gate change and re-analysis.
    const std::vector<CString>& trackBeaconLines() const override { return m_arrTrackBeaconLines; }
    // The same list for the two views that edit it in place: the beacon page and the chart's
    // trace.
    std::vector<CString>& trackBeaconLinesToEdit() { return m_arrTrackBeaconLines; }
    // The current session's track assigned again and its gates taken as the list (cleared
    // without a current session); the views are told.
    void loadTrackGates() override;
    // An edited gate list saved whole into the gate file of the session's track, under the
    // current set's operation lock (reorder: driving order first, written back into `lines`),
    // with the track's sessions recorded for their re-analysis first: each record goes as the
    // session is analysed again (the saving view asks for it, the batch does the others), and the
    // next start analyses what is left. False when nothing was written (errno the cause); a
    // change cut short is said here, and the next start finishes it.
    bool saveTrackGates(const SessList_S* session, bool reorder, std::vector<CString>* lines);
    // The same change for a caller that holds the re-analysis record itself
    // (reCalculateSessionsOfTrack); a failure is said here.
    CReanalysisRecord::Change_E changeTrackGates(const SessList_S* session, bool reorder,
                                                 std::vector<CString>* lines);
    // A track's gate file replaced by `gates` (removed without) with its row's type, centre and
    // box from `track`, as one change (CLocalTrackDb::replaceTrackGates); a failure is said here.
    CReanalysisRecord::Change_E
    replaceTrackGates(const LocalTrack_S& track, const std::optional<std::string>& gates,
                      const std::vector<std::pair<std::string, std::string>>& sideFiles = {});
    // The same giving a catalogue track back its official gates and geometry from session
    // `sessId`, whose trace shift is cleared with them (CLocalTrackDb::recoverOfficialGates).
    CReanalysisRecord::Change_E recoverOfficialGates(const LocalTrack_S& track,
                                                     const std::optional<std::string>& gates, int sessId);
    const CFrameDisableCount& frameDisable() const { return m_frameDisable; }
    // The views the track assignment tells of new gates; null while there are none.
    void setTrackViews(beaconViews_V* views);
    CSessionReanalysis& sessionReanalysis() override { return *m_pReanalysis; }
    sessionReanalysis_V& reCalculation() override { return *this; }
    const CBatchReanalysis& batchReanalysis() const { return *m_pBatch; }
    const CTrackBeaconFiles& beaconFiles() const { return *m_pBeaconFiles; }

    // Workers. Starts `body` on `slot` when there is one.
    void startWorker(std::thread& slot, const FrameWorkerBody& body) override;
    // A worker joined by stopWorkers().
    void startJob(std::function<void()> body) override;
    void startWorkerJob(const FrameWorkerBody& body) override;
    // Sleeps up to `ms`; false when the frame closes meanwhile.
    bool sleepUnlessClosing(int ms) override;
    // stopWorkers() has begun: no worker may start.
    bool isStopping() const override { return m_bStopping; }
    // Sets g_bAppClosing, wakes every sleep, joins the jobs and the controllers' workers. Called
    // by the window before it goes, and by the core's destructor.
    void stopWorkers();

    // The last run's unfinished changes finished or undone (CStartupRecovery), the user told
    // where something was lost.
    void recoverAtStart();
    // Frame operations of later work, named as the callers know them.
    void importMyBeaconTracks();
    void OnRefreshSessionGrid();
    void OnRefreshViews();
    void OnQuitRequest();
    // Session work of the re-analysis and track assignment, reached from notifications 301 and
    // 332 (sessions/ does the work).
    void repairHeadings(int sessId) override;
    void assignTrackToSession(SessList_S* session, LocalTrack_S* track, bool refresh) override;
    void reCalculateSession(int sessId, bool batch) override;
    bool reanalyse(int sessId) override;
    // The batch's analysis of one session, its outcome as the session's analysis gives it.
    int reanalyseInBatch(int sessId) override;
    bool wasRefused(int sessId) override;
    void beginGathering() override;
    CString endGathering() override;
    // The re-analysis, then 323, the views and the session list.
    void reCalculateAndRefresh(int sessId) override;
    // Every other session of the session's track (by mapId, or a user track's sessions by
    // name), then the session itself with the refresh, under one record (CReanalysisRecord):
    // `change` (the gate file's) runs after the record is written, and a record that cannot be
    // written changes and analyses nothing (the user is told).
    virtual void reCalculateSessionsOfTrack(const SessList_S* session,
                                            const std::function<CReanalysisRecord::Change_E()>& change = {});
    // The same record and change, but only the session itself is analysed now (with the
    // refresh); the track's other sessions go to the batch, on its workers, each out of the
    // record once analysed.
    void reCalculateTrackInBackground(const SessList_S* session,
                                      const std::function<CReanalysisRecord::Change_E()>& change);

    // Session commands (FrameToolCommands.cpp), GUI thread. Their enable rule: a current
    // session.
    bool hasCurrentSession() const;
    // "Edit Session...": the cutting window over the current session.
    void editSession();
    // An import, a batch re-analysis or the legacy conversion runs (the workspace must not
    // change under them).
    bool isDataWorkRunning();
    // Exchange files (FrameExchange.cpp), GUI thread: a dropped or chosen ".lqzx" or ".lqz"
    // imported; on success every view is told (notifySessionSelected). Any other path does
    // nothing.
    bool importExchangeFile(const CString& path, exchangeImportUi_V& ui);
    // A file the user chose with "Import sessions...": one that is neither kind is refused with
    // a message naming it (a drop of another file is only ignored).
    bool importChosenExchangeFile(const CString& path, exchangeImportUi_V& ui);
    // 310 with the current session's race type, then 301 with it; a session without a track
    // clears the current gates first.
    void notifySessionSelected() override;
    // The dialogs' view of the device import (frameDialogHost_V).
    DeviceFields_S attachedDevice() const override;
    void startReadLog(int deviceType, int raceType, const std::vector<CString>* files,
                      const std::vector<CString>* drivers, const std::vector<CString>* descs) override;

private:
    // Tests put the current gate set into the state an assignment would have left.
    friend class CFrameControllerProbe;

    // The timer and notice controller's batch start: the batch controller is handed the frame.
    void startBatchController() override;
    // 308 as the timer and notice controller hears it, for the device import made after it.
    void applyDeviceState(const DeviceStateInfo_S& info) override { m_pDeviceImport->applyDeviceState(info); }
    void takeTrackGates(const std::vector<CString>& lines);
    // The session's own id last.
    std::vector<int> sessionsOfTrack(const SessList_S& session);
    // Timer ticks and stops reach the controllers in this order.
    void addController(CFrameController* controller) { m_controllers.push_back(controller); }

    CNoWindowUi m_noWindow;
    frameUi_V* m_pUi;
    FrameWorkers_S m_workers;
    FrameServices_S m_services;
    const ProgramServices_S& m_program;
    CString m_strDataFolder;
    CString m_strRecoveryText;
    CTrackMapDb* m_pTrackMapDb = nullptr;
    CLocalTrackDb* m_pLocalTrackDb = nullptr;
    CSessListDb* m_pSessListDb = nullptr;
    CConditionDb* m_pConditionDb = nullptr;
    CGeoCalc m_geoCalc;
    int m_nGridFontLevel = 0;
    std::vector<CString> m_arrTrackBeaconLines;
    // A gate change of this run was cut short: the re-analyses recorded with it wait for the
    // next start, which finishes the change first.
    std::atomic<bool> m_bGateChangeUnfinished{false};

    std::thread m_initThread;
    std::mutex m_jobMutex;
    std::vector<std::thread> m_jobThreads;
    std::mutex m_closeMutex;
    std::condition_variable m_closeCv;
    std::atomic<bool> m_bStopping{false};

    CCurrentBeaconSet m_currentBeacons;
    CFrameDisableCount m_frameDisable;
    std::unique_ptr<frameWindow_V> m_pWindowHold;
    std::unique_ptr<CTrackBeaconFiles> m_pBeaconFiles;
    std::unique_ptr<CTrackAssignment> m_pAssignment;
    std::unique_ptr<CSessionReanalysis> m_pReanalysis;
    std::unique_ptr<CBatchReanalysis> m_pBatch;
    std::unique_ptr<batchController_V> m_pBatchController;

    std::unique_ptr<CTimerNoticeController> m_pTimerNotices;
    std::unique_ptr<CDeviceImportController> m_pDeviceImport;
    std::unique_ptr<CWebAccountController> m_pWebAccount;
    std::unique_ptr<CCaptureExportController> m_pCaptureExport;
    std::unique_ptr<CDbConversionController> m_pDbConversion;
    std::unique_ptr<CUpdateController> m_pUpdates;
    std::vector<CFrameController*> m_controllers;
};
