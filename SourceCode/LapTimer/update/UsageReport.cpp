/*
 * Collects the facts about this run and posts them as form fields. gatherUsageReport fills the
 * report from the program version, the track database, the machine and the settings,
 * usageReportFields names the values, and postUsageReport sends them. The script is the one
 * queryAppVersion asks too; the "prod" value tells the two requests apart.
 */
#include "UsageReport.h"

#include "MachineInfo.h"
#include "NewsPage.h"
#include "RegistrySetting.h"
#include "TrackMapDb.h"
#include "VersionText.h"
#include "WebApiClient.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <ctime>

namespace
{
// At most this long on the way out, so an unreachable service delays the exit only a little.
constexpr int kReportTimeoutSeconds = 5;
} // namespace

const wchar_t* locateOfDiallingCode(int code)
{
    switch (code)
    {
    case 1:
        return L"US";
    case 2:
        return L"CA";
    case 33:
        return L"FR";
    case 39:
        return L"IT";
    case 44:
        return L"UK";
    case 49:
        return L"DE";
    case 60:
        return L"MY";
    case 81:
        return L"JP";
    case 420:
        return L"CZ";
    case 853:
        return L"MO";
    case 886:
        return L"TW";
    default:
        return L"Other";
    }
}

int localeDiallingCode()
{
    // A locale object of its own: the process's locale stays as it is.
    locale_t loc = newlocale(LC_TELEPHONE_MASK, "", static_cast<locale_t>(nullptr));
    // newlocale gives null when the environment names a locale that is not installed; the 0 then
    // becomes "Other" in the report.
    if (!loc)
        return 0;
    // The prefix text belongs to the locale object, so it is turned into a number before
    // freelocale. An empty prefix gives 0.
    const char* prefix = nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, loc);
    const int code = prefix ? std::atoi(prefix) : 0;
    freelocale(loc);
    return code;
}

std::wstring catalogueDateText(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // gmtime_r fills the local struct instead of a shared buffer and returns null when the year
    // does not fit.
    if (!gmtime_r(&t, &utc))
        return {};
    char text[128];
    const size_t n = std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
    // The format yields only ASCII digits, so each char can be widened as it is; a strftime result
    // of 0 gives an empty text.
    return std::wstring(text, text + n);
}

UsageReport_S gatherUsageReport(const std::function<int()>& diallingCode)
{
    UsageReport_S report;
    // "3.99.830" becomes 3 * 100000 + 99 * 1000 + 830 = 399830.
    report.version = versionToNumber(kProgramVersion);
    report.trackmapDate = catalogueDateText(CTrackMapDb::getInstance().getLatestUpdateDate());
    report.guid = CMachineInfo().getMachineName();
    report.os = CRegistrySetting::g_GetOSVersionText().str();
    // An empty function counts as code 0, which maps to "Other".
    report.locate = locateOfDiallingCode(diallingCode ? diallingCode() : 0);
    report.lang = reportLanguageCode(static_cast<WORD>(CRegistrySetting::g_GetDisplayLanguage())).GetString();
    return report;
}

std::vector<std::pair<std::wstring, std::wstring>> usageReportFields(const UsageReport_S& report)
{
    return {{L"prod", L"LapmiraCollect"},
            {L"guid", report.guid},
            {L"os", report.os},
            {L"ver", std::to_wstring(report.version)},
            {L"locate", report.locate},
            {L"lang", report.lang},
            {L"varTrackmap", report.trackmapDate}};
}

bool postUsageReport(const std::wstring& serviceAddress, const UsageReport_S& report)
{
    if (serviceAddress.empty())
        return false;
    return postFields(serviceAddress + L"/API/queryProdUpdate.php", usageReportFields(report),
                      kReportTimeoutSeconds, nullptr);
}
