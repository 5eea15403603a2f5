#include "StatusWindowsWx.h"

#include <wx/gauge.h>
#include <wx/stattext.h>

#include <algorithm>

void CWxStatusLabel::setText(const CString& text)
{
    const wxString copy(text.GetString());
    m_pLabel->CallAfter([label = m_pLabel, copy] { label->SetLabel(copy); });
}

void CWxStatusLabel::show(bool visible)
{
    m_pLabel->CallAfter([label = m_pLabel, visible] { label->Show(visible); });
}

void CWxProgressBar::setPos(int position)
{
    m_pGauge->CallAfter([gauge = m_pGauge, position] {
        // The bar's range is its owner's; a position past it is held at the end.
        gauge->SetValue(std::clamp(position, 0, gauge->GetRange()));
    });
}

void CWxProgressBar::show(bool visible)
{
    m_pGauge->CallAfter([gauge = m_pGauge, visible] { gauge->Show(visible); });
}
