// The frame's work outside its timers: the notification callback, the batch and export-wizard
// starts, the network and news questions, the device announcement, and the workers the frame
// starts itself (the login-status loop, the screen captures, the Google Earth export).

#include "MainFrameCore.h"

#include "BatchReanalysis.h"
#include "DebugLog.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LocalTrack.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "ScreenCaptureFile.h"
#include "SessListDb.h"
#include "WebService.h"
#include "hxlNotifyRegistry.h"

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const int kBatchPeriodMs = 500;
const int kLoginLoopSleepMs = 5000;
const int kCaptureDelayMs = 500;

const char* userLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return nullptr;
}
} // namespace

CString newsLocationOfLocale(const char* localeName)
{
    if (!localeName)
        return CString();
    const char* underscore = std::strchr(localeName, '_');
    if (!underscore)
        return CString();
    std::string territory(underscore + 1);
    territory = territory.substr(0, territory.find_first_of(".@"));
    if (territory.empty())
        return CString();
    if (territory == "DE" || territory == "JP" || territory == "TW")
        return CString(std::wstring(territory.begin(), territory.end()));
    return L"Other";
}

void CMainFrameCore::onNotify(int senderId, unsigned code, void* data)
{
    if (senderId == m_nNotifyId)
        return;
    switch (code)
    {
    case NOTIFY_SESSION_SELECTED: {
        const auto* selection = static_cast<const SessionSelection_S*>(data);
        if (selection && selection->session)
        {
            repairHeadings(selection->session->id);
            LocalTrack_S track{};
            assignTrackToSession(selection->session, &track, true);
        }
        return;
    }
    case NOTIFY_DEVICE_STATE:
        if (data)
            applyDeviceState(*static_cast<const DeviceStateInfo_S*>(data));
        return;
    case NOTIFY_BEACONS_MOVED: {
        // The frame's 332: re-analyse a session, and perhaps queue a batch.
        const auto* request = static_cast<const ReanalyseRequest_S*>(data);
        if (!request)
            return;
        reCalculateAndRefresh(request->sessId);
        if (!m_bBatchCalcPending)
            m_bBatchCalcPending = request->batch;
        return;
    }
    default:
        return;
    }
}

void CMainFrameCore::applyDeviceState(const DeviceStateInfo_S& info)
{
    // The device watcher's thread owns `info` only for the call: copy its texts now, all three
    // fields together.
    const bool attached = info.attached;
    const int type = attached ? info.devModel : -1;
    const CString model = attached && info.devModel != -1 ? info.modelName : CString();
    const CString drive = attached ? info.drivePath : CString();
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    m_nDeviceType = type;
    m_strDeviceModel.set(model);
    m_strDeviceDrive.set(drive);
}

CMainFrameCore::DeviceFields_S CMainFrameCore::deviceFields() const
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    return DeviceFields_S{m_nDeviceType, m_strDeviceModel.get(), m_strDeviceDrive.get()};
}

void CMainFrameCore::startSessionBatchCalc()
{
    if (!m_bBatchCalcPending)
        return;
    m_bBatchCalcPending = false;
    if (m_services.batch)
        m_services.batch->startBatch(*this);
    if (!m_pUi->setTimer(kTimerBatch, kBatchPeriodMs))
        m_pUi->messageBox(L"Error: SetTimer TIMER_SESS_BAT_CALC failed...", L"Lapmira", kMbOk | kMbIconError);
}

void CMainFrameCore::setExportSessionIds(const std::vector<CString>* ids)
{
    if (ids)
        m_exportSessionIds = *ids;
}

void CMainFrameCore::openExportWizard()
{
    startSessionBatchCalc();
    m_pUi->runExportWizard(m_exportSessionIds);
    m_exportSessionIds.clear();
}

bool CMainFrameCore::isNetworkAvailable()
{
    if (g_bAppClosing)
        return false;
    if (webService_V* web = m_services.webService)
        m_bNetworkAvailable = web->checkNetwork();
    return m_bNetworkAvailable;
}

int CMainFrameCore::queryNewsCount()
{
    webService_V* web = m_services.webService;
    return web ? web->queryNewsCount(newsLocationOfLocale(userLocaleName())) : 0;
}

void CMainFrameCore::notifyDeviceConfigured(int deviceType, int usedPercent, const CString& driveRoot)
{
    DeviceStateInfo_S state;
    state.devModel = deviceType;
    state.drivePath = driveRoot;
    state.usedPercent = usedPercent;
    state.attached = true;
    getAppNotifyRegistry().broadcast(m_nNotifyId, NOTIFY_DEVICE_STATE, &state);
    TreeSelection_S selection;
    selection.kind = 1;
    selection.listKind = 0;
    selection.marked = false;
    selection.usedPercent = usedPercent;
    selection.trackFilter = 0;
    getAppNotifyRegistry().broadcast(-1, NOTIFY_TREE_NODE_SELECTED, &selection);
}

bool CMainFrameCore::sleepUnlessClosing(int ms)
{
    std::unique_lock<std::mutex> lock(m_closeMutex);
    return !m_closeCv.wait_for(lock, std::chrono::milliseconds(ms),
                               [this] { return m_bStopping || g_bAppClosing; });
}

void CMainFrameCore::startJob(std::function<void()> body)
{
    std::lock_guard<std::mutex> lock(m_jobMutex);
    if (m_bStopping)
        return;
    m_jobThreads.push_back(guardedThread("CMainFrameCore::startJob", std::move(body)));
}

void CMainFrameCore::stopWorkers()
{
    g_bAppClosing = true;
    {
        std::lock_guard<std::mutex> lock(m_closeMutex);
        m_bStopping = true;
    }
    m_closeCv.notify_all();
    std::vector<std::thread> jobs;
    {
        std::lock_guard<std::mutex> lock(m_jobMutex);
        m_bStopping = true;
        jobs.swap(m_jobThreads);
    }
    for (std::thread& t : jobs)
    {
        if (t.joinable())
            t.join();
    }
    if (m_kmlThread.joinable())
        m_kmlThread.join();
    // The import and a batch use the frame's fields and reach its window: the window is
    // closing, so they no longer enable it.
    m_frameDisable.setWindow(nullptr);
    if (m_importThread.joinable())
        m_importThread.join();
    if (m_pBatch)
        m_pBatch->wait();
}

void CMainFrameCore::logOutStoredUser(webService_V& web)
{
    web.setLoginState(0);
    WebUser_S user = web.getLastUser();
    user.token.Empty();
    web.saveUser(user);
    m_pUi->updateUserLabel();
}

void CMainFrameCore::checkUserLoginStatus()
{
    webService_V* web = m_services.webService;
    if (!web)
        return;
    while (!g_bAppClosing)
    {
        const WebUser_S user = web->getLastUser();
        if (!g_bAppClosing)
            m_bNetworkAvailable = web->checkNetwork();
        const bool online = m_bNetworkAvailable;
        if (web->loginState() == 1)
        {
            if (online && web->checkToken())
            {
                const int count = m_pSessListDb ? m_pSessListDb->countSessionsOfUser(user.uid) : 0;
                if (count > 0)
                {
                    std::vector<SessList_S> sessions(static_cast<size_t>(count));
                    m_pSessListDb->querySessionsOfUser(user.uid, sessions.data(), count);
                    bool changed = false;
                    for (SessList_S& s : sessions)
                    {
                        if (g_bAppClosing)
                            break;
                        changed = web->syncSessionLevel(s) || changed;
                    }
                    if (changed)
                        m_pUi->postFrameMessage(kMsgRefreshSessionGrid, 0, 0);
                }
            }
            else if (online)
            {
                writeDebugLog(L"\n[checkUserLoginStatus] Check token ... [expired]\n");
                logOutStoredUser(*web);
                writeDebugLog(L"[checkUserLoginStatus] Logout ... [done]\n");
                CString text;
                loadLangString(1013, text);
                m_pUi->messageBox(text, L"Lapmira", kMbOk | kMbIconInformation);
            }
            else
            {
                writeDebugLog(L"\n[checkUserLoginStatus] No network\n");
                logOutStoredUser(*web);
                CString text;
                loadLangString(1039, text);
                m_pUi->messageBox(text, L"Lapmira", kMbOk | kMbIconInformation);
            }
        }
        if (!sleepUnlessClosing(kLoginLoopSleepMs))
            break;
    }
}

void CMainFrameCore::startScreenCapture(bool inverse)
{
    startJob([this, inverse] { screenCapture(inverse); });
}

void CMainFrameCore::screenCapture(bool inverse)
{
    // Lets the menu or the key that started it leave the screen first.
    if (!sleepUnlessClosing(kCaptureDelayMs))
        return;
    const std::time_t now = m_services.clock ? m_services.clock() : std::time(nullptr);
    const CString wanted = captureFileName(CRegistrySetting::g_GetWorkspaceLocation(), now);
    CapturedImage_S image;
    CString path;
    if (m_pUi->capturePage(image))
        path = writeNewCaptureBmp(wanted, image);
    else if (g_bAppClosing)
        return;
    if (path.IsEmpty())
    {
        m_pUi->messageBox(L"Unable to write to file: \n" + wanted, L"Lapmira", kMbOk | kMbIconInformation);
        path = wanted;
    }
    else if (inverse)
    {
        invertBmpFile(path);
    }
    guiServices().openFile(path);
}

void CMainFrameCore::startViewInGoogleEarth()
{
    if (m_kmlThread.joinable())
        m_kmlThread.join();
    m_nKmlProgress = 0;
    m_strKmlPath.set(CString());
    // The current session belongs to the GUI thread: the worker gets its id.
    const SessList_S* current = m_pSessListDb ? m_pSessListDb->getCurSession() : nullptr;
    const int sessId = current ? current->id : 0;
    if (m_bStopping)
        return;
    m_kmlThread = guardedThread("CMainFrameCore::startViewInGoogleEarth", [this, sessId] {
        if (sessId <= 0 || !m_services.writeSessionKml)
        {
            m_nKmlProgress = -1;
            return;
        }
        m_strKmlPath.set(m_services.writeSessionKml(sessId, &m_nKmlProgress));
    });
}

CString CMainFrameCore::finishViewInGoogleEarth()
{
    if (m_kmlThread.joinable())
        m_kmlThread.join();
    return m_strKmlPath.get();
}
