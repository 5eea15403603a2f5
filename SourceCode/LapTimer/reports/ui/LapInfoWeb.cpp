#include "LapInfoWeb.h"

#include "WebBridge.h"

#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/webview.h>

CPageFileCounter CLapInfoWeb::s_counter;

CString pageFileUrl(const CString& path)
{
    return CString(wxFileName::FileNameToURL(wxFileName(path.GetString())).ToStdWstring());
}

bool isWebUrl(const CString& url)
{
    CString lower = url.Left(8);
    lower.MakeLower();
    return lower.str().starts_with(L"http://") || lower.str().starts_with(L"https://");
}

bool CLapInfoWeb::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!CIeWebBrowser::Create(parent, id, pos, size, style))
        return false;
    webView()->Bind(wxEVT_WEBVIEW_NAVIGATING, &CLapInfoWeb::onNavigating, this);
    // A page that opens a new window is treated like a link.
    webView()->Bind(wxEVT_WEBVIEW_NEWWINDOW, [this](wxWebViewEvent& event) {
        const CString url(event.GetURL().ToStdWstring());
        if (isWebUrl(url) && openExternal)
            openExternal(url);
    });
    openExternal = [](const CString& url) { wxLaunchDefaultBrowser(url.GetString()); };
    return true;
}

void CLapInfoWeb::navigate(const CString& url)
{
    m_strOwnNavigation = url;
    CIeWebBrowser::navigate(url);
}

bool CLapInfoWeb::UpdateContent(SessList_S* session, CLapAnalysisData* analysis)
{
    m_page.takeOver(session, analysis);
    const CString text = m_page.buildPage();
    const CString folder = reportPageFolder();
    const CString path =
        folder.IsEmpty() ? CString() : folder + L"/" + s_counter.nextName(L"LapInfoTempFile%d.htm");
    if (!writeReportPageFile(path, text, L"[CLapInfoWeb::UpdateContent] Write analysis Html ... [fail]\n"))
        return false;
    m_strPageFile = path;
    if (webView())
        navigate(pageFileUrl(path));
    return true;
}

void CLapInfoWeb::zoomIn()
{
    if (m_page.zoomIn())
        UpdateContent(m_page.session(), m_page.analysis());
}

void CLapInfoWeb::zoomOut()
{
    if (m_page.zoomOut())
        UpdateContent(m_page.session(), m_page.analysis());
}

void CLapInfoWeb::onNavigating(wxWebViewEvent& event)
{
    const CString url(event.GetURL().ToStdWstring());
    event.Skip();
    if (url == m_strOwnNavigation)
    {
        m_strOwnNavigation.Empty();
        return;
    }
    if (isWebUrl(url))
    {
        event.Veto();
        if (openExternal)
            openExternal(url);
    }
}

void CLapInfoWeb::onCommand(const CString& command)
{
    // Only the page file written last may command the program: a stale page, another file in
    // the page folder or a remote page may not.
    const CString current(webView()->GetCurrentURL().ToStdWstring());
    if (m_strPageFile.IsEmpty() || filePathOfUrl(current) != m_strPageFile)
        return;
    m_page.handleJsCommand(command);
}
