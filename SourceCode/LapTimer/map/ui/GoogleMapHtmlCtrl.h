#pragma once
// The map page control: the browser of obWebBrowser with the map page controller behind it.
// Commands reach it as "cmd:" navigations of its own pages and, for the built-in engine, through
// window.jsCmd.Call, a script message handler that takes commands only from those pages too.

#include "MapPageCtrl.h"
#include "obWebBrowser.h"

#include <wx/timer.h>

#include <deque>
#include <functional>
#include <memory>

class wxWebViewEvent;

class CGoogleMapHtmlCtrl : public obWebBrowser, public mapPageHost_V
{
public:
    CGoogleMapHtmlCtrl();
    ~CGoogleMapHtmlCtrl() override;

    // Resets the controller's state, then makes the browser.
    CIeWebCtrl* create(int engineKind, wxWindow* parent) override;
    void commandHook(const CString& command) override;

    CMapPageCtrl& map() { return *m_pMap; }
    void setTrack(CSportTrack* track) { m_pMap->setTrack(track); }

    // mapPageHost_V
    bool hasBrowser() const override;
    bool callJs(const CString& function, const std::vector<CString>& args) override;
    void navigate(const CString& url) override { obWebBrowser::navigate(url); }
    bool loadHtml(const CString& html, const CString& path) override { return obWebBrowser::loadHtml(html, path); }
    void viewSize(int& width, int& height) const override;
    void setBusy(bool busy) override;

private:
    class CRetryTimer : public wxTimer
    {
    public:
        std::function<void()> onFire;
        void Notify() override { onFire(); }
    };

    void onScriptMessage(wxWebViewEvent& event);
    // Script commands go out in order, never while a call into the page waits for its answer.
    void deliverScriptCommands();

    std::unique_ptr<CMapPageCtrl> m_pMap;
    int m_nBusy = 0;
    std::deque<CString> m_scriptCommands;
    CRetryTimer m_retry;
    bool m_bDelivering = false;
};
