/*
 * Carries GUI requests from whichever thread makes them. The thread id taken at construction picks
 * the path: on that thread, or without an application object, work runs at once, otherwise it goes
 * to the GUI thread. A message box asked for elsewhere is posted without waiting, while a question
 * holds its caller for the answer. The progress window is shared between calls under its own
 * mutex.
 */
#include "WxGuiServices.h"

#include "DebugLog.h"
#include "GuiAnswer.h"
#include "PDlgThread.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>


namespace
{
long iconStyle(GuiMessageKind_E kind)
{
    switch (kind)
    {
    case kGuiMessageInformation:
        return wxICON_INFORMATION;
    case kGuiMessageError:
        return wxICON_ERROR;
    case kGuiMessagePlain:
        break;
    }
    return 0;
}

wxWindow* dialogParent()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}
} // namespace

CWxGuiServices::CWxGuiServices(std::function<void()> quit)
    : m_guiThread(std::this_thread::get_id()), m_quit(std::move(quit))
{}

CWxGuiServices::~CWxGuiServices()
{
    std::lock_guard<std::mutex> lock(m_progressLock);
    if (m_pProgress)
        m_pProgress->close();
}

void CWxGuiServices::callOnGui(std::function<void()> task)
{
    // Off the GUI thread this returns before the task has run, so a task must own what it uses;
    // messageBox captures copies for that reason.
    if (onGuiThread() || !wxTheApp)
        task();
    else
        wxTheApp->CallAfter(std::move(task));
}

void CWxGuiServices::messageBox(const CString& text, GuiMessageKind_E kind)
{
    const wxString message(text.GetString());
    const long style = wxOK | iconStyle(kind);
    callOnGui([message, style] { wxMessageBox(message, "Lapmira", style, dialogParent()); });
}

bool CWxGuiServices::askYesNo(const CString& text)
{
    const wxString question(text.GetString());
    auto ask = [question] { return wxMessageBox(question, "Lapmira", wxYES_NO, dialogParent()) == wxYES; };
    // Asked directly here, since the GUI thread cannot wait for an answer it has to produce
    // itself.
    if (onGuiThread() || !wxTheApp)
        return ask();
    return waitForGuiAnswer(CGuiPost(), ask, false);
}

void CWxGuiServices::progress(const CString& caption, int position)
{
    std::lock_guard<std::mutex> lock(m_progressLock);
    // A negative position closes and drops the window; the next position from 0 up makes a new
    // one, so 40 shows as 40 of 100.
    if (position < 0)
    {
        if (m_pProgress)
            m_pProgress->close();
        m_pProgress.reset();
        return;
    }
    if (!m_pProgress)
    {
        m_pProgress = std::make_unique<CPDlgThread>();
        m_pProgress->hideCancel();
    }
    m_pProgress->setCaption(caption);
    m_pProgress->setPosMax(position, 100);
    m_pProgress->show();
}

bool CWxGuiServices::openFile(const CString& path)
{
    // xdg-open is what the toolkit would start too; started here it needs no GUI thread.
    return spawnDesktopOpen(path);
}

bool CWxGuiServices::openWebAddress(const CString& address)
{
    if (!isWebAddress(address))
    {
        debugLog(L"[CWxGuiServices::openWebAddress] refused: " + address + L"\n");
        return false;
    }
    const wxString url(address.GetString());
    const auto launch = [url, address] {
        if (wxLaunchDefaultBrowser(url))
            return true;
        reportFailedOpen(address, true);
        return false;
    };
    // Only this path returns the launch's real outcome; the true below means handed over, and a
    // later failure goes through reportFailedOpen.
    if (onGuiThread())
        return launch();
    callOnGui([launch] { launch(); });
    return true;
}

void CWxGuiServices::postQuit()
{
    if (m_quit)
        m_quit();
}

void CWxGuiServices::debugLog(const CString& text)
{
    writeDebugLog(text);
}
