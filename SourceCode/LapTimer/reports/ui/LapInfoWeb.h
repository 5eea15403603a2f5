#pragma once
// The lap-information report in the embedded browser. Every render writes the whole page into
// a new file of the run's page folder and shows it; the page's links come back as "cmd:"
// navigations, which run only when they come from the page file this object wrote last.
// Links to web pages open in the system browser, never inside the control.

#include "IeWebBrowser.h"
#include "LapInfoPage.h"
#include "ReportPageFiles.h"

#include <functional>

class CLapInfoWeb : public CIeWebBrowser
{
public:
    CLapInfoWeb() = default;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Takes over session and model (both borrowed), writes the page and shows it. False when
    // the page file could not be written (nothing is shown then).
    bool UpdateContent(SessList_S* session, CLapAnalysisData* analysis);
    CString exportHtml() { return m_page.exportHtml(); }
    // One zoom step and a new render; nothing at the limit.
    void zoomIn();
    void zoomOut();

    void navigate(const CString& url) override;

    CLapInfoPage& page() { return m_page; }
    const CString& pageFile() const { return m_strPageFile; }
    // How a web link leaves the program; the system browser unless a test replaces it.
    std::function<void(const CString& url)> openExternal;

protected:
    void onCommand(const CString& command) override;

private:
    void onNavigating(wxWebViewEvent& event);

    CLapInfoPage m_page;
    CString m_strPageFile;
    CString m_strOwnNavigation; // the URL the program itself is loading
    static CPageFileCounter s_counter;
};

// The file: URL of a local path.
CString pageFileUrl(const CString& path);
// True for http: and https: addresses, whatever their case.
bool isWebUrl(const CString& url);
