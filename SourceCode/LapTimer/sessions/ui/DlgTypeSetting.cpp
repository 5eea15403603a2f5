/*
 * Lets the user pick a race type and returns it in m_nRaceType. ShowModal builds the controls at
 * first use, each entry carries its code as client data, and onOk reads that code back, so the
 * order of the entries is free of the codes.
 */
#include "DlgTypeSetting.h"

#include "DialogReturn.h"
#include "ImportCategoryNames.h"
#include "LangString.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>

DlgTypeSetting::DlgTypeSetting(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Lapmira", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{}

int DlgTypeSetting::ShowModal()
{
    onInitDialog();
    return wxDialog::ShowModal();
}

void DlgTypeSetting::onInitDialog()
{
    // The combo's pointer marks the dialog as built, so showing it again adds no second set of
    // controls.
    if (m_pRaceType)
        return;
    SetTitle(langText(693));
    m_pRaceType = new wxChoice(this, IDC_RACE_TYPE, wxDefaultPosition, wxSize(260, -1));
    m_pRaceType->Append(langText(697), reinterpret_cast<void*>(intptr_t(-1)));
    const std::vector<CString> names = importCategoryNames();
    const int codes[] = {2, 1, 0, 3};
    // Label k goes with codes[k - 1]: label 1 stands for race type 2 and label 4 for race type 3.
    for (int k = 1; k <= 4; ++k)
        m_pRaceType->Append(wxString(categoryLabel(names, k).GetString()), reinterpret_cast<void*>(intptr_t(codes[k - 1])));
    m_pRaceType->Append(langText(651), reinterpret_cast<void*>(intptr_t(4)));
    m_pRaceType->Append(langText(850), reinterpret_cast<void*>(intptr_t(5)));
    if (m_bAllowRoadbook)
        m_pRaceType->Append(langText(1002), reinterpret_cast<void*>(intptr_t(6)));
    m_pRaceType->SetSelection(0);

    auto* ok = new wxButton(this, wxID_OK, langText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pRaceType, 0, wxEXPAND | wxALL, 12);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    ok->Bind(wxEVT_BUTTON, &DlgTypeSetting::onOk, this);
    ok->SetDefault();
    returnPressesDefault(*this);
}

void DlgTypeSetting::onOk(wxCommandEvent&)
{
    const int sel = m_pRaceType->GetSelection();
    // Covers the prompt at 0 and wxNOT_FOUND, which is -1.
    if (sel <= 0)
        return;
    // The code goes through intptr_t because a pointer can be wider than an int.
    m_nRaceType = static_cast<int>(reinterpret_cast<intptr_t>(m_pRaceType->GetClientData(static_cast<unsigned>(sel))));
    EndModal(wxID_OK);
}
