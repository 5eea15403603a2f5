// Closing the WiFi device window while its workers run, against the simulated logger: the
// window's link worker reading the device, and the sessions page's download, each closed in the
// window's own order while the worker is still at work. test_wifi_tsan runs these once more
// under ThreadSanitizer, where the page's timer reads and the teardown meet the workers' writes.
#include "WifiDeviceSnapshot.h"
#include "WifiPageWorker.h"
#include "WifiSessionDownload.h"

#include "GuiServices.h"
#include "RegistrySetting.h"
#include "TcpSocketConnect.h"

#include "Platform/Utf.h"
#include "support/FakeGuiServices.h"
#include "support/ManualDevClock.h"
#include "support/SimLogger.h"
#include "support/SimWifiLogger.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace
{
namespace fs = std::filesystem;

CString wide(const std::string& text)
{
    return CString(plat::utf8ToWide(text));
}

// The sessions page's part of the window (CDlgWiFiSession): what its worker writes, and its
// going (worker joined, download folder removed).
struct SessionsPage
{
    ~SessionsPage()
    {
        worker.join();
        CWifiSessionDownload::clearFolder(folder);
    }

    CWifiSessionDownload download;
    CString folder;
    CWifiPageWorker worker;
};

// The window's workers and what they write (CDlgWiFiConnect). A result reaches the window as
// work posted to the GUI thread; the tests hold it, as a closed window never runs it.
struct WifiWindow
{
    explicit WifiWindow(CTcpSocketConnect& link) : client(link) {}

    std::function<void(int)> post()
    {
        return [this](int result) { guiServices().callOnGui([this, result] { delivered = result; }); };
    }
    // The window's close: its own worker joined, then the pages go, then the device's WiFi off.
    void close()
    {
        link.join();
        page.reset();
        client.socketDisconnect();
    }

    CTcpSocketConnect& client;
    CWifiPageWorker link;
    WifiDeviceSnapshot_S snapshot;
    std::unique_ptr<SessionsPage> page = std::make_unique<SessionsPage>();
    int delivered = -1;
};

class WifiWindowCloseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testenv::testGuiServices().holdPosts(true);
        m_strWorkspace = testenv::makeTempDir("workspace");
        CRegistrySetting::g_SetWorkspaceLocation(wide(m_strWorkspace));
        CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
        CRegistrySetting::g_SetWifiPort(m_sim.port());
        CRegistrySetting::g_SetWifiWorkFolder(wide(testenv::makeTempDir("wifi")));
        m_sim.setInfoStrings({"BL 1.0", "0.03.56", "", "12", "", "", "", "KELVRA8-01", "VX-K3100", "40"});
        for (const char* name : {"24060101", "24060102", "24060103"})
            m_sim.addSession(2, {name, 3, 61.5f, std::string(6000, name[7]), std::string("dat") + name});
    }
    void TearDown() override { CRegistrySetting::g_SetWorkspaceLocation(L""); }

    bool sawWifiOff() { return m_sim.waitForRequest(0xFA, 0x03); }

    CManualDevClock m_clock;
    testenv::SimWifiLogger m_sim;
    std::string m_strWorkspace;
    CTcpSocketConnect m_client{m_clock};
};

TEST_F(WifiWindowCloseTest, ClosingWhileTheLinkReadsTheDeviceWaitsForTheWholeReading)
{
    m_sim.setReplyDelayMs(20);
    WifiWindow window(m_client);
    ASSERT_TRUE(window.link.start(
        "thread_retrieve_device_info",
        [&window] { return retrieveWifiDevice(window.client, window.snapshot) ? 1 : 0; }, window.post()));
    ASSERT_TRUE(m_sim.waitForRequest(0xFC, 0x01));
    window.close();

    EXPECT_EQ(window.snapshot.info.size(), 10u);
    EXPECT_EQ(window.snapshot.names[1].size(), 3u);
    EXPECT_EQ(window.delivered, -1) << "the result waits for a GUI thread the window has left";
    EXPECT_FALSE(m_client.isConnected());
    EXPECT_TRUE(sawWifiOff());
}

TEST_F(WifiWindowCloseTest, ClosingWhileTheSessionsPageDownloadsEndsTheRunAndRemovesItsFolder)
{
    m_sim.setDelivery(testenv::SimWifiDelivery::SplitBytes);
    m_client.setFirmwareVersion(L"0.03.56");
    ASSERT_EQ(m_client.socketConnect(), 1);
    WifiWindow window(m_client);
    SessionsPage& page = *window.page;
    page.folder = CWifiSessionDownload::folderPath();
    const std::vector<CString> chosen{L"24060101", L"24060102", L"24060103"};
    ASSERT_TRUE(page.worker.start(
        "thread_download_wifi_sessions",
        [&page, &window, chosen] { return page.download.run(window.client, 1, page.folder, chosen) ? 1 : 0; },
        window.post()));
    // The page's timer reads the bar while the worker writes it; the close comes once the first
    // session's bytes are on their way.
    std::vector<int> bar;
    while (m_sim.commands().empty() || bar.empty())
        bar.push_back(page.download.barPosition());
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    window.close();

    EXPECT_FALSE(fs::exists(m_strWorkspace + "/wifidownload"));
    EXPECT_EQ(window.delivered, -1);
    EXPECT_FALSE(m_client.isConnected());
    EXPECT_TRUE(sawWifiOff());
}
} // namespace
