/*
 * Runs CWlanManager with its nmcli backend against a shell script that takes nmcli's place, so no
 * real network service is asked. FakeNmcli puts the script first on PATH, and a test steers it by
 * writing answer files and reads back the recorded arguments and standard input. The manager's
 * waits run on a CManualDevClock, which the tests can read. A network has to be found by
 * scanNetworks before connect accepts it, so the connecting tests scan first.
 */
#include "WlanManager.h"

#include "Platform/wlan/NmcliWlanBackend.h"
#include "support/Files.h"
#include "support/ManualDevClock.h"
#include "support/SimLogger.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace
{
// A stand-in nmcli first on PATH: it records each call's arguments as one line ("a|b|...|"),
// keeps what it got on its standard input, and answers from files the test writes.
class FakeNmcli
{
public:
    FakeNmcli()
    {
        const std::string bin = testenv::makeTempDir("bin");
        m_dir = testenv::makeTempDir("nmcli");
        // Single quotes keep the path one word when the shell reads the script.
        const std::string d = "'" + m_dir + "'";
        // The shell takes the first pattern that matches, so passwd-file must stand before
        // "connection up": a call containing both would otherwise not have its standard input
        // saved. up.rc sets the exit code of either and counts as 0 when absent. Any other call
        // just succeeds.
        testenv::writeFile(bin + "/nmcli", "#!/bin/sh\n"
                                           "printf '%s|' \"$@\" >> " +
                                               d + "/args.txt\nprintf '\\n' >> " + d +
                                               "/args.txt\n"
                                               "case \"$*\" in\n"
                                               "  '-t -f DEVICE,TYPE,STATE device') cat " +
                                               d +
                                               "/device.txt 2>/dev/null ;;\n"
                                               "  '-t -f SSID,SIGNAL device wifi list --rescan no') cat " +
                                               d +
                                               "/list.txt ;;\n"
                                               "  '-t -f NAME,TYPE connection show') cat " +
                                               d +
                                               "/connections.txt 2>/dev/null ;;\n"
                                               "  *passwd-file*) cat >> " +
                                               d + "/stdin.txt; exit $(cat " + d +
                                               "/up.rc 2>/dev/null || echo 0) ;;\n"
                                               "  *'connection up'*) exit $(cat " +
                                               d +
                                               "/up.rc 2>/dev/null || echo 0) ;;\n"
                                               "esac\nexit 0\n");
        // Without the execute bit the search along PATH would pass the script over.
        chmod((bin + "/nmcli").c_str(), 0755);
        // Copied into a string at once, because the pointer from getenv may no longer hold after
        // setenv.
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The old PATH stays behind the new folder, since the script itself needs cat.
        setenv("PATH", (bin + ":" + m_oldPath).c_str(), 1);
        // The default is a machine with one idle wireless device. The loopback line comes first so
        // that the backend has to choose by type and not take the first entry.
        answer("device.txt", "lo:loopback:connected (externally)\nwlp2s0:wifi:disconnected\n");
    }
    ~FakeNmcli() { setenv("PATH", m_oldPath.c_str(), 1); }

    // The script reads the file afresh on each call, so a new answer takes effect for a manager
    // that already exists.
    void answer(const std::string& file, const std::string& text)
    {
        testenv::writeFile(m_dir + "/" + file, text);
    }
    std::string args() const { return testenv::readAll(m_dir + "/args.txt"); }
    std::string input() const { return testenv::readAll(m_dir + "/stdin.txt"); }
    void clearArgs() { testenv::writeFile(m_dir + "/args.txt", ""); }

private:
    std::string m_dir;
    std::string m_oldPath;
};

class WlanManagerTest : public testing::Test
{
protected:
    // m_nmcli is a member and thus already on PATH when a test gets here. The manager works with
    // the fixture's clock, which lets a test measure how long it waited.
    CWlanManager manager() { return CWlanManager(std::make_unique<plat::CNmcliWlanBackend>(), m_clock); }

    FakeNmcli m_nmcli;
    CManualDevClock m_clock;
};

TEST_F(WlanManagerTest, OnlyTheLoggersAccessPointsAreListedOnce)
{
    // Terse output escapes ':' and '\' in an SSID.
    m_nmcli.answer("list.txt", "KELVRA8:90\n"
                               "KELVRA8-A1:70\n"
                               "MyKELVRA8-B2:80\n"
                               "KELVRA8\\:C3:60\n"
                               "HomeNet:99\n"
                               "KELVRA8-A1:40\n"
                               ":30\n");
    CWlanManager wlan = manager();
    ASSERT_TRUE(wlan.isOpen());
    // The stale entry shows that a scan replaces the list and does not add to it.
    std::vector<DeviceNetwork_S> found{{L"stale", 1}};
    // Of the seven lines two networks remain. The bare name, the name with something before it,
    // the foreign network and the empty SSID are dropped, and the second KELVRA8-A1 is a repeat.
    ASSERT_EQ(wlan.scanNetworks(found), 2);
    EXPECT_EQ(found[0].ssid, CString(L"KELVRA8-A1"));
    EXPECT_EQ(found[0].signalQuality, 70) << "the first appearance's quality";
    EXPECT_EQ(found[1].ssid, CString(L"KELVRA8:C3"));
    // The list is asked for with "--rescan no", so a fresh search has to be requested by a call of
    // its own.
    EXPECT_NE(m_nmcli.args().find("device|wifi|rescan|"), std::string::npos);
}

TEST_F(WlanManagerTest, ConnectingWritesThePassPhraseOnlyToStandardInput)
{
    m_nmcli.answer("list.txt", "KELVRA8-A1:70\n");
    CWlanManager wlan = manager();
    std::vector<DeviceNetwork_S> found;
    ASSERT_EQ(wlan.scanNetworks(found), 1);
    // The scan has left its own calls in the record, which would spoil the check for an empty one
    // below.
    m_nmcli.clearArgs();

    EXPECT_EQ(wlan.connect(L"KELVRA8-ZZ", L"secret 1"), 0);
    EXPECT_EQ(m_nmcli.args(), "") << "an SSID the scan did not list asks nothing of the service";

    const int64_t start = m_clock.nowMs();
    // The device reports connected from the very first poll, yet 3500 ms pass, so a single
    // "connected" is not taken as success straight away.
    m_nmcli.answer("device.txt", "wlp2s0:wifi:connected\n");
    EXPECT_EQ(wlan.connect(L"KELVRA8-A1", L"p@ss w0rd"), 1);
    EXPECT_EQ(m_clock.nowMs() - start, 3500) << "seven polls 500 ms apart";
    EXPECT_EQ(m_nmcli.input(), "802-11-wireless-security.psk:p@ss w0rd\n");
    // Other processes can see a command line, so the pass phrase must not appear in any argument.
    EXPECT_EQ(m_nmcli.args().find("p@ss"), std::string::npos) << m_nmcli.args();
    EXPECT_NE(m_nmcli.args().find("connection|add|type|wifi|con-name|KELVRA8-A1|"), std::string::npos);

    // No pass phrase: the saved connection is used as it is.
    m_nmcli.clearArgs();
    EXPECT_EQ(wlan.connect(L"KELVRA8-A1", L""), 1);
    EXPECT_EQ(m_nmcli.args().find("connection|add"), std::string::npos);
    EXPECT_NE(m_nmcli.args().find("--wait|0|connection|up|id|KELVRA8-A1|"), std::string::npos);
    // Without a pass phrase there is no profile to write.
    EXPECT_EQ(wlan.setProfile(L"KELVRA8-A1", L""), 0);
}

TEST_F(WlanManagerTest, ASavedConnectionThatFailsIsDisconnected)
{
    m_nmcli.answer("list.txt", "KELVRA8-A1:70\n");
    CWlanManager wlan = manager();
    std::vector<DeviceNetwork_S> found;
    wlan.scanNetworks(found);

    // connections.txt does not exist yet, so the script lists no saved connection and none is
    // brought up.
    EXPECT_EQ(wlan.connectWithSavedProfile(L"KELVRA8-A1"), 0) << "nothing saved under the name";
    EXPECT_EQ(m_nmcli.args().find("connection|up"), std::string::npos);

    m_nmcli.answer("connections.txt", "KELVRA8-A1:802-11-wireless\n");
    // The command to connect succeeds, so the failure that follows can come only from the device's
    // state, which is still the default "disconnected".
    m_nmcli.answer("up.rc", "0");
    m_nmcli.clearArgs();
    // The pass phrase changed on the device: the state never reaches "connected".
    EXPECT_EQ(wlan.connectWithSavedProfile(L"KELVRA8-A1"), 0);
    // The failed attempt is ended explicitly, so the device is not left trying.
    EXPECT_NE(m_nmcli.args().find("device|disconnect|wlp2s0|"), std::string::npos);

    m_nmcli.answer("device.txt", "wlp2s0:wifi:connected\n");
    EXPECT_EQ(wlan.connectWithSavedProfile(L"KELVRA8-A1"), 1);
    EXPECT_EQ(wlan.connectWithSavedProfile(L""), 0);
}

TEST_F(WlanManagerTest, WithoutAWirelessDeviceNothingIsOpen)
{
    // The wired connection is up but must not pass for a wireless device.
    m_nmcli.answer("device.txt", "lo:loopback:connected (externally)\neth0:ethernet:connected\n");
    // A network is there to be listed, so the 0 below comes from the missing device and not from
    // an empty list.
    m_nmcli.answer("list.txt", "KELVRA8-A1:70\n");
    CWlanManager wlan = manager();
    EXPECT_FALSE(wlan.isOpen());
    std::vector<DeviceNetwork_S> found;
    EXPECT_EQ(wlan.scanNetworks(found), 0);
    EXPECT_EQ(wlan.disconnect(), 0);
}
} // namespace
