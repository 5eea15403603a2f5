#pragma once
// The track point file: a fixed header, a count line and one row per point (position, height in
// feet, the time as days since 1899-12-30 and as UTC date and time). UTF-8 without byte-order
// mark, streamed to a temporary file that replaces the target only when all of it was written.

#include "ExportTextFile.h"

#include <cstdint>
#include <string>

class hxlTrackPointWriter_C
{
public:
    bool open(const wchar_t* path);
    void writeHeader(int count);
    void writePoint(double lat, double lon, double alt, uint32_t timeHigh, uint32_t timeLow);
    bool save();
    // The errno of a failed open or save; 0 while nothing failed.
    int errorNumber() const { return m_file.errorNumber(); }

private:
    CExportTextFile m_file;
    std::string m_row;
};
