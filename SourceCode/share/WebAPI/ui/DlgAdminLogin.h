#pragma once
// The administrator login in front of the developer options: account and password, sent as the
// service's administrator login. It ends with OK only when the service accepted the account as
// an administrator; the user id and token it then hands to its caller live nowhere else.

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

class CWebApiClient;
class wxTextCtrl;

class CDlgAdminLogin : public wxDialog
{
public:
    enum
    {
        IDC_CANCEL = 2,
        IDC_ACCOUNT = 1348,
        IDC_PASSWORD = 1540,
        IDC_LOGIN = 1629,
        IDC_ACCOUNT_LABEL = 1656,
        IDC_PASSWORD_LABEL = 1657,
    };

    // userId and accessToken are the caller's, filled only on success.
    CDlgAdminLogin(wxWindow* parent, CWebApiClient& client, CString& userId, CString& accessToken);

private:
    void onLogin();

    CWebApiClient& m_client;
    CString& m_strUserId;
    CString& m_strAccessToken;
    wxTextCtrl* m_pAccount = nullptr;
    wxTextCtrl* m_pPassword = nullptr;
};
