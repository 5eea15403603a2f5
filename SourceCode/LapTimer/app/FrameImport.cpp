// The device commands of the frame and the import they start: the read command, the WiFi entry,
// the import thread, the watcher's findings, and the clear and reset commands. The windows they
// bring up come through deviceCommandUi_V; the work itself is in sessions/.

#include "MainFrameCore.h"

#include "DebugLog.h"
#include "DeviceCommandUi.h"
#include "DeviceInfo.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LoggerLink.h"
#include "NotifyData.h"
#include "SerialReadProgress.h"
#include "ShellHelpers.h"
#include "SportProjMgr.h"
#include "WiFiReadLog.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <system_error>

namespace
{
// Interval of the import timer in milliseconds, about a hundred ticks a second at most.
const int kImportTimerMs = 10;

CString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

// An empty folder stays empty: adding the slash would turn it into "/", the root. "/media/dev"
// becomes "/media/dev/", and a path that ends in a slash is returned as it is.
CString withSlash(const CString& folder)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] == L'/')
        return folder;
    return folder + L"/";
}

// The error_code overload does not throw for a missing file or a refused delete. The code is
// dropped, so callers cannot tell whether the file is gone.
void removeIfThere(const CString& path)
{
    std::error_code ec;
    std::filesystem::remove(plat::wideToUtf8(path.str()), ec);
}
} // namespace

// The cast folds two range checks into one: a type of -1 becomes 4294967295 and fails, so only 0
// to 6 pass.
bool CMainFrameCore::canReadDeviceData() const
{
    return static_cast<unsigned>(m_nDeviceType.load()) <= 6;
}

// The import thread sets the phase back to 0 at its end, but the timer flag can still be up then.
// Both must be down before the import fields may be filled again.
bool CMainFrameCore::isImportRunning() const
{
    return m_nImportPhase != 0 || m_bImportTimerAlive;
}

// Race loggers are read from files the user picks in the SESSION folder; other types first answer
// over the serial link and go on only for the receiver family. Each dialog that is cancelled ends
// the command before startImport(), but by then the chart replay is stopped and the pending batch
// started.
void CMainFrameCore::readDeviceData(deviceCommandUi_V& dialogs)
{
    // The import fields and the log reader's state exist once.
    if (isImportRunning())
    {
        writeDebugLog(L"[CMainFrame::OnReadDeviceData] an import is running => refused\n");
        return;
    }
    m_pUi->stopChartReplay();
    startSessionBatchCalc();
    const DeviceFields_S device = deviceFields();
    if (isRaceLoggerType(device.type))
    {
        // Cleared before the dialog, so a cancelled choice cannot leave the files of an earlier
        // read in the fields.
        m_arrReadLogFiles.clear();
        m_arrReadDrivers.clear();
        m_arrReadDescs.clear();
        int raceType = 0;
        if (!dialogs.chooseDeviceSessions(withSlash(device.drive) + L"SESSION/", device.type, m_strDeviceName.get(),
                                          device.type == 2, m_arrReadLogFiles, m_arrReadDrivers, m_arrReadDescs,
                                          raceType))
            return;
        m_nLastRaceType = raceType;
        if (m_arrReadLogFiles.empty())
            return;
    }
    else
    {
        loggerLink_V* link = m_services.loggerLink;
        CDeviceInfo info;
        // The work fills info by reference and info is read right after, so runSerialWork must not
        // return before the work is done. A missing link gives 1 and ends in the same message as a
        // failed connection.
        const int ret = dialogs.runSerialWork(
            [link, &info] { return link ? link->readDeviceConfig(&info, serialReadProgressCallback) : 1; });
        if (ret != 0)
        {
            m_pUi->messageBox(L"GPS device connect fail.", L"Lapmira", kMbOk);
            return;
        }
        int raceType = 0;
        if (!dialogs.chooseRaceType(false, raceType))
            return;
        m_nLastRaceType = raceType;
        // Only the receiver family's memory is imported.
        if (!isK2700MZModelName(CString(info.modelName.c_str())))
            return;
        m_strReadDriver = L"";
        m_strReadDesc = L"";
        dialogs.editSessionNote(m_strReadDriver, m_strReadDesc);
    }
    // Set only once no dialog can cancel any more; startImport() copies the type into its job.
    m_nReadDeviceType = device.type;
    // The set-ups read the device's own track and beacon files from where it was found.
    m_importContext.readDeviceRoot = device.drive;
    startImport();
}

// Unlike readDeviceData(), the pending batch is started only after the arguments were accepted, so
// refused ones leave it waiting.
void CMainFrameCore::startReadLog(int deviceType, int raceType, const std::vector<CString>* files,
                                  const std::vector<CString>* drivers, const std::vector<CString>* descs)
{
    // The checks and the field filling are the WiFi entry's own (sessions/); this is the
    // frame's side: the fields, a pending batch, then the import.
    if (isImportRunning())
    {
        writeDebugLog(L"[CMainFrame::startReadLog] an import is running => refused\n");
        return;
    }
    m_pUi->stopChartReplay();
    if (!prepareWiFiReadLog(m_importContext, deviceType, raceType, files, drivers, descs))
        return;
    startSessionBatchCalc();
    startImport();
}

bool CMainFrameCore::startImport()
{
    if (isImportRunning() || m_bStopping)
        return false;
    // The previous import has ended (phase 0, timer gone): its thread only returns.
    if (m_importThread.joinable())
        m_importThread.join();
    // The thread gets its own copy of the choices, so it never reads the vectors while the GUI
    // thread changes them.
    DeviceImportJob_S job;
    job.deviceType = m_nReadDeviceType;
    job.raceType = m_nLastRaceType;
    job.files = m_arrReadLogFiles;
    job.drivers = m_arrReadDrivers;
    job.descs = m_arrReadDescs;
    m_frameDisable.hold();
    // Remembers that the frame is held; whoever releases it swaps this to false first, so one hold
    // is released once.
    m_bImportHolds = true;
    m_bImportTimerFailed = false;
    m_bImportTimerAlive = true;
    // Set before the thread runs, so the first tick cannot take the import for ended.
    m_nImportPhase = 1;
    m_importThread =
        guardedThread("CMainFrameCore::importDeviceLogs", [this, job] { importDeviceLogs(job); });
    if (!m_pUi->setTimer(kTimerImport, kImportTimerMs))
    {
        // Without the timer nobody sees the end: the thread gives the frame back itself.
        m_bImportTimerFailed = true;
        m_bImportTimerAlive = false;
        m_pUi->messageBox(L"Error: SetTimer TIMER_READLOG failed...", L"Lapmira", kMbOk | kMbIconError);
    }
    // True tells that the thread was started, even when the timer was not.
    return true;
}

// Body of the import thread; the phase it leaves behind is what isImportRunning() reads on the
// other side.
void CMainFrameCore::importDeviceLogs(const DeviceImportJob_S& job)
{
    CSportProjMgr* progress = CSportProjMgr::getInstance();
    progress->showProgressBar();
    m_nImportPhase = 1;
    m_pImportDriver->importDeviceLogs(job);
    progress->hideProgressBar();
    // Cleared only after the progress bar is hidden: from here a new import may be let in, and it
    // would show the bar again.
    m_nImportPhase = 0;
    if (m_bImportTimerFailed && m_bImportHolds.exchange(false))
        m_frameDisable.release();
}

// Says nothing while the pages are not ready or an import runs. A yes goes through
// readDeviceData(), which checks for a running import again, since the question can stay open for
// long.
void CMainFrameCore::offerDeviceRead(deviceCommandUi_V& dialogs)
{
    if (!m_bPagesReady || isImportRunning())
        return;
    if (m_pUi->messageBox(langText(698), L"Lapmira", kMbYesNo | kMbIconQuestion) == kIdYes)
        readDeviceData(dialogs);
}

void CMainFrameCore::onDeviceEvent(const DeviceEvent_S& event, deviceCommandUi_V& dialogs)
{
    switch (event.kind)
    {
    case DeviceEvent_S::DEVICE_STATUS_FAILED:
        m_pUi->messageBox(L"Fail to get device status!", L"Lapmira", kMbOk);
        return;
    case DeviceEvent_S::DEVICE_REMOVED: {
        // The name is changed before the broadcast, so a subscriber that asks for it does not get
        // the removed device's.
        m_strDeviceName.set(CString());
        DeviceStateInfo_S state;
        getAppNotifyRegistry().broadcast(m_nNotifyId, NOTIFY_DEVICE_STATE, &state);
        applyDeviceState(state);
        return;
    }
    case DeviceEvent_S::DEVICE_ATTACHED: {
        m_strDeviceName.set(event.deviceName);
        DeviceStateInfo_S state;
        state.devModel = event.devModel;
        state.modelName = event.modelName;
        state.drivePath = event.drivePath;
        state.usedPercent = event.usedPercent;
        state.attached = true;
        // The frame is a subscriber too, but its own broadcasts do not reach it.
        getAppNotifyRegistry().broadcast(m_nNotifyId, NOTIFY_DEVICE_STATE, &state);
        applyDeviceState(state);
        // Subscribers are handed a copy, so what they do to it does not reach the event's own
        // info.
        if (event.devModel == 0 && event.info)
        {
            CDeviceInfo copy(*event.info);
            getAppNotifyRegistry().broadcast(m_nNotifyId, NOTIFY_DEVICE_DATA_CHANGED, &copy);
        }
        // A device that was there when the program started is not offered.
        if ((event.devModel == 0 || event.holdsLogs) && !event.firstPass)
            offerDeviceRead(dialogs);
        if (m_services.reportDeviceModel)
        {
            // The job can outlive this call and the event it refers to, so it takes the model by
            // value. It starts only after the read question above was answered.
            const CString model = event.modelName;
            startJob([this, model] { m_services.reportDeviceModel(model); });
        }
        return;
    }
    }
}

// The named file is removed whatever its ending. Only an exact, upper-case ".BIN" takes its
// companions along: "/d/SESSION/A1.BIN" also removes A1.DAT and A1.POI, while "A1.bin" goes alone.
void CMainFrameCore::deleteDeviceRun(const CString& binPath)
{
    removeIfThere(binPath);
    const std::wstring& path = binPath.str();
    const size_t slash = path.find_last_of(L'/');
    const size_t dot = path.find_last_of(L'.');
    // A dot before the last slash belongs to a folder: in "/d/run.1/LOG" the dot is at 6 and the
    // slash at 8, so the file has no ending.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return;
    if (path.compare(dot, std::wstring::npos, L".BIN") != 0)
        return;
    const std::wstring stem = path.substr(0, dot);
    removeIfThere(CString(stem + L".DAT"));
    removeIfThere(CString(stem + L".POI"));
}

// Race loggers lose just the chosen files, after a second question; for other types the log is
// erased over the serial link.
void CMainFrameCore::clearDeviceData(deviceCommandUi_V& dialogs)
{
    const DeviceFields_S device = deviceFields();
    if (isRaceLoggerType(device.type))
    {
        std::vector<CString> chosen;
        if (!dialogs.chooseFilesToClear(withSlash(device.drive) + L"SESSION/", device.type, chosen))
            return;
        if (m_pUi->messageBox(langText(550), L"Lapmira", kMbYesNo | kMbIconQuestion) != kIdYes)
            return;
        for (const CString& path : chosen)
            deleteDeviceRun(path);
        return;
    }
    if (m_pUi->messageBox(langText(180), L"Lapmira", kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    loggerLink_V* link = m_services.loggerLink;
    CDeviceInfo info;
    // Starts as a failure, so the broadcast at the end needs an erase that worked and a
    // configuration read after it.
    int readRet = 1;
    const int ret = dialogs.runSerialWork([link, &info, &readRet] {
        if (!link)
            return 1;
        const int erased = link->eraseLog(serialReadProgressCallback);
        if (erased == 0)
            readRet = link->readDeviceConfig(&info, serialReadProgressCallback);
        // Only the erase decides the outcome; a failed read afterwards is not reported, it just
        // leaves out the broadcast.
        return erased;
    });
    if (ret != 0)
    {
        CString line;
        line.Format(L"[CMainFrame::OnClearDeviceData] erase log ... [fail] (%d)\n", ret);
        writeDebugLog(line);
        if (m_services.showDeviceError)
            m_services.showDeviceError(ret);
        return;
    }
    // Sent under -1 instead of the frame's own id, whose broadcasts do not reach the frame.
    if (readRet == 0)
        getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_DATA_CHANGED, &info);
}

void CMainFrameCore::resetDevice(deviceCommandUi_V& dialogs)
{
    if (m_pUi->messageBox(langText(372), L"Lapmira", kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    loggerLink_V* link = m_services.loggerLink;
    if (!link)
    {
        writeDebugLog(L"[CMainFrame::OnReset2700mZ] no serial link\n");
        return;
    }
    CDeviceInfo info;
    // The work returns 0 in every case, so the two results come back through these. Their start
    // values mean "not read" and "nothing failed": if the work does not run, nothing is broadcast
    // or logged.
    int readRet = 1;
    int formatRet = 0;
    dialogs.runSerialWork([link, &info, &readRet, &formatRet] {
        link->resetDevice();
        readRet = link->readDeviceConfig(&info, serialReadProgressCallback);
        formatRet = link->reconfigureLogFormat(serialReadProgressCallback);
        return 0;
    });
    if (readRet == 0)
    {
        DeviceStateInfo_S state;
        state.devModel = 0;
        // A negative percentage is shown as 0; 37 stays 37.
        state.usedPercent = info.memoryUsedPercent < 0 ? 0 : info.memoryUsedPercent;
        state.attached = false;
        getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_STATE, &state);
        getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_DATA_CHANGED, &info);
    }
    // A failed log format is only logged; the broadcasts above have gone out by then.
    if (formatRet != 0)
        writeDebugLog(L"\n\n[OnReset2700mZ] re-config log format ... [fail]\n\n");
}
