/*
 * Builds the sign-up form, fills its country list from the web service and sends the sign-up. Both
 * requests go through the one m_task, so the country request that the constructor starts has to be
 * over before a sign-up can go out. The work functions get the client's address and values
 * captured on the GUI thread. Controls and m_countries are used on the GUI thread, by onCountries
 * for the list, onRegister for the form and onAnswer for the service's code, which decides whether
 * the dialog closes.
 */
#include "DlgRegister.h"

#include "GuiServices.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "TermsPage.h"
#include "WebApiClient.h"
#include "WxText.h"
#include "zqJsonValue.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// The language key is taken once, so the country names shown and the key sent with the sign-up
// agree even if the display language changes meanwhile.
CDlgRegister::CDlgRegister(wxWindow* parent, CWebApiClient& client)
    : wxDialog(parent, wxID_ANY, langText(929)), m_client(client), m_task(this),
      m_strLanguage(termsPageLanguageCode(CRegistrySetting::g_GetDisplayLanguage()))
{
    const wxSize field = ConvertDialogToPixels(wxSize(90, 12));
    const wxSize labelSize = ConvertDialogToPixels(wxSize(47, 12));
    auto label = [&](int id, int text) {
        return new wxStaticText(this, id, langText(text) + " :", wxDefaultPosition, labelSize,
                                wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    };
    m_pEmail = new wxTextCtrl(this, IDC_EMAIL, wxString(), wxDefaultPosition, field);
    m_pPassword = new wxTextCtrl(this, IDC_PASSWORD, wxString(), wxDefaultPosition, field, wxTE_PASSWORD);
    auto* rule = new wxStaticText(this, IDC_PASSWORD_RULE, langText(936), wxDefaultPosition,
                                  ConvertDialogToPixels(wxSize(148, 18)), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    rule->SetForegroundColour(wxColour(255, 0, 0));
    wxFont ruleFont = GetFont();
    // Width 0 leaves the character width to the toolkit; just the height is fixed, at 13 pixels.
    ruleFont.SetPixelSize(wxSize(0, 13));
    rule->SetFont(ruleFont);
    m_pName = new wxTextCtrl(this, IDC_NAME, wxString(), wxDefaultPosition, field);
    // wxRB_GROUP opens the group and the button created next joins it, so the female button has to
    // follow directly.
    m_pMale = new wxRadioButton(this, IDC_MALE, langText(302), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* female = new wxRadioButton(this, IDC_FEMALE, langText(303));
    m_pMale->SetValue(true);
    m_pCountry = new wxChoice(this, IDC_COUNTRY, wxDefaultPosition, field);
    auto* terms = new wxStaticText(this, IDC_TERMS, langText(1017), wxDefaultPosition,
                                   ConvertDialogToPixels(wxSize(165, 12)),
                                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    wxFont termsFont = GetFont();
    termsFont.SetUnderlined(true);
    terms->SetFont(termsFont);
    terms->SetForegroundColour(wxColour(128, 128, 128));
    terms->SetCursor(wxCursor(wxCURSOR_HAND));
    auto* signUp = new wxButton(this, IDC_REGISTER, langText(929));
    auto* cancel = new wxButton(this, IDC_CANCEL, langText(91));
    // IDC_CANCEL is 2, not the toolkit's own cancel id, so Escape has to be tied to it.
    SetEscapeId(IDC_CANCEL);
    SetAffirmativeId(wxID_NONE); // Enter neither sends nor closes

    const int gap = ConvertDialogToPixels(wxSize(4, 0)).x;
    auto* grid = new wxFlexGridSizer(2, gap, 2 * gap);
    grid->Add(label(IDC_EMAIL_LABEL, 973));
    grid->Add(m_pEmail);
    grid->Add(label(IDC_PASSWORD_LABEL, 974));
    grid->Add(m_pPassword);
    // Two empty cells fill a row of no height, which leaves one more row gap before the rule text.
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    auto* body = new wxBoxSizer(wxVERTICAL);
    body->Add(grid);
    body->Add(rule, 0, wxALIGN_RIGHT);
    auto* grid2 = new wxFlexGridSizer(2, gap, 2 * gap);
    grid2->Add(label(IDC_NAME_LABEL, 561));
    grid2->Add(m_pName);
    grid2->Add(label(IDC_GENDER_LABEL, 335));
    auto* gender = new wxBoxSizer(wxHORIZONTAL);
    gender->Add(m_pMale, 0, wxRIGHT, gap);
    gender->Add(female);
    grid2->Add(gender);
    grid2->Add(label(IDC_COUNTRY_LABEL, 1016));
    grid2->Add(m_pCountry);
    body->Add(grid2, 0, wxTOP, gap);
    body->Add(terms, 0, wxALIGN_CENTRE_HORIZONTAL | wxTOP, 6 * gap);
    body->Add(new wxStaticLine(this), 0, wxEXPAND | wxTOP | wxBOTTOM, 2 * gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(signUp, 0, wxRIGHT, 4 * gap);
    buttons->Add(cancel);
    body->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(body, 1, wxALL | wxEXPAND, 3 * gap);
    SetSizerAndFit(outer);
    CentreOnScreen();

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onRegister(); }, IDC_REGISTER);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, IDC_CANCEL);
    terms->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        e.Skip();
        const CString address = termsPageAddress(CString(CWebApiClient::serviceAddress().c_str()),
                                                 CRegistrySetting::g_GetDisplayLanguage());
        // An empty address means there is no page to show, and the click does nothing.
        if (!address.IsEmpty())
            guiServices().openWebAddress(address);
    });
    m_pEmail->SetFocus();

    // Started last: the start disables the buttons among the dialog's children, and the result
    // fills m_pCountry, so the controls must exist by now.
    CWebApiClient* web = &m_client;
    const CString key = m_strLanguage;
    m_task.start<std::vector<CountryItem_S>>(
        [web, key] {
            // Owns the parsed answer while countryItems reads it through a plain pointer; it is
            // freed when the work returns.
            const std::unique_ptr<zqJsonValue_C> data = web->getCountryList();
            return countryItems(data.get(), key);
        },
        [this](const std::vector<CountryItem_S>& countries) { onCountries(countries); });
}

// Entries are appended in step with m_countries, so a selection index in the control is also an
// index into the vector. onRegister relies on that, so sorting one without the other would send
// the wrong country.
void CDlgRegister::onCountries(const std::vector<CountryItem_S>& countries)
{
    m_countries = countries;
    // In the list's own order, unsorted.
    for (const CountryItem_S& c : m_countries)
        m_pCountry->Append(wxString(c.name.GetString()));
    // With an empty list nothing is selected and hasCountry comes out false in onRegister.
    if (!m_countries.empty())
        m_pCountry->SetSelection(0);
}

void CDlgRegister::onRegister()
{
    // The task would refuse the request anyway; leaving here also avoids a complaint about a
    // missing country while the list is still loading.
    if (m_task.busy())
        return;
    const CString email(m_pEmail->GetValue().ToStdWstring());
    const CString password(m_pPassword->GetValue().ToStdWstring());
    const CString name(m_pName->GetValue().ToStdWstring());
    const int gender = m_pMale->GetValue() ? 1 : 0;
    const int selected = m_pCountry->GetSelection();
    // No selection is -1; the sign is tested before the cast, which would turn -1 into a huge
    // index.
    const bool hasCountry = selected >= 0 && static_cast<size_t>(selected) < m_countries.size();
    // The result is the string id of the message to show, 0 when the form may be sent. A missing
    // country must give an error, because m_countries is indexed right below.
    if (const int error = signUpFormError(email, password, name, hasCountry))
    {
        wxMessageBox(langText(error), "Lapmira", wxOK | wxICON_ERROR, this);
        return;
    }
    const CString country = m_countries[static_cast<size_t>(selected)].code;
    CWebApiClient* web = &m_client;
    const CString key = m_strLanguage;
    m_task.start<int>([web, email, password, name, gender, country,
                       key] { return web->registerAccount(email, password, name, gender, country, key); },
                      [this](const int& code) { onAnswer(code); });
}

// The task has enabled the buttons again before this runs, so after 204 the user can correct the
// form and send it again. A request that threw never gets here and leaves the dialog open.
void CDlgRegister::onAnswer(int code)
{
    if (code == 0)
    {
        wxMessageBox(langText(932) + "\r\n" + langText(1022), "Lapmira", wxOK | wxICON_INFORMATION, this);
        EndModal(wxID_OK);
    }
    else if (code == 204)
        // The account exists: the user may change the e-mail address.
        wxMessageBox(langText(1020), "Lapmira", wxOK | wxICON_WARNING, this);
    else
    {
        wxMessageBox(langText(1021), "Lapmira", wxOK | wxICON_ERROR, this);
        EndModal(wxID_CANCEL);
    }
}
