#include "LogDumpParser.h"

#include "MtkSectorWalk.h"
#include "Platform/mfc/File.h"

namespace
{
// Decodes records into points and adds the kept ones to the list.
class PointHandler
{
public:
    explicit PointHandler(CLogPointList& list) : m_list(list), m_nStartCount(list.getCount()) {}

    int decode(const uint8_t* rec, int avail, uint32_t mask)
    {
        m_point.clear();
        return mtkflash::forEachField(rec, avail, mask, [this](int bit, const uint8_t* p, int) {
            switch (bit)
            {
            case LOG_BIT_UTC:
                m_point.time = mtkflash::le32(p);
                break;
            case LOG_BIT_VALID: {
                const uint16_t valid = mtkflash::le16(p);
                m_point.valid = (valid & 1u) ? 0 : valid;
                break;
            }
            case LOG_BIT_LAT:
                m_point.lat = mtkflash::leDouble(p);
                break;
            case LOG_BIT_LON:
                m_point.lon = mtkflash::leDouble(p);
                break;
            case LOG_BIT_HEIGHT:
                m_point.height = mtkflash::leFloat(p);
                break;
            case LOG_BIT_SPEED:
                m_point.speed = mtkflash::leFloat(p);
                break;
            case LOG_BIT_HEADING:
                m_point.heading = mtkflash::leFloat(p);
                break;
            case LOG_BIT_RCR: {
                const uint16_t rcr = mtkflash::le16(p);
                m_point.rcr = rcr;
                if (rcr & 0x8u)
                    m_point.type = LogPoint_S::TYPE_MARKED;
                break;
            }
            case LOG_BIT_MS:
                m_point.ms = static_cast<int16_t>(mtkflash::le16(p));
                break;
            default:
                break; // differential data, dilutions, satellites and distance are not kept
            }
        });
    }

    void keep() { m_list.addFiltered(m_point); }
    bool gainedInSector() const { return m_list.getCount() > m_nStartCount; }

    void accel(int gx, int gy, int gz)
    {
        LogPoint_S& last = m_list.at(m_list.getCount() - 1);
        last.gx = static_cast<int16_t>(gx);
        last.gy = static_cast<int16_t>(gy);
        last.gz = static_cast<int16_t>(gz);
    }

private:
    CLogPointList& m_list;
    int m_nStartCount;
    LogPoint_S m_point;
};

// Decodes records with every field and appends the kept ones to the record list.
class RecordHandler
{
public:
    explicit RecordHandler(CMtkLogRecordList& list) : m_list(list), m_nStartCount(list.getCount()) {}

    int decode(const uint8_t* rec, int avail, uint32_t mask)
    {
        using namespace mtkflash;
        std::vector<MtkSatellite_S> sats;
        sats.swap(m_record.satellites); // keeps its room across records
        sats.clear();
        m_record = MtkLogRecord_S();
        m_record.satellites.swap(sats);
        return forEachField(rec, avail, mask, [this](int bit, const uint8_t* p, int sat) {
            MtkLogRecord_S& r = m_record;
            switch (bit)
            {
            case LOG_BIT_UTC:
                r.utc = le32(p);
                break;
            case LOG_BIT_VALID:
                r.valid = le16(p);
                break;
            case LOG_BIT_LAT:
                r.lat = leDouble(p);
                break;
            case LOG_BIT_LON:
                r.lon = leDouble(p);
                break;
            case LOG_BIT_HEIGHT:
                r.height = leFloat(p);
                break;
            case LOG_BIT_SPEED:
                r.speed = leFloat(p);
                break;
            case LOG_BIT_HEADING:
                r.heading = leFloat(p);
                break;
            case LOG_BIT_DSTA:
                r.dsta = le16(p);
                break;
            case LOG_BIT_DAGE:
                r.dage = leFloat(p);
                break;
            case LOG_BIT_PDOP:
                r.pdop = le16(p);
                break;
            case LOG_BIT_HDOP:
                r.hdop = le16(p);
                break;
            case LOG_BIT_VDOP:
                r.vdop = le16(p);
                break;
            case LOG_BIT_NSAT:
                r.satsUsed = p[0];
                r.satsInView = p[1];
                break;
            case LOG_BIT_SID:
                r.addSatellite(p[0], p[1] != 0, 0, 0, 0);
                break;
            case LOG_BIT_ELE:
                r.satellites[sat].ele = static_cast<int16_t>(le16(p));
                break;
            case LOG_BIT_AZI:
                r.satellites[sat].azi = le16(p);
                break;
            case LOG_BIT_SNR:
                r.satellites[sat].snr = le16(p);
                break;
            case LOG_BIT_RCR:
                r.rcr = le16(p);
                break;
            case LOG_BIT_MS:
                r.ms = le16(p);
                break;
            case LOG_BIT_DIST:
                r.dist = leDouble(p);
                break;
            default:
                break;
            }
        });
    }

    void keep() { m_list.add(m_record); }
    bool gainedInSector() const { return m_list.getCount() > m_nStartCount; }

    void accel(int gx, int gy, int gz)
    {
        MtkLogRecord_S& last = m_list.at(m_list.getCount() - 1);
        last.gx = static_cast<int16_t>(gx);
        last.gy = static_cast<int16_t>(gy);
        last.gz = static_cast<int16_t>(gz);
    }

private:
    CMtkLogRecordList& m_list;
    int m_nStartCount;
    MtkLogRecord_S m_record;
};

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
    : m_pFile(file), m_nTag(tag), m_pSector(new uint8_t[mtkflash::kSectorSize])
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
    return mtkflash::walkSector(m_pSector.get(), handler);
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
    return mtkflash::walkSector(m_pSector.get(), handler);
}
