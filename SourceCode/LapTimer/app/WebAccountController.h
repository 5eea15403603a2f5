#pragma once
// The frame's web side: the network probe of the start, timer 2's start-up web work (the news
// count, the login, the update check), the login-status loop that runs from then until the
// frame closes, and the account and web commands. Every one does nothing web-related without
// a web client (FrameServices_S::webService).
//
// Threads: the network fields are written by the probe, the login loop and the commands, and
// read by the timers and the track commands.

#include "FrameController.h"
#include "FrameHost.h"
#include "GuiServices.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class webService_V;

// True until the first tick of timer 2 has asked for the news count.
extern std::atomic<bool> g_bNewsCheckPending;

// The location text the news count is asked for, from a locale name such as "de_DE.UTF-8":
// "DE", "JP", "TW", "Other", or empty when the name carries no territory.
CString newsLocationOfLocale(const char* localeName);
// The location of this user's locale (LC_ALL, LC_MESSAGES, LANG).
CString userNewsLocation();

class CWebAccountController : public CFrameController, public webJobRunner_V
{
public:
    explicit CWebAccountController(frameHost_V& frame);
    ~CWebAccountController() override;

    bool onTimer(int id) override;
    void joinWorkers() override;

    // Starts the network probe (FrameWorkers_S::checkNetwork) while the frame is created.
    void startNetworkProbe();
    // The probe's end: its answer, then the mark timer 2 waits for.
    void setNetworkProbed(bool available);
    // The last answer, without asking again.
    bool networkAvailable() const { return m_bNetworkAvailable; }
    // Probes the network again when there is a web client; false while closing. Blocks for up
    // to the probe's limit: never on the GUI thread.
    bool isNetworkAvailable() override;
    int queryNewsCount();

    // The login-status loop, from timer 2 until the frame closes.
    void checkUserLoginStatus();

    // The commands' enable rules: the web client's login state 0 (also without a web client)
    // or 1; a command whose window the client lacks stays disabled.
    bool canLogin() const;
    bool isLoggedIn() const;
    bool canDownloadAllSessions() const;
    bool canShowNews() const;
    bool canOpenDevOptions() const;
    void login();
    void logout();
    void downloadAllSessions();
    void goWebSite();
    void goSocialPage();
    void showNews();
    void openTermsAndPrivacy();

    // Without a web client, or with no service address set: says which (rather than blaming
    // the network) and returns true.
    bool sayIfNoService() override;
    // Runs `work` (network requests) on a worker while the frame shows the wait cursor; what it
    // returns then runs on the GUI thread, unless the frame has gone by then.
    void runWebJob(std::function<std::function<void()>()> work) override;
    // runWebJob for a command that needs the service: the probe on the worker, then 905 when it
    // fails, else `online` on the GUI thread.
    void whenOnline(std::function<void()> online) override;

private:
    friend class CFrameControllerProbe;

    void onAutoUpdateTimer();
    // The WiFi model downloads and the login-status loop, once the start-up web work is done.
    void startLoginStatusJobs();
    void logOutStoredUser(webService_V& web);
    // Opens an http(s) address in the browser; anything else is refused and logged.
    void openWebAddress(const CString& address, const wchar_t* command);
    // A page whose address is an option: says which option to set when it is empty.
    void openOptionPage(const CString& address, const wchar_t* option, const wchar_t* command);

    frameHost_V& m_frame;
    std::thread m_networkThread;
    // Ended on the GUI thread when the controller goes: a job's GUI part is then dropped.
    CGuiAlive m_alive;
    std::atomic<bool> m_bNetworkChecked{false};
    std::atomic<bool> m_bNetworkAvailable{false};
};
