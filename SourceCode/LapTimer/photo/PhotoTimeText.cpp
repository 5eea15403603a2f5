#include "PhotoTimeText.h"

#include "Platform/Utf.h"
#include "hxlFileTime.h"

#include <clocale>
#include <ctime>
#include <cwchar>
#include <locale.h>
#include <sys/stat.h>

CString formatFileTimeText(uint64_t fileTime, int64_t offsetMinutes, bool date)
{
    hxlFileTime_S t{};
    t.setValue(fileTime + static_cast<uint64_t>(offsetMinutes * 600000000LL));
    int64_t seconds = 0;
    t.toUnixTime(&seconds, nullptr);
    const time_t when = static_cast<time_t>(seconds);
    std::tm parts{};
    if (!gmtime_r(&when, &parts))
        return CString();
    // Only this thread's time category is switched, so other threads keep the C number format.
    locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (!user)
        user = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t before = user ? uselocale(user) : static_cast<locale_t>(nullptr);
    wchar_t text[256];
    const size_t n = std::wcsftime(text, 256, date ? L"%x" : L"%X", &parts);
    if (user)
    {
        uselocale(before);
        freelocale(user);
    }
    return n > 0 ? CString(text, static_cast<int>(n)) : CString();
}

uint64_t readFileWriteTime(const CString& path)
{
    struct stat st
    {
    };
    if (::stat(plat::wideToUtf8(path.str()).c_str(), &st) != 0)
        return 0;
    hxlFileTime_S t{};
    t.setUnixTime(static_cast<int64_t>(st.st_mtim.tv_sec),
                  static_cast<uint32_t>(st.st_mtim.tv_nsec / 1000000));
    return t.value() + static_cast<uint64_t>((st.st_mtim.tv_nsec / 100) % 10000);
}
