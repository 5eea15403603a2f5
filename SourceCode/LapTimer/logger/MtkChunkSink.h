#pragma once
// Where the chunked flash-dump parser delivers records: a point list, a record list, or the
// point list of another engine.

#include <cstdint>

class MtkChunkSink_V
{
public:
    virtual ~MtkChunkSink_V() = default;

    // A new sector starts; acceleration markers refer to records added after this.
    virtual void beginSector() = 0;
    // The `len` bytes before a record's '*', laid out by `mask` (satellite count: 16 bits at
    // offset 2 of the sid field, at most 32). True when a record was added.
    virtual bool addRecord(const uint8_t* rec, int len, uint32_t mask) = 0;
    // Acceleration of the last record added in this sector, if there is one.
    virtual void accel(int gx, int gy, int gz) = 0;
};
