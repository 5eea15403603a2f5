/*
 * Generates registry data that Linux does not hold, without storing it: callers get plain structs,
 * texts and numbers. windowsTimeZones walks ICU's canonical zones, keeps one per Windows name, and
 * makeKey packs offsets and yearly daylight rules into the TZI record through putTransition and
 * the little-endian helpers. The current-zone functions detect the host's zone afresh through
 * hostZoneNow. readOsRelease does not depend on ICU and parses KEY=value lines.
 */
#include "Platform/registry/MachineKeys.h"

#include "Platform/Utf.h"

#include <unicode/basictz.h>
#include <unicode/dtrule.h>
#include <unicode/gregocal.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/ucal.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

namespace plat::reg
{
const wchar_t* const kTimeZonesPath = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones";
const wchar_t* const kCurrentVersionPath = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

namespace
{
constexpr int kMinuteMs = 60000;
constexpr int kDayMs = 24 * 60 * kMinuteMs;

// The machine's zone as it is now. ICU's default zone is read once per process: a zone changed
// while the program runs (a laptop taken to a track abroad, TZ set) would go unseen, and runs
// read after it stored at the old offset. ICU's host detection shares unguarded caches, hence the
// lock.
std::unique_ptr<icu::TimeZone> hostZoneNow()
{
    static std::mutex detecting;
    std::lock_guard<std::mutex> lock(detecting);
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::detectHostTimeZone());
}

std::wstring toWide(const icu::UnicodeString& s)
{
    std::string utf8;
    s.toUTF8String(utf8);
    return plat::utf8ToWide(utf8);
}

// Going through uint32_t makes the shifts well defined for negative biases: -60 is written as C4
// FF FF FF.
void put32(uint8_t* p, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

void put16(uint8_t* p, int v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

int daysInMonth(int month0)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return days[month0];
}

// The calendar runs in GMT so that the host's zone cannot move the date. ICU counts Sunday as 1
// and the record counts it as 0, hence the subtraction; a calendar failure yields Sunday.
int weekdayOf(int year, int month0, int day)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar cal(*icu::TimeZone::getGMT(), status);
    cal.set(year, month0, day);
    const int dow = cal.get(UCAL_DAY_OF_WEEK, status);
    return U_SUCCESS(status) ? dow - 1 : 0;
}

// A transition as the SYSTEMTIME of a yearly rule: month, weekday, week of the month (5 = last)
// and the local time in force just before it. Rules ICU states another way are mapped to the
// nearest week the record can express.
void putTransition(uint8_t* p, const icu::AnnualTimeZoneRule& rule, int rawMs, int savingMs,
                   bool intoDaylight, int year)
{
    const icu::DateTimeRule* r = rule.getRule();
    int month0 = r->getRuleMonth();
    int dow = r->getRuleDayOfWeek() - 1;
    int week = 1;
    switch (r->getDateRuleType())
    {
    case icu::DateTimeRule::DOW:
        // ICU counts weeks from the end of the month with negative numbers, -1 being the last; the
        // record's value for last is 5.
        week = r->getRuleWeekInMonth() < 0 ? 5 : std::min(5, r->getRuleWeekInMonth());
        break;
    case icu::DateTimeRule::DOW_GEQ_DOM:
        // First such weekday on or after a day: from day 8 on, (8 - 1) / 7 + 1 gives week 2.
        week = std::min(5, (r->getRuleDayOfMonth() - 1) / 7 + 1);
        break;
    case icu::DateTimeRule::DOW_LEQ_DOM: {
        const int dom = r->getRuleDayOfMonth();
        // Last such weekday on or before a day: up to day 14 gives week 2. February counts as 28
        // days, so limits of 28 and 29 both mean the last week.
        week = dom >= daysInMonth(month0) ? 5 : std::max(1, dom / 7);
        break;
    }
    case icu::DateTimeRule::DOM:
    default:
        // A fixed date becomes the weekday it has in the given year: the 15th is the third of its
        // weekday, so week 3. The match holds for that year.
        week = std::min(5, (r->getRuleDayOfMonth() - 1) / 7 + 1);
        dow = weekdayOf(year, month0, r->getRuleDayOfMonth());
        break;
    }

    // Local wall time before the change: standard time before daylight starts, daylight after.
    const int offsetBefore = intoDaylight ? rawMs : rawMs + savingMs;
    int ms = r->getRuleMillisInDay();
    // The record wants wall time. An end of daylight time at 01:00 UTC, with a raw offset and a
    // saving of one hour each, becomes 03:00.
    if (r->getTimeRuleType() == icu::DateTimeRule::UTC_TIME)
        ms += offsetBefore;
    else if (r->getTimeRuleType() == icu::DateTimeRule::STANDARD_TIME)
        ms += offsetBefore - rawMs;
    if (ms < 0)
        ms += kDayMs;
    if (ms >= kDayMs)
        ms = kDayMs - 1;

    // A zero year marks the date as recurring, so month, weekday and week are read as a rule and
    // not as one date.
    put16(p + 0, 0);
    put16(p + 2, month0 + 1);
    put16(p + 4, dow);
    put16(p + 6, week);
    put16(p + 8, ms / 3600000);
    put16(p + 10, ms / kMinuteMs % 60);
    put16(p + 12, ms / 1000 % 60);
    put16(p + 14, ms % 1000);
}

TimeZoneKey_S makeKey(const std::wstring& windowsId, const icu::UnicodeString& ianaId, UDate when)
{
    TimeZoneKey_S key;
    key.keyName = windowsId;
    key.standardName = windowsId;
    std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(ianaId));
    UErrorCode status = U_ZERO_ERROR;
    int rawMs = 0, dstMs = 0;
    tz->getOffset(when, false, rawMs, dstMs, status);

    int savingMs = 0;
    icu::InitialTimeZoneRule* initial = nullptr;
    icu::AnnualTimeZoneRule* standardRule = nullptr;
    icu::AnnualTimeZoneRule* daylightRule = nullptr;
    if (auto* basic = dynamic_cast<icu::BasicTimeZone*>(tz.get()))
    {
        status = U_ZERO_ERROR;
        basic->getSimpleRulesNear(when, initial, standardRule, daylightRule, status);
        if (U_FAILURE(status))
            standardRule = daylightRule = nullptr;
    }
    // Taken from the rule and not from dstMs, which is zero when the moment lies outside daylight
    // time.
    if (daylightRule)
        savingMs = daylightRule->getDSTSavings();

    // Windows biases are the minutes to add to local time to reach UTC, so UTC+1 is stored as -60,
    // and a one-hour saving as a further -60.
    put32(key.tzi.data() + 0, -rawMs / kMinuteMs);
    put32(key.tzi.data() + 4, 0);
    put32(key.tzi.data() + 8, -savingMs / kMinuteMs);
    // Both dates or neither: tzi starts zeroed, and a zero month means no daylight time. The dates
    // follow three 4-byte biases, at offset 12, and one 16-byte SYSTEMTIME later, at 28.
    if (standardRule && daylightRule)
    {
        status = U_ZERO_ERROR;
        icu::GregorianCalendar cal(*icu::TimeZone::getGMT(), status);
        cal.setTime(when, status);
        const int year = cal.get(UCAL_YEAR, status);
        putTransition(key.tzi.data() + 12, *standardRule, rawMs, savingMs, false, year);
        putTransition(key.tzi.data() + 28, *daylightRule, rawMs, savingMs, true, year);
    }
    delete initial;
    delete standardRule;
    delete daylightRule;
    return key;
}
} // namespace

std::vector<TimeZoneKey_S> windowsTimeZones(double when)
{
    const UDate at = when < 0 ? icu::Calendar::getNow() : when;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::StringEnumeration> ids(
        icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_CANONICAL, nullptr, nullptr, status));
    // The map gives one entry per Windows name and the sorted order promised to callers.
    std::map<std::wstring, icu::UnicodeString> byWindowsId;
    if (U_FAILURE(status) || !ids)
        return {};
    for (const icu::UnicodeString* id = ids->snext(status); id && U_SUCCESS(status); id = ids->snext(status))
    {
        UErrorCode s = U_ZERO_ERROR;
        icu::UnicodeString windowsId;
        icu::TimeZone::getWindowsID(*id, windowsId, s);
        if (U_FAILURE(s) || windowsId.isEmpty())
            continue;
        const std::wstring w = toWide(windowsId);
        if (byWindowsId.count(w))
            continue;
        // The zone that stands for the Windows one everywhere, else the first one found.
        icu::UnicodeString golden;
        s = U_ZERO_ERROR;
        icu::TimeZone::getIDForWindowsID(windowsId, "001", golden, s);
        byWindowsId.emplace(w, U_SUCCESS(s) && !golden.isEmpty() ? golden : *id);
    }
    std::vector<TimeZoneKey_S> keys;
    keys.reserve(byWindowsId.size());
    for (const auto& [windowsId, iana] : byWindowsId)
        keys.push_back(makeKey(windowsId, iana, at));
    return keys;
}

std::string timeZoneDataVersion()
{
    UErrorCode status = U_ZERO_ERROR;
    const char* v = icu::TimeZone::getTZDataVersion(status);
    return U_SUCCESS(status) && v ? v : "";
}

std::wstring currentWindowsZoneName()
{
    std::unique_ptr<icu::TimeZone> tz = hostZoneNow();
    icu::UnicodeString id, canonical, windowsId;
    tz->getID(id);
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(id, canonical, status);
    if (U_FAILURE(status))
        canonical = id;
    status = U_ZERO_ERROR;
    icu::TimeZone::getWindowsID(canonical, windowsId, status);
    return U_SUCCESS(status) ? toWide(windowsId) : std::wstring();
}

int currentStandardBias()
{
    std::unique_ptr<icu::TimeZone> tz = hostZoneNow();
    // The raw offset leaves daylight saving out, so UTC+1 gives -60 in summer as in winter.
    return -tz->getRawOffset() / kMinuteMs;
}

OsRelease_S readOsRelease(const std::string& path)
{
    std::map<std::string, std::string> fields;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        // Strips one matching pair of quotes. The length check keeps a lone quote from counting as
        // both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        fields[line.substr(0, eq)] = value;
    }
    OsRelease_S os;
    // For a missing file the map is empty, operator[] supplies empty texts, and the name falls
    // back to Linux.
    const std::string name = fields.count("PRETTY_NAME") ? fields["PRETTY_NAME"] : fields["NAME"];
    os.productName = plat::utf8ToWide(name.empty() ? "Linux" : name);
    os.currentVersion = plat::utf8ToWide(fields["VERSION_ID"]);
    return os;
}
} // namespace plat::reg
