/*
 * Puts real windows behind the device commands' progress, message and wait cursor calls. Each
 * openProgress gives the caller a new adapter that owns one CPDlgThread and forwards to it; the
 * clock is held by reference and must outlive the adapter.
 */
#include "WxGpsCmdUi.h"

#include "PDlgThread.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace
{
class CPDlgProgress : public gpsProgressWindow_V
{
public:
    explicit CPDlgProgress(devClock_V& clock) : m_dlg(clock) {}
    void setCaption(const CString& text) override { m_dlg.setCaption(text); }
    void setButtonText(const CString& text) override { m_dlg.setButtonText(text); }
    void setText(int line, const CString& text) override { m_dlg.setText(line, text); }
    void setPosMax(int pos, int maximum) override { m_dlg.setPosMax(pos, maximum); }
    void setPos(int pos) override { m_dlg.setPos(pos); }
    bool isCancelled() const override { return m_dlg.isCancelled(); }
    void hide() override { m_dlg.hide(); }
    int run(const std::function<int()>& work) override
    {
        // `work` is captured by reference, which holds because run returns only once the work has
        // ended.
        return m_dlg.run([&work] { return work(); });
    }
    void close() override { m_dlg.close(); }

private:
    CPDlgThread m_dlg;
};
} // namespace

std::unique_ptr<gpsProgressWindow_V> CWxGpsCmdUi::openProgress()
{
    return std::make_unique<CPDlgProgress>(m_clock);
}

void CWxGpsCmdUi::message(const CString& text, GuiMessageKind_E kind)
{
    // The commands run on the GUI thread: the box is modal over the window that asked.
    const long icon = kind == kGuiMessageError         ? wxICON_ERROR
                      : kind == kGuiMessageInformation ? wxICON_INFORMATION
                                                       : 0;
    // A kind that is neither error nor information adds 0, so the box asks for no icon.
    wxMessageBox(wxString(text.GetString()), "Lapmira", wxOK | icon, wxGetActiveWindow());
}

void CWxGpsCmdUi::waitCursor(bool on)
{
    // wxWidgets counts these calls, so each true needs its own false before the normal cursor
    // returns.
    if (on)
        wxBeginBusyCursor();
    else
        wxEndBusyCursor();
}
