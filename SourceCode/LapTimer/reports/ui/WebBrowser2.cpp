/*
 * Hosts a wxWebView that fills a panel. The window is made in two steps, construction and then
 * Create, and GetDocument gives null until the first navigated event has arrived.
 */
#include "WebBrowser2.h"

#include <wx/sizer.h>
#include <wx/webview.h>

bool CWebBrowser2::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // A second call after a successful one fails here, so the existing browser is not replaced or
    // bound twice.
    if (m_pWebView || !wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        return false;
    if (!wxPanel::Create(parent, id, pos, size, style))
        return false;
    m_pWebView = wxWebView::New(this, wxID_ANY, wxWebViewDefaultURLStr);
    if (!m_pWebView)
        return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pWebView, 1, wxEXPAND);
    SetSizer(sizer);
    m_pWebView->Bind(wxEVT_WEBVIEW_NAVIGATED, &CWebBrowser2::onDocumentCommitted, this);
    return true;
}

void CWebBrowser2::Navigate(const CString& url)
{
    if (m_pWebView)
        m_pWebView->LoadURL(url.GetString());
}

wxWebView* CWebBrowser2::GetDocument() const
{
    return m_bHasDocument ? m_pWebView : nullptr;
}

void CWebBrowser2::onDocumentCommitted(wxWebViewEvent& event)
{
    m_bHasDocument = true;
    event.Skip();
}
