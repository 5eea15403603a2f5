// Assisted-GPS validity on a lap timer's drive and the download for the connected model, the
// latter from a loopback HTTPS server with a certificate of a test-made authority.
#include "AgpsDrive.h"

#include "AgpsSource.h"

#include "Platform/Utf.h"
#include "support/LoopbackWebServer.h"
#include "support/TestCa.h"
#include "support/TestEnv.h"

#include "support/ZoneScope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A file that can't be opened reads as empty, so a missing file shows up as a content mismatch in
// the comparisons below.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

// Reads the AGPS line of a device's text, "week,seconds" in GPS time, and turns it into labels.
// The labels must not shift with the computer's zone, so the same line is read in zones on both
// sides of UTC.
TEST(AgpsDriveTest, DeviceSysWindowIsUtcWhateverTheZone)
{
    for (const char* zone : {"America/New_York", "Asia/Tokyo", "UTC"})
    {
        testenv::ZoneScope scope(zone);
        SCOPED_TRACE(zone);
        AgpsValidity_S window;
        ASSERT_TRUE(readAgpsLine({L"Model:VX-K3100", L"AGPS:2300,000000"}, window));
        ASSERT_TRUE(window.valid);
        const AgpsLabels_S labels = agpsLabels(window, window.startUtc);
        // Week 2300 begins 16100 days after 6 January 1980, which is 4 February 2024. Midnight
        // shows that no leap seconds are taken off, since that would move the label to the evening
        // before. The end is seven days later.
        EXPECT_EQ(labels.start.str(), L"Start Time: 2024/2/4 00:00");
        EXPECT_EQ(labels.end.str(), L"End Time: 2024/2/11 00:00");
    }

    AgpsValidity_S none;
    // The return value says only that an AGPS line was found; an all-zero line is found, yet its
    // window is not valid.
    ASSERT_TRUE(readAgpsLine({L"AGPS:0000,000000"}, none));
    EXPECT_FALSE(none.valid);
    // Without a valid window the dates become dashes, whatever time is passed as now.
    const AgpsLabels_S empty = agpsLabels(none, 0);
    EXPECT_EQ(empty.start.str(), L"Start Time: --");
    EXPECT_EQ(empty.end.str(), L"End Time: --");
    EXPECT_EQ(empty.stateString, 776);

    EXPECT_FALSE(readAgpsLine({L"Model:VX-K3100", L"SN:1"}, none)) << "no line: not supported";

    AgpsValidity_S seconds;
    ASSERT_TRUE(readAgpsLine({L"AGPS:86400"}, seconds));
    EXPECT_EQ(seconds.startUtc, gpsWeekToUtc(0, 86400)) << "no comma: the value is seconds";
    // The same window is reused, so the earlier start must be overwritten. The unreadable week
    // counts as 0 while the 12 seconds are kept.
    ASSERT_TRUE(readAgpsLine({L"AGPS:x,12"}, seconds));
    EXPECT_EQ(seconds.startUtc, gpsWeekToUtc(0, 12)) << "an unreadable number is 0";
}

// Checks the text for the time left at chosen distances from the end of the window.
TEST(AgpsDriveTest, RemainingTimeRoundsDownAndExpiresAtTheEnd)
{
    AgpsValidity_S window;
    window.valid = true;
    window.startUtc = 1700000000;
    window.endUtc = window.startUtc + kAgpsValiditySeconds;
    const struct
    {
        // Seconds left before the window ends; negative means it has already passed.
        int64_t left;
        int stringId;
        const wchar_t* text;
    } cases[] = {
        {86400 + 1800, 775, L"Expired in 1 day 0 hour"},
        {6 * 86400 + 23 * 3600 + 3599, 775, L"Expired in 6 day 23 hour"},
        {0, 772, L"AGPS Data Expired!"},
        {-5, 772, L"AGPS Data Expired!"},
    };
    for (const auto& c : cases)
    {
        // The labels take the current time as an argument, so it is worked back from the end and
        // the real clock plays no part.
        const AgpsLabels_S labels = agpsLabels(window, window.endUtc - c.left);
        EXPECT_EQ(labels.stateString, c.stringId) << c.left;
        EXPECT_EQ(labels.state.str(), c.text);
    }
}

TEST(AgpsDriveTest, FirmwareNumbersAndTheModelTable)
{
    const struct
    {
        const wchar_t* text;
        int number;
    } versions[] = {{L"1.05.08", 10508}, {L"1.5", 10500}, {L"88", 8800}, {L"0.0.88", 88}, {L"", 0}, {L"x.2", 200}};
    for (const auto& v : versions)
        EXPECT_EQ(firmwareVersionNumber(v.text), v.number) << std::wstring(v.text);

    // Two models switch folder by firmware: HB-7500RR from 89 on and VX-K3100P2 from 10508 on,
    // each tested one step below and at the limit. An empty source means there is no file to put
    // on a drive.
    const struct
    {
        const wchar_t* model;
        const wchar_t* firmware;
        const char* source;
        bool onlyWhenFresh;
    } models[] = {
        {L"VX-K3100", L"1.0", "public/AGPS/EPO/MTK7d.EPO", true},
        {L"VX-K3100P", L"1.0", "public/AGPS/EPO/MTK7d.EPO", true},
        {L"HB-7500RR", L"0.0.88", "public/AGPS/EPO/MTK7d.EPO", false},
        {L"HB-7500RR", L"0.0.89", "public/AGPS/EPO2/MTK7d.EPO", false},
        {L"VX-K3100P2", L"1.05.07", "public/AGPS/EPO/MTK7d.EPO", false},
        {L"VX-K3100P2", L"1.05.08", "public/AGPS/EPO2/MTK7d.EPO", false},
        {L"VX-5200RR", L"9", "public/AGPS/UBX/mgaoffline.ubx", false},
        {L"VX-5200P", L"9", "public/AGPS/UBX/mgaoffline.ubx", false},
        {L"vx-k3100", L"1.0", "", true}, // compared exactly: a serial logger
    };
    for (const auto& m : models)
    {
        const AgpsDownload_S pick = agpsDownloadFor(m.model, firmwareVersionNumber(m.firmware));
        EXPECT_EQ(pick.source, m.source) << std::wstring(m.model) << " " << std::wstring(m.firmware);
        EXPECT_EQ(pick.onlyWhenFresh, m.onlyWhenFresh) << std::wstring(m.model);
    }
}

TEST(AgpsDriveTest, StatusAnswerCountsAsFreshOnlyWhenNonZero)
{
    // The number decides, not the key's presence. A missing key, an HTML error page or an empty
    // answer all count as not fresh, so a failing service never passes for fresh data.
    EXPECT_TRUE(agpsDataFresh(R"({"b7dEpoAlive": 1})"));
    EXPECT_FALSE(agpsDataFresh(R"({"b7dEpoAlive": 0})"));
    EXPECT_FALSE(agpsDataFresh(R"({"other": 1})"));
    EXPECT_FALSE(agpsDataFresh("<html>502</html>"));
    EXPECT_FALSE(agpsDataFresh(""));
}

// Gives each test its own certificate authority, a loopback HTTPS server with a certificate from
// it, and an empty folder playing the device's drive. Tests steer the server through m_strStatus
// and m_bFail and read back what was fetched from m_requests.
class AgpsDownloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_strDir = testenv::makeTempDir();
        m_ca = std::make_unique<testenv::TestCa>(m_strDir);
        m_cert = m_ca->issue("server", "localhost");
        m_server = std::make_unique<testenv::LoopbackWebServer>(&m_cert);
        auto& s = m_server->server();
        // The answer is looked up at each request, so a test can change m_strStatus between two
        // downloads.
        s.Post("/API/EpoStatus.php", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_strStatus, "application/json");
        });
        s.Get(R"(/public/AGPS/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            // Recorded before the failure switch is looked at, so refused downloads count too.
            // Status queries are not recorded. The reply body repeats the path, so a saved file
            // tells which address it came from.
            m_requests.push_back(req.path + "?rand=" + req.get_param_value("rand"));
            if (m_bFail)
                res.status = 500;
            else
                res.set_content("DATA:" + req.path, "application/octet-stream");
        });
        // Started only after the handlers are in place.
        m_server->start();
        // Ends in a slash, so the tests can append file names directly.
        m_strDrive = m_strDir + "/drive/";
        std::filesystem::create_directories(m_strDrive);
    }

    // Builds the hooks the download code works through, with real HTTPS requests but a fixed clock
    // and a counted serial update. `caFile` chooses the authority the client trusts, which lets a
    // test make verification fail. The hooks capture the fixture, so they must not outlive it.
    AgpsDownloadServices_S services(const std::string& caFile)
    {
        AgpsDownloadServices_S s;
        const std::string api = plat::wideToUtf8(m_server->url("/API/EpoStatus.php"));
        s.queryStatus = [this, api, caFile](std::string& answer) {
            // The client wants scheme, host and port only, so the path is cut off here and given
            // to Post instead.
            httplib::Client client(api.substr(0, api.find("/API")));
            client.set_ca_cert_path(caFile.c_str());
            client.enable_server_certificate_verification(true);
            auto res = client.Post("/API/EpoStatus.php");
            // `res` is empty when no answer came at all, such as after a failed handshake, so it
            // is tested before its status.
            if (!res || res->status != 200)
                return false;
            answer = res->body;
            return true;
        };
        s.fetch = [caFile](const std::string& url, const std::string& path) {
            return fetchAgpsFile(url, "", "", caFile, path);
        };
        // A fixed time makes the rand value in the recorded requests predictable.
        s.now = [] { return int64_t(1707000000); };
        s.updateSerial = [this] { ++m_nSerialUpdates; };
        // Ends in the slash that the sources, such as "public/AGPS/...", leave out at their start.
        s.storageBase = plat::wideToUtf8(m_server->url("/"));
        return s;
    }
    CString drive() const { return CString(plat::utf8ToWide(m_strDrive)); }

    std::string m_strDir;
    std::string m_strDrive;
    std::unique_ptr<testenv::TestCa> m_ca;
    // Declared before the server, which is given its address, so it is destroyed after the server.
    testenv::TestCertificate_S m_cert;
    std::unique_ptr<testenv::LoopbackWebServer> m_server;
    std::string m_strStatus = R"({"b7dEpoAlive": 1})";
    bool m_bFail = false;
    std::vector<std::string> m_requests;
    int m_nSerialUpdates = 0;
};

TEST_F(AgpsDownloadTest, EachModelFetchesItsFileWithTheCacheDefeat)
{
    const AgpsDownloadServices_S s = services(m_ca->caFile());
    // Leftover from a model that uses the other file format; the download for this model must
    // clear it away.
    std::ofstream(m_strDrive + "mgaoffline.ubx") << "old ubx";
    downloadAgpsForDevice(L"0.0.89", L"HB-7500RR", drive(), s);
    ASSERT_EQ(m_requests.size(), 1u);
    // The rand value is the fixed clock's time; a value that changes with time keeps caches from
    // answering with an old copy.
    EXPECT_EQ(m_requests[0], "/public/AGPS/EPO2/MTK7d.EPO?rand=1707000000");
    EXPECT_EQ(readFile(m_strDrive + "MTK7d.EPO"), "DATA:/public/AGPS/EPO2/MTK7d.EPO");
    EXPECT_FALSE(std::filesystem::exists(m_strDrive + "mgaoffline.ubx")) << "the other model's stale file";

    downloadAgpsForDevice(L"1", L"VX-5200P", drive(), s);
    EXPECT_EQ(readFile(m_strDrive + "mgaoffline.ubx"), "DATA:/public/AGPS/UBX/mgaoffline.ubx");

    // An unlisted model has no source file, so no drive is needed. The fresh default status lets
    // the serial update run, and the request count stays at 2.
    downloadAgpsForDevice(L"1", L"K2700", L"", s);
    EXPECT_EQ(m_nSerialUpdates, 1) << "a serial logger updates through its link";
    EXPECT_EQ(m_requests.size(), 2u);
}

TEST_F(AgpsDownloadTest, FailuresKeepTheOldFileAndStaleDataIsDeleted)
{
    const AgpsDownloadServices_S s = services(m_ca->caFile());
    std::ofstream(m_strDrive + "MTK7d.EPO") << "old epo";
    m_bFail = true;
    downloadAgpsForDevice(L"1.05.08", L"VX-K3100P2", drive(), s);
    // One request shows that the download was really tried, and that a failure is not retried.
    EXPECT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(readFile(m_strDrive + "MTK7d.EPO"), "old epo") << "HTTP 500 keeps the old file";
    for (const auto& entry : std::filesystem::directory_iterator(m_strDrive))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << "no partial file left";

    // A server the test's authority did not sign is refused.
    m_bFail = false;
    std::filesystem::create_directories(m_strDir + "/foreign");
    // Works in a subfolder to keep its files apart from those of the fixture's authority.
    testenv::TestCa foreign(m_strDir + "/foreign");
    // The server would answer normally again here, so only the certificate check can make this
    // fail.
    EXPECT_FALSE(fetchAgpsInto(services(foreign.caFile()), "public/AGPS/EPO/MTK7d.EPO", m_strDrive + "MTK7d.EPO",
                               false));
    EXPECT_EQ(readFile(m_strDrive + "MTK7d.EPO"), "old epo");

    // No fresh data for the K3100: its old file goes, nothing is fetched, and no serial update.
    m_strStatus = R"({"b7dEpoAlive": 0})";
    // Drops the request recorded earlier, so that an empty list afterwards speaks for the next
    // download alone.
    m_requests.clear();
    downloadAgpsForDevice(L"1.0", L"VX-K3100", drive(), s);
    EXPECT_FALSE(std::filesystem::exists(m_strDrive + "MTK7d.EPO"));
    EXPECT_TRUE(m_requests.empty());
    downloadAgpsForDevice(L"1", L"K2700", L"", s);
    // The freshness check also holds for serial loggers: the same call raised the counter in the
    // test above, where the status was fresh.
    EXPECT_EQ(m_nSerialUpdates, 0);
}
