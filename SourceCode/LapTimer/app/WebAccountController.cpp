/*
 * Runs the account side of the frame: login and logout, the news, the session download and the web
 * pages opened from options. The first tick of the update timer asks for news. A later one, once
 * setNetworkProbed() has reported, renews the stored login and starts the loop of
 * checkUserLoginStatus(), which runs until the frame closes. The commands that need the service
 * first pass sayIfNoService(), and their requests run through runWebJob(): a worker does the
 * request and returns a closure, which the GUI thread then runs. Closures come back through
 * m_alive, which the destructor ends first.
 */
#include "WebAccountController.h"

#include "DebugLog.h"
#include "FrameCommands.h"
#include "FrameServices.h"
#include "FrameToolCommands.h"
#include "FrameUi.h"
#include "GuiServices.h"
#include "HttpMethod.h"
#include "LangString.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "SessionLevelPoller.h"
#include "WebService.h"
#include "hxlNotifyRegistry.h"

#include "Platform/FormatW.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Cleared by the first tick of timer 2.
std::atomic<bool> g_bNewsCheckPending{true};

namespace
{
// Pause between two passes of checkUserLoginStatus(), so an expired token or a lost network is
// noticed about this long after it happens.
const int kLoginLoopSleepMs = 5000;

// LC_ALL overrides LC_MESSAGES, which overrides LANG, as in POSIX. The pointer belongs to the
// environment: don't free it, and copy the text if it must outlive a change of the variable.
const char* userLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        // A variable set to an empty text counts as unset, so the next name is tried.
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return nullptr;
}

const int kStrNoWebClient = 2100;
// "No web service is set ..." and how to set one.
const int kStrNoService = 2220;
// "The web service address "%s" does not begin with https:// ..."
const int kStrServiceNotHttps = 2500;
// "No address is set for this page ..." with the option's name.
const int kStrNoPageAddress = 2221;

CString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}
} // namespace

// Takes the territory between the first underscore and the encoding or modifier: "de_DE.UTF-8"
// gives "DE", while "en_US.UTF-8" gives "US" and so "Other". A null name, "C" or "de_" has no
// territory and gives an empty location. The comparison is case-sensitive, so "de_de" is "Other"
// too.
CString newsLocationOfLocale(const char* localeName)
{
    if (!localeName)
        return CString();
    const char* underscore = std::strchr(localeName, '_');
    if (!underscore)
        return CString();
    std::string territory(underscore + 1);
    // Without a '.' or '@' the search returns npos, and substr then keeps the whole rest, as for
    // "ja_JP".
    territory = territory.substr(0, territory.find_first_of(".@"));
    if (territory.empty())
        return CString();
    // Widening char by char is enough here, because only these three ASCII codes reach it.
    if (territory == "DE" || territory == "JP" || territory == "TW")
        return CString(std::wstring(territory.begin(), territory.end()));
    return L"Other";
}

CString userNewsLocation()
{
    return newsLocationOfLocale(userLocaleName());
}

CWebAccountController::CWebAccountController(frameHost_V& frame) : m_frame(frame) {}

// The posted closures capture this, so m_alive ends before anything else is torn down. Only the
// probe's thread is joined here; the jobs were started through the frame.
CWebAccountController::~CWebAccountController()
{
    m_alive.end();
    joinWorkers();
}

bool CWebAccountController::onTimer(int id)
{
    if (id != kTimerAutoUpdate)
        return false;
    onAutoUpdateTimer();
    return true;
}

// The joinable() test allows repeated calls, and a call when no probe was ever started.
void CWebAccountController::joinWorkers()
{
    if (m_networkThread.joinable())
        m_networkThread.join();
}

void CWebAccountController::startNetworkProbe()
{
    m_frame.startWorker(m_networkThread, m_frame.workers().checkNetwork);
}

// The order matters: onAutoUpdateTimer() tests m_bNetworkChecked first. Were it set first, a tick
// in between could read the old availability, take the offline path and drop the stored login.
void CWebAccountController::setNetworkProbed(bool available)
{
    m_bNetworkAvailable = available;
    m_bNetworkChecked = true;
}

// Asks the service anew and keeps the answer for the other methods. Without a service the last
// known value stands, and a closing frame gets false without a request.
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

// Works in two stages: the first tick is spent on the news alone, and the following ones do
// nothing until the network probe has reported. The tick after that stops the timer, so the login
// renewal and the loops behind it start once.
void CWebAccountController::onAutoUpdateTimer()
{
    frameUi_V* ui = m_frame.ui();
    webService_V* web = m_frame.services().webService;
    const CGuiPost post = m_alive.post();
    if (g_bNewsCheckPending.exchange(false))
    {
        // The count is a request: a worker asks, the GUI thread shows the icon.
        if (web)
            m_frame.startJob([this, post] {
                if (queryNewsCount() > 0)
                    post([this] {
                        if (!m_frame.isStopping())
                            m_frame.ui()->showNewsIcon();
                    });
            });
        return;
    }
    if (!m_bNetworkChecked)
        return;
    // Stopped before the job starts: a further tick during the renewal would start a second
    // renewal and a second login loop.
    ui->killTimer(kTimerAutoUpdate);
    if (web && m_bNetworkAvailable)
    {
        // The token's renewal and the account's refresh are requests: on a worker; a login that
        // did not last asks for a new one on the GUI thread.
        m_frame.startJob([this, web, post] {
            // Stays true when user login is disabled, so that case goes straight to the update
            // check without a login dialog.
            bool renewed = true;
            if (web->userLoginEnabled())
            {
                const WebUser_S user = web->getLastUser();
                // An empty token fails without a request, so a user who was logged out gets the
                // login dialog.
                renewed = !user.token.IsEmpty() && web->renewToken();
                if (renewed)
                    web->getUserInfo();
            }
            post([this, web, renewed] {
                if (m_frame.isStopping())
                    return;
                if (!renewed)
                {
                    WebUser_S user = web->getLastUser();
                    // Saved before the dialog opens, so if it ends without a login, the rejected
                    // token is no longer stored. The other fields of the user are kept.
                    user.uid = 0;
                    user.token.Empty();
                    web->saveUser(user);
                    web->runLoginDialog();
                }
                if (const auto& startCheck = m_frame.services().startUpdateCheck)
                    startCheck();
                startLoginStatusJobs();
                m_frame.ui()->updateUserLabel();
            });
        });
        return;
    }
    if (web)
    {
        WebUser_S user = web->getLastUser();
        user.uid = 0;
        user.token.Empty();
        web->saveUser(user);
    }
    // This path, offline or without a service, starts no update check, so the broadcast goes out
    // right away.
    getAppNotifyRegistry().broadcast(m_frame.notifyId(), NOTIFY_OFFICIAL_DATA_CHANGED, nullptr);
    startLoginStatusJobs();
    ui->updateUserLabel();
}

// Each call adds another login loop that lasts until the frame closes. It must therefore stay
// behind the one-time part of onAutoUpdateTimer().
void CWebAccountController::startLoginStatusJobs()
{
    if (const auto& body = m_frame.workers().downloadWiFiModelUpdates)
        m_frame.startWorkerJob(body);
    m_frame.startJob([this] { checkUserLoginStatus(); });
}

// Clears the login locally and sends the service nothing; the uid stays. It is called on the GUI
// thread by logout() and on a worker by the login loop, so additions must work on both.
void CWebAccountController::logOutStoredUser(webService_V& web)
{
    web.setLoginState(0);
    WebUser_S user = web.getLastUser();
    user.token.Empty();
    web.saveUser(user);
    m_frame.ui()->updateUserLabel();
}

// Body of the login loop, run on a worker. Only a logged-in user is checked. Both failure branches
// set the login state to 0, so their message appears once and not again on every pass.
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
        // Read again on each pass, because the user can log out or in as someone else between
        // passes.
        const WebUser_S user = web->getLastUser();
        if (!g_bAppClosing)
            m_bNetworkAvailable = web->checkNetwork();
        // One copy for the whole pass: isNetworkAvailable() can change the member from another job
        // between the tests below.
        const bool online = m_bNetworkAvailable;
        if (web->loginState() == 1)
        {
            if (online && web->checkToken())
            {
                // The closing test is handed in so that a long pass can stop early. The grid is
                // refreshed by a posted message, as this is a worker.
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

// isLoggedIn() must come first: it is false without a service, which keeps the pointer from being
// used when null.
bool CWebAccountController::canDownloadAllSessions() const
{
    webService_V* web = m_frame.services().webService;
    return isLoggedIn() && web->hasWindow(kWebWindowSessionSync);
}

// True without a web client, so that the command can still run and showNews() can say what is
// missing.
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

// True means that the user has been told and the command must end. After false, the service exists
// and its address is https, which callers rely on when they use the pointer untested.
bool CWebAccountController::sayIfNoService()
{
    webService_V* web = m_frame.services().webService;
    const CString address = web ? web->serviceAddress() : CString();
    if (web && isHttpsAddress(address.str()))
        return false;
    if (web && !address.IsEmpty())
    {
        // Not https: the client sends no login or token there.
        CString text;
        text.Format(plat::runtimeFormat(langText(kStrServiceNotHttps).GetString()), address);
        m_frame.ui()->messageBox(text, L"Lapmira", kMbOk | kMbIconWarning);
        return true;
    }
    // Not a network fault: either this build has no web client, or no service is set to reach.
    m_frame.ui()->messageBox(langText(web ? kStrNoService : kStrNoWebClient), L"Lapmira",
                             kMbOk | kMbIconInformation);
    return true;
}

// `work` runs on a worker and returns what the GUI thread does next; an empty function means
// nothing. The busy mark stays from the call until that hand-over.
void CWebAccountController::runWebJob(std::function<std::function<void()>()> work)
{
    frameUi_V* ui = m_frame.ui();
    ui->setBusy(true);
    const CGuiPost post = m_alive.post();
    m_frame.startJob([this, post, work = std::move(work)] {
        std::function<void()> then;
        try
        {
            then = work();
        }
        catch (...)
        {
            // The busy mark must still go; the failure is the worker guard's to report.
            post([this] { m_frame.ui()->setBusy(false); });
            throw;
        }
        // The mark goes before `then` runs, as `then` may open a message or dialog that waits for
        // the user.
        post([this, then = std::move(then)] {
            m_frame.ui()->setBusy(false);
            if (then && !m_frame.isStopping())
                then();
        });
    });
    // A closing frame starts nothing: the mark goes at once.
    if (m_frame.isStopping())
        ui->setBusy(false);
}

void CWebAccountController::whenOnline(std::function<void()> online)
{
    runWebJob([this, online = std::move(online)]() -> std::function<void()> {
        if (isNetworkAvailable())
            return online;
        return [this] { m_frame.ui()->messageBox(langText(905), L"Lapmira", kMbOk | kMbIconInformation); };
    });
}

void CWebAccountController::login()
{
    if (sayIfNoService())
        return;
    whenOnline([this] {
        if (webService_V* web = m_frame.services().webService)
            web->runLoginDialog();
        m_frame.ui()->updateUserLabel();
    });
}

// With no web client this only refreshes the label, without a notice. Offline, the service is not
// told, but the stored token is still cleared.
void CWebAccountController::logout()
{
    webService_V* web = m_frame.services().webService;
    if (!web)
    {
        m_frame.ui()->updateUserLabel();
        return;
    }
    // The service is told on a worker; the stored token goes whatever it answers, so the next
    // start does not log in with it.
    runWebJob([this, web]() -> std::function<void()> {
        if (isNetworkAvailable())
            web->logout();
        return [this, web] { logOutStoredUser(*web); };
    });
}

void CWebAccountController::downloadAllSessions()
{
    if (sayIfNoService())
        return;
    if (webService_V* web = m_frame.services().webService)
        web->runSessionSyncDialog();
}

// openFileOrAddress() also opens files, so an option's text that isn't a web address stops here.
// `command` only names the caller in the log.
void CWebAccountController::openWebAddress(const CString& address, const wchar_t* command)
{
    if (classifyOpenTarget(address) != kOpenWebAddress)
    {
        writeDebugLog(CString(L"[CMainFrame::") + command + L"] not a web address: " + address + L"\n");
        return;
    }
    m_frame.ui()->openFileOrAddress(address);
}

// An unset option is explained to the user by name, while a set one that isn't a web address is
// only logged.
void CWebAccountController::openOptionPage(const CString& address, const wchar_t* option, const wchar_t* command)
{
    if (address.IsEmpty())
    {
        CString text;
        text.Format(plat::runtimeFormat(langText(kStrNoPageAddress).GetString()), option);
        m_frame.ui()->messageBox(text, L"Lapmira", kMbOk | kMbIconInformation);
        return;
    }
    openWebAddress(address, command);
}

void CWebAccountController::goWebSite()
{
    openOptionPage(CRegistrySetting::g_GetWebSiteAddress(), L"WebSiteAddress", L"OnGoWebSite");
}

void CWebAccountController::goSocialPage()
{
    openOptionPage(CRegistrySetting::g_GetSocialPageAddress(), L"SocialPageAddress", L"OnGoSocialPage");
}

// Three outcomes come back from the worker: the offline message, the message for no news, or the
// news dialog.
void CWebAccountController::showNews()
{
    if (sayIfNoService())
        return;
    const CString location = userNewsLocation();
    runWebJob([this, location]() -> std::function<void()> {
        if (!isNetworkAvailable())
            return [this] { m_frame.ui()->messageBox(langText(905), L"Lapmira", kMbOk | kMbIconInformation); };
        // Needs no null test, since sayIfNoService() has already ended the command when there is
        // no service.
        webService_V* web = m_frame.services().webService;
        if (web->queryNewsCount(location) < 1)
            return [this] { m_frame.ui()->messageBox(langText(1027), L"Lapmira", kMbOk | kMbIconInformation); };
        return [web] { web->runNewsDialog(); };
    });
}

void CWebAccountController::openTermsAndPrivacy()
{
    if (sayIfNoService())
        return;
    webService_V* web = m_frame.services().webService;
    openWebAddress(termsPageAddress(web->serviceAddress(), CRegistrySetting::g_GetDisplayLanguage()),
                   L"OnTermsAndPrivacy");
}
