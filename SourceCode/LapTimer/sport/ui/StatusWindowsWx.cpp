#include "StatusWindowsWx.h"

#include <wx/gauge.h>
#include <wx/stattext.h>

#include <algorithm>

namespace
{
// A token that ends when the control is destroyed; the owner ends it too when it goes first.
std::shared_ptr<CGuiAlive> aliveWhileShown(wxWindow* control)
{
    auto alive = std::make_shared<CGuiAlive>();
    control->Bind(wxEVT_DESTROY, [alive, control](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == control)
            alive->end();
        event.Skip();
    });
    return alive;
}
} // namespace

CWxStatusLabel::CWxStatusLabel(wxStaticText* label) : m_pLabel(label), m_pAlive(aliveWhileShown(label)) {}

CWxStatusLabel::~CWxStatusLabel()
{
    m_pAlive->end();
}

void CWxStatusLabel::setText(const CString& text)
{
    const wxString copy(text.GetString());
    m_pAlive->callOnGui([label = m_pLabel, copy] { label->SetLabel(copy); });
}

void CWxStatusLabel::show(bool visible)
{
    m_pAlive->callOnGui([label = m_pLabel, visible] { label->Show(visible); });
}

CWxProgressBar::CWxProgressBar(wxGauge* gauge) : m_pGauge(gauge), m_pAlive(aliveWhileShown(gauge)) {}

CWxProgressBar::~CWxProgressBar()
{
    m_pAlive->end();
}

void CWxProgressBar::setPos(int position)
{
    m_pAlive->callOnGui([gauge = m_pGauge, position] {
        // The bar's range is its owner's; a position past it is held at the end.
        gauge->SetValue(std::clamp(position, 0, gauge->GetRange()));
    });
}

void CWxProgressBar::show(bool visible)
{
    m_pAlive->callOnGui([gauge = m_pGauge, visible] { gauge->Show(visible); });
}
