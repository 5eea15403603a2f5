/*
 * Owns one browser control through a weak reference, which turns null when the window is destroyed
 * from elsewhere, for example with its parent. The other methods therefore test the control before
 * using it.
 */
#include "obWebBrowser.h"

#include "FileUrl.h"
#include "MapPageText.h"
#include "WriteFailure.h"

#include <wx/msgdlg.h>

namespace
{
constexpr wxWindowID kBrowserCtrlId = 10001;
}

obWebBrowser::~obWebBrowser()
{
    if (CIeWebCtrl* ctrl = control())
    {
        // Detached before Destroy, because the derived object is already gone here and its hooks
        // must not be called.
        ctrl->detach();
        ctrl->Destroy();
    }
}

obWebBrowser::CIeWebCtrl* obWebBrowser::create(int engineKind, wxWindow* parent)
{
    m_nEngineKind = engineKind;
    auto* ctrl = new CIeWebCtrl(this);
    if (!ctrl->Create(parent, kBrowserCtrlId, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE))
    {
        // A control that got a native window must go through Destroy; one without is simply
        // deleted. m_pCtrl is not touched on failure.
        if (ctrl->GetHandle())
            ctrl->Destroy();
        else
            delete ctrl;
        return nullptr;
    }
    m_pCtrl = ctrl;
    return ctrl;
}

bool obWebBrowser::callJs(const CString& function, const std::vector<CString>& args)
{
    return m_pCtrl && m_pCtrl->callJs(function, args);
}

void obWebBrowser::navigate(const CString& url)
{
    if (m_pCtrl)
        m_pCtrl->navigate(url);
}

bool obWebBrowser::loadHtml(const CString& html, const CString& path)
{
    int err = 0;
    if (!saveMapPageText(path, html.str(), false, &err))
    {
        wxMessageBox(wxString(fileWriteFailureText(path, err).str()), L"Lapmira", wxOK | wxICON_ERROR);
        return false;
    }
    navigate(fileUrlOf(path));
    return true;
}

obWebBrowser::CIeWebCtrl* obWebBrowser::control() const
{
    // The downcast holds because only create sets m_pCtrl, always to a CIeWebCtrl.
    return static_cast<CIeWebCtrl*>(m_pCtrl.get());
}

CString obWebBrowser::lastJsError() const
{
    return m_pCtrl ? m_pCtrl->page().GetLastError() : CString();
}
