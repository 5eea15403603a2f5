/*
 * Runs the device update commands of a CMainFrameCore against local doubles: firmware for three
 * device families, track maps, and the WiFi model loop. The fixture puts a scripted web service
 * into the program services, and attach() gives the core a device whose drive is a temporary
 * folder and whose packages come from a local storage server. A test queues the dialog answers in
 * m_ui, starts a command through run(), then checks the boxes, the closing messages and the files
 * on the drive. The core has to be made after SetUp has filled m_program, and attach() has to come
 * before a command that needs a device.
 */
#include "MainFrameCore.h"

#include "DeviceImportController.h"
#include "LangString.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "UpdateController.h"

#include "LapTimer/update/DeviceUpdateKit.h"
#include "support/FakeFrameUi.h"
#include "support/FakeGuiServices.h"
#include "support/FakeWebService.h"
#include "support/FrameStores.h"
#include "support/Poll.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <string>
#include <vector>

using namespace devkit;
using namespace std::chrono_literals;

namespace
{
// The service's answers for the device commands.
class DeviceWebService : public testenv::FakeWebService
{
public:
    // The model is recorded before the answer is given, so m_models shows which queries were
    // reached even when a test ignores their results.
    bool queryDevTrackMapUpdate(std::wstring& version, std::wstring& checksum, const std::wstring& model) override
    {
        m_models.push_back(model);
        version = m_strRelease;
        checksum = m_strPackageSum;
        return true;
    }
    // Fills all three answers whatever the model is. Which one counts is left to the code under
    // test, so a test sets just the member for its family and the others stay empty.
    bool queryDevFirmwareUpdate(const std::wstring& model, FwVersionChecksum* singleFw, DevFwVersions* loggerFw,
                                DevFwUpdateInfo* partsFw) override
    {
        m_models.push_back(model);
        *singleFw = m_single;
        *loggerFw = m_logger;
        *partsFw = m_parts;
        return true;
    }
    std::vector<std::wstring> m_models;
    std::wstring m_strRelease;
    std::wstring m_strPackageSum;
    FwVersionChecksum m_single;
    DevFwVersions m_logger;
    DevFwUpdateInfo m_parts;
};

CString text(int id)
{
    CString t;
    loadLangString(id, t);
    return t;
}

class DeviceUpdateCommandsTest : public testing::Test
{
protected:
    // The stores, the closing flag and the GUI services outlive a single test, so each is set
    // afresh here before a test makes its core.
    void SetUp() override
    {
        const std::string root = testenv::makeTempDir("devcmds");
        testenv::rerootFrameStores(root + "/ws", root + "/data");
        m_program.frame.webService = &m_web;
        g_bAppClosing = false;
        // A message left by an earlier test would end the wait in messagesWhenDone() at once.
        testenv::testGuiServices().reset();
        // m_drive ends in a slash and m_data does not; the tests build their paths on that, as in
        // m_drive + "FONT.PLV" and m_data + "/pkg.zip".
        m_drive = root + "/drive/";
        m_data = root + "/data";
        fs::create_directories(m_drive);
    }
    // The display language is a global setting and FirmwareByFamily changes it, so it is put back
    // to 0 after each test.
    void TearDown() override { CRegistrySetting::g_SetDisplayLanguage(0); }

    // devModel is 1 in each call, so the tests tell devices apart by the model name alone. Calling
    // it again on the same core swaps the device.
    void attach(CMainFrameCore& core, const wchar_t* model)
    {
        DeviceStateInfo_S state;
        state.attached = true;
        state.devModel = 1;
        state.modelName = model;
        state.drivePath = CString(wide(m_drive));
        core.deviceImport().applyDeviceState(state);
        // The hook builds the environment when it is called and reads the fixture through this, so
        // the core must not outlive the fixture. The cores here are locals of the test bodies.
        core.updates().m_fnDeviceEnv = [this] {
            DeviceUpdateEnv_S env;
            env.storage = m_storage.storage();
            env.site = L"https://maker.example";
            env.dataFolder = wide(m_data);
            return env;
        };
    }

    // After 20 seconds without a message the expectation fails and an empty list is returned, so
    // the caller's comparison fails too instead of hanging. A second use in one test needs a reset
    // of the GUI services first, or the old message satisfies the wait.
    std::vector<CString> messagesWhenDone()
    {
        EXPECT_TRUE(testenv::pollUntil([] { return !testenv::testGuiServices().messages().empty(); }, 20s));
        return testenv::testGuiServices().messages();
    }

    // A command whose requests run on a worker, to its end on this (the GUI) thread.
    template <class Command> void run(Command command)
    {
        testenv::runWebCommand(m_ui, testenv::testGuiServices(), command);
    }

    // The test's own services, handed to every core it makes.
    ProgramServices_S m_program;
    testenv::FakeFrameUi m_ui;
    DeviceWebService m_web;
    StorageServer m_storage;
    std::string m_drive;
    std::string m_data;
};
} // namespace

TEST_F(DeviceUpdateCommandsTest, OfflineAndUnsupportedModels)
{
    CMainFrameCore core(&m_ui, m_program);
    EXPECT_FALSE(core.updates().canUpdateDeviceFirmware()) << "no device";
    m_web.m_bNetwork = false;
    run([&] { core.updates().updateDeviceFirmware(); });
    run([&] { core.updates().updateDeviceTracks(); });
    // One box for each of the two offline commands; the count must hold before index 1, the track
    // command's box, is read.
    ASSERT_EQ(m_ui.m_boxes.size(), 2u);
    EXPECT_EQ(m_ui.m_boxes[1].text, text(905));

    // A lap timer without track maps: firmware yes, tracks no.
    m_web.m_bNetwork = true;
    attach(core, L"VX-K3100");
    EXPECT_TRUE(core.updates().canUpdateDeviceFirmware());
    EXPECT_FALSE(core.updates().canUpdateDeviceTracks());
    run([&] { core.updates().updateDeviceTracks(); });
    EXPECT_EQ(m_ui.m_boxes.size(), 2u) << "silent";
    // Neither the offline commands nor the one for a model without track maps got as far as asking
    // the service.
    EXPECT_TRUE(m_web.m_models.empty());
}

TEST_F(DeviceUpdateCommandsTest, FirmwareByFamily)
{
    CMainFrameCore core(&m_ui, m_program);
    // VX-5200RR: boot and AP equal, font 7 on the device against 12 (newer as a number).
    attach(core, L"VX-5200RR");
    // This file is the device's side of the comparison. Boot 1.0 and AP 2.0 equal the service's
    // values below, which leaves the font: 12 is above 7 as a number, though as text "12" sorts
    // before "7".
    put(m_drive + "CONFIG/DEVICE.SYS", "Boot Version: 1.0\r\nAP Version: 2.0\r\nFont Version: 7\r\n");
    m_web.m_parts.blVersion = L"1.0";
    m_web.m_parts.apVersion = L"2.0";
    m_web.m_parts.fontVersion = L"12";
    // The sum is taken from the same bytes the storage server hands out, so the download passes
    // its check.
    m_web.m_parts.fontChecksum = md5Of("font 12");
    m_storage.serve("VX-5200RR/firmware/FONT.PLV", {"font 12"});
    m_ui.m_answers = {kIdOk};
    run([&] { core.updates().updateDeviceFirmware(); });
    EXPECT_EQ(m_ui.m_boxes.back().text, text(787));
    const std::vector<CString> done = messagesWhenDone();
    EXPECT_EQ(done, (std::vector<CString>{text(1043) + CString(L"\n\n") + text(1041)}));
    EXPECT_EQ(testenv::readAll(m_drive + "FONT.PLV"), "font 12");
    // The message can be seen before the command is available again, so this waits; the next run
    // would otherwise race the end of the first.
    EXPECT_TRUE(testenv::pollUntil([&] { return core.updates().canUpdateDeviceFirmware(); }, 10s));

    // Nothing newer: 789, nothing fetched.
    m_web.m_parts.fontVersion = L"7";
    run([&] { core.updates().updateDeviceFirmware(); });
    EXPECT_EQ(m_ui.m_boxes.back().text, text(789));

    // HB-7500RR with only a newer BLE: the download page in the display language.
    attach(core, L"HB-7500RR");
    put(m_drive + "CONFIG/DEVICE.SYS", "VersionBL:   1.5\r\nVersionAP:   2.0\r\nVersionBLE:x1.2\r\n");
    // The first three values face 1.5, 2.0 and 1.2 in the device's file, so 1.3 against 1.2 is the
    // one difference.
    m_web.m_logger = {L"1.5", L"2.0", L"1.3", L"", L"", L""};
    // 1041 is the Windows language id for Japanese, which leads to the Japan page under the site
    // address set in attach().
    CRegistrySetting::g_SetDisplayLanguage(1041);
    m_ui.m_answers = {kIdOk};
    run([&] { core.updates().updateDeviceFirmware(); });
    EXPECT_EQ(testenv::testGuiServices().opened(),
              (std::vector<CString>{CString(L"https://maker.example/Japan/JP-Download.html")}));

    // A single-image lap timer whose image does not match: 882, nothing in the root.
    testenv::testGuiServices().reset();
    // Clears FONT.PLV and the old DEVICE.SYS from the steps above, so that the listing at the end
    // shows what this last download left behind.
    fs::remove_all(m_drive);
    fs::create_directories(m_drive + "CONFIG");
    attach(core, L"VX-K3100P");
    // The expected sum belongs to another text than the one served, so the check after the
    // download must fail.
    m_web.m_single = {L"1.1", md5Of("the right image")};
    m_storage.serve("3100P/K3100P.plv", {"a broken image"});
    m_ui.m_answers = {kIdOk};
    run([&] { core.updates().updateDeviceFirmware(); });
    EXPECT_EQ(messagesWhenDone(), (std::vector<CString>{text(882)}));
    EXPECT_EQ(listing(m_drive), (std::vector<std::string>{"CONFIG"}));
}

TEST_F(DeviceUpdateCommandsTest, DeviceTracksAskWithTheReleaseDateAndInstall)
{
    CMainFrameCore core(&m_ui, m_program);
    attach(core, L"VX-5200P");
    // The folder exists but holds no TRACKMAP yet, so the device has neither a track list nor a
    // release date to compare with.
    fs::create_directories(m_drive + "C_BEACON");
    const std::string zip = m_data + "/pkg.zip";
    fs::create_directories(m_data);
    writeZip(zip, {{"TrackMap/UpdateList.csv", "T1,5\r\n"},
                   {"TrackMap/T1.bin", "b"},
                   {"TrackMap/T1.map", "m"},
                   {"TrackMap/table.tbl", "t"},
                   {"TrackMap/Release.txt", "20241205\r\n"}});
    const std::string package = testenv::readAll(zip);
    m_storage.serve("DevTrackMap/TrackMap.zip", {package});
    m_web.m_strRelease = L"20241205";
    m_web.m_strPackageSum = md5Of(package);

    // The first round is cancelled at the question, which must already show the release: 20241205
    // from the service appears as 2024/12/05.
    m_ui.m_answers = {kIdCancel};
    run([&] { core.updates().updateDeviceTracks(); });
    EXPECT_NE(m_ui.m_boxes.back().text.str().find(L"(2024/12/05)"), std::wstring::npos);
    EXPECT_TRUE(m_storage.takeRequests().empty()) << "Cancel fetches nothing";

    m_ui.m_answers = {kIdOk};
    run([&] { core.updates().updateDeviceTracks(); });
    // No device list: a full copy of the five files, (5 - 3) / 2 tracks.
    EXPECT_EQ(messagesWhenDone(), (std::vector<CString>{CString(L"Total track updated: 1")}));
    EXPECT_EQ(testenv::readAll(m_drive + "C_BEACON/TRACKMAP/Release.txt"), "20241205\r\n");
    EXPECT_EQ(m_web.m_models.back(), L"VX-5200P");

    // Now equal: 887.
    EXPECT_TRUE(testenv::pollUntil([&] { return core.updates().canUpdateDeviceTracks(); }, 10s));
    run([&] { core.updates().updateDeviceTracks(); });
    EXPECT_EQ(m_ui.m_boxes.back().text, text(887));
}

TEST_F(DeviceUpdateCommandsTest, WiFiModelLoopWakesWhenTheFrameCloses)
{
    CMainFrameCore core(&m_ui, m_program);
    // Without a network the first pass has nothing to fetch from the service double.
    m_web.m_bNetwork = false;
    std::promise<void> ended;
    std::thread loop([&] {
        CUpdateController::downloadWiFiModelUpdates(core);
        ended.set_value();
    });
    // The loop is asleep for an hour after its first pass; closing the frame cuts that short.
    core.stopWorkers();
    // The future turns a loop that sleeps on into a failed expectation after 30 seconds. The join
    // must follow before the test ends, since the thread uses both core and ended.
    EXPECT_EQ(ended.get_future().wait_for(30s), std::future_status::ready);
    loop.join();
}
