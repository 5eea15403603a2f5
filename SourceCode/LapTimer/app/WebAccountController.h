#pragma once
// The frame's web side: the network probe of the start, timer 2's start-up web work (the news
// count, the login, the update check), the login-status loop that runs from then until the
// frame closes, and the account and web commands. Every one does nothing web-related without
// a web client (FrameServices_S::webService).
//
// Threads: the network fields are written by the probe, the login loop and the commands, and
// read by the timers and the track commands.

#include "FrameController.h"

#include "Platform/mfc/CString.h"

#include <atomic>
#include <thread>

class webService_V;

// True until the first tick of timer 2 has asked for the news count.
extern std::atomic<bool> g_bNewsCheckPending;

// The location text the news count is asked for, from a locale name such as "de_DE.UTF-8":
// "DE", "JP", "TW", "Other", or empty when the name carries no territory.
CString newsLocationOfLocale(const char* localeName);
// The location of this user's locale (LC_ALL, LC_MESSAGES, LANG).
CString userNewsLocation();

class CWebAccountController : public CFrameController
{
public:
    explicit CWebAccountController(CMainFrameCore& frame);
    ~CWebAccountController() override;

    bool onTimer(int id) override;
    void joinWorkers() override;

    // Starts the network probe (FrameWorkers_S::checkNetwork) while the frame is created.
    void startNetworkProbe();
    // The probe's end: its answer, then the mark timer 2 waits for.
    void setNetworkProbed(bool available);
    // The last answer, without asking again.
    bool networkAvailable() const { return m_bNetworkAvailable; }
    // Probes the network again when there is a web client; false while closing.
    bool isNetworkAvailable();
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

private:
    friend class CFrameControllerProbe;

    void onAutoUpdateTimer();
    void logOutStoredUser(webService_V& web);
    // Without a web client: says so (rather than blaming the network) and returns true.
    bool sayIfNoWebClient();
    // Opens an http(s) address in the browser; anything else is refused and logged.
    void openWebAddress(const CString& address, const wchar_t* command);

    std::thread m_networkThread;
    std::atomic<bool> m_bNetworkChecked{false};
    std::atomic<bool> m_bNetworkAvailable{false};
};
