/*
 * Checks the order of an update check: query the program's version, offer it if it is newer, and
 * turn to the device only if the user did not accept. runUpdateCheck gets its surroundings through
 * UpdateCheckEnv_S, so the tests supply the online version, count the pauses instead of waiting
 * and record the device steps by name. The last test covers the query itself against a scripted
 * web service.
 */
#include "UpdateCheck.h"

#include "WebApiClient.h"

#include "support/FakeGuiServices.h"
#include "support/ScriptedWebService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class ScriptedDevice : public deviceUpdateSteps_V
{
public:
    explicit ScriptedDevice(int series) : m_nSeries(series) {}
    void scanDeviceVersions(UpdateCheckContext& ctx) override
    {
        m_steps.push_back("scan");
        // The series is known only after the scan, so runUpdateCheck has to read it from the
        // context afterwards to choose the remaining steps.
        ctx.m_nSeries = m_nSeries;
    }
    void doDevTrackMapCheck(UpdateCheckContext&) override { m_steps.push_back("trackmap"); }
    void do3100SeriesFwCheck(UpdateCheckContext&) override { m_steps.push_back("3100"); }
    void do7500RRFwCheck(UpdateCheckContext&) override { m_steps.push_back("7500RR"); }
    void do5200FwCheck(UpdateCheckContext&) override { m_steps.push_back("5200"); }
    int m_nSeries;
    std::vector<std::string> m_steps;
};

class RecordingWindow : public checkProgress_V
{
public:
    void setMessage(const CString& text) override { m_messages.push_back(text); }
    void setRange(int) override {}
    void setPosition(int) override {}
    void showWindow(bool show) override { m_shows.push_back(show); }
    std::vector<CString> m_messages;
    std::vector<bool> m_shows;
};

class UpdateCheckTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testenv::testGuiServices().reset();
        m_env.wait = [this](int ms) { m_waits += ms; };
        // Reads m_online at the moment of the query, so a test can change the version between two
        // checks.
        m_env.queryApp = [this](std::wstring& v, std::wstring& c) {
            v = m_online;
            c = L"";
            return true;
        };
    }
    UpdateCheckEnv_S m_env;
    std::wstring m_online = L"3.99.830";
    int m_waits = 0;
};

TEST_F(UpdateCheckTest, DeviceStepsFollowTheSeries)
{
    const std::pair<int, std::vector<std::string>> cases[] = {
        {0, {"scan"}},
        {1, {"scan", "3100"}},
        {2, {"scan", "trackmap", "3100"}},
        {3, {"scan", "trackmap", "3100"}},
        {4, {"scan", "7500RR"}},
        {5, {"scan", "trackmap", "5200"}},
        {9, {"scan"}},
    };
    // Series 1 and 4 have no track map step, and an unknown series such as 9 is treated like 0:
    // nothing follows the scan.
    for (const auto& [series, steps] : cases)
    {
        ScriptedDevice device(series);
        // Each round has a device of its own that dies with it, so the pointer must be set again
        // before the next check.
        m_env.device = &device;
        UpdateCheckContext ctx;
        runUpdateCheck(ctx, m_env);
        EXPECT_EQ(device.m_steps, steps) << series;
        EXPECT_EQ(ctx.m_strAppVersion, L"3.99.830");
    }
    EXPECT_TRUE(testenv::testGuiServices().questions().empty());
}

TEST_F(UpdateCheckTest, NewerProgramIsOfferedAndYesSkipsTheDevice)
{
    ScriptedDevice device(5);
    m_env.device = &device;
    RecordingWindow window;
    // Newer because versions are compared as text: '9' against '8' decides, although 830 is the
    // larger number.
    m_online = L"3.99.9";

    // No: the device steps still run.
    UpdateCheckContext no;
    no.m_pProgress = &window;
    runUpdateCheck(no, m_env);
    // Series 5 runs all its steps: scan, trackmap and 5200.
    EXPECT_EQ(device.m_steps.size(), 3u);
    ASSERT_EQ(testenv::testGuiServices().questions().size(), 1u);
    EXPECT_EQ(testenv::testGuiServices().questions()[0],
              CString(L"A new version of Lapmira is available, do you want to update now?"));

    // Yes without storage: the download fails, no device step, nothing started.
    device.m_steps.clear();
    testenv::testGuiServices().answerNext(true);
    UpdateCheckContext yes;
    yes.m_pProgress = &window;
    runUpdateCheck(yes, m_env);
    EXPECT_TRUE(device.m_steps.empty());
    EXPECT_FALSE(yes.m_bInstallerStarted);
    // The window served both runs, so this is the sum of their calls: shown once and not hidden
    // after the failure, which leaves the message visible.
    EXPECT_EQ(window.m_shows, (std::vector<bool>{true}));
    EXPECT_EQ(window.m_messages.back(),
              CString(L"Download failed,check network status or disable antivirus software "));
}

TEST_F(UpdateCheckTest, EqualOrTextuallySmallerVersionsAreNotOffered)
{
    RecordingWindow window;
    // Equal, smaller and empty. "3.100.0" loses to 3.99.830 because '1' sorts before '9' at the
    // third character.
    for (const wchar_t* online : {L"3.99.830", L"3.100.0", L""})
    {
        m_online = online;
        UpdateCheckContext ctx;
        ctx.m_pProgress = &window;
        runUpdateCheck(ctx, m_env);
    }
    EXPECT_TRUE(testenv::testGuiServices().questions().empty());
    EXPECT_EQ(window.m_messages.back(), CString(L"Lapmira is the last version."));
    // 500 before the query, 2 x 500 after, 1000 with the answer, per check.
    EXPECT_EQ(m_waits, 3 * 2500);
}

TEST(UpdateCheckQuery, VersionIsReadWhateverTheAnswerCode)
{
    testenv::ScriptedWebService service;
    // The code is not zero, yet the version counts: the result depends on the application object
    // alone.
    service.answer("queryProdUpdate", R"({"code":7,"application":{"ver":"4.0","chksum":"ABC"}})");
    std::wstring version, checksum;
    EXPECT_TRUE(queryAppVersion(CWebApiClient::serviceAddress(), version, checksum));
    EXPECT_EQ(version, L"4.0");
    EXPECT_EQ(checksum, L"ABC");
    const auto requests = service.takeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].names(), std::vector<std::string>{"prod"});
    EXPECT_EQ(requests[0].field("prod"), "LMPC");

    service.answer("queryProdUpdate", "not json");
    EXPECT_FALSE(queryAppVersion(CWebApiClient::serviceAddress(), version, checksum));
    // The variable still held "4.0" from the first query, so a failed one must clear it; a caller
    // cannot mistake an old version for a new answer.
    EXPECT_TRUE(version.empty());
    // An empty address is refused with false as well.
    EXPECT_FALSE(queryAppVersion(L"", version, checksum));
}
} // namespace
