/*
 * Joins a browser control to the map page controller. Messages from the page script are checked,
 * queued and later passed on by a timer through relayCommand, which leads to commandHook and so to
 * the controller's onJsCommand. The delay keeps a command from running inside the engine's own
 * event or during a call into the page.
 */
#include "GoogleMapHtmlCtrl.h"

#include "DebugLog.h"
#include "WebBridge.h"
#include "WebPage.h"
#include "hxlLib.h"

#include <wx/utils.h>
#include <wx/webview.h>

namespace
{
const wchar_t kHandler[] = L"lapmiraJsCmd";
// The built-in engine's window.jsCmd: its text goes to the script message handler above.
const wchar_t kJsCmdScript[] =
    L"window.jsCmd = { Call: function (text) {"
    L" window.webkit.messageHandlers.lapmiraJsCmd.postMessage(String(text)); } };";

// URL schemes ignore case; the dispatcher does not, so a leading "CMD:" is lowered here.
CString lowerCommandScheme(const CString& text)
{
    std::wstring s = text.str();
    // Replaces three characters and leaves the colon, so "CMD:x" becomes "cmd:x".
    if (s.size() >= 4 && s.compare(0, 4, L"CMD:") == 0)
        s.replace(0, 3, L"cmd");
    return CString(s);
}
} // namespace

CGoogleMapHtmlCtrl::CGoogleMapHtmlCtrl() : m_pMap(std::make_unique<CMapPageCtrl>(*this, 0))
{
    m_pMap->m_programFolder = getHxlLib().getProgramFolder();
    m_retry.onFire = [this] { deliverScriptCommands(); };
}

CGoogleMapHtmlCtrl::~CGoogleMapHtmlCtrl()
{
    // The browser window may outlive this object until its deferred deletion.
    if (CIeWebCtrl* ctrl = control(); ctrl && ctrl->webView())
        ctrl->webView()->Unbind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &CGoogleMapHtmlCtrl::onScriptMessage, this);
    // One call is enough whatever the count, because setBusy begins the cursor only on the step
    // from 0 to 1.
    if (m_nBusy > 0)
        wxEndBusyCursor();
}

obWebBrowser::CIeWebCtrl* CGoogleMapHtmlCtrl::create(int engineKind, wxWindow* parent)
{
    // Saved across the swap, since the new controller starts without the program folder.
    const CString program = m_pMap->m_programFolder;
    m_pMap = std::make_unique<CMapPageCtrl>(*this, engineKind);
    m_pMap->m_programFolder = program;
    CIeWebCtrl* ctrl = obWebBrowser::create(engineKind, parent);
    if (ctrl && engineKind == 0 && ctrl->webView())
    {
        wxWebView* view = ctrl->webView();
        if (view->AddScriptMessageHandler(kHandler))
        {
            // Injected at document start so that window.jsCmd exists before the page's own scripts
            // run.
            view->AddUserScript(kJsCmdScript, wxWEBVIEW_INJECT_AT_DOCUMENT_START);
            view->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &CGoogleMapHtmlCtrl::onScriptMessage, this);
        }
    }
    return ctrl;
}

void CGoogleMapHtmlCtrl::onScriptMessage(wxWebViewEvent& event)
{
    CIeWebCtrl* ctrl = control();
    if (!ctrl)
        return;
    // Checked on arrival, not on delivery, because the browser may show another page by then.
    const CString page(ctrl->webView()->GetCurrentURL().ToStdWstring());
    if (!isProgramPageUrl(page))
    {
        writeDebugLog(L"[CGoogleMapHtmlCtrl] dropped a script command from a page the program did not write\n");
        return;
    }
    m_scriptCommands.push_back(lowerCommandScheme(CString(event.GetString().ToStdWstring())));
    // Answered after the engine has finished with the message.
    if (!m_retry.IsRunning())
        m_retry.StartOnce(1);
}

void CGoogleMapHtmlCtrl::deliverScriptCommands()
{
    if (m_bDelivering || CWebPage::scriptRunning())
    {
        // The queue stays as it is and is tried again in 20 ms. m_bDelivering covers a timer that
        // fires while a relayed command runs an event loop of its own.
        m_retry.StartOnce(20);
        return;
    }
    m_bDelivering = true;
    // The control is looked up again each round, as a command may have closed the browser. Each
    // command leaves the queue before it is relayed, so it is not delivered twice.
    while (!m_scriptCommands.empty() && control())
    {
        const CString command = m_scriptCommands.front();
        m_scriptCommands.pop_front();
        control()->relayCommand(command);
    }
    m_bDelivering = false;
}

void CGoogleMapHtmlCtrl::commandHook(const CString& command)
{
    bool cancel = false;
    m_pMap->onJsCommand(command, &cancel);
}

bool CGoogleMapHtmlCtrl::hasBrowser() const
{
    return control() != nullptr;
}

bool CGoogleMapHtmlCtrl::callJs(const CString& function, const std::vector<CString>& args)
{
    return obWebBrowser::callJs(function, args);
}

void CGoogleMapHtmlCtrl::viewSize(int& width, int& height) const
{
    width = height = 0;
    if (CIeWebCtrl* ctrl = control())
        ctrl->GetSize(&width, &height);
}

void CGoogleMapHtmlCtrl::setBusy(bool busy)
{
    if (busy)
    {
        // Calls nest: after two with true, the first false leaves the cursor busy and the second
        // ends it. A false at count 0 does nothing.
        if (m_nBusy++ == 0)
            wxBeginBusyCursor();
    }
    else if (m_nBusy > 0 && --m_nBusy == 0)
        wxEndBusyCursor();
}
