#pragma once
// NMEA 0183 sentences of project track points: per point GPRMC, GPGGA, GPGLL and either an extra
// sentence or the fixed GPGSA line, each ended by CR LF. UTF-8 (plain ASCII), no byte-order mark,
// streamed to a temporary file that replaces the target only when all of it was written.

#include "ExportTextFile.h"

#include <cstdint>
#include <string>
#include <string_view>

class hxlNmeaWriter_C
{
public:
    static constexpr const char* kGsaLine = "$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32\r\n";

    bool open(const wchar_t* path);
    // speed in km/h (written in knots), heading in degrees; extraBody: a sentence body written
    // in place of the GPGSA line, or null.
    void writePoint(double lat, double lon, double alt, double speed, double heading, uint32_t timeHigh,
                    uint32_t timeLow, const char* extraBody);
    void writePointWithSatellites(double lat, double lon, double alt, double speed, double heading,
                                  uint32_t timeHigh, uint32_t timeLow, int satellites, const char* extraBody);
    bool save();
    // The errno of a failed open or save; 0 while nothing failed.
    int errorNumber() const { return m_file.errorNumber(); }

private:
    // "$", the body, "*", the checksum and CR LF.
    void sentence(std::string_view body);
    // The same for a sentence built in m_sentence after its "$".
    void endSentence();

    CExportTextFile m_file;
    std::string m_sentence;
    std::string m_sum;
    std::string m_clock;
    std::string m_position;
};
