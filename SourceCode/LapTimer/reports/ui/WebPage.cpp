#include "WebPage.h"

#include "WebBridge.h"

#include <wx/log.h>

namespace
{
int g_nScriptDepth = 0; // GUI thread only

} // namespace

bool CWebPage::SetDocument(wxWebView* document)
{
    if (!document)
    {
        SetError(L"NULL pointer");
        return false;
    }
    m_pDocument = document;
    return true;
}

bool CWebPage::runScript(wxWebView* view, const CString& script, CString& output, CString& error)
{
    if (!view)
    {
        error = L"NULL pointer";
        return false;
    }
    // The browser loses the answer of the outer call when a second one starts while it waits.
    if (g_nScriptDepth > 0)
    {
        error = L"Another script call is still waiting for its answer";
        return false;
    }
    wxString out;
    bool ran;
    {
        // The scripts built here catch what they throw; wxWebView would only log a failure of
        // the engine itself, in a window of its own.
        wxLogNull noLogWindow;
        ++g_nScriptDepth;
        ran = view->RunScript(script.GetString(), &out);
        --g_nScriptDepth;
    }
    if (!ran)
    {
        error = L"The browser could not run the script";
        return false;
    }
    output = CString(out.ToStdWstring());
    return true;
}

bool CWebPage::scriptRunning()
{
    return g_nScriptDepth > 0;
}

bool CWebPage::CallJScript(const CString& function, const std::vector<CString>& args, CString* result)
{
    if (!m_pDocument)
    {
        SetError(L"NULL pointer");
        return false;
    }
    CString script;
    CString error;
    if (!buildJsCallScript(function, args, script, error))
    {
        SetError(error);
        return false;
    }
    CString output;
    if (!runScript(m_pDocument, script, output, error))
    {
        SetError(error);
        return false;
    }
    CString value;
    if (!parseJsCallOutput(output, value, error))
    {
        SetError(error);
        return false;
    }
    if (result)
        *result = value;
    return true;
}

void CWebPage::SetError(const CString& message)
{
    m_strError = L"JSCall Error:\n" + message;
}
