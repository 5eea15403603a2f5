// The device configuration window under Xvfb: its two pages in their frames, the memory-full
// guard, the schedules shown in the chosen zone and written to a simulated logger, and the GUI
// staying live while a write runs.
#include "ConfigDeviceTXDlg.h"

#include "ConfigDeviceScheduleDlg.h"
#include "DevClock.h"
#include "DeviceInfo.h"
#include "GPSConfigTXDlg.h"
#include "GpsConfigView.h"
#include "GpsDevice.h"
#include "LangDatePicker.h"
#include "RegistrySetting.h"
#include "ThinFrame.h"
#include "WxGpsCmdUi.h"
#include "support/SimLoggerOnPort.h"
#include "support/ZoneScope.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace
{
using Schedule = CConfigDeviceScheduleDlg;

// A missing id, or a window that is not a checkbox, counts as unchecked.
bool isChecked(wxWindow& page, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(page.FindWindow(id));
    return box && box->GetValue();
}

// wxCheckBox::SetValue sends no event, so the page's click handlers do not run. That is enough
// where the page reads the box on OK; the alarm test below needs the handler and sends the click
// itself.
void setChecked(wxWindow& page, int id, bool on)
{
    dynamic_cast<wxCheckBox*>(page.FindWindow(id))->SetValue(on);
}

// The four time lists of row r (1 to 6) as "hh:mm-hh:mm".
std::string rowTimes(wxWindow& page, int row)
{
    std::string text;
    // The ids run on, four to a row in the order hour, minute, hour, minute. Row 4, the first
    // weekly one, starts at offset 4 * 3 = 12. The separators after k = 0, 1, 2 are ":", "-" and
    // ":", with nothing after the last.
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
    // 100 is the lowest value that blocks: 99 leaves OK enabled, and so does the negative value,
    // which must not be taken for a full memory.
    for (const Case c : {Case{100, true}, Case{99, false}, Case{-1, false}})
    {
        CDeviceInfo info;
        info.memoryUsedPercent = c.percent;
        CConfigDeviceTXDlg dlg(nullptr);
        // Both fields are set before ShowModal, since the memory check shows its effect as soon as
        // the window is up.
        dlg.m_bDeviceRead = true;
        dlg.m_pDeviceInfo = &info;
        testenv::ModalScript script;
        script.interact("Config Device", [&](wxDialog& d) {
            EXPECT_EQ(d.FindWindow(wxID_OK)->IsEnabled(), !c.message) << c.percent;
            d.EndModal(wxID_CANCEL);
        });
        // The message is scripted for the full case only.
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
        // Made larger than its initial size, so the pages must follow a resize and not just fit
        // the first layout.
        d.SetSize(d.GetSize() + wxSize(40, 30));
        d.Layout();
        for (size_t i = 0; i < 2; ++i)
        {
            // A page is given its size once it is shown, so each tab is selected before it is
            // measured.
            self.tabs()->SetSelection(i);
            auto* frame = dynamic_cast<CThinFrame*>(self.tabs()->GetPage(i));
            ASSERT_NE(frame, nullptr);
            wxWindow* page = frame->page();
            ASSERT_NE(page, nullptr);
            // The toolkit sizes a shown tab page when it gets to it.
            testenv::pumpUntil(
                [&] { return frame->GetClientSize().x > 40 && page->GetPosition() == wxPoint(2, 2); });
            // Checked again after the wait, so that a timeout is reported with the tab's index and
            // the actual position.
            EXPECT_EQ(page->GetPosition(), wxPoint(2, 2)) << i;
            // Two pixels on each side take four from each dimension: a client area of 300 x 200
            // leaves a page of 296 x 196.
            EXPECT_EQ(page->GetSize(), frame->GetClientSize() - wxSize(4, 4)) << i;
        }
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
}

TEST(ConfigDeviceTXDlg, SchedulesInTheChosenZoneReachTheLoggerAndARefusedRowKeepsItOpen)
{
    CScaledDevClock clock(20);
    CScopedWxGpsCmdUi gpsUi(clock);
    testenv::CSerialClockScope clockScope(clock);
    CSimLogger sim;
    testenv::plugSimLogger(sim);
    sim.setSetting("weekly", "1,0,2330,90"); // Sunday 23:30 UTC, 90 minutes
    CRegistrySetting::g_SetPresetScheduleTimeZone(L"China Standard Time");
    CRegistrySetting::g_SetScheduleDaylightSaving(false);
    CDeviceInfo info;
    // The info is read from the simulator over the port, so the page shows what the logger
    // reported and not values set by hand.
    ASSERT_EQ(testenv::readSimLoggerConfig(sim, info, clock), 0);
    ASSERT_EQ(info.schedules.weeklyCount(), 1);

    CConfigDeviceTXDlg dlg(nullptr);
    dlg.m_bDeviceRead = true;
    dlg.m_pDeviceInfo = &info;
    testenv::ModalScript script;
    script.interact("Config Device", [&](wxDialog& d) {
        wxWindow& page = *static_cast<CConfigDeviceTXDlg&>(d).schedulePage();
        // UTC+08:00: Monday 07:30 to 09:00 on the page.
        EXPECT_TRUE(isChecked(page, Schedule::kWeeklyBoxIds[0]));
        // Sunday 23:30 plus eight hours is Monday 07:30, so the day moves along with the time:
        // index 1 is ticked and index 0, Sunday, is not. Ninety minutes later is 09:00.
        EXPECT_TRUE(isChecked(page, Schedule::kDayIds[0][1]));
        EXPECT_FALSE(isChecked(page, Schedule::kDayIds[0][0]));
        EXPECT_EQ(rowTimes(page, 4), "07:30-09:00");

        // A dated row before 2009: refused with its number, nothing written.
        setChecked(page, Schedule::kDatedBoxIds[0], true);
        dynamic_cast<CLangDatePicker*>(page.FindWindow(Schedule::kDateIds[0]))
            ->setDate(wxDateTime(31, wxDateTime::Dec, 2008));
        // Forgets the commands of the first read, so the count below covers this press of OK only.
        sim.clearQueries();
        EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
        // The refusal box has been answered by now, and the window must still be open for the row
        // to be corrected.
        EXPECT_TRUE(d.IsModal());
        EXPECT_EQ(sim.queryCount("PNKV"), 0);

        // Unticking the row is enough to get past the date check, although its old date is still
        // in the picker.
        setChecked(page, Schedule::kDatedBoxIds[0], false);
        setChecked(page, Schedule::kDayIds[0][2], true); // and Tuesday
        EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
    });
    script.answer("Schedule 1 - Invalide Date", wxID_OK);
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    // Tuesday 07:30 on the page is Monday 23:30 UTC, day 1. It has the same time and length as the
    // Monday entry, so both days share one record: days 0 and 1, 2330, 90 minutes.
    EXPECT_EQ(sim.setting("weekly"), "2,01,2330,90"); // Sunday and Monday in UTC
    EXPECT_EQ(CRegistrySetting::g_GetPresetScheduleTimeZone(), L"China Standard Time");
}

TEST(ConfigDeviceTXDlg, SwitchAt5HzKeepsTheLoggersCriteria)
{
    CScaledDevClock clock(20);
    CScopedWxGpsCmdUi gpsUi(clock);
    testenv::CSerialClockScope clockScope(clock);
    CSimLogger sim;
    testenv::plugSimLogger(sim, "WN-K2700MZ2");
    sim.setSetting("switch", "1");
    CDeviceInfo info;
    ASSERT_EQ(testenv::readSimLoggerConfig(sim, info, clock), 0);
    // Makes sure the switch came through the read; without it the checks on the page would test
    // the ordinary layout.
    ASSERT_EQ(info.switchAtFiveHz, 1);

    CConfigDeviceTXDlg dlg(nullptr);
    dlg.m_bDeviceRead = true;
    dlg.m_pDeviceInfo = &info;
    testenv::ModalScript script;
    script.interact("Config Device", [&](wxDialog& d) {
        wxWindow& page = *static_cast<CConfigDeviceTXDlg&>(d).generalPage();
        auto* fiveHz = dynamic_cast<wxCheckBox*>(page.FindWindow(CGpsConfigView::IDC_FIVE_HZ));
        ASSERT_NE(fiveHz, nullptr);
        // With the switch on, the 5 Hz box is ticked but locked and the period criterion is
        // hidden, so the user cannot set what the switch decides.
        EXPECT_TRUE(fiveHz->GetValue());
        EXPECT_FALSE(fiveHz->IsEnabled());
        EXPECT_TRUE(page.FindWindow(CGpsConfigView::IDC_SWITCH_AT_5HZ)->IsShown());
        EXPECT_FALSE(page.FindWindow(CGpsConfigView::IDC_PERIOD_CHECK)->IsShown());
        // The counts after ShowModal must cover the write alone and not the read done before the
        // window opened.
        sim.clearQueries();
        EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    // Neither the rate nor a criterion was sent: the switch decides them.
    EXPECT_EQ(sim.queryCount("PNKV182,SEC"), 0);
    EXPECT_EQ(sim.queryCount("PMTK182,1,3"), 0);
    EXPECT_GT(sim.queryCount("PMTK182,2"), 0); // the write's own read: the logger was reached
}

// The page's alarm with an empty speed and zero seconds sends the defaults, 100 km/h for one
// second. The simulated logger holds its answer to that write until a GUI timer has ticked: the
// write only ends if the GUI thread keeps serving events while the operation runs.
TEST(ConfigDeviceTXDlg, AlarmDefaultsReachTheLoggerWhileAGuiTimerKeepsTicking)
{
    CScaledDevClock clock(20);
    CScopedWxGpsCmdUi gpsUi(clock);
    testenv::CSerialClockScope clockScope(clock);
    CSimLogger sim;
    testenv::plugSimLogger(sim);
    CDeviceInfo info;
    ASSERT_EQ(testenv::readSimLoggerConfig(sim, info, clock), 0);
    ASSERT_EQ(info.speedAlarm, 0);

    int ticks = 0;
    bool releasedByTick = false;
    wxTimer timer;
    // Runs on the GUI thread's event loop. It is the only place that releases the held answer, so
    // a blocked loop would leave the write waiting.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++ticks;
        if (sim.holding())
        {
            releasedByTick = true;
            sim.releaseAnswer();
        }
    });
    CConfigDeviceTXDlg dlg(nullptr);
    dlg.m_bDeviceRead = true;
    dlg.m_pDeviceInfo = &info;
    testenv::ModalScript script;
    script.interact("Config Device", [&](wxDialog& d) {
        wxWindow& page = *static_cast<CConfigDeviceTXDlg&>(d).generalPage();
        auto* alarm = dynamic_cast<wxCheckBox*>(page.FindWindow(CGpsConfigView::IDC_ALARM));
        ASSERT_NE(alarm, nullptr);
        EXPECT_FALSE(alarm->GetValue());
        EXPECT_FALSE(page.FindWindow(CGpsConfigView::IDC_ALARM_SPEED)->IsEnabled());
        alarm->SetValue(true);
        // SetValue changes the box without an event, so the click is sent by hand. SetInt(1) is
        // the state that a handler reads through IsChecked, and the speed field becomes enabled
        // only through that handler.
        wxCommandEvent click(wxEVT_CHECKBOX, CGpsConfigView::IDC_ALARM);
        click.SetEventObject(alarm);
        click.SetInt(1);
        alarm->HandleWindowEvent(click);
        EXPECT_TRUE(page.FindWindow(CGpsConfigView::IDC_ALARM_SPEED)->IsEnabled());
        // ChangeValue sets the text without a text event, so the empty speed and the zero seconds
        // stay as they are until OK reads them.
        dynamic_cast<wxTextCtrl*>(page.FindWindow(CGpsConfigView::IDC_ALARM_SPEED))->ChangeValue("");
        dynamic_cast<wxTextCtrl*>(page.FindWindow(CGpsConfigView::IDC_ALARM_SECONDS))->ChangeValue("0");
        // Set only now, after the first read, so that just the alarm write of this OK is held.
        sim.holdAnswerTo("PNKV020,1,");
        timer.Start(10);
        EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
        // The write has ended when pressButton returns, so the ticks counted up to here fell
        // before or during it.
        timer.Stop();
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    EXPECT_TRUE(releasedByTick);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(sim.setting("alarmspeed"), "100");
    EXPECT_EQ(sim.setting("alarmsec"), "1");
}

// Rows entered with daylight saving on go to the logger in UTC, come back over the pty and show
// again as entered, whatever the machine's own zone.
TEST(ConfigDeviceTXDlg, SchedulesWithDaylightSavingRoundTripThroughTheLogger)
{
    CScaledDevClock clock(20);
    CScopedWxGpsCmdUi gpsUi(clock);
    testenv::CSerialClockScope clockScope(clock);
    // One zone lies ahead of UTC and one behind, and New York changes its clocks on 10 March 2024,
    // the date entered below. A conversion that used the machine's zone would shift the rows in at
    // least one pass.
    for (const char* zone : {"Asia/Tokyo", "America/New_York"})
    {
        SCOPED_TRACE(zone);
        testenv::ZoneScope tz(zone);
        // A new simulator for each zone, so the second pass cannot read schedules left by the
        // first.
        CSimLogger sim;
        testenv::plugSimLogger(sim);
        CRegistrySetting::g_SetPresetScheduleTimeZone(L"China Standard Time");
        CRegistrySetting::g_SetScheduleDaylightSaving(true);
        // The values are list positions, which here equal the numbers shown: {7, 30, 9, 0} selects
        // 07:30 to 09:00, as rowTimes confirms after the round trip.
        auto setTimes = [](wxWindow& page, int row, std::initializer_list<int> values) {
            int k = 0;
            for (int v : values)
                dynamic_cast<wxChoice*>(page.FindWindow(Schedule::IDC_FIRST_TIME_LIST + 4 * (row - 1) + k++))
                    ->SetSelection(v);
        };
        auto datePicker = [](wxWindow& page) {
            return dynamic_cast<CLangDatePicker*>(page.FindWindow(Schedule::kDateIds[0]));
        };

        CDeviceInfo info;
        ASSERT_EQ(testenv::readSimLoggerConfig(sim, info, clock), 0);
        {
            CConfigDeviceTXDlg dlg(nullptr);
            dlg.m_bDeviceRead = true;
            dlg.m_pDeviceInfo = &info;
            testenv::ModalScript script;
            script.interact("Config Device", [&](wxDialog& d) {
                wxWindow& page = *static_cast<CConfigDeviceTXDlg&>(d).schedulePage();
                EXPECT_TRUE(isChecked(page, Schedule::IDC_DAYLIGHT));
                setChecked(page, Schedule::kDatedBoxIds[0], true);
                // 10 March 07:30 on the page is 9 March 22:30 UTC, so the date also has to cross
                // midnight on the way out and come back as the 10th.
                datePicker(page)->setDate(wxDateTime(10, wxDateTime::Mar, 2024));
                setTimes(page, 1, {7, 30, 9, 0});
                setChecked(page, Schedule::kWeeklyBoxIds[0], true);
                setChecked(page, Schedule::kDayIds[0][1], true); // Monday
                setTimes(page, 4, {7, 30, 9, 0});
                EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
            });
            // Stops the test if the write did not succeed, as reading back would then say nothing
            // about the conversion.
            ASSERT_EQ(dlg.ShowModal(), wxID_OK);
        }
        // UTC+08:00 and an hour of daylight saving: Monday 07:30 is Sunday 22:30 UTC.
        EXPECT_EQ(sim.setting("weekly"), "1,0,2230,90");

        // Read into a fresh object, so nothing the first dialog left in info can make the second
        // one look right.
        CDeviceInfo back;
        ASSERT_EQ(testenv::readSimLoggerConfig(sim, back, clock), 0);
        ASSERT_EQ(back.schedules.datedCount(), 1);
        ASSERT_EQ(back.schedules.weeklyCount(), 1);
        CConfigDeviceTXDlg dlg(nullptr);
        dlg.m_bDeviceRead = true;
        dlg.m_pDeviceInfo = &back;
        testenv::ModalScript script;
        script.interact("Config Device", [&](wxDialog& d) {
            wxWindow& page = *static_cast<CConfigDeviceTXDlg&>(d).schedulePage();
            EXPECT_TRUE(isChecked(page, Schedule::kDatedBoxIds[0]));
            const wxDateTime date = datePicker(page)->date();
            EXPECT_EQ(date.GetYear(), 2024);
            EXPECT_EQ(date.GetMonth(), wxDateTime::Mar);
            EXPECT_EQ(date.GetDay(), 10);
            EXPECT_EQ(rowTimes(page, 1), "07:30-09:00");
            EXPECT_FALSE(isChecked(page, Schedule::kDatedBoxIds[1]));
            EXPECT_TRUE(isChecked(page, Schedule::kWeeklyBoxIds[0]));
            // Every day box is compared: a day shifted by one would tick Sunday or Tuesday in
            // place of Monday.
            for (int day = 0; day < 7; ++day)
                EXPECT_EQ(isChecked(page, Schedule::kDayIds[0][day]), day == 1) << day;
            EXPECT_EQ(rowTimes(page, 4), "07:30-09:00");
            d.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    }
}
