#pragma once
// The news window: the maker's news page in an embedded browser. Links followed inside the
// page do not change it: a web address opens in the user's browser, anything else is dropped.

#include "WebBrowser2.h"

#include <wx/dialog.h>

#include <functional>

class wxWebViewEvent;

class CNewsView : public CWebBrowser2
{
public:
    // Loads the news page, which every later navigation is measured against.
    void navigate(const CString& url);
    const CString& homeUrl() const { return m_strHomeUrl; }
    bool homeRequested() const { return m_bNavigated; }
    bool homeLoaded() const { return m_bHomeLoaded; }
    // Pages loaded completely so far (tests wait for them).
    int loadCount() const { return m_nLoads; }

    // Hooks the view's navigation; call after Create.
    void bindNavigation();

private:
    void onNavigating(wxWebViewEvent& event);
    void onNewWindow(wxWebViewEvent& event);

    bool m_bNavigated = false;
    bool m_bHomeLoaded = false;
    CString m_strHomeUrl;
    int m_nLoads = 0;
};

class CDlgWebBrowser : public wxDialog
{
public:
    enum
    {
        IDC_TABS = 1418,
        IDC_NEWS_VIEW = 1070,
    };

    CDlgWebBrowser(wxWindow* parent, const CString& address);

    // Null when no browser engine is available.
    CNewsView* view() { return m_pView; }

private:
    CNewsView* m_pView = nullptr;
};
