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
} // namespace

CLogDumpParser::CLogDumpParser(CFile* file, int tag)
    : m_pFile(file), m_nTag(tag), m_pSector(new uint8_t[mtkflash::kSectorSize])
{}

CLogDumpParser::~CLogDumpParser() = default;

int CLogDumpParser::parseDump(CLogPointList& list)
{
    const int before = list.getCount();
    if (!m_pFile || !m_pFile->isOpen())
        return 0;
    try
    {
        m_pFile->SeekToBegin();
        const ULONGLONG sectors = m_pFile->GetLength() / mtkflash::kSectorSize;
        for (ULONGLONG i = 0; i < sectors; ++i)
        {
            if (!parseSector(list))
                break;
        }
    }
    catch (const CFileException&)
    {
        // A file that cannot be positioned or measured adds nothing more.
    }
    return list.getCount() - before;
}

bool CLogDumpParser::parseSector(CLogPointList& list)
{
    if (!m_pFile || !m_pFile->isOpen())
        return false;
    UINT got = 0;
    try
    {
        got = m_pFile->Read(m_pSector.get(), mtkflash::kSectorSize);
    }
    catch (const CFileException&)
    {
        return false; // a failed read counts as a short one
    }
    if (got < static_cast<UINT>(mtkflash::kSectorSize))
        return false;
    PointHandler handler(list);
    return mtkflash::walkSector(m_pSector.get(), handler);
}
