#pragma once
// The sign-up dialog: e-mail (the account), password, name, gender and nationality, checked
// here in a fixed order before the sign-up request. The country list is asked for once, on a
// worker, when the dialog opens. It ends with OK after a sign-up the service accepted, with
// Cancel after one it refused (except an existing account, which keeps the dialog open) or when
// the user cancels; Enter neither sends nor closes.

#include "AccountForms.h"
#include "WebTask.h"

#include <wx/dialog.h>

#include <vector>

class CWebApiClient;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class CDlgRegister : public wxDialog
{
public:
    enum
    {
        IDC_CANCEL = 2,
        IDC_GENDER_LABEL = 1030,
        IDC_NAME_LABEL = 1031,
        IDC_EMAIL = 1411,
        IDC_PASSWORD = 1412,
        IDC_NAME = 1413,
        IDC_EMAIL_LABEL = 1627,
        IDC_PASSWORD_LABEL = 1628,
        IDC_PASSWORD_RULE = 1629,
        IDC_COUNTRY = 1631,
        IDC_REGISTER = 1658,
        IDC_MALE = 1700,
        IDC_FEMALE = 1701,
        IDC_TERMS = 1702,
        IDC_COUNTRY_LABEL = 1703,
    };

    CDlgRegister(wxWindow* parent, CWebApiClient& client);

    // The language key of the names shown and sent ("EN", "DE", "JA", "ZH_TW").
    const CString& languageKey() const { return m_strLanguage; }
    const std::vector<CountryItem_S>& countries() const { return m_countries; }
    bool busy() const { return m_task.busy(); }

private:
    void onCountries(const std::vector<CountryItem_S>& countries);
    void onRegister();
    void onAnswer(int code);

    CWebApiClient& m_client;
    CWebTask m_task;
    CString m_strLanguage;
    std::vector<CountryItem_S> m_countries;
    wxTextCtrl* m_pEmail = nullptr;
    wxTextCtrl* m_pPassword = nullptr;
    wxTextCtrl* m_pName = nullptr;
    wxRadioButton* m_pMale = nullptr;
    wxChoice* m_pCountry = nullptr;
};
