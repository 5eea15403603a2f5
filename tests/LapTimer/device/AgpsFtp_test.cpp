// The assisted-GPS file of the FTP vendor fetched from a loopback FTP server and uploaded to a
// simulated logger.
#include "AgpsSource.h"
#include "AgpsWindow.h"
#include "EpoFile.h"
#include "EpoImage.h"
#include "GpsDevice.h"
#include "Platform/Utf.h"
#include "RegistrySetting.h"
#include "support/DebugLogCapture.h"
#include "support/LoopbackFtpServer.h"
#include "support/ScopedOptionsStore.h"
#include "support/SimLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using epotest::epoImage;
using epotest::sameRecords;

// Tells whether a recorded command starts with `prefix`; an empty list gives false.
bool has(const std::vector<std::string>& commands, const std::string& prefix)
{
    // With a start position of 0, rfind can match only at the first character, so "RETR" is found
    // in "RETR MTK7d.EPO" but not further inside another command.
    return std::any_of(commands.begin(), commands.end(),
                       [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

// Runs a whole update between two simulated ends: a loopback FTP server that knows one login and
// one file, and a simulated logger that keeps the records it is sent. The source options outlive a
// single test, so they are saved before it and put back after it.
class AgpsFtpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before a test changes anything: this copy is both the server's login and what
        // TearDown restores.
        m_defaults = agpsSourceOptions();
        m_server = std::make_unique<testenv::LoopbackFtpServer>(m_defaults.ftpUser, m_defaults.ftpPassword);
        m_server->addFile("/AGPS/MTK7d.EPO", std::string(m_epo.begin(), m_epo.end()));
    }
    // Runs after a failed assertion too, so a changed address or password does not reach the next
    // test.
    void TearDown() override { setAgpsSourceOptions(m_defaults); }

    // Changes only the client's side. The server keeps the login it was built with, so another
    // password here makes the login fail.
    void useFtp(const std::string& path, const std::string& password)
    {
        // Starts from the saved options each time, so nothing of an earlier call's path or
        // password remains.
        AgpsSource_S source = m_defaults;
        source.ftpUrl = m_server->url(path);
        source.ftpPassword = password;
        setAgpsSourceOptions(source);
    }
    // updateAgps of a vendor-3 logger; the records the logger received.
    int update(std::vector<uint8_t>& received)
    {
        // A new logger for each call, so `received` holds the records of this update alone. It is
        // declared before the device that opens its port and therefore outlives it.
        CSimLogger sim;
        sim.addIdentity("NKV_671");
        sim.enableCatalogue();
        AgpsWindow_S window;
        CGpsDevice device(3, false, sim.portNumber(), nullptr, nullptr, GpsDeviceParts_S{m_clock});
        const int result = device.updateAgps(window);
        received = sim.epoRecords();
        return result;
    }

    CScaledDevClock m_clock{20};
    AgpsSource_S m_defaults;
    const std::vector<uint8_t> m_epo = epoImage(96);
    std::unique_ptr<testenv::LoopbackFtpServer> m_server;
};
} // namespace

TEST_F(AgpsFtpTest, UpdateFetchesTheFileWithTheLoginAndUploadsIt)
{
    // The capture has to exist before the update for the password check at the end to cover the
    // whole fetch.
    testenv::DebugLogCapture log;
    useFtp("/AGPS/MTK7d.EPO", m_defaults.ftpPassword);
    std::vector<uint8_t> received;
    EXPECT_EQ(update(received), 0);
    EXPECT_TRUE(sameRecords(received, m_epo));

    const std::vector<std::string> commands = m_server->commands();
    EXPECT_TRUE(has(commands, "USER " + m_defaults.ftpUser));
    EXPECT_TRUE(has(commands, "TYPE I"));
    // The bare name, without /AGPS/: the folder is entered by commands of its own before the file
    // is asked for.
    EXPECT_TRUE(has(commands, "RETR MTK7d.EPO"));
    // The receivers' file server takes active-mode data connections.
    EXPECT_TRUE(has(commands, "EPRT") || has(commands, "PORT"));
    EXPECT_EQ(log.text().find(plat::utf8ToWide(m_defaults.ftpPassword)), std::wstring::npos);
}

// The result is the same 15 whether the login, the file or the folder is at fault, and the logger
// receives no record in any of these cases.
TEST_F(AgpsFtpTest, AFailedFetchGives15AndUploadsNothing)
{
    struct Case_S
    {
        const char* what;
        const char* path;
        // Null stands for the server's own password, so that only the path is wrong.
        const char* password;
    };
    const Case_S cases[] = {
        {"wrong password", "/AGPS/MTK7d.EPO", "not-the-password"},
        {"missing file", "/AGPS/MTK14d.EPO", nullptr},
        {"missing folder", "/EPO/MTK7d.EPO", nullptr},
    };
    testenv::DebugLogCapture log;
    for (const Case_S& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string password = c.password ? c.password : m_defaults.ftpPassword;
        useFtp(c.path, password);
        std::vector<uint8_t> received;
        EXPECT_EQ(update(received), 15);
        EXPECT_TRUE(received.empty());
        // One server serves the three cases. The last case asks for the served file's name in a
        // folder the server lacks, so it has to stop before RETR.
        EXPECT_FALSE(has(m_server->commands(), "RETR MTK7d.EPO"));
        EXPECT_EQ(log.text().find(plat::utf8ToWide(password)), std::wstring::npos);
    }
}

TEST_F(AgpsFtpTest, ThePasswordIsAnOptionThatKeepsThePublishedOneByDefault)
{
    EXPECT_EQ(m_defaults.ftpPassword, "glimur");
    EXPECT_EQ(CRegistrySetting::g_GetAgpsFtpPassword(), L"glimur");
    // Another password set in the options is the one the server gets.
    CRegistrySetting::g_SetAgpsFtpPassword(L"n3w-pa55");
    // The server from SetUp accepts only the default password, so one with the new login takes its
    // place, and the file has to be added again.
    m_server = std::make_unique<testenv::LoopbackFtpServer>(m_defaults.ftpUser, "n3w-pa55");
    m_server->addFile("/AGPS/MTK7d.EPO", std::string(m_epo.begin(), m_epo.end()));
    // Read afresh from the options: the password stored through CRegistrySetting shows up here
    // without a call of setAgpsSourceOptions.
    AgpsSource_S source = agpsSourceOptions();
    EXPECT_EQ(source.ftpPassword, "n3w-pa55");
    source.ftpUrl = m_server->url("/AGPS/MTK7d.EPO");
    setAgpsSourceOptions(source);
    std::vector<uint8_t> received;
    EXPECT_EQ(update(received), 0);
    EXPECT_TRUE(sameRecords(received, m_epo));
}

TEST(AgpsSourceOptions, ValuesAUserStoredUnderTheOptionsKeyAreTheSource)
{
    testenv::ScopedOptionsStore store;
    const std::pair<const wchar_t*, std::wstring> stored[] = {
        {L"AgpsFtpUrl", L"ftp://files.example/AGPS/MTK7d.EPO"},
        {L"AgpsFtpUser", L"rider"},
        {L"AgpsFtpPassword", L"secret-2"},
        {L"AgpsHttpUrl", L"https://files.example/EPO.DAT"},
        {L"AgpsCaFile", L"/etc/lapmira/agps-ca.pem"},
    };
    for (const auto& [name, value] : stored)
        store.putText(name, value);

    AgpsSource_S source = agpsSourceOptions();
    EXPECT_EQ(source.ftpUrl, "ftp://files.example/AGPS/MTK7d.EPO");
    EXPECT_EQ(source.ftpUser, "rider");
    EXPECT_EQ(source.ftpPassword, "secret-2");
    EXPECT_EQ(source.httpUrl, "https://files.example/EPO.DAT");
    EXPECT_EQ(source.caFile, "/etc/lapmira/agps-ca.pem");

    // Written back as text under the same names.
    source.ftpUser = "other";
    // One field was changed, but the loop below expects all five values in the store, the other
    // four as they were.
    setAgpsSourceOptions(source);
    for (const auto& [name, value] : stored)
    {
        DWORD type = 0;
        // The name is made a wstring so that its text is compared; two wide character pointers
        // would be compared by address.
        EXPECT_EQ(store.text(name, type), std::wstring(name) == L"AgpsFtpUser" ? L"other" : value) << name;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << name;
    }
}
