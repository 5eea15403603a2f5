/*
 * Builds a small modal prompt that shows an access point's name above a masked field and passes
 * what was typed back through a string reference. The dialog keeps that reference for its whole
 * life, so the caller's string has to outlive it.
 */
#include "DlgWiFiPassword.h"

#include "WxText.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

CDlgWiFiPassword::CDlgWiFiPassword(wxWindow* parent, const CString& ssid, CString& passPhrase)
    : wxDialog(parent, wxID_ANY, "Wi-Fi " + langText(926)), m_strPassPhrase(passPhrase)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, IDC_SSID, wxText(ssid)), 0, wxALL, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, IDC_PASSWORD_LABEL, langText(926)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // The field starts empty even when the caller's string already holds text, and the validator
    // lets only digits be typed.
    m_pField = new wxTextCtrl(this, IDC_PASSWORD, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_PASSWORD | wxTE_CENTRE, wxTextValidator(wxFILTER_DIGITS));
    row->Add(m_pField, 1, wxEXPAND);
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, langText(90));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, langText(91)));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    // The handler does not skip the event, so the default OK handling is not reached and
    // OnBnClickedOk has to end the modal loop itself.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedOk(); });
}

void CDlgWiFiPassword::OnBnClickedOk()
{
    m_strPassPhrase = CString(m_pField->GetValue().ToStdWstring());
    EndModal(wxID_OK);
}
