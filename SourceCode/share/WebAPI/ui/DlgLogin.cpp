/*
 * Runs the account login as a chain of background requests and answers. A button, Enter or a link
 * starts a request through m_task, whose first function works on the client alone and whose second
 * one updates the dialog with the result. The client's loginState decides how an accepted login
 * continues: 1 leads to the stored details and the end of the dialog, any other value to the
 * e-mail verification, after which the stored user is reset. While a task is busy, further logins
 * and link clicks are ignored.
 */
#include "DlgLogin.h"

#include "AccountBitmaps.h"
#include "AccountForms.h"
#include "DebugLog.h"
#include "DlgRegister.h"
#include "GuiServices.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "WebApiClient.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <tuple>

namespace
{
const wxColour kDarkGrey(64, 64, 64);
const wxColour kLinkYellow(255, 255, 0);
const wxColour kLinkGrey(169, 169, 169);
const wxColour kTaglineOrange(255, 128, 0);
const int kJapanese = 1041;
} // namespace

CDlgLogin::CDlgLogin(wxWindow* parent, CWebApiClient& client)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE),
      m_client(client), m_task(this)
{
    // wxAutoBufferedPaintDC requires this style. It also stops the system from erasing the
    // background first, so onPaint has to fill the whole window.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(kDarkGrey);
    wxString createText = langText(975);
    // Japanese replaces the language table's text with one of its own, which has two lines;
    // textExtent therefore measures multi-line text.
    if (CRegistrySetting::g_GetDisplayLanguage() == kJapanese)
        createText = wxString::FromUTF8("パスワードの設定が必要です。お持ちでない方は\n"
                                        "「登録」ボタンより設定してください。");
    m_strTagline = langText(1038);

    const wxSize field = ConvertDialogToPixels(wxSize(310, 14));
    auto* emailLabel = new wxStaticText(this, IDC_EMAIL_LABEL, langText(973) + " :");
    m_pEmail = new wxTextCtrl(this, IDC_EMAIL, wxString(), wxDefaultPosition, field, wxTE_PROCESS_ENTER);
    auto* passwordLabel = new wxStaticText(this, IDC_PASSWORD_LABEL, langText(974) + " :");
    m_pPassword = new wxTextCtrl(this, IDC_PASSWORD, wxString(), wxDefaultPosition, field,
                                 wxTE_PROCESS_ENTER | wxTE_PASSWORD);
    for (wxStaticText* label : {emailLabel, passwordLabel})
        label->SetForegroundColour(*wxWHITE);

    wxFont linkFont = GetFont();
    linkFont.SetUnderlined(true);
    // Both links keep a fixed size whatever their text, so a label can be larger than its words.
    // That is why clicks and the hand cursor are tested against the measured text and not the
    // whole label.
    m_pCreateAccount = new wxStaticText(this, IDC_CREATE_ACCOUNT, createText, wxDefaultPosition,
                                        ConvertDialogToPixels(wxSize(201, 20)), wxST_NO_AUTORESIZE);
    m_pForgotPassword =
        new wxStaticText(this, IDC_FORGOT_PASSWORD, langText(976), wxDefaultPosition,
                         ConvertDialogToPixels(wxSize(330, 17)), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    m_pCreateAccount->SetForegroundColour(kLinkYellow);
    m_pForgotPassword->SetForegroundColour(kLinkGrey);
    for (wxStaticText* link : {m_pCreateAccount, m_pForgotPassword})
    {
        link->SetFont(linkFont);
        const bool create = link == m_pCreateAccount;
        link->Bind(wxEVT_LEFT_UP, [this, create](wxMouseEvent& e) { onLinkClick(e, create); });
        link->Bind(wxEVT_MOTION, [this, create](wxMouseEvent& e) { onLinkMotion(e, create); });
    }
    auto* cancel = new wxButton(this, IDC_CANCEL, langText(91));
    auto* login = new wxButton(this, IDC_LOGIN, langText(977));
    SetEscapeId(IDC_CANCEL);
    SetAffirmativeId(wxID_NONE); // Enter outside the two fields does nothing

    const int gap = ConvertDialogToPixels(wxSize(4, 0)).x;
    auto* fields = new wxBoxSizer(wxVERTICAL);
    fields->Add(emailLabel);
    fields->Add(m_pEmail, 0, wxTOP, gap / 2);
    fields->Add(passwordLabel, 0, wxTOP, 2 * gap);
    fields->Add(m_pPassword, 0, wxTOP, gap / 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_pCreateAccount, 0);
    row->AddStretchSpacer();
    row->Add(cancel, 0, wxRIGHT, gap);
    row->Add(login, 0);
    fields->Add(row, 0, wxEXPAND | wxTOP, 2 * gap);
    fields->Add(m_pForgotPassword, 0, wxALIGN_RIGHT);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(fields, 0, wxLEFT | wxRIGHT | wxTOP, 6 * gap);
    outer->AddStretchSpacer(); // the banner and the tagline are painted here
    SetSizer(outer);
    SetClientSize(ConvertDialogToPixels(wxSize(375, 247)));
    Layout();
    CentreOnScreen();

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onLogin(); }, IDC_LOGIN);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, IDC_CANCEL);
    Bind(
        wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { onLogin(); }, IDC_EMAIL);
    Bind(
        wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { onLogin(); }, IDC_PASSWORD);
    Bind(wxEVT_PAINT, &CDlgLogin::onPaint, this);

    // The last user's e-mail is filled in, and the focus goes to the first field still to be
    // typed: the password if there is an e-mail, otherwise the e-mail.
    UserInfo_S stored;
    m_client.users().getLastUser(&stored);
    m_pEmail->ChangeValue(wxString(stored.email.GetString()));
    (stored.email.IsEmpty() ? m_pEmail : m_pPassword)->SetFocus();
}

void CDlgLogin::message(int textId, long style)
{
    wxMessageBox(langText(textId), "Lapmira", wxOK | style, this);
}

void CDlgLogin::onLogin()
{
    // Enter in a field can arrive while a login is still running; it must not start a second one.
    if (m_task.busy())
        return;
    // As typed: the service decides what a blank means.
    const CString email(m_pEmail->GetValue().ToStdWstring());
    const CString password(m_pPassword->GetValue().ToStdWstring());
    if (email.IsEmpty() || password.IsEmpty())
    {
        message(931, wxICON_ERROR);
        return;
    }
    using Answer = std::tuple<bool, int, bool>;
    // The worker gets the client pointer and copies of both texts but not the dialog, as windows
    // may be used only on the GUI thread.
    CWebApiClient* client = &m_client;
    m_task.start<Answer>(
        [client, email, password] {
            const bool accepted = client->login(email, password);
            // The state is read right after the login, on the worker, and travels with the answer.
            // The details are requested only for an accepted login in state 1; an accepted login
            // in state 0 gives (true, 0, false) and goes on to onUnverified.
            const int state = client->loginState.load();
            const bool details = accepted && state == 1 && client->getUserInfo();
            return Answer(accepted, state, details);
        },
        [this](const Answer& a) { onLoginAnswer(std::get<0>(a), std::get<1>(a), std::get<2>(a)); });
}

void CDlgLogin::onLoginAnswer(bool accepted, int state, bool details)
{
    if (!accepted)
        message(931, wxICON_ERROR);
    else if (state == 1 && details)
        EndModal(wxID_OK);
    else if (state == 1)
        // Accepted, but the details could not be stored: the client has logged out again, so
        // the user must hear that the login did not complete.
        message(931, wxICON_ERROR);
    else
        onUnverified();
}

// Offers to send the verification e-mail. Both choices end in resetUnverifiedUser: Cancel at once,
// OK after the request has been answered, so that the request still runs under the unverified
// login.
void CDlgLogin::onUnverified()
{
    if (wxMessageBox(langText(923), "Lapmira", wxOK | wxCANCEL | wxICON_WARNING, this) != wxOK)
    {
        resetUnverifiedUser();
        return;
    }
    CWebApiClient* client = &m_client;
    m_task.start<bool>([client] { return client->sendEmailVerify(); },
                       [this](const bool& sent) {
                           if (sent)
                               message(1022, wxICON_INFORMATION);
                           resetUnverifiedUser();
                       });
}

void CDlgLogin::resetUnverifiedUser()
{
    // The unverified login stops being the stored user; its e-mail stays for the next attempt.
    m_client.loginState = 0;
    // The record is loaded first and only the listed fields are cleared, so the e-mail and
    // everything else in it are saved back unchanged.
    UserInfo_S user;
    m_client.users().getLastUser(&user);
    user.uid = 0;
    user.gender = 0;
    user.token.Empty();
    user.name.Empty();
    user.country.Empty();
    user.language.Empty();
    m_client.users().saveUser(user);
}

namespace
{
// The label's text as drawn in its own font.
wxSize textExtent(const wxStaticText* label)
{
    wxClientDC dc(const_cast<wxStaticText*>(label));
    dc.SetFont(label->GetFont());
    wxCoord w = 0;
    wxCoord h = 0;
    dc.GetMultiLineTextExtent(label->GetLabel(), &w, &h);
    return wxSize(w, h);
}
} // namespace

wxRect CDlgLogin::createAccountHotArea() const
{
    return wxRect(wxPoint(0, 0), textExtent(m_pCreateAccount));
}

wxRect CDlgLogin::forgotPasswordHotArea() const
{
    const int w = textExtent(m_pForgotPassword).x;
    const int h = textExtent(m_pCreateAccount).y;
    // The text is right-aligned, so its area starts at the label's width minus the text's: 600
    // wide with 150 of text gives x from 450.
    return wxRect(m_pForgotPassword->GetClientSize().x - w, 0, w, h);
}

void CDlgLogin::onLinkMotion(wxMouseEvent& event, bool createAccount)
{
    const wxRect hot = createAccount ? createAccountHotArea() : forgotPasswordHotArea();
    auto* label = createAccount ? m_pCreateAccount : m_pForgotPassword;
    // The null cursor takes the hand away again once the pointer is over the label's empty part.
    label->SetCursor(hot.Contains(event.GetPosition()) ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
    event.Skip();
}

void CDlgLogin::onLinkClick(wxMouseEvent& event, bool createAccount)
{
    event.Skip();
    const wxRect hot = createAccount ? createAccountHotArea() : forgotPasswordHotArea();
    if (!hot.Contains(event.GetPosition()) || m_task.busy())
        return;
    CWebApiClient* client = &m_client;
    // The network is checked on the worker before either link is followed, so a missing connection
    // gives a message instead of a form or page that cannot work.
    m_task.start<bool>([client] { return client->checkNetwork(); },
                       [this, createAccount](const bool& online) {
                           if (!online)
                           {
                               message(905, wxICON_INFORMATION);
                               return;
                           }
                           if (createAccount)
                           {
                               // Its result is not used: nothing is filled into this form.
                               CDlgRegister signUp(nullptr, m_client);
                               signUp.ShowModal();
                               return;
                           }
                           // An empty result means that no page can be derived from the service
                           // address; that is logged and no browser is opened.
                           const CString address = passwordResetAddress(CWebApiClient::serviceAddress());
                           if (address.IsEmpty())
                               writeDebugLog(L"[CDlgLogin] the service address is no web address\n");
                           else
                               guiServices().openWebAddress(address);
                       });
}

void CDlgLogin::onPaint(wxPaintEvent&)
{
    ++m_nPaints;
    // The paint DC is created before any early return, because a paint event must be answered with
    // one to validate the window.
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(kDarkGrey));
    dc.Clear();
    const wxSize size = GetClientSize();
    const wxBitmap picture = accountBitmap(875);
    // The banner keeps 10 pixels free on the left and right. In a window no wider than 20 nothing
    // is left for it, and as scaling needs a positive size, only the background is drawn.
    const int w = size.x - 20;
    if (w <= 0 || !picture.IsOk())
        return;
    // Multiplying before dividing keeps the proportions in whole numbers: at w = 948 a 632 x 222
    // picture gets 222 * 948 / 632 = 333, whereas 948 / 632 alone would be cut to 1.
    const int h = picture.GetHeight() * w / picture.GetWidth();
    wxImage image = picture.ConvertToImage();
    dc.DrawBitmap(wxBitmap(image.Scale(w, h, wxIMAGE_QUALITY_HIGH)), 10, size.y - h - 10, true);
    dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial"));
    dc.SetTextForeground(kTaglineOrange);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // The tagline starts 20 pixels above the banner's top edge: with a height of 500 and h = 333
    // the banner begins at 157 and the text at 137.
    dc.DrawText(m_strTagline, 10, size.y - h - 30);
}

void runLoginDialog()
{
    CDlgLogin dialog(nullptr, CWebApiClient::getInstance());
    dialog.ShowModal();
}
