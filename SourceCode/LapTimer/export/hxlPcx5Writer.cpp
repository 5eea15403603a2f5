/*
 * Writes tracks as PCX5 text: the file header in open(), then a track header and one row per
 * point, then the commit in save(). Rows are assembled in m_row. The date and time text is kept in
 * m_strTime between points and rebuilt only when m_second reports another second, which spares the
 * formatting for dense tracks.
 */
#include "hxlPcx5Writer.h"

#include "ProjText.h"

#include "Platform/mfc/CString.h"

#include <cmath>

namespace
{
// "N%d%8.5f": the hemisphere letter (the positive one only above 0), whole degrees and the
// minutes in a field of eight; minutes that round to 60 carry into the degrees.
void appendDegMin(std::string& out, double value, char positive, char negative)
{
    out += value > 0 ? positive : negative;
    // The letter already carries the sign, so the digits come from the absolute value: -8.25 as a
    // longitude gives "W815.00000".
    const double a = std::fabs(value);
    int64_t whole = static_cast<int64_t>(a);
    std::string minutes;
    appendFixed(minutes, (a - static_cast<double>(whole)) * 60, 5);
    // Compared as text because only the rounding can produce 60: 7.99999999 has 59.9999994
    // minutes, which would print as 60.00000 and becomes 8 degrees 0.00000 instead.
    if (minutes == "60.00000")
    {
        ++whole;
        minutes = "0.00000";
    }
    appendInt(out, whole);
    // Pads on the left to keep the columns aligned: 6 minutes is "6.00000", seven characters, and
    // gets one space.
    if (minutes.size() < 8)
        out.append(8 - minutes.size(), ' ');
    out += minutes;
}

const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
} // namespace

bool hxlPcx5Writer_C::open(const wchar_t* path)
{
    if (!path || !m_file.create(CString(path)))
        return false;
    m_file.put("\xEF\xBB\xBF"
               "H  SOFTWARE NAME & VERSION\r\n"
               "I  PCX5 2.09\r\n\r\n"
               "H  R DATUM                IDX DA            DF            DX            DY            DZ\r\n"
               "M  G WGS 84               121 +0.000000e+00 +0.000000e+00 +0.000000e+00 +0.000000e+00 "
               "+0.000000e+00\r\n\r\n"
               "H  COORDINATE SYSTEM\r\n"
               "U  LAT LON DM\r\n\r\n\r\n");
    return true;
}

void hxlPcx5Writer_C::writeTrackHeader(const wchar_t* name)
{
    m_row = "\r\nH  TN ";
    appendUtf8(m_row, name);
    m_row += "\r\nH  LATITUDE    LONGITUDE    DATE      TIME     ALT  ;track\r\n";
    m_file.put(m_row);
}

void hxlPcx5Writer_C::writePoint(double lat, double lon, double alt, uint32_t timeHigh, uint32_t timeLow)
{
    // The text depends on the time alone, so it may be reused across track headers as well.
    if (m_second.changed(timeHigh, timeLow))
    {
        ProjTime_S t;
        projTimeParts(timeHigh, timeLow, 0, t);
        m_strTime.clear();
        appendInt(m_strTime, t.day, 2);
        m_strTime += '-';
        // The range check keeps the index within the twelve names.
        m_strTime += t.month >= 1 && t.month <= 12 ? kMonths[t.month - 1] : "JAN";
        m_strTime += '-';
        appendInt(m_strTime, t.year - 2000, 2);
        m_strTime += ' ';
        appendInt(m_strTime, t.hour, 2);
        m_strTime += ':';
        appendInt(m_strTime, t.minute, 2);
        m_strTime += ':';
        appendInt(m_strTime, t.second, 2);
        m_strTime += ' ';
    }
    m_row = "T  ";
    appendDegMin(m_row, lat, 'N', 'S');
    m_row += ' ';
    appendDegMin(m_row, lon, 'E', 'W');
    m_row += ' ';
    m_row += m_strTime;
    // The cast drops the fraction: 431.9 is written as 431.
    appendInt(m_row, static_cast<int64_t>(alt));
    m_row += "\r\n";
    m_file.put(m_row);
}

bool hxlPcx5Writer_C::save()
{
    return m_file.commit();
}
