#include "GpsCmdUi.h"

#include "LangString.h"

#include <atomic>

namespace
{
std::atomic<gpsCmdUi_V*> g_pInstalled{nullptr};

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

gpsCmdUi_V& gpsCmdUi()
{
    static CHeadlessGpsCmdUi headless;
    gpsCmdUi_V* installed = g_pInstalled.load();
    return installed ? *installed : headless;
}

void setGpsCmdUi(gpsCmdUi_V* ui)
{
    g_pInstalled = ui;
}

std::unique_ptr<gpsProgressWindow_V> openGpsProgress(int captionId, int buttonId, bool withRange)
{
    std::unique_ptr<gpsProgressWindow_V> window = gpsCmdUi().openProgress();
    CString caption;
    loadLangString(captionId, caption);
    CString button;
    loadLangString(buttonId, button);
    window->setCaption(caption);
    window->setButtonText(button);
    window->setText(1, caption);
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
