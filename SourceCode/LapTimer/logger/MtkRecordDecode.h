#pragma once
// Decoding of one MediaTek log record, laid out by its log content mask, into a point or into a
// full record. Both return the bytes the fields took, or -1 when they would pass `avail`.

#include "LogPoint.h"
#include "MtkLogRecord.h"
#include "MtkSectorWalk.h"

#include <cstdint>

// Where each field of a record lies for one log content mask, worked out once per mask: fields
// before the satellite blocks from the record's start, fields after them from the blocks' end.
struct MtkLayout
{
    uint32_t mask = 0;
    int head = 0;     // bytes before the sid field; every field's bytes without one
    int tail = 0;     // bytes after the satellite blocks
    int satBlock = 0; // bytes per satellite; 0 without a sid field
    int8_t at[LOG_FIELD_COUNT];

    MtkLayout() { set(0); }
    void set(uint32_t newMask);
};

// The point keeps time, fix, position, motion, record reason and milliseconds; a fix-validity
// value with its "no fix" bit becomes 0, and record reason bit 3 marks the point (type 1).
int decodeMtkPoint(const uint8_t* rec, int avail, uint32_t mask, mtkflash::SatCount rule, LogPoint_S& point);
// The same with the layout of the mask at hand.
int decodeMtkPoint(const uint8_t* rec, int avail, const MtkLayout& layout, mtkflash::SatCount rule,
                   LogPoint_S& point);

// Every field; the satellite list keeps the record's room across calls.
int decodeMtkRecord(const uint8_t* rec, int avail, uint32_t mask, mtkflash::SatCount rule,
                    MtkLogRecord_S& record);

// The acceleration a 'G' marker carries, given to the record logged before it.
template <class Record> void setMarkerAccel(Record& record, int gx, int gy, int gz)
{
    record.gx = static_cast<int16_t>(gx);
    record.gy = static_cast<int16_t>(gy);
    record.gz = static_cast<int16_t>(gz);
}
