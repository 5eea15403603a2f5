/*
 * Turns a download report into status text and passes it with the percentage to the project
 * manager's progress display. The callback shows nothing when the code has no text.
 */
#include "SerialReadProgress.h"

#include "LangString.h"
#include "SportProjMgr.h"

#include "Platform/Utf.h"

bool serialProgressText(const LogDownloadProgress_S& report, CString& text)
{
    // Indexed by code - 101, so code 111 reads entry 10, string 115. The 0 is the slot of code
    // 110, which returns before the lookup.
    static const int strings[] = {97, 98, 99, 109, 110, 111, 112, 113, 114, 0, 115, 116, 117, 118};
    if (report.code < 101 || report.code > 114)
        return false;
    if (report.code == 110)
    {
        // A narrow text from the device, shown as it is.
        text = CString(plat::utf8ToWide(report.text));
        return true;
    }
    CString format;
    loadLangString(strings[report.code - 101], format);
    // Values the report lacks are shown as 0.
    const int a = report.values.size() > 0 ? static_cast<int>(report.values[0]) : 0;
    const int b = report.values.size() > 1 ? static_cast<int>(report.values[1]) : 0;
    // The texts take none, one or two numbers.
    size_t conversions = 0;
    // Counting the placeholders decides how many arguments Format receives.
    for (size_t at = format.str().find(L"%d"); at != std::wstring::npos; at = format.str().find(L"%d", at + 2))
        ++conversions;
    if (conversions == 0)
        text = format;
    else if (conversions == 1)
        text.Format(plat::runtimeFormat(format.GetString()), a);
    else
        text.Format(plat::runtimeFormat(format.GetString()), a, b);
    return true;
}

bool serialReadProgressCallback(const LogDownloadProgress_S& report)
{
    CString text;
    if (!serialProgressText(report, text))
        return false;
    CSportProjMgr::getInstance()->setProgress(report.percent, text);
    return true;
}
