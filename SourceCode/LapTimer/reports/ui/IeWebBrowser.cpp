#include "IeWebBrowser.h"

#include "DebugLog.h"
#include "WebBridge.h"

#include <wx/uri.h>
#include <wx/webview.h>

namespace
{
const wchar_t kAppDataScript[] =
    L"(function(){var e=document.getElementById(\"appData\");return e?e.innerText:\"\";})()";

// Scheme and host only: the rest of a remote address may carry a session token.
CString originOf(const CString& url)
{
    const wxURI uri(url.GetString());
    return CString((uri.GetScheme() + L"://" + uri.GetServer()).ToStdWstring());
}
} // namespace

bool CIeWebBrowser::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
{
    if (!CWebBrowser2::Create(parent, id, pos, size, style))
        return false;
    webView()->Bind(wxEVT_WEBVIEW_NAVIGATING, &CIeWebBrowser::onBeforeNavigate, this);
    webView()->Bind(wxEVT_WEBVIEW_LOADED, &CIeWebBrowser::onLoaded, this);
    m_retryTimer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { deliverCommands(); });
    return true;
}

void CIeWebBrowser::navigate(const CString& url)
{
    Navigate(url);
}

bool CIeWebBrowser::callJs(const CString& function, const std::vector<CString>& args)
{
    wxWebView* document = GetDocument();
    if (!document)
        return false;
    if (!m_page.GetDocument())
        m_page.SetDocument(document);
    return m_page.CallJScript(function, args);
}

CString CIeWebBrowser::getAppDataText()
{
    CString text;
    CString error;
    if (!CWebPage::runScript(GetDocument(), kAppDataScript, text, error))
        return CString();
    return text;
}

void CIeWebBrowser::onBeforeNavigate(wxWebViewEvent& event)
{
    const CString url(event.GetURL().ToStdWstring());
    if (!isCommandText(url))
    {
        event.Skip();
        return;
    }
    // The page is read only after the navigation is refused: the engine waits for this
    // decision, and a script run inside it could wait for the engine.
    event.Veto();
    m_pendingCommands.push_back({url, CString(webView()->GetCurrentURL().ToStdWstring())});
    CallAfter(&CIeWebBrowser::deliverCommands);
}

void CIeWebBrowser::deliverCommands()
{
    // Commands go out one at a time and in order, never from inside a script call that is
    // waiting for its answer (the page's own navigation often comes from one).
    if (m_bDelivering)
        return;
    if (CWebPage::scriptRunning())
    {
        if (!m_retryTimer.IsRunning())
            m_retryTimer.StartOnce(20);
        return;
    }
    m_bDelivering = true;
    while (!m_pendingCommands.empty())
    {
        const PendingCommand_S pending = m_pendingCommands.front();
        m_pendingCommands.pop_front();
        deliverCommand(pending);
    }
    m_bDelivering = false;
}

void CIeWebBrowser::deliverCommand(const PendingCommand_S& pending)
{
    const CString currentUrl(webView()->GetCurrentURL().ToStdWstring());
    if (!isProgramPageUrl(pending.pageUrl) || currentUrl != pending.pageUrl)
    {
        writeDebugLog(L"[CIeWebBrowser] dropped a command from a page the program did not write: " +
                      originOf(pending.pageUrl) + L"\n");
        return;
    }
    const CString command = commandOfNavigation(pending.url, getAppDataText());
    if (!command.IsEmpty())
        onCommand(command);
}

void CIeWebBrowser::onLoaded(wxWebViewEvent& event)
{
    m_strLastUrl = CString(event.GetURL().ToStdWstring());
    onNavigateComplete(m_strLastUrl);
    event.Skip();
}
