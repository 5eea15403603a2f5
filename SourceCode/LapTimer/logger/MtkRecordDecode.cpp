#include "MtkRecordDecode.h"

#include <utility>

using namespace mtkflash;

int decodeMtkPoint(const uint8_t* rec, int avail, uint32_t mask, SatCount rule, LogPoint_S& point)
{
    point.clear();
    return forEachField(rec, avail, mask, rule, [&point](int bit, const uint8_t* p, int) {
        switch (bit)
        {
        case LOG_BIT_UTC:
            point.time = le32(p);
            break;
        case LOG_BIT_VALID: {
            const uint16_t valid = le16(p);
            point.valid = (valid & 1u) ? 0 : valid;
            break;
        }
        case LOG_BIT_LAT:
            point.lat = leDouble(p);
            break;
        case LOG_BIT_LON:
            point.lon = leDouble(p);
            break;
        case LOG_BIT_HEIGHT:
            point.height = leFloat(p);
            break;
        case LOG_BIT_SPEED:
            point.speed = leFloat(p);
            break;
        case LOG_BIT_HEADING:
            point.heading = leFloat(p);
            break;
        case LOG_BIT_RCR: {
            const uint16_t rcr = le16(p);
            point.rcr = rcr;
            if (rcr & 0x8u)
                point.type = LogPoint_S::TYPE_MARKED;
            break;
        }
        case LOG_BIT_MS:
            point.ms = static_cast<int16_t>(le16(p));
            break;
        default:
            break; // differential data, dilutions, satellites and distance are not kept
        }
    });
}

int decodeMtkRecord(const uint8_t* rec, int avail, uint32_t mask, SatCount rule, MtkLogRecord_S& record)
{
    std::vector<MtkSatellite_S> sats = std::move(record.satellites);
    sats.clear();
    record = MtkLogRecord_S();
    record.satellites = std::move(sats);
    return forEachField(rec, avail, mask, rule, [&record](int bit, const uint8_t* p, int sat) {
        MtkLogRecord_S& r = record;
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
            r.satsInView = p[0];
            r.satsUsed = p[1];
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
