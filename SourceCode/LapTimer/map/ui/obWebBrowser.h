#pragma once
// The browser abstraction the map page is built on: it owns one browser control, writes pages
// for it, calls their script functions and receives their commands through its hooks.

#include "IeWebBrowser.h"

#include <wx/weakref.h>

#include <vector>

class obWebBrowser
{
public:
    class CIeWebCtrl;

    obWebBrowser() = default;
    virtual ~obWebBrowser();
    obWebBrowser(const obWebBrowser&) = delete;
    obWebBrowser& operator=(const obWebBrowser&) = delete;

    // Makes the control as a bordered child of `parent` (control id 10001); null on failure.
    virtual CIeWebCtrl* create(int engineKind, wxWindow* parent);
    // Calls a page function when the control exists; false otherwise or when the call failed
    // (the reason in lastJsError()).
    virtual bool callJs(const CString& function, const std::vector<CString>& args);
    // A command from a page the program wrote.
    virtual void commandHook(const CString& command) = 0;
    // A page finished loading.
    virtual void navigateCompleteHook(const CString& url) { (void)url; }

    void navigate(const CString& url);
    // Writes the page to `path` (UTF-8 with a byte-order mark) and shows it; a file that
    // cannot be written is reported in a message box and nothing is shown.
    bool loadHtml(const CString& html, const CString& path);

    CIeWebCtrl* control() const;
    CString lastJsError() const;

protected:
    int m_nEngineKind = 0;

private:
    // Gone with its parent window as well as with this object.
    wxWeakRef<CIeWebBrowser> m_pCtrl;
};

class obWebBrowser::CIeWebCtrl : public CIeWebBrowser
{
public:
    explicit CIeWebCtrl(obWebBrowser* owner) : m_pOwner(owner) {}

    void navigate(const CString& url) override { CIeWebBrowser::navigate(url); }
    // The owner is going: the window may still see events until it is deleted.
    void detach() { m_pOwner = nullptr; }
    // A command that came some other way than a navigation; the owner hears it if still there.
    void relayCommand(const CString& command) { onCommand(command); }

protected:
    void onNavigateComplete(const CString& url) override
    {
        if (m_pOwner)
            m_pOwner->navigateCompleteHook(url);
    }
    void onCommand(const CString& command) override
    {
        if (m_pOwner)
            m_pOwner->commandHook(command);
    }

private:
    obWebBrowser* m_pOwner;
};
