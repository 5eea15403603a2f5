/*
 * Asks for an administrator's account and password and has the web client check them while the
 * dialog is open. A refused attempt shows an error and leaves the dialog ready for another; an
 * accepted one copies the user id and token into the caller's strings and closes with wxID_OK. The
 * request runs directly in the event handler, so the window does not react until it returns.
 */
#include "DlgAdminLogin.h"

#include "GuiServices.h"
#include "WebApiClient.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

// Both strings are held by reference, so they must outlive the dialog.
CDlgAdminLogin::CDlgAdminLogin(wxWindow* parent, CWebApiClient& client, CString& userId, CString& accessToken)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE),
      m_client(client), m_strUserId(userId), m_strAccessToken(accessToken)
{
    SetBackgroundColour(wxColour(64, 64, 64));
    const wxSize field = ConvertDialogToPixels(wxSize(120, 12));
    auto* accountLabel = new wxStaticText(this, IDC_ACCOUNT_LABEL, wxString(L"Admin Account\uff1a"));
    m_pAccount = new wxTextCtrl(this, IDC_ACCOUNT, wxString(), wxDefaultPosition, field, wxTE_PROCESS_ENTER);
    auto* passwordLabel = new wxStaticText(this, IDC_PASSWORD_LABEL, wxString(L"Password\uff1a"));
    m_pPassword =
        new wxTextCtrl(this, IDC_PASSWORD, wxString(), wxDefaultPosition, field, wxTE_PROCESS_ENTER | wxTE_PASSWORD);
    for (wxStaticText* label : {accountLabel, passwordLabel})
        label->SetForegroundColour(*wxWHITE);
    auto* login = new wxButton(this, IDC_LOGIN, "Login");
    auto* cancel = new wxButton(this, IDC_CANCEL, "Cancel");
    // wxDialog itself closes with wxID_CANCEL on the button that has the escape id, which is why
    // no handler is bound for Cancel.
    SetEscapeId(IDC_CANCEL);
    SetAffirmativeId(wxID_NONE);

    const int gap = ConvertDialogToPixels(wxSize(7, 0)).x;
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->Add(accountLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pAccount);
    grid->Add(passwordLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pPassword);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(cancel, 0, wxRIGHT, gap);
    buttons->Add(login);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 0, wxALL, gap);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizerAndFit(all);

    login->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onLogin(); });
    for (wxTextCtrl* edit : {m_pAccount, m_pPassword})
        edit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { onLogin(); });
    m_pAccount->SetFocus();
}

void CDlgAdminLogin::onLogin()
{
    // The answer goes into locals first, so a failed attempt cannot alter the caller's strings.
    CString userId;
    CString token;
    bool ok = false;
    {
        // The inner block ends the busy cursor before a message box opens.
        wxBusyCursor wait;
        ok = m_client.adminLogin(CString(m_pAccount->GetValue().wc_str()), CString(m_pPassword->GetValue().wc_str()),
                                 userId, token);
    }
    if (!ok)
    {
        guiServices().messageBox(L"Admin login ... [fail]", kGuiMessageError);
        return;
    }
    m_strUserId = userId;
    m_strAccessToken = token;
    // The password leaves its field before the success message waits for the user. ChangeValue
    // sends no text event.
    m_pPassword->ChangeValue(wxString());
    guiServices().messageBox(L"Admin login ... [success]", kGuiMessageInformation);
    EndModal(wxID_OK);
}
