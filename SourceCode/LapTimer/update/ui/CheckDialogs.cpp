#include "CheckDialogs.h"

#include "DlgProgressMsg.h"
#include "GuiAnswer.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/weakref.h>

#include <atomic>
#include <functional>

namespace
{
wxWindow* mainWindow()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// Runs a modal box on the GUI thread; from a worker it waits for the answer, and at close
// (g_bAppClosing) it gives `closing` without one.
int runModal(const std::function<void(CDlgProgressMsg&)>& setUp, int closing)
{
    auto ask = [setUp] {
        CDlgProgressMsg box(mainWindow());
        setUp(box);
        return box.doModal();
    };
    if (wxIsMainThread() || !wxTheApp)
        return ask();
    return waitForGuiAnswer(CGuiPost(), ask, closing);
}

class CDlgCheckProgress : public checkProgress_V
{
public:
    explicit CDlgCheckProgress(bool shown) : m_bShown(shown)
    {
        auto* box = new CDlgProgressMsg(mainWindow());
        box->setMode(CDlgProgressMsg::kModeProgress);
        if (!box->Create(mainWindow()))
        {
            delete box;
            return;
        }
        box->initControls();
        box->Show(shown);
        m_pBox = box;
        m_guard = box;
    }
    // On the GUI thread, once the worker has ended. A closing main window may have taken the
    // box with it already.
    ~CDlgCheckProgress() override
    {
        m_alive.end();
        if (m_guard)
            m_guard->Destroy();
    }

    // The box's own setters may be called from the worker.
    void setMessage(const CString& text) override
    {
        if (m_pBox)
            m_pBox->setMessage(text);
    }
    void setRange(int maximum) override
    {
        if (m_pBox)
            m_pBox->setProgressRange(0, maximum);
    }
    void setPosition(int position) override
    {
        if (m_pBox)
            m_pBox->setProgressPos(position);
    }
    void showWindow(bool show) override
    {
        m_bShown = show;
        if (!m_pBox)
            return;
        // A box already given up, or taken by the closing main window, stays as it is.
        m_alive.callOnGui([this, show] {
            if (m_guard)
                m_guard->Show(show);
        });
    }
    bool isShown() const override { return m_bShown; }

private:
    CDlgProgressMsg* m_pBox = nullptr;
    // Touched only on the GUI thread.
    wxWeakRef<CDlgProgressMsg> m_guard;
    CGuiAlive m_alive;
    std::atomic<bool> m_bShown;
};

class CDlgCheckQuestion : public checkQuestion_V
{
public:
    bool askYesNo(const CString& text) override
    {
        return ask(text, CDlgProgressMsg::kResultNo) == CDlgProgressMsg::kResultYes;
    }
    bool askRetry(const CString& text) override
    {
        return ask(text, CDlgProgressMsg::kResultNo) != CDlgProgressMsg::kResultNo;
    }
    void confirm(const CString& text) override
    {
        runModal(
            [text](CDlgProgressMsg& box) {
                box.setMode(CDlgProgressMsg::kModeNotice);
                box.setMessage(text);
            },
            CDlgProgressMsg::kResultConfirm);
    }
    void confirmWithDetails(const CString& text, const CString& detailsFile) override
    {
        if (detailsFile.IsEmpty())
        {
            confirm(text);
            return;
        }
        runModal(
            [text, detailsFile](CDlgProgressMsg& box) {
                box.setMode(CDlgProgressMsg::kModeNoticeLinks);
                box.setMessage(text);
                box.setLinkFile(detailsFile);
            },
            CDlgProgressMsg::kResultConfirm);
    }

private:
    // At close the answer is No, so no question keeps the worker.
    static int ask(const CString& text, int closing)
    {
        return runModal(
            [text](CDlgProgressMsg& box) {
                box.setMode(CDlgProgressMsg::kModeQuestion);
                box.setMessage(text);
            },
            closing);
    }
};
} // namespace

std::unique_ptr<checkProgress_V> CCheckDialogs::makeProgress(bool shown)
{
    return std::make_unique<CDlgCheckProgress>(shown);
}

std::unique_ptr<checkQuestion_V> CCheckDialogs::makeQuestion()
{
    return std::make_unique<CDlgCheckQuestion>();
}
