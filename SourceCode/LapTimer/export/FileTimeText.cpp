/*
 * Writes a file time as date or time text in the environment's time locale, with both public
 * functions going through formatFileTime. The calling thread's locale is switched for the one
 * wcsftime call and then put back.
 */
#include "FileTimeText.h"

#include "hxlFileTime.h"

#include <ctime>
#include <cwchar>
#include <locale.h>

namespace
{
CString formatFileTime(uint64_t fileTime, const wchar_t* format)
{
    hxlFileTime_S t{};
    t.setValue(fileTime);
    int64_t seconds = 0;
    t.toUnixTime(&seconds, nullptr);
    const time_t when = static_cast<time_t>(seconds);
    std::tm parts{};
    if (!gmtime_r(&when, &parts))
        return CString();
    // Only this thread's time category is switched, so other threads keep the C number format.
    locale_t system = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    // When the environment names a locale the system does not have, the C locale's forms are used.
    if (!system)
        system = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t before = system ? uselocale(system) : static_cast<locale_t>(nullptr);
    wchar_t text[256];
    const size_t n = std::wcsftime(text, 256, format, &parts);
    if (system)
    {
        // The thread must leave the locale before it is freed, because freeing one still in use is
        // undefined.
        uselocale(before);
        freelocale(system);
    }
    // wcsftime returns 0 when the text does not fit and leaves the buffer undefined, so the buffer
    // is not read then.
    return n > 0 ? CString(text, static_cast<int>(n)) : CString();
}
} // namespace

CString formatFileTimeDate(uint64_t fileTime)
{
    return formatFileTime(fileTime, L"%x");
}

CString formatFileTimeClock(uint64_t fileTime)
{
    return formatFileTime(fileTime, L"%X");
}
