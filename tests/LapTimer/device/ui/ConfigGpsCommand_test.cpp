// The frame's "Config device..." command: it reads the serial logger, then opens the settings
// dialog or the device configuration window.
#include "MainFrame.h"

#include "DevClock.h"
#include "FrameCommands.h"
#include "GpsConfigView.h"
#include "RegistrySetting.h"
#include "WxGpsCmdUi.h"
#include "support/SimLoggerOnPort.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/notebook.h>

namespace
{
class ConfigGpsCommandTest : public testenv::FrameFixture
{
protected:
    void sendConfigGps()
    {
        wxCommandEvent event(wxEVT_MENU, kCmdConfigGps);
        event.SetEventObject(m_pFrame);
        EXPECT_TRUE(m_pFrame->ProcessWindowEvent(event));
    }

    CScaledDevClock m_clock{20};
    CScopedWxGpsCmdUi m_gpsUi{m_clock};
    testenv::CSerialClockScope m_clockScope{m_clock};
};
} // namespace

TEST_F(ConfigGpsCommandTest, OpensTheWindowThatFitsTheLogger)
{
    ASSERT_TRUE(createFrame());
    CRegistrySetting::g_SetGPSAutoScan(false);
    CRegistrySetting::g_SetGPSComPort(250); // nothing there
    testenv::ModalScript script;
    script.answer("Failed to connect GPS module!", wxID_OK);
    script.interact("Configure GPS module", [](wxDialog& d) {
        EXPECT_EQ(d.FindWindow(CGpsConfigView::IDC_MEMORY_USED)->GetLabel(), "?? % Memory Used");
        d.EndModal(wxID_CANCEL);
    });
    sendConfigGps();

    // A logger with a buzzer and a vibration detector: the window with its two pages.
    CSimLogger sim;
    testenv::plugSimLogger(sim);
    script.interact("Config Device", [](wxDialog& d) {
        auto* tabs = dynamic_cast<wxNotebook*>(d.FindWindow(1375));
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->GetPageCount(), 2u);
        d.EndModal(wxID_CANCEL);
    });
    sendConfigGps();
}
