#include "WebAccountController.h"

#include "DebugLog.h"
#include "FrameCommands.h"
#include "FrameToolCommands.h"
#include "FrameUi.h"
#include "LangString.h"
#include "MainFrameCore.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "SessionLevelPoller.h"
#include "WebService.h"
#include "hxlNotifyRegistry.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Cleared by the first tick of timer 2.
std::atomic<bool> g_bNewsCheckPending{true};

namespace
{
const int kLoginLoopSleepMs = 5000;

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

const int kStrNoWebClient = 2100;

CString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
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

CString userNewsLocation()
{
    return newsLocationOfLocale(userLocaleName());
}

CWebAccountController::CWebAccountController(CMainFrameCore& frame) : CFrameController(frame) {}

CWebAccountController::~CWebAccountController()
{
    joinWorkers();
}

bool CWebAccountController::onTimer(int id)
{
    if (id != kTimerAutoUpdate)
        return false;
    onAutoUpdateTimer();
    return true;
}

void CWebAccountController::joinWorkers()
{
    if (m_networkThread.joinable())
        m_networkThread.join();
}

void CWebAccountController::startNetworkProbe()
{
    m_frame.startWorker(m_networkThread, m_frame.workers().checkNetwork);
}

void CWebAccountController::setNetworkProbed(bool available)
{
    m_bNetworkAvailable = available;
    m_bNetworkChecked = true;
}

bool CWebAccountController::isNetworkAvailable()
{
    if (g_bAppClosing)
        return false;
    if (webService_V* web = m_frame.services().webService)
        m_bNetworkAvailable = web->checkNetwork();
    return m_bNetworkAvailable;
}

int CWebAccountController::queryNewsCount()
{
    webService_V* web = m_frame.services().webService;
    return web ? web->queryNewsCount(userNewsLocation()) : 0;
}

void CWebAccountController::onAutoUpdateTimer()
{
    frameUi_V* ui = m_frame.ui();
    const FrameServices_S& services = m_frame.services();
    webService_V* web = services.webService;
    if (g_bNewsCheckPending.exchange(false))
    {
        if (queryNewsCount() > 0)
            ui->showNewsIcon();
        return;
    }
    if (!m_bNetworkChecked)
        return;
    ui->killTimer(kTimerAutoUpdate);
    WebUser_S user;
    if (web)
        user = web->getLastUser();
    if (web && m_bNetworkAvailable)
    {
        if (web->userLoginEnabled())
        {
            if (!user.token.IsEmpty() && web->renewToken())
            {
                web->getUserInfo();
            }
            else
            {
                user.uid = 0;
                user.token.Empty();
                web->saveUser(user);
                web->runLoginDialog();
            }
        }
        if (services.startUpdateCheck)
            services.startUpdateCheck();
    }
    else
    {
        if (web)
        {
            user.uid = 0;
            user.token.Empty();
            web->saveUser(user);
        }
        getAppNotifyRegistry().broadcast(m_frame.notifyId(), NOTIFY_OFFICIAL_DATA_CHANGED, nullptr);
    }
    ui->updateUserLabel();
    if (const auto& body = m_frame.workers().downloadWiFiModelUpdates)
        m_frame.startJob([this, body] { body(&m_frame); });
    m_frame.startJob([this] { checkUserLoginStatus(); });
}

void CWebAccountController::logOutStoredUser(webService_V& web)
{
    web.setLoginState(0);
    WebUser_S user = web.getLastUser();
    user.token.Empty();
    web.saveUser(user);
    m_frame.ui()->updateUserLabel();
}

void CWebAccountController::checkUserLoginStatus()
{
    webService_V* web = m_frame.services().webService;
    if (!web)
        return;
    CSessListDb* sessListDb = m_frame.sessListDb();
    frameUi_V* ui = m_frame.ui();
    // Status requests go on where the last pass stopped.
    CSessionLevelPoller levelPoller;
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
                if (sessListDb &&
                    levelPoller.runPass(
                        *sessListDb, user.uid, [web](SessList_S& s) { return web->syncSessionLevel(s); },
                        [] { return g_bAppClosing.load(); }))
                    ui->postFrameMessage(kMsgRefreshSessionGrid, 0, 0);
            }
            else if (online)
            {
                writeDebugLog(L"\n[checkUserLoginStatus] Check token ... [expired]\n");
                logOutStoredUser(*web);
                writeDebugLog(L"[checkUserLoginStatus] Logout ... [done]\n");
                ui->messageBox(langText(1013), L"Lapmira", kMbOk | kMbIconInformation);
            }
            else
            {
                writeDebugLog(L"\n[checkUserLoginStatus] No network\n");
                logOutStoredUser(*web);
                ui->messageBox(langText(1039), L"Lapmira", kMbOk | kMbIconInformation);
            }
        }
        if (!m_frame.sleepUnlessClosing(kLoginLoopSleepMs))
            break;
    }
}

bool CWebAccountController::canLogin() const
{
    // Without a web client nobody is logged in (the command then says there is no client).
    webService_V* web = m_frame.services().webService;
    return !web || (web->hasWindow(kWebWindowLogin) && web->loginState() == 0);
}

bool CWebAccountController::canDownloadAllSessions() const
{
    webService_V* web = m_frame.services().webService;
    return isLoggedIn() && web->hasWindow(kWebWindowSessionSync);
}

bool CWebAccountController::canShowNews() const
{
    webService_V* web = m_frame.services().webService;
    return !web || web->hasWindow(kWebWindowNews);
}

bool CWebAccountController::canOpenDevOptions() const
{
    webService_V* web = m_frame.services().webService;
    return web && web->hasWindow(kWebWindowDevOptions);
}

bool CWebAccountController::isLoggedIn() const
{
    webService_V* web = m_frame.services().webService;
    return web && web->loginState() == 1;
}

bool CWebAccountController::sayIfNoWebClient()
{
    if (m_frame.services().webService)
        return false;
    // Not a network fault: this build has no web client to reach the service with.
    m_frame.ui()->messageBox(langText(kStrNoWebClient), L"Lapmira", kMbOk | kMbIconInformation);
    return true;
}

void CWebAccountController::login()
{
    if (sayIfNoWebClient())
        return;
    if (!isNetworkAvailable())
    {
        m_frame.ui()->messageBox(langText(905), L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    if (webService_V* web = m_frame.services().webService)
        web->runLoginDialog();
    m_frame.ui()->updateUserLabel();
}

void CWebAccountController::logout()
{
    webService_V* web = m_frame.services().webService;
    if (isNetworkAvailable())
    {
        if (web)
            web->logout();
        m_frame.ui()->updateUserLabel();
        return;
    }
    // Offline: the stored token goes, so the next start does not log in with it.
    if (web)
        logOutStoredUser(*web);
    else
        m_frame.ui()->updateUserLabel();
}

void CWebAccountController::downloadAllSessions()
{
    if (webService_V* web = m_frame.services().webService)
        web->runSessionSyncDialog();
}

void CWebAccountController::openWebAddress(const CString& address, const wchar_t* command)
{
    if (address.IsEmpty())
        return;
    if (classifyOpenTarget(address) != kOpenWebAddress)
    {
        writeDebugLog(CString(L"[CMainFrame::") + command + L"] not a web address: " + address + L"\n");
        return;
    }
    m_frame.ui()->openFileOrAddress(address);
}

void CWebAccountController::goWebSite()
{
    openWebAddress(CRegistrySetting::g_GetWebSiteAddress(), L"OnGoWebSite");
}

void CWebAccountController::goSocialPage()
{
    openWebAddress(CRegistrySetting::g_GetSocialPageAddress(), L"OnGoSocialPage");
}

void CWebAccountController::showNews()
{
    if (sayIfNoWebClient())
        return;
    if (!isNetworkAvailable())
    {
        m_frame.ui()->messageBox(langText(905), L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    if (queryNewsCount() < 1)
    {
        m_frame.ui()->messageBox(langText(1027), L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    if (webService_V* web = m_frame.services().webService)
        web->runNewsDialog();
}

void CWebAccountController::openTermsAndPrivacy()
{
    webService_V* web = m_frame.services().webService;
    const CString address = web ? web->serviceAddress() : CString();
    openWebAddress(termsPageAddress(address, CRegistrySetting::g_GetDisplayLanguage()), L"OnTermsAndPrivacy");
}
