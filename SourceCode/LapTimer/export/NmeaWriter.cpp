/*
 * Formats way points as NMEA 0183 sentences and writes them to a text file. The session export
 * gathers the points of all sessions into one vector, hands it to the writer, and the writer
 * formats and stores one point at a time. The sentence builders append to a shared string: each
 * notes where its sentence starts, adds the fields, and lets frame() close it with a checksum over
 * what was added since. They hold no state, so the static functions also work without a writer
 * object.
 */
#include "NmeaWriter.h"

#include "ExportTextFile.h"
#include "ExportTime.h"
#include "SessionPoints.h"

#include <cmath>

// The checksum is part of the literal and frame() is not run on it, so a change to the fields
// needs new hex digits too.
const char* const kNmeaGsaLine = "$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32\n";

namespace
{
void appendCoordinate(std::string& out, double degrees, int degreeDigits, char positive, char negative)
{
    const double a = std::fabs(degrees);
    int64_t whole = static_cast<int64_t>(a);
    std::string minutes;
    // Rounding can lift the minutes to a full 60: 47.9999995 degrees leaves 59.99997 minutes,
    // which prints as 60.0000. Testing the rounded text catches this, and the result becomes
    // 4800.0000 instead of 4760.0000.
    appendFixed(minutes, (a - static_cast<double>(whole)) * 60, 4);
    if (minutes == "60.0000")
    {
        ++whole;
        minutes = "0.0000";
    }
    appendInt(out, whole, degreeDigits);
    // Minutes below ten print as six characters, such as 5.2500, and need a leading zero to keep
    // the two-digit field.
    if (minutes.size() < 7)
        out += '0';
    out += minutes;
    out += ',';
    out += degrees >= 0 ? positive : negative;
}

void appendClock(std::string& out, const WayPoint_S& p, const ExportTimeParts_S& t)
{
    appendTwo(out, t.hour);
    appendTwo(out, t.minute);
    appendTwo(out, t.second);
    out += '.';
    appendInt(out, p.ms, 3);
}

// "$" body "*" checksum "\n", the body being what `out` gained since `start`.
void frame(std::string& out, size_t start)
{
    unsigned sum = 0;
    // Starts one past `start` to leave out the "$"; the "*" is added only after the sum, as the
    // checksum covers neither.
    for (size_t i = start + 1; i < out.size(); ++i)
        sum ^= static_cast<unsigned char>(out[i]);
    static const char hex[] = "0123456789ABCDEF";
    out += '*';
    out += hex[(sum >> 4) & 0xF];
    out += hex[sum & 0xF];
    out += '\n';
}
} // namespace

std::string formatNmeaLatitude(double degrees)
{
    std::string s;
    appendCoordinate(s, degrees, 2, 'N', 'S');
    return s;
}

std::string formatNmeaLongitude(double degrees)
{
    std::string s;
    appendCoordinate(s, degrees, 3, 'E', 'W');
    return s;
}

void nmeaChecksum(std::string_view body, std::string& out)
{
    if (body.empty())
        return;
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    static const char hex[] = "0123456789ABCDEF";
    // Replaces what out held, unlike the builders, which append. For the body "AB", 0x41 ^ 0x42
    // gives "03".
    out.assign({hex[(sum >> 4) & 0xF], hex[sum & 0xF]});
}

void CNmeaWriter::buildGprmc(std::string& out, const WayPoint_S& p)
{
    const ExportTimeParts_S t = exportUtcParts(p.time);
    const size_t start = out.size();
    out += "$GPRMC,";
    appendClock(out, p, t);
    out += ",A,";
    appendCoordinate(out, p.lat, 2, 'N', 'S');
    out += ',';
    appendCoordinate(out, p.lon, 3, 'E', 'W');
    out += ',';
    // RMC carries knots, so km/h are divided by 1.852: 185.2 becomes 100.000000. Negative and NaN
    // speeds fail the comparison and go out as 0.
    appendFixed(out, p.speed > 0 ? p.speed / 1.852 : 0.0, 6);
    out += ',';
    appendFixed(out, p.heading, 6);
    out += ',';
    appendTwo(out, t.day);
    appendTwo(out, t.month);
    appendTwo(out, ((t.year % 100) + 100) % 100);
    out += ",,";
    frame(out, start);
}

void CNmeaWriter::buildGpgga(std::string& out, const WayPoint_S& p)
{
    const ExportTimeParts_S t = exportUtcParts(p.time);
    const size_t start = out.size();
    out += "$GPGGA,";
    appendClock(out, p, t);
    out += ',';
    appendCoordinate(out, p.lat, 2, 'N', 'S');
    out += ',';
    appendCoordinate(out, p.lon, 3, 'E', 'W');
    // Fix quality, satellite count and dilution are constants here, not values taken from the way
    // point.
    out += ",1,00,0.0,";
    appendFixed(out, p.altitude, 6);
    out += ",M,0.0,M,,";
    frame(out, start);
}

void CNmeaWriter::buildGpgll(std::string& out, const WayPoint_S& p)
{
    const ExportTimeParts_S t = exportUtcParts(p.time);
    const size_t start = out.size();
    out += "$GPGLL,";
    appendCoordinate(out, p.lat, 2, 'N', 'S');
    out += ',';
    appendCoordinate(out, p.lon, 3, 'E', 'W');
    out += ',';
    appendClock(out, p, t);
    out += ",A,";
    frame(out, start);
}

void CNmeaWriter::appendPoints(std::string& out, const WayPoint_S* points, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The fix sentence leads each point's group: readers that pair a point's sentences by
        // their order (gpsbabel among them) otherwise give a point the next point's position.
        buildGpgga(out, points[i]);
        buildGprmc(out, points[i]);
        buildGpgll(out, points[i]);
        out += kNmeaGsaLine;
    }
}

ExportResult_S CNmeaWriter::writeNmeaFile(const CString& path)
{
    CExportTextFile file;
    if (!file.create(path))
        return ExportResult_S::failed(file.error());
    std::string text;
    for (int i = 0; i < m_nPoints; ++i)
    {
        // Clearing keeps the string's capacity, so memory use stays at about one point's text
        // however long the log is.
        text.clear();
        appendPoints(text, m_pPoints + i, 1);
        file.put(text);
    }
    if (!file.commit())
        return ExportResult_S::failed(file.error());
    return ExportResult_S::ok();
}

ExportResult_S exportSessionNmea(const CString& path, const std::vector<CString>* sessionIds)
{
    if (!sessionIds || sessionIds->empty())
        return ExportResult_S::nothing(L"no session");
    ExportResult_S refused;
    // All sessions are checked before the first is loaded, so one refused session stops the whole
    // export.
    if (exportRefusesDamaged(*sessionIds, false, &refused))
        return refused;
    std::vector<WayPoint_S> all;
    for (const CString& text : *sessionIds)
    {
        const std::vector<WayPoint_S> points = loadSessionPoints(exportSessionIdOf(text));
        all.insert(all.end(), points.begin(), points.end());
    }
    if (all.empty())
        return ExportResult_S::nothing(L"the sessions have no points");
    CNmeaWriter writer;
    // The writer keeps only the pointer, so this must follow the last insert, which could move the
    // storage, and `all` must outlive the write.
    writer.setPoints(all.data(), static_cast<int>(all.size()));
    return writer.writeNmeaFile(path);
}
