#pragma once
// CSV of project track points in layout 0 (points with G values) or 1 (record reasons T/B):
// dates and times unpadded, UTC and local (UTC plus the zone offset). UTF-8 without byte-order
// mark, streamed to a temporary file that replaces the target only when all of it was written.

#include "ExportTextFile.h"
#include "ProjText.h"

#include <cstdint>
#include <string>

class hxlCsvWriter_C
{
public:
    hxlCsvWriter_C(int zoneMinutes, int layout);
    bool open(const wchar_t* path);
    // The layout's header; the row counter starts again.
    void writeHeader();
    void writeRow(int track, int lap, double lat, double lon, double alt, uint32_t timeHigh, uint32_t timeLow,
                  double speed, double heading, int fix, double gx, double gy, double gz, bool viaPoint);
    bool save();
    // The errno of a failed open or save; 0 while nothing failed.
    int errorNumber() const { return m_file.errorNumber(); }

    // "FIXED" for 0 and above; for a negative value the first flag of its magnitude that is set.
    static const char* fixText(int fix);

private:
    int32_t m_nRow = 0;
    int32_t m_nZoneMinutes;
    CExportTextFile m_file;
    int32_t m_nLayout;
    std::string m_row;
    // The UTC and local date and time columns of m_second: the calendar and its text were the
    // dearest part of a row.
    std::string m_strDates;
    CProjSecond m_second;
};
