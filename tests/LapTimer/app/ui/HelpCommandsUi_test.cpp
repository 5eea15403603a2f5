// The Help menu's "Users Manual" (the application's command) and "Terms and privacy" (the
// frame's), sent to the real frame with the program's application object behind it; what they
// open and say is recorded by the GUI services.

#include "AboutBoxText.h"
#include "FrameCommands.h"
#include "FrameServices.h"
#include "LangString.h"
#include "Registry.h"
#include "RegistrySetting.h"
#include "cyclingApp.h"

#include "support/DebugLogCapture.h"
#include "support/FakeGuiServices.h"
#include "support/FakeWebService.h"
#include "support/ui/FrameFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class TermsWeb : public testenv::FakeWebService
{
public:
    CString serviceAddress() override { return L"https://svc.example/"; }
};

class HelpCommandsTest : public testenv::FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        RegDeleteKeyW(HKEY_CURRENT_USER, kBundleKey);
        m_program.frame.webService = &m_web;
        m_pGuiScope = std::make_unique<testenv::CScopedGuiServices>(m_gui);
        // An application object makes itself the instance; the test program's stays that.
        m_pTestApp = wxApp::GetInstance();
        m_pApp = std::make_unique<CcyclingApp>();
        wxApp::SetInstance(m_pTestApp);
    }
    void TearDown() override
    {
        destroyFrame();
        m_pApp.reset();
        wxApp::SetInstance(m_pTestApp);
        m_pGuiScope.reset();
        RegDeleteKeyW(HKEY_CURRENT_USER, kBundleKey);
        CRegistrySetting::g_SetDisplayLanguage(1033);
        FrameFixture::TearDown();
    }

    // As a menu item sends it, with the program's application object standing where the frame
    // hands on the commands it leaves alone.
    void sendToFrameAndApp(int id)
    {
        wxApp::SetInstance(m_pApp.get());
        sendCommand(id);
        wxApp::SetInstance(m_pTestApp);
    }

    void setManual(const wchar_t* name, const wchar_t* path)
    {
        CRegistry key(CRegistry::kCreateKey);
        ASSERT_TRUE(key.open(kBundleKey));
        key[name].setString(path);
    }

    TermsWeb m_web;
    testenv::FakeGuiServices m_gui;
    std::unique_ptr<testenv::CScopedGuiServices> m_pGuiScope;
    wxAppConsole* m_pTestApp = nullptr;
    std::unique_ptr<CcyclingApp> m_pApp;
};
} // namespace

TEST_F(HelpCommandsTest, UsersManualOpensTheManualOfTheDisplayLanguage)
{
    ASSERT_TRUE(createFrame());

    // No branding key: the failure and the empty path are logged, nothing is opened, and the
    // user is told that no manual is installed.
    CString noManualText;
    loadLangString(2222, noManualText);
    const std::vector<CString> noManual{noManualText};
    {
        testenv::DebugLogCapture log;
        sendToFrameAndApp(kCmdUsersManual);
        EXPECT_NE(log.text().find(L"_getUsersManualByLang : Open Registry Failed\r\nUsersManual Path at \r\n"),
                  std::wstring::npos);
        EXPECT_TRUE(m_gui.opened().empty());
        EXPECT_EQ(m_gui.messages(), noManual);
    }

    setManual(L"SP_UsersManual_TC", L"/doc/tc.pdf");
    setManual(L"SP_UsersManual_Japanese", L"https://docs.example/ja.pdf");
    const struct
    {
        WORD language;
        const wchar_t* opened; // null: nothing
    } cases[] = {
        {1028, L"/doc/tc.pdf"},
        {1041, L"https://docs.example/ja.pdf"},
        // The key has no English manual: an empty path is not handed to the desktop.
        {1033, nullptr},
        {1031, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        m_gui.reset();
        CRegistrySetting::g_SetDisplayLanguage(c.language);
        testenv::DebugLogCapture log;
        sendToFrameAndApp(kCmdUsersManual);
        EXPECT_EQ(m_gui.opened(), c.opened ? std::vector<CString>{c.opened} : std::vector<CString>{});
        EXPECT_EQ(m_gui.messages(), c.opened ? std::vector<CString>{} : noManual);
        const CString line = CString(L"UsersManual Path at ") + (c.opened ? c.opened : L"") + L"\r\n";
        EXPECT_NE(log.text().find(line.str()), std::wstring::npos);
    }

    setManual(L"SP_UsersManual_EN", L"/doc/en.pdf");
    m_gui.reset();
    CRegistrySetting::g_SetDisplayLanguage(1031);
    sendToFrameAndApp(kCmdUsersManual);
    EXPECT_EQ(m_gui.opened(), std::vector<CString>{L"/doc/en.pdf"});
}

TEST_F(HelpCommandsTest, TermsAndPrivacyOpensTheServicePageInTheDisplayLanguage)
{
    ASSERT_TRUE(createFrame());
    const struct
    {
        WORD language;
        const wchar_t* code;
    } cases[] = {{1028, L"ZH_TW"}, {1031, L"DE"}, {1041, L"JA"}, {1033, L"EN"}, {1036, L"EN"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        m_gui.reset();
        CRegistrySetting::g_SetDisplayLanguage(c.language);
        sendCommand(kCmdTermsAndPrivacy);
        EXPECT_EQ(m_gui.opened(),
                  std::vector<CString>{CString(L"https://svc.example/v2/d/docs/UsageTerms.php?lang=") + c.code});
    }
}
