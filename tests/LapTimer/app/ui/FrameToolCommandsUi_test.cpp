#include "MainFrame.h"

#include "FrameCommandTable.h"
#include "FrameCommands.h"
#include "LangString.h"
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

    void sendCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_pFrame);
        m_pFrame->ProcessWindowEvent(event);
    }

    bool enabled(int id)
    {
        wxUpdateUIEvent event(frameMenuItemId(id));
        event.SetEventObject(m_pFrame);
        m_pFrame->ProcessWindowEvent(event);
        EXPECT_TRUE(event.GetSetEnabled()) << id;
        return event.GetEnabled();
    }
};
} // namespace

TEST_F(FrameToolCommandsUiTest, CommandsReachTheirWorkAndRules)
{
    std::vector<std::string> calls;
    frameServices().runAgpsDialog = [&calls](bool onDrive, const CString&) {
        calls.push_back(onDrive ? "agps drive" : "agps serial");
    };
    frameServices().runWiFiDeviceDialog = [&calls] { calls.push_back("wifi"); };
    frameServices().hasWlanInterface = [] { return true; };
    frameServices().runCutSessionDialog = [&calls](SessList_S&) { calls.push_back("cut"); };
    ASSERT_TRUE(createFrame());

    // Nothing attached, no web client.
    testenv::ModalScript script;
    script.answer(lang(135), wxID_OK);
    script.answer(lang(2100), wxID_OK);
    script.answer(lang(2100), wxID_OK);
    for (int id : {kCmdConfigDevice, kCmdLogin, kCmdNews, kCmdDownloadAgps, kCmdWiFiDevice, kCmdEditSession,
                   kCmdDownloadAllSessions, kCmdLogout, kCmdGoWebSite, kCmdGoSocialPage, kCmdTermsAndPrivacy})
        sendCommand(id);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"agps serial", "wifi"}));
    EXPECT_FALSE(enabled(kCmdEditSession));
    EXPECT_FALSE(enabled(kCmdViewInGoogleEarth));
    EXPECT_TRUE(enabled(kCmdLogin));
    EXPECT_FALSE(enabled(kCmdLogout));
    EXPECT_FALSE(enabled(kCmdDownloadAllSessions));
    EXPECT_TRUE(enabled(kCmdWiFiDevice));

    CSessListDb* db = CSessListDb::getInstance();
    SessList_S row = testenv::circuitSessionRow(L"Track");
    db->setCurSession(db->insertSession(row));
    EXPECT_TRUE(enabled(kCmdEditSession));
    EXPECT_TRUE(enabled(kCmdViewInGoogleEarth));
    sendCommand(kCmdEditSession);
    EXPECT_EQ(calls.back(), "cut");
}
