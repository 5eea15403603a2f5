#include "SportDaylight.h"

#include "hxlFileTime.h"

#include <cstdlib>
#include <ctime>
#include <optional>

namespace
{
SportZoneProvider& zoneProvider()
{
    static SportZoneProvider provider;
    return provider;
}
} // namespace

SportDaylight_S sportDaylightAt(int64_t utcTime, const std::string& zone)
{
    hxlFileTime_S ft{};
    ft.setValue(static_cast<uint64_t>(utcTime));
    int64_t seconds = 0;
    uint32_t ms = 0;
    ft.toUnixTime(&seconds, &ms);
    const time_t t = static_cast<time_t>(seconds);

    // The C library reads the zone from TZ only; it is switched for this one conversion and
    // put back, which is safe while the sport layer runs on one thread at a time.
    std::optional<std::string> saved;
    if (!zone.empty())
    {
        if (const char* old = std::getenv("TZ"))
            saved = old;
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    std::tm parts{};
    const bool ok = localtime_r(&t, &parts) != nullptr;
    if (!zone.empty())
    {
        if (saved)
            setenv("TZ", saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    SportDaylight_S out;
    if (!ok)
        return out;
    out.daylight = parts.tm_isdst > 0;
    if (parts.tm_zone)
        out.zoneName = CString(parts.tm_zone);
    return out;
}

void setSportZoneProvider(SportZoneProvider provider)
{
    zoneProvider() = std::move(provider);
}

std::string sportZoneOf(const CSportTrack& track)
{
    return zoneProvider() ? zoneProvider()(track) : std::string();
}
