#include "DragAnalysisWeb.h"

#include "DlgSetWeight.h"
#include "LapInfoWeb.h"
#include "WebBridge.h"

#include <wx/utils.h>
#include <wx/webview.h>

CPageFileCounter CDragAnalysisWeb::s_counter;

bool CDragAnalysisWeb::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                              long style)
{
    if (!CIeWebBrowser::Create(parent, id, pos, size, style))
        return false;
    webView()->Bind(wxEVT_WEBVIEW_NAVIGATING, &CDragAnalysisWeb::onNavigating, this);
    webView()->Bind(wxEVT_WEBVIEW_NEWWINDOW, [this](wxWebViewEvent& event) {
        const CString url(event.GetURL().ToStdWstring());
        if (isWebUrl(url) && openExternal)
            openExternal(url);
    });
    openExternal = [](const CString& url) { wxLaunchDefaultBrowser(url.GetString()); };
    m_page.hooks.chooseWeights = [this](double& car, double& racer) {
        CDlgSetWeight dlg(car, racer, this);
        if (dlg.ShowModal() != wxID_OK)
            return false;
        car = dlg.m_dCarWeight;
        racer = dlg.m_dRacerWeight;
        return true;
    };
    m_page.hooks.render = [this] { UpdateContent(m_page.session(), m_page.analysis()); };
    return true;
}

void CDragAnalysisWeb::navigate(const CString& url)
{
    m_strOwnNavigation = url;
    CIeWebBrowser::navigate(url);
}

bool CDragAnalysisWeb::UpdateContent(SessList_S* session, CLapAnalysisData* analysis)
{
    m_page.takeOver(session, analysis);
    const CString text = m_page.buildPage();
    const CString folder = reportPageFolder();
    const CString path =
        folder.IsEmpty() ? CString() : folder + L"/" + s_counter.nextName(L"DragAnalysisTempFile%d.htm");
    if (!writeReportPageFile(path, text,
                             L"[CDragAnalysisWeb::UpdateContent] Write analysis Html ... [fail]\n"))
        return false;
    m_strPageFile = path;
    if (webView())
        navigate(pageFileUrl(path));
    return true;
}

void CDragAnalysisWeb::zoomIn()
{
    if (m_page.zoomIn())
        UpdateContent(m_page.session(), m_page.analysis());
}

void CDragAnalysisWeb::zoomOut()
{
    if (m_page.zoomOut())
        UpdateContent(m_page.session(), m_page.analysis());
}

void CDragAnalysisWeb::onNavigating(wxWebViewEvent& event)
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

void CDragAnalysisWeb::onCommand(const CString& command)
{
    // Only the page file written last may command the program.
    const CString current(webView()->GetCurrentURL().ToStdWstring());
    if (m_strPageFile.IsEmpty() || filePathOfUrl(current) != m_strPageFile)
        return;
    m_page.handleJsCommand(command);
}
