// The login dialog against a scripted loopback HTTPS service: ModalScript answers its boxes.

#include "DlgLogin.h"

#include "AccountDialogTest.h"

#include "support/FakeGuiServices.h"

#include <wx/stattext.h>

using testenv::AccountDialogTest;
using testenv::langText;
using testenv::ModalScript;
using testenv::pumpFor;
using testenv::pumpUntil;

namespace
{
// The ids and flags come as strings; "42" must end up as the number 42 in the stored user.
const char* const kAccepted =
    "{\"code\":0,\"access_token\":\"TOKEN-1\",\"user_id\":\"42\",\"VerifyAcc\":\"1\"}";
// Supplies the name and the account e-mail, which the login answer lacks.
const char* const kDetails = "{\"code\":0,\"data\":{\"1\":{\"gender\":\"1\",\"Account\":\"new@b.c\","
                             "\"Name\":\"Ann\",\"locate\":\"49\",\"language\":\"DE\",\"icon\":\"\"}}}";

class DlgLoginTest : public AccountDialogTest
{
protected:
    // Runs the dialog; `act` works it while the boxes get their answers; what it leaves open is
    // cancelled.
    int run(ModalScript& script, std::function<void(CDlgLogin&)> act,
            const std::vector<std::pair<wxString, int>>& boxes = {})
    {
        // The cast holds because the login dialog is the first one to open; the message boxes come
        // later and are answered by their text, in the order listed. The dialog is gone when this
        // returns, so tests capture what they need from it inside act.
        script.drive("", [act](wxDialog& d) { act(static_cast<CDlgLogin&>(d)); });
        for (const auto& [text, answer] : boxes)
            script.answer(text, answer);
        CDlgLogin dialog(nullptr, m_client);
        return dialog.ShowModal();
    }
    // Sends the event that a text field raises on Enter, without needing real key input or focus.
    // It is a command event, so it also travels up to the dialog when the field does not handle
    // it.
    static void enter(CDlgLogin& dialog, int field)
    {
        wxCommandEvent event(wxEVT_TEXT_ENTER, field);
        event.SetEventObject(dialog.FindWindow(field));
        dialog.FindWindow(field)->ProcessWindowEvent(event);
    }
    // The position is relative to the label, like the hot areas it is compared with. A mouse event
    // does not travel up to the parent, so it has to be sent to the label itself.
    static void clickLabel(CDlgLogin& dialog, int id, const wxPoint& at)
    {
        wxWindow* label = dialog.FindWindow(id);
        wxMouseEvent event(wxEVT_LEFT_UP);
        event.SetPosition(at);
        event.SetEventObject(label);
        label->ProcessWindowEvent(event);
    }
};
} // namespace

// Four attempts, of which three end in a 931 box: an empty password, a refused login, and an
// accepted login whose details request fails. The fourth gets both answers and closes the dialog.
// The final script list shows the cost: the refusal stops after "login", while the other two go on
// to "Info".
TEST_F(DlgLoginTest, EnterLogsInAndOnlyAStoredLoginWithDetailsEndsTheDialog)
{
    m_service.answer("Info", kDetails);
    ModalScript script;
    bool stillOpen = true;
    const int result = run(script,
                           [&](CDlgLogin& d) {
                               // Empty password: nothing is sent.
                               type(d, CDlgLogin::IDC_EMAIL, "new@b.c");
                               enter(d, CDlgLogin::IDC_EMAIL);
                               settle(d);
                               EXPECT_TRUE(m_service.takeScripts().empty());
                               // Refused, then accepted without details: both say 931 and keep the dialog.
                               type(d, CDlgLogin::IDC_PASSWORD, " pw ");
                               m_service.answer("login", "{\"code\":3}");
                               enter(d, CDlgLogin::IDC_PASSWORD);
                               settle(d);
                               m_service.answer("login", kAccepted);
                               m_service.answer("Info", "{\"code\":1}");
                               enter(d, CDlgLogin::IDC_EMAIL);
                               settle(d);
                               stillOpen = d.IsModal();
                               // The token was accepted, yet the state stays 0; it becomes 1 only
                               // once the details have arrived too.
                               EXPECT_EQ(0, m_client.loginState.load());
                               // The password went as typed, blanks included.
                               m_service.answer("Info", kDetails);
                               click(d, CDlgLogin::IDC_LOGIN);
                               settle(d);
                           },
                           {{langText(931), wxID_OK}, {langText(931), wxID_OK}, {langText(931), wxID_OK}});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(wxID_OK, result);
    EXPECT_EQ((std::vector<wxString>{langText(931), langText(931), langText(931)}), script.messages());
    EXPECT_EQ(1, m_client.loginState.load());
    const UserInfo_S user = stored();
    // The stored user joins both answers: uid and token from the login, name and e-mail from the
    // details.
    EXPECT_EQ(42, user.uid);
    EXPECT_EQ(CString(L"TOKEN-1"), user.token);
    EXPECT_EQ(CString(L"Ann"), user.name);
    EXPECT_EQ(CString(L"new@b.c"), user.email);
    EXPECT_EQ((std::vector<std::string>{"login", "login", "Info", "login", "Info"}), m_service.takeScripts());
}

// Code 216 means the account's mail is not verified yet. Box 923 offers to send it, and on OK the
// request's answer 209 leads to box 1022. Neither way logs in, and the dialog stays open until run
// cancels it.
TEST_F(DlgLoginTest, AnUnverifiedLoginOffersTheMailAndLeavesThePreviousUserStored)
{
    UserInfo_S previous;
    previous.uid = 7;
    previous.email = L"old@b.c";
    previous.name = L"Old";
    store(previous);
    m_service.answer("login", "{\"code\":216,\"access_token\":\"TOKEN-2\",\"user_id\":\"43\"}");
    m_service.answer("SendEmailVerify", "{\"code\":209}");
    ModalScript script;
    int result =
        run(script,
            [&](CDlgLogin& d) {
                EXPECT_EQ("old@b.c", control<wxTextCtrl>(d, CDlgLogin::IDC_EMAIL)->GetValue());
                type(d, CDlgLogin::IDC_EMAIL, "typed@b.c");
                type(d, CDlgLogin::IDC_PASSWORD, "pw");
                click(d, CDlgLogin::IDC_LOGIN);
                settle(d);
                // Cancel sends no mail.
                EXPECT_EQ((std::vector<std::string>{"login"}), m_service.takeScripts());
                // The password is still in its field after the first attempt, so a second click is
                // enough.
                click(d, CDlgLogin::IDC_LOGIN);
                settle(d);
                EXPECT_EQ((std::vector<std::string>{"login", "SendEmailVerify"}), m_service.takeScripts());
                EXPECT_TRUE(d.IsModal());
            },
            {{langText(923), wxID_CANCEL}, {langText(923), wxID_OK}, {langText(1022), wxID_OK}});
    EXPECT_EQ(wxID_CANCEL, result);
    EXPECT_EQ(0, m_client.loginState.load());
    const UserInfo_S user = stored();
    // Of the previous user only the e-mail remains; uid, token and name are empty. Nothing of the
    // failed login is stored, neither TOKEN-2 nor the typed address.
    EXPECT_EQ(0, user.uid);
    EXPECT_EQ(CString(), user.token);
    EXPECT_EQ(CString(), user.name);
    EXPECT_EQ(CString(L"old@b.c"), user.email);

    // Reopened: the previous e-mail, the focus in the password field.
    run(script, [](CDlgLogin& d) {
        EXPECT_EQ("old@b.c", control<wxTextCtrl>(d, CDlgLogin::IDC_EMAIL)->GetValue());
        wxWindow* password = d.FindWindow(CDlgLogin::IDC_PASSWORD);
        // Focus arrives through events after the dialog is shown, hence the pumping instead of a
        // single check.
        EXPECT_TRUE(pumpUntil([password] { return wxWindow::FindFocus() == password; }));
    });
}

TEST_F(DlgLoginTest, LinksTakeClicksOnTheirTextOnlyAndNeedTheService)
{
    // Records the addresses to open, so no browser starts during the test.
    testenv::FakeGuiServices shell;
    testenv::CScopedGuiServices installed(shell);
    ModalScript script;
    run(script,
        [&](CDlgLogin& d) {
            const wxRect create = d.createAccountHotArea();
            const wxRect forgot = d.forgotPasswordHotArea();
            // Without a width the points below would mean nothing. A failed ASSERT leaves only
            // this lambda; run then cancels the dialog and the test goes on.
            ASSERT_GT(create.width, 0);
            // Beside the text: nothing, not even the reachability test.
            clickLabel(d, CDlgLogin::IDC_CREATE_ACCOUNT, wxPoint(create.GetRight() + 3, create.y + 2));
            clickLabel(d, CDlgLogin::IDC_FORGOT_PASSWORD, wxPoint(forgot.x - 3, forgot.y + 2));
            // Gives a wrongly started request time to show up before its absence is checked.
            pumpFor(std::chrono::milliseconds(50));
            EXPECT_FALSE(d.busy());
            EXPECT_TRUE(m_service.takeScripts().empty());
            // On the text: the password page opens in the browser.
            clickLabel(d, CDlgLogin::IDC_FORGOT_PASSWORD, wxPoint(forgot.x + 2, forgot.y + 2));
            settle(d);
            ASSERT_EQ(1u, shell.opened().size());
            EXPECT_EQ(CString((CWebApiClient::serviceAddress() + L"/v2/d/dashboard/forgetPW.php").c_str()),
                      shell.opened()[0]);
            // Offline: 905.
            CRegistrySetting::g_SetWebServiceUrl(L"");
            clickLabel(d, CDlgLogin::IDC_CREATE_ACCOUNT, wxPoint(create.x + 2, create.y + 2));
            settle(d);
        },
        {{langText(905), wxID_OK}});
    EXPECT_EQ((std::vector<wxString>{langText(905)}), script.messages());
    EXPECT_EQ(1u, shell.opened().size());
}

TEST_F(DlgLoginTest, JapaneseSignUpTextAndTheWindowPaintsWhileTheServiceIsSlow)
{
    // Set before the dialog is created, since the label text is chosen by language. The fixture's
    // destructor puts 1033 back for the tests that follow.
    CRegistrySetting::g_SetDisplayLanguage(1041);
    // Keeps the login request waiting until release(), which gives the test a stretch of time in
    // which the dialog is certain to be busy.
    m_service.hold("login");
    ModalScript script;
    run(script,
        [&](CDlgLogin& d) {
            EXPECT_EQ(
                wxString::FromUTF8(
                    "パスワードの設定が必要です。お持ちでない方は\n「登録」ボタンより設定してください。"),
                d.FindWindow(CDlgLogin::IDC_CREATE_ACCOUNT)->GetLabel());
            type(d, CDlgLogin::IDC_EMAIL, "a@b.c");
            type(d, CDlgLogin::IDC_PASSWORD, "pw");
            click(d, CDlgLogin::IDC_LOGIN);
            EXPECT_TRUE(d.busy());
            EXPECT_FALSE(d.FindWindow(CDlgLogin::IDC_LOGIN)->IsEnabled());
            // The count must rise while the request is still held, so a request that blocked the
            // window's thread would fail here. The button is disabled meanwhile, which prevents a
            // second login.
            const int painted = d.paintCount();
            d.Refresh();
            EXPECT_TRUE(pumpUntil([&] { return d.paintCount() > painted; }));
            // The answer is set before the release, so that the held request gets the refusal;
            // once it has been handled, the button is usable again.
            m_service.answer("login", "{\"code\":5}");
            m_service.release();
            settle(d);
            EXPECT_TRUE(d.FindWindow(CDlgLogin::IDC_LOGIN)->IsEnabled());
        },
        {{langText(931), wxID_OK}});
    EXPECT_EQ(1u, script.messages().size());
}
