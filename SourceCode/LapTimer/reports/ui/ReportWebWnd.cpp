/*
 * Turns the HTML of a page object into a numbered file, loads it and filters what the page then
 * asks for. UpdateContent and showMessage first hand session and model to the page object;
 * showPageText then writes the file and records its path and session id, which onCommand compares
 * before it runs a command. A successful zoom step goes through UpdateContent again.
 */
#include "ReportWebWnd.h"

#include "ReportHtml.h"
#include "WebBridge.h"
#include "WriteFailure.h"

#include <wx/utils.h>
#include <wx/webview.h>

#include <cerrno>
#include <map>
#include <string>

namespace
{
CPageFileCounter& pageFileCounter(const wchar_t* pattern)
{
    // Windows with the same pattern share one counter. The constructor may keep the reference
    // because std::map entries stay in place when other patterns are added.
    static std::map<std::wstring, CPageFileCounter> counters;
    return counters[pattern];
}
} // namespace

bool isWebUrl(const CString& url)
{
    CString lower = url.Left(8);
    lower.MakeLower();
    return lower.str().starts_with(L"http://") || lower.str().starts_with(L"https://");
}

CReportWebWnd::CReportWebWnd(const wchar_t* pageFilePattern, const wchar_t* failLogLine)
    : m_pszPageFilePattern(pageFilePattern), m_counter(pageFileCounter(pageFilePattern)),
      m_pszFailLogLine(failLogLine)
{}

bool CReportWebWnd::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
{
    if (!CIeWebBrowser::Create(parent, id, pos, size, style))
        return false;
    webView()->Bind(wxEVT_WEBVIEW_NAVIGATING, &CReportWebWnd::onNavigating, this);
    // A page that opens a new window is treated like a link.
    webView()->Bind(wxEVT_WEBVIEW_NEWWINDOW, [this](wxWebViewEvent& event) {
        const CString url(event.GetURL().ToStdWstring());
        if (isWebUrl(url) && openExternal)
            openExternal(url);
    });
    // Set by each successful Create, so a replacement has to be installed after Create or it is
    // overwritten.
    openExternal = [](const CString& url) { wxLaunchDefaultBrowser(url.GetString()); };
    return true;
}

void CReportWebWnd::navigate(const CString& url)
{
    // Noted before the load starts, since onNavigating compares the coming event's URL with it.
    m_strOwnNavigation = url;
    CIeWebBrowser::navigate(url);
}

bool CReportWebWnd::UpdateContent(SessList_S* session, CLapAnalysisData* analysis)
{
    CReportPage& page = reportPage();
    page.takeOver(session, analysis);
    return showPageText(page.buildPage(), session ? session->id : 0);
}

void CReportWebWnd::showMessage(const CString& text)
{
    reportPage().takeOver(nullptr, nullptr);
    showPageText(L"<html><body style='background-color:#0E1119; color:#E5E5E5; font-size:14px; "
                 L"margin:20px'><p id='no_report'>" +
                     htmlEscape(text) + L"</p></body></html>",
                 0);
}

bool CReportWebWnd::showPageText(const CString& text, int sessId)
{
    // Cleared so that a failure message does not report the cause of some earlier call.
    errno = 0;
    const CString folder = reportPageFolder();
    if (folder.IsEmpty())
    {
        sayNoPageFolder(errno);
        return false;
    }
    const CString path = folder + L"/" + m_counter.nextName(m_pszPageFilePattern);
    int err = 0;
    if (!writeReportPageFile(path, text, m_pszFailLogLine, &err))
    {
        sayPageNotWritten(path, err);
        return false;
    }
    // Reached only after a successful write. If session 6 is taken over but its file fails, path
    // and id still describe the page of session 5, and onCommand refuses that page's commands
    // because 6 is not 5.
    m_strPageFile = path;
    m_nPageSessId = sessId;
    // Without a browser control the file is still written and recorded, and the result is true.
    if (webView())
        navigate(fileUrlOf(path));
    return true;
}

void CReportWebWnd::zoomIn()
{
    CReportPage& page = reportPage();
    if (page.zoomIn())
        UpdateContent(page.session(), page.analysis());
}

void CReportWebWnd::zoomOut()
{
    CReportPage& page = reportPage();
    if (page.zoomOut())
        UpdateContent(page.session(), page.analysis());
}

void CReportWebWnd::onNavigating(wxWebViewEvent& event)
{
    const CString url(event.GetURL().ToStdWstring());
    event.Skip();
    if (url == m_strOwnNavigation)
    {
        // Good for one navigation only; a later one to the same URL is judged like any other.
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

void CReportWebWnd::onCommand(const CString& command)
{
    // Only the page file written last may command the program: a stale page, another file in
    // the page folder or a remote page may not.
    const CString current(webView()->GetCurrentURL().ToStdWstring());
    // The path is empty until a first page is written, and no command is accepted before that.
    if (m_strPageFile.IsEmpty() || filePathOfUrl(current) != m_strPageFile)
        return;
    // Nor may a page written for another session than the one its page object now holds.
    const SessList_S* session = reportPage().session();
    if (session == nullptr || session->id != m_nPageSessId)
        return;
    reportPage().handleJsCommand(command);
}
