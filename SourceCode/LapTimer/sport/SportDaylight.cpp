#include "SportDaylight.h"

#include "hxlFileTime.h"

#include <glib.h>

#include <memory>

namespace
{
SportZoneProvider& zoneProvider()
{
    static SportZoneProvider provider;
    return provider;
}

struct ZoneUnref
{
    void operator()(GTimeZone* tz) const { g_time_zone_unref(tz); }
};
} // namespace

SportDaylight_S sportDaylightAt(int64_t utcTime, const std::string& zone)
{
    hxlFileTime_S ft{};
    ft.setValue(static_cast<uint64_t>(utcTime));
    int64_t seconds = 0;
    uint32_t ms = 0;
    ft.toUnixTime(&seconds, &ms);

    // A zone object of its own for each conversion, read from the system's zone files as the C
    // library reads them: the C library would have to switch the process's TZ, which other
    // threads read at the same time.
    const std::unique_ptr<GTimeZone, ZoneUnref> tz(zone.empty() ? g_time_zone_new_local()
                                                                : g_time_zone_new_identifier(zone.c_str()));
    SportDaylight_S out;
    if (!tz)
        return out;
    const gint interval = g_time_zone_find_interval(tz.get(), G_TIME_TYPE_UNIVERSAL, seconds);
    if (interval < 0)
        return out;
    out.daylight = g_time_zone_is_dst(tz.get(), interval) != FALSE;
    if (const gchar* name = g_time_zone_get_abbreviation(tz.get(), interval))
        out.zoneName = CString(name);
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
