// The sessions page's download against the simulated WiFi logger, into a real workspace.
#include "WifiSessionDownload.h"

#include "RegistrySetting.h"
#include "TcpSocketConnect.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/ManualDevClock.h"
#include "support/SimLogger.h"
#include "support/SimWifiLogger.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

class WifiSessionDownloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_strWorkspace = testenv::makeTempDir("workspace");
        CRegistrySetting::g_SetWorkspaceLocation(wide(m_strWorkspace));
        CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
        CRegistrySetting::g_SetWifiPort(m_sim.port());
        CRegistrySetting::g_SetWifiWorkFolder(wide(testenv::makeTempDir("wifi")));
        for (const char* name : {"24060101", "24060102", "24060103"})
            m_sim.addSession(2, {name, 3, 61.5f, std::string(3000, name[7]), std::string("dat") + name});
        m_pClient = std::make_unique<CTcpSocketConnect>();
        m_pClient->setFirmwareVersion(L"0.03.56");
        ASSERT_EQ(1, m_pClient->socketConnect());
    }
    void TearDown() override { CRegistrySetting::g_SetWorkspaceLocation(L""); }

    CManualDevClock m_clock;
    CDevClockScope m_clockScope{&m_clock};
    testenv::SimWifiLogger m_sim;
    std::string m_strWorkspace;
    std::unique_ptr<CTcpSocketConnect> m_pClient;
};

TEST_F(WifiSessionDownloadTest, SessionsLandInTheWorkspaceAndGoAgain)
{
    const CString folder = CWifiSessionDownload::folderPath();
    EXPECT_EQ(wide(m_strWorkspace + "/wifidownload/"), folder);

    CWifiSessionDownload download;
    ASSERT_TRUE(download.run(*m_pClient, 1, folder, {L"24060103", L"24060101"}));
    EXPECT_EQ(100, download.barPosition());
    EXPECT_EQ(2, download.doneCount());
    EXPECT_EQ(std::string(3000, '3'), testenv::readAll(m_strWorkspace + "/wifidownload/24060103.BIN"));
    EXPECT_EQ("dat24060101", testenv::readAll(m_strWorkspace + "/wifidownload/24060101.DAT"));

    CWifiSessionDownload::clearFolder(folder);
    EXPECT_FALSE(std::filesystem::exists(m_strWorkspace + "/wifidownload"));
}

TEST_F(WifiSessionDownloadTest, AFailedSessionStopsTheRunAndAnUnsafeNameIsRefused)
{
    const CString folder = CWifiSessionDownload::folderPath();
    CWifiSessionDownload download;
    EXPECT_FALSE(download.run(*m_pClient, 1, folder, {L"24060102", L"../ev", L"24060101"}));
    EXPECT_EQ(1, download.doneCount());
    EXPECT_EQ(33, download.barPosition());
    EXPECT_FALSE(std::filesystem::exists(m_strWorkspace + "/ev.BIN"));
    EXPECT_FALSE(std::filesystem::exists(m_strWorkspace + "/wifidownload/24060101.BIN"));

    // Without a workspace nothing is written anywhere.
    CRegistrySetting::g_SetWorkspaceLocation(L"");
    EXPECT_TRUE(CWifiSessionDownload::folderPath().IsEmpty());
    EXPECT_FALSE(download.run(*m_pClient, 1, CWifiSessionDownload::folderPath(), {L"24060101"}));
}
} // namespace
