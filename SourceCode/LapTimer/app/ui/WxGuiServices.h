#pragma once
// The GUI services over wx: work posted to the application's event queue, wxMessageBox with the
// program's caption, the shared progress window (CPDlgThread), the desktop's programs for files
// and the browser for http(s) addresses. The application installs one at start-up.

#include "GuiServices.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CPDlgThread;

class CWxGuiServices : public guiServices_V
{
public:
    // Made on the GUI thread. quit: what postQuit asks of the application.
    explicit CWxGuiServices(std::function<void()> quit);
    ~CWxGuiServices() override;

    void callOnGui(std::function<void()> task) override;
    void messageBox(const CString& text, GuiMessageKind_E kind) override;
    bool askYesNo(const CString& text) override;
    void progress(const CString& caption, int position) override;
    bool openFile(const CString& path) override;
    bool openWebAddress(const CString& address) override;
    void postQuit() override;
    void debugLog(const CString& text) override;

private:
    bool onGuiThread() const { return std::this_thread::get_id() == m_guiThread; }

    std::thread::id m_guiThread;
    std::function<void()> m_quit;
    std::mutex m_progressLock;
    std::unique_ptr<CPDlgThread> m_pProgress;
};
