/*
 * Walks a flash dump sector by sector in small chunks and hands each record found to a sink, which
 * decodes it into a point list or a record list. A sector's header sets the field mask, and
 * settings entries inside the sector can replace it for what follows. Bytes that cannot be decided
 * yet wait in m_pending until the next chunk arrives. The mask state and the pending bytes
 * therefore carry over between process() calls, and chunks must be fed in file order.
 */
#include "MtkChunkParser.h"

#include "MtkRecordDecode.h"
#include "MtkSectorWalk.h"
#include "Platform/mfc/File.h"

#include <algorithm>

using namespace mtkflash;

namespace
{
// Decodes into one reused point and lets the list's filter decide whether it is kept.
class PointListSink : public MtkChunkSink_V
{
public:
    explicit PointListSink(CLogPointList& list) : m_list(list) {}

    void beginSector() override { m_nSectorStart = m_list.getCount(); }

    bool addRecord(const uint8_t* rec, int len, uint32_t mask) override
    {
        // The layout is rebuilt only when the mask changes, since long runs of records share one.
        if (mask != m_layout.mask)
            m_layout.set(mask);
        if (decodeMtkPoint(rec, len, m_layout, SatCount::Word32, m_point) < 0)
            return false;
        // add() returns nothing and may drop the point, so growth of the list is what tells
        // whether it counts.
        const int before = m_list.getCount();
        // Bit 0x8 of the record reason marks the point: a reason of 9 gives TYPE_MARKED, a reason
        // of 1 does not.
        m_list.add(m_point, (static_cast<int>(m_point.rcr) & 0x8) != 0, false, false);
        return m_list.getCount() > before;
    }

    void accel(int gx, int gy, int gz) override
    {
        // Without a point from this sector the marker would change one from an earlier sector, or
        // the list's fallback element when the list is empty.
        if (m_list.getCount() <= m_nSectorStart)
            return;
        setMarkerAccel(m_list.at(m_list.getCount() - 1), gx, gy, gz);
    }

private:
    CLogPointList& m_list;
    int m_nSectorStart = 0;
    MtkLayout m_layout;
    LogPoint_S m_point;
};

// The full-record counterpart: every record that decodes is added and counted, with no test of the
// list's size.
class RecordListSink : public MtkChunkSink_V
{
public:
    explicit RecordListSink(CMtkLogRecordList& list) : m_list(list) {}

    void beginSector() override { m_nSectorStart = m_list.getCount(); }

    bool addRecord(const uint8_t* rec, int len, uint32_t mask) override
    {
        if (decodeMtkRecord(rec, len, mask, SatCount::Word32, m_record) < 0)
            return false;
        m_list.add(m_record);
        return true;
    }

    void accel(int gx, int gy, int gz) override
    {
        if (m_list.getCount() <= m_nSectorStart)
            return;
        setMarkerAccel(m_list.at(m_list.getCount() - 1), gx, gy, gz);
    }

private:
    CMtkLogRecordList& m_list;
    int m_nSectorStart = 0;
    MtkLogRecord_S m_record;
};

bool isErased(const uint8_t* p)
{
    return std::all_of(p, p + kEntrySize, [](uint8_t b) { return b == 0xFF; });
}
} // namespace

// unionMask and sawHighBit accumulate over the whole dump; the other values are replaced to
// describe the new mask only.
void CMtkChunkParser::MaskState::set(uint32_t newMask)
{
    mask = newMask;
    unionMask |= newMask;
    sawHighBit = sawHighBit || (newMask & 0x80000000u) != 0;
    fixedLength = mtkRecordSize(static_cast<int>(newMask), false);
    sidOffset = -1;
    satBlockLength = 0;
    if (newMask & (1u << LOG_BIT_SID))
    {
        // SID follows the selected fields with lower bits: with UTC, VALID, LAT and LON it starts
        // at 4+2+8+8 = 22.
        sidOffset = 0;
        for (int bit = 0; bit < LOG_BIT_SID; ++bit)
            sidOffset += (newMask & (1u << bit)) ? g_mtkFieldSize[bit] : 0;
        satBlockLength = g_mtkFieldSize[LOG_BIT_SID];
        for (int bit : {LOG_BIT_ELE, LOG_BIT_AZI, LOG_BIT_SNR})
            satBlockLength += (newMask & (1u << bit)) ? g_mtkFieldSize[bit] : 0;
    }
    // An upper bound, since fixedLength already holds one SID field. process() uses it to decide
    // how many bytes it must have in hand.
    maxLength = fixedLength + kMaxSatellites * satBlockLength;
}

CMtkChunkParser::CMtkChunkParser(CFile* file) : m_pFile(file)
{
    m_pending.reserve(kChunkSize * 2);
}

int CMtkChunkParser::parseDump(CLogPointList& list)
{
    PointListSink sink(list);
    return parseDump(sink);
}

int CMtkChunkParser::parseDump(CMtkLogRecordList& list)
{
    RecordListSink sink(list);
    return parseDump(sink);
}

int CMtkChunkParser::parseDump(MtkChunkSink_V& sink)
{
    m_nAdded = 0;
    // Starts afresh so that a second parse does not inherit the masks of the first.
    m_mask = MaskState();
    if (!m_pFile || !m_pFile->isOpen())
        return 0;
    try
    {
        m_pFile->SeekToBegin();
        const uint64_t length = m_pFile->GetLength();
        uint64_t offset = 0;
        uint8_t chunk[kChunkSize];
        while (offset < length)
        {
            const uint64_t inSector = offset % kSectorSize;
            if (inSector == 0)
            {
                // The mask is taken from the header's third byte on. Only the start of the header
                // is read, so the Seek below moves on to the first record.
                if (m_pFile->Read(chunk, kHeaderRead) < static_cast<UINT>(kHeaderRead))
                    break;
                m_mask.set(le32(chunk + 2));
                sink.beginSector();
                m_pending.clear();
                m_bSkipRest = false;
                offset += kHeaderSize;
                m_pFile->Seek(static_cast<LONGLONG>(offset), CFile::begin);
                continue;
            }
            // A chunk stops at the sector end, so the next pass starts exactly on the following
            // header.
            const uint64_t want = std::min<uint64_t>({kChunkSize, kSectorSize - inSector, length - offset});
            const UINT got = m_pFile->Read(chunk, static_cast<UINT>(want));
            m_pending.insert(m_pending.end(), chunk, chunk + got);
            offset += got;
            // A short read or the end of the file counts as a sector end too, because no later
            // bytes will complete the tail.
            const bool sectorEnd = got < want || offset % kSectorSize == 0 || offset == length;
            process(sink, sectorEnd);
            if (got < want)
                break;
        }
    }
    catch (const CFileException&)
    {
        // What was parsed before the file failed stays parsed.
    }
    return m_nAdded;
}

// Consumes items from the front of m_pending, testing for settings entries, markers and erased
// flash before trying a record, and keeps an undecided tail for the next call.
void CMtkChunkParser::process(MtkChunkSink_V& sink, bool sectorEnd)
{
    const uint8_t* data = m_pending.data();
    const int size = static_cast<int>(m_pending.size());
    int pos = 0;
    while (pos < size && !m_bSkipRest)
    {
        const int avail = size - pos;
        // Decide an item only with its longest form in hand, unless the sector has no more.
        if (!sectorEnd && avail < std::max(kOtherMarkerSize, m_mask.maxLength + 2))
            break;
        const uint8_t* p = data + pos;
        if (avail >= kEntrySize && isSettingsEntry(p))
        {
            // Only a log mask entry changes how later records are read; other settings entries are
            // just stepped over.
            if (p[7] == kKindLogMask)
                m_mask.set(le32(p + 8));
            pos += kEntrySize;
            continue;
        }
        if (avail >= kEntrySize && p[0] == 'N' && p[1] == 'K' && p[2] == 'V')
        {
            if (p[3] == 'G')
                sink.accel(markerNumber(p + 4), markerNumber(p + 8), markerNumber(p + 12));
            pos += (p[3] == 'G' || p[3] == 'P' || p[3] == 'U') ? kEntrySize : kOtherMarkerSize;
            continue;
        }
        if (avail >= kEntrySize && isErased(p))
        {
            m_bSkipRest = true; // erased flash: nothing more in this sector
            break;
        }

        int satellites = 0;
        if (m_mask.sidOffset >= 0)
        {
            if (m_mask.sidOffset + g_mtkFieldSize[LOG_BIT_SID] > avail)
            {
                m_bSkipRest = true; // a record cut by the sector end
                break;
            }
            satellites = satelliteCount(p + m_mask.sidOffset, SatCount::Word32);
        }
        // The farthest offset at which the search below accepts a '*'.
        const int limit = m_mask.fixedLength + satellites * m_mask.satBlockLength;
        int star = -1;
        // An intact record ends right after its fields. Its data may itself hold a '*' followed
        // by the running checksum, so that place is tried before any search from its start.
        const int fieldsEnd =
            m_mask.fixedLength +
            (satellites > 0 ? satellites * m_mask.satBlockLength - g_mtkFieldSize[LOG_BIT_SID] : 0);
        // fixedLength already counts one SID field, so it is taken off once: 26 fixed bytes and 3
        // satellites of 10 bytes put the '*' at 26 + 30 - 4 = 52.
        if (fieldsEnd + 1 < avail && p[fieldsEnd] == '*')
        {
            uint8_t sum = 0;
            for (int k = 0; k < fieldsEnd; ++k)
                sum ^= p[k];
            if (p[fieldsEnd + 1] == sum)
                star = fieldsEnd;
        }
        uint8_t sum = 0;
        // At each k, sum is the XOR of the bytes before k, so a '*' counts only when the next byte
        // equals it. The k + 1 test keeps that byte inside the data.
        for (int k = 0; star < 0 && k <= limit && k + 1 < avail; ++k)
        {
            if (p[k] == '*' && p[k + 1] == sum)
            {
                star = k;
                break;
            }
            sum ^= p[k];
        }
        if (star < 0)
        {
            ++pos; // no record here: look from the next byte
            continue;
        }
        if (sink.addRecord(p, star, m_mask.mask))
            ++m_nAdded;
        // Steps over the fields, the '*' and the checksum, even when the sink refused the record.
        pos += star + 2;
    }
    if (m_bSkipRest)
        pos = size;
    // Capped at size because a marker's step may reach past the bytes in hand.
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::min(pos, size));
}
