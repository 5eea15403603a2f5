/*
 * Writes a track point file: the fixed header and the count, then one row per point, then the
 * commit in save(). The count stands before the rows and isn't checked against them, so
 * writeHeader() needs the final number of points in advance.
 */
#include "hxlTrackPointWriter.h"

#include "ProjText.h"
#include "hxlFileTime.h"

#include "Platform/mfc/CString.h"

bool hxlTrackPointWriter_C::open(const wchar_t* path)
{
    return path && m_file.create(CString(path));
}

void hxlTrackPointWriter_C::writeHeader(int count)
{
    m_file.put("Orbanet-Tech Track Point File Version 1.1.8\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
               "0,2,255,My Track,0,0,2,8421376\r\n");
    m_row.clear();
    appendInt(m_row, count);
    m_row += "\r\n";
    m_file.put(m_row);
}

void hxlTrackPointWriter_C::writePoint(double lat, double lon, double alt, uint32_t timeHigh, uint32_t timeLow)
{
    ProjTime_S t;
    projTimeParts(timeHigh, timeLow, 0, t);
    int64_t seconds = 0;
    hxlFileTime_S{timeHigh, timeLow}.toUnixTime(&seconds, nullptr);
    m_row.clear();
    appendF6(m_row, lat);
    m_row += ',';
    appendF6(m_row, lon);
    m_row += ",0,";
    // Metres to whole feet, fraction dropped: 100 m is 328.08 ft and gives 328.
    appendInt(m_row, static_cast<int64_t>(alt * 3.2808398950131235));
    m_row += ',';
    // 25569 is the number of days from 1899-12-30 to 1970-01-01, so noon on that day, 43200 s,
    // gives 25569.5.
    appendF6(m_row, static_cast<double>(seconds) / 86400.0 + 25569.0);
    m_row += ',';
    appendInt(m_row, t.year);
    m_row += '/';
    appendInt(m_row, t.month, 2);
    m_row += '/';
    appendInt(m_row, t.day, 2);
    m_row += ',';
    appendInt(m_row, t.hour, 2);
    m_row += ':';
    appendInt(m_row, t.minute, 2);
    m_row += ':';
    appendInt(m_row, t.second, 2);
    m_row += "\r\n";
    m_file.put(m_row);
}

bool hxlTrackPointWriter_C::save()
{
    return m_file.commit();
}
