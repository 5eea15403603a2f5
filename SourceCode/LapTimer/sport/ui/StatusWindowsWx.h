#pragma once
// The status bar's label and progress bar behind the toolkit-free interfaces. Workers call
// these from any thread; each change is handed to the GUI thread through the control's own
// event queue, so a control that is destroyed first simply drops what was still pending.

#include "StatusWindows.h"

class wxGauge;
class wxStaticText;

class CWxStatusLabel : public statusLabel_V
{
public:
    explicit CWxStatusLabel(wxStaticText* label) : m_pLabel(label) {}
    void setText(const CString& text) override;
    void show(bool visible) override;

private:
    wxStaticText* m_pLabel;
};

class CWxProgressBar : public progressBar_V
{
public:
    explicit CWxProgressBar(wxGauge* gauge) : m_pGauge(gauge) {}
    void setPos(int position) override;
    void show(bool visible) override;

private:
    wxGauge* m_pGauge;
};
