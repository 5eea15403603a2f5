/*
 * Writes track points as CSV rows in one of two column layouts. A caller opens the file, writes
 * the header, adds rows and then saves; only save() commits the file. A row is put together in a
 * reused buffer, and its date columns come from a text that is rebuilt when the whole second
 * changes.
 */
#include "hxlCsvWriter.h"

#include "ProjText.h"

#include "Platform/mfc/CString.h"

#include <cmath>

namespace
{
// Ends with a comma, so the next column can follow directly.
void appendDate(std::string& out, const ProjTime_S& t)
{
    appendInt(out, t.year);
    out += '/';
    appendInt(out, t.month);
    out += '/';
    appendInt(out, t.day);
    out += ',';
    appendInt(out, t.hour);
    out += ':';
    appendInt(out, t.minute);
    out += ':';
    appendInt(out, t.second);
    out += ',';
}

// Writes the magnitude and the letter as two columns: -33.5 with six decimals gives
// "33.500000,S,". Zero takes the positive letter.
void appendHemisphere(std::string& out, double value, int decimals, char positive, char negative)
{
    appendFixed(out, std::fabs(value), decimals);
    out += ',';
    out += value < 0 ? negative : positive;
    out += ',';
}
} // namespace

hxlCsvWriter_C::hxlCsvWriter_C(int zoneMinutes, int layout) : m_nZoneMinutes(zoneMinutes), m_nLayout(layout)
{
}

bool hxlCsvWriter_C::open(const wchar_t* path)
{
    return path && m_file.create(CString(path));
}

const char* hxlCsvWriter_C::fixText(int fix)
{
    if (fix >= 0)
        return "FIXED";
    // Widened before the sign change, because the lowest int has no positive counterpart. For -6
    // the magnitude is binary 110, so bit 1 is found first and the text is "SPS".
    const int64_t n = -static_cast<int64_t>(fix);
    static const char* const kTexts[] = {"NO FIX", "SPS", "DGPS", "PPS", "RTK", "FRTK", "Estimated (dead reckoning)",
                                         "Manual Input Mode", "Simulator"};
    for (int bit = 0; bit < 9; ++bit)
        if (n & (int64_t(1) << bit))
            return kTexts[bit];
    // Reached when none of the nine low bits is set, as for -512.
    return "FIXED";
}

void hxlCsvWriter_C::writeHeader()
{
    m_nRow = 0;
    if (m_nLayout == 1)
        m_file.put("INDEX,RCR,UTC DATE,UTC TIME,LOCAL DATE,LOCAL TIME,VALID,LATITUDE,N/S,LONGITUDE,E/W,HEIGHT,"
                   "SPEED\r\n");
    else
        m_file.put("INDEX,TRACK ID,VALID,UTC DATE,UTC TIME,LOCAL DATE,LOCAL TIME,MS,LATITUDE,N/S,LONGITUDE,E/W,"
                   "ALTITUDE,SPEED,HEADING,G-X,G-Y,G-Z\r\n");
}

void hxlCsvWriter_C::writeRow(int track, int, double lat, double lon, double alt, uint32_t timeHigh,
                              uint32_t timeLow, double speed, double heading, int fix, double gx, double gy,
                              double gz, bool viaPoint)
{
    uint32_t ms = 0;
    // For 20 points within one second the calendar work is done once and the other 19 rows reuse
    // m_strDates. That holds because the zone offset stays the same for the writer's life; ms is
    // still refreshed for each row.
    if (m_second.changed(timeHigh, timeLow, &ms))
    {
        ProjTime_S utc;
        ProjTime_S local;
        projTimeParts(timeHigh, timeLow, 0, utc);
        projTimeParts(timeHigh, timeLow, m_nZoneMinutes * 60, local);
        m_strDates.clear();
        appendDate(m_strDates, utc);
        appendDate(m_strDates, local);
    }
    m_row.clear();
    appendInt(m_row, ++m_nRow);
    m_row += ',';
    // The order of columns must match the header of the same layout. This one leaves out the
    // track, milliseconds, heading and G values.
    if (m_nLayout == 1)
    {
        m_row += viaPoint ? "B," : "T,";
        m_row += m_strDates;
        m_row += fixText(fix);
        m_row += ',';
        appendHemisphere(m_row, lat, 6, 'N', 'S');
        appendHemisphere(m_row, lon, 6, 'E', 'W');
        appendFixed(m_row, alt, 3);
        m_row += ',';
        appendFixed(m_row, speed, 3);
    }
    else
    {
        appendInt(m_row, track);
        m_row += ',';
        m_row += fixText(fix);
        m_row += ',';
        m_row += m_strDates;
        appendInt(m_row, ms);
        m_row += ',';
        appendHemisphere(m_row, lat, 6, 'N', 'S');
        appendHemisphere(m_row, lon, 6, 'E', 'W');
        for (double v : {alt, speed, heading, gx, gy})
        {
            appendF6(m_row, v);
            m_row += ',';
        }
        // The last column stands outside the loop because no comma may follow it.
        appendF6(m_row, gz);
    }
    m_row += "\r\n";
    m_file.put(m_row);
}

bool hxlCsvWriter_C::save()
{
    return m_file.commit();
}
