#pragma once
// The account dialogs against a scripted loopback HTTPS service, with the user kept in a real
// local_env.db of the test's own (not the process's store).

#include "LangString.h"
#include "RegistrySetting.h"
#include "SessAnaDb.h"
#include "SessDb.h"
#include "WebApiClient.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/ScriptedWebService.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <memory>

namespace testenv
{
inline wxString langText(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}

class AccountDialogTest : public ::testing::Test
{
protected:
    AccountDialogTest()
        : m_users(CString(plat::utf8ToWide(m_service.folder() + "/local_env.db").c_str()),
                  std::make_unique<CTokenFile>(m_service.folder() + "/web_token")),
          m_client(&m_users)
    {}
    ~AccountDialogTest() override
    {
        CRegistrySetting::g_SetDisplayLanguage(1033);
        setLangStringLanguage(1033);
    }

    UserInfo_S stored()
    {
        UserInfo_S user;
        m_users.getLastUser(&user);
        return user;
    }
    void store(const UserInfo_S& user) { m_users.saveUser(user); }

    template <class Control> static Control* control(wxWindow& dialog, int id)
    {
        auto* c = dynamic_cast<Control*>(dialog.FindWindow(id));
        EXPECT_NE(c, nullptr) << id;
        return c;
    }
    static void type(wxWindow& dialog, int id, const wxString& text)
    {
        control<wxTextCtrl>(dialog, id)->ChangeValue(text);
    }
    // Real stores of one session served as "s.db" (points with a box) and "a.db" (an analysis
    // without laps), made in `dir`.
    void serveSessionStores(const std::string& dir)
    {
        const std::string sess = dir + "/s.db";
        CSessDb(CString(plat::utf8ToWide(sess))).setBoundary(30.2, 30.0, 120.4, 120.0);
        const std::string ana = dir + "/a.db";
        CSessAnaDb{CString(plat::utf8ToWide(ana))};
        m_service.serveFile("s.db", readAll(sess));
        m_service.serveFile("a.db", readAll(ana));
    }
    static void click(wxWindow& dialog, int id) { EXPECT_TRUE(pressButton(dialog, id)) << id; }
    // Waits for the dialog's request to end (`busy` is the dialog's own).
    template <class Dialog> static void settle(Dialog& dialog)
    {
        EXPECT_TRUE(pumpUntil([&dialog] { return !dialog.busy(); }, std::chrono::seconds(20)));
        pumpFor(std::chrono::milliseconds(20));
    }

    ScriptedWebService m_service;
    CUserInfoDb m_users;
    CWebApiClient m_client;
};
} // namespace testenv
