#include "BlockDump.h"

#include "LogPointList.h"
#include "Platform/mfc/File.h"
#include "Platform/mfc/FileException.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr unsigned kRecordStep = 36;
// A record's fields reach up to its byte 45.
constexpr unsigned kRecordReach = 46;

uint16_t u16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

float f32(const uint8_t* p)
{
    const uint32_t bits = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The text of a fixed field, cut at the field's end so no read goes past it.
void fieldText(const uint8_t* record, int from, int to, char* out)
{
    int n = 0;
    for (int i = from; i < to; ++i)
        out[n++] = static_cast<char>(record[i]);
    out[n] = 0;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Whether the day exists in that month of that year.
bool isCalendarDate(int year, int month, int day)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    const int last = kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    return day <= last;
}

bool isTimeOfDay(int hour, int minute, int second)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}
} // namespace

double blockDegrees(const char* text)
{
    // The logger writes a position as its degrees times a hundred: the text read as a number,
    // divided by 100.
    return std::atof(text) / 100.0;
}

int parseBlock(const uint8_t* block, CLogPointList& list)
{
    const unsigned first = u16(block);
    if (first == 0xFFFF)
        return 0;
    // Offsets come from the device: every record read stays inside the block.
    constexpr unsigned kSize = kBlockDumpBlockSize;
    const unsigned endOffset = std::min<unsigned>(u16(block + 2), kSize);
    // What the list took: a list that keeps only a time window leaves the others out.
    const int before = list.getCount();
    bool marked = false;
    for (unsigned at = first; at < endOffset && at + kRecordReach <= kSize; at += kRecordStep)
    {
        const uint8_t* r = block + at;
        static const uint8_t kEnd[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        static const uint8_t kMarker[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        if (std::memcmp(r, kEnd, 4) == 0)
            break;
        if (std::memcmp(r, kMarker, 4) == 0)
        {
            marked = true;
            continue;
        }
        char text[16];
        fieldText(r, 0, 7, text);
        const int date = std::atoi(text);
        fieldText(r, 7, 15, text);
        const int clockValue = std::atoi(text);
        fieldText(r, 23, 33, text);
        double lat = blockDegrees(text);
        if (r[33] == 'S')
            lat = -lat;
        fieldText(r, 34, 45, text);
        double lon = blockDegrees(text);
        if (r[45] == 'W')
            lon = -lon;

        const int day = date / 10000, month = (date / 100) % 100, year = 2000 + date % 100;
        const int hour = clockValue / 10000, minute = (clockValue / 100) % 100, second = clockValue % 100;
        LogPoint_S p;
        p.clear();
        p.valid = 1;
        // A date or time that names no moment gives no time.
        if (isCalendarDate(year, month, day) && isTimeOfDay(hour, minute, second))
            p.time = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                     hour * 3600 + minute * 60 + second;
        p.lat = lat;
        p.lon = lon;
        p.height = f32(r + 15);
        p.speed = f32(r + 19);
        list.add(p, false, false, marked);
        marked = false;
    }
    return list.getCount() - before;
}

int parseBlockDump(CFile& dump, CLogPointList& list)
{
    try
    {
        const ULONGLONG length = dump.GetLength();
        if (length == 0 || length % kBlockDumpBlockSize != 0)
            return 0;
        dump.SeekToBegin();
        std::vector<uint8_t> block(kBlockDumpBlockSize);
        int added = 0;
        while (dump.Read(block.data(), kBlockDumpBlockSize) == static_cast<UINT>(kBlockDumpBlockSize))
            added += parseBlock(block.data(), list);
        return added;
    }
    catch (const CFileException&)
    {
        return 0;
    }
}
