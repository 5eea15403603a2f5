#include "hxlNmeaWriter.h"

#include "NmeaWriter.h"
#include "ProjText.h"

#include "Platform/mfc/CString.h"

namespace
{
// "hhmmss.ss": seconds with two decimals in a field of five.
void appendClock(std::string& out, const ProjTime_S& t)
{
    appendInt(out, t.hour, 2);
    appendInt(out, t.minute, 2);
    std::string seconds;
    appendFixed(seconds, t.second + t.ms / 1000.0, 2);
    if (seconds.size() < 5)
        out.append(5 - seconds.size(), '0');
    out += seconds;
}
} // namespace

bool hxlNmeaWriter_C::open(const wchar_t* path)
{
    return path && m_file.create(CString(path));
}

void hxlNmeaWriter_C::sentence(const std::string& body)
{
    m_sentence.clear();
    m_sentence += '$';
    m_sentence += body;
    m_sentence += '*';
    m_sum.clear();
    nmeaChecksum(body, m_sum);
    m_sentence += m_sum;
    m_sentence += "\r\n";
    m_file.put(m_sentence);
}

void hxlNmeaWriter_C::writePoint(double lat, double lon, double alt, double speed, double heading, uint32_t timeHigh,
                                 uint32_t timeLow, const char* extraBody)
{
    writePointWithSatellites(lat, lon, alt, speed, heading, timeHigh, timeLow, 0, extraBody);
}

void hxlNmeaWriter_C::writePointWithSatellites(double lat, double lon, double alt, double speed, double heading,
                                               uint32_t timeHigh, uint32_t timeLow, int satellites,
                                               const char* extraBody)
{
    ProjTime_S t;
    projTimeParts(timeHigh, timeLow, 0, t);
    // Each sentence repeats the clock and the position: built once per point.
    m_clock.clear();
    appendClock(m_clock, t);
    m_position = formatNmeaLatitude(lat);
    m_position += ',';
    m_position += formatNmeaLongitude(lon);

    m_body = "GPRMC,";
    m_body += m_clock;
    m_body += ",A,";
    m_body += m_position;
    m_body += ',';
    appendF6(m_body, speed / 1.852);
    m_body += ',';
    appendF6(m_body, heading);
    m_body += ',';
    appendInt(m_body, t.day, 2);
    appendInt(m_body, t.month, 2);
    appendInt(m_body, t.year - 2000, 2);
    m_body += ",,";
    sentence(m_body);

    m_body = "GPGGA,";
    m_body += m_clock;
    m_body += ',';
    m_body += m_position;
    m_body += ",1,";
    appendInt(m_body, satellites, 2);
    m_body += ",0.0,";
    appendF6(m_body, alt);
    m_body += ",M,0.0,M,,";
    sentence(m_body);

    m_body = "GPGLL,";
    m_body += m_position;
    m_body += ',';
    m_body += m_clock;
    m_body += ",A,";
    sentence(m_body);

    if (extraBody && *extraBody)
        sentence(extraBody);
    else
        m_file.put(kGsaLine);
}

bool hxlNmeaWriter_C::save()
{
    return m_file.commit();
}
