/*
 * Formats each track point as a group of NMEA sentences: GGA, RMC, GLL, then an extra sentence or
 * the fixed GSA line. The clock and position texts are built once per point and shared by the
 * first three, while m_sentence is rebuilt for each one and closed by endSentence(). open() must
 * succeed before points are written, and save() ends the work by committing the file.
 */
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
    // 5 s and 70 ms give "5.07", four characters, so one zero is put in front: "05.07".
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

void hxlNmeaWriter_C::sentence(std::string_view body)
{
    m_sentence = '$';
    m_sentence += body;
    endSentence();
}

void hxlNmeaWriter_C::endSentence()
{
    // The checksum covers the text between "$" and "*", so it has to be computed before the star
    // is appended. m_sentence must start with "$", as the first character is skipped unseen.
    m_sum.clear();
    nmeaChecksum(std::string_view(m_sentence).substr(1), m_sum);
    m_sentence += '*';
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

    // The fix sentence leads each point's group: readers that pair a point's sentences by their
    // order (gpsbabel among them) otherwise give a point the next point's position.
    m_sentence = "$GPGGA,";
    m_sentence += m_clock;
    m_sentence += ',';
    m_sentence += m_position;
    m_sentence += ",1,";
    appendInt(m_sentence, satellites, 2);
    m_sentence += ",0.0,";
    appendF6(m_sentence, alt);
    m_sentence += ",M,0.0,M,,";
    endSentence();

    m_sentence = "$GPRMC,";
    m_sentence += m_clock;
    m_sentence += ",A,";
    m_sentence += m_position;
    m_sentence += ',';
    // One knot is 1.852 km/h, so 185.2 km/h is written as 100.
    appendF6(m_sentence, speed / 1.852);
    m_sentence += ',';
    appendF6(m_sentence, heading);
    m_sentence += ',';
    appendInt(m_sentence, t.day, 2);
    appendInt(m_sentence, t.month, 2);
    // The date field holds a two-digit year: 2024 becomes 24.
    appendInt(m_sentence, t.year - 2000, 2);
    m_sentence += ",,";
    endSentence();

    m_sentence = "$GPGLL,";
    m_sentence += m_position;
    m_sentence += ',';
    m_sentence += m_clock;
    m_sentence += ",A,";
    endSentence();

    // An extra body comes bare and gets its "$" and checksum in sentence(). The fixed line already
    // carries both and its line end, so it goes straight to the file.
    if (extraBody && *extraBody)
        sentence(extraBody);
    else
        m_file.put(kGsaLine);
}

bool hxlNmeaWriter_C::save()
{
    return m_file.commit();
}
