/*
 * Turns device events and user commands into log imports and tells the rest of the program about
 * the device through broadcasts. A command takes one snapshot of the device fields, asks its
 * questions, fills m_importContext and calls startImport, which holds the frame disabled, starts
 * the import thread and sets a timer. The thread and the GUI then meet in importPhase: non-zero
 * while work runs, 0 once it has ended, when the next timer tick selects the new session and gives
 * the frame back. Receivers on the serial link are read, erased and reset through runSerialWork,
 * where a result of 0 means success.
 */
#include "DeviceImportController.h"

#include "DebugLog.h"
#include "DeviceCommandUi.h"
#include "DeviceFileLookup.h"
#include "DeviceInfo.h"
#include "DeviceSessionSetup.h"
#include "GuiServices.h"
#include "FrameToolCommands.h"
#include "GPSCmdObj.h"
#include "LangString.h"
#include "LoggerLink.h"
#include "CurrentBeaconSet.h"
#include "FrameCommands.h"
#include "FrameDisableCount.h"
#include "FrameServices.h"
#include "FrameUi.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "RemovableDrives.h"
#include "SerialReadProgress.h"
#include "SessListDb.h"
#include "ShellHelpers.h"
#include "SportProjMgr.h"
#include "WiFiReadLog.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <system_error>

namespace
{
// The tick that finds phase 0 also finishes the import, so this period adds to the time the frame
// stays disabled after the thread is done.
const int kImportTimerMs = 10;

// index of total in whole percent; a total of 0 shows 0.
int importPercent(int index, int total)
{
    // Equality is tested first, so an empty job (0 of 0) gives 0 and a finished one (8 of 8) gives
    // 100.
    if (index == total)
        return total == 0 ? 0 : 100;
    // Multiplying before dividing keeps the fraction: 3 of 8 gives 300 / 8 = 37, where 3 / 8 first
    // would give 0. The total is tested again because a non-zero index with a total of 0 also gets
    // here and must not divide.
    return total == 0 ? 0 : index * 100 / total;
}

// Returns the text by value so that it can stand directly in a messageBox call.
CString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

CString withSlash(const CString& folder)
{
    // The empty test must come first, since the index would be -1 otherwise. An empty folder stays
    // empty instead of becoming the root "/"; "E:" becomes "E:/" and "E:/" is returned as it is.
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] == L'/')
        return folder;
    return folder + L"/";
}

void removeIfThere(const CString& path)
{
    // The error_code overload of remove reports through ec instead of throwing. The code is not
    // looked at, so a file that is missing or cannot be deleted does not stop the caller's loop
    // over the remaining files.
    std::error_code ec;
    std::filesystem::remove(plat::wideToUtf8(path.str()), ec);
}
} // namespace

// Wires the import driver to this object's fields and callbacks. The callbacks capture this, which
// works because the driver is a member and goes away with the controller.
CDeviceImportController::CDeviceImportController(frameHost_V& frame, sessionBatchStarter_V& batch,
                                                 trackGatesLoader_V& gates, CSessionReanalysis& reanalysis,
                                                 CTrackBeaconFiles& beaconFiles,
                                                 CCurrentBeaconSet& currentBeacons,
                                                 CFrameDisableCount& frameDisable)
    : m_frame(frame), m_batch(batch), m_gates(gates), m_currentBeacons(currentBeacons),
      m_frameDisable(frameDisable)
{
    const FrameServices_S& services = frame.services();
    // The import fields, the progress total and the session id are declared before the driver in
    // the class, so they are destroyed after it. Keep that order when adding members.
    m_pImportDriver = std::make_unique<CDeviceImportDriver>(m_importContext, m_nProgressTotal,
                                                            m_nLastSessionId, reanalysis);
    // The controller's own set-up is built only when the services bring none; m_pSessionSetup
    // stays null otherwise.
    if (!services.sessionSetup)
        m_pSessionSetup = std::make_unique<CDeviceSessionSetup>(m_importContext, beaconFiles);
    // The driver gets a bare pointer and does not own the set-up. m_pSessionSetup is declared
    // ahead of the driver and therefore outlives it.
    m_pImportDriver->setSetup(services.sessionSetup ? services.sessionSetup : m_pSessionSetup.get());
    m_pImportDriver->setClearTrackBeacons([this] { m_currentBeacons.clear(); });
    m_pImportDriver->setDuplicateReporter([this](int count) {
        CString format;
        loadLangString(941, format);
        CString text;
        // The pattern comes from the language table at run time, so each translation of string 941
        // has to fit exactly one integer argument.
        text.Format(plat::runtimeFormat(format.GetString()), count);
        // Shown by the GUI thread; the import ends only once it is closed.
        m_frame.ui()->messageBox(text, L"Lapmira", kMbOk | kMbIconInformation);
    });
    // The log line is written before the box is opened, so the failure is on record even while the
    // message still waits for the user.
    m_pImportDriver->setFailureReporter([this](const ImportFailure_S& failure) {
        const CString text = importFailureText(failure);
        writeDebugLog(L"[CMainFrame::importDeviceLogs] " + text + L"\n");
        m_frame.ui()->messageBox(text, L"Lapmira", kMbOk | kMbIconError);
    });
    // The link is taken once, at construction. The commands further down ask the services for it
    // again on each run, so a link exchanged later would reach them but not the import.
    m_importContext.downloader = services.loggerLink;
    m_importContext.downloadProgress = serialReadProgressCallback;
}

CDeviceImportController::~CDeviceImportController()
{
    // Destroying a std::thread that is still joinable ends the program, and the thread works on
    // this object's members, so it has to be joined before they go.
    joinWorkers();
}

bool CDeviceImportController::onTimer(int id)
{
    // False tells the caller that the tick belongs to somebody else.
    if (id != kTimerImport)
        return false;
    onImportTimer();
    return true;
}

void CDeviceImportController::stopWorkers()
{
    // The import uses the frame's fields and reaches its window.
    joinWorkers();
}

void CDeviceImportController::joinWorkers()
{
    // The thread is not joinable before the first import or after an earlier join, and join would
    // throw then. With the test this can be called repeatedly, as stopWorkers followed by the
    // destructor does. The call blocks until the import has returned; nothing here cancels it.
    if (m_importThread.joinable())
        m_importThread.join();
}

void CDeviceImportController::applyDeviceState(const DeviceStateInfo_S& info)
{
    // The device watcher's thread owns `info` only for the call: copy its texts now, all three
    // fields together.
    const bool attached = info.attached;
    // A removed device is stored as type -1 with empty texts, whatever else the record holds. An
    // attached device of type -1 loses its model text but keeps its drive.
    const int type = attached ? info.devModel : -1;
    const CString model = attached && info.devModel != -1 ? info.modelName : CString();
    const CString drive = attached ? info.drivePath : CString();
    {
        // The lock spans all three writes so that deviceFields cannot pair a new type with the
        // previous drive.
        std::lock_guard<std::mutex> lock(m_deviceMutex);
        m_nDeviceType = type;
        m_strDeviceModel.set(model);
        m_strDeviceDrive.set(drive);
    }
    // From here the device's commands are offered: the log says when a device came and went.
    if (attached)
        writeDebugLog(L"[CMainFrame::applyDeviceState] attached: " + model + L" at " + drive + L"\n");
    else
        writeDebugLog(L"[CMainFrame::applyDeviceState] removed\n");
}

CDeviceImportController::DeviceFields_S CDeviceImportController::deviceFields() const
{
    // Callers keep the returned copy for the whole command, so a device that is removed while a
    // dialog is open does not change the type or drive halfway through.
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    return DeviceFields_S{m_nDeviceType, m_strDeviceModel.get(), m_strDeviceDrive.get()};
}

bool CDeviceImportController::canReadDeviceData() const
{
    // The cast folds both bounds into one comparison: -1 (no device) becomes 4294967295 and fails,
    // while 0 to 6 pass.
    return static_cast<unsigned>(m_nDeviceType.load()) <= 6;
}

bool CDeviceImportController::isImportRunning() const
{
    // Both parts are needed. Between the thread's end and the next tick the phase is already 0
    // while the end tick still has to run, and a new import must not start in that gap. When the
    // timer could not be set, the phase alone decides.
    return m_importContext.importPhase != 0 || m_bImportTimerAlive;
}

// Collects the user's choices for one of two sources, files on the device's drive or the memory of
// a serial receiver, then starts the import. A Cancel in the session chooser or the race type
// dialog leaves without starting anything.
void CDeviceImportController::readDeviceData(deviceCommandUi_V& dialogs)
{
    // The import fields and the log reader's state exist once.
    if (isImportRunning())
    {
        writeDebugLog(L"[CMainFrame::OnReadDeviceData] an import is running => refused\n");
        return;
    }
    m_frame.ui()->stopChartReplay();
    m_batch.startSessionBatchCalc();
    const DeviceFields_S device = deviceFields();
    if (isRaceLoggerType(device.type))
    {
        // The chooser appends to these three lists, so entries left from the previous import would
        // be read again if they were not cleared.
        m_importContext.readLogFiles.clear();
        m_importContext.readDrivers.clear();
        m_importContext.readDescs.clear();
        int raceType = 0;
        // The folder is built from the snapshot, for example "E:" gives "E:/SESSION/". Only device
        // type 2 is allowed the roadbook choice.
        if (!dialogs.chooseDeviceSessions(withSlash(device.drive) + L"SESSION/", device.type,
                                          m_strDeviceName.get(), device.type == 2,
                                          m_importContext.readLogFiles, m_importContext.readDrivers,
                                          m_importContext.readDescs, raceType))
            return;
        m_importContext.lastRaceType = raceType;
        // The chooser can be confirmed with no file picked; there is nothing to import then.
        if (m_importContext.readLogFiles.empty())
            return;
    }
    else
    {
        loggerLink_V* link = m_frame.services().loggerLink;
        CDeviceInfo info;
        // A missing link yields 1 and so ends in the same message as a failed read. The lambda may
        // hold info by reference because runSerialWork returns only after the work has returned.
        const int ret = dialogs.runSerialWork(
            [link, &info] { return link ? link->readDeviceConfig(&info, serialReadProgressCallback) : 1; });
        if (ret != 0)
        {
            m_frame.ui()->messageBox(L"GPS device connect fail.", L"Lapmira", kMbOk);
            return;
        }
        int raceType = 0;
        if (!dialogs.chooseRaceType(false, raceType))
            return;
        m_importContext.lastRaceType = raceType;
        // Only the receiver family's memory is imported.
        if (!isK2700MZModelName(CString(info.modelName.c_str())))
            return;
        m_importContext.readDriver = L"";
        m_importContext.readDesc = L"";
        // The result is ignored on purpose of flow: Cancel leaves both texts empty, as set just
        // above, and the import goes ahead without a driver or note.
        dialogs.editSessionNote(m_importContext.readDriver, m_importContext.readDesc);
    }
    // Type and root come from the snapshot taken before the dialogs, so they describe the device
    // the user was asked about.
    m_importContext.readDeviceType = device.type;
    // The set-ups read the device's own track and beacon files from where it was found.
    m_importContext.readDeviceRoot = device.drive;
    startImport();
}

void CDeviceImportController::startReadLog(int deviceType, int raceType, const std::vector<CString>* files,
                                           const std::vector<CString>* drivers,
                                           const std::vector<CString>* descs)
{
    // The checks and the field filling are the WiFi entry's own (sessions/); this is the
    // frame's side: the fields, a pending batch, then the import.
    if (isImportRunning())
    {
        writeDebugLog(L"[CMainFrame::startReadLog] an import is running => refused\n");
        return;
    }
    m_frame.ui()->stopChartReplay();
    // When the fields cannot be prepared nothing is started, and the pending batch is left alone
    // because it is only triggered after this test.
    if (!prepareWiFiReadLog(m_importContext, deviceType, raceType, files, drivers, descs))
        return;
    m_batch.startSessionBatchCalc();
    startImport();
}

bool CDeviceImportController::startImport()
{
    // Tested again although the callers did so, because their dialogs may have been open for a
    // while since. Refusing while the frame stops keeps a new thread from appearing during
    // shutdown.
    if (isImportRunning() || m_frame.isStopping())
        return false;
    // The previous import has ended (phase 0, timer gone): its thread only returns.
    if (m_importThread.joinable())
        m_importThread.join();
    // The job gathers the inputs of this run and is captured by value in the thread's lambda, so
    // it outlives this function.
    DeviceImportJob_S job;
    job.deviceType = m_importContext.readDeviceType;
    job.raceType = m_importContext.lastRaceType;
    job.files = m_importContext.readLogFiles;
    job.drivers = m_importContext.readDrivers;
    job.descs = m_importContext.readDescs;
    // The hold is taken and the flags are set before the thread exists, so the thread and the
    // timer find them in place from their first instruction.
    m_frameDisable.hold();
    m_bImportHolds = true;
    m_bImportTimerFailed = false;
    m_bImportTimerAlive = true;
    // Set before the thread runs, so the first tick cannot take the import for ended.
    m_importContext.importPhase = 1;
    m_importThread =
        guardedThread("CMainFrameCore::importDeviceLogs", [this, job] { importDeviceLogs(job); });
    if (!m_frame.ui()->setTimer(kTimerImport, kImportTimerMs))
    {
        // Without the timer nobody sees the end: the thread gives the frame back itself.
        m_bImportTimerFailed = true;
        m_bImportTimerAlive = false;
        m_frame.ui()->messageBox(L"Error: SetTimer TIMER_READLOG failed...", L"Lapmira",
                                 kMbOk | kMbIconError);
    }
    // The thread is already running here, so the import counts as started even when the timer
    // could not be set.
    return true;
}

void CDeviceImportController::importDeviceLogs(const DeviceImportJob_S& job)
{
    CSportProjMgr* progress = CSportProjMgr::getInstance();
    progress->showProgressBar();
    m_importContext.importPhase = 1;
    // A failing import ends too: the timer (or this thread) must see the end to give the frame
    // back.
    auto end = [this, progress] {
        // The bar is hidden before the phase becomes 0, because phase 0 lets the end tick begin
        // its broadcasts.
        progress->hideProgressBar();
        m_importContext.importPhase = 0;
        // exchange hands back the old value and clears the flag in one step, so this thread and
        // the end tick cannot both release the same hold.
        if (m_bImportTimerFailed && m_bImportHolds.exchange(false))
            m_frameDisable.release();
    };
    try
    {
        m_pImportDriver->importDeviceLogs(job);
    }
    catch (...)
    {
        // Without these end steps a throwing import would leave the phase at 1, isImportRunning
        // would stay true and later imports would be refused. The exception is passed on
        // afterwards.
        end();
        throw;
    }
    end();
}

void CDeviceImportController::offerDeviceRead(deviceCommandUi_V& dialogs)
{
    // The offer is dropped here, not postponed: a device that arrives too early is not asked about
    // again by this code.
    if (!m_bPagesReady || isImportRunning())
        return;
    if (m_frame.ui()->messageBox(langText(698), L"Lapmira", kMbYesNo | kMbIconQuestion) == kIdYes)
        readDeviceData(dialogs);
}

void CDeviceImportController::onDeviceEvent(const DeviceEvent_S& event, deviceCommandUi_V& dialogs)
{
    switch (event.kind)
    {
    // A failed status query leaves the stored device fields and name as they were.
    case DeviceEvent_S::DEVICE_STATUS_FAILED:
        m_frame.ui()->messageBox(L"Fail to get device status!", L"Lapmira", kMbOk);
        return;
    case DeviceEvent_S::DEVICE_REMOVED: {
        m_strDeviceName.set(CString());
        DeviceStateInfo_S state;
        getAppNotifyRegistry().broadcast(m_frame.notifyId(), NOTIFY_DEVICE_STATE, &state);
        applyDeviceState(state);
        return;
    }
    case DeviceEvent_S::DEVICE_ATTACHED: {
        // Stored before the broadcast and before the read offer, since the session chooser takes
        // this name as its default racer.
        m_strDeviceName.set(event.deviceName);
        DeviceStateInfo_S state;
        state.devModel = event.devModel;
        state.modelName = event.modelName;
        state.drivePath = event.drivePath;
        state.deviceName = event.deviceName;
        state.usedPercent = event.usedPercent;
        state.attached = true;
        // The frame is a subscriber too, but its own broadcasts do not reach it.
        getAppNotifyRegistry().broadcast(m_frame.notifyId(), NOTIFY_DEVICE_STATE, &state);
        applyDeviceState(state);
        if (event.devModel == 0 && event.info)
        {
            // Subscribers get a pointer to a local copy, so they cannot alter the event's own
            // record. The copy ends with this block and must not be kept by address.
            CDeviceInfo copy(*event.info);
            getAppNotifyRegistry().broadcast(m_frame.notifyId(), NOTIFY_DEVICE_DATA_CHANGED, &copy);
        }
        // A device that was there when the program started is not offered.
        if ((event.devModel == 0 || event.holdsLogs) && !event.firstPass)
            offerDeviceRead(dialogs);
        // Reached only after the read question has been answered and a read command it led to has
        // returned, so the report can start well after the device was attached.
        if (m_frame.services().reportDeviceModel)
        {
            // The job may run after this call has returned, so it captures its own copy of the
            // model and not the event.
            const CString model = event.modelName;
            m_frame.startJob([this, model] { m_frame.services().reportDeviceModel(model); });
        }
        return;
    }
    }
}

void CDeviceImportController::deleteDeviceRun(const CString& binPath)
{
    // The given path is deleted whatever its extension. Only a .BIN leads on to the companions, so
    // passing a .DAT removes just that file.
    removeIfThere(binPath);
    if (!hasExtensionNoCase(binPath, L".BIN"))
        return;
    removeIfThere(companionDeviceFile(binPath, L".DAT"));
    removeIfThere(companionDeviceFile(binPath, L".POI"));
}

// Drive devices lose the files the user picks; other devices have their whole log erased over the
// serial link. Each way asks for confirmation before anything is deleted.
void CDeviceImportController::clearDeviceData(deviceCommandUi_V& dialogs)
{
    const DeviceFields_S device = deviceFields();
    if (isRaceLoggerType(device.type))
    {
        std::vector<CString> chosen;
        if (!dialogs.chooseFilesToClear(withSlash(device.drive) + L"SESSION/", device.type, chosen))
            return;
        if (m_frame.ui()->messageBox(langText(550), L"Lapmira", kMbYesNo | kMbIconQuestion) != kIdYes)
            return;
        for (const CString& path : chosen)
            deleteDeviceRun(path);
        return;
    }
    if (m_frame.ui()->messageBox(langText(180), L"Lapmira", kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    loggerLink_V* link = m_frame.services().loggerLink;
    CDeviceInfo info;
    // Starts as a failure so that the broadcast at the end is skipped unless the read after the
    // erase really succeeded.
    int readRet = 1;
    const int ret = dialogs.runSerialWork([link, &info, &readRet] {
        if (!link)
            return 1;
        // The configuration is read again only after a good erase, to give the views the new
        // memory state. If the erase gives 0 and the read gives 2, ret is 0 and readRet is 2: no
        // error is shown and nothing is broadcast.
        const int erased = link->eraseLog(serialReadProgressCallback);
        if (erased == 0)
            readRet = link->readDeviceConfig(&info, serialReadProgressCallback);
        return erased;
    });
    if (ret != 0)
    {
        CString line;
        line.Format(L"[CMainFrame::OnClearDeviceData] erase log ... [fail] (%d)\n", ret);
        writeDebugLog(line);
        if (m_frame.services().showDeviceError)
            m_frame.services().showDeviceError(ret);
        return;
    }
    if (readRet == 0)
        getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_DATA_CHANGED, &info);
}

void CDeviceImportController::resetDevice(deviceCommandUi_V& dialogs)
{
    if (m_frame.ui()->messageBox(langText(372), L"Lapmira", kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    // The reset brings its own progress window and error messages; its outcome is not used:
    // the read below tells whether a logger is there.
    CGPSCmdObj::gpsResetDevice(CRegistrySetting::g_GetGPSAutoScan(), CRegistrySetting::g_GetGPSComPort(),
                               nullptr);
    loggerLink_V* link = m_frame.services().loggerLink;
    if (!link)
    {
        writeDebugLog(L"[CMainFrame::OnReset2700mZ] no serial link\n");
        return;
    }
    CDeviceInfo info;
    // The two results leave the lambda through these variables, since its own return value is a
    // constant 0 and is not used.
    int readRet = 1;
    int formatRet = 0;
    dialogs.runSerialWork([link, &info, &readRet, &formatRet] {
        readRet = link->readDeviceConfig(&info, serialReadProgressCallback);
        // Runs whether or not the read before it worked; the two outcomes are handled separately
        // below.
        formatRet = link->reconfigureLogFormat(serialReadProgressCallback);
        return 0;
    });
    if (readRet == 0)
    {
        DeviceStateInfo_S state;
        state.devModel = 0;
        // A negative percentage is shown as 0, so the views receive no value below zero.
        state.usedPercent = info.memoryUsedPercent < 0 ? 0 : info.memoryUsedPercent;
        state.attached = false;
        getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_STATE, &state);
        getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_DATA_CHANGED, &info);
    }
    // A failed log format is only written to the log; the user gets no message for it.
    if (formatRet != 0)
        writeDebugLog(L"\n\n[OnReset2700mZ] re-config log format ... [fail]\n\n");
}

void CDeviceImportController::onImportTimer()
{
    frameUi_V* ui = m_frame.ui();
    // The phase is read once, so a tick handles one phase from start to end even if the thread
    // moves on meanwhile.
    const int phase = m_importContext.importPhase;
    if (phase == 0)
    {
        // The timer is stopped and marked gone before the broadcasts. A subscriber that runs a
        // message loop therefore cannot get this branch a second time, and isImportRunning is
        // already false for it.
        ui->killTimer(kTimerImport);
        m_bImportTimerAlive = false;
        // Without a session id from the import the current session and its gates stay as they are;
        // only the frame is given back.
        if (m_nLastSessionId > 0)
        {
            SessionSelection_S selection;
            if (CSessListDb* sessions = m_frame.sessListDb())
            {
                sessions->setCurSession(m_nLastSessionId);
                selection.session = sessions->getCurSession();
            }
            // The frame does not hear its own 301: the new current session's gates are taken
            // here, before the views read them.
            m_gates.loadTrackGates();
            // The broadcast passes an address, so the race type is handed over as a local copy.
            // The import notice goes out before the selection, so views hear of the new sessions
            // before one of them is chosen.
            int raceType = m_importContext.lastRaceType;
            getAppNotifyRegistry().broadcast(m_frame.notifyId(), NOTIFY_SESSIONS_IMPORTED, &raceType);
            getAppNotifyRegistry().broadcast(m_frame.notifyId(), NOTIFY_SESSION_SELECTED, &selection);
        }
        // The import's hold goes; a batch or a conversion that still runs keeps the frame
        // disabled.
        if (m_bImportHolds.exchange(false))
            m_frameDisable.release();
        else if (m_frameDisable.count() == 0)
            ui->enableFrame(true);
        return;
    }
    CString base;
    CString text;
    int total = 0;
    const int index = m_importContext.progressIndex;
    if (phase == 1)
    {
        // Only the drive devices have a file list to count; for a receiver this phase leaves the
        // progress display untouched.
        if (!isRaceLoggerType(m_nDeviceType))
            return;
        // The list size is the total here: at index 2 of 8 files the text ends in "(2 / 8)" and
        // the bar stands at 25.
        total = static_cast<int>(m_importContext.readLogFiles.size());
        loadLangString(109, base);
        text.Format(L"%s(%d / %d)", base, index, total);
    }
    else if (phase == 2)
    {
        // In this phase the total comes from the shared counter, as the number of files no longer
        // measures the work.
        total = m_nProgressTotal;
        loadLangString(901, base);
        text.Format(L"%s... (%d / %d)", base, index, total);
    }
    else
    {
        return;
    }
    CSportProjMgr::getInstance()->setProgress(importPercent(m_importContext.progressIndex, total), text);
}

bool CDeviceImportController::hasWlanInterface() const
{
    const FrameServices_S& services = m_frame.services();
    // The function is optional in the services; without it the command stays disabled.
    return services.hasWlanInterface && services.hasWlanInterface();
}

void CDeviceImportController::configDevice(deviceCommandUi_V& dialogs)
{
    const FrameServices_S& services = m_frame.services();
    const DeviceFields_S device = deviceFields();
    const int type = device.type;
    CString version;
    CString drive = device.drive;
    CString model = device.model;
    int usedPercent = 0;
    if (isRaceLoggerType(type))
    {
        std::vector<CString> lines;
        // If the file is not found or cannot be read, version stays empty and the refresh below is
        // still called with it.
        const CString sys = findDeviceFile(drive, L"CONFIG/Device.sys");
        if (!sys.IsEmpty() && readDeviceTextLines(sys, lines))
            version = deviceSysFirmwareVersion(type, lines);
        usedPercent = getDiskUsedPercent(drive);
    }
    else
    {
        // A device that is not a drive must not be announced with a drive path.
        drive.Empty();
    }
    // The upper bound is 5 here and 6 in canReadDeviceData, so a device of type 6 gets string 135.
    // Type -1, no device, ends here too.
    if (type < 0 || type > 5)
    {
        m_frame.ui()->messageBox(langText(135), L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    if (type == 0)
    {
        loggerLink_V* link = services.loggerLink;
        CDeviceInfo info;
        // ret is examined only after the assisted-GPS refresh and the broadcast, so both also
        // happen after a failed read. What depends on it is the announcement at the end.
        const int ret = dialogs.runSerialWork(
            [link, &info] { return link ? link->readDeviceConfig(&info, serialReadProgressCallback) : 1; });
        model = CString(info.modelName.c_str() ? info.modelName.c_str() : L"");
        if (services.refreshDeviceAgps)
        {
            // A null text is replaced by an empty one before the UTF-8 conversion.
            const char* firmware = info.firmwareText.c_str();
            services.refreshDeviceAgps(CString(plat::utf8ToWide(firmware ? firmware : "")), model, CString());
        }
        CDeviceInfo copy(info);
        getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_DATA_CHANGED, &copy);
        if (ret != 0)
            return;
        if (!isK2700MZModelName(model))
        {
            m_frame.ui()->messageBox(langText(135), L"Lapmira", kMbOk | kMbIconInformation);
            return;
        }
        usedPercent = info.memoryUsedPercent;
    }
    else if (services.refreshDeviceAgps)
    {
        services.refreshDeviceAgps(version, device.model, drive);
    }
    notifyDeviceConfigured(type, usedPercent, drive, model);
}

void CDeviceImportController::downloadAgps(frameDialogHost_V& frame)
{
    const DeviceFields_S device = deviceFields();
    const bool onDrive = isRaceLoggerType(device.type);
    // A device that is not a drive passes an empty root, so the dialog does not receive a path
    // left from elsewhere.
    if (m_frame.services().runAgpsDialog)
        m_frame.services().runAgpsDialog(frame, onDrive, onDrive ? device.drive : CString());
}

void CDeviceImportController::runWiFiDevice(frameDialogHost_V& frame)
{
    if (m_frame.services().runWiFiDeviceDialog)
        m_frame.services().runWiFiDeviceDialog(frame);
}

void CDeviceImportController::notifyDeviceConfigured(int deviceType, int usedPercent,
                                                     const CString& driveRoot, const CString& model)
{
    // The state record goes out before the node selection, so the tree has the device's data when
    // it is told to show its node.
    DeviceStateInfo_S state;
    state.devModel = deviceType;
    state.modelName = model;
    state.drivePath = driveRoot;
    // The tree names the device again from this record: it must keep the device's name.
    state.deviceName = isRaceLoggerType(deviceType) ? m_strDeviceName.get() : CString();
    state.usedPercent = usedPercent;
    state.attached = true;
    getAppNotifyRegistry().broadcast(m_frame.notifyId(), NOTIFY_DEVICE_STATE, &state);
    TreeSelection_S selection;
    selection.kind = 1;
    selection.listKind = 0;
    selection.marked = false;
    selection.usedPercent = usedPercent;
    selection.trackFilter = 0;
    getAppNotifyRegistry().broadcast(-1, NOTIFY_TREE_NODE_SELECTED, &selection);
}
