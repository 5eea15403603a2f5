#include "MainFrame.h"

#include "FrameCommands.h"
#include "LangString.h"
#include "NotifyData.h"
#include "RegistrySetting.h"
#include "RemovableDrives.h"
#include "UpdateController.h"

#include "support/FakeWebService.h"
#include "support/TestEnv.h"
#include "support/ui/FrameFixture.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>

#include <functional>

#include <chrono>
#include <string>
#include <mutex>

namespace
{
wxString text(int id)
{
    CString t;
    loadLangString(id, t);
    return wxString(t.GetString());
}

class UpdateCommandsUiTest : public testenv::FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        m_program.frame.webService = &m_web;
    }
    // The frame's start-up marks the track pictures as missing in a fresh data folder; marked
    // downloaded after it, the catalogue update that ends each check has no picture phase.
    CMainFrame* startFrame(const std::function<void(CMainFrame&)>& handOver = {})
    {
        return createFrame(handOver, [](CMainFrame&) { CRegistrySetting::g_SetTrackMapDownloaded(true); });
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        CRegistrySetting::g_SetTrackMapDownloaded(false);
    }
    testenv::FakeWebService m_web;
};

TEST_F(UpdateCommandsUiTest, OfflineEveryUpdateCommandSaysSo)
{
    m_web.m_bNetwork = false;
    ASSERT_TRUE(startFrame());
    testenv::ModalScript script;
    script.answer(text(905), wxID_OK).answer(text(905), wxID_OK).answer(text(905), wxID_OK);
    // The probe runs on a worker: each says so once it has answered.
    for (const int command : {kCmdUpdateTrackMaps, kCmdUpdateApplication, kCmdCheckUpdate})
    {
        const size_t before = script.messages().size();
        sendCommand(command);
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.messages().size() > before; }));
    }
    EXPECT_EQ(script.messages().size(), 3u);
    EXPECT_EQ(script.pending(), 0u);
    destroyFrame();
}

TEST_F(UpdateCommandsUiTest, ProgramCommandOnTheLastVersionSaysSo)
{
    {
        std::lock_guard<std::mutex> lock(m_web.m_mutex);
        m_web.m_strOnlineVersion = L"3.99.830";
    }
    ASSERT_TRUE(startFrame());
    EXPECT_TRUE(commandEnabled(kCmdUpdateApplication));
    EXPECT_TRUE(commandEnabled(kCmdUpdateTrackMaps));
    testenv::ModalScript script;
    script.answer(text(792), wxID_OK);
    sendCommand(kCmdUpdateApplication);
    EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; }));
    destroyFrame();
}

TEST_F(UpdateCommandsUiTest, CheckUpdateHoldsTheFrameUntilItsEndThenUpdatesTheCatalogue)
{
    // The check's device scan and the frame's watcher see no drives: the machine's own mounts
    // never come into it.
    struct NoDrives
    {
        NoDrives() { setRemovableDriveRoots(std::vector<CString>{}); }
        ~NoDrives() { setRemovableDriveRoots(std::nullopt); }
    } noDrives;
    // Set before the frame's workers start: they read it too.
    ASSERT_TRUE(startFrame([](CMainFrame& frame) { frame.updates().m_fnWait = [](int) {}; }));
    // A box nobody answers would keep the GUI thread waiting: any box fails the test at once.
    testenv::ModalScript noBoxes;
    sendCommand(kCmdCheckUpdate);
    // The end arrives through the GUI thread's queue.
    EXPECT_TRUE(testenv::pumpUntil(
        [this] {
            std::lock_guard<std::mutex> lock(m_web.m_mutex);
            return !m_web.m_sinceDates.empty();
        },
        std::chrono::seconds(20)));
    EXPECT_TRUE(testenv::pumpUntil(
        [this] { return m_pFrame->IsEnabled() && m_pFrame->updates().canUpdateTrackMaps(); },
        std::chrono::seconds(20)));
    EXPECT_TRUE(m_pFrame->updates().canCheckUpdate());
    destroyFrame();
}

// The service names a newer track-map release for every model.
class TrackReleaseWebService : public testenv::FakeWebService
{
public:
    bool queryDevTrackMapUpdate(std::wstring& version, std::wstring& checksum, const std::wstring&) override
    {
        version = L"20241205";
        checksum = L"00";
        return true;
    }
};

TEST_F(UpdateCommandsUiTest, DeviceCommandsFollowTheAttachedModel)
{
    TrackReleaseWebService web;
    m_program.frame.webService = &web;
    ASSERT_TRUE(startFrame());
    EXPECT_FALSE(commandEnabled(kCmdUpdateDeviceFirmware)) << "no device";
    EXPECT_FALSE(commandEnabled(kCmdUpdateDeviceTracks));

    const std::string drive = testenv::makeTempDir("drive") + "/";
    DeviceStateInfo_S state;
    state.attached = true;
    state.devModel = 4;
    state.modelName = L"VX-5200RR";
    state.drivePath = CString(std::wstring(drive.begin(), drive.end()));
    m_pFrame->deviceImport().applyDeviceState(state);
    EXPECT_TRUE(commandEnabled(kCmdUpdateDeviceFirmware));
    EXPECT_TRUE(commandEnabled(kCmdUpdateDeviceTracks));

    // No Release.txt on the device: the release is newer, asked with its date; Cancel ends it.
    testenv::ModalScript script;
    script.answer("(2024/12/05)", wxID_CANCEL);
    sendCommand(kCmdUpdateDeviceTracks);
    EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; }));
    EXPECT_TRUE(commandEnabled(kCmdUpdateDeviceTracks));

    state.modelName = L"VX-K3100";
    m_pFrame->deviceImport().applyDeviceState(state);
    EXPECT_FALSE(commandEnabled(kCmdUpdateDeviceTracks)) << "a lap timer without track maps";
    EXPECT_TRUE(commandEnabled(kCmdUpdateDeviceFirmware));
    destroyFrame();
}
} // namespace
