#pragma once
// The drag-analysis report in the embedded browser, the twin of CLapInfoWeb: every render
// writes the whole page into a new file of the run's page folder and shows it; "cmd:" links
// run only when they come from the page file this object wrote last, and links to web pages
// open in the system browser.

#include "DragAnalysisPage.h"
#include "IeWebBrowser.h"
#include "ReportPageFiles.h"

#include <functional>

class CDragAnalysisWeb : public CIeWebBrowser
{
public:
    CDragAnalysisWeb() = default;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Takes over session and model (both borrowed), writes the page and shows it. False when
    // the page file could not be written (nothing is shown then).
    bool UpdateContent(SessList_S* session, CLapAnalysisData* analysis);
    CString exportHtml() { return m_page.exportHtml(); }
    void zoomIn();
    void zoomOut();

    void navigate(const CString& url) override;

    CDragAnalysisPage& page() { return m_page; }
    const CString& pageFile() const { return m_strPageFile; }
    std::function<void(const CString& url)> openExternal;

protected:
    void onCommand(const CString& command) override;

private:
    void onNavigating(wxWebViewEvent& event);

    CDragAnalysisPage m_page;
    CString m_strPageFile;
    CString m_strOwnNavigation;
    static CPageFileCounter s_counter;
};
