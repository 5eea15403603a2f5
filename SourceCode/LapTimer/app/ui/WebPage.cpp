/*
 * Calls a JavaScript function in a web view's page and returns its answer. CallJScript goes
 * through three stages: the call is built as script text, runScript runs it in the view, and the
 * raw output is parsed into a value. The first stage that fails stores its message through
 * SetError and ends the call. SetDocument must have supplied a view first, and one counter shared
 * by every page refuses a nested run.
 */
#include "WebPage.h"

#include "WebBridge.h"

#include <wx/log.h>

namespace
{
int g_nScriptDepth = 0; // GUI thread only

// wxWebView reports a failed script only as a log warning: this takes the message instead, so
// no log window shows it and the caller gets the engine's own text.
class CScriptLogCapture : public wxLog
{
public:
    // SetActiveTarget returns the target it replaces, which the destructor puts back, so nested
    // captures must end in reverse order.
    CScriptLogCapture() : m_pPrevious(wxLog::SetActiveTarget(this)) {}
    ~CScriptLogCapture() override { wxLog::SetActiveTarget(m_pPrevious); }
    CScriptLogCapture(const CScriptLogCapture&) = delete;
    CScriptLogCapture& operator=(const CScriptLogCapture&) = delete;

    const wxString& text() const { return m_text; }

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (!m_text.empty())
            m_text += L"\n";
        m_text += msg;
    }

private:
    wxLog* m_pPrevious;
    wxString m_text;
};

// "Error running JavaScript: x is undefined" becomes "x is undefined"; with nothing logged, a
// fixed sentence stands in, so the error is not empty.
CString engineMessage(const wxString& logged)
{
    wxString text = logged;
    wxString rest;
    if (text.StartsWith(L"Error running JavaScript: ", &rest))
        text = rest;
    return CString(text.empty() ? std::wstring(L"The script could not run") : text.ToStdWstring());
}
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
    wxString logged;
    {
        // The text is copied out before this block ends, because the capture and its text go with
        // it.
        CScriptLogCapture capture;
        ++g_nScriptDepth;
        ran = view->RunScript(script.GetString(), &out);
        --g_nScriptDepth;
        logged = capture.text();
    }
    if (!ran)
    {
        error = engineMessage(logged);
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
    // A null result suits a caller that only needs success; on failure the caller's value stays
    // untouched.
    if (result)
        *result = value;
    return true;
}

void CWebPage::SetError(const CString& message)
{
    m_strError = L"JSCall Error:\n" + message;
}
