// The sessions page's download against the simulated WiFi logger, into a real workspace.
#include "WifiSessionDownload.h"

#include "RegistrySetting.h"

#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/TestEnv.h"
#include "support/WifiLoggerFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

class WifiSessionDownloadTest : public testenv::WifiLoggerFixture
{
protected:
    void SetUp() override
    {
        useWorkspace();
        reachLogger(testenv::makeTempDir("wifi"));
        addSessions(3000);
        // Asserted here so that no test goes on to download without a connected client.
        ASSERT_EQ(1, connectClient(L"0.03.56"));
    }
};

TEST_F(WifiSessionDownloadTest, SessionsLandInTheWorkspaceAndGoAgain)
{
    const CString folder = CWifiSessionDownload::folderPath();
    // The folder path ends with a slash, so a file name can be appended directly.
    EXPECT_EQ(wide(m_strWorkspace + "/wifidownload/"), folder);

    CWifiSessionDownload download;
    ASSERT_TRUE(download.run(*m_pClient, 1, folder, {L"24060103", L"24060101"}));
    EXPECT_EQ(100, download.barPosition());
    EXPECT_EQ(2, download.doneCount());
    // The .BIN file carries the session's 3000 bytes and the .DAT file its companion text.
    // Checking one of each from different sessions shows that their contents are not mixed up.
    EXPECT_EQ(std::string(3000, '3'), testenv::readAll(m_strWorkspace + "/wifidownload/24060103.BIN"));
    EXPECT_EQ("dat24060101", testenv::readAll(m_strWorkspace + "/wifidownload/24060101.DAT"));

    CWifiSessionDownload::clearFolder(folder);
    EXPECT_FALSE(std::filesystem::exists(m_strWorkspace + "/wifidownload"));
}

TEST_F(WifiSessionDownloadTest, AFailedSessionStopsTheRunAndAnUnsafeNameIsRefused)
{
    const CString folder = CWifiSessionDownload::folderPath();
    CWifiSessionDownload download;
    // The unsafe name stands in the middle: the session before it is kept, and the one after it is
    // never started, although its name is fine.
    EXPECT_FALSE(download.run(*m_pClient, 1, folder, {L"24060102", L"../ev", L"24060101"}));
    EXPECT_EQ(1, download.doneCount());
    // The bar stays where the last finished session left it, one of three.
    EXPECT_EQ(33, download.barPosition());
    // "../ev" joined to the download folder would land here, one level up in the workspace.
    EXPECT_FALSE(std::filesystem::exists(m_strWorkspace + "/ev.BIN"));
    EXPECT_FALSE(std::filesystem::exists(m_strWorkspace + "/wifidownload/24060101.BIN"));

    // Without a workspace nothing is written anywhere.
    CRegistrySetting::g_SetWorkspaceLocation(L"");
    // With no workspace the folder path is empty, and run() refuses an empty folder before it
    // could write relative to the current directory.
    EXPECT_TRUE(CWifiSessionDownload::folderPath().IsEmpty());
    EXPECT_FALSE(download.run(*m_pClient, 1, CWifiSessionDownload::folderPath(), {L"24060101"}));
}
} // namespace
