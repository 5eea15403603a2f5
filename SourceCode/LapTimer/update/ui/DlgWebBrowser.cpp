#include "DlgWebBrowser.h"

#include "DebugLog.h"
#include "GuiServices.h"
#include "NewsPage.h"

#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/webview.h>

void CNewsView::navigate(const CString& url)
{
    m_strHomeUrl = url;
    Navigate(url);
}

void CNewsView::bindNavigation()
{
    if (!webView())
        return;
    webView()->Bind(wxEVT_WEBVIEW_NAVIGATING, &CNewsView::onNavigating, this);
    webView()->Bind(wxEVT_WEBVIEW_NEWWINDOW, &CNewsView::onNewWindow, this);
    webView()->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& e) {
        ++m_nLoads;
        m_bHomeLoaded = m_bHomeLoaded || m_bNavigated;
        e.Skip();
    });
}

void CNewsView::onNavigating(wxWebViewEvent& event)
{
    const std::wstring url = event.GetURL().ToStdWstring();
    // The browser starts on an empty page of its own before the news page is asked for.
    if (m_strHomeUrl.IsEmpty())
        return;
    const bool mainFrame = event.GetTarget().empty();
    const NewsNavigation_E what =
        newsNavigation(m_bNavigated, m_bHomeLoaded, mainFrame, url, m_strHomeUrl.str());
    // The browser's own first empty page is no request of the news page.
    m_bNavigated = m_bNavigated || url == m_strHomeUrl.str();
    // A reload: the page's frames and redirects come again.
    if (url == m_strHomeUrl.str())
        m_bHomeLoaded = false;
    switch (what)
    {
    case kNewsNavigationLoad:
        return;
    case kNewsNavigationOpenInBrowser:
        event.Veto();
        guiServices().openWebAddress(CString(url));
        return;
    case kNewsNavigationDrop:
        event.Veto();
        writeDebugLog(CString(L"[CNewsView] not a web address: ") + CString(url) + L"\n");
        return;
    }
}

void CNewsView::onNewWindow(wxWebViewEvent& event)
{
    // A link meant for a window of its own is a followed link too.
    const std::wstring url = event.GetURL().ToStdWstring();
    if (newsNavigation(true, true, true, url, std::wstring()) == kNewsNavigationOpenInBrowser)
        guiServices().openWebAddress(CString(url));
    else
        writeDebugLog(CString(L"[CNewsView] not a web address: ") + CString(url) + L"\n");
}

CDlgWebBrowser::CDlgWebBrowser(wxWindow* parent, const CString& address)
    : wxDialog(parent, wxID_ANY, _("News"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* tabs = new wxNotebook(this, IDC_TABS);
    auto* view = new CNewsView;
    if (view->Create(tabs, IDC_NEWS_VIEW))
    {
        m_pView = view;
        tabs->AddPage(view, _("Web News"), true);
        view->bindNavigation();
    }
    else
        delete view;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tabs, 1, wxEXPAND | wxALL, ConvertDialogToPixels(wxSize(7, 0)).x);
    SetSizer(sizer);
    SetClientSize(ConvertDialogToPixels(wxSize(385, 213)));
    CentreOnScreen();
    if (m_pView)
        m_pView->navigate(address);
}
