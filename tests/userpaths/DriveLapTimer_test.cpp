// A lap timer as a drive, end to end: its storage appears under a mount root, the device
// watcher notices it, the user answers the question and the chooser, and the sessions are stored
// with the device's own track and gates and listed with their laps on the session list page. A
// drive logger with settings of its own shows them in its options, opened from its device page,
// and keeps what the user changed there.

#include "MainFrame.h"

#include "DlgLapTimerControl.h"
#include "DlgNewSession.h"
#include "Dlg7500RRConfig.h"
#include "DlgUserNameSetting.h"
#include "FrameCommandTable.h"
#include "FrameCommands.h"
#include "LocalTrackDb.h"
#include "NotifyData.h"
#include "SessAnaDb.h"
#include "RemovableDrives.h"
#include "SessListDb.h"
#include "DlgRecordList.h"
#include "DlgStatusBar.h"
#include "RecordListGrid.h"
#include "SessionGridLayout.h"
#include "SportProjMgr.h"
#include "StatusWindows.h"
#include "StorePath.h"
#include "hxlNotifyRegistry.h"

#include "LapTimer/sessions/DeviceFixtures.h"
#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/Utf.h"
#include "support/NoticeRecorder.h"
#include "support/TestEnv.h"
#include "support/ZoneScope.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserTrackSteps.h"
#include "userpaths/StoredStart.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

std::string narrow(const CString& text)
{
    return plat::wideToUtf8(text.str());
}

// 308, 310 and 301 as the views see them.
class Notices : public testenv::NoticeRecorder
{
public:
    Notices() : NoticeRecorder(&describe) {}

private:
    static std::optional<std::string> describe(unsigned code, void* data)
    {
        std::string text;
        if (code == NOTIFY_DEVICE_STATE)
        {
            const auto* s = static_cast<const DeviceStateInfo_S*>(data);
            text = "308 " + std::to_string(s->devModel) + " " + narrow(s->modelName) + " " + narrow(s->drivePath) +
                   (s->attached ? " attached" : " gone");
        }
        else if (code == NOTIFY_SESSIONS_IMPORTED)
        {
            text = "310 " + std::to_string(*static_cast<int*>(data));
        }
        else if (code == NOTIFY_SESSION_SELECTED)
        {
            const SessList_S* s = static_cast<SessionSelection_S*>(data)->session;
            text = "301 " + std::to_string(s ? s->id : 0);
        }
        else
        {
            return std::nullopt;
        }
        return text;
    }
};

class DriveLapTimer : public testenv::DrivePathFixture
{
protected:
    void SetUp() override
    {
        DrivePathFixture::SetUp();
        // Two circuit runs whose headers name the device's own gates: a simple lap on the
        // header's gate, and a shared device track whose gate file lies where the set-up looks.
        // Neither gate is where the stored track "*Loop" has its gate. The second run's names
        // are in lower case, as some firmware writes them.
        m_drive.writeConfig("VX-5200RR", "Kim");
        m_drive.addSimpleLapRun("23051201", {20, 20, 20, 20}, kSimpleLapStart, kSimpleLapAt);
        m_drive.addDeviceTrackRun("23051202", {18, 18, 18, 18}, kSharedTrackStart, "BCN01", kSharedTrackAt);
        const std::string circuit = m_drive.root() + "/SESSION/CIRCUIT";
        std::filesystem::rename(circuit + "/23051202.BIN", circuit + "/23051202.bin");
        std::filesystem::rename(circuit + "/23051202.DAT", circuit + "/23051202.dat");
        devlog::writeRun(m_drive.root() + "/SESSION/DRAG", "23051203",
                         devlog::binLog(devlog::loopSamples(m_drive.track(), {10}, 1683885600)));
    }
    // On an earlier day the user read a run round the loop from another lap timer and made the
    // track "*Loop" for it: created in the track manager, given to that session and its
    // start/finish drawn on the north straight, where neither of today's gates is. Found by
    // position, it must not win over the device's own gates. Returns the earlier session's id.
    int makeEarlierLoopTrack()
    {
        m_earlier.writeConfig("VX-5200RR", "Kim");
        m_earlier.addDeviceTrackRun("23051101", {20, 20, 20, 20}, kEarlierStart, "OLD01", kEarlierGateAt);
        importFromDrive(m_earlier, [](testenv::ModalScript& script) { chooseAll(script); });
        const int earlier = m_pFrame->deviceImport().lastSessionId();
        EXPECT_GT(earlier, 0);
        testenv::createUserTrack(*m_pFrame, "Loop");
        testenv::changeTrackOfCurrentSession(*m_pFrame, "*Loop");
        const Beacon_S gate = m_drive.track().gate(0, kLoopGateAt);
        testenv::drawGateOnBeaconPage(*m_pFrame, CDlgBeacon::IDC_TOOL_START_FINISH, gate.lat, gate.lon,
                                      gate.heading, gate.width);
        SessList_S row;
        EXPECT_TRUE(testenv::pumpUntil(
            [&] {
                CSessListDb::getInstance()->querySessionById(earlier, &row);
                return row.sName == CString(L"*Loop") && row.laps >= 3;
            },
            std::chrono::seconds(20)));
        return earlier;
    }

    // The chooser ticks its first two rows and saves; the copies are checked while it shows.
    void chooseFirstTwo(testenv::ModalScript& script, bool checkCopies)
    {
        script.interact("Lapmira - VX-5200RR", [this, checkCopies](wxDialog& shown) {
            auto& dlg = static_cast<CDlgNewSession&>(shown);
            ASSERT_EQ(dlg.rowCount(), 2u);
            EXPECT_EQ(dlg.racerEdit(0)->GetValue(), "Kim") << "the device's name is the racer";
            dlg.clickRow(0, true);
            dlg.clickRow(1, true);
            ASSERT_TRUE(testenv::pressButton(dlg, CDlgNewSession::IDC_SAVE));
            if (checkCopies)
            {
                for (const char* name : {"0.BIN", "0.DAT", "1.BIN", "1.DAT"})
                    EXPECT_TRUE(std::filesystem::exists(m_workspace + "/readlog/" + name)) << name;
            }
        });
    }

    // What the top row's status text shows while the import works, sampled as the user would
    // see it.
    void sampleStatus()
    {
        auto* status = dynamic_cast<CDlgStatusBar*>(wxWindow::FindWindowByName("LapMainControlWindow", m_pFrame));
        if (!status)
            return;
        const std::string text = status->statusText()->GetLabel().utf8_string();
        if (!text.empty() && (m_statusTexts.empty() || m_statusTexts.back() != text))
            m_statusTexts.push_back(text);
    }

    CRecordListGrid* sessionList() const { return userpaths::sessionListOf(*m_pFrame); }

    static constexpr double kSimpleLapAt = 170.0;
    static constexpr double kSharedTrackAt = 260.0;
    static constexpr double kLoopGateAt = 50.0;
    static constexpr double kEarlierGateAt = 330.0;
    // When each run's first fix was taken (UTC): 2023-05-12 08:00 and 09:00, 2023-05-11 08:00.
    static constexpr int32_t kSimpleLapStart = 1683878400;
    static constexpr int32_t kSharedTrackStart = 1683882000;
    static constexpr int32_t kEarlierStart = 1683792000;
    testenv::LapTimerDrive m_drive;
    testenv::LapTimerDrive m_earlier;
    std::vector<std::string> m_statusTexts;
};
} // namespace

TEST_F(DriveLapTimer, ALapTimerPluggedInIsReadIntoAnalysedSessionsOnceAndListedWithItsLaps)
{
    const testenv::ZoneScope zone(userpaths::kStoredStartZone);
    ASSERT_TRUE(userpaths::storedStartZoneInForce());
    // A device there before the watcher's first pass ended counts as present at start-up.
    ASSERT_TRUE(startProgram());
    const int earlier = makeEarlierLoopTrack();
    if (HasFatalFailure())
        return;
    Notices notices;
    CSessListDb* db = CSessListDb::getInstance();
    {
        testenv::ModalScript script;
        script.answer("Do you want to read log from GPS?", wxID_YES);
        chooseFirstTwo(script, true);
        m_drive.offer(true);
        ASSERT_TRUE(testenv::pumpUntil(
            [&] {
                sampleStatus();
                return script.pending() == 0 && m_pFrame->deviceImport().lastSessionId() > 0 && importDone();
            },
            std::chrono::seconds(60)));
    }
    const std::vector<std::string> seen = notices.all();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "308 4 VX-5200RR " + m_drive.root() + "/ attached");
    const int last = m_pFrame->deviceImport().lastSessionId();
    EXPECT_EQ(seen[seen.size() - 2], "310 2");
    EXPECT_EQ(seen.back(), "301 " + std::to_string(last));
    EXPECT_EQ(db->countAllSessions(), 3);
    ASSERT_NE(db->getCurSession(), nullptr);
    EXPECT_EQ(db->getCurSession()->id, last);
    // Each run on the track its header names, timed on the device's gate, not the stored one
    // found by position; the device track is stored with that gate. The chooser lists the newest
    // run first.
    const CString trackOf[] = {L"*BCN01", L"Simple Lap [1]"};
    const double gateAt[] = {kSharedTrackAt, kSimpleLapAt};
    std::map<int, SessList_S> rows;
    for (int id : {last - 1, last})
    {
        SessList_S& row = rows[id];
        db->querySessionById(id, &row);
        EXPECT_EQ(row.devModel, 4);
        EXPECT_EQ(row.raceType, 2);
        EXPECT_EQ(row.driver, CString(L"Kim"));
        EXPECT_EQ(row.sName, trackOf[id - (last - 1)]) << id;
        EXPECT_GE(row.laps, 3) << id;
        CSessAnaDb analysis(id, id);
        Beacon_S gates[4] = {};
        ASSERT_EQ(analysis.queryBeacons(gates, 4), 1) << id;
        const Beacon_S expected = m_drive.track().gate(0, gateAt[id - (last - 1)]);
        EXPECT_NEAR(gates[0].lat, expected.lat, 1e-5) << id;
        EXPECT_NEAR(gates[0].lon, expected.lon, 1e-5) << id;
        EXPECT_TRUE(std::filesystem::exists(narrow(sessDbPath(wide(m_workspace), id))));
        EXPECT_TRUE(std::filesystem::exists(narrow(sanaDbPath(wide(m_workspace), id))));
    }
    LocalTrack_S deviceTrack;
    EXPECT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"*BCN01", &deviceTrack)) << "the device track is kept";
    EXPECT_FALSE(std::filesystem::exists(m_workspace + "/readlog"));

    // The earlier session stays on the user's track.
    SessList_S earlierRow;
    db->querySessionById(earlier, &earlierRow);
    EXPECT_EQ(earlierRow.sName, CString(L"*Loop"));

    // Page 1, the session list, lists them with their laps, the new session's row chosen.
    CRecordListGrid* list = sessionList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testenv::pumpUntil([&] { return list->rows().size() == 3; }, std::chrono::seconds(10)));
    rows[earlier] = earlierRow;
    const int fastest = list->columnOfType(kColFastestLap);
    ASSERT_GE(fastest, 0);
    for (size_t r = 0; r < list->rows().size(); ++r)
    {
        const SessList_S& row = rows[list->rows()[r].session.id];
        CString laps;
        laps.Format(L"(%d/%d)", row.bestLapNo, row.laps);
        EXPECT_NE(list->cellValue(static_cast<int>(r), fastest).text.str().find(laps.str()), std::wstring::npos)
            << narrow(list->cellValue(static_cast<int>(r), fastest).text);
    }
    EXPECT_EQ(list->selectedSessionIds(), std::vector<int>{last});
    // Each starts when the logger took its first fix, in the store and on the list.
    userpaths::expectStoredStart(last - 1, kSharedTrackStart, *list);
    userpaths::expectStoredStart(last, kSimpleLapStart, *list);
    userpaths::expectStoredStart(earlier, kEarlierStart, *list);

    // The top row told the user: reading first, then analysing, both counting to two. The texts
    // are sampled, so a phase may pass unseen on a starved GUI thread: at least one must show,
    // and reading never after saving.
    size_t reading = 0, saving = 0, firstSave = m_statusTexts.size();
    for (size_t i = 0; i < m_statusTexts.size(); ++i)
    {
        const std::string& text = m_statusTexts[i];
        if (text.rfind("Creating line ... (", 0) == 0 && text.find(" / 2)") != std::string::npos)
        {
            ++reading;
            EXPECT_LT(i, firstSave) << "reading texts come first";
        }
        if (text.rfind("Save... (", 0) == 0 && text.find(" / 2)") != std::string::npos)
        {
            ++saving;
            firstSave = std::min(firstSave, i);
        }
    }
    EXPECT_GT(reading + saving, 0u);

    // The same runs again: nothing new, the duplicates told once, no 310 or 301.
    m_drive.offer(false);
    ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->deviceImport().deviceFields().type == -1; },
                                   std::chrono::seconds(10)));
    const size_t before = notices.all().size();
    {
        testenv::ModalScript script;
        script.answer("Do you want to read log from GPS?", wxID_YES);
        chooseFirstTwo(script, false);
        script.answer("Ignore 2 duplicate session(s).", wxID_OK);
        m_drive.offer(true);
        ASSERT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0 && importDone(); }, std::chrono::seconds(60)));
    }
    EXPECT_EQ(db->countAllSessions(), 3);
    const std::vector<std::string> after = notices.all();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().rfind("308 4 ", 0), 0u);
    EXPECT_EQ(m_pFrame->deviceImport().lastSessionId(), 0);
    EXPECT_TRUE(m_pFrame->IsEnabled());
}

namespace
{
// The drive logger with settings of its own: its record CONFIG/SYSTEM.CFG and its versions in
// CONFIG/DEVICE.SYS. No runs, so the program asks nothing when it is plugged in.
class DriveLoggerOptions : public testenv::DrivePathFixture
{
protected:
    // Time zone +8, 10 Hz, sleep on after 600 s, BLE off, buzzer on, 10.0 km/h; every other
    // byte set so a stray write shows; the check byte makes the record's XOR 0.
    static testenv::LeBytes loggerRecord()
    {
        testenv::LeBytes b(96);
        for (size_t i = 0; i < 96; ++i)
            b.bytes()[i] = uint8_t(0x31 + 5 * i);
        b.put<int16_t>(6, 8).put<uint32_t>(8, 1).put<uint32_t>(12, 1).put<uint32_t>(16, 1);
        b.bytes()[32] = 1;
        b.bytes()[34] = 0;
        b.bytes()[35] = 1;
        b.put<float>(40, 10.0f).put<uint32_t>(80, 600);
        sealRecord(b.bytes());
        return b;
    }
    template <class Bytes> static void sealRecord(Bytes& bytes)
    {
        uint8_t x = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            x ^= i == 4 ? 0 : uint8_t(bytes[i]);
        bytes[4] = static_cast<typename Bytes::value_type>(x);
    }
    std::string recordOnDrive() const
    {
        std::ifstream in(m_drive.root() + "/CONFIG/SYSTEM.CFG", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    CDlgLapTimerControl* tree() const
    {
        return dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    }
    // The device node's text, which starts with the model's name.
    std::string deviceLabel() const
    {
        const wxTreeItemId node = tree()->deviceNode();
        return node.IsOk() ? tree()->tree()->GetItemText(node).utf8_string() : std::string();
    }

    // The options dialog from the device page's button: `act` works it.
    void openOptions(const std::function<void(wxDialog&)>& act)
    {
        auto* panel = dynamic_cast<CDlgUserNameSetting*>(m_pFrame->lapMainPage().page(kPageDevice));
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->lapMainPage().shownPage() == kPageDevice; }));
        testenv::ModalScript script;
        script.drive("HB-7500RR Options", act);
        ASSERT_TRUE(testenv::pressButton(*panel, CDlgUserNameSetting::IDC_SETTINGS));
        EXPECT_EQ(script.pending(), 0u);
    }
    static wxString label(wxDialog& dlg, int id) { return dlg.FindWindow(id)->GetLabel(); }

    testenv::LapTimerDrive m_drive;
};
} // namespace

TEST_F(DriveLoggerOptions, TheOptionsShowTheDevicesVersionsAndAChangedOptionIsWrittenAndReadBack)
{
    m_drive.writeDeviceSys("HB-7500RR", {"VersionBL:   1.5", "VersionAP:FWS2.07", "VersionBLE:x1.2", "SN:7700123"});
    testenv::writeFile(m_drive.root() + "/CONFIG/DeviceName.txt", "Kim\r\n");
    m_drive.writeDeviceFile("CONFIG/SYSTEM.CFG", loggerRecord());
    const std::string original = recordOnDrive();
    ASSERT_TRUE(startProgram());
    m_drive.offer(true);
    ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->deviceImport().deviceFields().type == 3; },
                                   std::chrono::seconds(30)));
    ASSERT_NE(tree(), nullptr);
    ASSERT_TRUE(testenv::pumpUntil([&] { return tree()->deviceNode().IsOk(); }));
    // The model, and in brackets the name the device's name file gives it.
    EXPECT_EQ(deviceLabel(), "HB-7500RR (Kim)");

    // The device's node chosen in the tree: its page, the node still named by the model.
    tree()->clickItem(tree()->deviceNode());
    EXPECT_EQ(deviceLabel(), "HB-7500RR (Kim)");
    openOptions([&](wxDialog& dlg) {
        EXPECT_EQ(label(dlg, Dlg7500RRConfig::IDC_FW_VERSION), "FW Ver.: FWS2.07");
        EXPECT_EQ(label(dlg, Dlg7500RRConfig::IDC_BL_VERSION), "BL Ver.:    1.5");
        EXPECT_EQ(label(dlg, Dlg7500RRConfig::IDC_BLE_VERSION), "BLE Ver.: x1.2");
        EXPECT_EQ(label(dlg, Dlg7500RRConfig::IDC_BLE_SN), "BLE SN: 7700123");
        EXPECT_EQ(label(dlg, Dlg7500RRConfig::IDC_START_SPEED), "10.0");
        auto* buzzer = dynamic_cast<wxCheckBox*>(dlg.FindWindow(Dlg7500RRConfig::IDC_BUZZER));
        ASSERT_NE(buzzer, nullptr);
        EXPECT_TRUE(buzzer->IsEnabled());
        EXPECT_TRUE(buzzer->GetValue());
        EXPECT_TRUE(dlg.FindWindow(wxID_OK)->IsEnabled());
        buzzer->SetValue(false);
        EXPECT_TRUE(testenv::pressButton(dlg, wxID_OK));
    });
    // Only the buzzer byte changed (and the check byte with it).
    std::string expected = original;
    expected[35] = 0;
    sealRecord(expected);
    EXPECT_EQ(recordOnDrive(), expected);

    // Tools > "Config device..." shows the device's page again, its node keeping the model's
    // name; the options read back.
    tree()->clickItem(tree()->analysisNode());
    ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->lapMainPage().shownPage() != kPageDevice; }));
    wxMenuItem* configDevice = m_pFrame->GetMenuBar()->FindItem(frameMenuItemId(kCmdConfigDevice));
    ASSERT_NE(configDevice, nullptr);
    ASSERT_TRUE(configDevice->IsEnabled());
    sendCommand(kCmdConfigDevice);
    openOptions([&](wxDialog& dlg) {
        auto* buzzer = dynamic_cast<wxCheckBox*>(dlg.FindWindow(Dlg7500RRConfig::IDC_BUZZER));
        ASSERT_NE(buzzer, nullptr);
        EXPECT_FALSE(buzzer->GetValue());
        EXPECT_EQ(label(dlg, Dlg7500RRConfig::IDC_FW_VERSION), "FW Ver.: FWS2.07");
        EXPECT_TRUE(testenv::pressButton(dlg, wxID_CANCEL));
    });
    EXPECT_EQ(recordOnDrive(), expected);
    EXPECT_EQ(deviceLabel(), "HB-7500RR (Kim)");

    // Renamed on its page: the name file and the node take the new name, and the device
    // announced again by "Config device..." keeps it.
    auto* panel = dynamic_cast<CDlgUserNameSetting*>(m_pFrame->lapMainPage().page(kPageDevice));
    ASSERT_NE(panel, nullptr);
    auto* nameBox = dynamic_cast<wxTextCtrl*>(panel->FindWindow(CDlgUserNameSetting::IDC_NAME));
    ASSERT_NE(nameBox, nullptr);
    EXPECT_EQ(nameBox->GetValue(), "Kim");
    nameBox->SetValue("Blue");
    {
        testenv::ModalScript script;
        script.answer("Update Completed!", wxID_OK);
        ASSERT_TRUE(testenv::pressButton(*panel, CDlgUserNameSetting::IDC_RENAME));
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(deviceLabel(), "HB-7500RR (Blue)");
    std::ifstream nameFile(m_drive.root() + "/CONFIG/DeviceName.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(nameFile), {}), std::string("\xFF\xFE" "B\0l\0u\0e\0", 10));
    sendCommand(kCmdConfigDevice);
    openOptions([&](wxDialog& dlg) { EXPECT_TRUE(testenv::pressButton(dlg, wxID_CANCEL)); });
    EXPECT_EQ(deviceLabel(), "HB-7500RR (Blue)");
}
