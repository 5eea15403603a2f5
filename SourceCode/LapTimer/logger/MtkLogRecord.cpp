/*
 * Turns the field values of one log record into the short texts printed for it and collects its
 * satellites. The text methods only read the record, so their order does not matter. Signs and
 * flags are split from the numbers: a coordinate prints unsigned beside its hemisphere letter, and
 * a satellite's used flag shares the id field and prints as '#'.
 */
#include "MtkLogRecord.h"

#include "LocaleScopeC.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace
{
bool breakDown(int64_t utc, int offsetMinutes, std::tm& out)
{
    // The shift comes from the caller's offset alone, as gmtime_r ignores the system time zone:
    // 54000 (15:00) moved by 540 minutes is 86400, midnight of the next day.
    const int64_t shifted = utc + static_cast<int64_t>(offsetMinutes) * 60;
    const time_t t = static_cast<time_t>(shifted);
    return gmtime_r(&t, &out) != nullptr;
}

std::string fixed8(double value)
{
    // snprintf takes its decimal sign from the locale, and a comma here would split the value into
    // two CSV columns.
    LocaleScopeC cLocale;
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.8f", std::fabs(value));
    return buf;
}
} // namespace

// The id must stay below 0x100 or it would run into the flag bit; satellite 5 in use is stored as
// 0x105. The returned reference holds only until the next satellite is added.
MtkSatellite_S& MtkLogRecord_S::addSatellite(int id, bool used, int ele, int azi, int snr)
{
    MtkSatellite_S sat;
    sat.id = id | (used ? MtkSatellite_S::kUsedInFix : 0);
    sat.ele = ele;
    sat.azi = azi;
    sat.snr = snr;
    satellites.push_back(sat);
    return satellites.back();
}

std::string MtkLogRecord_S::dateText(int offsetMinutes) const
{
    if (utc == 0)
        return std::string();
    std::tm tm;
    if (!breakDown(utc, offsetMinutes, tm))
        return "----/--/--";
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%4d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string MtkLogRecord_S::timeText(int offsetMinutes) const
{
    if (utc == 0)
        return std::string();
    std::tm tm;
    if (!breakDown(utc, offsetMinutes, tm))
        return "--:--:--";
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string MtkLogRecord_S::reasonText(bool wide) const
{
    static const char* const kLetters[] = {"T", "S", "D", "B", "R", "N", "M"};
    const int bits = wide ? 7 : 4;
    std::string text;
    for (int bit = 0; bit < bits; ++bit)
    {
        // Letters add up: 5 has bits 0 and 2 set and gives TD.
        if (rcr & (1u << bit))
            text += kLetters[bit];
    }
    return text;
}

std::string MtkLogRecord_S::fixModeText() const
{
    static const char* const kModes[] = {
        "NO FIX",   "SPS", "DGPS", "PPS", "RTK", "FRTK", "Estimated (dead reckoning)", "Manual Input Mode",
        "Simulator"};
    for (int bit = 0; bit < 9; ++bit)
    {
        // The lowest set bit wins: 6 has bits 1 and 2 set and gives SPS.
        if (valid & (1u << bit))
            return kModes[bit];
    }
    return std::string();
}

std::string MtkLogRecord_S::latText() const
{
    return fixed8(lat);
}

std::string MtkLogRecord_S::latHemisphere() const
{
    return lat >= 0.0 ? "N" : "S";
}

std::string MtkLogRecord_S::lonText() const
{
    return fixed8(lon);
}

std::string MtkLogRecord_S::lonHemisphere() const
{
    return lon >= 0.0 ? "E" : "W";
}

std::string MtkLogRecord_S::satCountText() const
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%2d/%2d", satsUsed, satsInView);
    return buf;
}

std::string MtkLogRecord_S::satListText(bool ele, bool azi, bool snr) const
{
    std::string text;
    char buf[32];
    for (size_t i = 0; i < satellites.size(); ++i)
    {
        const MtkSatellite_S& sat = satellites[i];
        if (i > 0)
            text += ";";
        if (sat.id & MtkSatellite_S::kUsedInFix)
            text += "#";
        std::snprintf(buf, sizeof(buf), "%02d", sat.id & 0xFF);
        text += buf;
        // With ele and snr asked for but not azi, id 0x105, ele 40 and snr 30 give #05-40-30.
        for (const auto& [asked, value] : {std::pair{ele, sat.ele}, {azi, sat.azi}, {snr, sat.snr}})
        {
            if (!asked)
                continue;
            std::snprintf(buf, sizeof(buf), "-%02d", value);
            text += buf;
        }
    }
    return text;
}
