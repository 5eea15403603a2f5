// The sign-up dialog against a scripted loopback HTTPS service.

#include "DlgRegister.h"

#include "AccountDialogTest.h"

#include <wx/choice.h>
#include <wx/radiobut.h>

using testenv::AccountDialogTest;
using testenv::langText;
using testenv::ModalScript;

namespace
{
// The keys run 3, 1, 2 in the text, while the tests expect Taiwan first, then Germany, then Japan,
// the order of the keys 1, 2, 3. Only Germany is named differently under EN and DE, so that one
// name tells which language the list was read in.
const char* const kCountries = "{\"data\":{\"3\":{\"code\":\"81\",\"EN\":\"Japan\",\"DE\":\"Japan\"},"
                               "\"1\":{\"code\":\"886\",\"EN\":\"Taiwan\",\"DE\":\"Taiwan\"},"
                               "\"2\":{\"code\":\"49\",\"EN\":\"Germany\",\"DE\":\"Deutschland\"}}}";

// The answer to the country request has to be queued before run(), since the dialog waits for that
// list before act gets control. Answers to a sign-up may be queued as late as inside act, as long
// as that is before the click that sends it.
class DlgRegisterTest : public AccountDialogTest
{
protected:
    // Registers act and the expected message boxes before ShowModal(), which does not return until
    // the dialog has ended. Callers list the boxes in the order their clicks raise them, each with
    // the button that closes it.
    int run(ModalScript& script, std::function<void(CDlgRegister&)> act,
            const std::vector<std::pair<wxString, int>>& boxes)
    {
        script.drive(langText(929), [act](wxDialog& d) {
            // The cast is unchecked, so the text given to drive() has to match no dialog but
            // CDlgRegister.
            auto& dialog = static_cast<CDlgRegister&>(d);
            settle(dialog); // the country list
            act(dialog);
        });
        for (const auto& [text, answer] : boxes)
            script.answer(text, answer);
        CDlgRegister dialog(nullptr, m_client);
        return dialog.ShowModal();
    }
    static void fill(CDlgRegister& d, const char* email, const char* password, const char* name)
    {
        type(d, CDlgRegister::IDC_EMAIL, email);
        type(d, CDlgRegister::IDC_PASSWORD, password);
        type(d, CDlgRegister::IDC_NAME, name);
    }
    // Returns the names in display order, so comparing them also checks the sorting.
    static std::vector<wxString> countryNames(CDlgRegister& d)
    {
        std::vector<wxString> names;
        for (const wxString& s : control<wxChoice>(d, CDlgRegister::IDC_COUNTRY)->GetStrings())
            names.push_back(s);
        return names;
    }
};
} // namespace

TEST_F(DlgRegisterTest, AcceptedSignUpSendsTheFormWithTheLanguagesNamesAndKey)
{
    // Language 1036 is expected to use EN for both the names shown and the key sent, and 1031 to
    // use DE.
    const struct
    {
        WORD language;
        const char* key;
        std::vector<wxString> names;
    } cases[] = {
        {1036, "EN", {"Taiwan", "Germany", "Japan"}},
        {1031, "DE", {"Taiwan", "Deutschland", "Japan"}},
    };
    for (const auto& c : cases)
    {
        // The language is set before run() builds the dialog, and both answers are queued anew
        // because each round opens a dialog of its own.
        CRegistrySetting::g_SetDisplayLanguage(c.language);
        m_service.answer("Country", kCountries);
        m_service.answer("register", "{\"code\":0}");
        ModalScript script;
        const int result =
            run(script,
                [&](CDlgRegister& d) {
                    EXPECT_EQ(c.names, countryNames(d)) << c.key;
                    EXPECT_EQ(0, control<wxChoice>(d, CDlgRegister::IDC_COUNTRY)->GetSelection());
                    EXPECT_TRUE(control<wxRadioButton>(d, CDlgRegister::IDC_MALE)->GetValue());
                    fill(d, "a@b", "abcde", "Ann \"Q\"");
                    // Entry 1 is Germany or Deutschland, whose code 49 must appear as locate
                    // below. Country and gender are both moved off their preset values, so the
                    // request shows the user's choice and not the defaults.
                    control<wxChoice>(d, CDlgRegister::IDC_COUNTRY)->SetSelection(1);
                    control<wxRadioButton>(d, CDlgRegister::IDC_FEMALE)->SetValue(true);
                    click(d, CDlgRegister::IDC_REGISTER);
                    settle(d);
                },
                {{langText(932), wxID_OK}});
        EXPECT_EQ(wxID_OK, result) << c.key;
        // The script was given only langText(932) to recognise the box. Here the whole message is
        // compared, including the line break and the second text.
        EXPECT_EQ((std::vector<wxString>{langText(932) + "\r\n" + langText(1022)}), script.messages());
        const std::vector<testenv::WebRequest_S> requests = m_service.takeRequests();
        // Asserted, because both entries are indexed next. A count of two in each round also shows
        // that nothing is left over from the round before.
        ASSERT_EQ(2u, requests.size());
        EXPECT_EQ("Country", requests[0].script);
        // The field is compared as text, so the order of the members and the quoting count. The
        // quotes in the name must arrive escaped, gender is 0 for the female button, and locate is
        // the country's code 49, not its key 2.
        EXPECT_EQ(
            "{\"uid\":\"0\",\"Name\":\"Ann \\\"Q\\\"\",\"gender\":\"0\",\"locate\":\"49\",\"language\":\"" +
                std::string(c.key) + "\"}",
            requests[1].field("Info"));
    }
}

TEST_F(DlgRegisterTest, LocalChecksThenTheServicesAnswerDecideWhetherTheDialogStays)
{
    m_service.answer("Country", kCountries);
    ModalScript script;
    const int result =
        run(script,
            [&](CDlgRegister& d) {
                // Drops the country request from the record, so that the later checks see only
                // what the clicks sent.
                m_service.takeScripts();
                fill(d, "@a", "abcde", ""); // the empty name beats the bad e-mail
                click(d, CDlgRegister::IDC_REGISTER);
                // From here one field is wrong at a time: a@@b brings langText(935), then abc-de
                // with a good e-mail brings langText(936).
                fill(d, "a@@b", "abcde", "N");
                click(d, CDlgRegister::IDC_REGISTER);
                fill(d, "a@b", "abc-de", "N");
                click(d, CDlgRegister::IDC_REGISTER);
                // None of the three refused forms may have reached the service.
                EXPECT_TRUE(m_service.takeScripts().empty());
                // An existing account keeps the dialog and what was typed.
                fill(d, "a@b", "abcde", "N");
                m_service.answer("register", "{\"code\":204}");
                click(d, CDlgRegister::IDC_REGISTER);
                settle(d);
                EXPECT_TRUE(d.IsModal());
                EXPECT_EQ("a@b", control<wxTextCtrl>(d, CDlgRegister::IDC_EMAIL)->GetValue());
                EXPECT_EQ("abcde", control<wxTextCtrl>(d, CDlgRegister::IDC_PASSWORD)->GetValue());
                // The fields are not filled again: this attempt sends what the dialog kept after
                // code 204. Code 204 brings langText(1020), code 7 brings langText(1021).
                m_service.answer("register", "{\"code\":7}");
                click(d, CDlgRegister::IDC_REGISTER);
                settle(d);
            },
            {{langText(1023), wxID_OK},
             {langText(935), wxID_OK},
             {langText(936), wxID_OK},
             {langText(1020), wxID_OK},
             {langText(1021), wxID_OK}});
    // An accepted sign-up would have ended the dialog with wxID_OK, so cancel shows that neither
    // service answer was taken as one.
    EXPECT_EQ(wxID_CANCEL, result);
    EXPECT_EQ(5u, script.messages().size());
    EXPECT_EQ((std::vector<std::string>{"register", "register"}), m_service.takeScripts());
}

TEST_F(DlgRegisterTest, WithoutACountryListNothingCanBeSent)
{
    // The answer has no data member, so the list stays empty. The form is otherwise valid, which
    // leaves the missing country as the reason for langText(1023), the same text an empty name
    // brings.
    m_service.answer("Country", "{\"code\":0}");
    ModalScript script;
    run(script,
        [&](CDlgRegister& d) {
            EXPECT_TRUE(countryNames(d).empty());
            fill(d, "a@b", "abcde", "N");
            click(d, CDlgRegister::IDC_REGISTER);
        },
        {{langText(1023), wxID_OK}});
    EXPECT_EQ((std::vector<std::string>{"Country"}), m_service.takeScripts());
}
