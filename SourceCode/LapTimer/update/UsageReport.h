#pragma once
// The report the program posts to the web service as it ends: which installation ran which
// version on which system, in which country and display language, and how recent its official
// track catalogue is. Nothing is shown and the answer is not used.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct UsageReport_S
{
    std::wstring guid;
    std::wstring os;
    int version = 0;
    std::wstring locate;
    std::wstring lang;
    // Newest official track, UTC "%Y%m%d%H%M%S".
    std::wstring trackmapDate;
};

// "US", "DE" ... by the country's international dialling code; "Other" for any other.
const wchar_t* locateOfDiallingCode(int code);
// The dialling code of the user's telephone locale (LC_TELEPHONE); 0 when it names none.
int localeDiallingCode();
// UTC seconds as "%Y%m%d%H%M%S"; 0 gives 19700101000000; empty when it cannot be formatted.
std::wstring catalogueDateText(int64_t seconds);

// The report of this run: installation identifier, system, own version, the catalogue's newest
// official date, and the given dialling code and display language.
UsageReport_S gatherUsageReport(const std::function<int()>& diallingCode = localeDiallingCode);
// The form fields in the order the service reads them.
std::vector<std::pair<std::wstring, std::wstring>> usageReportFields(const UsageReport_S& report);
// Posts the report to <service>/API/queryProdUpdate.php with a 5 s limit on the whole exchange.
// Nothing is sent when the service address is empty; false when nothing was sent or the
// exchange failed.
bool postUsageReport(const std::wstring& serviceAddress, const UsageReport_S& report);
