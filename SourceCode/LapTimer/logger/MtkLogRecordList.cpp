/*
 * Keeps log records in reading order and writes them out in two forms. The CSV form prints the
 * records as they stand. The track form needs markMotion to run first, since it picks records by
 * the moving and stopped values which that pass stores in rcr. That pass overwrites the logged
 * reasons, so a CSV made afterwards shows stopped as T and moving as S. Both forms are built whole
 * in memory and then written to the file in one go.
 */
#include "MtkLogRecordList.h"

#include "LocaleScopeC.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace
{
// Each call adds at most 255 characters and the rest is cut off, so texts that can grow long, such
// as the satellite list, are joined with += instead.
void appendf(std::string& out, const char* format, ...)
{
    char buf[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    out += buf;
}

bool writeFile(const std::wstring& path, const std::string& text)
{
    // Binary mode keeps the "\r\n" already in the text from being translated again on platforms
    // that do so.
    FILE* out = std::fopen(plat::wideToUtf8(path).c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write; its
    // result counts too, because buffered bytes may fail only then.
    return std::fclose(out) == 0 && ok;
}

bool isMoving(const MtkLogRecord_S& r)
{
    // The whole value is compared, not a bit, so the result means motion only once markMotion has
    // replaced the logged reason bits.
    return r.hasFix() && r.rcr == MtkLogRecord_S::MOTION_MOVING;
}

bool isStopped(const MtkLogRecord_S& r)
{
    return r.hasFix() && r.rcr == MtkLogRecord_S::MOTION_STOPPED;
}

// Writes date, 12-hour time, position, height, speed and four reason bits, closed by '#'. A time
// that cannot be converted adds nothing at all.
void appendPipeRecord(std::string& out, const MtkLogRecord_S& r)
{
    std::tm tm = {};
    const time_t t = static_cast<time_t>(r.utc);
    if (!gmtime_r(&t, &tm))
        return;
    appendf(out, "%02d/%02d/%02d|", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    // Hour 0 prints as 00 AM, 12 stays 12 PM and 13 becomes 01 PM.
    if (tm.tm_hour < 12)
        appendf(out, "%02d:%02d:%02d AM|", tm.tm_hour, tm.tm_min, tm.tm_sec);
    else
        appendf(out, "%02d:%02d:%02d PM|", tm.tm_hour == 12 ? 12 : tm.tm_hour - 12, tm.tm_min, tm.tm_sec);
    appendf(out, "%f|%f|", r.lat, r.lon);
    appendf(out, "%f|%f|", r.height, r.speed);
    const uint32_t v = r.rcr > 15 ? 0 : r.rcr;
    // Highest bit first: moving (2) prints as 0010 and stopped (1) as 0001.
    for (int bit = 3; bit >= 0; --bit)
        out += (v >> bit) & 1u ? '1' : '0';
    out += '#';
}
} // namespace

CMtkLogRecordList::CMtkLogRecordList()
{
    m_records.reserve(kGrowBy);
}

// The argument must not be a record of this list, since growing moves the records before the copy
// is made. For the same reason a returned reference holds only until the list grows again.
MtkLogRecord_S& CMtkLogRecordList::add(const MtkLogRecord_S& record)
{
    if (m_records.size() == m_records.capacity())
        m_records.reserve(m_records.capacity() + kGrowBy);
    m_records.push_back(record);
    return m_records.back();
}

MtkLogRecord_S& CMtkLogRecordList::at(int index)
{
    if (m_records.empty())
    {
        m_empty = MtkLogRecord_S();
        return m_empty;
    }
    if (index < 0 || index >= getCount())
        return m_records[0];
    return m_records[static_cast<size_t>(index)];
}

std::string CMtkLogRecordList::csvText(const LogContent_S& c, int offsetMinutes, bool leaveOutSkipped) const
{
    LocaleScopeC cLocale;
    // The header and the rows below test the same flags in the same order; a column added to one
    // must be added to the other at the same place, or the values shift under the wrong titles.
    std::string out = "INDEX";
    if (c.rcr == 1)
        out += ", RCR";
    if (c.utc == 1)
        out += ", UTC DATE, UTC TIME, LOCAL DATE, LOCAL TIME";
    if (c.ms == 1)
        out += ", MS";
    if (c.valid == 1)
        out += ", VALID";
    if (c.lat == 1)
        out += ", LATITUDE, N/S";
    if (c.lon == 1)
        out += ", LONGITUDE, E/W";
    if (c.height == 1)
        out += ", HEIGHT";
    if (c.speed == 1)
        out += ", SPEED";
    if (c.heading == 1)
        out += ", HEADING";
    if (c.dsta == 1)
        out += ", DSTA";
    if (c.dage == 1)
        out += ", DAGE";
    if (c.pdop == 1)
        out += ", PDOP";
    if (c.hdop == 1)
        out += ", HDOP";
    if (c.vdop == 1)
        out += ", VDOP";
    if (c.nsat == 1)
        out += ", NSAT(USED/VIEW)";
    if (c.sid == 1)
    {
        out += ", SAT INFO (SID";
        if (c.ele == 1)
            out += "-ELE";
        if (c.azi == 1)
            out += "-AZI";
        if (c.snr == 1)
            out += "-SNR";
        out += ")";
    }
    if (c.dist == 1)
        out += ", DISTANCE";
    out += "\r\n";

    int row = 0;
    for (const MtkLogRecord_S& r : m_records)
    {
        if (leaveOutSkipped && r.skip)
            continue;
        // Counts the rows written, not the records, so the index has no gaps where skipped records
        // were left out.
        appendf(out, "%d", ++row);
        if (c.rcr == 1)
            out += ", " + r.reasonText(true);
        if (c.utc == 1)
            out += ", " + r.dateText(0) + ", " + r.timeText(0) + ", " + r.dateText(offsetMinutes) + ", " +
                   r.timeText(offsetMinutes);
        if (c.ms == 1)
            appendf(out, ", %d", r.ms);
        if (c.valid == 1)
            out += ", " + r.fixModeText();
        if (c.lat == 1)
            out += ", " + r.latText() + ", " + r.latHemisphere();
        if (c.lon == 1)
            out += ", " + r.lonText() + ", " + r.lonHemisphere();
        if (c.height == 1)
            appendf(out, ", %.3f M", r.height);
        if (c.speed == 1)
            appendf(out, ", %.3f km/h", r.speed);
        if (c.heading == 1)
            appendf(out, ", %.6f", r.heading);
        if (c.dsta == 1)
            appendf(out, ", %d", r.dsta);
        if (c.dage == 1)
            appendf(out, ", %.3f", r.dage);
        // The dilution values are stored in hundredths: 125 prints as 1.25.
        if (c.pdop == 1)
            appendf(out, ", %.2f", r.pdop / 100.0);
        if (c.hdop == 1)
            appendf(out, ", %.2f", r.hdop / 100.0);
        if (c.vdop == 1)
            appendf(out, ", %.2f", r.vdop / 100.0);
        if (c.nsat == 1)
            out += ", " + r.satCountText();
        if (c.sid == 1)
            out += ", " + r.satListText(c.ele == 1, c.azi == 1, c.snr == 1);
        if (c.dist == 1)
            appendf(out, ", %.2f M", r.dist);
        out += "\r\n";
    }
    return out;
}

bool CMtkLogRecordList::writeCsv(const std::wstring& path, const LogContent_S& content, int offsetMinutes,
                                 bool leaveOutSkipped) const
{
    return writeFile(path, csvText(content, offsetMinutes, leaveOutSkipped));
}

void CMtkLogRecordList::markMotion()
{
    for (MtkLogRecord_S& r : m_records)
    {
        if (!r.hasFix() || r.speed > 200.0f)
            continue;
        // Exactly 8 km/h still counts as stopped.
        r.rcr = r.speed > 8.0f ? MtkLogRecord_S::MOTION_MOVING : MtkLogRecord_S::MOTION_STOPPED;
    }
    // A run of moving records too short or too slow to be a drive is a stop.
    size_t i = 0;
    while (i < m_records.size())
    {
        if (!isMoving(m_records[i]))
        {
            ++i;
            continue;
        }
        size_t end = i;
        float fastest = 0.0f;
        while (end < m_records.size() && isMoving(m_records[end]))
        {
            fastest = std::max(fastest, m_records[end].speed);
            ++end;
        }
        // Time between the first and last record of the run, so a lone moving record lasts 0 s and
        // becomes a stop. A run from 100 to 115 lasts 15 s and stays moving if its top speed is
        // above 25 km/h.
        const int64_t lasts = m_records[end - 1].utc - m_records[i].utc;
        if (lasts < 15 || fastest <= 25.0f)
        {
            for (size_t k = i; k < end; ++k)
                m_records[k].rcr = MtkLogRecord_S::MOTION_STOPPED;
        }
        i = end;
    }
}

// One pass over the records, in which a stop is written only once the next track begins. Stops
// between moving records no more than 900 s apart are dropped, and the skip flag is not looked at.
// With movement at 1000 and 2000 and stops at 1030 and 1970, the first stop closes track 1 and the
// second opens track 2.
std::string CMtkLogRecordList::pipeText() const
{
    LocaleScopeC cLocale;
    std::string out;
    int tracks = 0;
    const MtkLogRecord_S* lastMoving = nullptr;
    const MtkLogRecord_S* lastStopped = nullptr;  // the latest stopped record since lastMoving
    const MtkLogRecord_S* stoppedAfter = nullptr; // the first stopped record after lastMoving
    for (const MtkLogRecord_S& r : m_records)
    {
        if (isStopped(r))
        {
            // Only the first stop after movement can close a track; one seen before any movement
            // can only open the first.
            if (lastMoving && !stoppedAfter)
                stoppedAfter = &r;
            lastStopped = &r;
            continue;
        }
        if (!isMoving(r))
            continue;
        if (!lastMoving || r.utc - lastMoving->utc > kTrackBreakSeconds)
        {
            // Close the old track with the stop that ended it, open the new one with the stop
            // it started from, each only when it lies within a minute.
            if (lastMoving && stoppedAfter && stoppedAfter->utc - lastMoving->utc <= 60)
                appendPipeRecord(out, *stoppedAfter);
            ++tracks;
            appendf(out, tracks == 1 ? "$%01d|" : "\r\n$%01d|", tracks);
            // Beyond a 900 s gap one stop cannot lie within a minute of both tracks.
            if (lastStopped && r.utc - lastStopped->utc <= 60)
                appendPipeRecord(out, *lastStopped);
        }
        appendPipeRecord(out, r);
        // Both stops are forgotten here, so that each gap is judged by the stops inside it alone.
        lastMoving = &r;
        stoppedAfter = nullptr;
        lastStopped = nullptr;
    }
    return out;
}

bool CMtkLogRecordList::writePipe(const std::wstring& path) const
{
    return writeFile(path, pipeText());
}
