#pragma once
// The points of one or more sessions as an NMEA 0183 log: per point the sentences GGA, RMC, GLL
// and a fixed GSA line, each ended by a single line feed.

#include "ExportResult.h"
#include "WayPoint.h"

#include "Platform/mfc/CString.h"

#include <string>
#include <vector>

class CNmeaWriter
{
public:
    CNmeaWriter() = default;
    // Not owned.
    void setPoints(const WayPoint_S* points, int count)
    {
        m_pPoints = points;
        m_nPoints = count;
    }
    // Writes the sentences of every point to path (replaced only when all were written).
    ExportResult_S writeNmeaFile(const CString& path);

    // The four lines of each point, appended to out.
    static void appendPoints(std::string& out, const WayPoint_S* points, int count);
    static void buildGprmc(std::string& out, const WayPoint_S& p);
    static void buildGpgga(std::string& out, const WayPoint_S& p);
    static void buildGpgll(std::string& out, const WayPoint_S& p);

private:
    const WayPoint_S* m_pPoints = nullptr;
    int m_nPoints = 0;
};

extern const char* const kNmeaGsaLine;

// "ddmm.mmmm,N" and "dddmm.mmmm,E": minutes rounded to four decimals; minutes that round to 60
// carry into the degrees.
std::string formatNmeaLatitude(double degrees);
std::string formatNmeaLongitude(double degrees);
// Two upper-case hex digits of the XOR of the body's bytes; out unchanged for an empty body.
void nmeaChecksum(std::string_view body, std::string& out);

ExportResult_S exportSessionNmea(const CString& path, const std::vector<CString>* sessionIds);
