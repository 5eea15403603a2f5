#pragma once
// A report page in the embedded browser. Every render writes the whole page into a new file of
// the run's page folder and shows it; the page's links come back as "cmd:" navigations, which
// run only when they come from the page file this window wrote last. Links to web pages open in
// the system browser, never inside the control. A report window says only which page it shows,
// how its files are named and what the debug log says when one cannot be written.

#include "IeWebBrowser.h"
#include "ReportPage.h"
#include "ReportPageFiles.h"

#include <functional>

class CReportWebWnd : public CIeWebBrowser
{
public:
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Takes over session and model (both borrowed), writes the page and shows it. False when
    // the page file could not be written (nothing is shown then).
    bool UpdateContent(SessList_S* session, CLapAnalysisData* analysis);
    // Shows an empty page and lets go of session and model: nothing on it can act any more.
    void clearContent() { UpdateContent(nullptr, nullptr); }
    // Lets go of session and model like clearContent, and shows one line of text instead (why
    // this tab has no report).
    void showMessage(const CString& text);
    // Whether a page was written and its page object holds a session (not cleared since).
    bool hasContent() { return !m_strPageFile.IsEmpty() && reportPage().session() != nullptr; }
    CString exportHtml() { return reportPage().exportHtml(); }
    // One zoom step and a new render; nothing at the limit.
    void zoomIn();
    void zoomOut();

    void navigate(const CString& url) override;

    const CString& pageFile() const { return m_strPageFile; }
    // The page object behind the window, as every report has it.
    virtual CReportPage& reportPage() = 0;
    // How a web link leaves the program; the system browser unless a test replaces it.
    std::function<void(const CString& url)> openExternal;

protected:
    // pageFilePattern names the page files with one "%d" ("LapInfoTempFile%d.htm"); every window
    // with the same pattern numbers its files with one counter. failLogLine goes to the debug log
    // when a page file cannot be written.
    CReportWebWnd(const wchar_t* pageFilePattern, const wchar_t* failLogLine);

    void onCommand(const CString& command) override;

private:
    void onNavigating(wxWebViewEvent& event);
    bool showPageText(const CString& text, int sessId);

    const wchar_t* m_pszPageFilePattern;
    CPageFileCounter& m_counter;
    const wchar_t* m_pszFailLogLine;
    CString m_strPageFile;
    int m_nPageSessId = 0;      // the session the page file was written for; 0 for none
    CString m_strOwnNavigation; // the URL the program itself is loading
};

// True for http: and https: addresses, whatever their case.
bool isWebUrl(const CString& url);
