/*
 * Prepares progress windows for device operations and supplies the UI used when none was handed
 * over. openGpsProgress() gets a window from the UI and fills in its texts before any work runs;
 * the headless UI's window ignores them and runs the work inside the call.
 */
#include "GpsCmdUi.h"

#include "LangString.h"

namespace
{
class CInlineProgress : public gpsProgressWindow_V
{
public:
    void setCaption(const CString&) override {}
    void setButtonText(const CString&) override {}
    void setText(int, const CString&) override {}
    void setPosMax(int, int) override {}
    void setPos(int) override {}
    bool isCancelled() const override { return false; }
    void hide() override {}
    int run(const std::function<int()>& work) override { return work(); }
    void close() override {}
};
} // namespace

std::unique_ptr<gpsProgressWindow_V> openGpsProgress(gpsCmdUi_V& ui, int captionId, int buttonId, bool withRange)
{
    std::unique_ptr<gpsProgressWindow_V> window = ui.openProgress();
    CString caption;
    loadLangString(captionId, caption);
    CString button;
    loadLangString(buttonId, button);
    window->setCaption(caption);
    window->setButtonText(button);
    window->setText(1, caption);
    // Without a range the bar keeps whatever limits the window was made with.
    if (withRange)
        window->setPosMax(0, 100);
    return window;
}

std::unique_ptr<gpsProgressWindow_V> CHeadlessGpsCmdUi::openProgress()
{
    return std::make_unique<CInlineProgress>();
}

void CHeadlessGpsCmdUi::message(const CString& text, GuiMessageKind_E kind)
{
    guiServices().messageBox(text, kind);
}
