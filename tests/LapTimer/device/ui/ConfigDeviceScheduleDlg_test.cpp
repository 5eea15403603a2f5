// The schedule page on its own under Xvfb: its dated rows write their dates in the display
// language's order, again after a change of it, and read a date typed in that order.
#include "ConfigDeviceScheduleDlg.h"

#include "DevScheduleList.h"
#include "LangDatePicker.h"
#include "RegistrySetting.h"

#include "support/DisplayLanguage.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>

TEST(ConfigDeviceScheduleDlg, DatesAreInTheDisplayLanguagesOrderAndFollowAChange)
{
    // No zone chosen: the rows show UTC.
    CRegistrySetting::g_SetPresetScheduleTimeZone(L"");
    CRegistrySetting::g_SetScheduleDaylightSaving(false);
    testenv::DisplayLanguage language;
    language.switchTo(1031);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "schedule");
    auto* page = new CConfigDeviceScheduleDlg(frame);
    frame->SetClientSize(page->GetBestSize());
    frame->Show();
    CDevScheduleList list;
    DevTime_S start;
    start.seconds = 1699970400; // 2023-11-14 14:00 UTC
    ASSERT_TRUE(list.addDated(start, 60));
    page->showSchedules(&list);
    auto* date = dynamic_cast<CLangDatePicker*>(page->FindWindow(CConfigDeviceScheduleDlg::kDateIds[0]));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->GetValue().ToStdWstring(), L"14.11.2023");

    language.switchTo(1041);
    EXPECT_EQ(date->GetValue().ToStdWstring(), L"2023/11/14");
    language.switchTo(kLangEnglishUS);
    EXPECT_EQ(date->GetValue().ToStdWstring(), L"11/14/2023");

    // A date typed in German order is the row's date.
    language.switchTo(1031);
    EXPECT_EQ(date->GetValue().ToStdWstring(), L"14.11.2023");
    date->SetValue("3.2.2024");
    CDevScheduleList out;
    ASSERT_TRUE(page->collectSchedules(out));
    ASSERT_EQ(out.datedCount(), 1);
    EXPECT_EQ(out.dated()[0].start.seconds, 1706968800) << "2024-02-03 14:00 UTC";
    frame->Destroy();
}
