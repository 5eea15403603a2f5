// The main road end to end: a lap timer's storage offered as a mounted drive, noticed by the
// device watcher, read through the real question, chooser and import, with the real frame.

#include "MainFrame.h"

#include "DlgNewSession.h"
#include "LocalTrackDb.h"
#include "NotifyData.h"
#include "SessAnaDb.h"
#include "RemovableDrives.h"
#include "SessListDb.h"
#include "SportProjMgr.h"
#include "StatusWindows.h"
#include "StorePath.h"
#include "hxlNotifyRegistry.h"

#include "LapTimer/sessions/DeviceFixtures.h"
#include "LapTimer/sessions/DeviceLogFixture.h"
#include "Platform/Utf.h"
#include "support/TestEnv.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include <filesystem>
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

class RecordingStatus : public statusLabel_V, public progressBar_V
{
public:
    void setText(const CString& text) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_texts.push_back(narrow(text));
    }
    void setPos(int) override {}
    void show(bool) override {}
    std::vector<std::string> texts()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_texts;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

// 308, 310 and 301 as the views see them.
class Notices
{
public:
    Notices() { m_id = getAppNotifyRegistry().subscribe(&Notices::onNotify, this); }
    ~Notices() { getAppNotifyRegistry().unsubscribe(m_id); }
    std::vector<std::string> all()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_seen;
    }

private:
    static int onNotify(int, unsigned code, void* data, void* user)
    {
        auto* self = static_cast<Notices*>(user);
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
            return 0;
        }
        std::lock_guard<std::mutex> hold(self->m_lock);
        self->m_seen.push_back(text);
        return 0;
    }
    std::mutex m_lock;
    std::vector<std::string> m_seen;
    int m_id = 0;
};

class DeviceImportTest : public testenv::FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        setRemovableDriveRoots(std::vector<CString>{});
        frameServices().dataFolder = wide(m_dataFolder);
        m_drive = testenv::makeTempDir("media") + "/LAPTIMER";
        writeDevice();
        addLoopTrack();
    }
    void TearDown() override
    {
        CSportProjMgr::getInstance()->m_pStatusLabel = nullptr;
        CSportProjMgr::getInstance()->m_pProgressBar = nullptr;
        FrameFixture::TearDown();
        setRemovableDriveRoots(std::nullopt);
        CSessListDb::getInstance()->setCurSession(0);
    }

    // Two circuit runs whose headers name the device's own gates: a simple lap on the header's
    // gate, and a shared device track whose beacon file lies where the set-up looks. Neither gate
    // is where the stored track "*Loop" has its gate.
    void writeDevice()
    {
        using namespace sessionstest;
        devlog::writeDeviceConfig(m_drive, "VX-5200RR", "Kim");
        const std::string circuit = m_drive + "/SESSION/CIRCUIT";
        const Beacon_S gate = m_track.gate(0, kSimpleLapAt);
        const DevGate deviceGate{static_cast<float>(gate.lat), static_cast<float>(gate.lon),
                                 static_cast<float>(gate.heading)};
        const Beacon_S shared = m_track.gate(0, kSharedTrackAt);
        const DevGate sharedGate{static_cast<float>(shared.lat), static_cast<float>(shared.lon),
                                 static_cast<float>(shared.heading)};
        devlog::writeRun(circuit, "23051201", devlog::binLog(devlog::loopSamples(m_track, {20, 20, 20, 20}, 1683878400)),
                         "");
        writeDeviceFile(circuit, "23051201.DAT", k5200CircuitHeader("", 1, gate.width, "SMP", deviceGate));
        // Stored in lower case, as some firmware writes its names.
        devlog::writeRun(circuit, "23051202", devlog::binLog(devlog::loopSamples(m_track, {18, 18, 18, 18}, 1683882000)),
                         "");
        std::filesystem::rename(circuit + "/23051202.BIN", circuit + "/23051202.bin");
        writeDeviceFile(circuit, "23051202.dat", k5200CircuitHeader("BCN01", 1, shared.width));
        writeDeviceFile(m_drive, "C_BEACON/SHARED/BCN01.BIN", deviceBeaconFile(0, {sharedGate}));
        devlog::writeRun(m_drive + "/SESSION/DRAG", "23051203", devlog::binLog(devlog::loopSamples(m_track, {10}, 1683885600)));
    }

    // A user track round the loop with its start/finish gate, so the sessions find laps.
    void addLoopTrack()
    {
        LocalTrack_S t;
        t.trackType = TRACK_USER;
        t.status = 1;
        t.type = L"CT";
        t.fName = L"*Loop";
        t.lat1 = 48.001;
        t.lon1 = 11.002;
        t.minBoundaryLat = 47.99;
        t.maxBoundaryLat = 48.01;
        t.minBoundaryLon = 10.99;
        t.maxBoundaryLon = 11.02;
        const int id = CLocalTrackDb::getInstance().addTrack(&t);
        std::filesystem::create_directories(m_dataFolder + "/maps/bcns");
        std::string text = "\xFF\xFE";
        for (wchar_t c : devlog::loopGateLine(m_track).str() + L"\r\n")
        {
            text += static_cast<char>(c & 0xFF);
            text += static_cast<char>((c >> 8) & 0xFF);
        }
        testenv::writeFile(m_dataFolder + "/maps/bcns/" + std::to_string(id) + ".bcns", text);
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
            dlg.clickSave();
            if (checkCopies)
            {
                for (const char* name : {"0.BIN", "0.DAT", "1.BIN", "1.DAT"})
                    EXPECT_TRUE(std::filesystem::exists(m_workspace + "/readlog/" + name)) << name;
            }
        });
    }

    bool importDone()
    {
        return !m_pFrame->deviceImport().isImportRunning() && m_pFrame->IsEnabled() &&
               !m_pFrame->isTimerRunning(kTimerImport);
    }

    void offer(bool present)
    {
        setRemovableDriveRoots(present ? std::vector<CString>{wide(m_drive + "/")} : std::vector<CString>{});
    }

    static constexpr double kSimpleLapAt = 170.0;
    static constexpr double kSharedTrackAt = 260.0;
    synth::Track m_track{400.0, 300.0, 40.0, 48.0, 11.0};
    std::string m_drive;
};
} // namespace

TEST_F(DeviceImportTest, ALapTimerPluggedInIsReadIntoAnalysedSessionsOnce)
{
    ASSERT_TRUE(createFrame());
    // A device there before the watcher's first pass ended counts as present at start-up.
    ASSERT_TRUE(testenv::pumpUntil([this] { return m_pFrame->deviceWatcher().passesDone() > 0; },
                                   std::chrono::seconds(30)));
    RecordingStatus status;
    CSportProjMgr::getInstance()->m_pStatusLabel = &status;
    CSportProjMgr::getInstance()->m_pProgressBar = &status;
    Notices notices;
    CSessListDb* db = CSessListDb::getInstance();
    {
        testenv::ModalScript script;
        script.answer("Do you want to read log from GPS?", wxID_YES);
        chooseFirstTwo(script, true);
        offer(true);
        ASSERT_TRUE(testenv::pumpUntil(
            [&] {
                return script.pending() == 0 && m_pFrame->deviceImport().lastSessionId() > 0 && importDone();
            },
            std::chrono::seconds(60)));
    }
    const std::vector<std::string> seen = notices.all();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "308 4 VX-5200RR " + m_drive + "/ attached");
    const int last = m_pFrame->deviceImport().lastSessionId();
    EXPECT_EQ(seen[seen.size() - 2], "310 2");
    EXPECT_EQ(seen.back(), "301 " + std::to_string(last));
    EXPECT_EQ(db->countAllSessions(), 2);
    ASSERT_NE(db->getCurSession(), nullptr);
    EXPECT_EQ(db->getCurSession()->id, last);
    // Each run on the track its header names, timed on the device's gate, not the stored one
    // found by position. The chooser lists the newest run first.
    const CString trackOf[] = {L"*BCN01", L"Simple Lap [1]"};
    const double gateAt[] = {kSharedTrackAt, kSimpleLapAt};
    for (int id : {last - 1, last})
    {
        SessList_S row;
        db->querySessionById(id, &row);
        EXPECT_EQ(row.devModel, 4);
        EXPECT_EQ(row.raceType, 2);
        EXPECT_EQ(row.driver, CString(L"Kim"));
        EXPECT_EQ(row.sName, trackOf[id - (last - 1)]) << id;
        EXPECT_GE(row.laps, 3) << id;
        CSessAnaDb analysis(id, id);
        Beacon_S gates[4] = {};
        ASSERT_EQ(analysis.queryBeacons(gates, 4), 1) << id;
        const Beacon_S expected = m_track.gate(0, gateAt[id - (last - 1)]);
        EXPECT_NEAR(gates[0].lat, expected.lat, 1e-5) << id;
        EXPECT_NEAR(gates[0].lon, expected.lon, 1e-5) << id;
        EXPECT_TRUE(std::filesystem::exists(narrow(sessDbPath(wide(m_workspace), id))));
        EXPECT_TRUE(std::filesystem::exists(narrow(sanaDbPath(wide(m_workspace), id))));
    }
    EXPECT_FALSE(std::filesystem::exists(m_workspace + "/readlog"));

    // Timer 1's texts: reading first, then analysing, both counting to two.
    const std::vector<std::string> texts = status.texts();
    size_t reading = 0, saving = 0, firstSave = texts.size();
    for (size_t i = 0; i < texts.size(); ++i)
    {
        if (texts[i].rfind("Creating line ... (", 0) == 0 && texts[i].find(" / 2)") != std::string::npos)
        {
            ++reading;
            EXPECT_LT(i, firstSave) << "reading texts come first";
        }
        if (texts[i].rfind("Save... (", 0) == 0 && texts[i].find(" / 2)") != std::string::npos)
        {
            ++saving;
            firstSave = std::min(firstSave, i);
        }
    }
    // Timer 1 samples the progress, so a phase can pass between two ticks on a starved GUI
    // thread: at least one phase must have been shown, and reading never after saving.
    EXPECT_GT(reading + saving, 0u);

    // The same runs again: nothing new, the duplicates told once, no 310 or 301.
    offer(false);
    ASSERT_TRUE(testenv::pumpUntil([&] { return m_pFrame->deviceImport().deviceFields().type == -1; },
                                   std::chrono::seconds(10)));
    const size_t before = notices.all().size();
    {
        testenv::ModalScript script;
        script.answer("Do you want to read log from GPS?", wxID_YES);
        chooseFirstTwo(script, false);
        script.answer("Ignore 2 duplicate session(s).", wxID_OK);
        offer(true);
        ASSERT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0 && importDone(); }, std::chrono::seconds(60)));
    }
    EXPECT_EQ(db->countAllSessions(), 2);
    const std::vector<std::string> after = notices.all();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().rfind("308 4 ", 0), 0u);
    EXPECT_EQ(m_pFrame->deviceImport().lastSessionId(), 0);
    EXPECT_TRUE(m_pFrame->IsEnabled());
}
