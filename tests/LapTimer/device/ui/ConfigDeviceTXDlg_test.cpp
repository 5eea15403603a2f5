// The device configuration window under Xvfb: its two pages in their frames, the memory-full
// guard, and the schedules shown in the chosen zone and written to a simulated logger.
#include "ConfigDeviceTXDlg.h"

#include "ConfigDeviceScheduleDlg.h"
#include "DevClock.h"
#include "DeviceInfo.h"
#include "GPSConfigTXDlg.h"
#include "GpsConfigView.h"
#include "GpsDevice.h"
#include "RegistrySetting.h"
#include "ThinFrame.h"
#include "WxGpsCmdUi.h"
#include "support/SimLogger.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/notebook.h>

namespace
{
using Schedule = CConfigDeviceScheduleDlg;

bool isChecked(wxWindow& page, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(page.FindWindow(id));
    return box && box->GetValue();
}

void setChecked(wxWindow& page, int id, bool on)
{
    dynamic_cast<wxCheckBox*>(page.FindWindow(id))->SetValue(on);
}

// The four time lists of row r (1 to 6) as "hh:mm-hh:mm".
std::string rowTimes(wxWindow& page, int row)
{
    std::string text;
    for (int k = 0; k < 4; ++k)
    {
        auto* list =
            dynamic_cast<wxChoice*>(page.FindWindow(Schedule::IDC_FIRST_TIME_LIST + 4 * (row - 1) + k));
        text += list->GetStringSelection().ToStdString() + (k == 0 || k == 2 ? ":" : k == 1 ? "-" : "");
    }
    return text;
}
} // namespace

TEST(ConfigDeviceTXDlg, MemoryFullDisablesOkAndPagesSitInsideTheirFrames)
{
    struct Case
    {
        int percent;
        bool message;
    };
    for (const Case c : {Case{100, true}, Case{99, false}, Case{-1, false}})
    {
        CDeviceInfo info;
        info.memoryUsedPercent = c.percent;
        CConfigDeviceTXDlg dlg(nullptr);
        dlg.m_bDeviceRead = true;
        dlg.m_pDeviceInfo = &info;
        testenv::ModalScript script;
        script.interact("Config Device", [&](wxDialog& d) {
            EXPECT_EQ(d.FindWindow(wxID_OK)->IsEnabled(), !c.message) << c.percent;
            d.EndModal(wxID_CANCEL);
        });
        if (c.message)
            script.answer(
                "Can not config device when memory is full. Please clear device logged memory first.",
                wxID_OK);
        EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    }

    // No record: no message; each page fills its frame 2 pixels inside the edge.
    CConfigDeviceTXDlg dlg(nullptr);
    testenv::ModalScript script;
    script.interact("Config Device", [](wxDialog& d) {
        EXPECT_EQ(d.GetTitle(), "Configure GPS module");
        auto& self = static_cast<CConfigDeviceTXDlg&>(d);
        ASSERT_EQ(self.tabs()->GetPageCount(), 2u);
        EXPECT_EQ(self.tabs()->GetPageText(0), "General");
        EXPECT_EQ(self.tabs()->GetPageText(1), "Schedule");
        d.SetSize(d.GetSize() + wxSize(40, 30));
        d.Layout();
        for (size_t i = 0; i < 2; ++i)
        {
            self.tabs()->SetSelection(i);
            auto* frame = dynamic_cast<CThinFrame*>(self.tabs()->GetPage(i));
            ASSERT_NE(frame, nullptr);
            wxWindow* page = frame->page();
            ASSERT_NE(page, nullptr);
            // The toolkit sizes a shown tab page when it gets to it.
            testenv::pumpUntil(
                [&] { return frame->GetClientSize().x > 40 && page->GetPosition() == wxPoint(2, 2); });
            EXPECT_EQ(page->GetPosition(), wxPoint(2, 2)) << i;
            EXPECT_EQ(page->GetSize(), frame->GetClientSize() - wxSize(4, 4)) << i;
        }
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
}

TEST(ConfigDeviceTXDlg, SchedulesInTheChosenZoneReachTheLoggerAndARefusedRowKeepsItOpen)
{
    CScopedWxGpsCmdUi gpsUi;
    CScaledDevClock clock(20);
    CDevClockScope clockScope(&clock);
    CSimLogger sim;
    sim.addIdentity("DJ-K2700NV");
    sim.enableCatalogue();
    sim.setSetting("weekly", "1,0,2330,90"); // Sunday 23:30 UTC, 90 minutes
    CRegistrySetting::g_SetGPSAutoScan(false);
    CRegistrySetting::g_SetGPSComPort(sim.portNumber());
    CRegistrySetting::g_SetPresetScheduleTimeZone(L"China Standard Time");
    CRegistrySetting::g_SetScheduleDaylightSaving(false);
    CDeviceInfo info;
    ASSERT_EQ(CGpsDevice(5, false, sim.portNumber(), nullptr, nullptr).readDeviceConfig(info), 0);
    ASSERT_EQ(info.schedules.weeklyCount(), 1);

    CConfigDeviceTXDlg dlg(nullptr);
    dlg.m_bDeviceRead = true;
    dlg.m_pDeviceInfo = &info;
    testenv::ModalScript script;
    script.interact("Config Device", [&](wxDialog& d) {
        wxWindow& page = *static_cast<CConfigDeviceTXDlg&>(d).schedulePage();
        // UTC+08:00: Monday 07:30 to 09:00 on the page.
        EXPECT_TRUE(isChecked(page, Schedule::kWeeklyBoxIds[0]));
        EXPECT_TRUE(isChecked(page, Schedule::kDayIds[0][1]));
        EXPECT_FALSE(isChecked(page, Schedule::kDayIds[0][0]));
        EXPECT_EQ(rowTimes(page, 4), "07:30-09:00");

        // A dated row before 2009: refused with its number, nothing written.
        setChecked(page, Schedule::kDatedBoxIds[0], true);
        dynamic_cast<wxDatePickerCtrl*>(page.FindWindow(Schedule::kDateIds[0]))
            ->SetValue(wxDateTime(31, wxDateTime::Dec, 2008));
        sim.clearQueries();
        EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
        EXPECT_TRUE(d.IsModal());
        EXPECT_EQ(sim.queryCount("PNKV"), 0);

        setChecked(page, Schedule::kDatedBoxIds[0], false);
        setChecked(page, Schedule::kDayIds[0][2], true); // and Tuesday
        EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
    });
    script.answer("Schedule 1 - Invalide Date", wxID_OK);
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_EQ(sim.setting("weekly"), "2,01,2330,90"); // Sunday and Monday in UTC
    EXPECT_EQ(CRegistrySetting::g_GetPresetScheduleTimeZone(), L"China Standard Time");
}

TEST(ConfigDeviceTXDlg, SwitchAt5HzKeepsTheLoggersCriteria)
{
    CScopedWxGpsCmdUi gpsUi;
    CScaledDevClock clock(20);
    CDevClockScope clockScope(&clock);
    CSimLogger sim;
    sim.addIdentity("WN-K2700MZ2");
    sim.enableCatalogue();
    sim.setSetting("switch", "1");
    CRegistrySetting::g_SetGPSAutoScan(false);
    CRegistrySetting::g_SetGPSComPort(sim.portNumber());
    CDeviceInfo info;
    ASSERT_EQ(CGpsDevice(5, false, sim.portNumber(), nullptr, nullptr).readDeviceConfig(info), 0);
    ASSERT_EQ(info.switchAtFiveHz, 1);

    CConfigDeviceTXDlg dlg(nullptr);
    dlg.m_bDeviceRead = true;
    dlg.m_pDeviceInfo = &info;
    testenv::ModalScript script;
    script.interact("Config Device", [&](wxDialog& d) {
        wxWindow& page = *static_cast<CConfigDeviceTXDlg&>(d).generalPage();
        auto* fiveHz = dynamic_cast<wxCheckBox*>(page.FindWindow(CGpsConfigView::IDC_FIVE_HZ));
        ASSERT_NE(fiveHz, nullptr);
        EXPECT_TRUE(fiveHz->GetValue());
        EXPECT_FALSE(fiveHz->IsEnabled());
        EXPECT_TRUE(page.FindWindow(CGpsConfigView::IDC_SWITCH_AT_5HZ)->IsShown());
        EXPECT_FALSE(page.FindWindow(CGpsConfigView::IDC_PERIOD_CHECK)->IsShown());
        sim.clearQueries();
        EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    // Neither the rate nor a criterion was sent: the switch decides them.
    EXPECT_EQ(sim.queryCount("PNKV182,SEC"), 0);
    EXPECT_EQ(sim.queryCount("PMTK182,1,3"), 0);
    EXPECT_GT(sim.queryCount("PMTK182,2"), 0); // the write's own read: the logger was reached
}
