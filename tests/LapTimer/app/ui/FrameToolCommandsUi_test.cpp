/*
 * Sends tool commands to the real frame and checks what each one leads to, with three lap panels
 * replaced by placeholders. Dialogs are callbacks that note their name in a list, and message
 * boxes are answered by a script prepared beforehand. A first round runs with no session chosen;
 * then a session with one point is stored and made current, which enables the commands that need
 * one.
 */
#include "MainFrame.h"

#include "FrameCommandTable.h"
#include "FrameCommands.h"
#include "LangString.h"
#include "SessDb.h"
#include "SessListDb.h"

#include "Platform/Utf.h"
#include "support/CircuitSessionRow.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
wxString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return wxString(text.GetString());
}

// The panel overrides are kept outside the fixture object, so each slot set in SetUp has to be
// given back in TearDown, or later tests would get placeholders too.
class FrameToolCommandsUiTest : public testenv::FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        for (int slot : {int(kSlotStatusPanel), int(kSlotTreePanel), int(kPageRecordList)})
            overrideLapPanel(slot, createPlaceholderPanel);
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        for (int slot : {int(kSlotStatusPanel), int(kSlotTreePanel), int(kPageRecordList)})
            overrideLapPanel(slot, nullptr);
        CSessListDb::getInstance()->setCurSession(0);
    }
};
} // namespace

TEST_F(FrameToolCommandsUiTest, CommandsReachTheirWorkAndRules)
{
    std::vector<std::string> calls;
    m_program.frame.runAgpsDialog = [&calls](frameDialogHost_V&, bool onDrive, const CString&) {
        calls.push_back(onDrive ? "agps drive" : "agps serial");
    };
    m_program.frame.runWiFiDeviceDialog = [&calls](frameDialogHost_V&) { calls.push_back("wifi"); };
    m_program.frame.hasWlanInterface = [] { return true; };
    m_program.frame.runCutSessionDialog = [&calls](frameDialogHost_V&, SessList_S&) {
        calls.push_back("cut");
    };
    ASSERT_TRUE(createFrame());

    // Nothing attached, no web client, no page addresses: every command that cannot work says
    // why.
    const auto noAddress = [](const wchar_t* option) {
        return wxString::Format(lang(2221), wxString(option));
    };
    testenv::ModalScript script;
    script.answer(lang(135), wxID_OK);
    script.answer(lang(2100), wxID_OK); // Login
    script.answer(lang(2100), wxID_OK); // News
    script.answer(lang(2100), wxID_OK); // Download all sessions
    script.answer(noAddress(L"WebSiteAddress"), wxID_OK);
    script.answer(noAddress(L"SocialPageAddress"), wxID_OK);
    script.answer(lang(2100), wxID_OK); // Terms and privacy
    // Of these eleven commands seven end in a scripted message and two open a dialog. Edit session
    // and Logout, both disabled at this point, leave no trace in either record.
    for (int id : {kCmdConfigDevice, kCmdLogin, kCmdNews, kCmdDownloadAgps, kCmdWiFiDevice, kCmdEditSession,
                   kCmdDownloadAllSessions, kCmdLogout, kCmdGoWebSite, kCmdGoSocialPage, kCmdTermsAndPrivacy})
        sendCommand(id);
    // Nothing pending means each scripted message really appeared; the list below then shows which
    // dialogs ran, in what order, and that the AGPS one got `onDrive` false.
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"agps serial", "wifi"}));
    EXPECT_FALSE(commandEnabled(kCmdEditSession));
    EXPECT_FALSE(commandEnabled(kCmdViewInGoogleEarth));
    EXPECT_TRUE(commandEnabled(kCmdLogin));
    EXPECT_FALSE(commandEnabled(kCmdLogout));
    EXPECT_FALSE(commandEnabled(kCmdDownloadAllSessions));
    EXPECT_TRUE(commandEnabled(kCmdWiFiDevice));

    CSessListDb* db = CSessListDb::getInstance();
    SessList_S row = testenv::circuitSessionRow(L"Track");
    const int id = db->insertSession(row);
    // The session has its points: a listed session without them is said, not cut.
    WayPoint_S point{};
    point.id = 1;
    point.time = 1700000000;
    ASSERT_TRUE(CSessDb(id, L"").insertWayPoints(&point, 1));
    db->setCurSession(id);
    EXPECT_TRUE(commandEnabled(kCmdEditSession));
    EXPECT_TRUE(commandEnabled(kCmdViewInGoogleEarth));
    sendCommand(kCmdEditSession);
    // The list already holds the two dialogs of the first round, so only its last entry belongs to
    // this command.
    EXPECT_EQ(calls.back(), "cut");
}
