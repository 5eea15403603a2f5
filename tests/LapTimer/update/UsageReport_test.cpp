/*
 * Checks the code tables and the date text behind the usage report, then the report itself,
 * gathered from a catalogue and posted to a scripted service. The fixture points the track map
 * database at a temp folder and sets the display language, so gatherUsageReport works on known
 * data. Its result goes to postUsageReport, and the service hands back the request it received.
 * The catalogue has to be written before the gathering, and the service has to exist before the
 * posting.
 */
#include "UsageReport.h"

#include "LapTimer/stores/CatalogueFixture.h"
#include "NewsPage.h"
#include "RegistrySetting.h"
#include "TrackMapDb.h"
#include "WebApiClient.h"

#include "Platform/Utf.h"
#include "support/ScriptedWebService.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(UsageReportTables, CountryAndLanguageCodes)
{
    // A code without an entry becomes "Other": 7 does, and so do 0 and -1.
    const std::pair<int, const char*> countries[] = {
        {1, "US"},  {2, "CA"},   {33, "FR"},  {39, "IT"},  {44, "UK"},   {49, "DE"},   {60, "MY"},
        {81, "JP"}, {420, "CZ"}, {853, "MO"}, {886, "TW"}, {7, "Other"}, {0, "Other"}, {-1, "Other"}};
    for (const auto& [code, text] : countries)
        EXPECT_EQ(plat::wideToUtf8(locateOfDiallingCode(code)), text) << code;
    // 1031 is German, yet it expects "EN" like 0 does: a language without its own entry is
    // reported as English.
    const std::pair<int, const char*> languages[] = {
        {1028, "zh_TW"}, {1029, "CS"}, {1034, "ES"}, {1036, "FR"}, {1040, "IT"}, {1041, "JP"},
        {1049, "RU"},    {1104, "MN"}, {1031, "EN"}, {1033, "EN"}, {0, "EN"}};
    for (const auto& [code, text] : languages)
        EXPECT_EQ(plat::wideToUtf8(reportLanguageCode(static_cast<WORD>(code)).GetString()), text) << code;
    EXPECT_EQ(catalogueDateText(0), L"19700101000000");
    // 1733356800 is exactly 20062 days after the epoch, so the time part is six zeros in UTC.
    EXPECT_EQ(catalogueDateText(1733356800), L"20241205000000");
}

class UsageReportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_data = testenv::makeTempDir("usage");
        CTrackMapDb::getInstance().rootAt(CString(plat::utf8ToWide(m_data)));
        // 1031 is what makes the posted "lang" field "EN".
        CRegistrySetting::g_SetDisplayLanguage(1031);
    }
    // The setting outlives the fixture, so it is put back for the tests that follow.
    void TearDown() override { CRegistrySetting::g_SetDisplayLanguage(0); }
    std::string m_data;
};

TEST_F(UsageReportTest, TheServiceReadsEveryFieldInOrder)
{
    // The second row has the later date: if it counted, the reported date would fall in 2030
    // instead of 2024.
    testcat::writeCatalogue(m_data, {{5, 0, 1, 1, "A", "{}", 1, 1, {0, 0, 1, 1}, "", 1733356800},
                                     {6, 3, 1, 1, "B", "{}", 1, 1, {0, 0, 1, 1}, "", 1900000000}});
    testenv::ScriptedWebService service;
    const UsageReport_S report = gatherUsageReport([] { return 49; });

    EXPECT_TRUE(postUsageReport(CWebApiClient::serviceAddress(), report));

    const auto requests = service.takeRequests();
    // An assertion that stops the test, because the checks below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].script, "queryProdUpdate");
    // Compared as a whole list, so a field that is added, dropped or moved fails here.
    EXPECT_EQ(requests[0].names(),
              (std::vector<std::string>{"prod", "guid", "os", "ver", "locate", "lang", "varTrackmap"}));
    EXPECT_EQ(requests[0].field("prod"), "LapmiraCollect");
    EXPECT_EQ(requests[0].field("ver"), "399830");
    EXPECT_EQ(requests[0].field("locate"), "DE");
    EXPECT_EQ(requests[0].field("lang"), "EN");
    // The user's own track (uid 3) does not count.
    EXPECT_EQ(requests[0].field("varTrackmap"), "20241205000000");
    EXPECT_EQ(requests[0].field("guid"), plat::wideToUtf8(report.guid));
}

TEST_F(UsageReportTest, EmptyCatalogueAndNoServiceAddress)
{
    // No catalogue was written, so the date falls back to time 0.
    const UsageReport_S report = gatherUsageReport([] { return 7; });
    EXPECT_EQ(report.trackmapDate, L"19700101000000");
    EXPECT_EQ(report.locate, L"Other");
    EXPECT_FALSE(postUsageReport(L"", report));
    // A service that refuses the connection fails at once.
    EXPECT_FALSE(postUsageReport(L"https://127.0.0.1:1", report));
}
} // namespace
