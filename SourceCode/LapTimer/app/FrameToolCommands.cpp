// The frame's device, account and view commands: editing and showing the current session, the
// attached device's configuration and assisted-GPS data, the WiFi device window, the web
// account (login, logout, session download, news) and the pages the menu opens. Windows of
// other subsystems come through frameServices() and the web client; each does nothing until
// its subsystem installs it.

#include "FrameToolCommands.h"

#include "DebugLog.h"
#include "DeviceCommandUi.h"
#include "DeviceInfo.h"
#include "LangString.h"
#include "LoggerLink.h"
#include "MainFrameCore.h"
#include "RegistrySetting.h"
#include "RemovableDrives.h"
#include "SerialReadProgress.h"
#include "SessListDb.h"
#include "ShellHelpers.h"
#include "SportProjMgr.h"
#include "WebService.h"
#include "hxlNotifyRegistry.h"

#include "Platform/Utf.h"

namespace
{
const int kGoogleEarthPollMs = 500;

CString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}
} // namespace

CString deviceSysVersionKey(int deviceType)
{
    switch (deviceType)
    {
    case 1:
    case 2:
        return L"Version:";
    case 3:
        return L"VersionAP:FWS";
    case 4:
    case 5:
        return L"AP Version: ";
    default:
        return CString();
    }
}

CString deviceSysFirmwareVersion(int deviceType, const std::vector<CString>& lines)
{
    const CString key = deviceSysVersionKey(deviceType);
    if (key.IsEmpty())
        return CString();
    for (const CString& line : lines)
    {
        // Each key ends with the mark the version follows.
        if (line.str().compare(0, key.str().size(), key.str()) == 0)
            return CString(line.str().substr(key.str().size()));
    }
    return CString();
}

CString termsPageLanguageCode(WORD language)
{
    switch (language)
    {
    case 1028:
        return L"ZH_TW";
    case 1031:
        return L"DE";
    case 1041:
        return L"JA";
    default:
        return L"EN";
    }
}

CString termsPageAddress(const CString& serviceAddress, WORD language)
{
    if (serviceAddress.IsEmpty())
        return CString();
    std::wstring base = serviceAddress.str();
    if (base.back() == L'/')
        base.pop_back();
    return CString(base + L"/v2/d/docs/UsageTerms.php?lang=" + termsPageLanguageCode(language).str());
}

bool CMainFrameCore::hasCurrentSession() const
{
    return m_pSessListDb && m_pSessListDb->getCurSession();
}

bool CMainFrameCore::hasWlanInterface() const
{
    return m_services.hasWlanInterface && m_services.hasWlanInterface();
}

bool CMainFrameCore::canLogin() const
{
    // Without a web client nobody is logged in.
    return !m_services.webService || m_services.webService->loginState() == 0;
}

bool CMainFrameCore::isLoggedIn() const
{
    return m_services.webService && m_services.webService->loginState() == 1;
}

bool CMainFrameCore::isDataWorkRunning()
{
    const int convert = m_nDbConvertState;
    return isImportRunning() || (m_services.batch && m_services.batch->isBatchRunning()) ||
           (convert >= 1 && convert <= 4);
}

void CMainFrameCore::editSession()
{
    if (!m_pSessListDb)
        return;
    SessList_S* current = m_pSessListDb->getCurSession();
    if (current && m_services.runCutSessionDialog)
        m_services.runCutSessionDialog(*current);
}

void CMainFrameCore::viewInGoogleEarth()
{
    // One view at a time: starting another would wait for this worker on the GUI thread.
    if (m_bKmlPolling)
    {
        writeDebugLog(L"[CMainFrame::OnViewInGoogleEarth] a view is being written => refused\n");
        return;
    }
    startViewInGoogleEarth();
    setMainProgressPos(0);
    CSportProjMgr::getInstance()->showProgressBar();
    m_bKmlPolling = true;
    if (!m_pUi->setTimer(kTimerGoogleEarth, kGoogleEarthPollMs))
    {
        m_bKmlPolling = false;
        m_pUi->messageBox(L"Error: SetTimer TIMER_GOOGLE_EARTH failed...", L"Lapmira", kMbOk | kMbIconError);
    }
}

void CMainFrameCore::onGoogleEarthTimer()
{
    if (!m_bKmlPolling)
    {
        m_pUi->killTimer(kTimerGoogleEarth);
        return;
    }
    const int progress = m_nKmlProgress;
    if (progress >= 0 && progress < 100)
    {
        setMainProgressPos(progress);
        return;
    }
    m_pUi->killTimer(kTimerGoogleEarth);
    m_bKmlPolling = false;
    // Both ends are the worker's last writes: the join only lets it return.
    const CString path = finishViewInGoogleEarth();
    // On failure the status text and the bar stay as they are.
    if (progress < 0)
        return;
    CSportProjMgr::getInstance()->hideProgressBar();
    if (!path.IsEmpty())
        m_pUi->openFileOrAddress(path);
}

void CMainFrameCore::configDevice(deviceCommandUi_V& dialogs)
{
    const DeviceFields_S device = deviceFields();
    const int type = device.type;
    CString version;
    CString drive = device.drive;
    int usedPercent = 0;
    if (isRaceLoggerType(type))
    {
        std::vector<CString> lines;
        const CString sys = findDeviceFile(drive, L"CONFIG/Device.sys");
        if (!sys.IsEmpty() && readDeviceTextLines(sys, lines))
            version = deviceSysFirmwareVersion(type, lines);
        usedPercent = getDiskUsedPercent(drive);
    }
    else
    {
        drive.Empty();
    }
    if (type < 0 || type > 5)
    {
        m_pUi->messageBox(langText(135), L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    if (type == 0)
    {
        loggerLink_V* link = m_services.loggerLink;
        CDeviceInfo info;
        const int ret = dialogs.runSerialWork(
            [link, &info] { return link ? link->readDeviceConfig(&info, serialReadProgressCallback) : 1; });
        const CString model(info.modelName.c_str() ? info.modelName.c_str() : L"");
        if (m_services.refreshDeviceAgps)
        {
            const char* firmware = info.firmwareText.c_str();
            m_services.refreshDeviceAgps(CString(plat::utf8ToWide(firmware ? firmware : "")), model,
                                         CString());
        }
        CDeviceInfo copy(info);
        getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_DATA_CHANGED, &copy);
        if (ret != 0)
            return;
        if (!isK2700MZModelName(model))
        {
            m_pUi->messageBox(langText(135), L"Lapmira", kMbOk | kMbIconInformation);
            return;
        }
        usedPercent = info.memoryUsedPercent;
    }
    else if (m_services.refreshDeviceAgps)
    {
        m_services.refreshDeviceAgps(version, device.model, drive);
    }
    notifyDeviceConfigured(type, usedPercent, drive);
}

void CMainFrameCore::downloadAgps()
{
    const DeviceFields_S device = deviceFields();
    const bool onDrive = isRaceLoggerType(device.type);
    if (m_services.runAgpsDialog)
        m_services.runAgpsDialog(onDrive, onDrive ? device.drive : CString());
}

void CMainFrameCore::runWiFiDevice()
{
    if (m_services.runWiFiDeviceDialog)
        m_services.runWiFiDeviceDialog();
}

void CMainFrameCore::login()
{
    if (!isNetworkAvailable())
    {
        m_pUi->messageBox(langText(905), L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    if (webService_V* web = m_services.webService)
        web->runLoginDialog();
    m_pUi->updateUserLabel();
}

void CMainFrameCore::logout()
{
    webService_V* web = m_services.webService;
    if (isNetworkAvailable())
    {
        if (web)
            web->logout();
        m_pUi->updateUserLabel();
        return;
    }
    // Offline: the stored token goes, so the next start does not log in with it.
    if (web)
        logOutStoredUser(*web);
    else
        m_pUi->updateUserLabel();
}

void CMainFrameCore::downloadAllSessions()
{
    if (webService_V* web = m_services.webService)
        web->runSessionSyncDialog();
}

void CMainFrameCore::openWebAddress(const CString& address, const wchar_t* command)
{
    if (address.IsEmpty())
        return;
    if (classifyOpenTarget(address) != kOpenWebAddress)
    {
        writeDebugLog(CString(L"[CMainFrame::") + command + L"] not a web address: " + address + L"\n");
        return;
    }
    m_pUi->openFileOrAddress(address);
}

void CMainFrameCore::goWebSite()
{
    openWebAddress(CRegistrySetting::g_GetWebSiteAddress(), L"OnGoWebSite");
}

void CMainFrameCore::goSocialPage()
{
    openWebAddress(CRegistrySetting::g_GetSocialPageAddress(), L"OnGoSocialPage");
}

void CMainFrameCore::showNews()
{
    if (!isNetworkAvailable())
    {
        m_pUi->messageBox(langText(905), L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    if (queryNewsCount() < 1)
    {
        m_pUi->messageBox(langText(1027), L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    if (webService_V* web = m_services.webService)
        web->runNewsDialog();
}

void CMainFrameCore::openTermsAndPrivacy()
{
    webService_V* web = m_services.webService;
    const CString address = web ? web->serviceAddress() : CString();
    openWebAddress(termsPageAddress(address, CRegistrySetting::g_GetDisplayLanguage()), L"OnTermsAndPrivacy");
}
