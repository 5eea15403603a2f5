// A serial logger on a port no bridge table knows (the simulated logger's pseudo-terminal): the
// user names it as the manual port in the logger's settings window reached from the File menu,
// the program then finds it by itself and reads its log into a session, which has its laps once
// the user made a track for it, and writes its settings and a schedule that read back as written.
#include "ConfigDeviceScheduleDlg.h"
#include "ConfigDeviceTXDlg.h"
#include "DevClock.h"
#include "DeviceInfo.h"
#include "DlgTypeSetting.h"
#include "FrameCommandTable.h"
#include "FrameCommands.h"
#include "GPSConfigTXDlg.h"
#include "GpsConfigView.h"
#include "LocalTrackDb.h"
#include "MainFrame.h"
#include "NotifyData.h"
#include "SessListDb.h"
#include "WxGpsCmdUi.h"
#include "hxlNotifyRegistry.h"

#include "LapTimer/laptiming/SyntheticSession.h"
#include "LapTimer/logger/MtkFlashFixture.h"
#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/Utf.h"
#include "support/NoticeRecorder.h"
#include "support/SimLogger.h"
#include "support/SimLoggerOnPort.h"
#include "support/ZoneScope.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserPathFixture.h"
#include "support/ui/UserTrackSteps.h"
#include "userpaths/StoredStart.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <mutex>

namespace
{
using Schedule = CConfigDeviceScheduleDlg;

// 308 and 314 as the views see them.
class DeviceNotices : public testenv::NoticeRecorder
{
public:
    DeviceNotices() : NoticeRecorder(&describe) {}

private:
    static std::optional<std::string> describe(unsigned code, void* data)
    {
        std::string text;
        if (code == NOTIFY_DEVICE_STATE)
        {
            const auto* s = static_cast<const DeviceStateInfo_S*>(data);
            text = "308 " + std::to_string(s->devModel) + (s->attached ? " attached" : " gone");
        }
        else if (code == NOTIFY_DEVICE_DATA_CHANGED)
        {
            const auto* info = static_cast<const CDeviceInfo*>(data);
            text = "314 " + plat::wideToUtf8(info->modelName.c_str() ? info->modelName.c_str() : L"");
        }
        else
        {
            return std::nullopt;
        }
        return text;
    }
};

void click(wxWindow& window, int id, wxEventType type)
{
    wxWindow* control = window.FindWindow(id);
    ASSERT_NE(control, nullptr) << id;
    wxCommandEvent event(type, id);
    event.SetEventObject(control);
    event.SetInt(1);
    control->HandleWindowEvent(event);
}

bool isChecked(wxWindow& page, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(page.FindWindow(id));
    return box && box->GetValue();
}

class SerialLoggerByPort : public testenv::UserPathFixture
{
protected:
    // The logger's flash: four laps of the loop at 1 Hz, then erased memory.
    std::vector<uint8_t> loopImage() const
    {
        using namespace mtkfixture;
        std::vector<uint8_t> image(4194304, 0xFF);
        Sector sector(BASIC);
        for (const devlog::Sample_S& s : devlog::loopSamples(m_track, {20, 20, 20, 20}, kLoggerStart))
        {
            if (s.ms != 0)
                continue;
            Rec r;
            r.utc = static_cast<uint32_t>(s.time);
            r.valid = 2;
            r.lat = s.lat;
            r.lon = s.lon;
            r.speed = s.speed * 3.6f;
            r.rcr = 1;
            sector.record(BASIC, r);
        }
        std::copy(sector.bytes().begin(), sector.bytes().end(), image.begin());
        return image;
    }

    // The item of the command in the menu bar, as the user finds it.
    wxMenuItem* menuItem(int id, wxMenu** owner = nullptr)
    {
        return m_pFrame->GetMenuBar()->FindItem(frameMenuItemId(id), owner);
    }

    // The user chooses the item (it must be enabled).
    void choose(wxMenuItem* item)
    {
        ASSERT_TRUE(item->IsEnabled());
        wxCommandEvent event(wxEVT_MENU, item->GetId());
        event.SetEventObject(m_pFrame);
        m_pFrame->ProcessWindowEvent(event);
    }

    bool importDone()
    {
        return !m_pFrame->deviceImport().isImportRunning() && m_pFrame->IsEnabled() &&
               !m_pFrame->isTimerRunning(kTimerImport);
    }

    // The application object installs the serial commands' windows at start-up.
    CScaledDevClock m_clock{20};
    CScopedWxGpsCmdUi m_gpsUi{m_clock};
    testenv::CSerialClockScope m_clockScope{m_clock};
    synth::Track m_track{400.0, 300.0, 40.0, 48.0, 11.0};
    // The logger's first fix (UTC): 2023-11-14 22:13:20.
    static constexpr int32_t kLoggerStart = 1700000000;
};
} // namespace

TEST_F(SerialLoggerByPort, SetAsTheManualPortItIsFoundReadAndConfigured)
{
    const testenv::ZoneScope zone(userpaths::kStoredStartZone);
    ASSERT_TRUE(userpaths::storedStartZoneInForce());
    CSimLogger sim;
    sim.addIdentity("WN-K2700MZ");
    sim.enableCatalogue();
    sim.setSetting("used", "10000");
    sim.setSetting("count", "3E8");
    sim.setMemoryImage(loopImage());

    ASSERT_TRUE(createFrame());
    ASSERT_TRUE(testenv::pumpUntil([this] { return m_pFrame->deviceWatcher().passesDone() > 0; },
                                   std::chrono::seconds(30)));
    EXPECT_FALSE(commandEnabled(kCmdReadDeviceData)) << "nothing attached yet";

    // File > the serial logger's settings, beside "Read data from device...".
    wxMenu* file = nullptr;
    wxMenuItem* settings = menuItem(kCmdConfigGps, &file);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(file, m_pFrame->GetMenuBar()->GetMenu(0));
    EXPECT_NE(settings->GetItemLabelText(), menuItem(kCmdConfigDevice)->GetItemLabelText());

    DeviceNotices notices;
    {
        // The logger is found nowhere yet: the settings window opens unconnected, the user picks
        // the manual port, types the logger's terminal and connects.
        testenv::ModalScript script;
        script.answer("Failed to connect GPS module!", wxID_OK);
        script.interact("Configure GPS module", [&](wxDialog& d) {
            dynamic_cast<wxRadioButton*>(d.FindWindow(CGpsConfigView::IDC_MANUAL_PORT))->SetValue(true);
            click(d, CGpsConfigView::IDC_MANUAL_PORT, wxEVT_RADIOBUTTON);
            auto* port = dynamic_cast<wxComboBox*>(d.FindWindow(CGpsConfigView::IDC_COM_PORT));
            ASSERT_NE(port, nullptr);
            ASSERT_TRUE(port->IsEnabled());
            port->SetValue(wxString::FromUTF8(sim.path()));
            EXPECT_TRUE(testenv::pressButton(d, CGpsConfigView::IDC_CONNECT));
            EXPECT_NE(d.FindWindow(CGpsConfigView::IDC_MEMORY_USED)->GetLabel(), "?? % Memory Used");
            d.EndModal(wxID_CANCEL);
        });
        // Found by the program on that port, the logger is offered for reading: the user reads
        // it as a circuit session with no note.
        script.answer("Do you want to read log from GPS?", wxID_YES);
        script.interact("Racing Type Setting", [](wxDialog& d) {
            dynamic_cast<wxChoice*>(d.FindWindow(DlgTypeSetting::IDC_RACE_TYPE))->SetSelection(1);
            EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
        });
        script.interact("Lapmira", [](wxDialog& d) { EXPECT_TRUE(testenv::pressButton(d, wxID_OK)); });
        choose(settings);
        ASSERT_TRUE(testenv::pumpUntil(
            [&] { return script.pending() == 0 && m_pFrame->deviceImport().lastSessionId() > 0 && importDone(); },
            std::chrono::seconds(90)));
    }
    const std::vector<std::string> seen = notices.all();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "308 0 attached");
    EXPECT_EQ(seen[1], "314 WN-K2700MZ");
    EXPECT_TRUE(commandEnabled(kCmdReadDeviceData));

    // The log is one session, the current one.
    CSessListDb* db = CSessListDb::getInstance();
    ASSERT_EQ(db->countAllSessions(), 1);
    const int id = m_pFrame->deviceImport().lastSessionId();
    SessList_S row;
    db->querySessionById(id, &row);
    EXPECT_EQ(row.devModel, 0);
    ASSERT_NE(db->getCurSession(), nullptr);
    EXPECT_EQ(db->getCurSession()->id, id);
    EXPECT_TRUE(row.sName.IsEmpty()) << "no track knows the loop yet";
    EXPECT_EQ(row.laps, 0);

    // The user's track round the loop: made in the track manager, given to the session, and its
    // start/finish drawn across the north straight; the session is timed on it.
    testenv::createUserTrack(*m_pFrame, "Loop");
    testenv::changeTrackOfCurrentSession(*m_pFrame, "*Loop");
    const Beacon_S gate = m_track.gate(0, 50.0);
    testenv::drawGateOnBeaconPage(*m_pFrame, CDlgBeacon::IDC_TOOL_START_FINISH, gate.lat, gate.lon, gate.heading,
                                  gate.width);
    ASSERT_TRUE(testenv::pumpUntil(
        [&] {
            db->querySessionById(id, &row);
            return row.laps >= 3;
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(row.sName, CString(L"*Loop"));
    LocalTrack_S loop;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"*Loop", &loop));
    EXPECT_EQ(db->getCurSession()->sName, CString(L"*Loop"));
    // It starts when the logger took its first fix, in the store and on the session list.
    CRecordListGrid* list = userpaths::sessionListOf(*m_pFrame);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testenv::pumpUntil([&] { return list->rows().size() == 1; }, std::chrono::seconds(10)));
    userpaths::expectStoredStart(id, kLoggerStart, *list);

    // Tools > "Config device..." asks the attached logger: no "incompatible device" answer.
    {
        testenv::ModalScript script;
        sendCommand(kCmdConfigDevice);
        EXPECT_TRUE(script.messages().empty());
    }

    // Its settings, written through the same File menu item...
    {
        testenv::ModalScript script;
        script.interact("Config Device", [&](wxDialog& d) {
            wxWindow& general = *static_cast<CConfigDeviceTXDlg&>(d).generalPage();
            EXPECT_FALSE(isChecked(general, CGpsConfigView::IDC_BUZZER));
            dynamic_cast<wxCheckBox*>(general.FindWindow(CGpsConfigView::IDC_BUZZER))->SetValue(true);
            click(general, CGpsConfigView::IDC_BUZZER, wxEVT_CHECKBOX);
            EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
        });
        choose(settings);
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(sim.setting("buzzer"), "1");
    // ...and read back from the logger when the window opens again.
    {
        testenv::ModalScript script;
        script.interact("Config Device", [&](wxDialog& d) {
            EXPECT_TRUE(isChecked(*static_cast<CConfigDeviceTXDlg&>(d).generalPage(), CGpsConfigView::IDC_BUZZER));
            d.EndModal(wxID_CANCEL);
        });
        choose(settings);
        EXPECT_EQ(script.pending(), 0u);
    }

    // Unplugged: the program sees it go.
    sim.unplug();
    ASSERT_TRUE(testenv::pumpUntil([this] { return m_pFrame->deviceImport().deviceFields().type == -1; },
                                   std::chrono::seconds(10)));
    EXPECT_EQ(notices.all().back(), "308 -1 gone");

    // A logger that keeps schedules (its log is not this program's to read), on another
    // terminal: set as the manual port the same way, then a weekly schedule written and read back.
    CSimLogger scheduler;
    scheduler.addIdentity("DJ-K2700NV");
    scheduler.enableCatalogue();
    {
        testenv::ModalScript script;
        script.answer("Failed to connect GPS module!", wxID_OK);
        script.interact("Configure GPS module", [&](wxDialog& d) {
            auto* port = dynamic_cast<wxComboBox*>(d.FindWindow(CGpsConfigView::IDC_COM_PORT));
            EXPECT_EQ(port->GetValue().utf8_string(), sim.path()) << "the stored port is shown";
            port->SetValue(wxString::FromUTF8(scheduler.path()));
            EXPECT_TRUE(testenv::pressButton(d, CGpsConfigView::IDC_CONNECT));
            d.EndModal(wxID_CANCEL);
        });
        choose(settings);
        EXPECT_EQ(script.pending(), 0u);
    }
    auto setTimes = [](wxWindow& page, int row, std::initializer_list<int> values) {
        int k = 0;
        for (int v : values)
            dynamic_cast<wxChoice*>(page.FindWindow(Schedule::IDC_FIRST_TIME_LIST + 4 * (row - 1) + k++))
                ->SetSelection(v);
    };
    {
        testenv::ModalScript script;
        script.interact("Config Device", [&](wxDialog& d) {
            wxWindow& page = *static_cast<CConfigDeviceTXDlg&>(d).schedulePage();
            dynamic_cast<wxCheckBox*>(page.FindWindow(Schedule::kWeeklyBoxIds[0]))->SetValue(true);
            dynamic_cast<wxCheckBox*>(page.FindWindow(Schedule::kDayIds[0][3]))->SetValue(true); // Wednesday
            setTimes(page, 4, {8, 0, 10, 0});
            EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
        });
        choose(settings);
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_NE(scheduler.setting("weekly"), "0");
    {
        testenv::ModalScript script;
        script.interact("Config Device", [&](wxDialog& d) {
            wxWindow& page = *static_cast<CConfigDeviceTXDlg&>(d).schedulePage();
            EXPECT_TRUE(isChecked(page, Schedule::kWeeklyBoxIds[0]));
            for (int day = 0; day < 7; ++day)
                EXPECT_EQ(isChecked(page, Schedule::kDayIds[0][day]), day == 3) << day;
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(dynamic_cast<wxChoice*>(page.FindWindow(Schedule::IDC_FIRST_TIME_LIST + 12 + k))
                              ->GetSelection(),
                          (k == 0 ? 8 : k == 2 ? 10 : 0))
                    << k;
            d.EndModal(wxID_CANCEL);
        });
        choose(settings);
        EXPECT_EQ(script.pending(), 0u);
    }
}
