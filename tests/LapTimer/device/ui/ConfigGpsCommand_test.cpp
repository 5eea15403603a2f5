// The frame's "Config device..." command: it reads the serial logger, then opens the settings
// dialog or the device configuration window.
#include "MainFrame.h"

#include "ConfigDeviceTXDlg.h"
#include "ThinFrame.h"

#include "DevClock.h"
#include "FrameCommands.h"
#include "GpsConfigView.h"
#include "RegistrySetting.h"
#include "WxGpsCmdUi.h"
#include "support/SimLoggerOnPort.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>

#include <functional>
#include <wx/notebook.h>

namespace
{
// Test fixture that fires the frame's command with a simulated serial setup in place. The members
// replace the clock and the GPS dialogs for as long as a test runs, so each test only has to
// create the frame, script the dialogs and send the command.
class ConfigGpsCommandTest : public testenv::FrameFixture
{
protected:
    // Sends the menu command straight to the frame. Modal dialogs run inside this call, so their
    // script must be queued before it. ProcessWindowEvent() is true only when a handler took the
    // event.
    void sendConfigGps()
    {
        wxCommandEvent event(wxEVT_MENU, kCmdConfigGps);
        event.SetEventObject(m_pFrame);
        EXPECT_TRUE(m_pFrame->ProcessWindowEvent(event));
    }

    // Members are built from the top down and destroyed in reverse, so the clock must stay first:
    // the two below hold on to it by reference.
    CScaledDevClock m_clock{20};
    CScopedWxGpsCmdUi m_gpsUi{m_clock};
    testenv::CSerialClockScope m_clockScope{m_clock};
};
} // namespace

TEST_F(ConfigGpsCommandTest, OpensTheWindowThatFitsTheLogger)
{
    ASSERT_TRUE(createFrame());
    // Without the scan the command is left with the one port set next, so the failure is certain.
    CRegistrySetting::g_SetGPSAutoScan(false);
    CRegistrySetting::g_SetGPSComPort(250); // nothing there
    testenv::ModalScript script;
    script.answer("Failed to connect GPS module!", wxID_OK);
    // Queued after the error message because the settings dialog follows it. The question marks
    // stand where the percentage would be, as no logger answered.
    script.interact("Configure GPS module", [](wxDialog& d) {
        EXPECT_EQ(d.FindWindow(CGpsConfigView::IDC_MEMORY_USED)->GetLabel(), "?? % Memory Used");
        d.EndModal(wxID_CANCEL);
    });
    sendConfigGps();

    // A logger with a buzzer and a vibration detector: the window with its two pages.
    CSimLogger sim;
    testenv::plugSimLogger(sim);
    // The same script serves the second command; its two earlier entries are used up by now.
    script.interact("Config Device", [](wxDialog& d) {
        auto* tabs = dynamic_cast<wxNotebook*>(d.FindWindow(1375));
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->GetPageCount(), 2u);
        d.EndModal(wxID_CANCEL);
    });
    sendConfigGps();
}

TEST_F(ConfigGpsCommandTest, TheDeviceWindowShowsBothPagesWholeEveryTimeItOpens)
{
    ASSERT_TRUE(createFrame());
    CSimLogger sim;
    testenv::plugSimLogger(sim);
    // The second round shows whether the first opening left anything behind that spoils the
    // layout.
    for (int opening = 1; opening <= 2; ++opening)
    {
        SCOPED_TRACE(opening);
        testenv::ModalScript script;
        script.interact("Config Device", [](wxDialog& d) {
            // The cast relies on the title above: the script hands over the dialog titled "Config
            // Device".
            auto& self = static_cast<CConfigDeviceTXDlg&>(d);
            ASSERT_EQ(self.tabs()->GetPageCount(), 2u);
            for (size_t i = 0; i < 2; ++i)
            {
                SCOPED_TRACE(i);
                // A page that is not selected is hidden, so it would never pass the wait for
                // IsShownOnScreen() below.
                self.tabs()->SetSelection(i);
                auto* frame = dynamic_cast<CThinFrame*>(self.tabs()->GetPage(i));
                ASSERT_NE(frame, nullptr);
                wxWindow* page = frame->page();
                ASSERT_NE(page, nullptr);
                // The toolkit sizes a shown tab page when it gets to it.
                testenv::pumpUntil([&] { return page->IsShownOnScreen() && page->GetSize().x > 40; });
                // A page smaller than its best size would cut off some of its contents.
                EXPECT_GE(page->GetSize().x, page->GetBestSize().x);
                EXPECT_GE(page->GetSize().y, page->GetBestSize().y);
                // Every control the page shows lies inside the window, where the user sees it.
                const wxRect window = d.GetScreenRect();
                int shown = 0;
                // A std::function, because the lambda has to call itself by name. Controls with
                // children are walked into rather than counted, so only the innermost ones are
                // measured.
                std::function<void(wxWindow*)> walk = [&](wxWindow* parent) {
                    for (wxWindow* control : parent->GetChildren())
                    {
                        // Skipping a hidden control also skips everything inside it.
                        if (!control->IsShown())
                            continue;
                        if (!control->GetChildren().empty())
                        {
                            walk(control);
                            continue;
                        }
                        ++shown;
                        EXPECT_TRUE(window.Contains(control->GetScreenRect())) << control->GetId();
                    }
                };
                walk(page);
                EXPECT_GT(shown, 5) << "a page with next to nothing on it";
            }
            d.EndModal(wxID_CANCEL);
        });
        sendConfigGps();
        // Checks that the dialog really opened: without it, the expectations in the lambda would
        // not have run.
        EXPECT_EQ(script.pending(), 0u);
    }
}
