/*
 * Holds the CREATE statement of the session table and turns a session's stored numbers into the
 * texts its row shows. The three formatters share no state and can be called in any order. The two
 * that take a duration in seconds go through one clamping conversion to 32 bits before they split
 * the value, so an extreme input gives an odd text but no undefined cast.
 */
#include "SessList.h"

#include <cmath>
#include <cstdint>
#include <ctime>

const char* const kSessListCreateSql =
    "CREATE TABLE SessList(id INTEGER PRIMARY KEY AUTOINCREMENT,gid INTEGER DEFAULT 0,uid INTEGER DEFAULT 0,"
    "devModel INTEGER,mark INTEGER DEFAULT 0,markName TEXT,respCode INTEGER DEFAULT -1,userName TEXT,"
    "raceType INTEGER,mapId INTEGER DEFAULT 0,dragType INTEGER DEFAULT -1,sName TEXT,unit INTEGER,"
    "timezone INTEGER,centerLat DOUBLE DEFAULT 0,centerLon DOUBLE DEFAULT 0,diffLat DOUBLE DEFAULT 0,"
    "diffLon DOUBLE DEFAULT 0,startDateTime TEXT,startTime INTEGER DEFAULT 0,strTotalTime TEXT,"
    "duration DOUBLE DEFAULT 0,distance DOUBLE DEFAULT 0,maxSpd DOUBLE DEFAULT 0,"
    "maxSpdLapNo INTEGER DEFAULT 0,laps INTEGER DEFAULT 0,bestLapNo INTEGER DEFAULT 0,strBestLapTime TEXT,"
    "bestLapTime DOUBLE DEFAULT 0,"
    "videoNum INTEGER DEFAULT 0,folderName TEXT,desc TEXT,carWeight DOUBLE DEFAULT 0,"
    "racerWeight DOUBLE DEFAULT 0,comp1 INTEGER DEFAULT 0,comp2 INTEGER DEFAULT 0,driver TEXT,"
    "minValidLapTime INTEGER DEFAULT 0,nHz INTEGER DEFAULT 10);";

namespace
{
// Truncates toward zero like a C cast, but pins values outside 32 bits to its bounds
// instead of leaving the result undefined.
int32_t truncToInt32(double value)
{
    // NaN compares false with both bounds below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
} // namespace

CString formatSessStartDateTime(int32_t startTime, int32_t timezone)
{
    // Formed in 64 bits: a 32-bit sum would wrap for starts near the end of the 32-bit range.
    const time_t local = static_cast<time_t>(static_cast<int64_t>(startTime) + int64_t{timezone} * 60);
    struct tm parts
    {
    };
    // gmtime_r adds no zone of its own. The shift is already in the sum, so a local-time
    // conversion would apply the computer's zone on top. Start 0 with timezone 60 gives 1970/01/01
    // 01:00:00.
    if (!gmtime_r(&local, &parts))
        return CString();
    char text[128];
    if (strftime(text, sizeof(text), "%Y/%m/%d %H:%M:%S", &parts) == 0)
        return CString();
    return CString(text);
}

CString formatSessTotalTime(double duration)
{
    // For 3909 s: 3909 / 3600 truncates to 1 hour, the remaining 309 s give 5 minutes, and 3909 -
    // 3600 - 300 leaves 9 seconds.
    const int32_t hours = truncToInt32(duration / 3600.0);
    const int32_t minutes = (truncToInt32(duration) % 3600) / 60;
    const int32_t seconds = truncToInt32(duration - hours * 3600.0 - minutes * 60.0);
    CString text;
    text.Format(L"%0d:%02d:%02d", hours, minutes, seconds);
    return text;
}

CString formatSessBestLapTime(double bestLapTime)
{
    // Adding 0.5 before the truncation rounds to the nearest millisecond: 83.4567 s becomes 83457
    // ms, split into 83 s and 457 ms and shown as 01:23.457.
    const int32_t ms = truncToInt32(bestLapTime * 1000.0 + 0.5);
    const int32_t msec = ms % 1000;
    const int32_t s = ms / 1000;
    const int32_t days = s / 86400;
    const int32_t r = s - days * 86400;
    const int32_t hours = r / 3600;
    const int32_t minutes = (r % 3600) / 60;
    const int32_t seconds = (r % 3600) % 60;
    CString text;
    if (days >= 1)
        text.Format(L"%d %02d:%02d:%02d.%03d", days, hours, minutes, seconds, msec);
    else if (hours >= 1)
        text.Format(L"%02d:%02d:%02d.%03d", hours, minutes, seconds, msec);
    else
        text.Format(L"%02d:%02d.%03d", minutes, seconds, msec);
    return text;
}
