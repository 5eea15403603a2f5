#pragma once
// The browser with a page-to-program command bridge and program-to-page script calls.
//
// A page sends a command by navigating to a short "cmd:" URL, after putting the full command,
// which may be longer than a URL, into its element "appData". Such navigations never proceed.
// Only pages the program wrote itself (files in its temporary work folders) reach the command
// hook; a command from any other page (the news, a remote page) is dropped and logged.

#include "WebBrowser2.h"
#include "WebPage.h"

#include <wx/timer.h>

#include <deque>
#include <vector>

class CIeWebBrowser : public CWebBrowser2
{
public:
    // The browser window and its event handling.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    virtual void navigate(const CString& url);
    // Calls a function of the loaded page (see CWebPage); false when no page is loaded or the
    // call failed, with the reason in page().GetLastError().
    bool callJs(const CString& function, const std::vector<CString>& args);
    // The text of the page's element "appData"; empty when there is none.
    CString getAppDataText();

    const CString& lastUrl() const { return m_strLastUrl; }
    const CWebPage& page() const { return m_page; }

protected:
    // A page finished loading.
    virtual void onNavigateComplete(const CString& url) { (void)url; }
    // A command from a page the program wrote.
    virtual void onCommand(const CString& command) = 0;

private:
    struct PendingCommand_S
    {
        CString url;
        CString pageUrl; // the page that navigated
    };

    void onBeforeNavigate(wxWebViewEvent& event);
    void onLoaded(wxWebViewEvent& event);
    void deliverCommands();
    void deliverCommand(const PendingCommand_S& pending);

    CWebPage m_page;
    CString m_strLastUrl;
    std::deque<PendingCommand_S> m_pendingCommands;
    wxTimer m_retryTimer;
    bool m_bDelivering = false;
};
