#pragma once
// The window that hosts the embedded browser (wxWebView over WebKitGTK). The report pages and
// the news view derive from it and handle the view's navigation events themselves.

#include "Platform/mfc/CString.h"

#include <wx/panel.h>

class wxWebView;
class wxWebViewEvent;

class CWebBrowser2 : public wxPanel
{
public:
    CWebBrowser2() = default;

    // The window and its browser, which starts on an empty page. False when the window cannot
    // be made or no browser engine is available.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    void Navigate(const CString& url);
    // The browser once a page has been loaded into it; null before.
    wxWebView* GetDocument() const;
    // The browser itself (null before Create), for binding its events.
    wxWebView* webView() const { return m_pWebView; }

private:
    void onDocumentCommitted(wxWebViewEvent& event);

    wxWebView* m_pWebView = nullptr;
    bool m_bHasDocument = false;
};
