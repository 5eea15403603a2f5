/*
 * Converts a logger's dated and weekly schedules between comma-joined text and a CDevScheduleList.
 * Both decoders cut the text at its commas, take groups of three fields after a leading field and
 * append to the list without clearing it, so earlier entries stay. The encoders walk the list in
 * its order and write a leading number, then entries that each bring their own comma.
 */
#include "DevScheduleCodec.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// Gives at least one part even for null, so the decoders may read parts[0] unchecked. Neighbouring
// commas keep their empty part: "1,,2" gives three.
std::vector<std::string> splitParts(const char* text)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = text ? text : ""; *p; ++p)
    {
        if (*p == ',')
        {
            parts.push_back(part);
            part.clear();
        }
        else
            part += *p;
    }
    parts.push_back(part);
    return parts;
}

int toInt(const std::string& s)
{
    return std::atoi(s.c_str());
}
} // namespace

void decodeDatedSchedules(const char* text, CDevScheduleList& list)
{
    const std::vector<std::string> parts = splitParts(text);
    const int n = toInt(parts[0]);
    // The count is not relied on alone: with n = 3 but 7 parts, i = 2 would need index 9 and the
    // loop ends after two entries.
    for (int i = 0; i < n && static_cast<size_t>(3 * i + 3) < parts.size(); ++i)
    {
        const int date = toInt(parts[3 * i + 1]);
        const int time = toInt(parts[3 * i + 2]);
        const int year = date / 10000;
        // 20240315 splits into 2024, 3 and 15. An empty or non-numeric date reads as 0 and is
        // skipped here.
        if (year <= 2000)
            continue;
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = date / 100 % 100 - 1;
        tm.tm_mday = date % 100;
        tm.tm_hour = time / 10000;
        tm.tm_min = time / 100 % 100;
        DevTime_S start;
        start.seconds = static_cast<int64_t>(timegm(&tm));
        list.addDated(start, toInt(parts[3 * i + 3]));
    }
}

void decodeWeeklySchedules(const char* text, CDevScheduleList& list)
{
    const std::vector<std::string> parts = splitParts(text);
    if (parts.size() <= 3)
        return;
    // The number of fields drives the loop, not the leading number; one or two fields left over at
    // the end are ignored.
    for (size_t g = 1; g + 2 < parts.size(); g += 3)
    {
        uint8_t days = 0;
        // "135" sets bits 1, 3 and 5, giving 0x2A. A repeated digit changes nothing.
        for (char c : parts[g])
            if (c >= '0' && c <= '6')
                days |= static_cast<uint8_t>(1u << (c - '0'));
        if (days == 0 || list.weeklyCount() >= CDevScheduleList::kMaxWeekly)
            continue;
        const int hhmm = toInt(parts[g + 1]);
        list.addWeekly(days, static_cast<uint8_t>(hhmm / 100), static_cast<uint8_t>(hhmm % 100),
                       toInt(parts[g + 2]));
    }
}

zqAString_C encodeDatedSchedules(const CDevScheduleList& list)
{
    zqAString_C text;
    text.format("%d", list.datedCount());
    for (const DatedSchedule_S& d : list.dated())
    {
        const std::time_t t = static_cast<std::time_t>(d.start.seconds);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char entry[64];
        std::snprintf(entry, sizeof entry, ",%4d%02d%02d,%02d%02d%02d,%d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, d.duration);
        text.append(entry);
    }
    return text;
}

zqAString_C encodeWeeklySchedules(const CDevScheduleList& list)
{
    std::string entries;
    // The leading number counts day digits, not entries: days "13" and "5" give 3. It is known
    // only after the loop, so the entries are gathered first.
    int digits = 0;
    for (const WeeklySchedule_S& w : list.weekly())
    {
        if (w.dayFlags == 0)
            continue;
        std::string days;
        for (int d = 0; d < 7; ++d)
            if (w.dayFlags & (1u << d))
                days += static_cast<char>('0' + d);
        digits += static_cast<int>(days.size());
        char entry[64];
        std::snprintf(entry, sizeof entry, ",%s,%02d%02d,%d", days.c_str(), w.hour, w.minute, w.duration);
        entries += entry;
    }
    zqAString_C text;
    text.format("%d", digits);
    text.append(entries.c_str());
    return text;
}
