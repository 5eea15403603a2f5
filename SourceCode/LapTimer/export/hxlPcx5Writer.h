#pragma once
// A PCX5 2.09 track file: the header, a track header per line and a "T" row per point (degrees
// and minutes, UTC date and time, height in metres). UTF-8 with byte-order mark, streamed to a
// temporary file that replaces the target only when all of it was written.

#include "ExportTextFile.h"
#include "ProjText.h"

#include <cstdint>
#include <string>

class hxlPcx5Writer_C
{
public:
    // Makes the temporary file and writes the file header.
    bool open(const wchar_t* path);
    void writeTrackHeader(const wchar_t* name);
    void writePoint(double lat, double lon, double alt, uint32_t timeHigh, uint32_t timeLow);
    bool save();
    // The errno of a failed open or save; 0 while nothing failed.
    int errorNumber() const { return m_file.errorNumber(); }

private:
    CExportTextFile m_file;
    std::string m_row;
    // The date and time columns of m_second.
    std::string m_strTime;
    CProjSecond m_second;
};
