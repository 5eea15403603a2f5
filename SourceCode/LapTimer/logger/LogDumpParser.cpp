#include "LogDumpParser.h"

#include "DebugLog.h"
#include "MtkRecordDecode.h"
#include "MtkSectorWalk.h"
#include "Platform/mfc/File.h"

#include <string>

namespace
{
// Decodes records into points and adds the kept ones to the list.
class PointHandler
{
public:
    explicit PointHandler(CLogPointList& list) : m_list(list), m_nStartCount(list.getCount()) {}

    int decode(const uint8_t* rec, int avail, uint32_t mask)
    {
        if (mask != m_layout.mask)
            m_layout.set(mask);
        return decodeMtkPoint(rec, avail, m_layout, mtkflash::SatCount::Byte, m_point);
    }

    void keep() { m_list.addFiltered(m_point); }
    bool gainedInSector() const { return m_list.getCount() > m_nStartCount; }

    void accel(int gx, int gy, int gz)
    {
        setMarkerAccel(m_list.at(m_list.getCount() - 1), gx, gy, gz);
    }

private:
    CLogPointList& m_list;
    int m_nStartCount;
    MtkLayout m_layout;
    LogPoint_S m_point;
};

// Decodes records with every field and appends the kept ones to the record list.
class RecordHandler
{
public:
    explicit RecordHandler(CMtkLogRecordList& list) : m_list(list), m_nStartCount(list.getCount()) {}

    int decode(const uint8_t* rec, int avail, uint32_t mask)
    {
        return decodeMtkRecord(rec, avail, mask, mtkflash::SatCount::Byte, m_record);
    }

    void keep() { m_list.add(m_record); }
    bool gainedInSector() const { return m_list.getCount() > m_nStartCount; }

    void accel(int gx, int gy, int gz)
    {
        setMarkerAccel(m_list.at(m_list.getCount() - 1), gx, gy, gz);
    }

private:
    CMtkLogRecordList& m_list;
    int m_nStartCount;
    MtkLogRecord_S m_record;
};

// A refused sector ends the dump, so a real dump that trips the rule must be traceable.
template <typename Handler> bool walkOrLog(const uint8_t* sector, Handler& handler, uint64_t number)
{
    if (mtkflash::walkSector(sector, handler))
        return true;
    writeDebugLog((L"[CLogDumpParser::parseSector] sector " + std::to_wstring(number) +
                   L" refused: its header does not end with BB BB BB BB\n")
                      .c_str());
    return false;
}

// Sectors one after another until all are done or one is rejected.
template <typename List> int parseAll(CLogDumpParser& parser, List& list, uint64_t sectors)
{
    const int before = list.getCount();
    for (uint64_t i = 0; i < sectors; ++i)
    {
        if (!parser.parseSector(list))
            break;
    }
    return list.getCount() - before;
}
} // namespace

CLogDumpParser::CLogDumpParser(CFile* file, int tag)
    : m_pFile(file), m_nTag(tag), m_pSector(std::make_unique<uint8_t[]>(mtkflash::kSectorSize))
{}

CLogDumpParser::~CLogDumpParser() = default;

uint64_t CLogDumpParser::rewind()
{
    if (!m_pFile || !m_pFile->isOpen())
        return 0;
    try
    {
        m_pFile->SeekToBegin();
        return m_pFile->GetLength() / mtkflash::kSectorSize;
    }
    catch (const CFileException&)
    {
        return 0; // a file that cannot be positioned or measured adds nothing
    }
}

bool CLogDumpParser::readSector()
{
    if (!m_pFile || !m_pFile->isOpen())
        return false;
    try
    {
        m_nSectorNumber = m_pFile->GetPosition() / mtkflash::kSectorSize;
        return m_pFile->Read(m_pSector.get(), mtkflash::kSectorSize) ==
               static_cast<UINT>(mtkflash::kSectorSize);
    }
    catch (const CFileException&)
    {
        return false; // a failed read counts as a short one
    }
}

int CLogDumpParser::parseDump(CLogPointList& list)
{
    return parseAll(*this, list, rewind());
}

bool CLogDumpParser::parseSector(CLogPointList& list)
{
    if (!readSector())
        return false;
    PointHandler handler(list);
    return walkOrLog(m_pSector.get(), handler, m_nSectorNumber);
}

int CLogDumpParser::parseDump(CMtkLogRecordList& list)
{
    return parseAll(*this, list, rewind());
}

bool CLogDumpParser::parseSector(CMtkLogRecordList& list)
{
    if (!readSector())
        return false;
    RecordHandler handler(list);
    return walkOrLog(m_pSector.get(), handler, m_nSectorNumber);
}
