#pragma once
// Turns a MediaTek logger's flash dump (64 KiB sectors of log records, settings-change entries
// and firmware markers) into points of a CLogPointList, or full records of a CMtkLogRecordList,
// sector by sector from the file's start.

#include "LogPointList.h"
#include "MtkLogRecordList.h"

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
    // Reads and parses the next sector; false on a short read or a wrong separator (logged).
    bool parseSector(CLogPointList& list);

    // The same walk into full records (differential data, dilutions, satellite lists, distance).
    int parseDump(CMtkLogRecordList& list);
    bool parseSector(CMtkLogRecordList& list);

    int getTag() const { return m_nTag; }

private:
    // Sectors in the file, with the file at its start; 0 when it cannot be had.
    uint64_t rewind();
    // The next whole sector into the buffer; false on a short or failed read.
    bool readSector();

    CFile* m_pFile;
    int m_nTag;
    std::unique_ptr<uint8_t[]> m_pSector;
    uint64_t m_nSectorNumber = 0; // of the sector in the buffer, counted from the file's start
};
