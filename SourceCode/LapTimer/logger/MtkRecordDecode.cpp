/*
 * Reads the packed little-endian fields of a log record whose mask says which of them are present.
 * The point decoder works from offsets laid out in advance and checks the full length before it
 * reads any field, while the record decoder walks field by field and stores each as it comes. Both
 * return the length of the fields, from which the sector walk goes on to look for the closing '*'.
 */
#include "MtkRecordDecode.h"

#include <utility>

using namespace mtkflash;

void MtkLayout::set(uint32_t newMask)
{
    mask = newMask;
    head = tail = satBlock = 0;
    const bool sid = (newMask & (1u << LOG_BIT_SID)) != 0;
    for (int bit = 0; bit < LOG_FIELD_COUNT; ++bit)
    {
        // Satellite fields keep -1 even when the mask has them, as their place depends on the
        // satellite and the point does not use them.
        at[bit] = -1;
        if (!(newMask & (1u << bit)))
            continue;
        if (bit == LOG_BIT_SID || bit == LOG_BIT_ELE || bit == LOG_BIT_AZI || bit == LOG_BIT_SNR)
        {
            // Without a sid field the other three satellite bits take no room in the record.
            satBlock += sid ? g_mtkFieldSize[bit] : 0;
            continue;
        }
        // The reference picks the counter to advance: fields above the sid bit count from the end
        // of the satellite blocks, the others from the record's start.
        int& length = sid && bit > LOG_BIT_SID ? tail : head;
        at[bit] = static_cast<int8_t>(length);
        length += g_mtkFieldSize[bit];
    }
}

int decodeMtkPoint(const uint8_t* rec, int avail, const MtkLayout& layout, SatCount rule, LogPoint_S& point)
{
    point.clear();
    int length = layout.head;
    const uint8_t* tail = rec + layout.head;
    if (layout.satBlock > 0)
    {
        // The satellite count lies inside the first sid field, so that field must be in reach
        // before the count is read.
        if (layout.head + g_mtkFieldSize[LOG_BIT_SID] > avail)
            return -1;
        const int count = satelliteCount(rec + layout.head, rule);
        // A record without satellites still holds one bare sid field, without ele, azi or snr;
        // three satellites take three whole blocks.
        const int blocks = count == 0 ? g_mtkFieldSize[LOG_BIT_SID] : count * layout.satBlock;
        tail += blocks;
        length += blocks + layout.tail;
    }
    if (length > avail)
        return -1;
    const int8_t* at = layout.at;
    // These fields are read from the record's start, which holds only while their bits lie below
    // the sid bit.
    if (at[LOG_BIT_UTC] >= 0)
        point.time = le32(rec + at[LOG_BIT_UTC]);
    if (at[LOG_BIT_VALID] >= 0)
    {
        const uint16_t valid = le16(rec + at[LOG_BIT_VALID]);
        point.valid = (valid & 1u) ? 0 : valid;
    }
    if (at[LOG_BIT_LAT] >= 0)
        point.lat = leDouble(rec + at[LOG_BIT_LAT]);
    if (at[LOG_BIT_LON] >= 0)
        point.lon = leDouble(rec + at[LOG_BIT_LON]);
    if (at[LOG_BIT_HEIGHT] >= 0)
        point.height = leFloat(rec + at[LOG_BIT_HEIGHT]);
    if (at[LOG_BIT_SPEED] >= 0)
        point.speed = leFloat(rec + at[LOG_BIT_SPEED]);
    if (at[LOG_BIT_HEADING] >= 0)
        point.heading = leFloat(rec + at[LOG_BIT_HEADING]);
    // Record reason and milliseconds follow the satellite blocks when there are any.
    const uint8_t* const late = layout.satBlock > 0 ? tail : rec;
    if (at[LOG_BIT_RCR] >= 0)
    {
        const uint16_t rcr = le16(late + at[LOG_BIT_RCR]);
        point.rcr = rcr;
        if (rcr & 0x8u)
            point.type = LogPoint_S::TYPE_MARKED;
    }
    if (at[LOG_BIT_MS] >= 0)
        point.ms = static_cast<int16_t>(le16(late + at[LOG_BIT_MS]));
    return length;
}

// Works the layout out anew on each call; for many records with one mask, the overload taking a
// layout saves that.
int decodeMtkPoint(const uint8_t* rec, int avail, uint32_t mask, SatCount rule, LogPoint_S& point)
{
    MtkLayout layout;
    layout.set(mask);
    return decodeMtkPoint(rec, avail, layout, rule, point);
}

// Fields are stored as they are reached, so after -1 the record may be partly filled and must not
// be kept.
int decodeMtkRecord(const uint8_t* rec, int avail, uint32_t mask, SatCount rule, MtkLogRecord_S& record)
{
    // The list is moved out and back around the reset, because assigning a fresh record would lose
    // its allocated room.
    std::vector<MtkSatellite_S> sats = std::move(record.satellites);
    sats.clear();
    record = MtkLogRecord_S();
    record.satellites = std::move(sats);
    return forEachField(rec, avail, mask, rule, [&record](int bit, const uint8_t* p, int sat) {
        MtkLogRecord_S& r = record;
        switch (bit)
        {
        case LOG_BIT_UTC:
            // The value is unsigned, so times from 2147483648 on stay positive in the 64-bit
            // field.
            r.utc = le32(p);
            break;
        case LOG_BIT_VALID:
            // Kept as logged, with its "no fix" bit, which hasFix tests.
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
            r.satsInView = p[0];
            r.satsUsed = p[1];
            break;
        case LOG_BIT_SID:
            // Each satellite's sid is visited before its other fields, and the list starts empty,
            // so this entry lands at index sat, where the cases below fill it in.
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
