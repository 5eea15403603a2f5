#pragma once
// The walk over one 64 KiB sector of a MediaTek logger's flash: header, settings-change entries,
// firmware markers and log records up to their '*' and checksum. What a record becomes is left
// to a handler, so the point list and the full record list share one walk.
//
// Handler:
//   int decode(const uint8_t* rec, int avail, uint32_t mask)  field bytes of the record at rec,
//                                                              or -1 when they pass avail
//   void keep()                                                add the record just decoded
//   bool gainedInSector() const                                a record was added in this sector
//   void accel(int gx, int gy, int gz)                         acceleration of the last record

#include "LogContent.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace mtkflash
{
constexpr int kSectorSize = 65536;
constexpr int kHeaderSize = 512;
constexpr int kSeparatorOffset = 508;
constexpr int kEntrySize = 16;
constexpr int kOtherMarkerSize = 46;
constexpr uint8_t kEntryLead = 0xAA;
constexpr uint8_t kEntryTail = 0xBB;
constexpr int kKindLogMask = 2;

inline uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t le64(const uint8_t* p)
{
    return static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}

inline float leFloat(const uint8_t* p)
{
    return std::bit_cast<float>(le32(p));
}

inline double leDouble(const uint8_t* p)
{
    return std::bit_cast<double>(le64(p));
}

inline bool hasEntryLead(const uint8_t* p)
{
    for (int i = 0; i < 7; ++i)
    {
        if (p[i] != kEntryLead)
            return false;
    }
    return true;
}

// A whole settings-change entry: seven 0xAA, kind, value, four 0xBB.
inline bool isSettingsEntry(const uint8_t* p)
{
    return hasEntryLead(p) && p[12] == kEntryTail && p[13] == kEntryTail && p[14] == kEntryTail &&
           p[15] == kEntryTail;
}

// One four-character number of an acceleration marker: '-' negates, digits accumulate, anything
// else (a sign, a blank) is passed over.
inline int markerNumber(const uint8_t* p)
{
    int value = 0;
    bool negative = false;
    for (int i = 0; i < 4; ++i)
    {
        if (p[i] == '-')
            negative = true;
        else if (p[i] >= '0' && p[i] <= '9')
            value = value * 10 + (p[i] - '0');
    }
    return negative ? -value : value;
}

inline bool separatorOk(const uint8_t* sector)
{
    for (int i = 0; i < 4; ++i)
    {
        if (sector[kSeparatorOffset + i] != kEntryTail)
            return false;
    }
    return true;
}

// How the satellite count is read from offset 2 of the first sid field.
enum class SatCount
{
    Byte,   // one byte, 255 meaning none
    Word32, // 16 bits, at most 32
};

inline int satelliteCount(const uint8_t* sid, SatCount rule)
{
    if (rule == SatCount::Byte)
        return sid[2] == 255 ? 0 : sid[2];
    const int count = le16(sid + 2);
    return count > 32 ? 32 : count;
}

// Visits the fields of one record in bit order with the standard sizes: onField(bit, bytes,
// satellite) with satellite -1 outside the satellite blocks. With no satellites one sid field is
// passed over. Returns the bytes of all fields, or -1 when they would pass `avail` (nothing is
// visited beyond it).
template <typename OnField>
int forEachField(const uint8_t* rec, int avail, uint32_t mask, SatCount rule, OnField&& onField)
{
    int off = 0;
    for (int bit = 0; bit < LOG_FIELD_COUNT; ++bit)
    {
        if (!(mask & (1u << bit)) || bit == LOG_BIT_ELE || bit == LOG_BIT_AZI || bit == LOG_BIT_SNR)
            continue;
        if (bit != LOG_BIT_SID)
        {
            const int size = g_mtkFieldSize[bit];
            if (off + size > avail)
                return -1;
            onField(bit, rec + off, -1);
            off += size;
            continue;
        }
        if (off + g_mtkFieldSize[LOG_BIT_SID] > avail)
            return -1;
        const int count = satelliteCount(rec + off, rule);
        if (count == 0)
        {
            off += g_mtkFieldSize[LOG_BIT_SID];
            continue;
        }
        for (int sat = 0; sat < count; ++sat)
        {
            for (int satBit : {LOG_BIT_SID, LOG_BIT_ELE, LOG_BIT_AZI, LOG_BIT_SNR})
            {
                if (!(mask & (1u << satBit)))
                    continue;
                const int size = g_mtkFieldSize[satBit];
                if (off + size > avail)
                    return -1;
                onField(satBit, rec + off, sat);
                off += size;
            }
        }
    }
    return off;
}

// Walks a sector already read whole; false when its separator is wrong.
template <typename Handler> bool walkSector(const uint8_t* sector, Handler& handler)
{
    uint32_t mask = le32(sector + 2);
    if (!separatorOk(sector))
        return false;

    int pos = kHeaderSize;
    while (pos < kSectorSize)
    {
        const uint8_t* p = sector + pos;
        const bool roomForEntry = pos + kEntrySize <= kSectorSize;
        if (roomForEntry && isSettingsEntry(p))
        {
            if (p[7] == kKindLogMask)
                mask = le32(p + 8);
            pos += kEntrySize;
            continue;
        }
        if (roomForEntry && p[0] == 'N' && p[1] == 'K' && p[2] == 'V')
        {
            const uint8_t letter = p[3];
            if (letter == 'G' && handler.gainedInSector())
                handler.accel(markerNumber(p + 4), markerNumber(p + 8), markerNumber(p + 12));
            pos += (letter == 'G' || letter == 'P' || letter == 'U') ? kEntrySize : kOtherMarkerSize;
            continue;
        }

        const int fieldLen = handler.decode(p, kSectorSize - pos, mask);
        if (fieldLen < 0)
            return true; // the record runs past the sector: it ends here

        // The '*' that closes the record, or an entry that cuts it short.
        const int fieldsEnd = pos + fieldLen;
        int q = fieldsEnd;
        bool star = false;
        bool entry = false;
        for (; q < kSectorSize; ++q)
        {
            if (sector[q] == '*')
            {
                star = true;
                break;
            }
            if (q + kEntrySize <= kSectorSize && hasEntryLead(sector + q))
            {
                entry = true;
                break;
            }
        }
        const int stray = q - fieldsEnd;
        if (star)
        {
            bool keep = true;
            if (stray > 0)
            {
                // The checksum byte must be inside the sector to be compared at all.
                keep = q + 1 < kSectorSize;
                if (keep)
                {
                    uint8_t sum = 0;
                    for (int i = pos; i < pos + fieldLen + stray - 1; ++i)
                        sum ^= sector[i];
                    keep = sum == sector[q + 1];
                }
            }
            if (keep)
                handler.keep();
            pos = q + 2;
        }
        else if (entry && q > pos)
        {
            pos = q;
        }
        else
        {
            // Erased flash, or an empty record before a broken entry: nothing more to read.
            return true;
        }
    }
    return true;
}
} // namespace mtkflash
