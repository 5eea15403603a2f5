#pragma once
// Turns a MediaTek logger's flash dump (64 KiB sectors of log records, settings-change entries
// and firmware markers) into points of a CLogPointList, sector by sector from the file's start.

#include "LogPointList.h"

#include <cstdint>
#include <memory>

class CFile;

class CLogDumpParser
{
public:
    // `file` stays owned by the caller and open while the parser is used; `tag` is the
    // creator's own value, kept for it.
    CLogDumpParser(CFile* file, int tag);
    ~CLogDumpParser();
    CLogDumpParser(const CLogDumpParser&) = delete;
    CLogDumpParser& operator=(const CLogDumpParser&) = delete;

    // Parses every whole sector from the start until one is rejected; the points the list gained.
    int parseDump(CLogPointList& list);
    // Reads and parses the next sector; false on a short read or a wrong separator.
    bool parseSector(CLogPointList& list);

    int getTag() const { return m_nTag; }

private:
    CFile* m_pFile;
    int m_nTag;
    std::unique_ptr<uint8_t[]> m_pSector;
};
