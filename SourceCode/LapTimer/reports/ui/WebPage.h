#pragma once
// Calls script functions of the page loaded in a browser. Arguments reach the function as
// strings, first argument first; a failure leaves its reason in the last error, which always
// begins "JSCall Error:\n". Nothing is shown to the user. GUI thread only.

#include "Platform/mfc/CString.h"

#include <wx/weakref.h>
#include <wx/webview.h>

#include <vector>

class CWebPage
{
public:
    CWebPage() = default;
    virtual ~CWebPage() = default;

    // False for a null browser.
    bool SetDocument(wxWebView* document);
    wxWebView* GetDocument() const { return m_pDocument; }

    // True when the function ran without throwing; its result as text in `result` (empty for
    // undefined) when given.
    bool CallJScript(const CString& function, const std::vector<CString>& args, CString* result = nullptr);
    const CString& GetLastError() const { return m_strError; }

    // Runs a script and gives its value as text; false with the engine's message in `error`.
    // The browser serves events while it waits for the answer.
    static bool runScript(wxWebView* view, const CString& script, CString& output, CString& error);
    // True while a script call waits for its answer: work that runs scripts itself waits until
    // then, since a script started inside another one's wait gets no answer.
    static bool scriptRunning();

protected:
    void SetError(const CString& message);

private:
    wxWeakRef<wxWebView> m_pDocument;
    CString m_strError;
};
