#pragma once
// The login dialog: account (e-mail) and password, a link to the sign-up dialog and one to the
// service's password page. It ends with OK only after a login whose account details were
// stored; every other outcome leaves the user in it until Cancel or Escape. Requests run on a
// worker (CWebTask); the password is read from its field when sent and kept nowhere else.

#include "WebTask.h"

#include <wx/dialog.h>

class CWebApiClient;
class wxStaticText;
class wxTextCtrl;

class CDlgLogin : public wxDialog
{
public:
    enum
    {
        IDC_CANCEL = 2,
        IDC_EMAIL = 1348,
        IDC_PASSWORD = 1540,
        IDC_LOGIN = 1629,
        IDC_EMAIL_LABEL = 1656,
        IDC_PASSWORD_LABEL = 1657,
        IDC_CREATE_ACCOUNT = 1658,
        IDC_FORGOT_PASSWORD = 1659,
    };

    CDlgLogin(wxWindow* parent, CWebApiClient& client);

    // The part of each link label that takes clicks, in the label's own pixels: the measured
    // text, from the left for the sign-up link, ending at the right edge for the password link
    // (as high as the sign-up text).
    wxRect createAccountHotArea() const;
    wxRect forgotPasswordHotArea() const;
    // Paint events handled so far (tests see that the window repaints while a request runs).
    int paintCount() const { return m_nPaints; }
    bool busy() const { return m_task.busy(); }

private:
    void onLogin();
    void onLoginAnswer(bool accepted, int state, bool details);
    void onUnverified();
    void resetUnverifiedUser();
    void onLinkClick(wxMouseEvent& event, bool createAccount);
    void onLinkMotion(wxMouseEvent& event, bool createAccount);
    void onPaint(wxPaintEvent& event);
    void message(int textId, long style);

    CWebApiClient& m_client;
    CWebTask m_task;
    wxTextCtrl* m_pEmail = nullptr;
    wxTextCtrl* m_pPassword = nullptr;
    wxStaticText* m_pCreateAccount = nullptr;
    wxStaticText* m_pForgotPassword = nullptr;
    wxString m_strTagline;
    int m_nPaints = 0;
};

// The login dialog over the process's web client, modal and without parent: the login window
// of the frame's web client.
void runLoginDialog();
