/*
 * Shifts file times for display and reads a file's last-write time, both in 100-nanosecond units.
 */
#include "PhotoTimeText.h"

#include "FileTimeText.h"
#include "Platform/Utf.h"
#include "hxlFileTime.h"

#include <sys/stat.h>

CString formatFileTimeText(uint64_t fileTime, int64_t offsetMinutes, bool date)
{
    // A negative offset works through unsigned wraparound: -1 subtracts 600000000.
    const uint64_t moved = fileTime + static_cast<uint64_t>(offsetMinutes * 600000000LL);
    return date ? formatFileTimeDate(moved) : formatFileTimeClock(moved);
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
    // Adds the part below a millisecond: 123456789 ns gives 123 ms above and 1234567 % 10000 =
    // 4567 units here.
    return t.value() + static_cast<uint64_t>((st.st_mtim.tv_nsec / 100) % 10000);
}
