#pragma once
// The status bar's label and progress bar behind the toolkit-free interfaces. Workers call
// these from any thread; each change is handed to the GUI thread through the GUI services and
// dropped there when the control, or this object, has gone by then.

#include "GuiServices.h"
#include "StatusWindows.h"

#include <memory>

class wxGauge;
class wxStaticText;

class CWxStatusLabel : public statusLabel_V
{
public:
    // Made on the GUI thread.
    explicit CWxStatusLabel(wxStaticText* label);
    ~CWxStatusLabel() override;
    void setText(const CString& text) override;
    void show(bool visible) override;

private:
    wxStaticText* m_pLabel;
    // Shared with the control's destroy handler: whichever goes first ends it.
    std::shared_ptr<CGuiAlive> m_pAlive;
};

class CWxProgressBar : public progressBar_V
{
public:
    // Made on the GUI thread.
    explicit CWxProgressBar(wxGauge* gauge);
    ~CWxProgressBar() override;
    void setPos(int position) override;
    void show(bool visible) override;

private:
    wxGauge* m_pGauge;
    std::shared_ptr<CGuiAlive> m_pAlive;
};
